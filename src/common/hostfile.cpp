// Host files: case-blind lookup of existing files and the CR LF writer.
#include "common/hostfile.h"

#include <algorithm>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace kv {

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// Only the last path component is matched without regard to case; the directory part must exist as
// written. For "OUT/a.txt" the directory OUT is scanned for a.txt and the result keeps the prefix
// "OUT/".
std::string resolve_existing(const std::string& name) {
    if (name.empty()) return {};
    if (exists(name)) return name;
    const auto slash = name.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string prefix = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return {};
    std::string found;
    int matches = 0;
    // The scan goes on after a match, since a second one makes the name ambiguous and the result
    // empty.
    while (const dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, base.c_str()) == 0) {
            found = prefix + e->d_name;
            ++matches;
        }
    }
    ::closedir(d);
    return matches == 1 ? found : std::string{};
}

std::FILE* open_existing(const std::string& name, const char* mode) {
    const std::string path = resolve_existing(name);
    return path.empty() ? nullptr : std::fopen(path.c_str(), mode);
}

TextWriter::~TextWriter() { close(); }

bool TextWriter::open(const std::string& name, bool append) {
    close();
    std::FILE* fp = nullptr;
    // Appending reuses a file whose name differs only in case; when none can be opened, the fopen
    // below creates the file under the name as given.
    if (append) fp = open_existing(name, "ab");
    if (!fp) fp = std::fopen(name.c_str(), append ? "ab" : "wb");
    if (!fp) return false;
    fp_ = fp;
    owned_ = true;
    failed_ = false;
    return true;
}

void TextWriter::attach(std::FILE* stream) {
    close();
    len_ = 0;
    fp_ = stream;
    owned_ = false;
    failed_ = false;
}

void TextWriter::grow(std::size_t more) {
    // At least doubles, and starts at 69632 bytes: the 4096 above kFlushAt let a line run past the
    // flush mark before commit() drains, without growing again.
    const std::size_t cap = std::max(cap_ * 2, std::max(kFlushAt + 4096, len_ + more));
    std::unique_ptr<char[]> bigger(new char[cap]);
    if (len_) std::memcpy(bigger.get(), buf_.get(), len_);
    buf_ = std::move(bigger);
    cap_ = cap;
}

bool TextWriter::write(std::string_view text) {
    if (!fp_) return false;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t nl = text.find('\n', from);
        const std::size_t stop = nl == std::string_view::npos ? text.size() : nl;
        put(text.substr(from, stop - from));
        if (nl == std::string_view::npos) break;
        put_line_end();
        from = nl + 1;
    }
    return commit();
}

// Hands the buffered text to the stream.
bool TextWriter::drain() {
    // A short write sets failed_, which stays set until the next open or attach; the buffer is
    // emptied regardless, so the text is not tried again.
    if (len_ != 0 && std::fwrite(buf_.get(), 1, len_, fp_) != len_) failed_ = true;
    len_ = 0;
    return !failed_;
}

bool TextWriter::flush() {
    if (!fp_) return !failed_;
    drain();
    if (std::fflush(fp_) != 0) failed_ = true;
    return !failed_;
}

bool TextWriter::close() {
    if (!fp_) return true;
    // An attached stream is flushed but left open. The destructor drops this result, so a caller
    // that must know of a failed write calls close() itself.
    bool ok = flush();
    if (owned_ && std::fclose(fp_) != 0) ok = false;
    fp_ = nullptr;
    owned_ = false;
    return ok;
}

void put_stderr(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace kv

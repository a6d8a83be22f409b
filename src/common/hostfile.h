// Host files: the case-blind open of existing files and the CR LF text
// writer every output file of the suite goes through.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kv {

// Resolves the name of an existing file: the name as given when it exists,
// else the one entry of the same directory whose name matches it without
// regard to case. Returns an empty string when there is none or more than one.
std::string resolve_existing(const std::string& name);

// fopen of an existing file through resolve_existing (modes "rb", "r", "ab",
// "r+b", ...). Returns nullptr when the file cannot be found or opened.
std::FILE* open_existing(const std::string& name, const char* mode);

// A buffered text output file whose line ends are written as CR LF. Text
// handed to it uses '\n'; every other byte is written as it is.
class TextWriter {
public:
    TextWriter() = default;
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    ~TextWriter();

    // Creates (truncates) `name`, or appends to it when `append` is set.
    bool open(const std::string& name, bool append = false);
    // Writes to an already open stream (standard output) without owning it.
    void attach(std::FILE* stream);
    bool is_open() const { return fp_ != nullptr; }
    // Writes `text`; returns false when the host wrote less than asked.
    bool write(std::string_view text);
    // The text not yet written, for a caller that formats straight into it
    // (appending only); commit() then writes it out when enough has gathered.
    std::string& pending() { return buf_; }
    bool commit() {
        if (buf_.size() >= kFlushAt) return fp_ && drain();
        return fp_ && !failed_;
    }
    bool flush();
    // Flushes and closes; returns false when a write or the close failed.
    bool close();

private:
    static constexpr std::size_t kFlushAt = 64 * 1024;
    bool drain();
    static void append_crlf(std::string& out, std::string_view text);

    std::FILE* fp_ = nullptr;
    bool owned_ = false;
    bool failed_ = false;
    std::string buf_;  // text with '\n' ends, not yet handed to the stream
    std::string out_;  // the same with CR LF ends, while it is written
};

}  // namespace kv

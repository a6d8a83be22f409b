// Host files: the case-blind open of existing files and the CR LF text
// writer every output file of the suite goes through.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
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

// Writes text to standard error at once. The programs use this rather than
// std::cerr: a static program that includes <iostream> builds the stream
// objects and their locales at every start, before any work.
void put_stderr(std::string_view text);

// Copies n bytes of a piece of text: the short pieces, most of those a
// writer is handed, by fixed-size copies (two that may overlap) instead of
// a call.
inline void copy_piece(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0 && n < 4) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    } else if (n > 16) {
        std::memcpy(to, from, n);
    }
}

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
    // Writes `text` (its '\n' as CR LF); returns false when the host wrote
    // less than asked.
    bool write(std::string_view text);
    // Appends a piece of a line, text without '\n', without writing
    // anything yet: a caller that writes many small pieces ends each line
    // with put_line_end() and calls commit() once in a while.
    void put(std::string_view text) {
        const std::size_t n = text.size();
        if (n > cap_ - len_) grow(n);
        copy_piece(buf_.get() + len_, text.data(), n);
        len_ += n;
    }
    void put_line_end() { put("\r\n"); }
    // Appends n copies of c (a run of tabs, mostly a few).
    void put_run(char c, std::size_t n) {
        if (n + 8 > cap_ - len_) grow(n + 8);
        char* to = buf_.get() + len_;
        // Eight at once, into room the buffer has anyway; only n count.
        for (std::size_t k = 0; k < n; k += 8) std::memset(to + k, c, 8);
        len_ += n;
    }
    // Writes the text put so far once enough of it has gathered.
    bool commit() {
        if (len_ >= kFlushAt) return fp_ && drain();
        return fp_ && !failed_;
    }
    bool flush();
    // Flushes and closes; returns false when a write or the close failed.
    bool close();

private:
    static constexpr std::size_t kFlushAt = 64 * 1024;
    void grow(std::size_t more);
    bool drain();

    std::FILE* fp_ = nullptr;
    bool owned_ = false;
    bool failed_ = false;
    // Text with CR LF ends, not yet handed to the stream.
    std::unique_ptr<char[]> buf_;
    std::size_t len_ = 0, cap_ = 0;
};

}  // namespace kv

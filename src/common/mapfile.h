// Host files: a whole input file read once, as one run of bytes. A regular
// file is mapped (read-only, private): its pages come straight from the
// page cache, with no copy and no fresh memory to fill. What cannot be
// mapped (a pipe, a terminal, an empty file, a file whose size the host
// cannot tell) is read into a buffer instead.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kv {

class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { close(); }

    // Reads the file `path` (as named: no case-blind lookup); false when it
    // cannot be opened or read. A file open before is closed first.
    bool open(const std::string& path);
    // Reads what the descriptor `fd` holds from its current position;
    // the descriptor stays open and the caller's.
    bool read_from(int fd);
    void close();

    // The file's bytes: no terminating zero, and the last line may end
    // without a line end.
    std::string_view text() const { return {data_, size_}; }
    // Whether the bytes are a mapping of the file (not a copy read in).
    bool mapped() const { return mapped_; }

private:
    bool read_all(int fd);

    const char* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::unique_ptr<char[]> buffer_;  // the bytes read in, when not mapped
};

}  // namespace kv

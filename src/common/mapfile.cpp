// Host files: whole input files, mapped or read in.
#include "common/mapfile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

bool MappedFile::open(const std::string& path) {
    close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = read_from(fd);
    ::close(fd);
    return ok;
}

bool MappedFile::read_from(int fd) {
    close();
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    const off_t at = S_ISREG(st.st_mode) ? ::lseek(fd, 0, SEEK_CUR) : -1;
    // A mapping starts at a page boundary: a regular file read from its
    // start is mapped, anything else is read.
    if (at == 0 && st.st_size > 0 && static_cast<unsigned long long>(st.st_size) <= SIZE_MAX) {
        const std::size_t size = static_cast<std::size_t>(st.st_size);
        void* m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (m != MAP_FAILED) {
            data_ = static_cast<const char*>(m);
            size_ = size;
            mapped_ = true;
            return true;
        }
    }
    return read_all(fd);
}

// Reads until the end, into a buffer that is not cleared first and that is
// doubled when it fills up.
bool MappedFile::read_all(int fd) {
    std::size_t capacity = 1 << 16, size = 0;
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    for (;;) {
        if (size == capacity) {
            auto bigger = std::make_unique_for_overwrite<char[]>(capacity * 2);
            std::memcpy(bigger.get(), buffer.get(), size);
            buffer = std::move(bigger);
            capacity *= 2;
        }
        const ssize_t n = ::read(fd, buffer.get() + size, capacity - size);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        size += static_cast<std::size_t>(n);
    }
    buffer_ = std::move(buffer);
    data_ = buffer_.get();
    size_ = size;
    return true;
}

void MappedFile::close() {
    if (mapped_) ::munmap(const_cast<char*>(data_), size_);
    buffer_.reset();
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

}  // namespace kv

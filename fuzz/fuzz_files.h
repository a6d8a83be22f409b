// The files of one fuzzing process: prxparse and trx read and write files
// next to each other, and jobs run side by side, so each process has a
// folder of its own.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

inline const std::string& fuzz_work_dir(const char* program) {
    static const std::string dir = [program] {
        std::string d = std::string("/tmp/kvfuzz-") + program + "-" + std::to_string(::getpid());
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

inline void fuzz_write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// libFuzzer target: arbitrary bytes as an EXE and as a COM, through the
// whole dsx run (all passes, both listing formats). Every input must end
// with status 0 or 1; a sanitizer report or another status is a fault.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/console.h"
#include "dsx/main.h"

namespace {

std::string input_path(const char* ext) {
    return "/tmp/kvfuzz-" + std::to_string(::getpid()) + ext;
}

void run_one(const std::uint8_t* data, std::size_t size, const char* ext, const char* format) {
    const std::string path = input_path(ext);
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    kv::console_open(kv::ConsoleKind::Memory, false);
    const int status = dsx::dsx_run({"dsx", format, "-o", "/dev/null", path}, false);
    if (status != 0 && status != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    run_one(data, size, ".exe", "-a");
    run_one(data, size, ".com", "-t");
    return 0;
}

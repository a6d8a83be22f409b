// libFuzzer target: arbitrary bytes as the ".ASM" listing that prxparse
// reads, through the whole prxparse run (records, tables, C data file).
// Every input must end with status 0 or 1; a sanitizer report or another
// status is a fault.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/console.h"
#include "prxparse/prxparse.h"

namespace {

// One folder per fuzzing process: prxparse writes three files next to its input.
const std::string& work_dir() {
    static const std::string dir = [] {
        std::string d = "/tmp/kvfuzz-prx-" + std::to_string(::getpid());
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string base = work_dir() + "/prog";
    if (std::FILE* f = std::fopen((base + ".ASM").c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    kv::console_open(kv::ConsoleKind::Memory, false);
    const int status = prx::prx_run({"prxparse", base, base + ".r"}, false);
    if (status != 0 && status != 1) std::abort();
    return 0;
}

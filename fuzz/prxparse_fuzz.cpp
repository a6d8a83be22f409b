// libFuzzer target: arbitrary bytes as the ".ASM" listing that prxparse
// reads, through the whole prxparse run (records, tables, C data file).
// Every input must end with status 0 or 1; a sanitizer report or another
// status is a fault.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/console.h"
#include "fuzz_files.h"
#include "prxparse/prxparse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string base = fuzz_work_dir("prx") + "/prog";
    fuzz_write(base + ".ASM", data, size);
    kv::console_open(kv::ConsoleKind::Memory, false);
    const int status = prx::prx_run({"prxparse", base, base + ".r"}, false);
    if (status != 0 && status != 1) std::abort();
    return 0;
}

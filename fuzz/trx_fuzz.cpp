// libFuzzer target: arbitrary ".GLB" and ".COD" bytes through the whole trx
// run. An input is a two-byte word (little-endian) whose low 15 bits are
// the length of the ".GLB" part and whose top bit asks for "-a" (argument
// identification), that many bytes of ".GLB" (fewer when the input ends
// first), and the rest as ".COD". Every input must end with status 0, 1
// (a break) or 255 (a fatal error) without a sanitizer report.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/console.h"
#include "fuzz_files.h"
#include "trx/trxmain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned word = static_cast<unsigned>(data[0] | (data[1] << 8));
    const std::size_t glb_len = std::min<std::size_t>(word & 0x7FFF, size - 2);
    const bool args = (word & 0x8000) != 0;
    const std::string base = fuzz_work_dir("trx") + "/prog";
    fuzz_write(base + ".glb", data + 2, glb_len);
    fuzz_write(base + ".cod", data + 2 + glb_len, size - 2 - glb_len);
    // trx appends to the C file that prxparse began: start each run from a short one.
    fuzz_write(base + ".r", reinterpret_cast<const std::uint8_t*>("/* data */\r\n"), 12);
    kv::console_open(kv::ConsoleKind::Memory, false);
    const int status = args ? trx::trx_run({"trx", "-a", base}, false) : trx::trx_run({"trx", base}, false);
    if (status != 0 && status != 1 && status != 255) std::abort();
    return 0;
}

// Running dsx in-process on the memory console, for the dsx tests.
#pragma once

#include <string>
#include <vector>

#include "common/console.h"
#include "dsx/main.h"
#include "support/testutil.h"

namespace kvtest {

struct DsxRun {
    int status = -1;
    std::string err;  // what the run wrote to standard error
};

// Runs dsx with `args` (the program name is added) on a fresh memory console
// holding the scripted `keys`; the console is left open for inspection.
inline DsxRun run_dsx(std::vector<std::string> args, const std::vector<int>& keys = {}) {
    kv::console_open(kv::ConsoleKind::Memory, false);
    kv::mem_push_keys(keys);
    args.insert(args.begin(), "dsx");
    testing::internal::CaptureStderr();
    DsxRun r;
    r.status = dsx::dsx_run(args, false);
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

// A minimal COM program: MOV AX,4C00h / INT 21h.
inline Bytes tiny_com() { return {0xB8, 0x00, 0x4C, 0xCD, 0x21}; }

// A minimal EXE with the same code.
inline Bytes tiny_exe() {
    MzImage mz;
    mz.image = tiny_com();
    return build_mz(mz);
}

}  // namespace kvtest

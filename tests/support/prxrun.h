// Test helper for the phases after dsx: runs dsx -a on a DOS program and
// prxparse on the listing, as kvshell would, and gives the paths of the
// files they wrote.
#pragma once

#include <string>
#include <vector>

#include "support/testutil.h"

namespace kvtest {

struct PrxOutput {
    int dsx_status = -1, prx_status = -1;
    std::string err;  // the standard error of the program that failed (or of prxparse)
    std::string base;  // dir/<base>, the name handed to prxparse and trx
    std::string asm_path, cod, glb, cfile;
};

// Runs `dsx -a -o <dir>/<base>.ASM program`, then `prxparse <dir>/<base>
// <dir>/<base>.r`. prx_status stays -1 when dsx failed.
PrxOutput dsx_then_prx(const std::string& program, const TempDir& dir, const std::string& base = "prog");

// Assembles a fixture source of the tree (KV_NASM or KV_FASM) into `dir`;
// returns the program's path, or "" when the tool is missing or fails.
std::string build_asm_fixture(const std::string& rel_source, const std::string& tool_env, const std::string& ext,
                              const TempDir& dir);

// The programs the pipeline is tried on, by name: the fixtures built here
// ("fixture/flow.com", with nasm, fasm or bcc), the committed samples
// ("examples/hello.com") and every program of KV_DOS_PROGRAMS
// ("dos/v2.0/MASM.EXE"), sorted.
std::vector<std::string> pipeline_program_names();
// The path of one of them, building a fixture into `dir`; "" when its tool
// is missing or fails.
std::string pipeline_program(const std::string& name, const TempDir& dir);
// All of them that exist or could be built.
std::vector<std::string> pipeline_programs(const TempDir& dir);

}  // namespace kvtest

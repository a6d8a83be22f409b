#include "support/prxrun.h"

#include <filesystem>

namespace kvtest {

PrxOutput dsx_then_prx(const std::string& program, const TempDir& dir, const std::string& base) {
    PrxOutput o;
    o.base = dir.file(base);
    o.asm_path = o.base + ".ASM";
    o.cod = o.base + ".cod";
    o.glb = o.base + ".glb";
    o.cfile = o.base + ".r";
    const RunResult d = run(program_path("dsx"), {"-a", "-o", o.asm_path, program});
    o.dsx_status = d.status;
    if (d.status != 0) {
        o.err = d.err;
        return o;
    }
    const RunResult p = run(program_path("prxparse"), {o.base, o.cfile});
    o.prx_status = p.status;
    o.err = p.err;
    return o;
}

std::string build_asm_fixture(const std::string& rel_source, const std::string& tool_env, const std::string& ext,
                              const TempDir& dir) {
    const std::string stem = std::filesystem::path(rel_source).stem().string();
    const std::string out = dir.file(stem + "." + ext);
    return assemble(tool_env, read_text(source_path(rel_source)), out) ? out : "";
}

}  // namespace kvtest

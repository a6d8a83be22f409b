/*
 * Feeds DOS programs to dsx and prxparse as child processes, and finds or builds those programs.
 * pipeline_program_names lists them without touching a tool, pipeline_program turns one name into
 * a path, and pipeline_programs joins the two and drops names that give an empty path. The prefix
 * of a name (fixture/, examples/ or dos/) selects how it is resolved, so the listing and the
 * lookup must agree on it. Everything built or written goes into the caller's TempDir, and the
 * paths are of use only while that lives.
 */
#include "support/prxrun.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace kvtest {

// The paths are filled in before anything runs, so they are set even after a failure and do not
// prove that the files exist.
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
    // Replaces err even on success, so messages from a dsx run that succeeded are not kept.
    o.err = p.err;
    return o;
}

std::string build_asm_fixture(const std::string& rel_source, const std::string& tool_env, const std::string& ext,
                              const TempDir& dir) {
    const std::string stem = std::filesystem::path(rel_source).stem().string();
    const std::string out = dir.file(stem + "." + ext);
    return assemble(tool_env, read_text(source_path(rel_source)), out) ? out : "";
}

namespace {

// `tool` is the name of an environment variable, not a path. The extension in `name` becomes that
// of an assembled program, so it must not be missing.
struct Fixture {
    const char* name;  // as pipeline_program_names gives it
    const char* source;
    const char* tool;
};
constexpr Fixture kFixtures[] = {
    {"fixture/flow.com", "tests/fixtures/flow.asm", "KV_NASM"},
    {"fixture/strings.com", "tests/fixtures/strings.asm", "KV_NASM"},
    {"fixture/segs.exe", "tests/fixtures/segs.asm", "KV_FASM"},
    {"fixture/dataseg.exe", "tests/fixtures/dataseg.asm", "KV_FASM"},
    {"fixture/cswitch.com", "tests/fixtures/cswitch.c", "KV_BCC"},
};

}  // namespace

std::vector<std::string> pipeline_program_names() {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    for (const Fixture& f : kFixtures) out.push_back(f.name);
    for (const char* sample : {"hello.com", "menu.exe", "multiseg.exe", "ticker.com", "tstat.com"})
        out.push_back(std::string("examples/") + sample);
    if (const char* dos = std::getenv("KV_DOS_PROGRAMS"); dos && *dos) {
        std::vector<std::string> real;
        for (const auto& e : fs::recursive_directory_iterator(dos)) {
            const std::string ext = e.path().extension().string();
            // The comparison is exact, so an extension in mixed case such as ".Com" is not listed.
            if (e.is_regular_file() && (ext == ".COM" || ext == ".EXE" || ext == ".com" || ext == ".exe"))
                real.push_back("dos/" + fs::relative(e.path(), dos).string());
        }
        // Directory iteration has no specified order, so the found programs are sorted to keep the
        // list stable. Fixtures and samples stay in front in their own order.
        std::sort(real.begin(), real.end());
        out.insert(out.end(), real.begin(), real.end());
    }
    return out;
}

std::string pipeline_program(const std::string& name, const TempDir& dir) {
    if (name.starts_with("examples/")) return source_path(name);
    if (name.starts_with("dos/")) {
        const char* dos = std::getenv("KV_DOS_PROGRAMS");
        // Dropping the four characters of "dos/" leaves the path relative to the folder. The
        // file's existence is not checked here.
        return dos && *dos ? std::string(dos) + "/" + name.substr(4) : "";
    }
    for (const Fixture& f : kFixtures) {
        if (name != f.name) continue;
        const std::string ext = std::filesystem::path(name).extension().string().substr(1);
        // The assemblers share one path through assemble(); bcc compiles C, takes other arguments
        // and is run directly on the source in the tree.
        if (std::string(f.tool) != "KV_BCC") return build_asm_fixture(f.source, f.tool, ext, dir);
        const std::string bcc = tool_path("KV_BCC");
        const std::string com = dir.file("cswitch.com");
        // The empty test comes first, so run() is not started without a program name.
        return !bcc.empty() && run(bcc, {"-Md", "-ansi", "-o", com, source_path(f.source)}).status == 0 ? com : "";
    }
    return "";
}

std::vector<std::string> pipeline_programs(const TempDir& dir) {
    std::vector<std::string> out;
    for (const std::string& name : pipeline_program_names())
        if (std::string path = pipeline_program(name, dir); !path.empty()) out.push_back(path);
    return out;
}

}  // namespace kvtest

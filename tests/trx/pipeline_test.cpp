// dsx, prxparse and trx run as programs, as kvshell runs them, on our
// fixtures, the samples and the real DOS programs (KV_DOS_PROGRAMS): trx
// ends with status 0, appends a function for every procedure and reports
// no internal error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "support/prxrun.h"
#include "support/testutil.h"

namespace fs = std::filesystem;

namespace {

// The paths come back in the order fixtures, samples, DOS programs. The fixtures are built inside
// dir, so their paths hold only as long as the caller keeps dir alive.
std::vector<std::string> programs(const kvtest::TempDir& dir) {
    std::vector<std::string> out;
    const std::pair<const char*, const char*> fixtures[] = {
        {"flow", "KV_NASM"}, {"strings", "KV_NASM"}, {"segs", "KV_FASM"}, {"dataseg", "KV_FASM"}};
    for (const auto& [name, tool] : fixtures) {
        const std::string ext = std::string(tool) == "KV_NASM" ? "com" : "exe";
        const std::string built = kvtest::build_asm_fixture(std::string("tests/fixtures/") + name + ".asm", tool, ext, dir);
        // An empty path means the fixture could not be built, for instance because its assembler
        // is not available; it is left out and the rest still run.
        if (!built.empty()) out.push_back(built);
    }
    for (const char* sample : {"hello.com", "menu.exe", "multiseg.exe", "ticker.com", "tstat.com"})
        out.push_back(kvtest::source_path(std::string("examples/") + sample));
    if (const char* dos = std::getenv("KV_DOS_PROGRAMS"); dos && *dos) {
        std::vector<std::string> real;
        for (const auto& e : fs::recursive_directory_iterator(dos)) {
            std::string ext = e.path().extension().string();
            // Lower case first, so that PROG.COM and prog.com both match.
            std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
            if (e.is_regular_file() && (ext == ".com" || ext == ".exe")) real.push_back(e.path().string());
        }
        // Directory iteration has no fixed order; sorting keeps the order of runs stable.
        std::sort(real.begin(), real.end());
        out.insert(out.end(), real.begin(), real.end());
    }
    return out;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Pipeline, TrxTranslatesEveryProgram) {
    if (!std::getenv("KV_DOS_PROGRAMS"))
        std::cout << "KV_DOS_PROGRAMS not set: only the fixtures and samples are translated\n";
    kvtest::TempDir dir;
    int n = 0;
    for (const std::string& program : programs(dir)) {
        SCOPED_TRACE(program);
        kvtest::TempDir work;
        const kvtest::PrxOutput o = kvtest::dsx_then_prx(program, work);
        if (o.dsx_status != 0 || o.prx_status != 0) {
            ADD_FAILURE() << "dsx " << o.dsx_status << ", prxparse " << o.prx_status << ": nothing to translate";
            continue;
        }
        // Read before trx runs, because trx appends to this same file; the old text is the only
        // mark of where its output begins.
        const std::string before = kvtest::read_text(o.cfile);
        const auto res = kvtest::run(kvtest::program_path("trx"), {o.base, o.cfile});
        EXPECT_EQ(res.status, 0) << res.err;
        const std::string c = kvtest::read_text(o.cfile);
        EXPECT_EQ(c.compare(0, before.size(), before), 0) << "the data part is kept";
        EXPECT_EQ(count(c, "INTERNAL ERROR"), 0u);
        EXPECT_EQ(res.err.find("INTERNAL ERROR"), std::string::npos) << res.err;
        const kvtest::Bytes glb = kvtest::read_file(o.glb);
        ASSERT_GE(glb.size(), 10u);
        // The procedure count is a 16-bit word at offset 4, low byte first: bytes 2C 01 give 0x2C
        // | 0x100 = 300. The size check above keeps both reads in range.
        const std::size_t procs = glb[4] | glb[5] << 8;
        const std::string code = c.substr(before.size());
        const std::size_t heads = count(code, "*/\r\n\t\tvoid near ") + count(code, "*/\r\n\t\tvoid far ");
        EXPECT_LE(heads, procs);
        // A procedure without a function head must be made up for by a failure message: with 5
        // procedures, 4 heads and 1 message pass, 3 heads and 1 message do not.
        EXPECT_GE(heads + count(code, "Here FAIL occured"), procs) << "one function per procedure";
        ++n;
    }
    // Without this, a run in which no program got through would pass the loop unnoticed.
    EXPECT_GT(n, 0);
}

}  // namespace

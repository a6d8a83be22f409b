// Whole C files of fixture programs, run through dsx -a, prxparse and trx
// as a user runs them, against the reviewed files of tests/trx/expected
// (KV_UPDATE_EXPECTED=1 writes them anew, to be reviewed by reading). The
// fixtures are mostly data instructions: moves, arithmetic, shifts, string
// loops and the loads that propagation folds.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/prxrun.h"
#include "support/testutil.h"

namespace {

struct Fixture {
    const char* name;
    const char* tool;
    const char* ext;
};
constexpr Fixture kFixtures[] = {{"trxdata", "KV_NASM", "com"}, {"strings", "KV_NASM", "com"}};

std::string expected_path(const Fixture& f) { return kvtest::source_path(std::string("tests/trx/expected/") + f.name + ".c"); }

// The C file of the three phases, dates fixed.
std::string c_file_of(const std::string& program, const kvtest::TempDir& dir) {
    const std::vector<std::string> env{"SOURCE_DATE_EPOCH=631152000"};
    const std::string base = dir.file("prog");
    const std::vector<std::pair<std::string, std::vector<std::string>>> phases = {
        {"dsx", {"-a", "-o", base + ".ASM", program}}, {"prxparse", {base, base + ".r"}}, {"trx", {base, base + ".r"}}};
    for (const auto& [name, args] : phases) {
        const kvtest::RunResult r = kvtest::run(kvtest::program_path(name), args, env);
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        if (r.status != 0) return {};
    }
    return kvtest::read_text(base + ".r");
}

TEST(ExpectedFiles, FixturesTranslateToTheReviewedCFiles) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        kvtest::TempDir dir;
        const std::string prog = kvtest::build_asm_fixture(std::string("tests/fixtures/") + f.name + ".asm", f.tool, f.ext, dir);
        if (prog.empty()) GTEST_SKIP() << f.tool << " not available";
        const std::string got = c_file_of(prog, dir);
        ASSERT_FALSE(got.empty());
        if (std::getenv("KV_UPDATE_EXPECTED")) kvtest::write_text(expected_path(f), got);
        EXPECT_EQ(got, kvtest::read_text(expected_path(f)));
    }
}

}  // namespace

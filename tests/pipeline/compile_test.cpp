// The whole pipeline on every fixture, sample and real program: dsx -a,
// prxparse and trx as programs, then the C file checked with KORVEX.H the
// way the README tells users to (g++ -std=c++17 -fsyntax-only -x c++). An
// error in the data section always fails; an error in the code section
// fails unless it is one of the translator's known faults below, which are
// counted and reported instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "support/prxrun.h"

namespace {

// Faults of the code section that only the translator can mend, with what
// it must change. Empty this list as the mends land: every error then fails.
struct KnownFault {
    const char* kind;
    const char* pattern;  // on the compiler's message
};
// Empty: every C file compiles. A fault found later is listed here by kind
// with the compiler's message while the generator is mended.
const std::vector<KnownFault> kKnownFaults = {};

// A failed template deduction inside the header explains the error it
// belongs to; it is no error of its own.
bool is_explanation(const std::string& message) { return message.find("in 'struct std::enable_if<false") != std::string::npos; }

struct CompileError {
    std::string file;
    long line = 0;
    std::string message;
};

std::vector<CompileError> errors_of(const std::string& compiler_output) {
    static const std::regex kError(R"(^(.*?):([0-9]+):[0-9]+: error: (.*)$)");
    std::vector<CompileError> out;
    std::istringstream in(compiler_output);
    for (std::string row; std::getline(in, row);)
        if (std::smatch m; std::regex_match(row, m, kError)) out.push_back({m[1], std::stol(m[2]), m[3]});
    return out;
}

const char* known_kind(const std::string& message) {
    for (const KnownFault& f : kKnownFaults)
        if (std::regex_search(message, std::regex(f.pattern))) return f.kind;
    return nullptr;
}

// The line of the code-section banner that trx writes (0 when none).
long code_section_line(const std::string& c_text) {
    const std::size_t at = c_text.find("/*======== Code section");
    if (at == std::string::npos) return 0;
    return 1 + static_cast<long>(std::count(c_text.begin(), c_text.begin() + static_cast<long>(at), '\n'));
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class PipelineCompiles : public testing::TestWithParam<std::string> {};

TEST_P(PipelineCompiles, WithTheHeader) {
    const std::string gxx = kvtest::tool_path("KV_GXX");
    if (gxx.empty()) GTEST_SKIP() << "g++ not found: the C files are not checked";
    kvtest::TempDir dir;
    const std::string prog = kvtest::pipeline_program(GetParam(), dir);
    if (prog.empty()) GTEST_SKIP() << GetParam() << ": its tool is not installed";
    const kvtest::PrxOutput o = kvtest::dsx_then_prx(prog, dir);
    ASSERT_EQ(o.dsx_status, 0) << o.err;
    ASSERT_EQ(o.prx_status, 0) << o.err;
    const kvtest::RunResult t = kvtest::run(kvtest::program_path("trx"), {o.base, o.cfile});
    ASSERT_EQ(t.status, 0) << t.err;

    const kvtest::RunResult cc = kvtest::run(
        gxx, {"-std=c++17", "-fsyntax-only", "-x", "c++", "-I", kvtest::source_path("include"), o.cfile}, {"LC_ALL=C"});
    const std::string c_text = kvtest::read_text(o.cfile);
    const long code_line = code_section_line(c_text);
    std::map<std::string, int> known;
    std::vector<std::string> unknown;
    // The first error of a line decides its kind; the others on that line
    // follow from it.
    std::map<std::pair<std::string, long>, const char*> line_kind;
    for (const CompileError& e : errors_of(cc.err)) {
        if (is_explanation(e.message)) continue;
        const bool in_data = e.file == o.cfile && (code_line == 0 || e.line < code_line);
        const auto [at, first] = line_kind.emplace(std::make_pair(e.file, e.line), nullptr);
        if (first) at->second = in_data ? nullptr : known_kind(e.message);
        const char* kind = at->second;
        if (kind && first) ++known[kind];
        else if (kind) continue;
        else unknown.push_back(e.file + ":" + std::to_string(e.line) + ": " + e.message);
    }
    // What the lead's note quotes: procedures trx abandoned, and the known
    // faults by kind.
    std::cout << GetParam() << ": " << count(c_text, "Here FAIL occured") + count(c_text, "Here INTERNAL ERROR occured")
              << " procedures failed in trx";
    for (const auto& [kind, n] : known) std::cout << "; " << n << " x " << kind;
    std::cout << '\n';
    std::string first;
    for (std::size_t k = 0; k < unknown.size() && k < 5; ++k) first += "\n  " + unknown[k];
    EXPECT_TRUE(unknown.empty()) << unknown.size() << " errors, the first:" << first;
    if (unknown.empty() && known.empty()) {
        EXPECT_EQ(cc.status, 0) << cc.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, PipelineCompiles, testing::ValuesIn(kvtest::pipeline_program_names()),
                         [](const testing::TestParamInfo<std::string>& p) {
                             std::string name = p.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(PipelineCompiles, RealProgramsAreThere) {
    if (!std::getenv("KV_DOS_PROGRAMS"))
        GTEST_SKIP() << "KV_DOS_PROGRAMS is not set: real DOS programs skipped";
    const auto names = kvtest::pipeline_program_names();
    EXPECT_GT(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.starts_with("dos/"); }), 0);
}

// Every form of statement and declaration that prxparse and trx write
// compiles with the header.
TEST(PipelineCompiles, EveryFormOfTheGeneratedText) {
    const std::string gxx = kvtest::tool_path("KV_GXX");
    if (gxx.empty()) GTEST_SKIP() << "g++ not found";
    const kvtest::RunResult cc =
        kvtest::run(gxx, {"-std=c++17", "-fsyntax-only", "-x", "c++", "-I", kvtest::source_path("include"),
                          kvtest::source_path("tests/pipeline/forms.r")});
    EXPECT_EQ(cc.status, 0) << cc.err;
}

}  // namespace

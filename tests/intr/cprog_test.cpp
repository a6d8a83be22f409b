// A C program of ours compiled with the Debian bcc into a DOS COM: every
// function that reached code calls directly must be a procedure at the
// address the linker's symbol map gives, and the dispatch of its switch
// through a word table must lead to labels.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dsx/dsxtest.h"
#include "listing/listing_check.h"

namespace {

using kvtest::TempDir;

using kvtest::text_symbols;

// The ".LST" line that opens a procedure at offset off of the COM's segment.
bool proc_at(const std::vector<std::string>& lines, unsigned off) {
    char addr[16];
    std::snprintf(addr, sizeof addr, "1000:%04X ", off);
    for (const auto& l : lines)
        if (l.starts_with(addr) && l.find("\tproc\t") != std::string::npos) return true;
    return false;
}

// Called directly from code that runs: by the program (classify, total and
// the C library functions main and total call) and by those library
// functions in turn. main itself is reached only through the start-up
// code's table of pointers in a segment the image does not name.
const char* const kCalledDirectly[] = {
    "_classify", "_total", "_strlen", "_printf", "_puts", "_vfprintf", "_fputc",
    "_fputs", "_fflush", "_write", "_lseek", "_ltostr", "_ultostr", "imod",
};

TEST(CProgram, DirectlyCalledFunctionsAreProcedures) {
    const std::string bcc = kvtest::tool_path("KV_BCC");
    if (bcc.empty()) GTEST_SKIP() << "bcc not available";
    TempDir dir;
    const std::string com = dir.file("cswitch.com");
    const auto built = kvtest::run(bcc, {"-Md", "-ansi", "-M", "-o", com, kvtest::source_path("tests/fixtures/cswitch.c")});
    ASSERT_EQ(built.status, 0) << built.err;
    const auto syms = text_symbols(built.out + built.err);
    const std::string out = dir.file("cswitch.lst");
    const auto r = kvtest::run_dsx({"-o", out, com});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = kvtest::read_text(out);
    const auto lines = kvtest::split_lines(text);
    for (const char* name : kCalledDirectly) {
        SCOPED_TRACE(name);
        const auto s = syms.find(name);
        ASSERT_NE(s, syms.end()) << "not in the symbol map";
        EXPECT_TRUE(proc_at(lines, s->second)) << std::hex << s->second;
    }
    // The switch of classify: the seven words after its jump are case offsets.
    std::size_t j = 0;
    while (j < lines.size() && lines[j].find("jmp\tWord Ptr CS:") == std::string::npos) ++j;
    ASSERT_LT(j, lines.size()) << text;
    int cases = 0;
    for (std::size_t k = j + 1; k < lines.size() && cases < 7; ++k) {
        if (lines[k].empty()) continue;
        EXPECT_NE(lines[k].find("dw\toffset loc_"), std::string::npos) << lines[k];
        ++cases;
    }
    EXPECT_EQ(cases, 7);
}

}  // namespace

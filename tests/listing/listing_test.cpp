// Whole listings of fixture programs of ours: reviewed expected files, the
// listing read back for self-consistency, and the edge cases of code
// discovery shown in the listing text.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dsx/dsxtest.h"
#include "listing/listing_check.h"

namespace {

using kvtest::Bytes;
using kvtest::TempDir;

struct Fixture {
    const char* dir;      // folder of the source tree
    const char* name;     // <dir>/<name>.asm
    const char* tool;     // KV_NASM or KV_FASM
    const char* ext;      // of the built program
};

// The reviewed whole listings, and the bundled sample programs.
constexpr Fixture kFixtures[] = {
    {"tests/fixtures", "flow", "KV_NASM", "com"},
    {"tests/fixtures", "segs", "KV_FASM", "exe"},
};
constexpr Fixture kSamples[] = {
    {"examples", "hello", "KV_NASM", "com"},
    {"examples", "multiseg", "KV_FASM", "exe"},
};

// Builds a fixture into `dir`; returns its path, or "" when the tool is missing.
std::string build_fixture(const Fixture& f, const TempDir& dir) {
    const std::string out = dir.file(std::string(f.name) + "." + f.ext);
    const std::string src = kvtest::read_text(kvtest::source_path(std::string(f.dir) + "/" + f.name + ".asm"));
    return kvtest::assemble(f.tool, src, out) ? out : "";
}

// The listing dsx writes for `input` in the given format (a or t).
std::string listing_of(const std::string& input, const TempDir& dir, char format,
                       std::vector<std::string> extra = {}) {
    const std::string out = dir.file(std::string("out.") + (format == 'a' ? "ASM" : "LST"));
    std::vector<std::string> args = std::move(extra);
    args.insert(args.end(), {std::string("-") + format, "-o", out, input});
    ::setenv("SOURCE_DATE_EPOCH", "631152000", 1);  // 01-Jan-1990 00:00
    const auto r = kvtest::run_dsx(args);
    ::unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(r.status, 0) << r.err;
    return kvtest::read_text(out);
}

std::string expected_path(const Fixture& f, char format) {
    return kvtest::source_path(std::string("tests/listing/expected/") + f.name + (format == 'a' ? ".ASM" : ".LST"));
}

TEST(Listing, WholeListingsMatchTheReviewedFiles) {
    for (const auto& f : kFixtures) {
        TempDir dir;
        const std::string prog = build_fixture(f, dir);
        if (prog.empty()) GTEST_SKIP() << f.tool << " not available";
        for (char format : {'a', 't'}) {
            SCOPED_TRACE(std::string(f.name) + " -" + format);
            const std::string got = listing_of(prog, dir, format);
            const std::string want = kvtest::read_text(expected_path(f, format));
            if (std::getenv("KV_UPDATE_EXPECTED")) kvtest::write_text(expected_path(f, format), got);
            EXPECT_EQ(got, want);
        }
    }
}

TEST(Listing, AsmListingsAreSelfConsistent) {
    std::vector<Fixture> all(std::begin(kFixtures), std::end(kFixtures));
    all.insert(all.end(), std::begin(kSamples), std::end(kSamples));
    for (const auto& f : all) {
        TempDir dir;
        const std::string prog = build_fixture(f, dir);
        if (prog.empty()) GTEST_SKIP() << f.tool << " not available";
        for (const char* ver : {"-5", "-4"}) {
            SCOPED_TRACE(std::string(f.name) + " " + ver);
            const auto problems = kvtest::asm_listing_problems(listing_of(prog, dir, 'a', {ver}));
            EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
        }
    }
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(Listing, ListingChecksFindFaults) {
    const std::string good = "\t\tPAGE    60,132\r\n\r\nSEG_1\tsegment\r\nproc_1\tproc\tnear\r\nloc_1:\r\n"
                             "\t\tjmp\tloc_1\r\nproc_1\tendp\r\nSEG_1\tends\r\n\t\tend\tstart\r\n";
    EXPECT_TRUE(kvtest::asm_listing_problems(good).empty());
    const std::pair<const char*, const char*> faults[] = {
        {"loc_1:", "loc_2:"},             // used, not defined
        {"proc_1\tendp\r\n", ""},         // proc without endp
        {"SEG_1\tends\r\n", ""},          // segment left open
        {"\r\n\t\tend", "\n\t\tend"},     // a bare LF
        {"end\tstart", "end"},            // no end line naming start
        {"jmp\tloc_1", "jmp\tloc_notfound"},
    };
    for (const auto& [from, to] : faults)
        EXPECT_FALSE(kvtest::asm_listing_problems(replaced(good, from, to)).empty()) << from;
}

// ---- Edge cases as small programs built byte by byte ----------------------

struct ComCase {
    const char* name;
    Bytes code;
    std::vector<std::string> args;
    std::vector<std::string> present;  // line fragments that must appear (ASM format)
    std::vector<std::string> absent;   // and fragments that must not
    bool consistent = true;            // the listing reads back without problems
};

std::vector<ComCase> com_cases() {
    return {
        {"head of the .ASM format", {0xC3}, {}, {"\t\tPAGE    60,132\r\n\r\n"}, {"\x0F", "\f", "Page"}},
        {"retn and retf by version 5", {0xE8, 0x01, 0x00, 0xC3, 0xCB}, {}, {"\t\tretn\r\n", "\t\tretf"}, {"\tret\r\n"}},
        {"ret for both with version 4", {0xE8, 0x01, 0x00, 0xC3, 0xCB}, {"-4"}, {"\t\tret\r\n"}, {"retn", "retf"}},
        {"ret spelled retn again with 4.1", {0xE8, 0x01, 0x00, 0xC3, 0xCB}, {"-4.1"}, {"\t\tretn\r\n", "\t\tretf"}, {}},
        // An instruction cut by the end of the file: its bytes are data.
        {"instruction straddling the end", {0xEB, 0x00, 0xB8, 0x34}, {}, {"\t\tdw\t34B8h\r\n"}, {"mov"}},
        // A label and a procedure at one address: the procedure, then the label.
        {"label and procedure at one address",
         {0xE8, 0x01, 0x00, 0xC3, 0x74, 0xFE, 0xC3},
         {},
         {"proc_1\t\tproc\tnear\r\nloc_1:\t\t; N-Ref=1\r\n\t\tje\tloc_1"},
         {}},
        // A jump to the start of the next procedure runs into its range: the
        // procedure is entered from the open one.
        {"external entry",
         {0xE8, 0x03, 0x00, 0xEB, 0x01, 0x90, 0xC3},
         {},
         {"External Entry into current procedure", "\r\nproc_1:\r\nloc_1:\t\t; N-Ref=1\r\n\t\tretn"},
         {"proc_1\t\tproc"}},
        // Called near and far, no returns of its own: neither near nor far.
        {"procedure of neither size",
         {0xE8, 0x05, 0x00, 0x9A, 0x08, 0x01, 0x00, 0x10, 0xEB, 0xFE},
         {},
         {"proc\t\r\n"},
         {}},
        // The bytes after an invalid opcode up to the next location are data,
        // and the label defined by the failed run is taken back: the jump to
        // it is written relative to itself.
        {"labels taken back after an invalid opcode",
         {0xEB, 0x00, 0x74, 0x02, 0x0F, 0x90, 0x90, 0xC3},
         {"-p4"},
         {"\t\tdw\t900Fh, 0C390h\r\n", "\t\tje\t$+4"},
         {"loc_2", "loc_notfound"}},
    };
}

TEST(Listing, EdgeCasesOfCodeDiscovery) {
    for (const auto& c : com_cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        kvtest::write_file(dir.file("t.com"), c.code);
        const std::string text = listing_of(dir.file("t.com"), dir, 'a', c.args);
        for (const auto& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
        for (const auto& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
        if (!c.consistent) continue;
        const auto problems = kvtest::asm_listing_problems(text);
        EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems) << "\n" << text;
    }
}

TEST(Listing, LstPagesAndLabelLines) {
    // 60 one-byte instructions give more than one page.
    Bytes code(60, 0x90);
    code[0] = 0xEB;  // jmp short over one nop: a label line
    code[1] = 0x01;
    code.back() = 0xC3;
    TempDir dir;
    kvtest::write_file(dir.file("t.com"), code);
    const std::string text = listing_of(dir.file("t.com"), dir, 't', {"-h", "TITLE"});
    ASSERT_TRUE(text.starts_with("\x0F\r\n")) << text.substr(0, 40);
    const auto lines = kvtest::split_lines(text);
    ASSERT_GT(lines.size(), 60u);
    EXPECT_EQ(lines[1], "\t\tTITLE  Page 1     01-Jan-1990 00:00 am");
    EXPECT_EQ(lines[2], "");
    // The form feed comes after 55 lines of page 1.
    std::size_t ff = 0;
    while (ff < lines.size() && lines[ff].find('\f') == std::string::npos) ++ff;
    ASSERT_LT(ff, lines.size());
    EXPECT_EQ(ff, 55u);
    EXPECT_EQ(lines[ff + 1], "\t\tTITLE  Page 2     01-Jan-1990 00:00 am");
    EXPECT_NE(text.find("\r\n1000:0103 \t\t\t\tloc_1:\t\t; N-Ref=1\r\n"), std::string::npos);
}

struct ExeCase {
    const char* name;
    kvtest::MzImage mz;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

kvtest::MzImage mz_of(Bytes image, std::vector<std::pair<std::uint16_t, std::uint16_t>> relocs,
                      std::uint16_t minpara) {
    kvtest::MzImage mz;
    mz.image = std::move(image);
    mz.relocs = std::move(relocs);
    mz.minpara = minpara;
    return mz;
}

std::vector<ExeCase> exe_cases() {
    // MOV BX,seg (relocated: a segment at paragraph 10h, beyond the file),
    // nops, and a MOV AX,imm16 cut by the end of the file.
    Bytes beyond(0x20, 0x90);
    beyond[0] = 0xBB, beyond[1] = 0x10, beyond[2] = 0x00;
    beyond[0x1F] = 0xB8;
    // MOV BX,seg (relocated: the next paragraph), nops, and a MOV AX,imm16
    // across the end of the first segment with file bytes after it.
    Bytes across(0x20, 0x90);
    across[0] = 0xBB, across[1] = 0x01, across[2] = 0x00;
    across[0x0E] = 0xB8, across[0x0F] = 0x34, across[0x10] = 0x12;
    across[0x11] = 0xCB;
    return {
        {"code running into the part beyond the file",
         mz_of(beyond, {{1, 0}}, 0x20),
         {"\t\tmov\tBX,SEG_2\r\n", "\t\tdb\t0B8h\r\n", "\t\tdw\t112 dup (?)\r\n\r\nCODE_SEG_1\tends"},
         {"\tmov\tAX"}},
        {"an instruction across the segment's end is decoded whole",
         mz_of(across, {{1, 0}}, 0),
         {"\t\tmov\tAX,1234h\r\n"},
         {"\tdb\t0B8h"}},
    };
}

TEST(Listing, EdgeCasesOfSegmentEnds) {
    for (const auto& c : exe_cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        kvtest::write_file(dir.file("t.exe"), kvtest::build_mz(c.mz));
        const std::string text = listing_of(dir.file("t.exe"), dir, 'a');
        for (const auto& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
        for (const auto& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
    }
}

// ESC during the run ends it with status 1; what was written stays.
TEST(Listing, EscEndsTheRunAndKeepsTheListing) {
    TempDir dir;
    kvtest::write_file(dir.file("t.com"), Bytes(200, 0x90));
    const std::string out = dir.file("t.asm");
    // Count the keyboard polls of a whole run: every poll takes one key.
    const auto full = kvtest::run_dsx({"-a", "-o", out, dir.file("t.com")}, std::vector<int>(100000, 'x'));
    ASSERT_EQ(full.status, 0);
    const int polls = kv::mem_keys_read();
    ASSERT_GT(polls, 10);
    // ESC a few polls before the end: in the last pass, while writing.
    std::vector<int> keys(static_cast<std::size_t>(polls - 5), 'x');
    keys.push_back(kv::key::Esc);
    const auto stopped = kvtest::run_dsx({"-a", "-o", out, dir.file("t.com")}, keys);
    EXPECT_EQ(stopped.status, 1);
    const std::string text = kvtest::read_text(out);
    EXPECT_TRUE(text.starts_with("\t\tPAGE    60,132\r\n")) << text;
    EXPECT_NE(text.find("\t\tnop\t\t\t\t; No operation\r\n"), std::string::npos);
    EXPECT_EQ(text.find("end\tstart"), std::string::npos);  // stopped before the end
}

}  // namespace

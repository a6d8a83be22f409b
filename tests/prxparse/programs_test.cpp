// prxparse as a program: on the listings dsx writes for our fixtures, the
// samples and real DOS programs, on bad input, and with its status window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/console.h"
#include "prxparse/prxparse.h"
#include "prxtest.h"
#include "support/prxrun.h"

using namespace kv::cod;
namespace fs = std::filesystem;

namespace {

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Every record decodes and encodes back to the same bytes; the tables agree
// with the records and the declarations.
void check_outputs(const kvtest::PrxOutput& o) {
    const kvtest::Bytes cod = kvtest::read_file(o.cod);
    ASSERT_EQ(cod.size() % kRecordSize, 0u);
    std::size_t starts = 0;
    bool code_end = false;
    for (std::size_t at = 0; at < cod.size(); at += kRecordSize) {
        RecordBytes b{};
        std::copy(cod.begin() + static_cast<long>(at), cod.begin() + static_cast<long>(at + kRecordSize), b.begin());
        const Record_t r = decode_record(b);
        ASSERT_EQ(encode_record(r), b) << "record " << at / kRecordSize;
        ASSERT_LE(r.code, kLastFileCode);
        starts += r.code == COD_PROCSTART && !code_end;
        code_end = code_end || r.code == COD_CODEND;
    }
    EXPECT_TRUE(code_end);
    std::FILE* f = std::fopen(o.glb.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    Glb_t g;
    EXPECT_EQ(read_glb(f, g), GlbStatus::Ok);
    std::fclose(f);
    EXPECT_EQ(g.procs.size(), starts);
    EXPECT_TRUE(std::is_sorted(g.vars.begin(), g.vars.end(),
                               [](const Var_dscr_t& a, const Var_dscr_t& b) { return a.name < b.name; }));
    // One declaration per variable after the forward declarations (the
    // block up to the first empty line after the head); a long repeat adds
    // its DUP_INIT line.
    std::string c = kvtest::read_text(o.cfile);
    const std::size_t head_end = c.find("#include");
    ASSERT_NE(head_end, std::string::npos);
    const std::size_t forward_end = c.find("\r\n\r\n", c.find("\r\n\r\n", head_end) + 4);
    if (forward_end != std::string::npos && c.compare(forward_end - 1, 1, ";") == 0) c.erase(0, forward_end);
    EXPECT_EQ(g.vars.size(), count(c, ";\r\n") - count(c, "DUP_INIT("));
}

}  // namespace

TEST(PrxPrograms, EveryListingDsxWritesParses) {
    if (!std::getenv("KV_DOS_PROGRAMS")) std::cout << "KV_DOS_PROGRAMS is not set: real DOS programs skipped\n";
    kvtest::TempDir dir;
    const std::vector<std::string> progs = kvtest::pipeline_programs(dir);
    ASSERT_GE(progs.size(), 5u);
    int n = 0;
    for (const std::string& prog : progs) {
        SCOPED_TRACE(prog);
        const kvtest::PrxOutput o = kvtest::dsx_then_prx(prog, dir, "p" + std::to_string(n++));
        if (o.dsx_status != 0) {
            // A file dsx itself refuses is dsx's to list, not ours to parse.
            std::cout << "dsx could not list " << prog << ": " << o.err;
            continue;
        }
        ASSERT_EQ(o.prx_status, 0) << o.err;
        check_outputs(o);
    }
}

TEST(PrxPrograms, DataOfAListedProgram) {
    kvtest::TempDir dir;
    const kvtest::PrxOutput o = kvtest::dsx_then_prx(kvtest::source_path("examples/hello.com"), dir);
    ASSERT_EQ(o.prx_status, 0) << o.err;
    const std::string c = kvtest::read_text(o.cfile);
    EXPECT_NE(c.find("char var1_136 [ 33 + 1 ] = \"Hello from KORVEX! Tail length: $\";\r\n"), std::string::npos) << c;
}

TEST(PrxPrograms, BadInput) {
    kvtest::TempDir dir;
    const std::string prx = kvtest::program_path("prxparse");
    std::string long_operand = "\t\tmov\tAX,";
    while (long_operand.size() < 10000) long_operand += "[BX]";
    std::string garbage;
    for (int k = 0; k < 4096; ++k) garbage += static_cast<char>((k * 7919 + 13) % 256);
    struct Case {
        const char* what;
        std::string listing;  // empty: no listing at all
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"no listing", "", {"none"}, "FATAL ERROR: INPUT ? ASM FILE CANNOT BE OPENED."},
        {"no file name", "", {}, "FATAL ERROR: call me with one or two parameteres - file name without extention"},
        {"-e alone", "", {"-e"}, "FATAL ERROR: call me with one or two parameteres - file name without extention"},
        {"too many arguments", "", {"a", "b", "c"},
         "FATAL ERROR: call me with one or two parameteres - file name without extention"},
        {"an unknown operand word", "\t\tmov\tAX,Word Ptr foo_3\n", {"t"},
         "FATAL ERROR: unrecognized word:FOO in line:\t\tmov\tAX,Word Ptr foo_3 "},
        {"a line of 10,000 characters", long_operand + "\n", {"t"},
         "FATAL ERROR: unrecognized word:" + long_operand.substr(9, 60) + " in line:" + long_operand.substr(0, 119) + " "},
        {"binary garbage", garbage, {"t"}, "FATAL ERROR: not an assembler listing: byte "},
        {"a C file that cannot be created", "\t\tnop\n", {"t", dir.file("no/such/dir/x.r")},
         "FATAL ERROR: OUTPUT FILE " + dir.file("no/such/dir/x.r") + " CANNOT BE CREATED."},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir.file("t.ASM"));
        if (!c.listing.empty()) kvtest::write_text(dir.file("t.ASM"), c.listing);
        for (std::string& a : c.args)
            if (a == "t" || a == "none") a = dir.file(a);
        const kvtest::RunResult r = kvtest::run(prx, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.substr(0, c.message.size()), c.message);
    }
}

TEST(PrxPrograms, LongCommentLineAndCaseBlindListing) {
    kvtest::TempDir dir;
    // The listing found as x.asm when x.ASM is asked for, and the other way round.
    kvtest::write_text(dir.file("x.asm"), ";" + std::string(10000, 'c') + "\r\n\t\tnop\r\n");
    const kvtest::RunResult r = kvtest::run(kvtest::program_path("prxparse"), {dir.file("x"), dir.file("out")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(kvtest::read_file(dir.file("x.cod")).size(), 15u * (6 + 2));
    // A C file name without "." gets ".r".
    EXPECT_TRUE(fs::exists(dir.file("out.r")));
}

TEST(PrxPrograms, StatusWindowWithE) {
    kvtest::TempDir dir;
    std::string listing;
    for (int k = 0; k < 25; ++k) listing += "\t\tnop\r\n";
    listing += "proc_1\tproc\tnear\r\nproc_1\tendp\r\nproc_2\tproc\tnear\r\nproc_2\tendp\r\n";
    kvtest::write_text(dir.file("w.ASM"), listing);
    kv::console_open(kv::ConsoleKind::Memory, false);
    EXPECT_EQ(prx::prx_run({"prxparse", "-e", dir.file("w")}, false), 0);
    EXPECT_EQ(kv::con_row_text(11, 15, 47).find("Phase : PRX"), 16u);
    EXPECT_EQ(kv::con_row_text(13, 45, 12), "20          ");  // every tenth line
    EXPECT_EQ(kv::con_row_text(15, 45, 12), "2           ");
    EXPECT_EQ(kv::con_row_text(17, 45, 12), "100         ");
    kv::console_close();
}

// The .cod and .glb files of an earlier run are overwritten in place and cut
// to what this run wrote, whether they were longer or shorter, on a run that
// ends well and on one that stops at an error (which keeps the records
// written before it).
TEST(PrxPrograms, OutputsOfAnEarlierRunAreReplaced) {
    kvtest::TempDir dir;
    const std::string prx = kvtest::program_path("prxparse");
    const std::string good = "CODE_SEG_1\tsegment\n\t\tnop\n\t\tmov\tax,bx\n\t\tend\n";
    const std::string bad = "\t\tnop\n\t\tnop\n\t\tmov\tAX,Word Ptr foo_3\n";
    for (const std::string& listing : {good, bad}) {
        kvtest::write_text(dir.file("t.ASM"), listing);
        fs::remove(dir.file("t.cod"));
        fs::remove(dir.file("t.glb"));
        const int status = kvtest::run(prx, {dir.file("t")}).status;
        const kvtest::Bytes cod = kvtest::read_file(dir.file("t.cod"));
        const kvtest::Bytes glb = kvtest::read_file(dir.file("t.glb"));
        for (const std::size_t earlier : {std::size_t{0}, std::size_t{1}, cod.size() + 1, std::size_t{200000}}) {
            SCOPED_TRACE(earlier);
            kvtest::write_text(dir.file("t.cod"), std::string(earlier, '\x55'));
            kvtest::write_text(dir.file("t.glb"), std::string(earlier, '\x55'));
            EXPECT_EQ(kvtest::run(prx, {dir.file("t")}).status, status);
            EXPECT_EQ(kvtest::read_file(dir.file("t.cod")), cod);
            EXPECT_EQ(kvtest::read_file(dir.file("t.glb")), glb);
        }
    }
}

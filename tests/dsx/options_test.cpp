// The dsx command line: option words, range checks, the usage text and the
// input name rules, checked by running dsx in-process.
#include <gtest/gtest.h>

#include <functional>

#include "dsx/codloc.h"
#include "dsx/dsxtest.h"

namespace {

using kvtest::run_dsx;
using kvtest::TempDir;

// One row of the table test. The row's words go through fill and then to run_dsx, and its check
// reads the globals which that run left behind.
struct OptionCase {
    const char* name;
    // A "%" must be the whole word, while "@" is a prefix, so "@prog.com" becomes the path of
    // prog.com in the row's directory.
    std::vector<std::string> args;  // "@" stands for the input, "%" for the output
    int status;
    // Compared as a prefix only. An empty text would match anything, so the test then also demands
    // that standard error is empty.
    const char* err_start;  // what standard error starts with ("" for nothing)
    std::function<void()> check;
};

// Turns the placeholders of a row into paths inside the test's own directory; other words pass
// unchanged. The size test leaves a lone "@" as it is, since it names no file.
std::vector<std::string> fill(const std::vector<std::string>& args, const TempDir& dir) {
    std::vector<std::string> out;
    for (const auto& a : args) {
        if (a == "%")
            out.push_back(dir.file("out.lst"));
        else if (a.size() > 1 && a[0] == '@')
            out.push_back(dir.file(a.substr(1)));
        else
            out.push_back(a);
    }
    return out;
}

// The table is built once, on the first call. Its checks capture nothing: they look at the global
// dsx::options, so each is meaningful only right after the run of its own row.
const std::vector<OptionCase>& cases() {
    using dsx::options;
    // Refused rows carry a null check and rely on the error text. The number in -l4294973253 is
    // 2^32 + 5957, so cutting it to 32 bits would give 5957, an accepted value; the row shows that
    // the range check sees the full number. The rows for a missing word put the option last,
    // because any word after it would be taken as its argument.
    static const std::vector<OptionCase> table = {
        {"defaults", {"-o", "%", "@prog.com"}, 0, "", [] {
             EXPECT_EQ(options.npass, 3);
             // The defaults for labels and procs are also their largest accepted values, as the
             // rows for -l5958 and -r4096 show.
             EXPECT_EQ(options.nlabels, 5957);
             EXPECT_EQ(options.nprocs, 4095);
             EXPECT_EQ(options.nsegs, 1);  // a COM has one segment
             EXPECT_EQ(options.outformat, dsx::OUT_LST);
             EXPECT_EQ(options.asm_ver, 500);
             EXPECT_EQ(options.up, 286);
             EXPECT_EQ(options.ftype, dsx::FT_COM);
             EXPECT_EQ(dsx::Interface, 1);
         }},
        {"asm format, name without extension reads .exe", {"-a", "-o", "%", "@prog"}, 0, "", [] {
             // The directory holds both prog.com and prog.exe, so the bare name has a real choice,
             // and the .exe must win.
             EXPECT_EQ(options.outformat, dsx::OUT_ASM);
             EXPECT_EQ(options.ftype, dsx::FT_EXE);
             EXPECT_TRUE(options.fname.ends_with("prog.exe"));
         }},
        {"-t and -e", {"-a", "-t", "-e", "-o", "%", "@prog.com"}, 0, "", [] {
             // Both format options are given, and the later -t overrides -a.
             EXPECT_EQ(options.outformat, dsx::OUT_LST);
             EXPECT_EQ(dsx::Interface, 0);
         }},
        {"upper-case .COM is a COM file", {"-o", "%", "@UPPER.COM"}, 0, "", [] { EXPECT_EQ(options.ftype, dsx::FT_COM); }},
        {"-z and -u accepted", {"-z", "-u", "86", "-o", "%", "@prog.com"}, 0, "", [] { EXPECT_EQ(options.up, 86); }},
        {"-k keeps a packed file", {"-k", "-o", "%", "@prog.exe"}, 0, "", [] { EXPECT_TRUE(options.keep_packed); }},
        {"-4 is version 400", {"-4", "-o", "%", "@prog.com"}, 0, "", [] { EXPECT_EQ(options.asm_ver, 400); }},
        {"-4.1 is version 401", {"-4.1", "-o", "%", "@prog.com"}, 0, "", [] { EXPECT_EQ(options.asm_ver, 401); }},
        {"-510 is version 510", {"-510", "-o", "%", "@prog.com"}, 0, "", [] { EXPECT_EQ(options.asm_ver, 510); }},
        {"capacities at their limits", {"-p255", "-l5957", "-r4095", "-s5461", "-o", "%", "@prog.exe"}, 0, "", [] {
             // The input is an EXE here because a COM brings the segment count down to 1, which
             // would hide the value given with -s.
             EXPECT_EQ(options.npass, 255);
             EXPECT_EQ(options.nlabels, 5957);
             EXPECT_EQ(options.nprocs, 4095);
             EXPECT_EQ(options.nsegs, 5461);
         }},
        {"smallest workable capacities", {"-p3", "-l2", "-r2", "-s1", "-o", "%", "@prog.exe"}, 0, "", [] {
             EXPECT_EQ(options.npass, 3);
             EXPECT_EQ(options.nlabels, 2);
             EXPECT_EQ(options.nsegs, 1);
         }},
        // One entry is the table's end marker: the table grows for the entry point.
        {"-l1 -r1 -s1 are accepted, and the tables grow", {"-l1", "-r1", "-s1", "-o", "%", "@prog.exe"}, 0, "", [] {
             // The option keeps the value typed; only the table capacities below go up, to at
             // least 2: the end marker and the entry point.
             EXPECT_EQ(options.nlabels, 1);
             EXPECT_GE(dsx::lblinfo.max, 2);
             EXPECT_GE(dsx::prcinfo.max, 2);
         }},
        {"-h takes the next word even with a dash, cut at 20", {"-h", "-a123456789012345678901234", "-o", "%", "@prog.com"}, 0, "", [] {
             // The 20 characters kept are the dash, the "a" and 18 digits. The format staying LST
             // shows that the word was used up as the header and not read again as -a.
             EXPECT_EQ(options.header, "-a123456789012345678");
             EXPECT_EQ(options.outformat, dsx::OUT_LST);
         }},
        // A line break in the page title would break the page layout.
        {"-h with line breaks", {"-h", "two\nlines\r", "-o", "%", "@prog.com"}, 0, "", [] {
             // Each line break character turns into one space, so the trailing carriage return
             // leaves a space at the end.
             EXPECT_EQ(options.header, "two lines ");
         }},
        {"-p2 below the minimum", {"-p2", "-o", "%", "@prog.com"}, 1, "Usage:\n", nullptr},
        {"-p256 not wrapped to 0", {"-p256", "-o", "%", "@prog.com"}, 1, "Usage:\n", nullptr},
        {"-p with a separate word gives 0", {"-p", "5", "-o", "%", "@prog.com"}, 1, "Usage:\n", nullptr},
        {"-s0", {"-s0", "-o", "%", "@prog.com"}, 1, "Usage:\n", nullptr},
        {"-s5462", {"-s5462", "-o", "%", "@prog.com"}, 1, "Usage:\n", nullptr},
        {"-l5958", {"-l5958", "-o", "%", "@prog.com"}, 1, "Usage:\n", nullptr},
        {"-r4096", {"-r4096", "-o", "%", "@prog.com"}, 1, "Usage:\n", nullptr},
        {"huge number does not wrap", {"-l4294973253", "-o", "%", "@prog.com"}, 1, "Usage:\n", nullptr},
        {"upper-case option letter", {"-X", "-o", "%", "@prog.com"}, 1, "\aBad option '-X'\nUsage:\n", nullptr},
        {"bad option word as typed", {"-qux", "-o", "%", "@prog.com"}, 1, "\aBad option '-qux'\nUsage:\n", nullptr},
        {"lone dash", {"-", "-o", "%", "@prog.com"}, 1, "\aBad option '-'\nUsage:\n", nullptr},
        {"no -o", {"@prog.com"}, 1, "\aFile missing\nUsage:\n", nullptr},
        {"no input", {"-o", "%"}, 1, "\aFile missing\nUsage:\n", nullptr},
        {"two inputs", {"-o", "%", "@prog.com", "@prog.exe"}, 1, "\aFile missing\nUsage:\n", nullptr},
        {"-h without its word", {"-o", "%", "-h"}, 1, "\aHeader nissing in -h option\nUsage:\n", nullptr},
        {"-o without its word", {"-o"}, 1, "\aOutput file-name missing\nUsage:\n", nullptr},
        {"-u without its word", {"-o", "%", "-u"}, 1, "\aProcessor No missing at -u option\nUsage:\n", nullptr},
    };
    return table;
}

// Runs each row in a directory of its own, so an out.lst left by one row cannot satisfy or spoil
// the file checks of another.
TEST(DsxOptions, Table) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // All three inputs are present for every row, so a row differs from the others only in its
        // command line.
        kvtest::write_file(dir.file("prog.com"), kvtest::tiny_com());
        kvtest::write_file(dir.file("prog.exe"), kvtest::tiny_exe());
        kvtest::write_file(dir.file("UPPER.COM"), kvtest::tiny_com());
        const auto r = run_dsx(fill(c.args, dir));
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
        // The first branch needs both a failing status and an error text. Any other row must end
        // with a listing written and nothing on standard error.
        if (c.status != 0 && c.err_start[0]) {
            // A refused command line writes no output file.
            EXPECT_FALSE(std::filesystem::exists(dir.file("out.lst")));
        } else {
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(std::filesystem::exists(dir.file("out.lst")));
        }
        // A null entry makes an empty std::function, which tests false and must not be called.
        if (c.check) c.check();
    }
}

// A value out of range prints no line of its own before the usage text, so -p2 yields the usage
// text alone and the whole of standard error can be compared.
TEST(DsxOptions, UsageText) {
    const auto r = run_dsx({"-p2"});
    EXPECT_EQ(r.status, 1);
    // The comparison is exact, spacing included: the -e line ends with a space after its line
    // break, so the -t line starts one column in.
    const std::string expected =
        "Usage:\n''dsx [-u processor] [-#[.#]] [-p#] [-l#] [-r#] [-s#] [-h header] [-t] [-a] [-k] [-o out-file] file''\n\n"
        "-p#.......... Number of passes (e.g. -p5)   minimum:3 default:3\n"
        "-l#.......... Number of labels (e.g. -l500) maximum:5957 default:5957\n"
        "-r#.......... Number of procs  (e.g. -p500) maximum:4095 default:4095\n"
        "-s#.......... Number of segments (e.g. -p500) maximum:5461 default:5461\n"
        "-h header.... Header (e.g. -h \"header 1\")\n"
        "-o file-name. Output file-name (e.g. -h file)\n"
        "-e .......... With interface.\n "
        "-t........... Output format - .LST\n"
        "-a........... Output format - .ASM\n"
        "              Default output format:Lst\n"
        "-k........... Keep an EXEPACK-packed file packed (list its stub)\n"
        "file......... Input file name\n";
    EXPECT_EQ(r.err, expected);
}

TEST(DsxOptions, Helpers) {
    // One or two digits are a major version and are multiplied by 100, so "99" gives 9900. Three
    // digits are taken as they are. With a dot the minor part is added, so "6.11" gives 611.
    struct { const char* text; unsigned ver; } versions[] = {
        {"5", 500}, {"5.1", 501}, {"510", 510}, {"4", 400}, {"4.1", 401}, {"6.11", 611}, {"99", 9900}, {"100", 100}};
    for (const auto& v : versions) EXPECT_EQ(dsx::get_masm_ver(v.text), v.ver) << v.text;

    // Directories go with either kind of slash, and the name is cut at its first dot, not its
    // last: "./dsx.bin.old" gives "dsx". Letter case is kept.
    struct { const char* path; const char* name; } paths[] = {
        {"dsx", "dsx"}, {"/usr/local/bin/dsx", "dsx"}, {"C:\\KORVEX\\DSX.EXE", "DSX"}, {"./dsx.bin.old", "dsx"}};
    for (const auto& p : paths) EXPECT_EQ(dsx::skeeppath(p.path), p.name) << p.path;
}

// The command line accepts a .sys name and records its type; the run fails after that. The content
// is that of a COM file, so the type can only come from the name.
TEST(DsxOptions, SysInputIsRejectedByTheLoader) {
    TempDir dir;
    kvtest::write_file(dir.file("driver.sys"), kvtest::tiny_com());
    const auto r = run_dsx({"-o", dir.file("out.lst"), dir.file("driver.sys")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dsx::options.ftype, dsx::FT_SYS);
    // The message is read from the console's row text, and a find result of 0 means that the text
    // has to start with it.
    EXPECT_EQ(kv::con_row_text(23, 2, 76).find("FATAL ERROR: Not legal file type '" + dir.file("driver.sys") + "'"), 0u);
}

// Both runs share one process and therefore the same globals. The first sets version 400 and the
// ASM format, and the second gives neither option, so it must see the defaults again.
TEST(DsxOptions, RunsTwiceWithTheSameResult) {
    TempDir dir;
    kvtest::write_file(dir.file("prog.com"), kvtest::tiny_com());
    const std::vector<std::string> a = {"-4", "-a", "-o", dir.file("a.asm"), dir.file("prog.com")};
    const std::vector<std::string> b = {"-o", dir.file("b.lst"), dir.file("prog.com")};
    ASSERT_EQ(run_dsx(a).status, 0);
    ASSERT_EQ(run_dsx(b).status, 0);
    // Nothing of the first run leaks into the second.
    EXPECT_EQ(dsx::options.asm_ver, 500);
    EXPECT_EQ(dsx::options.outformat, dsx::OUT_LST);
}

}  // namespace

// The data of fixture programs as the listing shows it: the lines a user
// sees, every variable name used defined once, and the data lines read back
// into the program's own bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "data_bytes.h"
#include "data_context.h"
#include "dsx/dsxtest.h"
#include "listing/listing_check.h"

namespace {

using kvtest::TempDir;
using Lines = std::vector<std::string>;

struct Fixture {
    const char* name;  // tests/fixtures/<name>.asm
    const char* tool;  // KV_NASM or KV_FASM
    const char* ext;
};

constexpr Fixture kStrings{"strings", "KV_NASM", "com"};
constexpr Fixture kDataSeg{"dataseg", "KV_FASM", "exe"};

// What one fixture gives: the assembled program and both of its listings.
struct Built {
    std::string path;  // empty when the tool is missing
    kvtest::Bytes file;
    std::string asm_text, lst_text;
};

// Runs the program once with -a or -t and returns the text of the file it wrote. A bad exit status
// fails the test but does not stop it, so the text is still read.
std::string listing(const std::string& prog, const TempDir& dir, char format) {
    const std::string out = dir.file(std::string("out.") + (format == 'a' ? "ASM" : "LST"));
    ::setenv("SOURCE_DATE_EPOCH", "631152000", 1);
    // SOURCE_DATE_EPOCH is set just around this run, so the listing does not depend on the clock
    // and later tests do not inherit the value.
    const auto r = kvtest::run_dsx({std::string("-") + format, "-o", out, prog});
    ::unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(r.status, 0) << r.err;
    return kvtest::read_text(out);
}

Built build(const Fixture& f, const TempDir& dir) {
    Built b;
    const std::string out = dir.file(std::string(f.name) + "." + f.ext);
    const std::string src = kvtest::read_text(kvtest::source_path(std::string("tests/fixtures/") + f.name + ".asm"));
    // Returning here leaves the path empty, which the tests take as the sign to skip the fixture.
    if (!kvtest::assemble(f.tool, src, out)) return b;
    b.path = out;
    b.file = kvtest::read_file(out);
    b.asm_text = listing(out, dir, 'a');
    b.lst_text = listing(out, dir, 't');
    return b;
}

// True when `want` stands in `lines` as consecutive lines, each line of
// `want` the start of its line.
bool has_run(const Lines& lines, const Lines& want) {
    // The sum is on the left because the sizes are unsigned: a run longer than the text ends the
    // loop at once, where a subtraction would wrap.
    for (std::size_t i = 0; i + want.size() <= lines.size(); ++i) {
        // Comparing only the start of a line leaves room for whatever the listing puts after the
        // code, such as a comment.
        std::size_t k = 0;
        while (k < want.size() && lines[i + k].starts_with(want[k])) ++k;
        if (k == want.size()) return true;
    }
    return false;
}

void expect_runs(const std::string& text, const std::vector<Lines>& runs) {
    const Lines lines = datatest::lines(text);
    // Each run is searched for from the top, so the order of the runs among themselves is not
    // checked, only the order of the lines within one.
    for (const Lines& run : runs) EXPECT_TRUE(has_run(lines, run)) << ::testing::PrintToString(run) << "\n" << text;
}

TEST(DataListing, StringsOfACom) {
    TempDir dir;
    const Built b = build(kStrings, dir);
    if (b.path.empty()) GTEST_SKIP() << kStrings.tool << " not available";
    // Runs that hold several lines also show that nothing stands between them. The last one ends
    // with the segment's ends line, so 'END$' has to be the last data of the segment.
    expect_runs(b.asm_text,
                {
                    {"\t\tmov\tDX,offset var1_10b"},
                    {"\t\tmov\tAX,Word Ptr var1_18c"},
                    {"var1_10b\tdb\t'Hello$'", "\t\tdb\t0"},
                    // The scan's string starts that nothing names carry no name.
                    {"\t\tdb\t'THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG; 01234'", "\t\tdb\t'56789ABCDE'",
                     "\t\tdb\t10 dup (0)"},
                    {"\t\tdb\t'ERROR!$'", "\t\tdb\t'OK'", "\t\tdb\t0"},
                    {"\t\tdb\t'ERRO!$OK'", "\t\tdb\t0"},
                    {"\t\tdb\t10 dup ('AB-')", "\t\tdb\t0, 0, 0"},
                    {"var1_18c\tdb\t1, 2, 3, 4, 5", "\t\tdb\t'END$'", "CODE_SEG_1\tends"},
                });
    // The addresses follow from the lengths: 'Hello$' has six bytes from 10Bh, so the zero byte
    // stands at 111h. A repeated group shows its count in hex, 000A for 10 dup.
    expect_runs(b.lst_text, {{"1000:010B 48 65 6C 6C 6F 24 \t\tvar1_10b\tdb\t'Hello$'", "1000:0111 00 \t"},
                             {"1000:016B 000A[41 42 2D] \t\t\t\tdb\t10 dup ('AB-')"}});
}

TEST(DataListing, ADataSegmentOfAnExe) {
    TempDir dir;
    const Built b = build(kDataSeg, dir);
    if (b.path.empty()) GTEST_SKIP() << kDataSeg.tool << " not available";
    // The offsets in the names fit the sizes of the data: the string takes 1Ch bytes, four words
    // lead from 1Ch to 24h, one word to 26h, and two doublewords to 2Ah and 2Eh.
    expect_runs(b.asm_text,
                {
                    {"\t\tmov\tDX,0"},  // the offset of the string at 0
                    {"\t\tmov\tAX,Word Ptr var3_1c"},
                    {"\t\tles\tBX,Dword Ptr var3_26"},
                    {"\t\tcall\tDword Ptr var3_2a"},
                    {"\t\tmov\tAX,Word Ptr var3_2e"},
                    {"var3_0\t\tdb\t'Hello from the data segment$'", "var3_1c\t\tdw\t1234h, 0ABCDh, 5, 7",
                     "var3_24\t\tdw\tCODE_SEG_2", "var3_26\t\tdd\tDATA_SEG_3:var3_0", "var3_2a\t\tdd\tCODE_SEG_2:proc_1",
                     "var3_2e\t\tdw\t17 dup (?)", "DATA_SEG_3\tends"},
                });
    // A segment name shows its paragraph in the byte column, here 1013h, and 17 reserved words
    // show the count 0011 in hex.
    expect_runs(b.lst_text, {{"1014:0024 1013 \t\t\t\tvar3_24\t\tdw\tCODE_SEG_2"},
                             {"1014:002E 0011[ ?? ] \t\t\tvar3_2e\t\tdw\t17 dup (?)"}});
}

// ---- The listing as an assembler reads it -------------------------------------------

// Variable and constant names used in the instructions and data, each
// defined once in the label field of a data or EQU line.
std::vector<std::string> name_problems(const std::string& asm_text) {
    // Collects the names from label fields in one container and those from the rest of the lines
    // in the other, then reports a name not defined exactly once and a name used without a
    // definition.
    std::map<std::string, int> defined;
    std::set<std::string> used;
    const auto is_name = [](const std::string& w) { return w.starts_with("var") || w.starts_with("data_"); };
    for (const std::string& line : datatest::lines(asm_text)) {
        if (line.starts_with(";") || line.starts_with("\t\t;")) continue;
        // The cut is made at the first semicolon, even one inside a string, so the rest of such a
        // string is not searched for names.
        const std::string code = line.substr(0, line.find(';'));
        // A line that starts with a tab has an empty label, and one without a tab is label as a
        // whole with nothing to search after it.
        const auto tab = code.find('\t');
        const std::string label = code.substr(0, tab);
        if (is_name(label)) ++defined[label];
        std::string word;
        // The blank added at the end closes a word that runs up to the end of the line.
        for (char c : (tab == std::string::npos ? std::string() : code.substr(tab)) + " ") {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
                word += c;
                continue;
            }
            // The underscore keeps a plain word that merely begins with var from counting as a
            // used name.
            if (is_name(word) && word.find('_') != std::string::npos) used.insert(word);
            word.clear();
        }
    }
    std::vector<std::string> problems;
    for (const auto& [name, n] : defined)
        if (n != 1) problems.push_back(name + " defined " + std::to_string(n) + " times");
    for (const auto& name : used)
        if (!defined.count(name)) problems.push_back(name + " used, not defined");
    return problems;
}

TEST(DataListing, NamesUsedAreDefinedAndListingsReadBack) {
    for (const Fixture& f : {kStrings, kDataSeg}) {
        SCOPED_TRACE(f.name);
        TempDir dir;
        const Built b = build(f, dir);
        if (b.path.empty()) GTEST_SKIP() << f.tool << " not available";
        EXPECT_EQ(name_problems(b.asm_text), std::vector<std::string>{});
        EXPECT_EQ(kvtest::asm_listing_problems(b.asm_text), std::vector<std::string>{});
    }
}

// Names from the ".LST" listing: segment names give their paragraph
// relative to the load segment (the value the file holds), labels and
// procedures their offset; variable names carry their offset.
datatest::Resolve names_of(const std::string& lst_text) {
    std::map<std::string, std::uint32_t> names;
    std::uint32_t load = 0;
    for (const std::string& line : datatest::lines(lst_text)) {
        // Only lines that begin with an address such as 1000:010B are read; the check on the
        // length also covers the fixed positions used below.
        if (line.size() < 10 || line[4] != ':') continue;
        const auto seg = static_cast<std::uint32_t>(std::stoul(line.substr(0, 4), nullptr, 16));
        const auto off = static_cast<std::uint32_t>(std::stoul(line.substr(5, 4), nullptr, 16));
        // The search starts after the address and its blank. On a line that shows bytes it stops
        // at those bytes, so what is taken as the name there is hex text that no operand asks for.
        const auto from = line.find_first_not_of('\t', 10);
        if (from == std::string::npos) continue;
        const std::string rest = line.substr(from);
        const std::string name = rest.substr(0, rest.find('\t'));
        if (rest.find("\tsegment") != std::string::npos) {
            // The first segment met counts as the load segment: with 1000h as the first, a segment
            // at 1014h gets the value 14h.
            if (!load) load = seg;
            names[name] = seg - load;
        } else if (name.ends_with(":")) {
            names[name.substr(0, name.size() - 1)] = off;
        } else if (rest.find("\tproc") != std::string::npos) {
            names[name] = off;
        }
    }
    // The table is captured by value because the resolver outlives this function.
    return [names](const std::string& n) -> std::optional<std::uint32_t> {
        if (const auto it = names.find(n); it != names.end()) return it->second;
        // The digits after the last underscore are the offset in hex, so var3_2a gives 2Ah without
        // an entry in the table.
        if (n.starts_with("var") || n.starts_with("data_"))
            return static_cast<std::uint32_t>(std::stoul(n.substr(n.rfind('_') + 1), nullptr, 16));
        return std::nullopt;
    };
}

std::vector<int> read_back(const Lines& lines, const datatest::Resolve& resolve) {
    std::vector<int> out;
    for (const std::string& field : datatest::data_fields(lines)) {
        // A fresh string for each line keeps one failure from being reported again for the lines
        // after it.
        std::string error;
        const auto bytes = datatest::line_bytes(field, resolve, error);
        EXPECT_EQ(error, "") << field;
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// Widened to int so that file bytes can be compared with a list in which -1 stands for a reserved
// byte.
std::vector<int> as_ints(kvtest::Bytes::const_iterator from, kvtest::Bytes::const_iterator to) { return {from, to}; }

TEST(DataListing, DataLinesReCreateTheProgramsBytes) {
    TempDir dir;
    // The COM's data after its code runs to the end of the file.
    if (const Built b = build(kStrings, dir); !b.path.empty()) {
        const auto data = read_back(datatest::lines_between(datatest::lines(b.asm_text), "proc_start\tendp", "CODE_SEG_1\tends"),
                                    names_of(b.lst_text));
        // Has to hold before the next line steps back from the end of the file by that many bytes.
        ASSERT_LE(data.size(), b.file.size());
        EXPECT_EQ(data, as_ints(b.file.end() - static_cast<std::ptrdiff_t>(data.size()), b.file.end()));
    }
    // The EXE's data segment: its bytes from the file, then "?" to its end.
    if (const Built b = build(kDataSeg, dir); !b.path.empty()) {
        const auto resolve = names_of(b.lst_text);
        const auto data = read_back(datatest::lines_between(datatest::lines(b.asm_text), "DATA_SEG_3\tsegment", "DATA_SEG_3\tends"),
                                    resolve);
        // The word at offset 8 of an EXE header is the header's size in paragraphs of 16 bytes,
        // low byte first.
        const std::size_t header = (b.file[8] | b.file[9] << 8) * 16u;
        // The resolver gives the paragraph relative to the load segment, so the segment starts
        // that many paragraphs after the header.
        const std::size_t from = header + *resolve("DATA_SEG_3") * 16u;
        // Keeps the subtraction below from wrapping.
        ASSERT_LT(from, b.file.size());
        const std::size_t in_file = b.file.size() - from;
        // The data must go on past the file, or the check of the reserved tail would compare
        // nothing.
        ASSERT_GT(data.size(), in_file);
        EXPECT_EQ(std::vector<int>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(in_file)),
                  as_ints(b.file.begin() + static_cast<std::ptrdiff_t>(from), b.file.end()));
        // Every byte after the end of the file must have been read from a "?".
        EXPECT_EQ(std::vector<int>(data.begin() + static_cast<std::ptrdiff_t>(in_file), data.end()),
                  std::vector<int>(data.size() - in_file, -1));
        // The sizes add up: 1Ch + 8 + 2 + 4 + 4 + 22h, the last for 17 words, make 50h.
        EXPECT_EQ(data.size(), 0x50u);  // the segment's size, up to the stack's paragraph
    }
}

// The reader itself, so that a fault of the printer is not hidden by one of
// the reader.
TEST(DataListing, TheReaderReadsWhatAnAssemblerWould) {
    // Knows just two names, so any other one has to end in an error.
    const datatest::Resolve resolve = [](const std::string& n) -> std::optional<std::uint32_t> {
        if (n == "SEG_2") return 3;
        if (n == "var1_10") return 0x10;
        return std::nullopt;
    };
    // The cases cover the points where a simple split would fail: a doubled quote, commas and
    // parentheses inside quotes, and a comma inside a dup. The dd with seg:name expects the offset
    // word before the segment word.
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"db\t1, 0Ah, 0FFh", {1, 10, 255}},
        {"db\t'IT''S', 0", {'I', 'T', '\'', 'S', 0}},
        {"db\t'A, (B)'", {'A', ',', ' ', '(', 'B', ')'}},
        {"db\t3 dup ('AB', 0)", {'A', 'B', 0, 'A', 'B', 0, 'A', 'B', 0}},
        {"dw\t1234h, 2 dup (?)", {0x34, 0x12, -1, -1, -1, -1}},
        {"dw\toffset var1_10, SEG_2", {0x10, 0, 3, 0}},
        {"dd\tSEG_2:var1_10", {0x10, 0, 3, 0}},
        {"dd\t12345678h", {0x78, 0x56, 0x34, 0x12}},
    };
    for (const auto& [field, want] : cases) {
        std::string error;
        EXPECT_EQ(datatest::line_bytes(field, resolve, error), want) << field;
        EXPECT_EQ(error, "") << field;
    }
    // The bytes returned are ignored; what counts is that an unknown name does not pass silently.
    std::string error;
    datatest::line_bytes("dw\tunknown", resolve, error);
    EXPECT_NE(error, "");
}

}  // namespace

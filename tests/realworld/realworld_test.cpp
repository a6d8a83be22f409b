// The sample programs of examples/, written the way real DOS programs are:
// a C utility compiled with bcc, a multi-segment fasm EXE and a nasm TSR.
// Each is built from its source now (and must equal the committed build),
// run through dsx in both formats, and its listing checked for what a user
// would look at first.
#include <cstdlib>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dsx/dsxtest.h"
#include "listing/listing_check.h"

namespace {

using kvtest::TempDir;
using Lines = std::vector<std::string>;

struct Example {
    const char* name;    // test name
    const char* source;  // under the source tree
    const char* built;   // the committed build next to it
    const char* tool;    // KV_BCC, KV_FASM or KV_NASM
    // A dsx fault that keeps the ".ASM" listing from being self-consistent
    // (see the notes in the test that uses it); null when there is none.
    const char* asm_fault;
};

const Example kExamples[] = {
    {"tstat", "examples/tstat.c", "examples/tstat.com", "KV_BCC", nullptr},
    {"menu", "examples/menu.asm", "examples/menu.exe", "KV_FASM", nullptr},
    {"ticker", "examples/ticker.asm", "examples/ticker.com", "KV_NASM", nullptr},
};

// A fresh build of the example in `dir`; `map` gets bcc's symbol map.
// Empty when the tool is missing (the caller skips).
std::string build(const Example& ex, const TempDir& dir, std::string* map = nullptr) {
    const std::string tool = kvtest::tool_path(ex.tool);
    if (tool.empty()) return {};
    const std::string src = kvtest::source_path(ex.source);
    const std::string built = kvtest::source_path(ex.built);
    const std::string out = dir.file(std::filesystem::path(built).filename().string());
    if (std::string(ex.tool) == "KV_BCC") {
        const auto r = kvtest::run(tool, {"-Md", "-ansi", "-M", "-o", out, src});
        EXPECT_EQ(r.status, 0) << r.err;
        if (map) *map = r.out + r.err;
    } else {
        EXPECT_TRUE(kvtest::assemble(ex.tool, kvtest::read_text(src), out)) << ex.source;
    }
    return out;
}

// Runs dsx in one format; the listing's text, with the exit status checked.
std::string listing(const std::string& prog, const std::string& out, bool asm_format) {
    std::vector<std::string> args;
    if (asm_format) args.push_back("-a");
    args.insert(args.end(), {"-o", out, prog});
    const auto r = kvtest::run_dsx(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return kvtest::read_text(out);
}

bool has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

// Whether a line of an ".ASM" listing defines `name` (as a label, variable
// or procedure).
bool defines(const std::string& line, const std::string& name) {
    return line.starts_with(name) && line.size() > name.size() &&
           (line[name.size()] == '\t' || line[name.size()] == ':');
}

bool defined_in(const Lines& lines, const std::string& name) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return defines(l, name); });
}

// The lines inside every "NAME segment" ... "NAME ends" of an ".ASM" listing.
Lines segment_block(const Lines& lines, const std::string& seg) {
    Lines block;
    bool in = false;
    for (const auto& l : lines) {
        if (l.starts_with(seg + "\tsegment")) in = true;
        else if (l.starts_with(seg + "\tends")) in = false;
        else if (in) block.push_back(l);
    }
    return block;
}

// The word after `key` in `line` (up to a blank, comma, bracket or end).
std::string word_after(const std::string& line, const std::string& key) {
    const auto p = line.find(key);
    if (p == std::string::npos) return {};
    const auto b = p + key.size();
    const auto e = line.find_first_of(" \t,[;", b);
    return line.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

void PrintTo(const Example& ex, std::ostream* os) { *os << ex.name; }

class Examples : public testing::TestWithParam<Example> {};

TEST_P(Examples, CommittedBuildMatchesSource) {
    const Example& ex = GetParam();
    TempDir dir;
    const std::string fresh = build(ex, dir);
    if (fresh.empty()) GTEST_SKIP() << ex.tool << " not available";
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(kvtest::read_file(fresh), kvtest::read_file(kvtest::source_path(ex.built)))
        << ex.built << " is not what " << ex.source << " builds to now";
}

TEST_P(Examples, DsxListsBothFormats) {
    const Example& ex = GetParam();
    TempDir dir;
    const std::string prog = build(ex, dir);
    if (prog.empty()) GTEST_SKIP() << ex.tool << " not available";
    ASSERT_FALSE(HasFailure());
    const std::string lst = listing(prog, dir.file("out.lst"), false);
    const std::string asm_text = listing(prog, dir.file("out.asm"), true);
    EXPECT_TRUE(has(lst, "proc")) << lst;
    EXPECT_TRUE(has(asm_text, "end\tstart")) << asm_text;
    if (ex.asm_fault) GTEST_SKIP() << "known dsx fault: " << ex.asm_fault;
    for (const auto& p : kvtest::asm_listing_problems(asm_text)) ADD_FAILURE() << p;
}

INSTANTIATE_TEST_SUITE_P(Realworld, Examples, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example>& p) { return std::string(p.param.name); });

// ---- the C utility ----------------------------------------------------

using kvtest::text_symbols;

std::string lst_address(unsigned off) {
    char addr[16];
    std::snprintf(addr, sizeof addr, "1000:%04X ", off);
    return addr;
}

// The program's functions other than main (reached only from the start-up
// code's pointer table) and the C library functions they call.
const char* const kCalledDirectly[] = {
    "_char_class", "_class_mark", "_reset_counts", "_count_block", "_scan_file",
    "_put_hex", "_hex_dump", "_print_stats", "_print_lines", "_sort_letters",
    "_print_letters", "_print_classes", "_report_title", "_heading", "_run_report",
    "_fopen", "_fread", "_fclose", "_memset", "_fputs", "_fputc", "_printf",
    "_fprintf", "_strlen",
};

struct Switch {
    const char* function;
    int entries;        // words of its dispatch table
    const char* fault;  // a dsx fault that makes the check fail, or null
};

const Switch kSwitches[] = {
    {"_class_mark", 8, nullptr},
    // The 23 words after "cmp AL,16h": pass 1 decodes them as instructions
    // and leaves labels inside the table (one at 0AC1, after 15 words);
    // those must neither end the table nor be decoded as code.
    {"_run_report", 23, nullptr},
};

class RealworldCUtility : public testing::Test {
protected:
    void SetUp() override {
        const Example& ex = kExamples[0];
        std::string map;
        com_ = build(ex, dir_, &map);
        if (com_.empty()) GTEST_SKIP() << "bcc not available";
        ASSERT_FALSE(HasFailure());
        syms_ = text_symbols(map);
        lines_ = kvtest::split_lines(listing(com_, dir_.file("tstat.lst"), false));
    }
    bool proc_at(unsigned off) const {
        const std::string addr = lst_address(off);
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const std::string& l) { return l.starts_with(addr) && has(l, "\tproc\t"); });
    }
    TempDir dir_;
    std::string com_;
    std::map<std::string, unsigned> syms_;
    Lines lines_;
};

TEST_F(RealworldCUtility, DirectlyCalledFunctionsAreProcedures) {
    for (const char* name : kCalledDirectly) {
        SCOPED_TRACE(name);
        const auto s = syms_.find(name);
        ASSERT_NE(s, syms_.end()) << "not in the symbol map";
        EXPECT_TRUE(proc_at(s->second)) << std::hex << s->second;
    }
}

void PrintTo(const Switch& sw, std::ostream* os) { *os << sw.function; }

class RealworldCSwitch : public RealworldCUtility, public testing::WithParamInterface<Switch> {};

TEST_P(RealworldCSwitch, TableListsEveryCase) {
    const Switch& sw = GetParam();
    if (sw.fault) GTEST_SKIP() << "known dsx fault: " << sw.fault;
    const auto s = syms_.find(sw.function);
    ASSERT_NE(s, syms_.end());
    // The function ends where the next symbol of the text begins.
    unsigned end = 0xFFFF;
    for (const auto& [n, off] : syms_)
        if (off > s->second && off < end) end = off;
    std::size_t j = 0;
    for (; j < lines_.size(); ++j) {
        const auto& l = lines_[j];
        if (l.size() < 10 || !l.starts_with("1000:") || !has(l, "jmp\tWord Ptr CS:")) continue;
        const unsigned at = static_cast<unsigned>(std::stoul(l.substr(5, 4), nullptr, 16));
        if (at >= s->second && at < end) break;
    }
    ASSERT_LT(j, lines_.size()) << "no dispatch jump in " << sw.function;
    int words = 0;
    for (std::size_t k = j + 1; k < lines_.size(); ++k) {
        if (!lines_[k].starts_with("1000:")) continue;  // blank lines, page heads
        if (!has(lines_[k], "dw\toffset loc_")) break;
        ++words;
    }
    EXPECT_EQ(words, sw.entries);
}

INSTANTIATE_TEST_SUITE_P(Realworld, RealworldCSwitch, testing::ValuesIn(kSwitches),
                         [](const testing::TestParamInfo<Switch>& p) { return std::string(p.param.function + 1); });

// ---- the multi-segment EXE --------------------------------------------

class RealworldMenuExe : public testing::Test {
protected:
    void SetUp() override {
        exe_ = build(kExamples[1], dir_);
        if (exe_.empty()) GTEST_SKIP() << "fasm not available";
        ASSERT_FALSE(HasFailure());
        lines_ = kvtest::split_lines(listing(exe_, dir_.file("menu.asm"), true));
    }
    TempDir dir_;
    std::string exe_;
    Lines lines_;
};

TEST_F(RealworldMenuExe, SegmentsAreNamedAndTyped) {
    // Three code segments, the messages, the tables, the stack: in the
    // order of the image.
    const char* const kHeads[] = {
        "CODE_SEG_1\tsegment para public", "CODE_SEG_2\tsegment para public",
        "CODE_SEG_3\tsegment para public", "DATA_SEG_4\tsegment para public",
        "DATA_SEG_5\tsegment para public", "STACK_SEG_6\tsegment stack",
    };
    for (const char* head : kHeads)
        EXPECT_NE(std::find(lines_.begin(), lines_.end(), head), lines_.end()) << head;
}

TEST_F(RealworldMenuExe, FarCallsReachFarProceduresOfTheOtherCodeSegments) {
    const Lines main_code = segment_block(lines_, "CODE_SEG_1");
    for (const char* seg : {"CODE_SEG_2", "CODE_SEG_3"}) {
        SCOPED_TRACE(seg);
        const Lines block = segment_block(lines_, seg);
        const bool called = std::any_of(main_code.begin(), main_code.end(), [&](const std::string& l) {
            const std::string target = word_after(l, "call\tfar ptr ");
            return !target.empty() && std::any_of(block.begin(), block.end(), [&](const std::string& d) {
                return defines(d, target) && has(d, "\tproc\tfar");
            });
        });
        EXPECT_TRUE(called);
    }
}

TEST_F(RealworldMenuExe, FarPointersInDataNameTheirSegments) {
    // file_handler (show_file in the I/O code) and table_owner (sum in the
    // message segment): each a "dd SEG:name" whose name SEG defines.
    const std::pair<const char*, const char*> kPointers[] = {
        {"DATA_SEG_4", "CODE_SEG_2"},
        {"DATA_SEG_5", "DATA_SEG_4"},
    };
    for (const auto& [holder, target] : kPointers) {
        SCOPED_TRACE(std::string(holder) + " -> " + target);
        const Lines block = segment_block(lines_, holder);
        const auto l = std::find_if(block.begin(), block.end(), [&](const std::string& s) {
            return has(s, std::string("dd\t") + target + ":");
        });
        ASSERT_NE(l, block.end());
        const std::string name = word_after(*l, std::string(target) + ":");
        EXPECT_TRUE(defined_in(segment_block(lines_, target), name)) << *l;
    }
}

TEST_F(RealworldMenuExe, JumpTableTargetsAreLabels) {
    const Lines code = segment_block(lines_, "CODE_SEG_1");
    const auto jmp = std::find_if(code.begin(), code.end(),
                                  [](const std::string& l) { return has(l, "jmp\tWord Ptr CS:"); });
    ASSERT_NE(jmp, code.end());
    const std::string table = word_after(*jmp, "CS:");
    ASSERT_FALSE(table.empty()) << *jmp << " does not name its table";
    auto t = std::find_if(code.begin(), code.end(), [&](const std::string& l) { return defines(l, table); });
    ASSERT_NE(t, code.end()) << table;
    int entries = 0;
    for (; t != code.end() && has(*t, "\tdw\toffset "); ++t, ++entries) {
        const std::string target = word_after(*t, "offset ");
        EXPECT_TRUE(target.starts_with("loc_") && defined_in(code, target)) << *t;
    }
    EXPECT_EQ(entries, 6);  // the commands 0 to 5
}

// ---- the TSR ------------------------------------------------------------

class RealworldTickerCom : public testing::Test {
protected:
    void SetUp() override {
        com_ = build(kExamples[2], dir_);
        if (com_.empty()) GTEST_SKIP() << "nasm not available";
        ASSERT_FALSE(HasFailure());
        lines_ = kvtest::split_lines(listing(com_, dir_.file("ticker.asm"), true));
    }
    // The index of the first line holding `part`, or the line count.
    std::size_t find(const std::string& part, std::size_t from = 0) const {
        while (from < lines_.size() && !has(lines_[from], part)) ++from;
        return from;
    }
    TempDir dir_;
    std::string com_;
    Lines lines_;
};

TEST_F(RealworldTickerCom, StayResidentCallIsExplained) {
    const std::size_t i = find("\tint\t27h");
    ASSERT_LT(i + 1, lines_.size());
    EXPECT_TRUE(has(lines_[i], "; Terminate and stay resident")) << lines_[i];
    EXPECT_TRUE(has(lines_[i + 1], "DX-offset of non-resident part")) << lines_[i + 1];
}

TEST_F(RealworldTickerCom, DosCallsAreExplained) {
    const std::pair<const char*, const char*> kCalls[] = {
        {"mov\tAX,251Ch", "Set interrupt vector"},
        {"mov\tAX,351Ch", "Get interrupt vector"},
        {"mov\tAX,3D00h", "Open file"},
        {"mov\tAH,3Fh", "Read from file or device"},
        {"mov\tAH,3Eh", "Close file handle"},
        {"mov\tAH,8", "Kbd input without echo"},
        {"mov\tAH,9", "Display string"},
    };
    for (const auto& [load, comment] : kCalls) {
        SCOPED_TRACE(load);
        const std::size_t i = find(load);
        const std::size_t j = find("\tint\t21h", i);
        ASSERT_LT(j + 1, lines_.size());
        EXPECT_TRUE(has(lines_[j + 1], comment)) << lines_[j + 1];
    }
}

TEST_F(RealworldTickerCom, HookedHandlerIsAProcedure) {
    const std::size_t set = find("mov\tAX,251Ch");
    ASSERT_LT(set, lines_.size());
    std::size_t dx = set;
    while (dx > 0 && !has(lines_[dx], "mov\tDX,offset ")) --dx;
    const std::string handler = word_after(lines_[dx], "offset ");
    ASSERT_FALSE(handler.empty()) << "no handler offset before the INT 21h AH 25h call";
    EXPECT_TRUE(std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) {
        return defines(l, handler) && has(l, "\tproc\t");
    })) << handler;
}

}  // namespace

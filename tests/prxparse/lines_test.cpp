// The line driver: whole listings in, records and tables out.
#include <gtest/gtest.h>

#include "prxparse/prxparse.h"
#include "prxtest.h"

using namespace kv::cod;
using prxtest::parse_listing;

namespace {

Record_t proc_rec(std::uint16_t code, std::uint8_t size, std::uint32_t name) {
    Record_t r;
    r.code = code;
    r.proc = {size, name};
    return r;
}
Record_t label_rec(std::uint8_t size, std::uint32_t name, std::uint16_t refs) {
    Record_t r;
    r.code = COD_LABEL;
    r.label = {size, name, refs};
    return r;
}
Record_t bare(std::uint16_t code) {
    Record_t r;
    r.code = code;
    return r;
}
Record_t int_rec(std::uint32_t n) {
    Record_t r;
    r.code = I_INT;
    r.instr[0].size = SIZE_BYTE;
    r.instr[0].name_code = n;
    return r;
}
std::vector<Record_t> cat(std::vector<Record_t> a, const std::vector<Record_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::string join(const std::vector<std::string>& texts) {
    std::string s;
    for (const std::string& t : texts) s += t;
    return s;
}

}  // namespace

TEST(PrxLines, OneProcedureGivesFourRecordsAndItsTable) {
    const auto r = parse_listing("proc_1\tproc\tnear\r\n\t\tmov\tax,bx\r\n\t\tret\r\nproc_1\tendp\r\n");
    ASSERT_EQ(r.status, 0) << r.message;
    Record_t mov;
    mov.code = I_MOV;
    mov.instr[0].size = mov.instr[1].size = SIZE_WORD;
    mov.instr[0].mode = mov.instr[1].mode = MODE_REG;
    mov.instr[0].reg1 = R_AX;
    mov.instr[1].reg1 = R_BX;
    EXPECT_EQ(r.recs, (std::vector<Record_t>{proc_rec(COD_PROCSTART, 2, 1), mov, bare(I_RET), proc_rec(COD_PROCEND, 2, 1)}));
    EXPECT_EQ(r.glb, kvtest::hex("5A 5A 00 80 01 00 00 00 00 00 02 00 00 00"));

    const auto with_end = parse_listing("proc_1\tproc\tnear\n\t\tmov\tax,bx\n\t\tret\nproc_1\tendp\n\t\tend\tstart\n");
    ASSERT_EQ(with_end.recs.size(), 5u);
    EXPECT_EQ(with_end.recs[4], proc_rec(COD_CODEND, 3, kUnknownCode));
    EXPECT_EQ(with_end.glb, r.glb);
}

TEST(PrxLines, EmptyListing) {
    const auto r = parse_listing("");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_TRUE(r.cod.empty());
    EXPECT_EQ(r.glb, kvtest::hex("5A 5A 00 80 00 00 00 00 00 00"));
    EXPECT_EQ(r.data, "");
    // The head is written with CR LF line ends.
    EXPECT_EQ(r.cfile.substr(0, 5), "/*\r\n ");
}

TEST(PrxLines, LinesAndTheirRecords) {
    const std::string rule_c4 = ";\xC4\xC4 CODE_SEG_1 \xC4\xC4";
    const std::string long_comment = ";" + std::string(99, 'x');
    // Cut at 72 characters between a "*" and its "/": a blank in each of
    // the 35 whole "*/", the "*" left as it is.
    std::string stars_slashes, stars_blank_slashes;
    for (int k = 0; k < 40; ++k) stars_slashes += "*/";
    for (int k = 0; k < 35; ++k) stars_blank_slashes += "* /";
    struct Case {
        const char* what;
        std::string listing;
        std::vector<Record_t> recs;
    } cases[] = {
        {"int 21h", "\t\tint\t21h\n", {proc_rec(COD_PROCSTART, 3, 5000), int_rec(0x21)}},
        {"int with its remark",
         "\t\tint\t10h\t\t\t; Video\r\n",
         cat({proc_rec(COD_PROCSTART, 3, 5000), int_rec(0x10)}, prxtest::comment("/*\t\t\t; Video */\n"))},
        {"rep movsb", "\t\trep\tmovsb\n", {proc_rec(COD_PROCSTART, 3, 5000), bare(I_REP), bare(I_MOVSB)}},
        {"repz cmpsb, repnz scasw",
         "\t\trepz\tcmpsb\n\t\trepnz\tscasw\n",
         {proc_rec(COD_PROCSTART, 3, 5000), bare(I_REPE), bare(I_CMPSB), bare(I_REPNE), bare(I_SCASW)}},
        {"lock alone", "\t\tlock\t\t\t\t\n", {proc_rec(COD_PROCSTART, 3, 5000), bare(I_LOCK)}},
        {"labels: N-Ref, loop_loc, start, a procedure name",
         "loc_12:\t\t; N-Ref=3\nloop_loc_7:\nstart:\t\t; N-Ref=0\nproc_3:\n",
         {proc_rec(COD_PROCSTART, 3, 5000), label_rec(2, 12, 3), label_rec(2, 7, 0), label_rec(3, 10000, 0),
          label_rec(3, 60003, 0)}},
        {"two stretches outside procedures",
         "\t\tnop\nproc_2\tproc\tfar\n\t\tretf\nproc_2\tendp\n\t\tcli\n\t\tend\tproc_start\n",
         {proc_rec(COD_PROCSTART, 3, 5000), bare(I_NOP), proc_rec(COD_PROCEND, 3, 5001), proc_rec(COD_PROCSTART, 3, 2),
          bare(I_RET), proc_rec(COD_PROCEND, 2, 2), proc_rec(COD_PROCSTART, 3, 5001), bare(I_CLI),
          proc_rec(COD_PROCEND, 3, 5002), proc_rec(COD_CODEND, 3, 10000)}},
        {"a procedure head closes the one open", "proc_1\tproc\tnear\nproc_start\tproc\tfar\n",
         {proc_rec(COD_PROCSTART, 2, 1), proc_rec(COD_PROCEND, 3, 5000), proc_rec(COD_PROCSTART, 3, 10000)}},
        {"decorative rules are dropped, segment rules kept",
         ";\xB1\xB1\xB1\xB1\n;\xCD\xCD External Entry\n" + rule_c4 + "\n",
         prxtest::comment("/*" + rule_c4 + " */\n")},
        {"a long comment is cut at 72 characters", long_comment + "\n",
         prxtest::comment("/*" + long_comment.substr(0, 72) + " */\n")},
        {"\"*/\" inside a comment does not end the C comment", "; a */ b\n", prxtest::comment("/*; a * / b */\n")},
        {"a comment of \"*/\" cut at 72 characters", ";" + stars_slashes + "\n",
         prxtest::comment("/*;" + stars_blank_slashes + "* */\n")},
        {"directives that give nothing",
         "\t\tPAGE    60,132\ndata_80\t\t=\t80h\nCODE_SEG_1\tsegment para public\n"
         "\t\tassume  CS:CODE_SEG_1, DS:nothing\n\t\torg\t100h\nx\tequ\t5\nCODE_SEG_1\tends\n",
         {}},
        {"extrn and title become comments", "\t\textrn\tfoo:near\n",
         prxtest::comment("/*\t\textrn\tfoo:near */\n")},
    };
    for (const Case& c : cases) {
        const auto r = parse_listing(c.listing);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.message;
        EXPECT_EQ(r.recs, c.recs) << c.what;
    }
    EXPECT_EQ(prxtest::comment("/*" + long_comment.substr(0, 72) + " */\n").size(), 6u);
}

// A control byte or DEL is refused wherever it stands before a remark, a
// byte above 0x7F outside quotes; lines of every length around one and two
// of the sixteen-byte blocks the line scan reads at once.
TEST(PrxLines, OddBytesAnywhereInALine) {
    for (const int odd : {0x01, 0x7F, 0xB0}) {
        for (const std::size_t len : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33}) {
            for (std::size_t at = 0; at < len; ++at) {
                std::string line(len, ' ');
                line[at] = static_cast<char>(odd);
                const auto r = parse_listing(line + "\n");
                EXPECT_EQ(r.status, 1) << odd << " at " << at << " of " << len;
                EXPECT_EQ(r.message.substr(0, 39), "FATAL ERROR: not an assembler listing: ");
            }
        }
    }
    const auto fine = parse_listing("\t\tdb\t'\xB0\xC4', 0\t; \x01\x7F\xC4\r\n\t\tnop\t\t\t\t\t\t\t\r\n");
    EXPECT_EQ(fine.status, 0) << fine.message;
}

TEST(PrxLines, ProcedureTableIsSortedByNameCode) {
    const auto r = parse_listing(
        "\t\tnop\nproc_start\tproc\tfar\nproc_start\tendp\nproc_7\tproc\tnear\nproc_7\tendp\n"
        "proc_outofseg_2\tproc\tfar\nproc_outofseg_2\tendp\nproc_2\tproc\tnear\nproc_2\tendp\n");
    ASSERT_EQ(r.status, 0) << r.message;
    Glb_t g;
    kvtest::TempDir dir;
    kvtest::write_file(dir.file("x.glb"), r.glb);
    std::FILE* f = std::fopen(dir.file("x.glb").c_str(), "rb");
    ASSERT_EQ(read_glb(f, g), GlbStatus::Ok);
    std::fclose(f);
    // Codes 2, 7, 5000, 10000, 60000.
    EXPECT_EQ(g.procs, (std::vector<Proc_dscr_t>{{2, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {3, 6, 0}}));
}

// The line scan stops at a line end and at every byte the text check must
// see, and nowhere else; sixteen bytes at a time it stops where a byte at
// a time does: every byte value at every place of two blocks and a tail,
// the scan started on and off a block's bounds.
TEST(PrxLines, LineScanStopsAtTheSameBytesEitherWay) {
    for (int b = 0; b < 256; ++b) {
        const bool stops = (b < 0x20 && b != '\t' && b != '\r') || b >= 0x7F;
        for (std::size_t at = 0; at < 40; ++at) {
            std::string text(40, 'a');
            text[at] = static_cast<char>(b);
            for (const std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{17}}) {
                const std::size_t want = stops && at >= from ? at : text.size();
                EXPECT_EQ(prx::next_stop_plain(text, from), want) << b << " at " << at << " from " << from;
                EXPECT_EQ(prx::next_stop(text, from), want) << b << " at " << at << " from " << from;
            }
        }
    }
}

TEST(PrxLines, NameParts) {
    struct Case {
        const char* name;
        const char* first;
        std::uint32_t suffix;
        const char* second;
    } cases[] = {
        {"VAR2_1A0", "VAR", 2, "1A0"},
        {"LOC_12", "LOC", 0, "12"},
        {"PROC_START", "PROC", 0, "START"},
        {"START", "START", 0, ""},
        {"loc_outofseg_5", "loc", 0, "outofseg"},
        {"var16_ab", "var", 16, "ab"},
        {"loc12x_3", "loc", 12, "x"},
        {"ab12_cd", "ab", 12, "cd"},
        {"_ab_c", "", 0, "ab"},
        {"12ab", "", 0, ""},
        {"ab-cd", "ab", 0, ""},
    };
    for (const Case& c : cases) {
        const prx::NameViews n = prx::name_views(c.name);
        EXPECT_EQ(n.first_name, c.first) << c.name;
        EXPECT_EQ(n.suffix, c.suffix) << c.name;
        EXPECT_EQ(n.second_name, c.second) << c.name;
    }
}

TEST(PrxLines, ScanHelpers) {
    std::string word;
    EXPECT_EQ(prx::scan_word("\t far ptr", word), 5u);
    EXPECT_EQ(word, "FAR");
    std::uint32_t hex = 0;
    EXPECT_EQ(prx::scan_hex("\t0E0h\t; x", hex), 5u);  // "h" counted
    EXPECT_EQ(hex, 0xE0u);
    std::uint16_t code = 0;
    EXPECT_TRUE(prx::search_mnemo("JNAE", code));
    EXPECT_EQ(code, I_JB);
    EXPECT_TRUE(prx::search_mnemo("XOR", code));
    EXPECT_EQ(code, I_XOR);
    EXPECT_FALSE(prx::search_mnemo("ORG", code));
    EXPECT_TRUE(prx::search_mnemo("jNae", code));  // in either case
    EXPECT_EQ(code, I_JB);
    EXPECT_FALSE(prx::search_mnemo(std::string_view("\0XOR", 4), code));
    EXPECT_FALSE(prx::search_mnemo("XOR ", code));
    EXPECT_EQ(prx::label_name_code("loop_loc_7").code, 7u);
    EXPECT_EQ(prx::label_name_code("loop_loc_7").size, 2u);
    EXPECT_EQ(prx::label_name_code("start").code, 10000u);
    EXPECT_EQ(prx::label_name_code("start").size, 3u);
    // "loc_<digits>" is coded without splitting the name: in other letter
    // case it takes the parts, and both must agree.
    for (const auto& [fast, parts] : std::initializer_list<std::pair<const char*, const char*>>{
             {"loc_12", "LOC_12"}, {"loc_70000", "Loc_70000"}, {"loc_99999999999", "lOC_99999999999"},
             {"loc_12x", "LOC_12x"}, {"loc_", "LOC_"}, {"loc_1_2", "LOC_1_2"}}) {
        EXPECT_EQ(prx::label_name_code(fast).code, prx::label_name_code(parts).code) << fast;
        EXPECT_EQ(prx::label_name_code(fast).size, prx::label_name_code(parts).size) << fast;
    }
    EXPECT_EQ(prx::label_name_code("loc_70000").code, 70000u & 0xFFFF);
}

// A line met again gives what it gave the first time, in whatever it now
// stands: after a variable, inside and outside a procedure, as the rest of
// a prefixed line, naming a label as a value. The same listing with every
// line made unique (trailing blanks change no record) is the reference.
TEST(PrxLines, RepeatedLinesAsIfNew) {
    const std::vector<std::string> lines = {
        "\t\tpush\tAX", "\t\tpush\tAX", "var1_0\tdw\t5", "\t\tpush\tAX", "\t\tdb\t7", "proc_1\tproc\tnear", "\t\tpush\tAX",
        "\t\tmov\tAX,Word Ptr [BP-2]", "proc_1\tendp", "\t\tmov\tAX,Word Ptr [BP-2]", "\t\tmov\tAX,offset loc_5",
        "\t\trep\tmovsb", "\tmovsb", "\t\tmovsb", "var1_2\tdb\t1", "\t\tmov\tAX,offset loc_5", "\tmovsb",
        "\t\tint\t21h", "\t\tint\t21h", "\t\tend\tstart",
    };
    std::string repeated, unique;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        repeated += lines[k] + "\n";
        unique += lines[k] + std::string(k + 1, ' ') + "\n";
    }
    const auto r = parse_listing(repeated);
    const auto u = parse_listing(unique);
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(u.status, 0) << u.message;
    EXPECT_EQ(r.recs, u.recs);
    EXPECT_EQ(r.glb, u.glb);
    EXPECT_EQ(r.cfile, u.cfile);
    EXPECT_EQ(r.forward, "Code_t label_5;\n");
    EXPECT_EQ(r.recs.size(), 22u);
}

// The memos find a text kept before, and only that text: texts of every
// length around the word sizes the comparison reads, differing from a kept
// one in a single byte anywhere, are not found; past the first slots the
// index grows and still finds them all.
TEST(PrxLines, MemoFindsOnlyTheTextKept) {
    std::vector<std::string> kept;
    for (std::size_t len = 0; len <= 40; ++len) {
        std::string t(len, 'a');
        for (std::size_t k = 0; k < len; ++k) t[k] = static_cast<char>('a' + (k * 7 + len) % 26);
        kept.push_back(t);
    }
    std::vector<std::string> fillers;
    for (int k = 0; k < 3000; ++k) fillers.push_back("filler" + std::to_string(k));
    // The memo keeps views of one text, as of the listing.
    const std::string whole = join(kept) + join(fillers);
    prx::TextMemo<int> memo;
    memo.set_base(whole);
    std::size_t placed = 0;
    const auto add = [&](const std::string& t, int v) {
        memo.add(std::string_view(whole).substr(placed, t.size()), v);
        placed += t.size();
    };
    for (const std::string& t : kept) add(t, static_cast<int>(t.size()));
    for (const std::string& t : fillers) add(t, -1);
    for (const std::string& t : kept) {
        const int* v = memo.find(t);
        ASSERT_NE(v, nullptr) << t;
        EXPECT_EQ(*v, static_cast<int>(t.size()));
        // The comparison behind the hash's check is held to the same alone.
        EXPECT_TRUE(prx::same_bytes(t.data(), std::string(t).data(), t.size())) << t;
        for (std::size_t at = 0; at < t.size(); ++at) {
            std::string other = t;
            other[at] = static_cast<char>(other[at] ^ 0x40);
            EXPECT_EQ(memo.find(other), nullptr) << t << " at " << at;
            EXPECT_FALSE(prx::same_bytes(t.data(), other.data(), t.size())) << t << " at " << at;
        }
    }
    EXPECT_EQ(*memo.find("filler2999"), -1);
    EXPECT_EQ(memo.find("filler3000"), nullptr);
}

// The memo keeps texts up to its length and count limits; a text beyond
// either is not kept, and a later lookup of it finds nothing rather than an
// entry it overlaps.
TEST(PrxLines, MemoLeavesTextsBeyondItsLimits) {
    using Memo = prx::TextMemo<int>;
    const std::string longest(Memo::kMaxLength, 'x'), longer(Memo::kMaxLength + 1, 'x');
    std::vector<std::string> names;
    for (std::size_t k = 1; k < Memo::kMaxEntries + 10; ++k) names.push_back("t" + std::to_string(k));
    // The memo keeps views of one text, as of the listing.
    const std::string whole = longest + longer + join(names);
    Memo memo;
    memo.set_base(whole);
    std::size_t placed = 0;
    const auto add = [&](std::size_t len, int v) {
        memo.add(std::string_view(whole).substr(placed, len), v);
        placed += len;
    };
    add(longest.size(), 1);
    add(longer.size(), 2);
    ASSERT_NE(memo.find(longest), nullptr);
    EXPECT_EQ(*memo.find(longest), 1);
    EXPECT_EQ(memo.find(longer), nullptr);
    for (std::size_t k = 1; k < Memo::kMaxEntries + 10; ++k) add(names[k - 1].size(), static_cast<int>(k));
    // The first text and kMaxEntries - 1 more are kept.
    for (const std::size_t k : {std::size_t{1}, Memo::kMaxEntries - 1}) {
        const int* v = memo.find("t" + std::to_string(k));
        ASSERT_NE(v, nullptr) << k;
        EXPECT_EQ(*v, static_cast<int>(k));
    }
    EXPECT_EQ(memo.find("t" + std::to_string(Memo::kMaxEntries)), nullptr);
    EXPECT_EQ(memo.find("t" + std::to_string(Memo::kMaxEntries + 5)), nullptr);
    EXPECT_EQ(*memo.find(longest), 1);
}

// An instruction line too long for the memo gives its record each time it
// is met, and a line that is its beginning (as long as the long one modulo
// 256) gives its own.
TEST(PrxLines, LongInstructionLinesAreParsedEachTime) {
    const std::string head = "\t\tmov\tax";
    const std::string long_line = head + std::string(300 - head.size() - 3, ' ') + ",bx";
    const std::string start = long_line.substr(0, 300 % 256);
    const auto both = parse_listing(long_line + "\n" + start + "\n" + long_line + "\n");
    const auto alone = parse_listing(long_line + "\n");
    const auto start_alone = parse_listing(start + "\n");
    ASSERT_EQ(both.status, 0) << both.message;
    ASSERT_EQ(alone.recs.size(), 2u);  // a pseudo procedure's start, the move
    ASSERT_EQ(start_alone.recs.size(), 2u);
    EXPECT_NE(alone.recs[1], start_alone.recs[1]);
    EXPECT_EQ(both.recs, (std::vector<Record_t>{alone.recs[0], alone.recs[1], start_alone.recs[1], alone.recs[1]}));
}

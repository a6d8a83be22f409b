// The operand parser: the listing's operand forms and their encodings.
#include <algorithm>

#include <gtest/gtest.h>

#include "common/hostexit.h"
#include "prxparse/prxparse.h"
#include "prxtest.h"

using namespace kv::cod;

namespace {

Operand_t op(std::uint8_t type, std::uint8_t size, std::uint8_t mode, std::uint8_t seg, std::uint8_t reg1,
             std::uint8_t reg2, std::uint32_t value, bool rel = false) {
    return Operand_t{.type = type, .size = size, .mode = mode, .seg_pref = seg, .reg1 = reg1, .reg2 = reg2, .rel = rel,
                     .name_code = value};
}

Operand_t parse(const std::string& text, std::size_t* end = nullptr) {
    prx::Prx p;
    Record_t r;
    const std::size_t e = prx::scan_oper(p, text, 0, r, 0);
    if (end) *end = e;
    return r.instr[0];
}

}  // namespace

TEST(PrxOperands, Encodings) {
    struct Case {
        const char* text;
        Operand_t want;
    } cases[] = {
        // The listing's forms.
        {"AX", op(0, 2, 1, 0, R_AX, 0, 0)},
        {"AL", op(0, 1, 1, 0, R_AL, 0, 0)},
        {"5", op(0, 1, 0, 0, 0, 0, 5)},
        {"0Ah", op(0, 1, 0, 0, 0, 0, 0xA)},
        {"0FFFFh", op(0, 1, 0, 0, 0, 0, 0xFFFF)},
        {"-4", op(0, 1, 0, 0, 0, 0, 0xFFFC)},
        {"+2", op(0, 1, 0, 0, 0, 0, 2)},
        {"offset var1_10", op(1, 1, 0, 0, 0, 0, 0x00010010)},
        {"DATA_SEG_1", op(4, 0, 0, 0, 0, 0, 10001)},
        {"var1_10", op(1, 0, 2, 0, 0, 0, 0x00010010)},
        {"Word Ptr var1_10+2", op(1, 2, 2, 0, 0, 0, 0x00010012)},
        {"Byte Ptr var1_10[BX+SI]", op(1, 1, 3, 0, R_BX, 1, 0x00010010)},
        {"Word Ptr [BP-4]", op(0, 2, 3, 0, R_BP, 0, 0xFFFC)},
        {"Byte Ptr ES:[BX]", op(0, 1, 3, SEG_ES, R_BX, 0, 0)},
        {"[BX+DI+1234h]", op(0, 0, 3, 0, R_BX, 2, 0x1234)},
        {"Byte Ptr DS:[ 34h ]", op(0, 1, 3, SEG_DS, 0, 0, 0x34)},
        {"short loc_12", op(2, 1, 2, 0, 0, 0, 12)},
        {"loop_loc_7", op(2, 0, 2, 0, 0, 0, 7)},
        {"far ptr proc_3", op(3, 3, 2, 0, 0, 0, 3)},
        {"proc_start", op(3, 0, 2, 0, 0, 0, 10000)},
        {"Word Ptr es:[bp+si-4]", op(0, 2, 3, SEG_ES, R_BP, 1, 0xFFFC)},
        {"Byte Ptr DS:data_80", op(0, 1, 2, SEG_DS, 0, 0, 0x80)},
        {"Word Ptr data_1A2[BP+DI]", op(0, 2, 3, 0, R_BP, 2, 0x1A2)},
        {"Word Ptr CS:var3_8[SI]", op(1, 2, 3, SEG_CS, R_SI, 0, 0x00030008)},
        {"Dword Ptr [BP+6]", op(0, 3, 3, 0, R_BP, 0, 6)},
        {"near ptr proc_2", op(3, 2, 2, 0, 0, 0, 2)},
        {"offset proc_2", op(3, 1, 0, 0, 0, 0, 2)},
        // Names dsx writes that are outside the listed forms.
        {"start", op(2, 0, 2, 0, 0, 0, 10000)},
        {"offset start", op(2, 1, 0, 0, 0, 0, 10000)},
        {"SEG_3", op(4, 0, 0, 0, 0, 0, 40003)},
        {"far ptr proc_outofseg_5", op(3, 3, 2, 0, 0, 0, 60000)},
        {"loc_outofseg_5", op(2, 0, 2, 0, 0, 0, 0)},
        {"STACK_SEG_2", op(4, 0, 0, 0, 0, 0, 20002)},
        // Targets relative to the instruction.
        {"$+0D5h", op(0, 0, 0, 0, 0, 0, 0xD5, true)},
        {"short $-4", op(0, 1, 0, 0, 0, 0, 0xFFFC, true)},
        {"near ptr $+12", op(0, 2, 0, 0, 0, 0, 12, true)},
        {"far ptr $-10h", op(0, 3, 0, 0, 0, 0, 0xFFF0, true)},
        {"$", op(0, 0, 0, 0, 0, 0, 0, true)},
        // An operand that is not there.
        {"", op(0, 0, 0, 0, 0, 0, 0)},
        {"\t\t\t; a remark", op(0, 0, 0, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.want) << c.text;
}

TEST(PrxOperands, EndsAtCommaOrRemark) {
    std::size_t end = 0;
    parse("Word Ptr [BP-4],5", &end);
    EXPECT_EQ(end, 15u);
    parse("AX; [1000:0080] = 0", &end);
    EXPECT_EQ(end, 2u);
}

// A run keeps the operands it has parsed: the same text met again, in
// another line and before another ending, gives the same fields and ends
// at the comma or remark; a wrong operand is refused every time.
TEST(PrxOperands, AnOperandMetAgainInTheRun) {
    prx::Prx p;
    const char* texts[] = {"Word Ptr es:[bp+si-4]", "AX", "$-4", "far ptr proc_3", "var1_10+2", ""};
    const char* endings[] = {",5", "\t\t; remark", "", "\r"};
    // The operands kept are views of the listing: the lines are parts of one text.
    std::vector<std::string_view> lines;
    std::string listing;
    for (const char* ending : endings)
        for (const char* text : texts) listing += std::string("\t") + text + ending + "\n";
    for (std::size_t at = 0; at < listing.size(); at = listing.find('\n', at) + 1)
        lines.push_back(std::string_view(listing).substr(at, listing.find('\n', at) - at));
    p.operands.set_base(listing);
    auto line_at = lines.begin();
    for (const char* ending : endings) {
        for (const char* text : texts) {
            const std::string_view line = *line_at++;
            ASSERT_EQ(line, std::string("\t") + text + ending);
            Record_t r;
            const std::size_t end = prx::scan_oper(p, line, 0, r, 1);
            EXPECT_EQ(end, std::min(line.find_first_of(",;"), line.size())) << line;  // blanks are passed over
            EXPECT_EQ(r.instr[1], parse(text)) << line;
        }
    }
    for (int k = 0; k < 2; ++k) {
        Record_t r;
        EXPECT_THROW(prx::scan_oper(p, "AX BX", 0, r, 0), kv::ProgramExit);
    }
}

// Jump targets as dsx writes them ("loc_12", "short loc_12") are read
// without the scanner; the same text in other letter case takes the
// scanner, and both must agree on the fields and the end. Near misses of
// the form take the scanner too.
TEST(PrxOperands, JumpTargetsAsTheScannerReadsThem) {
    const char* forms[][2] = {
        {"loc_12", "LOC_12"}, {"short loc_12", "SHORT loc_12"}, {"\t loc_7\t\r", "\t Loc_7\t\r"},
        {"loc_99999999", "lOC_99999999"}, {"short loc_0\t\t; remark", "Short loc_0\t\t; remark"},
        {"loc_12,AX", "LOC_12,AX"}, {"short  loc_3", "SHORT  LOC_3"}, {"short\tloc_3", "SHORT\tloc_3"},
        {"loc_", "LOC_"}, {"loc_12a", "LOC_12A"},
    };
    for (const auto& [fast, scanned] : forms) {
        std::size_t fast_end = 0, scanned_end = 0;
        EXPECT_EQ(parse(fast, &fast_end), parse(scanned, &scanned_end)) << fast;
        EXPECT_EQ(fast_end, scanned_end) << fast;
    }
    EXPECT_EQ(parse("short loc_12"), op(OPR_LABEL, SIZE_BYTE, MODE_DIRECT, 0, 0, 0, 12));
    EXPECT_EQ(parse("loc_70000"), op(OPR_LABEL, SIZE_NONE, MODE_DIRECT, 0, 0, 0, 70000 & 0xFFFF));
    EXPECT_THROW(parse("loc_5$"), kv::ProgramExit);
}

// Immediate numbers are read without the scanner too: the fields of every
// sign, base and width, and the near misses the scanner refuses.
TEST(PrxOperands, ImmediateNumbersAsTheScannerReadsThem) {
    struct Case {
        const char* text;
        std::uint32_t value;
    } cases[] = {
        {"5", 5}, {"0Ah", 0xA}, {"0ffh", 0xFF}, {"\t+4\t\r", 4}, {"-1", 0xFFFF}, {"-0Ch", 0xFFF4},
        {"65536", 0}, {"0FFFFFh", 0xFFFF}, {"123456789012", 123456789012ull & 0xFFFF}, {"007", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.text), op(0, 1, 0, 0, 0, 0, c.value)) << c.text;
    // Forms the scanner reads otherwise: a sign apart from its number, a
    // sum, a size, the instruction's address.
    EXPECT_EQ(parse("+ 4"), parse("+4"));
    EXPECT_EQ(parse("byte ptr 5").size, SIZE_BYTE);
    EXPECT_EQ(parse("$+4"), op(0, 0, 0, 0, 0, 0, 4, true));
    for (const char* bad : {"1a", "12h3", "0Fhx", "5_", "12G"}) EXPECT_THROW(parse(bad), kv::ProgramExit) << bad;
}

TEST(PrxOperands, TwoOperandsOfALine) {
    const auto r = prxtest::parse_listing("\t\tmov\tWord Ptr es:[bp+si-4],5\n");
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(r.recs.size(), 2u);
    EXPECT_EQ(r.recs[1].code, I_MOV);
    EXPECT_EQ(r.recs[1].instr[0], op(0, 2, 3, SEG_ES, R_BP, 1, 0xFFFC));
    EXPECT_EQ(r.recs[1].instr[1], op(0, 1, 0, 0, 0, 0, 5));
}

TEST(PrxOperands, UnknownWordsStopTheRun) {
    struct Case {
        const char* text;
        const char* word;
    } cases[] = {
        {"Word Ptr foo", "FOO"},
        {"bar_12", "BAR"},
        {"CODE_XYZ_1", "XYZ"},
        {"MAIN_SEG_1", "MAIN"},
        {"AX BX", "AX BX"},
        {"12G", "12G"},
    };
    for (const Case& c : cases) {
        prx::Prx p;
        const std::string line = std::string("\t\tinc\t") + c.text;
        p.glbline = line;
        Record_t r;
        try {
            prx::scan_oper(p, c.text, 0, r, 0);
            ADD_FAILURE() << c.text << " parsed";
        } catch (const kv::ProgramExit& e) {
            EXPECT_EQ(e.status, 1);
            EXPECT_EQ(e.message, std::string("FATAL ERROR: unrecognized word:") + c.word + " in line:" + line + " ")
                << c.text;
        }
    }
}

TEST(PrxOperands, TooManyTokensIsAnUnknownWord) {
    std::string text = "[BX";
    for (int k = 0; k < 40; ++k) text += "+1";
    text += "]";
    prx::Prx p;
    Record_t r;
    EXPECT_THROW(prx::scan_oper(p, text, 0, r, 0), kv::ProgramExit);
}

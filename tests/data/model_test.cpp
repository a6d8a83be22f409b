// The variable maps: marking rules, segment ends grown by a variable, the
// iterator over a segment's areas (a 64 KB segment included), variables
// found from decoded memory operands, the names the last pass gives
// operands, and the EQU lines.
#include <gtest/gtest.h>

#include "data_context.h"
#include "dsx/codloc.h"
#include "dsx/dsx.h"
#include "dsx/dsxdata.h"
#include "dsx/eval.h"
#include "dsx/file.h"
#include "dsx/loc.h"
#include "dsx/output.h"
#include "dsx/reloc.h"

namespace {

using namespace datatest;
using dsx::VAR_BYTE;
using dsx::VAR_DWORD;
using dsx::VAR_NONE;
using dsx::VAR_WORD;

// The mark for a value known to be a constant. It goes into the same map as the variable types but
// reads back as no variable.
constexpr std::uint8_t SURE = dsx::VAR_SURE_CONST;

// The variables of a segment's map, as (offset, type).
std::vector<std::pair<std::uint32_t, std::uint8_t>> vars_of(std::uint16_t seg) {
    std::vector<std::pair<std::uint32_t, std::uint8_t>> out;
    const std::uint32_t size = dsx::SegSize(seg);
    // The counter has 32 bits because a full segment has 10000h offsets; a 16-bit one would wrap
    // to 0 and never reach the size.
    for (std::uint32_t x = 0; x < size; ++x)
        if (const auto t = dsx::Is_Var_Seg(seg, static_cast<std::uint16_t>(x))) out.emplace_back(x, t);
    return out;
}

TEST(VariableMap, MarkingRules) {
    setup_data(2, 0x200);
    struct Step {
        std::uint16_t off;
        std::uint8_t type;
        int result;           // of Set_Var_Seg
        std::uint8_t reads;   // Is_Var_Seg afterwards
        bool sure;            // Sure_Const afterwards
    };
    // The rows run in this order on one map, so a row builds on the marks of those before it and
    // cannot be moved alone.
    const Step steps[] = {
        {0x10, VAR_WORD, 1, VAR_WORD, false},
        {0x10, VAR_BYTE, 1, VAR_WORD, false},   // a narrower use keeps the wider declaration
        {0x10, VAR_DWORD, 1, VAR_DWORD, false}, // a wider one replaces it
        {0x10, SURE, 0, VAR_DWORD, false},      // a sure constant never does
        {0x20, SURE, 1, VAR_NONE, true},        // and reads as no variable
        {0x20, VAR_DWORD, 1, VAR_DWORD, false}, // a variable replaces it
        {0x22, VAR_WORD, 1, VAR_NONE, false},   // a use inside it is a use of it
        {0x25, VAR_BYTE, 1, VAR_BYTE, false},   // neighbours keep their nibbles
        {0x31, VAR_WORD, 1, VAR_WORD, false},
        {0x2F, VAR_DWORD, 1, VAR_DWORD, false}, // a wider variable over it takes it in
    };
    // Sure_Const is given an offset without a segment, so the current address is put into the
    // segment under test.
    dsx::cur_addr = dsx::num::make(kSeg, 0);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "offset " << s.off << " type " << int(s.type));
        EXPECT_EQ(dsx::Set_Var_Seg(kSeg, s.off, s.type), s.result);
        EXPECT_EQ(dsx::Is_Var_Seg(kSeg, s.off), s.reads);
        EXPECT_EQ(dsx::Sure_Const(s.off), s.sure);
    }
    // Looks again after the last step. The doubleword at 20h covers 20h to 23h, so the use at 22h
    // left no variable of its own; the one at 2Fh covers 2Fh to 32h, so the word marked at 31h is
    // gone.
    EXPECT_EQ(dsx::Is_Var_Seg(kSeg, 0x20), VAR_DWORD);
    EXPECT_EQ(dsx::Is_Var_Seg(kSeg, 0x22), VAR_NONE);
    EXPECT_EQ(dsx::Is_Var_Seg(kSeg, 0x31), VAR_NONE);
}

TEST(VariableMap, AVariableBeyondTheEndGrowsTheSegmentUpToItsTop) {
    // end 1FFh: top 20Fh.
    setup_data(2, 0x200);
    // The end moves to the offset plus the width, 200h + 4 = 204h, which makes the size 205h.
    EXPECT_EQ(dsx::Set_Var_Seg(kSeg, 0x200, VAR_DWORD), 1);
    EXPECT_EQ(dsx::SegSize(kSeg), 0x205u);  // end 204h
    // 20Eh + 2 would be 210h, but the end stops at the top, 20Fh, and the size at 210h.
    EXPECT_EQ(dsx::Set_Var_Seg(kSeg, 0x20E, VAR_WORD), 1);
    EXPECT_EQ(dsx::SegSize(kSeg), 0x210u);  // not beyond the top
    // One byte past the top the mark is refused, and both the size and the map stay as they were.
    EXPECT_EQ(dsx::Set_Var_Seg(kSeg, 0x210, VAR_BYTE), 0);
    EXPECT_EQ(dsx::SegSize(kSeg), 0x210u);
    EXPECT_EQ(dsx::Is_Var_Seg(kSeg, 0x210), VAR_NONE);
}

TEST(VariableMap, UnknownSegmentsAndSizesAreInternalErrors) {
    setup_data(2, 0x200);
    // Only the start of each message is compared, so the source position at its end may change
    // freely.
    EXPECT_TRUE(internal_error([] { dsx::GetDataSeg(0x2222); }).starts_with("INTERNAL ERROR: Seg 2222 not allocated  in file "));
    EXPECT_TRUE(internal_error([] { dsx::Op_type(4); }).starts_with("INTERNAL ERROR: Bad size "));
    EXPECT_TRUE(internal_error([] { dsx::OperandSize(4); }).starts_with("INTERNAL ERROR: Bad size in file "));
    EXPECT_TRUE(internal_error([] { dsx::Make_offset_name(5, kSeg, 1); }).starts_with("INTERNAL ERROR: Bad name_tp"));
}

// ---- The iterator ------------------------------------------------------------

struct Area {
    // One result of Next_Var. In the expected rows below, status 1 is an area that starts at a
    // variable and 2 is a whole segment without variables, which comes with type 10.
    int status;
    std::uint32_t loc;
    std::uint8_t type;
    std::uint32_t len;
    bool operator==(const Area&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Area& a) {
    // The type is printed as a number because the stream would write a uint8_t as a character.
    return os << "{" << a.status << ", " << a.loc << ", " << int(a.type) << ", " << a.len << "}";
}

// Every area until the iterator ends (at most `most`).
std::vector<Area> walk(std::size_t most = 70000) {
    // The default limit lies above the 65,536 areas a segment could have at most, so an iterator
    // that never ends gives a failed comparison instead of a hang.
    std::vector<Area> out;
    while (out.size() < most) {
        std::uint16_t loc = 0;
        std::uint8_t type = 0;
        std::uint32_t len = 0;
        const int status = dsx::Next_Var(loc, type, len);
        if (status == dsx::NV_END) break;
        out.push_back({status, loc, type, len});
        // The area covering the whole segment is the last one, so there is no further call after
        // it.
        if (status == dsx::NV_WHOLE) break;
    }
    return out;
}

TEST(VariableIterator, AreasFromVariableToVariable) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> marks;
        std::vector<Area> areas;
    };
    // An area runs to the next variable or to the segment's end at 100h: from 10h to 20h is 10h
    // bytes, and from 20h to the end is E0h. When the next variable leaves less room than the type
    // needs, a word is given as a byte.
    const Case cases[] = {
        {"no variable: the whole segment in one call", {}, {{2, 0, 10, 0x100}}},
        {"a sure constant is no variable", {{0x40, SURE}}, {{2, 0, 10, 0x100}}},
        {"the first variable later: the area starts there",
         {{0x10, VAR_WORD}, {0x20, VAR_BYTE}},
         {{1, 0x10, VAR_WORD, 0x10}, {1, 0x20, VAR_BYTE, 0xE0}}},
        {"a word of one byte is a byte",
         {{0, VAR_WORD}, {1, VAR_DWORD}, {5, VAR_BYTE}},
         {{1, 0, VAR_BYTE, 1}, {1, 1, VAR_DWORD, 4}, {1, 5, VAR_BYTE, 0xFB}}},
        {"a variable on the last byte", {{0, VAR_BYTE}, {0xFF, VAR_WORD}}, {{1, 0, VAR_BYTE, 0xFF}, {1, 0xFF, VAR_BYTE, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup_data(3, 0x100);
        dsx::cur_addr = dsx::num::make(kSeg, 0);
        for (const auto& [off, type] : c.marks) dsx::Set_Var_Seg(kSeg, off, type);
        // The segment is chosen before the position is set, because the position belongs to the
        // current data segment.
        dsx::SetDataSeg(kSeg);
        dsx::Set_Next_Var(0);
        EXPECT_EQ(walk(), c.areas);
        std::uint16_t loc = 0;
        std::uint8_t type = 0;
        std::uint32_t len = 0;
        EXPECT_EQ(dsx::Next_Var(loc, type, len), dsx::NV_END);  // and stays ended
    }
}

TEST(VariableIterator, EachSegmentKeepsItsPosition) {
    setup(3, {{kSeg, dsx::SEG_DATA, 0xFF, 0x100}, {kSeg2, dsx::SEG_DATA, 0xFF, 0x100}});
    for (std::uint16_t off : {std::uint16_t{0x10}, std::uint16_t{0x20}, std::uint16_t{0x30}}) {
        dsx::Set_Var_Seg(kSeg, off, VAR_BYTE);
        dsx::Set_Var_Seg(kSeg2, off, VAR_WORD);
    }
    dsx::SetDataSeg(kSeg);
    dsx::Set_Next_Var(0);
    // Taking a single area leaves this segment's position at 20h. The work on the second segment
    // must not move it, so the later walk without Set_Next_Var goes on at 20h.
    EXPECT_EQ(walk(1), (std::vector<Area>{{1, 0x10, VAR_BYTE, 0x10}}));
    dsx::SetDataSeg(kSeg2);
    dsx::Set_Next_Var(0x20);
    EXPECT_EQ(walk(1), (std::vector<Area>{{1, 0x20, VAR_WORD, 0x10}}));
    dsx::SetDataSeg(kSeg);
    EXPECT_EQ(walk(1), (std::vector<Area>{{1, 0x20, VAR_BYTE, 0x10}}));
    // Next_Var_Loc gives the offset of the variable after the one asked about, and 0 when there is
    // none.
    EXPECT_EQ(dsx::Next_Var_Loc(0x20), 0x30);
    EXPECT_EQ(dsx::Next_Var_Loc(0x30), 0);
}

// A segment of 65,536 bytes: its size does not fit a 16-bit offset. Every
// offset is covered once and the walk ends.
TEST(VariableIterator, A64KSegmentIsWalkedWhole) {
    setup(3, {{kSeg, dsx::SEG_DATA, 0xFFFF, 0}});
    EXPECT_EQ(dsx::SegSize(kSeg), 0x10000u);
    EXPECT_EQ(dsx::DataEnd(kSeg), 0x10000u);  // infile 0 stands for all of it here
    // The second byte of this word would lie at 10000h. The mark is accepted and the map keeps it
    // as a word, but the iterator gives a byte, since one byte is left.
    EXPECT_EQ(dsx::Set_Var_Seg(kSeg, 0xFFFF, VAR_WORD), 1);
    EXPECT_EQ(dsx::Is_Var_Seg(kSeg, 0xFFFF), VAR_WORD);
    dsx::SetDataSeg(kSeg);
    dsx::Set_Next_Var(0);
    EXPECT_EQ(walk(), (std::vector<Area>{{1, 0xFFFF, VAR_BYTE, 1}}));
    dsx::Set_Var_Seg(kSeg, 0, VAR_BYTE);
    dsx::Set_Next_Var(0);
    // The first area covers 0 to FFFEh, which is FFFFh bytes, and the second one the last byte, so
    // the lengths add up to 10000h.
    EXPECT_EQ(walk(), (std::vector<Area>{{1, 0, VAR_BYTE, 0xFFFF}, {1, 0xFFFF, VAR_BYTE, 1}}));
}

TEST(VariableIterator, SegmentWhollyBeyondTheFileHasNoFileBytes) {
    // The second segment has the same end and infile as the full one in the test before; the flag
    // alone turns the meaning of infile 0 from all bytes into none.
    setup(3, {{kSeg, dsx::SEG_DATA, 0xFF, 0x100}, {kSeg2, dsx::SEG_DATA | dsx::SEG_START_OUT_OF_FILE, 0xFFFF, 0}});
    EXPECT_EQ(dsx::DataEnd(kSeg2), 0u);
    EXPECT_EQ(dsx::DataEnd(kSeg), 0x100u);
}

// ---- Variables from decoded operands ---------------------------------------------

constexpr std::uint16_t kCode = 0x1000;
constexpr std::uint16_t kAt = 0x10;  // where the instruction is decoded

// A register's value with a separate certainty for each half, since an instruction may set just
// one of them.
struct Reg {
    std::uint16_t value = 0;
    std::uint8_t lo = 0, hi = 0;  // certainties
};

void set_reg(std::uint16_t code, const Reg& r) {
    dsx::regval[code].v.w = r.value;
    dsx::regval[code].prob[dsx::V_LO] = r.lo;
    dsx::regval[code].prob[dsx::V_HI] = r.hi;
}

// Decodes `bytes` at kCode:kAt with DS holding `ds` (certain when known).
void decode(const Bytes& bytes, std::uint16_t ds, bool ds_known) {
    poke(kAt, bytes, kCode);
    // The value is stored even when DS is not known, so a case with an uncertain DS fails if the
    // code uses the value without looking at the flag.
    dsx::regval[dsx::R_DS].v.w = ds;
    dsx::regval[dsx::R_DS].flg = ds_known ? 1 : 0;
    dsx::regval[dsx::R_DS].prob[dsx::V_LO] = ds_known ? 1 : 0;
    // The address and the cleared command state have to be in place before disasm, which is called
    // without arguments and works from them.
    dsx::cur_addr = dsx::num::make(kCode, kAt);
    dsx::reset_asmcmd();
    dsx::clear_asmcmd();
    dsx::disasm();
}

// A code segment and a data segment of an EXE, or the one segment of a
// COM; the entry point at the code segment's start.
void setup_code(int pass, bool com) {
    // The COM has one segment for code and data. In the EXE the code takes 100h bytes, or 10h
    // paragraphs from 1000h, so the data segment at 1010h follows directly.
    if (com)
        setup(pass, {{kCode, dsx::SEG_COM | dsx::SEG_CODE | dsx::SEG_START, 0x1FFF, 0x2000}}, dsx::OUT_ASM, dsx::FT_COM);
    else
        setup(pass, {{kCode, dsx::SEG_CODE, 0xFF, 0x100}, {kSeg, dsx::SEG_DATA, 0x1FFF, 0x2000}});
    dsx::locentry(kCode, 0);
}

TEST(DataPass, MemoryOperandsMarkVariablesOrConstants) {
    struct Case {
        const char* name;
        bool com;
        const char* bytes;
        bool ds_known;
        Reg bx, si;
        std::vector<std::pair<std::uint32_t, std::uint8_t>> vars;  // in the data segment
        int equ;  // a value that becomes a named constant, or -1
    };
    // known4 has just its low half certain. The rows below show that this is enough for SI, while
    // BX with one certain half counts as unknown.
    const Reg known300{0x300, 1, 1}, known4{4, 1, 0};
    // The address in the bytes is stored low byte first, so A1 34 12 reads the word at 1234h. The
    // data segment ends at 1FFFh with its top at 200Fh, which puts 3000h out of reach. For [BX+SI]
    // the larger of 300h and 4 is marked, not their sum.
    const Case cases[] = {
        {"direct word", false, "A1 34 12", true, {}, {}, {{0x1234, VAR_WORD}}, -1},
        {"direct byte", false, "A0 34 12", true, {}, {}, {{0x1234, VAR_BYTE}}, -1},
        {"direct, DS not certain: a constant", false, "A1 34 12", false, {}, {}, {}, 0x1234},
        {"beyond the segment's top: a constant", false, "A1 00 30", true, {}, {}, {}, 0x3000},
        {"LES: a doubleword", false, "C4 1E 00 02", true, {}, {}, {{0x200, VAR_DWORD}}, -1},
        {"[BX+SI] both known: the larger", false, "8B 00", true, known300, known4, {{0x300, VAR_WORD}}, -1},
        {"[BX+SI] BX half known: SI", false, "8B 00", true, {0x300, 1, 0}, known4, {{4, VAR_WORD}}, -1},
        {"[BX+4]: the byte displacement is not added", false, "8B 47 04", true, known300, {}, {{0x300, VAR_WORD}}, -1},
        {"[BX+1234h]: the displacement", false, "8B 87 34 12", true, {}, {}, {{0x1234, VAR_WORD}}, -1},
        {"[BX] not certain: nothing", false, "8B 07", true, {0x300, 1, 0}, {}, {}, -1},
        {"[SI] first byte certain", false, "8A 04", true, {}, known4, {{4, VAR_BYTE}}, -1},
        {"a register operand: nothing", false, "8B C3", true, known300, {}, {}, -1},
        {"COM below 100h: a constant", true, "A1 80 00", true, {}, {}, {}, 0x80},
        {"COM from 100h on: a variable", true, "A1 00 02", true, {}, {}, {{0x200, VAR_WORD}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh setup for each case keeps the marks of one from showing up in the next.
        setup_code(2, c.com);
        const std::uint16_t data = c.com ? kCode : kSeg;
        set_reg(dsx::R_BX, c.bx);
        set_reg(dsx::R_SI, c.si);
        decode(hex(c.bytes), data, c.ds_known);
        dsx::DataPass1();
        auto vars = vars_of(data);
        if (c.com) std::erase_if(vars, [](const auto& v) { return v.first == kAt; });  // the instruction itself
        EXPECT_EQ(vars, c.vars);
        // Checks every value that occurs as an address in the cases, so a constant entered by
        // mistake is seen too; with equ at -1 none of them may be one.
        for (std::uint32_t v : {0x80u, 0x1234u, 0x3000u, 0x200u, 0x300u})
            EXPECT_EQ(dsx::Is_EQU(static_cast<std::uint16_t>(v)), static_cast<int>(v) == c.equ) << v;
    }
}

// ---- Names in the last pass ----------------------------------------------------------

TEST(LastPass, OperandNames) {
    struct Case {
        const char* name;
        bool com;
        const char* bytes;
        bool ds_known;
        const char* text;  // the name, or null
        int kind;          // 99: left as it was (immediates)
    };
    // A memory operand may point inside a variable: 1236h is 2 past 1234h and is written as
    // var2_1234+2. An immediate needs a symbol at exactly its value, so 1236h gets no name there.
    // Kind 1 goes with a variable, 4 with a constant and 5 with no name.
    const Case cases[] = {
        {"immediate: a variable of the data segment", false, "B8 34 12", true, "offset var2_1234", 99},
        {"immediate: a variable of the code segment", false, "B8 30 00", false, "offset var1_30", 99},
        {"immediate: a label", false, "B8 40 00", false, "offset loc_1", 99},
        {"immediate: a procedure", false, "B8 50 00", false, "offset proc_1", 99},
        {"immediate 0: a number even on a variable", false, "B8 00 00", true, "0", 99},
        {"immediate: no symbol there", false, "B8 36 12", true, nullptr, 99},
        {"immediate byte: never", false, "B0 30", false, nullptr, 99},
        {"immediate of a sure constant: a number", false, "BB 34 12", true, nullptr, 99},
        {"direct: the variable", false, "A1 34 12", true, "var2_1234", 1},
        // An address inside a variable's area is written from its start.
        {"direct: inside a variable", false, "A1 36 12", true, "var2_1234+2", 1},
        {"direct: inside a variable, not its constant", false, "A1 38 12", true, "var2_1234+4", 1},
        {"direct: no variable before it, the constant", false, "A1 38 12", true, "data_1238", 4},
        {"direct, DS not certain: the constant", false, "A1 38 12", false, "data_1238", 4},
        {"indexed 16-bit: the variable", false, "8B 87 34 12", true, "var2_1234", 1},
        {"indexed 16-bit: inside a variable", false, "8B 87 38 12", true, "var2_1234+4", 1},
        {"indexed 16-bit, DS not certain: the constant", false, "8B 87 38 12", false, "data_1238", 4},
        {"indexed byte displacement: nothing", false, "8B 47 04", true, nullptr, 5},
        {"register: nothing", false, "8B C3", true, nullptr, 5},
        {"COM below 100h: the constant, never a variable", true, "A1 80 00", true, "data_80", 4},
        {"COM immediate below 100h: a number", true, "B8 80 00", true, nullptr, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup_code(3, c.com);
        const std::uint16_t data = c.com ? kCode : kSeg;
        dsx::lbldef(kCode, 0x40, 0, 3);
        dsx::prcdef(kCode, 0x50, 0, 3);
        // Comes after both definitions, since it marks the entries that are in the tables at that
        // moment.
        mark_written();
        dsx::Set_Var_Seg(kCode, 0x30, VAR_BYTE);
        // In the COM cases this lies below 100h, so the operand still has to come out as data_80
        // although a variable is marked at the same place.
        dsx::Set_Var_Seg(data, 0x80, VAR_BYTE);
        // Without this variable the constant at 1238h gives the name, even though variables still
        // stand at the lower offsets 0 and 80h. With it the variable wins and gives var2_1234+4.
        if (std::string(c.name) != "direct: no variable before it, the constant") dsx::Set_Var_Seg(data, 0x1234, VAR_WORD);
        dsx::Set_Var_Seg(data, 0, VAR_WORD);
        dsx::Set_EQU(0x80);
        dsx::Set_EQU(0x1238);
        // The mark goes on the address of the instruction, not on its value, so 1234h gets no name
        // here although the same number does in the first row.
        if (std::string(c.bytes) == "BB 34 12") {
            dsx::cur_addr = dsx::num::make(kCode, kAt);
            dsx::Set_Sure_Const(kAt);
        }
        decode(hex(c.bytes), data, c.ds_known);
        // A start value that is none of the expected kinds shows whether Decide_last wrote to it
        // at all.
        int kind = 99;
        const char* got = dsx::Decide_last(1, kind);  // the source operand
        // A null result is turned into a word first, as a std::string cannot be built from a null
        // pointer.
        EXPECT_EQ(got ? std::string(got) : std::string("(none)"), c.text ? c.text : "(none)");
        EXPECT_EQ(kind, c.kind);
    }
}

TEST(LastPass, EquLinesBeforeTheSegments) {
    setup_code(3, false);
    dsx::Print_EQU();
    EXPECT_EQ(captured(), "");  // none, no lines
    // Entered from the highest down, while the lines must come out in rising order.
    dsx::Set_EQU(0xA000);
    dsx::Set_EQU(0x80);
    dsx::Set_EQU(0);
    dsx::Print_EQU();
    // A value that starts with a letter gets a leading 0 so that it reads as a number, and 0 has
    // no h. The names use plain lower-case hex. data_a000 has nine characters and is already past
    // the first tab stop, so one tab follows it where the shorter names have two.
    EXPECT_EQ(captured(), "\r\ndata_0\t\t=\t0\r\ndata_80\t\t=\t80h\r\ndata_a000\t=\t0A000h\r\n\r\n\r\n");
}

}  // namespace

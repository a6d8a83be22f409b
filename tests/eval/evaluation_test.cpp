// Instruction evaluation: runs of real instructions decoded and evaluated
// as the walk does, and the register values, certainties, segment marks
// and origins they leave; the arithmetic helpers; the INT 21h hook.
#include <gtest/gtest.h>

#include "common/hostexit.h"
#include "dsx/codloc.h"
#include "dsx/dsx.h"
#include "dsx/dsxtab.h"
#include "dsx/evalasm.h"
#include "dsx/loc.h"
#include "dsx/reloc.h"
#include "eval/eval_context.h"

namespace {

using dsx::num;
using evaltest::kOther;
using evaltest::kSeg;
using evaltest::reg;

// The SEG_COM flag makes start choose the COM file type and put the stack in kSeg itself; without
// it the stack is the separate segment kStack.
constexpr std::uint16_t kCom = dsx::SEG_CODE | dsx::SEG_COM | dsx::SEG_START;
constexpr std::uint16_t kExe = dsx::SEG_CODE | dsx::SEG_START;
// Stands for "do not compare the segment mark". Real marks in the table are 0 or 1, so -1 cannot
// be mistaken for one.
constexpr int kAny = -1;

// The image words the cases read: 0200h holds a relocated word naming
// kOther, 0204h a plain word, 0208h a far pointer whose segment word is
// relocated. The immediate word of a first instruction (at 0101h) is
// relocated too.
void image_words() {
    // Words are stored low byte first: 00 20 reads as 2000h, which is kOther, and 4C 12 as 124Ch.
    // The far pointer at 0208h has offset 1111h and segment 2000h at 020Ah.
    evaltest::poke(0x200, {0x00, 0x20, 0x00, 0x00, 0x4C, 0x12, 0x00, 0x00, 0x11, 0x11, 0x00, 0x20});
    dsx::relocdef(0x200, kSeg);
    dsx::relocdef(0x20A, kSeg);
    // This makes the position of an instruction matter. B8 00 20 as the first instruction has its
    // immediate at 0101h and gets the segment mark; a leading 90 moves the next immediate to
    // 0102h, where it is a plain number.
    dsx::relocdef(0x101, kSeg);
}

// One run of code and the single register looked at afterwards. Rows that need two registers of
// the same result, such as AX and DX after mul, repeat the code.
struct EvalCase {
    const char* name;
    std::uint16_t flags;
    std::vector<std::string> code;
    std::uint16_t reg;
    // Compared even when prob is 0, since an uncertain register still carries a best guess: adding
    // an unknown BX to 0200h leaves 0200h.
    std::uint16_t value;
    // 1 for a value that is certain, 0 for one that is a guess.
    int prob;
    // 1 when the value is known to be a segment. It comes last with a default, so rows where the
    // mark does not matter leave it out.
    int flg = kAny;
};

// Byte registers read back sign-extended to a word, so AL = 80h gives 0FF80h. In the inc, dec,
// not, neg row AX goes 5, 6, 7, 6, 0FFF9h, 7. For div bl, 012Fh is 303, and 303 / 10 gives 30
// remainder 3: AL = 1Eh, AH = 03h, AX = 031Eh. For idiv bx, -7 / 2 is cut toward zero to -3
// (0FFFDh) with remainder -1 (0FFFFh).
std::vector<EvalCase> eval_cases() {
    // Values read from memory come out uncertain, since the program may have changed the word by
    // then, but a relocated word still passes on its segment mark. A division by zero or with a
    // quotient too large leaves AX at an uncertain 0 rather than failing the evaluation.
    return {
        {"mov al,80h reads back 0FF80h", kCom, {"B0 80"}, dsx::R_AL, 0xFF80, 1, 0},
        {"xor ax,ax of an unknown AX is a certain 0", kCom, {"31 C0"}, dsx::R_AX, 0, 1, 0},
        {"sub ax,ax of an unknown AX stays unknown", kCom, {"29 C0"}, dsx::R_AX, 0, 0},
        {"sub ax,ax of a known AX is certain", kCom, {"B8 05 00", "29 C0"}, dsx::R_AX, 0, 1},
        {"xor ax,bx follows both", kCom, {"B8 0F 00", "BB 01 00", "31 D8"}, dsx::R_AX, 0x0E, 1},
        {"add ax,bx with both known", kCom, {"B8 00 02", "BB 00 03", "01 D8"}, dsx::R_AX, 0x500, 1},
        {"add ax,bx with BX unknown", kCom, {"B8 00 02", "01 D8"}, dsx::R_AX, 0x200, 0},
        {"add to memory changes no register", kCom, {"B8 00 02", "01 06 00 03"}, dsx::R_AX, 0x200, 1},
        {"or, and", kCom, {"B8 F0 00", "0D 0F 00", "25 3C 00"}, dsx::R_AX, 0x3C, 1},
        {"adc has an unknown carry", kCom, {"B8 01 00", "15 01 00"}, dsx::R_AX, 2, 0},
        {"sbb has an unknown borrow", kCom, {"B8 01 00", "19 C0"}, dsx::R_AX, 0, 0},
        {"add ax,-1 with a sign-extended byte", kCom, {"B8 05 00", "83 C0 FF"}, dsx::R_AX, 4, 1},
        {"byte add keeps the high byte", kCom, {"B8 FF 12", "04 01"}, dsx::R_AX, 0x1200, 1},
        {"inc, dec, not, neg", kCom, {"B8 05 00", "40", "40", "48", "F7 D0", "F7 D8"}, dsx::R_AX, 7, 1},
        {"shl ax,cl by 17 empties AX", kCom, {"B8 01 00", "B1 11", "D3 E0"}, dsx::R_AX, 0, 1},
        {"shl ax,cl with CL unknown", kCom, {"B8 01 00", "D3 E0"}, dsx::R_AX, 1, 0},
        {"shl ax,1", kCom, {"B8 01 00", "D1 E0"}, dsx::R_AX, 2, 1},
        {"rcl is never certain", kCom, {"B8 01 00", "D1 D0"}, dsx::R_AX, 2, 0},
        {"in al,60h", kCom, {"B0 05", "E4 60"}, dsx::R_AL, 0, 0},
        {"mov ax,[direct] of a relocated word", kCom, {"A1 00 02"}, dsx::R_AX, kOther, 0, 1},
        {"mov ax,[direct] of a plain word", kCom, {"A1 04 02"}, dsx::R_AX, 0x124C, 0, 0},
        {"mov ax,[bx+si] of a relocated word", kCom, {"BB 00 01", "BE 00 01", "8B 00"}, dsx::R_AX, kOther, 0, 1},
        {"mov al,[bx+4]", kCom, {"BB 00 02", "8A 47 04"}, dsx::R_AL, 0x4C, 0, 0},
        {"mov ax,imm of a relocated word", kCom, {"B8 00 20"}, dsx::R_AX, kOther, 1, 1},
        {"mov bx,imm of a plain word", kCom, {"90", "BB 00 20"}, dsx::R_BX, kOther, 1, 0},
        {"mov ax,ds keeps the segment mark", kCom, {"8C D8"}, dsx::R_AX, kSeg, 1, 1},
        {"xchg bx,ax", kCom, {"B8 01 00", "BB 02 00", "93"}, dsx::R_BX, 1, 1},
        {"xchg ax,bx", kCom, {"B8 01 00", "BB 02 00", "93"}, dsx::R_AX, 2, 1},
        {"xchg al,[mem] takes the memory value", kCom, {"B0 01", "86 06 04 02"}, dsx::R_AL, 0x4C, 0},
        {"lea si,[bx+4]", kCom, {"BB 00 10", "8D 77 04"}, dsx::R_SI, 0x1004, 1},
        {"lea si,[bx+di] with DI unknown", kCom, {"BB 00 10", "8D 31"}, dsx::R_SI, 0x1000, 0},
        {"lea si,[direct]", kCom, {"8D 36 34 12"}, dsx::R_SI, 0x1234, 1},
        {"lds si,[mem]: the offset word", kCom, {"C5 36 08 02"}, dsx::R_SI, 0x1111, 0, 0},
        {"lds si,[mem]: the segment word", kCom, {"C5 36 08 02"}, dsx::R_DS, kOther, 0, 1},
        {"les di,[bx]: the offset of a relocated word", kCom, {"BB 00 02", "C4 3F"}, dsx::R_DI, kOther, 0, 1},
        {"push then pop", kCom, {"B8 34 12", "50", "5B"}, dsx::R_BX, 0x1234, 1},
        {"pop from an empty ring", kCom, {"BB 34 12", "5B"}, dsx::R_BX, 0, 0},
        {"push cs, pop ds", kExe, {"0E", "1F"}, dsx::R_DS, kSeg, 1, 1},
        {"cbw of a negative AL", kCom, {"B0 80", "98"}, dsx::R_AX, 0xFF80, 1},
        {"cbw of a positive AL", kCom, {"B8 05 77", "98"}, dsx::R_AX, 0x0005, 1},
        {"cbw of an unknown AL", kCom, {"98"}, dsx::R_AH, 0, 0},
        {"cwd of a negative AX", kCom, {"B8 00 80", "99"}, dsx::R_DX, 0xFFFF, 1},
        {"popf", kCom, {"B8 05 00", "9D"}, dsx::R_AX, 0, 0},
        {"lahf", kCom, {"B8 05 00", "9F"}, dsx::R_AH, 0, 0},
        {"lahf keeps AL", kCom, {"B8 05 00", "9F"}, dsx::R_AL, 5, 1},
        {"mul bx: AX", kCom, {"B8 00 03", "BB 00 02", "F7 E3"}, dsx::R_AX, 0, 1},
        {"mul bx: DX", kCom, {"B8 00 03", "BB 00 02", "F7 E3"}, dsx::R_DX, 6, 1},
        {"mul bl with AL unknown", kCom, {"B3 02", "F6 E3"}, dsx::R_AX, 0, 0},
        {"mul bl on unsigned bytes", kCom, {"B0 FF", "B3 02", "F6 E3"}, dsx::R_AX, 0x1FE, 1},
        {"imul bl on signed bytes", kCom, {"B0 FF", "B3 02", "F6 EB"}, dsx::R_AX, 0xFFFE, 1},
        {"imul bx: DX of a negative product", kCom, {"B8 FF FF", "BB 02 00", "F7 EB"}, dsx::R_DX, 0xFFFF, 1},
        {"mul of memory changes nothing", kCom, {"B8 03 00", "F7 26 00 02"}, dsx::R_AX, 3, 1},
        {"div bl by a certain 0", kCom, {"B8 05 00", "B3 00", "F6 F3"}, dsx::R_AX, 0, 0},
        {"div bl divides AX", kCom, {"B8 2C 01", "B3 0A", "F6 F3"}, dsx::R_AX, 0x001E, 1},
        {"div bl: remainder in AH", kCom, {"B8 2F 01", "B3 0A", "F6 F3"}, dsx::R_AX, 0x031E, 1},
        {"div bx divides DX:AX", kCom, {"BA 01 00", "B8 00 00", "BB 02 00", "F7 F3"}, dsx::R_AX, 0x8000, 1},
        {"div bx with DX unknown", kCom, {"B8 00 00", "BB 02 00", "F7 F3"}, dsx::R_AX, 0, 0},
        {"div bx: an overflowing quotient", kCom, {"BA 05 00", "31 C0", "BB 01 00", "F7 F3"}, dsx::R_AX, 0, 0},
        {"idiv bx: quotient", kCom, {"B8 F9 FF", "99", "BB 02 00", "F7 FB"}, dsx::R_AX, 0xFFFD, 1},
        {"idiv bx: remainder", kCom, {"B8 F9 FF", "99", "BB 02 00", "F7 FB"}, dsx::R_DX, 0xFFFF, 1},
        {"idiv bl", kCom, {"B8 F9 FF", "B3 02", "F6 FB"}, dsx::R_AX, 0xFFFD, 1},
        {"aam", kCom, {"B8 7B 00", "D4 0A"}, dsx::R_AX, 0x0C03, 1},
        {"aad", kCom, {"B8 03 02", "D5 0A"}, dsx::R_AX, 0x0017, 1},
        {"aaa with an adjustment", kCom, {"B8 0B 00", "37"}, dsx::R_AX, 0x0101, 1},
        {"aaa without", kCom, {"B8 35 00", "37"}, dsx::R_AX, 0x0005, 1},
        {"aas", kCom, {"B8 0B 02", "3F"}, dsx::R_AX, 0x0105, 1},
        {"daa of 0Fh", kCom, {"B8 0F 00", "27"}, dsx::R_AL, 0x15, 1},
        {"daa of 9Ah", kCom, {"B8 9A 01", "27"}, dsx::R_AX, 0x0100, 1},
        {"aam of an unknown AX", kCom, {"D4 0A"}, dsx::R_AX, 0, 0},
    };
}

// Each row starts a fresh context, so registers a row does not set are unknown apart from those
// the context itself gives, such as DS. The image words are put in after start and before the code
// that reads them.
TEST(EvalInstructions, RegisterValuesAfterARun) {
    for (const auto& c : eval_cases()) {
        SCOPED_TRACE(c.name);
        evaltest::start(c.flags);
        image_words();
        evaltest::run(c.code);
        const auto r = reg(c.reg);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.vi.prob, c.prob);
        // Many rows load AX with a first instruction, whose immediate is relocated here, so their
        // mark says nothing about the operation under test and is left unchecked.
        if (c.flg != kAny) {
            EXPECT_EQ(r.vi.flg, c.flg);
        }
    }
}

// The origin of a value is the address of the instruction that produced it; the expected origins
// are indexes into the addresses returned by run.
TEST(EvalInstructions, OriginsOfValues) {
    evaltest::start(kCom);
    // In order: mov bx,1000h; lea si,[bx]; lea di,[bx+4]; lea ax,[bx+si]; mov al,1; mov ah,2; push
    // ax; pop cx. The third lea gives all of AX an origin first, which the two byte moves then
    // replace half by half.
    const auto at = evaltest::run({"BB 00 10", "8D 37", "8D 7F 04", "8D 00", "B0 01", "B4 02", "50", "59"});
    EXPECT_EQ(reg(dsx::R_SI).vi.loc, at[0]);  // lea si,[bx]: where BX was set
    EXPECT_EQ(reg(dsx::R_DI).vi.loc, at[2]);  // lea di,[bx+4]: the lea itself
    EXPECT_EQ(reg(dsx::R_AX).vi.loc, at[5]);  // the word: its last writer
    EXPECT_EQ(reg(dsx::R_AL).vi.loc, at[4]);
    // Neither the push at index 6 nor the pop at index 7 counts as the origin, as they only carry
    // the value.
    EXPECT_EQ(reg(dsx::R_CX).vi.loc, at[5]);  // popped with the pushed origin
    // AH = 02h and AL = 01h, set by separate instructions, are pushed as one word.
    EXPECT_EQ(reg(dsx::R_CX).value, 0x0201);
}

TEST(EvalInstructions, MemoryOperandsGetTheirEffectiveAddress) {
    evaltest::start(kCom);
    image_words();
    evaltest::run({"BB 00 01", "BE 00 01", "8B 40 02"});  // mov ax,[bx+si+2]
    // Operand 1 is the source of the instruction decoded last. The reference is bound before the
    // later runs, so the checks after those fetch the operand again.
    const dsx::mem& m = dsx::asmcmd_ptr->operand[1].op.mem;
    // The sum covers the registers only, 0100h + 0100h; the displacement 2 shows up in the
    // effective address, 0202h.
    EXPECT_EQ(m.ind_reg_sum, 0x200);
    EXPECT_EQ(m.ind_reg_prob, 1);
    EXPECT_EQ(m.eff_addr.off(), 0x202);
    // The word at 0202h lies right after the relocated one at 0200h and has no relocation of its
    // own.
    EXPECT_EQ(m.flg & dsx::MF_MEMRELOC, 0);
    // BX and SI still hold 0100h from the run before, so this reads 0200h.
    evaltest::run({"8B 00"});  // mov ax,[bx+si]: a relocated word
    EXPECT_NE(dsx::asmcmd_ptr->operand[1].op.mem.flg & dsx::MF_MEMRELOC, 0);
    evaltest::run({"C4 3E 08 02"});  // les di,[0208h]
    // The relocation is on the second word of the pointer, at 020Ah, and so is reported by the
    // flag for the high half.
    EXPECT_NE(dsx::asmcmd_ptr->operand[1].op.mem.flg & dsx::MF_MEMRELOC_HI, 0);
    EXPECT_EQ(dsx::AssumeVec[dsx::R_ES].seg, dsx::kAssumeNothing);  // uncertain
}

// The runs build on each other: each one starts from the segment registers left by those before
// it, so their order cannot be changed freely.
TEST(EvalInstructions, SegmentAssumptionsFollowTheRegisters) {
    evaltest::start(kExe);
    image_words();
    // CS is known for certain, and the push and pop carry that certainty into DS.
    evaltest::run({"0E", "1F"});  // push cs, pop ds
    EXPECT_EQ(dsx::AssumeVec[dsx::R_DS].seg, kSeg);
    EXPECT_EQ(dsx::LastSegReg, dsx::R_DS);
    EXPECT_EQ(dsx::getsegprob(dsx::R_DS), 1);
    // Loading DS with the segment being walked marks that segment as holding data.
    EXPECT_NE(dsx::cur_seg.s.flg & dsx::SEG_DATA, 0);
    // B8 00 20 has to come first in its run: only then does its immediate lie on the relocation at
    // 0101h and count as a segment.
    evaltest::run({"B8 00 20", "8E C0"});  // ES from a relocated immediate
    EXPECT_EQ(dsx::AssumeVec[dsx::R_ES].seg, kOther);
    // A load of ES sets the assumption but does not mark the target as a data segment; the load of
    // DS below does.
    EXPECT_EQ(dsx::segfind(kOther)->flg & dsx::SEG_DATA, 0);
    evaltest::run({"8E D8"});  // mov ds,ax: DS too
    EXPECT_EQ(dsx::AssumeVec[dsx::R_DS].seg, kOther);
    EXPECT_NE(dsx::segfind(kOther)->flg & dsx::SEG_DATA, 0);
    // AX gets the right number, kOther, but from memory, so the assumption is dropped instead of
    // being set to a guess.
    evaltest::run({"A1 00 02", "8E D8"});  // from memory: uncertain
    EXPECT_EQ(dsx::AssumeVec[dsx::R_DS].seg, dsx::kAssumeNothing);
    // The decoder takes the segment of the next memory operand from here.
    evaltest::run({"0E", "1F", "A1 00 02"});
    EXPECT_EQ(dsx::asmcmd_ptr->operand[1].op.mem.eff_addr.seg(), kSeg);
    EXPECT_EQ(dsx::asmcmd_ptr->operand[1].op.mem.eff_seg_prob, 1);
    // The override prefix 26h selects ES, which has not been written since it was loaded with
    // kOther above.
    evaltest::run({"26 A1 00 02"});  // ES: holds kOther
    EXPECT_EQ(dsx::asmcmd_ptr->operand[1].op.mem.eff_addr.seg(), kOther);
}

// A jump target is a place in the code, not a value, so evaluation has to leave the value
// information of that operand alone.
TEST(EvalInstructions, OperandsOfCodeTargetsHaveNoValue) {
    evaltest::start(kCom);
    // A planted origin at 0055h, which no instruction of the run has; finding it afterwards shows
    // that the entry was not overwritten.
    dsx::val_info[0] = dsx::valinfo{1, 1, num::make(kSeg, 0x55)};
    evaltest::run({"EB 00"});  // jmp short
    EXPECT_EQ(dsx::values[0], 0);
    EXPECT_EQ(dsx::val_info[0].loc, num::make(kSeg, 0x55));
}

// All the helpers share one signature, so a single table can cover them through a function
// pointer.
struct ShiftCase {
    const char* name;
    std::uint16_t (*f)(std::uint16_t, std::uint16_t, std::uint8_t);
    // The count is deliberately allowed above the operand width, to pin down what is left of it.
    std::uint16_t value, count;
    std::uint8_t size;
    std::uint16_t want;
};

// Counts are cut to five bits: 33 acts as 1, and 32 as 0, which leaves 1234h unchanged, while 16
// still shifts every bit out of a word. Byte operations use the low byte only and widen the result
// by its sign: 41h shifted left is 82h and comes back as 0FF82h, and shr of 0FF80h works on 80h
// and gives 40h. For rcl by 2, the first step moves the top bit of 8000h into the carry and the
// second brings it into bit 0.
TEST(EvalArithmetic, RotatesAndShifts) {
    constexpr std::uint8_t W = dsx::SZ_WORD, B = dsx::SZ_BYTE;
    const ShiftCase cases[] = {
        {"rol word", dsx::asm_rol, 0x8001, 1, W, 0x0003},
        {"rol word by 17", dsx::asm_rol, 0x8001, 17, W, 0x0003},
        {"rol byte", dsx::asm_rol, 0x0081, 1, B, 0x0003},
        {"rol byte by 4", dsx::asm_rol, 0x0012, 4, B, 0x0021},
        {"ror word", dsx::asm_ror, 0x0001, 1, W, 0x8000},
        {"ror word by 33 (five bits)", dsx::asm_ror, 0x0001, 33, W, 0x8000},
        {"ror byte widened", dsx::asm_ror, 0x0001, 1, B, 0xFF80},
        {"rcl word, carry clear", dsx::asm_rcl, 0x8000, 1, W, 0x0000},
        {"rcl word by 2", dsx::asm_rcl, 0x8000, 2, W, 0x0001},
        {"rcr word by 2", dsx::asm_rcr, 0x0001, 2, W, 0x8000},
        {"rcr byte", dsx::asm_rcr, 0x0002, 1, B, 0x0001},
        {"shl word by 15", dsx::asm_shl, 0x0001, 15, W, 0x8000},
        {"shl word by 16", dsx::asm_shl, 0xFFFF, 16, W, 0x0000},
        {"shl word by 32 (five bits: 0)", dsx::asm_shl, 0x1234, 32, W, 0x1234},
        {"shl byte widened", dsx::asm_shl, 0x0041, 1, B, 0xFF82},
        {"shl byte by 8", dsx::asm_shl, 0x00FF, 8, B, 0x0000},
        {"shr word", dsx::asm_shr, 0x8000, 15, W, 0x0001},
        {"shr byte of a widened value", dsx::asm_shr, 0xFF80, 1, B, 0x0040},
        {"sar word", dsx::asm_sar, 0x8000, 4, W, 0xF800},
        {"sar word by 16 fills the sign", dsx::asm_sar, 0x8000, 16, W, 0xFFFF},
        {"sar byte", dsx::asm_sar, 0x0080, 1, B, 0xFFC0},
        {"sar byte by 9", dsx::asm_sar, 0x0040, 9, B, 0x0000},
    };
    for (const auto& c : cases) EXPECT_EQ(c.f(c.value, c.count, c.size), c.want) << c.name;
}

TEST(EvalArithmetic, MulAndImulCheckTheSize) {
    evaltest::start(kCom);
    // The fatal error arrives as a ProgramExit exception, so the test can catch it and read its
    // message.
    try {
        dsx::asm_mul(1, dsx::valinfo{}, dsx::SZ_DWORD);
        // Reached only if asm_mul returns, which would mean that the size was accepted.
        ADD_FAILURE() << "no error";
    } catch (const kv::ProgramExit& e) {
        // rfind with position 0 can match only at the start, so this is a prefix test; what
        // follows "at" is left open.
        EXPECT_EQ(e.message.rfind("INTERNAL ERROR:  size=16 at ", 0), 0u) << e.message;
    }
}

// The break expected is that of the last instruction, so the interrupt has to end the code.
struct IntCase {
    const char* name;
    std::vector<std::string> code;  // ends with int 21h
    std::uint16_t brk;
};

// An unknown AH reads as 0, and function 0 ends the program too, so the value alone cannot decide:
// the flow may end only when AH is certain. Otherwise code that goes on after the call would be
// cut off.
TEST(EvalInt21, ACertainProgramEndEndsTheFlow) {
    const IntCase cases[] = {
        {"AH 4Ch certain", {"B4 4C", "CD 21"}, dsx::BRK_END},
        {"AX 4C00h certain", {"B8 00 4C", "CD 21"}, dsx::BRK_END},
        {"AH 0 certain", {"B4 00", "CD 21"}, dsx::BRK_END},
        {"AH 4Ch from memory", {"8A 26 00 03", "CD 21"}, dsx::BRK_NONE},
        {"AH unknown (0)", {"CD 21"}, dsx::BRK_NONE},
        {"AH 4Ch, then AH unknown", {"B4 4C", "8A 26 00 03", "CD 21"}, dsx::BRK_NONE},
        {"AH 09h", {"B4 09", "CD 21"}, dsx::BRK_NONE},
        {"int 20h", {"CD 20"}, dsx::BRK_END},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        evaltest::start(kCom);
        // Puts 4Ch where the memory rows load AH from, so that they have the value of a program
        // end and lack only the certainty.
        evaltest::poke(0x300, {0x4C});
        evaltest::run(c.code);
        EXPECT_EQ(evaltest::last_break(), c.brk);
    }
}

// DOS function 25h takes the handler's address in DS:DX, so with DX = 0180h a procedure is
// expected at that offset in whatever segment DS holds.
TEST(EvalInt21, SettingAVectorDefinesTheHandler) {
    // mov ax,2509h; mov dx,0180h; int 21h
    const std::vector<std::string> code = {"B8 09 25", "BA 80 01", "CD 21"};
    evaltest::start(kCom);
    evaltest::run(code);
    const dsx::Prctab* p = dsx::prcfind(kSeg, 0x180);
    // A fatal assertion, because the entry is dereferenced next.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->flg, dsx::PRC_EXTERN);  // DS holds a known data segment
    EXPECT_EQ(p->stat, 3);
    // In an EXE's start segment DS holds the PSP: not a program segment.
    evaltest::start(kExe);
    evaltest::run(code);
    p = dsx::prcfind(evaltest::kPsp, 0x180);
    ASSERT_NE(p, nullptr);
    // The handler is still defined, but marked as lying in a segment that is not part of the
    // program.
    EXPECT_EQ(p->flg, dsx::PRC_EXTERN | dsx::PRC_ABS);
    // The last pass defines nothing.
    evaltest::start(kCom, true);
    evaltest::run(code);
    // The first run defined a procedure at this very address, so finding none also depends on
    // start having cleared the earlier table.
    EXPECT_EQ(dsx::prcfind(kSeg, 0x180), nullptr);
}

}  // namespace

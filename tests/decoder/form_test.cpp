// Instruction forms: byte strings with the record they decode into, in the
// last pass and in a pass before it where the two differ.
#include <gtest/gtest.h>

#include <string>

#include "decode_context.h"
#include "dsx/codloc.h"
#include "dsx/dsx.h"
#include "dsx/dsxtab.h"
#include "dsx/file.h"
#include "dsx/loc.h"
#include "dsx/main.h"
#include "dsx/pass.h"
#include "dsx/reloc.h"

namespace {

using namespace dectest;

constexpr int L = kLast;
constexpr int M = kMiddle;
constexpr const char* kInvalid = "invalid";

// The record as text: prefix, mnemonic and operands (see describe).
std::string render(const dsx::Asmcmd& a) {
    std::string s = a.pref ? std::string(dsx::cmd_mnemonic(a.pref)) + " " : "";
    s += dsx::cmd_mnemonic(a.cmd);
    // Operand slots beyond argnum are left out, so aam reads as a bare mnemonic although D4 0A has
    // a second byte.
    if (a.argnum > 0) s += " " + describe(a, 0);
    if (a.argnum > 1) s += "," + describe(a, 1);
    return s;
}

// One row of kForms. The fields after text have defaults, so a rejected form gives just its bytes,
// pass and kInvalid, and a row without a fixup or break can stop early.
struct FormCase {
    const char* bytes;
    int pass;
    const char* text;  // render() of the record, or kInvalid
    // In the rows, byte operations have 0, word moves and arithmetic 8, and far pointers taken
    // from memory 16, as in C4 1F.
    int size = 0;
    // How the bytes are grouped: x is one byte, X a word, d the four bytes of a far pointer, with
    // a colon after a segment override and a slash after a repeat prefix. F3 26 AC is x/ x:x. Rows
    // for the pass before the last expect an empty string.
    const char* frmt = "";
    // Zero means no fixup. FIX_SIGNEXT marks a word immediate that a sign-extended byte could
    // hold: after 81 C3, FF80 and 0005 qualify, while FF7F and 1000 do not. With AX as the
    // destination those last two values get FIX_ACC instead of 0.
    int fixup_typ = 0;
    // Expected break code, 0 when the instruction reports no break. An int breaks for 20 and 27
    // but not for 21, 10 or 3. Indirect calls give 10, direct ones 0.
    int brk = 0;
};

// Relative targets count from the end of the instruction at 0x100: E9 10 00 is three bytes long,
// so it reaches 0x103 + 0x10 = 0x113. A short jump is two bytes and spans -128 to 127 from 0x102,
// that is 0x82 to 0x181. The E9 rows sit on both edges: 7E 00 gives 0x181 and is shown short, 7F
// 00 gives 0x182 and stays near, 7F FF gives 0x82 and is short, 7E FF gives 0x81 and is near. This
// happens in the last pass; pass 2 keeps the near form.
const FormCase kForms[] = {
    // Dispatch order and the groups.
    {"90", L, "nop", 0, "x "},
    {"91", L, "xchg CX,AX", 8, "x "},
    {"97", L, "xchg DI,AX", 8, "x "},
    {"0E", L, "push CS", 0, "x "},
    {"06", L, "push ES", 0, "x "},
    {"1F", L, "pop DS", 0, "x "},
    {"0F", L, kInvalid},
    {"82 C0 05", L, "add AL,#0005/80", 0, "x x x ", dsx::FIX_ACC},
    {"80 C0 05", L, "add AL,#0005/80", 0, "x x x ", dsx::FIX_ACC},
    {"80 C3 05", L, "add BL,#0005/80", 0, "x x x "},
    {"C6 C8 05", L, "mov AL,#0005/80", 0, "x x x ", dsx::FIX_REG},
    {"C6 06 34 12 05", L, "mov [1234]/10,#0005/80", 0, "x x X x "},
    {"FE 10", L, kInvalid},
    {"FF 38", L, kInvalid},
    {"D4 0B", L, kInvalid},
    {"D4 0A", L, "aam", 0, "X "},
    {"D5 0A", L, "aad", 0, "X "},
    {"F6 C8 05", L, kInvalid},
    {"8F 0F", L, kInvalid},
    {"D0 F0", L, kInvalid},
    // Effective addresses, displacements and immediates.
    {"8B 46 FC", L, "mov AX,[BP+FFFC]/70", 8, "x x x "},
    {"8B 86 00 01", L, "mov AX,[BP+0100]/10", 8, "x x X "},
    {"8B 87 00 01", L, "mov AX,[BX+0100]/10", 8, "x x X "},
    {"8B 02", L, "mov AX,[BP+SI]/00", 8, "x x "},
    {"8B C3", L, "mov AX,BX", 8, "x x "},
    {"8A C3", L, "mov AL,BL", 0, "x x "},
    {"D1 E0", L, "shl AX,#0001/00", 8, "x x "},
    {"D3 E0", L, "shl AX,CL", 8, "x x "},
    {"D0 C8", L, "ror AL,#0001/00", 0, "x x "},
    {"D2 3F", L, "sar [BX]/00,CL", 0, "x x "},
    {"83 C0 FF", L, "add AX,#FFFF/A0", 8, "x x x "},
    {"83 C3 FE", L, "add BX,#FFFE/A0", 8, "x x x "},
    {"83 3E 34 12 80", L, "cmp [1234]/10,#FF80/A0", 8, "x x X x "},
    {"80 3E 34 12 FF", L, "cmp [1234]/10,#00FF/80", 0, "x x X x "},
    {"01 D8", L, "add AX,BX", 8, "x x "},
    {"03 D8", L, "add BX,AX", 8, "x x "},
    {"38 27", L, "cmp [BX]/00,AH", 0, "x x "},
    {"1B 4E 02", L, "sbb CX,[BP+0002]/70", 8, "x x x "},
    {"84 C3", L, "test AL,BL", 0, "x x "},
    {"85 07", L, "test AX,[BX]/00", 8, "x x "},
    {"88 07", L, "mov [BX]/00,AL", 0, "x x "},
    {"B0 41", L, "mov AL,#0041/80", 0, "x x "},
    {"BB 34 12", L, "mov BX,#1234/00", 8, "x X "},
    {"05 34 12", L, "add AX,#1234/00", 8, "x X "},
    {"3C 41", L, "cmp AL,#0041/80", 0, "x x "},
    {"A9 00 80", L, "test AX,#8000/00", 8, "x X "},
    {"A1 34 12", L, "mov AX,[1234]/00", 8, "x X "},
    {"A2 34 12", L, "mov [1234]/00,AL", 0, "x X "},
    {"36 A0 34 12", L, "mov AL,SS:[1234]/00", 0, "x:x X "},
    {"8D 47 02", L, "lea AX,[BX+0002]/70", 8, "x x x "},
    {"8D 06 34 12", L, "lea AX,[1234]/10", 8, "x x X "},
    {"8D C0", L, kInvalid},
    {"C5 36 34 12", L, "lds SI,[1234]/10", 16, "x x X "},
    {"C4 1F", L, "les BX,[BX]/00", 16, "x x "},
    {"C4 C0", L, kInvalid},
    {"C7 06 34 12 78 56", L, "mov [1234]/10,#5678/00", 8, "x x X X "},
    {"F7 06 34 12 78 56", L, "test [1234]/10,#5678/00", 8, "x x X X "},
    {"F6 D8", L, "neg AL", 0, "x x "},
    {"F7 26 34 12", L, "mul [1234]/10", 8, "x x X "},
    {"F7 F9", L, "idiv CX", 8, "x x "},
    {"FE 07", L, "inc [BX]/00", 0, "x x "},
    {"FE C0", L, "inc AL", 0, "x x "},
    {"FF 37", L, "push [BX]/00", 8, "x x "},
    {"8F 06 34 12", L, "pop [1234]/10", 8, "x x X "},
    {"8E D8", L, "mov DS,AX", 8, "x x "},
    {"8C D8", L, "mov AX,DS", 8, "x x "},
    {"8C 1E 34 12", L, "mov [1234]/10,DS", 8, "x x X "},
    {"8E C8", L, kInvalid},
    {"8C E0", L, kInvalid},
    {"D8 06 34 12", L, "esc [1234]/10", 0, "x x X "},
    {"DF 47 FE", L, "esc [BX+FFFE]/70", 0, "x x x "},
    {"D8 C1", L, "esc CX", 0, "x x "},
    // Registers and ports.
    {"40", L, "inc AX", 8, "x "},
    {"4F", L, "dec DI", 8, "x "},
    {"57", L, "push DI", 8, "x "},
    {"58", L, "pop AX", 8, "x "},
    {"EC", L, "in AL,DX", 0, "x "},
    {"ED", L, "in AX,DX", 8, "x "},
    {"EE", L, "out DX,AL", 0, "x "},
    {"EF", L, "out DX,AX", 8, "x "},
    {"E4 60", L, "in AL,#0060/80", 0, "x x "},
    {"E7 43", L, "out #0043/80,AX", 8, "x x "},
    {"F0", L, "lock", 0, "x "},
    {"9B", L, "wait", 0, "x "},
    {"D7", L, "xlat", 0, "x "},
    {"27", L, "daa", 0, "x "},
    {"3F", L, "aas", 0, "x "},
    {"98", L, "cbw", 0, "x "},
    {"9F", L, "lahf", 0, "x "},
    {"FD", L, "std", 0, "x "},
    // Flow: returns, interrupts, jumps and calls, with their break kinds.
    {"C2 04 00", L, "retn #0004/00", 0, "x X ", 0, 3},
    {"C3", L, "retn", 0, "x ", 0, 3},
    {"CA 02 00", L, "retf #0002/00", 0, "x X ", 0, 4},
    {"CB", L, "retf", 0, "x ", 0, 4},
    {"CF", L, "iret", 0, "x ", 0, 6},
    {"CE", L, "into", 0, "x ", 0, 0},
    {"CD 21", L, "int #0021/80", 0, "x x ", 0, 0},
    {"CD 20", L, "int #0020/80", 0, "x x ", 0, 8},
    {"CD 27", L, "int #0027/80", 0, "x x ", 0, 8},
    {"CD 10", L, "int #0010/80", 0, "x x ", 0, 0},
    {"CC", L, "int #0003/80", 0, "x ", 0, 0},
    {"FF 16 34 12", L, "call [1234]/10", 8, "x x X ", 0, 10},
    {"FF 1F", L, "call [BX]/00", 16, "x x ", 0, 10},
    {"FF 27", L, "jmp [BX]/00", 8, "x x ", 0, 7},
    {"FF 2E 34 12", L, "jmp [1234]/10", 16, "x x X ", 0, 7},
    {"9A 34 12 78 56", L, "call fproc:5678:1234/00", 0, "x d ", 0, 0},
    {"EA 34 12 78 56", L, "jmp far:5678:1234/00", 0, "x d ", 0, 2},
    {"E8 FD FF", L, "call nproc:0100", 0, "x X ", 0, 0},
    {"74 FE", L, "je near:0100", 0, "x x ", 0, 0},
    {"70 80", L, "jo near:0082", 0, "x x ", 0, 0},
    {"7F 10", L, "jnle near:0112", 0, "x x ", 0, 0},
    {"E3 05", L, "jcxz near:0107", 0, "x x ", 0, 0},
    {"E0 FE", L, "loopnz near:0100", 0, "x x ", 0, 0},
    {"E2 FE", L, "loop near:0100", 0, "x x ", 0, 0},
    {"EB FE", L, "jmp short:0100", 0, "x x ", 0, 2},
    // The near JMP is shown short when the short form reaches its target.
    {"E9 10 00", L, "jmp short:0113", 0, "x X ", dsx::FIX_SHORT, 2},
    {"E9 10 00", M, "jmp near:0113", 0, "", 0, 2},
    {"E9 80 00", L, "jmp near:0183", 0, "x X ", 0, 2},
    {"E9 81 FF", L, "jmp short:0084", 0, "x X ", dsx::FIX_SHORT, 2},
    {"E9 80 FF", L, "jmp short:0083", 0, "x X ", dsx::FIX_SHORT, 2},
    {"E9 7F FF", L, "jmp short:0082", 0, "x X ", dsx::FIX_SHORT, 2},
    {"E9 7E FF", L, "jmp near:0081", 0, "x X ", 0, 2},
    {"E9 7E 00", L, "jmp short:0181", 0, "x X ", dsx::FIX_SHORT, 2},
    {"E9 7F 00", L, "jmp near:0182", 0, "x X ", 0, 2},
    // Fixups of the last pass.
    {"8B 06 34 12", L, "mov AX,[1234]/10", 8, "x x X ", dsx::FIX_ACC},
    {"8B 06 34 12", M, "mov AX,[1234]/10", 8, ""},
    {"89 06 34 12", L, "mov [1234]/10,AX", 8, "x x X ", dsx::FIX_ACC},
    {"8A 06 34 12", L, "mov AL,[1234]/10", 0, "x x X ", dsx::FIX_ACC},
    {"26 8B 06 34 12", L, "mov AX,ES:[1234]/10", 8, "x:x x X ", dsx::FIX_ACC},
    {"87 D8", L, "xchg BX,AX", 8, "x x ", dsx::FIX_ACC},
    {"86 D8", L, "xchg BL,AL", 0, "x x "},
    {"C7 C0 34 12", L, "mov AX,#1234/00", 8, "x x X ", dsx::FIX_REG},
    {"F6 C4 05", L, "test AH,#0005/80", 0, "x x x "},
    {"F6 C0 05", L, "test AL,#0005/80", 0, "x x x ", dsx::FIX_ACC},
    {"F7 C0 34 12", L, "test AX,#1234/00", 8, "x x X ", dsx::FIX_ACC},
    {"81 C3 05 00", L, "add BX,#0005/00", 8, "x x X ", dsx::FIX_SIGNEXT},
    {"81 C3 05 00", M, "add BX,#0005/00", 8, ""},
    {"81 C3 81 FF", L, "add BX,#FF81/00", 8, "x x X ", dsx::FIX_SIGNEXT},
    {"81 C3 80 FF", L, "add BX,#FF80/00", 8, "x x X ", dsx::FIX_SIGNEXT},
    {"81 C3 7F FF", L, "add BX,#FF7F/00", 8, "x x X "},
    {"81 C0 7F FF", L, "add AX,#FF7F/00", 8, "x x X ", dsx::FIX_ACC},
    {"81 C0 00 10", L, "add AX,#1000/00", 8, "x x X ", dsx::FIX_ACC},
    {"81 C0 FF 00", L, "add AX,#00FF/00", 8, "x x X ", dsx::FIX_ACC},
    {"81 C3 00 10", L, "add BX,#1000/00", 8, "x x X "},
    {"FF C0", L, "inc AX", 8, "x x ", dsx::FIX_REG},
    {"FF C0", M, "inc AX", 8, ""},
    {"FF C8", L, "dec AX", 8, "x x ", dsx::FIX_REG},
    {"FF F0", L, "push AX", 8, "x x ", dsx::FIX_REG},
    {"8F C0", L, kInvalid},
    {"8F C0", M, "pop AX", 8, ""},
    // String instructions, segment overrides and repeat prefixes.
    {"A6", L, "cmpsb", 0, "x "},
    {"AF", L, "scasw", 8, "x "},
    {"AB", L, "stosw", 8, "x "},
    {"AD", L, "lodsw", 8, "x "},
    {"26 AC", L, "lods ES:[SI]/00", 0, "x:x "},
    {"2E AB", L, "stos CS:[DI]/00", 8, "x:x "},
    {"36 AE", L, "scas SS:[DI]/00", 0, "x:x "},
    {"26 A4", L, kInvalid},
    {"26 A7", L, kInvalid},
    {"26 8B 07", L, "mov AX,ES:[BX]/00", 8, "x:x x "},
    {"26 D8 06 34 12", L, "esc ES:[1234]/10", 0, "x:x x X "},
    {"26 40", L, kInvalid},
    {"26 CD 21", L, kInvalid},
    {"26 CC", L, kInvalid},
    {"2E E8 00 00", L, kInvalid},
    {"26 26 8B 07", L, kInvalid},
    {"F3 A4", L, "repz movsb", 0, "x/ x "},
    {"F2 AE", L, "repnz scasb", 0, "x/ x "},
    {"F3 26 AC", L, "repz lods ES:[SI]/00", 0, "x/ x:x "},
    {"26 F3 AC", L, "repz lods ES:[SI]/00", 0, "x:x/ x "},
    {"F3 26 8B 07", L, "repz mov AX,ES:[BX]/00", 8, "x/ x:x x "},
    {"F3 90", L, kInvalid},
    {"F3 A8 01", L, kInvalid},
    {"26 F3 F3 AC", L, kInvalid},
    {"F3 26 26 AC", L, kInvalid},
};

std::string label(const FormCase& c) { return std::string(c.bytes) + (c.pass == L ? " (last pass)" : " (pass 2)"); }

TEST(DecoderForms, TableOfByteStrings) {
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(label(c));
        setup(c.pass);
        const Bytes bytes = hex(c.bytes);
        const Decoded d = decode(bytes);
        // The std::string makes this a comparison of text; two const char pointers would compare
        // addresses. A rejected row has no record worth checking, so the recovery code is all that
        // is tested.
        if (c.text == std::string(kInvalid)) {
            EXPECT_EQ(d.rc, dsx::RC_INVALID);
            continue;
        }
        // An ASSERT leaves the whole test, so the first row that fails to decode also stops the
        // rows after it; the EXPECT lines below let the loop go on.
        ASSERT_EQ(d.rc, 0);
        EXPECT_EQ(render(d.rec), c.text);
        EXPECT_EQ(d.len, bytes.size());
        EXPECT_EQ(d.rec.size, c.size);
        EXPECT_STREQ(d.rec.frmt, c.frmt);
        EXPECT_EQ(d.rec.fixup_typ, c.fixup_typ);
        EXPECT_EQ(d.rec.fixup, c.fixup_typ ? 1 : 0);
        EXPECT_EQ(d.breakflg, c.brk);
        // The record keeps the address of the first byte, prefixes included: for 26 8B 07 that is
        // the 26 at 0x100, not the opcode at 0x101.
        EXPECT_EQ(d.rec.adr, dsx::num::make(kSeg, kOrg));
    }
}

// Every byte a valid instruction consumes is read through the checked byte
// readers: cut short, it ends with the reader's recovery code.
TEST(DecoderForms, TruncatedInstructionsStopAtTheReader) {
    for (const FormCase& c : kForms) {
        if (c.text == std::string(kInvalid)) continue;
        const Bytes bytes = hex(c.bytes);
        setup(c.pass);
        // Tries each proper prefix of the bytes, from one byte to one short of the full length.
        // One-byte forms run no iterations, having nothing to cut. The setup above serves the
        // whole row because decode moves infile and the current address and clears the record
        // itself on each call.
        for (std::size_t n = 1; n < bytes.size(); ++n) {
            SCOPED_TRACE(label(c) + " cut to " + std::to_string(n));
            EXPECT_EQ(decode(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n))).rc,
                      dsx::RC_OUT_OF_FILE);
        }
    }
}

TEST(DecoderForms, BytesNoGroupAccepts) {
    const int rejected[] = {0x0F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B,
                            0x6C, 0x6D, 0x6E, 0x6F, 0xC0, 0xC1, 0xC8, 0xC9, 0xD6, 0xF1};
    // Checked in both passes, because a form can be accepted in one and refused in the other, as
    // 8F C0 is in kForms.
    for (int pass : {M, L})
        for (int b : rejected) {
            SCOPED_TRACE(b);
            setup(pass);
            // Six zero bytes follow the opcode, so the decoder has something to read and the
            // rejection is not a matter of running out of file bytes.
            EXPECT_EQ(decode({static_cast<std::uint8_t>(b), 0, 0, 0, 0, 0, 0}).rc, dsx::RC_INVALID);
        }
}

// The operand bytes go through the decoder's reader with the location
// check: a location of higher status inside the instruction wins. Running
// out of bytes is reported as running past the segment's end, or into the
// part of the segment beyond the file.
TEST(DecoderForms, OperandBytesPassTheLocationAndSegmentChecks) {
    // Code status 1 is below the label's 3. B8 is at 0x100 and the label at 0x102, the high byte
    // of the immediate, so the decoder meets it in the middle of the operand.
    setup(M, 3, dsx::FT_COM, 1);
    dsx::lbldef(kSeg, kOrg + 2, 0, 3);
    dsx::locgetnext(0);  // locnext as the walk sees it, with the label's status
    EXPECT_EQ(decode(hex("B8 34 12")).rc, dsx::RC_LOC_INSIDE);

    setup(L);
    // Two bytes are present, so the file ends at 0x102. With the segment's end at 0x101 the
    // missing third byte is past both limits and the segment check wins; with the end at 0x103 it
    // is inside the segment and the file check reports it.
    EXPECT_EQ(decode(hex("B8 34"), kOrg, kOrg + 1).rc, dsx::RC_SEG_END);
    EXPECT_EQ(decode(hex("B8 34"), kOrg, kOrg + 3).rc, dsx::RC_OUT_OF_FILE);
}

// A word operand (an immediate, a displacement, a direct address, a call
// target, both words of a far pointer) is read a word at a time where it
// can be: a location at either of its bytes still abandons the instruction,
// and so does the end of the file's bytes before either of them.
struct WordOperandCase {
    const char* text;
    // An index into the bytes, so 8B 87 34 12 has 2: the opcode and the address byte come before
    // the displacement.
    unsigned first;  // the first operand byte
};
constexpr WordOperandCase kWordOperands[] = {
    {"B8 34 12", 1}, {"8B 87 34 12", 2}, {"A1 34 12", 1}, {"E8 34 12", 1}, {"9A 34 12 78 56", 1},
};

TEST(DecoderForms, WordOperandsStopAtALocationOrTheFileEndAtEitherByte) {
    for (const auto& [text, first] : kWordOperands) {
        const Bytes bytes = hex(text);
        for (unsigned at = first; at < bytes.size(); ++at) {
            SCOPED_TRACE(std::string(text) + " at " + std::to_string(at));
            setup(M, 3, dsx::FT_COM, 1);
            dsx::lbldef(kSeg, static_cast<std::uint16_t>(kOrg + at), 0, 3);
            dsx::locgetnext(0);
            EXPECT_EQ(decode(bytes).rc, dsx::RC_LOC_INSIDE);
            setup(L);
            // Keeps the bytes before the chosen one, which makes it the first byte past the file.
            // The end of kOrg + 8 lies beyond the longest form here, so the segment limit cannot
            // be what stops the read.
            const Bytes cut(bytes.begin(), bytes.begin() + at);
            EXPECT_EQ(decode(cut, kOrg, kOrg + 8).rc, dsx::RC_OUT_OF_FILE);
        }
        SCOPED_TRACE(text);
        // The control case: whole bytes and no label decode normally, so the failures above come
        // from the label or the cut.
        setup(L);
        const Decoded d = decode(bytes);
        EXPECT_EQ(d.rc, 0);
        EXPECT_EQ(d.len, bytes.size());
    }
}

struct DiscoveryCase {
    const char* bytes;
    int pass;
    // The rows use 0x103, the segment word of a far pointer whose opcode is at 0x100. A nonzero
    // value also makes the run an EXE.
    std::uint16_t reloc;  // offset of a relocated word in an EXE, 0 for none
    char kind;            // 'L' label, 'P' procedure, 0 nothing defined
    std::uint16_t seg, off;
    unsigned flags;
    std::uint16_t max;  // the open procedure's jump reach afterwards
};

// Pairs of passes show that the pass before the last defines the target while the last one defines
// nothing, yet still moves max for jumps. Among the jumps, loop leaves max at 0, and a direct far
// jump counts when its segment is kSeg: 1010:0200 gives 0x200, 5678:1234 gives 0. Calls define
// procedures and do not touch max. Without a relocation the far call carries PRC_ABS; with one it
// does not, and the far jump gains LBL_FAR_RELOC.
const DiscoveryCase kDiscovery[] = {
    {"E9 10 00", M, 0, 'L', kSeg, 0x113, 0, 0x113},
    {"E9 10 00", L, 0, 0, 0, 0, 0, 0x113},
    {"EB FE", M, 0, 'L', kSeg, 0x100, 0, 0x100},
    {"74 10", M, 0, 'L', kSeg, 0x112, 0, 0x112},
    {"74 10", L, 0, 0, 0, 0, 0, 0x112},
    {"E2 FE", M, 0, 'L', kSeg, 0x100, dsx::LBL_LOOP, 0},
    {"E8 10 00", M, 0, 'P', kSeg, 0x113, dsx::PRC_CALL_NEAR, 0},
    {"E8 10 00", L, 0, 0, 0, 0, 0, 0},
    {"9A 34 12 78 56", M, 0, 'P', 0x5678, 0x1234, dsx::PRC_CALL_FAR | dsx::PRC_ABS, 0},
    {"9A 34 12 78 56", M, 0x103, 'P', 0x5678, 0x1234, dsx::PRC_CALL_FAR, 0},
    {"9A 34 12 78 56", L, 0x103, 0, 0, 0, 0, 0},
    {"EA 34 12 78 56", M, 0, 'L', 0x5678, 0x1234, 0, 0},
    {"EA 34 12 78 56", M, 0x103, 'L', 0x5678, 0x1234, dsx::LBL_FAR_RELOC, 0},
    {"EA 00 02 10 10", M, 0, 'L', kSeg, 0x200, 0, 0x200},
    {"FF 27", M, 0, 0, 0, 0, 0, 0},
    {"C3", M, 0, 0, 0, 0, 0, 0},
};

TEST(DecoderForms, JumpAndCallTargetsBecomeLabelsAndProcedures) {
    for (const DiscoveryCase& c : kDiscovery) {
        SCOPED_TRACE(std::string(c.bytes) + (c.pass == L ? " (last pass)" : " (pass 2)"));
        setup(c.pass, 3, c.reloc ? dsx::FT_EXE : dsx::FT_COM);
        // Registered before decoding, because the flags given to a far target depend on whether
        // its segment word is relocated.
        if (c.reloc) dsx::relocdef(c.reloc, kSeg);
        ASSERT_EQ(decode(hex(c.bytes)).rc, 0);
        EXPECT_EQ(dsx::cur_prc.max, c.max);
        // Each total is 1 higher than the number of entries defined here, so a fresh run gives 0
        // after the subtraction.
        const unsigned labels = dsx::lblinfo.total - 1u, procs = dsx::prcinfo.total - 1u;
        EXPECT_EQ(labels, c.kind == 'L' ? 1u : 0u);
        EXPECT_EQ(procs, c.kind == 'P' ? 1u : 0u);
        if (c.kind == 'L') {
            const dsx::Lbltab* l = dsx::lblfind(c.seg, c.off);
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->flg, c.flags);
            // Status 3 is what setup gives the current code by default.
            EXPECT_EQ(l->stat, 3);
        }
        if (c.kind == 'P') {
            const dsx::Prctab* p = dsx::prcfind(c.seg, c.off);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->flg, c.flags);
            EXPECT_EQ(p->stat, 3);
        }
    }
}

// A flow instruction cut short defines nothing, reaches nothing and breaks
// no flow: what the decoder makes of the bytes it could not read is thrown
// away with the instruction.
TEST(DecoderForms, CutFlowInstructionsDefineNothing) {
    for (const DiscoveryCase& c : kDiscovery) {
        // Last-pass rows define nothing even when whole, so cutting them would prove nothing about
        // discarded targets.
        if (c.pass != M) continue;
        const Bytes bytes = hex(c.bytes);
        for (std::size_t n = 1; n < bytes.size(); ++n) {
            SCOPED_TRACE(std::string(c.bytes) + " cut to " + std::to_string(n));
            setup(c.pass, 3, c.reloc ? dsx::FT_EXE : dsx::FT_COM);
            if (c.reloc) dsx::relocdef(c.reloc, kSeg);
            const Decoded d = decode(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
            EXPECT_EQ(d.rc, dsx::RC_OUT_OF_FILE);
            // The length still counts the bytes that were read: E9 10 00 cut to two bytes leaves
            // the address at 0x102.
            EXPECT_EQ(d.len, n);
            EXPECT_EQ(d.breakflg, 0);
            EXPECT_EQ(dsx::cur_prc.max, 0);
            EXPECT_EQ(dsx::lblinfo.total - 1u, 0u);
            EXPECT_EQ(dsx::prcinfo.total - 1u, 0u);
            // The next instruction reads again.
            EXPECT_FALSE(dsx::read_faulted());
        }
    }
}

}  // namespace

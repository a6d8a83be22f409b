// Operand decoding: relocation marks of immediates, the segment register of
// memory operands, register codes and names, number texts, and the internal
// checks.
#include <gtest/gtest.h>

#include "support/testutil.h"

#include <string>
#include <vector>

#include "common/hostexit.h"
#include "decode_context.h"
#include "dsx/dsx.h"
#include "dsx/main.h"
#include "dsx/ops.h"
#include "dsx/reloc.h"

namespace {

using namespace dectest;

struct RelocCase {
    const char* bytes;
    std::vector<std::uint16_t> relocs;  // offsets of relocated words
    int op;
    const char* text;
    std::uint16_t loc;  // offset of the operand's first immediate or displacement byte
};

// The low two bits of the flags carry the marks: 01 for a relocated immediate or offset word, 02
// for the segment word of a far pointer, 03 for both. A relocation on one operand does not mark
// the other, so one at 0x102 leaves #5678 at /00. The byte immediate of B0 34 stays /80 even with
// a relocation at its offset, and a direct address stays /10.
const RelocCase kRelocs[] = {
    {"B8 34 12", {}, 1, "#1234/00", 0x101},
    {"B8 34 12", {0x101}, 1, "#1234/01", 0x101},
    {"B0 34", {0x101}, 1, "#0034/80", 0x101},
    {"C7 06 34 12 78 56", {0x104}, 1, "#5678/01", 0x104},
    {"C7 06 34 12 78 56", {0x102}, 1, "#5678/00", 0x104},
    {"C7 06 34 12 78 56", {0x102}, 0, "[1234]/10", 0x102},
    {"81 C3 34 12", {0x102}, 1, "#1234/01", 0x102},
    {"9A 34 12 78 56", {0x103}, 0, "fproc:5678:1234/02", 0x101},
    {"9A 34 12 78 56", {0x101, 0x103}, 0, "fproc:5678:1234/03", 0x101},
    {"EA 34 12 78 56", {0x101}, 0, "far:5678:1234/01", 0x101},
    {"8B 46 FC", {}, 1, "[BP+FFFC]/70", 0x102},
};

TEST(DecoderOperands, ImmediatesOnRelocatedWordsAreMarked) {
    for (const RelocCase& c : kRelocs) {
        SCOPED_TRACE(c.bytes);
        setup(kLast, 3, dsx::FT_EXE);
        // Relocations are registered after setup, which starts a fresh run, and before decode,
        // whose marks depend on them.
        for (std::uint16_t off : c.relocs) dsx::relocdef(off, kSeg);
        const Decoded d = decode(hex(c.bytes));
        ASSERT_EQ(d.rc, 0);
        EXPECT_EQ(describe(d.rec, c.op), c.text);
        EXPECT_EQ(d.rec.operand[c.op].op.mem.loc, dsx::num::make(kSeg, c.loc));
    }
}

TEST(DecoderOperands, DefaultSegmentOfEachAddressForm) {
    setup(kLast);
    dsx::clear_asmcmd();
    // Indexed by r_m for the forms with a displacement: 2, 3 and 6 use BP and default to the stack
    // segment.
    const std::uint16_t with_disp[8] = {dsx::R_DS, dsx::R_DS, dsx::R_SS, dsx::R_SS,
                                        dsx::R_DS, dsx::R_DS, dsx::R_SS, dsx::R_DS};
    for (unsigned r_m = 0; r_m < 8; ++r_m) {
        EXPECT_EQ(dsx::default_segreg(1, r_m), with_disp[r_m]) << r_m;
        EXPECT_EQ(dsx::default_segreg(2, r_m), with_disp[r_m]) << r_m;
        // With a first argument of 0, r_m 6 is a direct address instead of BP, so its default is
        // DS.
        EXPECT_EQ(dsx::default_segreg(0, r_m), r_m == 6 ? dsx::R_DS : with_disp[r_m]) << r_m;
    }
    EXPECT_EQ(dsx::effective_segreg(dsx::R_SS), dsx::R_SS);
    // An override in the current record replaces the default.
    dsx::asmcmd_ptr->seg = dsx::R_ES;
    EXPECT_EQ(dsx::effective_segreg(dsx::R_SS), dsx::R_ES);
}

TEST(DecoderOperands, RegisterEncodingsAndNames) {
    const char* by_encoding[16] = {"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH",
                                   "AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI"};
    for (unsigned i = 0; i < 16; ++i) EXPECT_STREQ(dsx::getreg(dsx::ConvRegCode(i)), by_encoding[i]) << i;
    const char* segs[4] = {"ES", "CS", "SS", "DS"};
    for (unsigned i = 0; i < 4; ++i) EXPECT_STREQ(dsx::getreg(dsx::ConvSegCode(i)), segs[i]) << i;
    // The codes themselves are shared with register tracking.
    EXPECT_EQ(dsx::ConvRegCode(0), 24);
    EXPECT_EQ(dsx::ConvRegCode(4), 40);
    EXPECT_EQ(dsx::ConvRegCode(11), 9);
    EXPECT_EQ(dsx::ConvSegCode(3), 0);
    // Codes 12 and 44 name no register and give a placeholder text rather than an internal error.
    EXPECT_STREQ(dsx::getreg(12), "??reg??");
    EXPECT_STREQ(dsx::getreg(44), "??reg??");
}

TEST(DecoderOperands, NumberTexts) {
    // Values below 10 stay plain digits; larger ones are hexadecimal with an h, and a 0 goes in
    // front when the first digit is a letter: 10 gives 0Ah, 0x1F gives 1Fh.
    const std::pair<std::uint16_t, const char*> unsigned_cases[] = {
        {0, "0"}, {9, "9"}, {10, "0Ah"}, {0x1F, "1Fh"}, {0xA0, "0A0h"}, {0x100, "100h"}, {0xFFFF, "0FFFFh"},
    };
    for (const auto& [v, text] : unsigned_cases) EXPECT_STREQ(dsx::getnum(v), text) << v;
    // The sign is shown even for zero, and -32768 has to come out as -8000h although its magnitude
    // does not fit a signed 16-bit value.
    const std::pair<std::int16_t, const char*> signed_cases[] = {
        {-4, "-4"}, {16, "+10h"}, {-256, "-100h"}, {-32768, "-8000h"}, {0, "+0"}, {-10, "-0Ah"}, {0x7FFF, "+7FFFh"},
    };
    for (const auto& [v, text] : signed_cases) EXPECT_STREQ(dsx::getsgnnum(v), text) << v;
}

using kvtest::internal_error;

TEST(DecoderOperands, OutOfRangeCodesAreInternalErrors) {
    setup(kLast);
    dsx::clear_asmcmd();
    // 16 and 4 are the first values past the sixteen registers and the four segment registers.
    EXPECT_EQ(internal_error([] { dsx::ConvRegCode(16); }), "INTERNAL ERROR: At ConvRegCode(): code = 16");
    EXPECT_EQ(internal_error([] { dsx::ConvSegCode(4); }), "INTERNAL ERROR: At ConvSegCode(): code = 4");
    EXPECT_EQ(internal_error([] { dsx::getdisp(0, 16); }), "INTERNAL ERROR: At getdisp(): wb = 16");
    EXPECT_EQ(internal_error([] {
                  dsx::asmcmd_ptr->operand[1].mode = 10;
                  dsx::ismemory(1);
              }),
              "INTERNAL ERROR: At ismemory(): opmode = 10");
}

}  // namespace

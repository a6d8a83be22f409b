// Operands written with the names the variable naming gives: variables,
// named constants and offsets, and what a name does to the fixup.
#include <gtest/gtest.h>

#include <string>

#include "dsx/dsx.h"
#include "dsx/main.h"
#include "dsx/reloc.h"
#include "dsx/uasmtext.h"
#include "render_context.h"

namespace {

using namespace rendertest;
using dsx::NAME_CONST;
using dsx::NAME_NONE;
using dsx::NAME_VAR;

struct NamedCase {
    const char* bytes;
    int op;
    const char* name;
    int kind;
    const char* text;  // the operand as written
    int fixup;         // the record's fixup afterwards
};

const NamedCase kNamed[] = {
    // Variables and constants as direct addresses.
    {"A1 34 12", 1, "var1_1234", NAME_VAR, "Word Ptr var1_1234", 0},
    {"26 A1 34 12", 1, "var1_1234", NAME_VAR, "Word Ptr ES:var1_1234", 0},
    {"3E A1 34 12", 1, "var1_1234", NAME_VAR, "Word Ptr DS:var1_1234", 1},
    {"A1 34 12", 1, "data_1234", NAME_CONST, "Word Ptr DS:data_1234", 0},
    {"26 A1 34 12", 1, "data_1234", NAME_CONST, "Word Ptr ES:data_1234", 0},
    {"A1 34 12", 1, nullptr, NAME_VAR, "Word Ptr DS:[ 1234h ]", 0},
    // Indexed: a variable or constant stands before the brackets; byte
    // displacements and BP alone keep their signed number.
    {"8B 87 34 12", 1, "var1_1234", NAME_VAR, "Word Ptr var1_1234[BX]", 0},
    {"8B 87 34 12", 1, "data_1234", NAME_CONST, "Word Ptr data_1234[BX]", 0},
    {"8B 00", 1, "data_0", NAME_CONST, "Word Ptr [BX+SI]", 0},
    {"8B 47 04", 1, "data_4", NAME_CONST, "Word Ptr [BX+4]", 0},
    {"8B 86 34 12", 1, "data_1234", NAME_CONST, "Word Ptr [BP+1234h]", 0},
    // A variable is a relocatable offset, always two bytes; a small
    // constant is assembled as a byte displacement.
    {"8B 87 10 00", 1, "var1_10", NAME_VAR, "Word Ptr var1_10[BX]", 0},
    {"8B 87 10 00", 1, "data_10", NAME_CONST, "Word Ptr data_10[BX]", 1},
    // Immediates: an offset name, and the sign-extension padding it makes
    // needless; "0" is a number and keeps it.
    {"B8 34 12", 1, "offset var1_1234", NAME_NONE, "offset var1_1234", 0},
    {"81 C3 05 00", 1, "offset loc_3", NAME_NONE, "offset loc_3", 0},
    {"81 C3 00 00", 1, "0", NAME_NONE, "0", 1},
    // A byte immediate or an implied shift count cannot be an offset.
    {"83 C3 05", 1, "offset loc_3", NAME_NONE, "+5", 0},
    {"B0 41", 1, "offset var1_41", NAME_NONE, "41h", 0},
    {"D1 E0", 1, "offset var1_1", NAME_NONE, "1", 0},
    // Registers take no name.
    {"8B 07", 0, "var1_0", NAME_VAR, "AX", 0},
};

TEST(NamedOperand, Written) {
    for (const NamedCase& c : kNamed) {
        setup(500, dsx::OUT_ASM);
        ASSERT_TRUE(decode(hex(c.bytes))) << c.bytes;
        const dsx::Asmcmd& a = *dsx::asmcmd_ptr;
        dsx::outputop_named(c.op, a.size, dsx::OpName{c.name, c.kind});
        EXPECT_EQ(captured(), c.text) << c.bytes << " named " << (c.name ? c.name : "(none)");
        EXPECT_EQ(a.fixup, c.fixup) << c.bytes;
    }
}

TEST(NamedOperand, OffsetNameCancelsTheSignExtensionFixup) {
    setup(500, dsx::OUT_ASM);
    ASSERT_TRUE(decode(hex("81 C3 05 00")));
    ASSERT_EQ(dsx::asmcmd_ptr->fixup_typ, dsx::FIX_SIGNEXT);
    dsx::outputop_named(1, dsx::SZ_WORD, dsx::OpName{"offset loc_3", NAME_NONE});
    EXPECT_EQ(dsx::asmcmd_ptr->fixup_typ, 0);
    EXPECT_EQ(dsx::asmcmd_ptr->fixup, 0);
}

TEST(NamedOperand, SegmentWordKeepsTheSegmentName) {
    setup(500, dsx::OUT_ASM);
    dsx::relocdef(kOrg + 1, kSeg);
    ASSERT_TRUE(decode(hex("B8 10 10")));
    dsx::outputop_named(1, dsx::SZ_WORD, dsx::OpName{"offset var1_1010", NAME_NONE});
    EXPECT_EQ(captured(), "CODE_SEG_1");
}

}  // namespace

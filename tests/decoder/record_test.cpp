// The record ring, the half-break commands, the mnemonic table and the
// in-use check.
#include <gtest/gtest.h>

#include <string>

#include "decode_context.h"
#include "dsx/dsx.h"

namespace {

using namespace dectest;

void decode_next(const char* bytes) {
    // An ASSERT here returns from this helper alone; the calling test carries on.
    ASSERT_EQ(decode(hex(bytes)).rc, 0);
    // Moves on so that the record just filled becomes the previous one, which last_asmcmd reports.
    dsx::next_asmcmd();
}

TEST(DecoderRing, LastCommandIsThePreviousRecord) {
    setup(kLast);
    dsx::reset_asmcmd();
    // -1 stands for no previous instruction.
    EXPECT_EQ(dsx::last_asmcmd(), -1);
    decode_next("90");
    EXPECT_EQ(dsx::last_asmcmd(), dsx::CMD_NOP);
    decode_next("E8 00 00");
    EXPECT_EQ(dsx::last_asmcmd(), dsx::CMD_CALL);
    decode_next("C3");
    EXPECT_EQ(dsx::last_asmcmd(), dsx::CMD_RETN);
    EXPECT_EQ(dsx::asmcmd_cnt, 2);
    // A reset forgets the previous instruction though the records keep it.
    dsx::reset_asmcmd();
    EXPECT_EQ(dsx::last_asmcmd(), -1);
    EXPECT_EQ(dsx::asmcmd_ptr, &dsx::asmcmd[0]);
}

TEST(DecoderRing, NextRecordIsMarkedFree) {
    setup(kLast);
    // Both records start in use, so a cleared dbg shows which one next_asmcmd freed. The ring has
    // two records: the second step wraps from 1 back to 0.
    dsx::asmcmd[0].dbg = dsx::asmcmd[1].dbg = 1;
    dsx::reset_asmcmd();
    dsx::next_asmcmd();
    EXPECT_EQ(dsx::asmcmd_ptr, &dsx::asmcmd[1]);
    EXPECT_EQ(dsx::asmcmd[1].dbg, 0);
    EXPECT_EQ(dsx::asmcmd[0].dbg, 1);
    dsx::next_asmcmd();
    EXPECT_EQ(dsx::asmcmd_ptr, &dsx::asmcmd[0]);
    EXPECT_EQ(dsx::asmcmd[0].dbg, 0);
}

TEST(DecoderRing, HalfBreaksAreCallAndInto) {
    // Starts at -1 because last_asmcmd can return that value.
    for (int code = -1; code <= dsx::CMD_ESC + 1; ++code)
        EXPECT_EQ(dsx::cmd_half_brk(code), code == dsx::CMD_CALL || code == dsx::CMD_INTO) << code;
}

TEST(DecoderRing, MnemonicTable) {
    EXPECT_EQ(dsx::cmd_mnemonic(dsx::CMD_INC), "inc");
    EXPECT_EQ(dsx::cmd_mnemonic(dsx::CMD_LODSW), "lodsw");
    EXPECT_EQ(dsx::cmd_mnemonic(dsx::CMD_JNBE), "jnbe");
    EXPECT_EQ(dsx::cmd_mnemonic(dsx::CMD_ESC), "esc");
    for (int unused : {-1, 0, 20, 30, 45, 74, 105}) EXPECT_EQ(dsx::cmd_mnemonic(unused), "??cmd??") << unused;
}

TEST(DecoderRingDeathTest, DecodingIntoAFreeRecordAborts) {
    // The threadsafe style runs the statement in a newly started process, so setup is done inside
    // it. Clearing dbg marks the record free, which is what trips the assertion.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            setup(kLast);
            dsx::asmcmd_ptr->dbg = 0;
            dsx::opcode[0].b = 0x90;
            dsx::disasm1();
        },
        "Assertion failed: \\(\\(\\*asmcmd_ptr\\)\\.dbg\\), file dsx, line 49");
}

}  // namespace

// The register, stack and segment-assume model: reading and writing the
// register cells, the value stack ring, the assumptions and the state at
// the start of a segment walk.
#include <gtest/gtest.h>

#include "support/testutil.h"

#include "common/hostexit.h"
#include "dsx/dsx.h"
#include "dsx/dsxtab.h"
#include "eval/eval_context.h"

namespace {

using dsx::num;
using evaltest::kOther;
using evaltest::kPsp;
using evaltest::kSeg;
using evaltest::kStack;
using evaltest::reg;

// Two different places, so that a case with two writes shows which of them a later read reports.
const num kAt1 = num::make(kSeg, 0x111);
const num kAt2 = num::make(kSeg, 0x222);

struct Write {
    std::uint16_t reg, value;
    std::uint8_t prob, flg;
    num loc;
};

// The writes are made in order, then one register is read once; the last four fields are what that
// read must give.
struct ReadCase {
    const char* name;
    std::vector<Write> writes;
    std::uint16_t read;
    std::uint16_t value;
    std::uint8_t prob, flg;
    num loc;
};

// A word takes its place from the latest write to either half and is certain only if both halves
// are. BX written uncertain as 1234h, then BL certain as 56h, reads 1256h with prob 0 and kAt2,
// because the 12h is still uncertain. A byte is sign-extended when read: 80h gives FF80h, 7Fh
// gives 007Fh.
TEST(EvalModel, RegistersReadBackByTheirCodes) {
    const ReadCase cases[] = {
        {"AL 80h reads sign-extended", {{dsx::R_AL, 0x80, 1, 0, kAt1}}, dsx::R_AL, 0xFF80, 1, 0, kAt1},
        {"AH 7Fh reads as is", {{dsx::R_AH, 0x7F, 1, 0, kAt1}}, dsx::R_AH, 0x007F, 1, 0, kAt1},
        {"AX from its halves", {{dsx::R_AL, 0x34, 1, 0, kAt1}, {dsx::R_AH, 0x12, 1, 0, kAt2}}, dsx::R_AX, 0x1234, 1, 0,
         kAt2},
        {"AX certain only with both halves", {{dsx::R_BX, 0x1234, 0, 0, kAt1}, {dsx::R_BL, 0x56, 1, 0, kAt2}},
         dsx::R_BX, 0x1256, 0, 0, kAt2},
        {"a byte keeps its own certainty", {{dsx::R_CX, 0x1234, 0, 0, kAt1}, {dsx::R_CH, 0x99, 1, 0, kAt2}},
         dsx::R_CL, 0x0034, 0, 0, kAt1},
        {"the word keeps the segment mark", {{dsx::R_DX, 0x2000, 1, 1, kAt1}}, dsx::R_DX, 0x2000, 1, 1, kAt1},
        {"a byte reads without the mark", {{dsx::R_DX, 0x2000, 1, 1, kAt1}}, dsx::R_DH, 0x0020, 1, 0, kAt1},
        {"writing a byte clears the mark", {{dsx::R_DX, 0x2000, 1, 1, kAt1}, {dsx::R_DL, 1, 1, 0, kAt2}}, dsx::R_DX,
         0x2001, 1, 0, kAt2},
        {"SI with its low certainty", {{dsx::R_SI, 0xABCD, 1, 0, kAt1}}, dsx::R_SI, 0xABCD, 1, 0, kAt1},
        {"ES with its mark", {{dsx::R_ES, kOther, 1, 1, kAt1}}, dsx::R_ES, kOther, 1, 1, kAt1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts the model anew, so registers written by one case cannot satisfy the
        // next.
        evaltest::start(dsx::SEG_CODE | dsx::SEG_COM);
        for (const Write& w : c.writes) dsx::setregval(w.reg, w.value, w.prob, w.flg, w.loc);
        const auto r = reg(c.read);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.vi.prob, c.prob);
        EXPECT_EQ(r.vi.flg, c.flg);
        EXPECT_EQ(r.vi.loc, c.loc);
    }
}

using kvtest::internal_error;

// The register messages give the code as four hex digits (12 is 000C), while the AssumeThat
// message is decimal (1234h is 4660).
TEST(EvalModel, UnknownRegisterCodesAreInternalErrors) {
    evaltest::start(dsx::SEG_CODE | dsx::SEG_COM);
    EXPECT_EQ(internal_error([] { (void)reg(12); }), "INTERNAL ERROR: getregval: reg = 000C. should not get here");
    EXPECT_EQ(internal_error([] { dsx::setregval(0x2C, 0, 0, 0, {}); }),
              "INTERNAL ERROR: setregval: reg = 002C. should not get here");
    const std::string assume_error = internal_error([] { dsx::AssumeThat(4, 0x1234); });
    // rfind from position 0 compares the beginning only; what follows the closing bracket and
    // blank is left open.
    EXPECT_EQ(assume_error.rfind("INTERNAL ERROR: At AssumeThat(4,4660) ", 0), 0u) << assume_error;
}

TEST(EvalModel, TheStackRingHoldsTheLastFiveValues) {
    evaltest::start(dsx::SEG_CODE | dsx::SEG_COM);
    // Six pushes into five slots lose the value 1. Only the last push carries the segment mark,
    // which shows that the mark travels with its value.
    for (std::uint16_t i = 1; i <= 6; ++i) dsx::eval_push(i, 1, i == 6 ? 1 : 0, num::make(kSeg, i));
    for (std::uint16_t want = 6; want >= 2; --want) {
        dsx::valinfo vi;
        EXPECT_EQ(dsx::eval_pop(vi), want);
        EXPECT_EQ(vi.prob, 1);
        EXPECT_EQ(vi.flg, want == 6 ? 1 : 0);
        EXPECT_EQ(vi.loc, num::make(kSeg, want));
    }
    // A pop from the empty ring reports the address of the current instruction as the place, so
    // that address must differ from the kAt1 already in vi.
    dsx::asmcmd_ptr->adr = kAt2;
    // Starts with everything set, so the zeros expected below must have been written by the pop.
    dsx::valinfo vi{1, 1, kAt1};
    EXPECT_EQ(dsx::eval_pop(vi), 0);  // the oldest value was dropped
    EXPECT_EQ(vi.prob, 0);
    EXPECT_EQ(vi.flg, 0);
    EXPECT_EQ(vi.loc, kAt2);
    // Without the reset the next pop would return this 7.
    dsx::eval_push(7, 1, 0, kAt1);
    dsx::reset_stack();
    EXPECT_EQ(dsx::eval_pop(vi), 0);
}

struct AssumeCase {
    const char* name;
    std::uint16_t flags;  // of the segment walk
    std::uint16_t reg, value;
    std::uint8_t prob, flg;
    std::uint16_t assumed;  // afterwards
    bool changed;
    bool other_data;  // kOther marked DATA
};

// A segment register is assumed to hold a segment only if the value is both certain and marked;
// otherwise the assumption becomes "nothing". A change is flagged only when the result differs
// from the assumption before: an uncertain DS changes it in a COM, which starts with DS assumed as
// kSeg, but not in an EXE, which starts with "nothing". DS alone marks its segment DATA.
TEST(EvalModel, SegmentRegistersSetTheirAssumption) {
    const std::uint16_t com = dsx::SEG_CODE | dsx::SEG_COM, exe = dsx::SEG_CODE | dsx::SEG_START;
    const AssumeCase cases[] = {
        {"DS to a program segment", exe, dsx::R_DS, kOther, 1, 1, kOther, true, true},
        {"ES to a program segment", exe, dsx::R_ES, kOther, 1, 1, kOther, true, false},
        {"DS uncertain after a segment", com, dsx::R_DS, kOther, 0, 1, dsx::kAssumeNothing, true, false},
        {"DS uncertain after nothing", exe, dsx::R_DS, kOther, 0, 1, dsx::kAssumeNothing, false, false},
        {"DS to a plain number", com, dsx::R_DS, kOther, 1, 0, dsx::kAssumeNothing, true, false},
        {"DS to the segment it holds", com, dsx::R_DS, kSeg, 1, 1, kSeg, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case marks kOther as DATA and the second expects it unmarked, so the segment
        // flags have to be fresh for each case.
        evaltest::start(c.flags);
        // A change flag still set from the start would make the cases without a change fail.
        dsx::AssumeVec[c.reg].flg = 0;  // as the full assume line leaves it
        dsx::setregval(c.reg, c.value, c.prob, c.flg, kAt1);
        EXPECT_EQ(dsx::LastSegReg, c.reg);
        EXPECT_EQ(dsx::AssumeVec[c.reg].seg, c.assumed);
        EXPECT_EQ(dsx::AssumeVec[c.reg].flg, c.changed ? 1 : 0);
        EXPECT_EQ((dsx::segfind(kOther)->flg & dsx::SEG_DATA) != 0, c.other_data);
        EXPECT_EQ(dsx::getsegval(c.reg), c.value);
        // Certainty counts here only for a marked value: a plain number written with prob 1 still
        // gives 0, although getsegval returns the number.
        EXPECT_EQ(dsx::getsegprob(c.reg), c.flg == 1 ? c.prob : 0);
    }
}

TEST(EvalModel, AssumeSetGivesACertainSegmentValue) {
    evaltest::start(dsx::SEG_CODE | dsx::SEG_START);
    // The second argument becomes the register's value and the third its assumption; the ES call
    // below gives them different values.
    dsx::AssumeSet(dsx::R_DS, kOther, kOther, kAt1);
    EXPECT_EQ(dsx::AssumeVec[dsx::R_DS].seg, kOther);
    EXPECT_EQ(dsx::getsegprob(dsx::R_DS), 1);
    EXPECT_NE(dsx::segfind(kOther)->flg & dsx::SEG_DATA, 0);
    dsx::AssumeSet(dsx::R_ES, 0x1234, dsx::kAssumeNothing, kAt1);
    EXPECT_EQ(dsx::AssumeVec[dsx::R_ES].seg, dsx::kAssumeNothing);
    EXPECT_EQ(dsx::getsegval(dsx::R_ES), 0x1234);
    EXPECT_EQ(dsx::getsegprob(dsx::R_ES), 0);  // certain, but not a program segment
}

struct StartCase {
    const char* name;
    std::uint16_t flags;
    std::uint16_t value[4];     // DS, ES, SS, CS
    std::uint16_t assumed[4];
};

// Value and assumption are separate: at the start of an EXE, DS and ES certainly hold kPsp, yet
// both are assumed "nothing".
TEST(EvalModel, TheWalkOfASegmentStartsFromItsSegmentRegisters) {
    constexpr std::uint16_t N = dsx::kAssumeNothing;
    const StartCase cases[] = {
        {"COM", dsx::SEG_CODE | dsx::SEG_COM | dsx::SEG_START, {kSeg, kSeg, kSeg, kSeg}, {kSeg, kSeg, kSeg, kSeg}},
        {"EXE start segment", dsx::SEG_CODE | dsx::SEG_START, {kPsp, kPsp, kStack, kSeg}, {N, N, kStack, kSeg}},
        {"EXE code segment", dsx::SEG_CODE, {0, 0, kStack, kSeg}, {N, N, kStack, kSeg}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        evaltest::start(c.flags);
        // The index serves as register code, as index into AssumeVec and as column of both arrays,
        // so the columns must keep the order DS, ES, SS, CS.
        for (std::uint16_t r = 0; r < 4; ++r) {
            EXPECT_EQ(reg(r).value, c.value[r]) << r;
            EXPECT_EQ(reg(r).vi.prob, 1) << r;
            EXPECT_EQ(dsx::AssumeVec[r].seg, c.assumed[r]) << r;
        }
        EXPECT_EQ(reg(dsx::R_AX).vi.prob, 0);
        // Filling the registers at the start does not count as an instruction that wrote a segment
        // register.
        EXPECT_EQ(dsx::LastSegReg, dsx::kNoSegReg);
        // Being where a walk starts does not make a segment a data segment.
        EXPECT_EQ(dsx::cur_seg.s.flg & dsx::SEG_DATA, 0);
    }
}

TEST(EvalModel, AnotherSegmentKeepsTheAssumptionsOfSSAndES) {
    evaltest::start(dsx::SEG_CODE | dsx::SEG_START);
    // This and the next two lines leave an assumption, a register value and a stack entry behind,
    // to show which of them outlive the change of segment.
    dsx::setregval(dsx::R_ES, kOther, 1, 1, kAt1);
    dsx::setregval(dsx::R_AX, 5, 1, 0, kAt1);
    dsx::eval_push(1, 1, 0, kAt1);
    // Called without a new start, so the walk begins on top of the state just made. CS and DS are
    // then assumed to be the new segment.
    dsx::startSegment(kOther, dsx::SEG_UNKNOWN, num::make(kOther, 0));
    EXPECT_EQ(dsx::AssumeVec[dsx::R_CS].seg, kOther);
    EXPECT_EQ(dsx::AssumeVec[dsx::R_DS].seg, kOther);
    EXPECT_EQ(dsx::AssumeVec[dsx::R_SS].seg, kStack);
    EXPECT_EQ(dsx::AssumeVec[dsx::R_ES].seg, kOther);
    EXPECT_EQ(dsx::getsegprob(dsx::R_DS), 1);
    EXPECT_EQ(dsx::getsegprob(dsx::R_ES), 0);  // the cell is cleared
    EXPECT_EQ(reg(dsx::R_AX).value, 0);
    dsx::valinfo vi;
    dsx::eval_pop(vi);
    EXPECT_EQ(vi.prob, 0);  // the ring is empty
    // DS is assumed to be kOther by now, but unlike a write to DS or AssumeSet, the start of a
    // walk leaves the DATA flag alone.
    EXPECT_EQ(dsx::segfind(kOther)->flg & dsx::SEG_DATA, 0);
}

}  // namespace

/*
 * Sets up the state the evaluator needs and drives it one instruction at a time. start opens a
 * fresh context; poke may then change the image, and run decodes, evaluates and steps on by each
 * decoded length. Each run begins at kOrg again but keeps the registers, so later runs build on
 * earlier ones.
 */
#include "eval/eval_context.h"

#include <gtest/gtest.h>

#include "dsx/dsxtab.h"
#include "dsx/file.h"
#include "dsx/pass.h"

namespace evaltest {

namespace {
std::uint16_t break_of_last = 0;
}

void start(std::uint16_t flags, bool last_pass) {
    const std::uint8_t ftype = (flags & dsx::SEG_COM) ? dsx::FT_COM : dsx::FT_EXE;
    dectest::setup(last_pass ? kPasses : 2, kPasses, ftype);
    dsx::eval_reset();
    dsx::segdef(kOther, dsx::SEG_UNKNOWN);
    dsx::segdef(kStack, dsx::SEG_STACK);
    dsx::psp_seg = kPsp;
    dsx::stack_seg = (flags & dsx::SEG_COM) ? kSeg : kStack;
    dsx::cur_seg.s.flg = flags;
    dsx::startSegment(kSeg, flags, dsx::num::make(kSeg, 0));
}

std::vector<dsx::num> run(const std::vector<std::string>& code) {
    std::vector<dsx::num> at;
    std::uint16_t off = kOrg;
    for (const std::string& text : code) {
        const dectest::Decoded d = dectest::decode(dectest::hex(text), off);
        EXPECT_EQ(d.rc, 0) << text;
        // Without a decoded length the next offset is unknown, so the rest is dropped.
        if (d.rc != 0) break;
        at.push_back(d.rec.adr);
        dsx::evalcmd();
        break_of_last = d.breakflg;
        // The cast keeps the offset within 16 bits.
        off = static_cast<std::uint16_t>(off + d.len);
    }
    return at;
}

std::uint16_t last_break() { return break_of_last; }

void poke(std::uint16_t off, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        *dsx::mem_at(dsx::num::make(kSeg, static_cast<std::uint16_t>(off + i))) = bytes[i];
}

Reg reg(std::uint16_t code) {
    Reg r{};
    r.value = dsx::getregval(code, r.vi);
    return r;
}

}  // namespace evaltest

// Register value tracking: the register cells, the value stack and the
// segment assumptions, with their read, write and print operations. The
// pass driver resets the model at every segment start (startSegment); the
// instruction evaluation (evalasm.cpp) changes it through setregval and the
// stack operations; the decoder reads the segment values of memory operands
// (getsegval, getsegprob); on the last pass the assumptions are written.
#include "dsx/eval.h"

#include "dsx/dsx.h"
#include "dsx/dsxscr.h"
#include "dsx/dsxtab.h"
#include "dsx/file.h"
#include "dsx/main.h"
#include "dsx/ops.h"
#include "dsx/output.h"

namespace dsx {

Regval regval[kRegCells];
valstack val_stack[kValStack];
int SP_top = 0;
int SP_bottom = 0;
assume AssumeVec[4];
std::uint16_t LastSegReg = kNoSegReg;

std::uint16_t values[2];
valinfo val_info[2];
num EffAddrLoc;

namespace {

// The fill characters of the lines above and below an assumption block.
constexpr std::uint8_t kFillAbove = 0xDF, kFillBelow = 0xDC;

// The order of the registers in the full assumption line.
constexpr std::uint16_t kAssumeOrder[4] = {R_CS, R_DS, R_SS, R_ES};

bool is_word_reg(std::uint16_t reg) { return reg >= R_AX && reg <= R_DX; }
bool is_low_byte(std::uint16_t reg) { return reg >= R_AL && reg <= R_DL; }
bool is_high_byte(std::uint16_t reg) { return reg >= R_AH && reg <= R_DH; }

std::uint16_t sign_extend(std::uint8_t b) { return static_cast<std::uint16_t>(static_cast<std::int8_t>(b)); }

int ring_next(int i) { return i + 1 == kValStack ? 0 : i + 1; }
int ring_prev(int i) { return i == 0 ? kValStack - 1 : i - 1; }

// Records an assumption and marks it changed when it differs.
void record_assume(std::uint16_t reg, std::uint16_t seg) {
    if (AssumeVec[reg].seg == seg) return;
    AssumeVec[reg].seg = seg;
    AssumeVec[reg].flg = 1;
}

// A segment register's certain value at the start of a walk, with the
// program segment assumed in it (or kAssumeNothing) and its segment mark.
// Being where a walk starts says nothing about whether DS
// is made to point at a segment, so no segment is marked DATA here.
void start_reg(std::uint16_t reg, std::uint16_t val, std::uint16_t assumed, std::uint8_t flg, num loc) {
    record_assume(reg, assumed);
    Regval& c = regval[reg];
    c.v.w = val;
    c.flg = flg;
    c.prob[V_LO] = 1;
    c.loc[V_LO] = loc;
}

void start_assume(std::uint16_t reg, std::uint16_t seg, num loc) { start_reg(reg, seg, seg, 1, loc); }
void start_plain(std::uint16_t reg, std::uint16_t val, num loc) { start_reg(reg, val, kAssumeNothing, 0, loc); }

void start_code_segment(std::uint16_t seg, std::uint16_t flags, num start) {
    start_assume(R_CS, seg, start);
    if (flags & SEG_COM) {
        for (std::uint16_t reg : {R_DS, R_SS, R_ES}) start_assume(reg, seg, start);
        return;
    }
    start_assume(R_SS, stack_seg, start);
    const std::uint16_t ds = (flags & SEG_START) ? psp_seg : 0;
    start_plain(R_DS, ds, start);
    start_plain(R_ES, ds, start);
}

}  // namespace

void eval_reset() {
    for (Regval& c : regval) c = Regval{};
    reset_stack();
    for (valstack& e : val_stack) e = valstack{};
    for (assume& a : AssumeVec) a = assume{0, kAssumeNothing};
    LastSegReg = kNoSegReg;
    for (std::uint16_t& v : values) v = 0;
    for (valinfo& vi : val_info) vi = valinfo{};
    EffAddrLoc = num{};
}

std::uint16_t getregval_byte(std::uint16_t reg, valinfo& vi) {
    if (is_low_byte(reg) || is_high_byte(reg)) {
        const Regval& c = regval[reg & 0x0F];
        const int half = is_low_byte(reg) ? V_LO : V_HI;
        vi = valinfo{0, c.prob[half], c.loc[half]};
        return sign_extend(c.v.b(half));
    }
    fatal(0, "getregval: reg = %Np. should not get here", reg);
}

void setregval(std::uint16_t reg, std::uint16_t val, std::uint8_t prob, std::uint8_t flg, num loc) {
    if (is_word_reg(reg)) {
        Regval& c = regval[reg];
        c.v.w = val;
        c.prob[V_LO] = c.prob[V_HI] = prob;
        c.flg = flg;
        c.loc[V_LO] = c.loc[V_HI] = c.loc[V_WORD] = loc;
        return;
    }
    if (reg <= R_BP) {
        Regval& c = regval[reg];
        c.v.w = val;
        c.prob[V_LO] = prob;
        c.flg = flg;
        c.loc[V_LO] = loc;
        if (reg <= R_CS) {
            AssumeThat(reg, flg == 1 && prob == 1 ? val : kAssumeNothing);
            LastSegReg = reg;
        }
        return;
    }
    if (is_low_byte(reg) || is_high_byte(reg)) {
        Regval& c = regval[reg & 0x0F];
        const int half = is_low_byte(reg) ? V_LO : V_HI;
        c.v.set_b(half, static_cast<std::uint8_t>(val));
        c.prob[half] = prob;
        c.loc[half] = c.loc[V_WORD] = loc;
        c.flg = 0;
        return;
    }
    fatal(0, "setregval: reg = %Np. should not get here", reg);
}

std::uint16_t getsegval(std::uint16_t reg) { return reg <= R_CS ? regval[reg].v.w : 0; }

std::uint8_t getsegprob(std::uint16_t reg) {
    if (reg > R_CS) return 0;
    const Regval& c = regval[reg];
    return c.flg == 1 ? c.prob[V_LO] : 0;
}

void eval_push(std::uint16_t val, std::uint8_t prob, std::uint8_t flg, num loc) {
    val_stack[SP_top] = valstack{valinfo{flg, prob, loc}, val};
    SP_top = ring_next(SP_top);
    if (SP_top == SP_bottom) SP_bottom = ring_next(SP_bottom);
}

std::uint16_t eval_pop(valinfo& vi) {
    if (SP_top == SP_bottom) {
        vi = valinfo{0, 0, asmcmd_ptr->adr};
        return 0;
    }
    SP_top = ring_prev(SP_top);
    vi = val_stack[SP_top].vi;
    return val_stack[SP_top].val;
}

void reset_stack() { SP_top = SP_bottom = 0; }

void AssumeThat(std::uint16_t reg, std::uint16_t seg) {
    if (reg > R_CS) fatal(0, "At AssumeThat(%d,%d) %d '%s'", reg, seg, __LINE__, __FILE_NAME__);
    record_assume(reg, seg);
    if (reg == R_DS && seg != kAssumeNothing) segsettyp(seg, SEG_DATA);
}

void AssumeSet(std::uint16_t reg, std::uint16_t val, std::uint16_t seg, num loc) {
    AssumeThat(reg, seg);
    Regval& c = regval[reg];
    c.v.w = val;
    c.flg = seg != kAssumeNothing ? 1 : 0;
    c.prob[V_LO] = 1;
    c.loc[V_LO] = loc;
}

void startSegment(std::uint16_t seg, std::uint16_t flags, num start) {
    for (Regval& c : regval) c = Regval{};
    reset_stack();
    if (flags & SEG_CODE) {
        start_code_segment(seg, flags, start);
    } else {
        start_assume(R_CS, seg, start);
        start_assume(R_DS, seg, start);
    }
    LastSegReg = kNoSegReg;
}

void outputassume(std::uint16_t reg) {
    output("%s:", getreg(reg));
    const std::uint16_t seg = AssumeVec[reg].seg;
    // A value that names no segment of the image (below it) is assumed as nothing.
    output_text(seg == kAssumeNothing || !segfind(seg) ? std::string("nothing") : segmentname(seg));
    AssumeVec[reg].flg = 0;
}

void outputAllAssume() {
    seekassumefield();
    output("%s  ", "assume");
    for (int i = 0; i < 4; ++i) {
        if (i) output_text(", ");
        outputassume(kAssumeOrder[i]);
    }
    outputnl();
}

void handler_entry(num at) {
    setregval(R_DS, 0, 0, 0, at);
    if (is_last_pass())
        AssumePrint();
    else
        LastSegReg = kNoSegReg;
}

void AssumePrint() {
    const std::uint16_t reg = LastSegReg;
    LastSegReg = kNoSegReg;
    if (reg > R_CS || !AssumeVec[reg].flg) return;
    outputnl();
    outputHorLine(seeklablfield, kFillAbove);
    seekassumefield();
    output("%s  ", "assume");
    outputassume(reg);
    outputnl();
    outputHorLine(seeklablfield, kFillBelow);
    outputnl();
}

}  // namespace dsx

// Register value tracking: the model of the processor state along the
// straight line of decoding. It holds the value of every register with its
// certainty, its segment mark and its origin, a short stack of pushed values,
// and the segment assumptions that the listing states in "assume" lines.
// This module reads, writes and prints the model; evalasm.cpp applies each
// decoded instruction to it and holds the decoder's INT 21h hook.
#pragma once

#include <cstdint>

#include "dsx/dsx.h"
#include "dsx/num.h"

namespace dsx {

// --- Register cells ----------------------------------------------------------
using Vflag = std::uint8_t;     // 1: the value is a segment value of the program
using Vprob = std::uint8_t[2];  // certainty of the low and the high byte (1 certain)
using Vloc = num[3];            // origin of the low byte, the high byte, the word

// Indexes of Vprob and Vloc.
constexpr int V_LO = 0, V_HI = 1, V_WORD = 2;

// A 16-bit value with its two bytes, low byte first.
struct Vword {
    std::uint16_t w = 0;
    constexpr std::uint8_t b(int i) const { return static_cast<std::uint8_t>(w >> (8 * i)); }
    constexpr void set_b(int i, std::uint8_t v) {
        const unsigned shift = 8u * static_cast<unsigned>(i);
        w = static_cast<std::uint16_t>((w & ~(0xFFu << shift)) | (static_cast<unsigned>(v) << shift));
    }
};

// One register cell. For the codes 0..7 only the low certainty and the low
// origin are used.
// flg comes after prob: a copy of flg with prob[V_LO] into a valinfo, as
// one two-byte load, would stall on the separate byte stores just made.
struct Regval {
    Vword v;
    Vprob prob = {0, 0};
    Vflag flg = 0;
    Vloc loc = {};
};

// The companion of a value in flight: segment mark, certainty, origin.
struct valinfo {
    std::uint8_t flg = 0;
    std::uint8_t prob = 0;
    num loc;
};

// One entry of the value stack.
struct valstack {
    valinfo vi;
    std::uint16_t val = 0;
};

// A segment assumption: the assumed program segment (kAssumeNothing for
// "nothing") and whether it changed since it was last written.
struct assume {
    std::uint8_t flg = 0;
    std::uint16_t seg = 0;
};

constexpr std::uint16_t kAssumeNothing = 0xFFFF;
constexpr std::uint16_t kNoSegReg = 0xFFFF;  // LastSegReg after an instruction that set none
constexpr int kRegCells = 13;                // indexed by word register code; cell 12 is unused
constexpr int kValStack = 6;                 // ring entries; it holds at most five values

// --- The model -----------------------------------------------------------------
extern Regval regval[kRegCells];
extern valstack val_stack[kValStack];
extern int SP_top;     // the next free entry
extern int SP_bottom;  // the oldest entry
extern assume AssumeVec[4];
extern std::uint16_t LastSegReg;

// The values of the current instruction's operands (index 0 operand 0, 1
// operand 1), and the origin of the effective offset of its memory operand.
extern std::uint16_t values[2];
extern valinfo val_info[2];
extern num EffAddrLoc;

// Puts the whole model back to its state at program start.
void eval_reset();

// The value of a register (byte registers sign-extended) and its companion.
// Inline for the segment, index and word registers, which most operands and
// every indexed address name; the byte registers out of line.
std::uint16_t getregval_byte(std::uint16_t reg, valinfo& vi);
inline std::uint16_t getregval(std::uint16_t reg, valinfo& vi) {
    if (reg <= R_BP) {  // one certainty and one origin for the word
        const Regval& c = regval[reg];
        vi = valinfo{c.flg, c.prob[V_LO], c.loc[V_LO]};
        return c.v.w;
    }
    if (reg >= R_AX && reg <= R_DX) {
        const Regval& c = regval[reg];
        vi = valinfo{c.flg, static_cast<std::uint8_t>(c.prob[V_LO] == 1 && c.prob[V_HI] == 1), c.loc[V_WORD]};
        return c.v.w;
    }
    return getregval_byte(reg, vi);
}

// Sets a register; a segment register also gets its assumption.
void setregval(std::uint16_t reg, std::uint16_t val, std::uint8_t prob, std::uint8_t flg, num loc);

// The value of a segment register, and its certainty as a program segment
// (0 unless its segment mark is set).
std::uint16_t getsegval(std::uint16_t reg);
std::uint8_t getsegprob(std::uint16_t reg);

// The value stack.
void eval_push(std::uint16_t val, std::uint8_t prob, std::uint8_t flg, num loc);
std::uint16_t eval_pop(valinfo& vi);
void reset_stack();

// Assumes a program segment (or kAssumeNothing) for a segment register.
void AssumeThat(std::uint16_t reg, std::uint16_t seg);
// The entry of an interrupt handler at `at`: DS holds whatever the
// interrupted code had, so nothing is known of it (on the last pass the
// assumption block is written at once).
void handler_entry(num at);
// Sets a segment register to a certain value with its assumption.
void AssumeSet(std::uint16_t reg, std::uint16_t val, std::uint16_t seg, num loc);

// The model at the start of a segment walk.
void startSegment(std::uint16_t seg, std::uint16_t flags, num start);

// The assumption texts of the listing: one register, all four at a
// segment's start, and the block after an instruction that changed one.
void outputassume(std::uint16_t reg);
void outputAllAssume();
void AssumePrint();

// Defined in evalasm.cpp: the effect of the current decoded instruction on
// the model, and the decoder's call at an INT 21h.
void evalcmd();
void os_int();

}  // namespace dsx

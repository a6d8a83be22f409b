// An evaluation context for the register-tracking tests: the decoding
// context of the decoder tests with the register model started for its
// segment, and a call that decodes and evaluates a run of instructions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/decode_context.h"
#include "dsx/eval.h"

namespace evaltest {

using dectest::kSeg;
using dectest::kOrg;

// The program segment prefix and the stack segment of the EXE contexts.
constexpr std::uint16_t kPsp = 0x1000;
constexpr std::uint16_t kStack = 0x1050;
// A segment the program knows only from a relocated word.
constexpr std::uint16_t kOther = 0x2000;

// A fresh run of four passes, on the second (neither the data pass nor the
// last) or on the last, whose segment kSeg (beside kOther and kStack) the
// walk has just opened with the segment flags `flags` (SEG_COM: a COM
// program, else an EXE).
constexpr int kPasses = 4;
void start(std::uint16_t flags, bool last_pass = false);

// Decodes and evaluates each instruction (hex text) in turn from kOrg on,
// as the walk does; returns the address of each. An instruction that does
// not decode fails the test.
std::vector<dsx::num> run(const std::vector<std::string>& code);

// The flow break the last instruction of the last run reported.
std::uint16_t last_break();

// Puts bytes into the image at kSeg:off.
void poke(std::uint16_t off, const std::vector<std::uint8_t>& bytes);

// A register as getregval reads it.
struct Reg {
    std::uint16_t value;
    dsx::valinfo vi;
};
Reg reg(std::uint16_t code);

}  // namespace evaltest

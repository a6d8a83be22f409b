// Register value tracking: the model of register and segment-register
// values along the code, the per-instruction evaluation, the segment
// assumptions of the listing, and the DOS-call hook of INT 21h.
#pragma once

#include <cstdint>

#include "dsx/num.h"

namespace dsx {

// The value of a segment register, and its certainty (1 = certain).
std::uint16_t getsegval(std::uint16_t reg);
std::uint8_t getsegprob(std::uint16_t reg);
// The decoder's call at an INT 21h.
void os_int();

// The model at the start of a segment walk.
void startSegment(std::uint16_t seg, std::uint16_t flags, num start);
// The effect of the current decoded instruction on the model.
void evalcmd();
// The assumption lines of the listing: all four registers at a segment's
// start, and a changed one after an instruction.
void outputAllAssume();
void AssumePrint();

}  // namespace dsx

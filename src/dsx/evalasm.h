// Instruction evaluation: reads the operand values of the current decoded
// instruction from the register model (eval.h) and applies the
// instruction's effect to it. Only values in registers, words of the loaded
// image, immediates and the last few pushes are followed; memory is never
// written and flags are not modelled, so a computed value is certain only
// when all its inputs are. evalcmd and the decoder's INT 21h hook os_int
// are declared in eval.h.
#pragma once

#include <cstdint>

#include "dsx/eval.h"

namespace dsx {

// The value of immediate operand i and its companion.
std::uint16_t getimmediateval(int i, valinfo& vi);

// LDS and LES: `seg_reg` is DS or ES.
void load_seg_reg(std::uint16_t seg_reg);

// Rotates and shifts of `val` by `count`; `size` SZ_WORD or SZ_BYTE. A byte
// result is the low byte widened with its sign. The carry that RCL and RCR
// rotate through is taken as clear.
std::uint16_t asm_rol(std::uint16_t val, std::uint16_t count, std::uint8_t size);
std::uint16_t asm_ror(std::uint16_t val, std::uint16_t count, std::uint8_t size);
std::uint16_t asm_rcl(std::uint16_t val, std::uint16_t count, std::uint8_t size);
std::uint16_t asm_rcr(std::uint16_t val, std::uint16_t count, std::uint8_t size);
std::uint16_t asm_shl(std::uint16_t val, std::uint16_t count, std::uint8_t size);
std::uint16_t asm_shr(std::uint16_t val, std::uint16_t count, std::uint8_t size);
std::uint16_t asm_sar(std::uint16_t val, std::uint16_t count, std::uint8_t size);

// MUL, IMUL, DIV, IDIV of AX (and DX) by a register operand's value: the
// results are stored into AX (and DX).
void asm_mul(std::uint16_t val, const valinfo& vi, std::uint8_t size);
void asm_imul(std::uint16_t val, const valinfo& vi, std::uint8_t size);
void asm_div(std::uint16_t val, const valinfo& vi, std::uint8_t size);
void asm_idiv(std::uint16_t val, const valinfo& vi, std::uint8_t size);

// The ASCII and decimal adjustments of AX, with the auxiliary carry and the
// carry taken as clear.
void asm_aaa();
void asm_aas();
void asm_aad();
void asm_aam();
void asm_daa();

}  // namespace dsx

// Operand decoding: fills the operands of the current decoded instruction
// from the instruction stream (ModR/M effective addresses, displacements,
// immediates with their relocation marks, the segment a memory operand
// uses), and translates the 8086 register encodings into register codes.
// The register and number texts are shared with the rendering.
#pragma once

#include <cstdint>
#include <string_view>

#include "dsx/num.h"
#include "dsx/reloc.h"

namespace dsx {

// Whether a relocated word starts at `at` (an immediate, a far pointer's
// word, a memory operand's word): the entry's bit is all that is asked, not
// its index.
inline bool relocated(num at) { return has_reloc_bit(at.linear()); }

// Whether the current instruction's byte layout is built: in the last pass
// of a .LST listing only, whose hex column is the one reader. clear_asmcmd
// sets it for each instruction, so that the many pieces of an instruction
// ask one flag.
extern bool layout_wanted;
void append_layout(std::string_view text);
// Appends a piece of byte-layout text to the current record where it is built.
inline void addfrmt(std::string_view text) {
    if (layout_wanted) append_layout(text);
}
// Reads a ModR/M byte into opcode[1].
void read_modrm();

void effaddr(int i, unsigned mod, unsigned r_m, unsigned wb);
void geteffectiveseg(int opnum, std::uint16_t def_seg);
void getdisp(int opnum, unsigned wb);
void getimmediate(int opnum, unsigned wb);
void get_w_op(unsigned wb);
void get_vw_op();
void get_sw_op(unsigned s);
void get_dw_op(unsigned wb, unsigned d);

// The default segment register of an r/m form, and the register an operand
// takes it from once an override is accounted for.
std::uint16_t default_segreg(unsigned mod, unsigned r_m);
std::uint16_t effective_segreg(std::uint16_t def_seg);

std::uint16_t ConvRegCode(unsigned code);
std::uint16_t ConvSegCode(unsigned code);
const char* getreg(unsigned code);
// getreg's name with its length, for the listing's pieces.
std::string_view reg_text(unsigned code);

// Assembler number texts in one shared buffer, valid until the next call
// (zero-terminated; the views carry their length).
const char* getnum(std::uint16_t i);
const char* getsgnnum(std::int16_t i);
std::string_view num_text(std::uint16_t i);
std::string_view sgnnum_text(std::int16_t i);

std::uint16_t Op_reg_sum(int op, std::uint8_t& valid);
const char* Is_known_port(std::uint16_t port);

void ops_reset();

}  // namespace dsx

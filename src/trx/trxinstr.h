// The instruction table: for every record code its translator, whether it
// may stand in a loop condition and how it reads and writes its operands;
// the implicit registers of instructions; the register questions that
// structuring, argument identification, the operand writer and
// propagation ask.
#pragma once

#include <array>
#include <cstdint>

#include "trx/trxtypes.h"

namespace trx {

// Operand classes.
enum : std::uint8_t { ARG_SPEC = 16, ARG_IMPLICIT = 17, ARG_ALL = 18 };
// Operand usage bits.
enum : std::uint8_t { U_READ = 1, U_WRITE = 2 };

struct Instruct_dscr_t {
    Instr_func action = nullptr;
    std::uint8_t used_in_cond = 1;
    std::uint8_t arg_num = 0;
    std::array<std::uint8_t, 2> arg_usage{};
};
constexpr unsigned kInstrTabSize = 107;   // codes 0..106
constexpr unsigned kMarkedJump = 82;      // raise of a jump that is not structured
constexpr unsigned kMarkBase = 120;       // codes from here on are marked jumps

// The row of a record code; a marked jump (120 or more) is looked up by its
// real code. A code without a row (a directive code) is an internal error.
const Instruct_dscr_t& Instr_row(Trx& t, unsigned code);
const std::array<Instruct_dscr_t, kInstrTabSize>& Instr_tab();

struct Default_reg_t {
    std::uint8_t code = 0;
    std::uint8_t use1 = 0, use2 = 0;
    std::uint8_t chng1 = 0, chng2 = 0;
};
const Default_reg_t* Find_default(const kv::cod::Record_t* r);

// X covers R: X is R, or a word register whose half is R.
bool Covers(unsigned x, unsigned reg);

// A set of registers, bit n for register number n (register numbers are
// below 32: the file holds five bits of them). The register questions
// below are answered from the sets a record's operands give.
using Reg_set = std::uint32_t;
// The register and, for a word register, its halves.
inline constexpr std::array<Reg_set, 32> kCoverSets = [] {
    std::array<Reg_set, 32> sets{};
    for (unsigned x = 1; x < 32; ++x) {
        const bool word = x >= kv::cod::R_AX && x <= kv::cod::R_DX;
        sets[x] = Reg_set{1} << x | (word ? Reg_set{3} << (kv::cod::R_AL + 2 * (x - kv::cod::R_AX)) : 0);
    }
    return sets;
}();
constexpr Reg_set Cover_set(unsigned x) { return x < kCoverSets.size() ? kCoverSets[x] : 0; }
// Every register that Opr_chng_reg / Opr_use_reg / Reg_default_use answer
// true for, and every register the instruction changes without naming it.
Reg_set Opr_chng_set(const kv::cod::Record_t* r, unsigned i);
Reg_set Opr_use_set(const kv::cod::Record_t* r, unsigned i);
Reg_set Default_use_set(const kv::cod::Record_t* r);
Reg_set Default_chng_set(const kv::cod::Record_t* r);
bool Reg_default_use(const kv::cod::Record_t* r, unsigned reg);
bool Opr_chng_reg(Trx& t, const kv::cod::Record_t* r, unsigned reg, unsigned i);
bool Opr_use_reg(Trx& t, const kv::cod::Record_t* r, unsigned reg, unsigned i);
// Changed / read before changed in [from, to), by explicit operands.
bool Reg_changed(Trx& t, unsigned reg, Rec from, Rec to);
bool Reg_used(Trx& t, unsigned reg, Rec from, Rec to);

// The placeholder of a translator not built yet: writes
// "/* not translated yet: I_XXX */" and returns the next slot.
Rec Not_translated(Trx& t, Rec r, Rec e);
// The placeholder's text, for tests that look for it.
constexpr const char* kNotTranslated = "not translated yet";

}  // namespace trx

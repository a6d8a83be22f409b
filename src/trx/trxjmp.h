// Conditions and the jumps that remain after structuring.
//
// The condition of a conditional jump is written as a C comparison of the
// compared operands (after a cmp), as the C value of the flag-setting
// statement (zero and sign tests after test, or, arithmetic), or as an
// expression over the flag variables. The jump translators write what the
// recogniser left: goto, break, continue, return, goto_near / goto_far, and
// conditional jumps that no construct absorbed.
//
// Reads: the records, the label table, the construction stack and
// Parse_state::R_condition. Writes: C text through Put.
#pragma once

#include <cstdint>
#include <string>

#include "trx/trxtypes.h"

namespace trx {

// One row per conditional jump (codes 47..66); a missing text is null.
struct Jmp_rprsnt_t {
    std::uint8_t code = 0;
    const char* cmp_ord = nullptr;    // comparison when the jump is taken
    const char* cmp_rvrsd = nullptr;  // when it is not taken
    std::uint8_t sgn = 1;             // 0: an unsigned comparison
    std::uint8_t others = 0;          // 1: can test a non-cmp statement's value
    const char* non_C = nullptr;      // flag expression when taken
    const char* non_C_rvrsd = nullptr;
    std::uint8_t inversed = 0;        // the opposite jump, 0 when none
};
// The row of a conditional jump code (a marked code is looked up by its
// real code); any other code is an internal error.
const Jmp_rprsnt_t& Cnd_jmp_row(Trx& t, unsigned code);

// "if(" condition ")" of an if statement; `reversed`: the condition under
// which the jump is not taken.
void Put_condition(Trx& t, Rec j, Rec e, bool reversed);
// The C condition from R_condition and the jump.
void Cond_C(Trx& t, Rec j, bool reversed);
// Whether R_condition and the jump can be written as a C comparison.
bool Usable_comparison(Trx& t, Rec j);
// The condition of a loop whose test code runs from q to the jump j.
void Cond_while(Trx& t, Rec q, Rec j);
// The statements of a loop test block [s, e).
void Cond_expr(Trx& t, Rec s, Rec e);
// Whether [from, to) holds an instruction that cannot stand in a condition.
bool Found_complex_instr(Trx& t, Rec from, Rec to);

// The text of a jump or call target that is no label of the procedure:
// "$+0x10" / "$-0x4" for a target relative to the instruction, else the
// operand's C text.
std::string Target_text(Trx& t, Rec r);

Rec I_jmp(Trx& t, Rec r, Rec e);
Rec I_jcond(Trx& t, Rec r, Rec e);

}  // namespace trx

// Control-flow structuring: jump normalisation before translation and the
// statement recogniser that writes a procedure body as nested C statements
// (if/else, do-while, while, while( TRUE ), simple statements), with the
// construction stack that tells jumps inside loops they are break or
// continue. Also the translators of the non-instruction records.
//
// Reads and writes: the record buffer, the label table, Trx::parse; writes
// the C text through Put. Called by P_process in this order:
// Constr_stk_init, (frame work), Normalise_jumps, Translate_body.
#pragma once

#include <array>
#include <cstdint>

#include "trx/trxtypes.h"

namespace trx {

// One open loop: code 1 while, 2 do-while, 3 while( TRUE ).
struct Constr_t {
    std::uint8_t code = 0;
    Rec break_lbl = nullptr;
    Rec contin_lbl = nullptr;
};
constexpr unsigned kConstrDepth = 32;

struct Parse_state {
    // 3: the brace of the block about to be written is already open;
    // 2: a nested block follows a statement head.
    int State = 2;
    std::array<Constr_t, kConstrDepth> C_stack{};
    unsigned C_crnt = 0;
    // The flag-setting record before the conditional jump being handled.
    Rec R_condition = nullptr;
};

// Empties the construction stack (start of every procedure).
void Constr_stk_init(Trx& t);

// Rewrites the procedure's jumps and calls into the shapes the recogniser
// expects: Conv_jmp_row, Map_bad_jumps, Conv_long_jumps, Conv_calls, on the
// records from the first slot to Cur_proc.last.
void Normalise_jumps(Trx& t);

// Writes the function body: the records [from, to), with the opening brace
// already written by the function head (State 3), and the closing "}".
void Translate_body(Trx& t, Rec from, Rec to);

// Writes the block [s, e); returns the record after it.
Rec Expr(Trx& t, Rec s, Rec e);
// One simple statement: register propagation around the record's
// translator (from the instruction table); returns the next record.
Rec St_simple(Trx& t, Rec r, Rec e);

// Translators of the non-instruction records.
Rec I_nop(Trx& t, Rec r, Rec e);
Rec I_label(Trx& t, Rec r, Rec e);
Rec I_procstart(Trx& t, Rec r, Rec e);
Rec I_procend(Trx& t, Rec r, Rec e);
Rec I_error(Trx& t, Rec r, Rec e);
Rec I_comment(Trx& t, Rec r, Rec e);

}  // namespace trx

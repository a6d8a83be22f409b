// Control-flow structuring, the stage between framing and translation.
//
// Jump normalisation rewrites one procedure's records in place so that the
// recogniser finds its shapes: rows of jumps after one compare get a
// compare each, jumps that cannot be structured are marked (code + 82),
// jumps over jumps are inverted, and register moves that only feed a push
// before a call become the push's operand.
//
// The recogniser then writes the body as nested C statements (if/else,
// do-while, while, while( TRUE ), simple statements), keeping a stack of
// the open loops that tells the jump translators which jumps are break and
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
    // Set by a translator that closed its statement itself (an interrupt
    // followed by its comments): the statement loop writes no ";".
    bool closed = false;
};

// --- Construction stack ---------------------------------------------------

// Empties the construction stack (start of every procedure).
void Constr_stk_init(Trx& t);
void C_set(Trx& t, std::uint8_t code, Rec break_lbl, Rec contin_lbl);
void C_reset(Trx& t);
// The innermost loop's break and continue records (null when none).
Rec C_break(const Trx& t);
Rec C_contin(const Trx& t);

// --- Jump normalisation ---------------------------------------------------

// Conv_jmp_row, Map_bad_jumps, Conv_long_jumps, Conv_calls on the records
// from the first slot to Cur_proc.last.
void Normalise_jumps(Trx& t);
void Conv_jmp_row(Trx& t);
void Map_bad_jumps(Trx& t);
void Conv_long_jumps(Trx& t);
void Conv_calls(Trx& t);
// Opens slot `b` and copies `a` into it; false when the buffer is full.
bool R_insert(Trx& t, const kv::cod::Record_t& a, Rec b);

// Directions of Is_jmp and Is_cond_jmp.
enum : int { DIR_FORWARD = 1, DIR_BACKWARD = 2, DIR_EITHER = 3 };
// The record a direct jump to a label of this procedure goes to; null for
// any other target (another procedure, a register, memory, "$+n").
Rec Jmp_dest(Trx& t, const kv::cod::Record_t* r);
// An unconditional / conditional direct jump inside the procedure whose
// target lies in the direction given.
bool Is_jmp(Trx& t, Rec r, int direction);
bool Is_cond_jmp(Trx& t, Rec r, int direction);
// Codes 47..66 (unmarked).
bool Is_cond_code(unsigned code);
// Codes that set the flags a conditional jump tests.
bool Is_flag_setting(const kv::cod::Record_t* r);
// The push of `reg` that the move `r` only feeds, or null.
Rec Find_push(Trx& t, unsigned reg, Rec r);

// --- Statements ------------------------------------------------------------

// Writes the function body: the records [from, to), with the opening brace
// already written by the function head (State 3), and the closing "}".
void Translate_body(Trx& t, Rec from, Rec to);

// Writes the block [s, e); returns the record after it.
Rec Expr(Trx& t, Rec s, Rec e);
// One simple statement: register propagation around the record's
// translator (from the instruction table); returns the next record.
Rec St_simple(Trx& t, Rec r, Rec e);
Rec St_if(Trx& t, Rec j, Rec e);
Rec St_if_out(Trx& t, Rec j, Rec e);
Rec St_do_while(Trx& t, Rec l, Rec e);
Rec St_forever(Trx& t, Rec l, Rec e);
Rec St_TC_while(Trx& t, Rec j, Rec e);
bool St_is_TC_while(Trx& t, Rec j, Rec e);

// The first conditional jump in [from, to) to `target`.
Rec Jmp_cond_find(Trx& t, Rec target, Rec from, Rec to);
// Backward from the record before `from` down to `low`: the first
// unconditional jump to `target`.
Rec Jmp_find(Trx& t, Rec target, Rec low, Rec from);
// Whether [from, to) holds a jump or another transfer of control.
bool Found_jmp(Trx& t, Rec from, Rec to);
// `r`, or the first record after it that is no label, deleted record or
// comment: where control arrives when it reaches `r`.
Rec Arrival(Trx& t, Rec r);

// Translators of the non-instruction records.
Rec I_nop(Trx& t, Rec r, Rec e);
Rec I_label(Trx& t, Rec r, Rec e);
Rec I_procstart(Trx& t, Rec r, Rec e);
Rec I_procend(Trx& t, Rec r, Rec e);
Rec I_error(Trx& t, Rec r, Rec e);
Rec I_comment(Trx& t, Rec r, Rec e);

}  // namespace trx

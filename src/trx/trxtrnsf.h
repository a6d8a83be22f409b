// Translators of the data-movement and stack instructions, and the
// call-argument stack that keeps pushed operand texts for the call that
// follows (argument identification, -a).
//
// Reads: the record, its operand texts (Make_oprnd), the register tables
// of propagation. Writes: C text through Put, Trx::trnsf.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/codfile.h"
#include "trx/trxtypes.h"

namespace trx {

// One kept push: `ok` 1 when `str` is an operand's C text, 0 for "pop()".
struct Call_stk_t {
    std::uint8_t ok = 0;
    std::string str;
};
constexpr unsigned kCallStackSize = 100;

struct Trnsf_state {
    std::vector<Call_stk_t> Stack;  // the top is the last element
};

// Empties the call-argument stack (start of every procedure).
void Call_init(Trx& t);
// Keeps operand `i` of `r` (ok 1) or a text (ok 0) as the new top entry;
// more than kCallStackSize entries is Fail "Call stack overflow".
void Push(Trx& t, const kv::cod::Record_t* r, unsigned i);
void Push_str(Trx& t, const std::string& text);
// Removes the top entry and returns its text; "" on an empty stack.
std::string Pop(Trx& t);
bool Empty(const Trx& t);
// `ok` of the top entry; false on an empty stack.
bool Top_ok(const Trx& t);

Rec I_mov(Trx& t, Rec r, Rec e);
Rec I_push(Trx& t, Rec r, Rec e);
Rec I_pop(Trx& t, Rec r, Rec e);
Rec I_xchg(Trx& t, Rec r, Rec e);
Rec I_xlat(Trx& t, Rec r, Rec e);
Rec I_in(Trx& t, Rec r, Rec e);
Rec I_out(Trx& t, Rec r, Rec e);
Rec I_lea(Trx& t, Rec r, Rec e);
Rec I_lds(Trx& t, Rec r, Rec e);
Rec I_les(Trx& t, Rec r, Rec e);
Rec I_lahf(Trx& t, Rec r, Rec e);
Rec I_sahf(Trx& t, Rec r, Rec e);
Rec I_pushf(Trx& t, Rec r, Rec e);
Rec I_popf(Trx& t, Rec r, Rec e);

}  // namespace trx

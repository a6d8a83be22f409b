// Stack frames: removal of the BP frame's entry and exit code, the map of
// BP-relative slots a procedure touches, and the argument and local lists
// of Cur_proc built from it; lookups of a slot's declaration.
//
// Reads and writes: the record buffer (deletes frame code), Trx::Stk_map,
// Cur_proc's lists.
#pragma once

#include <cstdint>

#include "trx/trxtypes.h"

namespace trx {

struct Stack_map_t;

void Chk_stk_frame(Trx& t);
void Stk_clear(Trx& t);
void Stk_mark(Trx& t, std::int16_t offset, unsigned size, bool is_ptr);
// True for an operand that addresses a BP slot: sized, indirect through BP,
// no segment override other than SS.
bool Is_bp_slot(const kv::cod::Operand_t& o);
void P_build_arglist(Trx& t);
unsigned Stk_max_size(Trx& t, const Stack_map_t& s);
Prm_t* P_find(Prm_t* list, std::int16_t offset);
Prm_t* Get_stk_item(Trx& t, std::int16_t offset);
unsigned Get_stack_num(Trx& t, std::int16_t offset);

}  // namespace trx

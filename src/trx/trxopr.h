// Operand expressions: the C text of one operand of a record (immediates,
// names, registers or their known constants, direct and indirect memory,
// named stack slots, ES memory) with the casts of the memory model.
//
// Reads: the record, the variable table, Cur_proc's lists, RM_Table_Old.
#pragma once

#include <cstdint>
#include <string>

#include "trx/trxtypes.h"

namespace trx {

// The C text of operand `i` (0 or 1) of `r`; `addr_flag` asks for its
// address instead of its value.
std::string Make_oprnd(Trx& t, const kv::cod::Record_t* r, unsigned i, bool addr_flag = false);
std::string Make_immediate(Trx& t, const kv::cod::Record_t* r, unsigned i);
std::string Make_direct_opr(Trx& t, const kv::cod::Record_t* r, unsigned i, bool addr_flag);
std::string Make_indirect_operand(Trx& t, const kv::cod::Record_t* r, unsigned i, bool addr_flag);
std::string Make_ES_opr(Trx& t, const kv::cod::Record_t* r, unsigned i, bool addr_flag);
// A register's text in record `r`: reg1/reg2, a known constant, its name.
// Whether the register, as record r uses it, holds a number that
// propagation knows (then written as that number), and which.
bool Known_number(Trx& t, unsigned reg, const kv::cod::Record_t* r, std::uint16_t& value);
std::string Make_name_reg(Trx& t, unsigned reg, const kv::cod::Record_t* r);
// "ax", "bl", ...; "??" for 0 and unknown numbers.
const char* Reg_name(unsigned reg);
// Appends a signed (Make_num) or unsigned number.
void Make_num(std::int32_t value, std::string& out, int radix);
void Make_unsigned(std::uint32_t value, std::string& out, int radix);

}  // namespace trx

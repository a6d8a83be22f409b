// Register propagation (the register-memory table and statement folding):
// keeps what each register is known to hold along a straight run of
// statements, folds register loads into the statements that use them and
// writes hidden loads out where the table is given up.
//
// Reads and writes: the record buffer and the table below (Trx::rgp). The
// statement writer calls, for every simple statement, HL_to_X,
// RM_Table_refresh, X_to_HL, Hide_Down_Or_Put, then Oprnds_equal_conv or
// Conv_To_Immediate, then Delete_If_Possible; the translator follows, then
// RM_Table_Old := RM_Table. The operand writer (Make_name_reg) reads
// RM_Table_Old to print a register known to hold a number as that number.
#pragma once

#include <array>
#include <cstdint>

#include "trx/trxtypes.h"

namespace trx {

// One register's entry: `value` is what the register equals (an immediate,
// a register or a direct memory operand), valid when `def` is 1; `hide` says
// that the instruction that set it was not written; `used` bit 0: the hidden
// value was consumed, bit 1: a word register's memory value was split into
// its halves.
struct RM_Table_t {
    kv::cod::Operand_t value{};
    std::uint8_t def = 0;
    std::uint8_t hide = 0;
    std::uint8_t used = 0;
};

// Entries by register number (1 si .. 20 sp); 21 is the top of the stack
// ("st"); 0 is unused.
constexpr unsigned kRmEntries = 22;
constexpr unsigned kRmStackTop = 21;
using RM_Table_arr = std::array<RM_Table_t, kRmEntries>;

struct Rgp_state {
    RM_Table_arr RM_Table{};
    RM_Table_arr RM_Table_Old{};
    // The registers of the current instruction (Regs_Of_Instr).
    std::array<std::uint8_t, 8> Regs{};
};

// At the start of every procedure (both tables empty).
void Rgp_init(Trx& t);
// Gives the table up: writes the hidden values still needed, then empties it.
void RM_Table_init(Trx& t);
void RM_Table_refresh(Trx& t, Rec r);
void HL_to_X(Trx& t, Rec r);
void X_to_HL(Trx& t, Rec r);
void Hide_Down_Or_Put(Trx& t, Rec r);
void Oprnds_equal_conv(Trx& t, Rec r);
void Conv_To_Immediate(Trx& t, Rec r);
void Delete_If_Possible(Trx& t, Rec r);
// "reg = value;" from RM_Table_Old (old) or RM_Table.
void Put_Reg(Trx& t, unsigned reg, bool old);
// The C text of the register's known value, or "? ".
void Put_Reg_Val(Trx& t, unsigned reg);
void Put_Reg_Val_Old(Trx& t, unsigned reg);
// The trace of RM_Table_Old under -?.
void PutRegs(Trx& t);

}  // namespace trx

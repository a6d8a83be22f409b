// Register propagation (the register-memory table and statement folding):
// keeps what each register is known to hold along a straight run of
// statements, folds register loads into the statements that use them and
// writes hidden loads out where the table is given up.
//
// Reads and writes: the record buffer and the table below (Trx::rgp); writes
// the assignments of hidden values through Put. The statement writer calls,
// for every simple statement, HL_to_X, RM_Table_refresh, X_to_HL,
// Hide_Down_Or_Put, then Oprnds_equal_conv or Conv_To_Immediate, then
// Delete_If_Possible; the translator follows, then RM_Table_to_old
// (RM_Table_Old := RM_Table).
// The operand writer (Make_name_reg) reads RM_Table_Old to print a register
// known to hold a number as that number; the translators ask Known_old and
// Known_new before they print a register's value.
//
// The invariant kept: a hidden value (a load that was not written) is
// written out before any statement whose C text names the register, before
// memory that it was read from is written, and when the table is given up;
// the table never outlives the run of statements it was built on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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
    // Fills the entry's 16th byte: with no padding the compiler copies an
    // entry as one 16-byte move, not as two overlapping moves that a store
    // just made cannot hand on to.
    std::uint8_t spare = 0;
};
enum : std::uint8_t { USED_CONSUMED = 1, USED_SPLIT = 2 };
static_assert(sizeof(RM_Table_t) == 16, "an entry is copied in one 16-byte move");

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
    // Entries the table step of the current record set (bit per register),
    // so that X_to_HL knows whether a word or its halves hold the result.
    std::uint32_t touched = 0;
    // A condition is being written (a loop's test as a comma expression):
    // a hidden value written out there ends with "," and carries no comment.
    bool in_condition = false;
    // Entries of RM_Table that may differ from RM_Table_Old (bit per
    // register): RM_Table_to_old copies only these.
    std::uint32_t changed = 0;
    // Entries that RM_Table_to_old copied since both tables were emptied
    // (bit per register): with `changed`, the only entries of either table
    // that may be other than empty, so that giving up or copying tables
    // that are empty costs nothing.
    std::uint32_t copied = 0;
    // What the record of RM_Table_refresh does, worked out there for
    // X_to_HL and Hide_Down_Or_Put, which follow it on the same record
    // unchanged: the registers it changes (bit per register), whether it
    // writes memory.
    std::uint32_t rec_changes = 0;
    bool rec_writes_memory = false;
};

// At the start of every procedure (both tables empty).
void Rgp_init(Trx& t);
// Gives the table up: writes the hidden values still needed, then empties
// both tables.
void RM_Table_init(Trx& t);
// RM_Table_Old := RM_Table, after a statement.
void RM_Table_to_old(Trx& t);
void RM_Table_refresh(Trx& t, Rec r);
void HL_to_X(Trx& t, Rec r);
void X_to_HL(Trx& t, Rec r);
void Hide_Down_Or_Put(Trx& t, Rec r);
void Oprnds_equal_conv(Trx& t, Rec r);
void Conv_To_Immediate(Trx& t, Rec r);
void Delete_If_Possible(Trx& t, Rec r);
// The entry that operand `i` of `r` gives a register it is moved into.
RM_Table_t Get_Oprnd_For_RM_Table(Trx& t, const kv::cod::Record_t* r, unsigned i);
void Regs_Of_Instr(Trx& t, const kv::cod::Record_t* r);
// "reg = value;" from RM_Table_Old (old) or RM_Table.
void Put_Reg(Trx& t, unsigned reg, bool old);
// The C text of the register's known value, or "? ".
void Put_Reg_Val(Trx& t, unsigned reg);
void Put_Reg_Val_Old(Trx& t, unsigned reg);
// The known value of `reg` where `known`, else the text `otherwise` (the
// register or an expression of others).
void Put_Reg_Val_Or(Trx& t, unsigned reg, bool known, std::string_view otherwise);
// The same text as a string: the value in RM_Table_Old (old) or RM_Table.
std::string Reg_val_text(Trx& t, unsigned reg, bool old);
// The trace of RM_Table_Old under -?.
void PutRegs(Trx& t);

// The register's value before (old) or after the current statement can be
// printed in its place: known, and not half of a memory word.
bool Known_old(const Trx& t, unsigned reg);
bool Known_new(const Trx& t, unsigned reg);

}  // namespace trx

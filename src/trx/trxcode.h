// Procedure reading and the per-procedure pipeline: the .COD records of one
// procedure into the record buffer, the label table, the record
// navigation every later stage uses, the argument-identification pass, the
// translation of one procedure, the function head and the C names.
//
// Reads: the .COD file. Writes: Trx::R_buffer, Cur_proc, Lbl_tab,
// Arg_num, Decls, Foreign_labels; the declarations of the code section,
// the function head and its declarations through Put.
#pragma once

#include <cstdint>
#include <string>

#include "trx/trxtypes.h"

namespace trx {

struct Lbl_tab_t;

// Segment codes from here on name segments of no class (SEG_n).
constexpr std::uint32_t kPlainSegCode = 40000;
// The pass number of the declaration pass (0 and 1: arguments, translation).
constexpr std::uint16_t kDeclPass = 2;

// Name types of Make_name.
enum : int { NT_VAR = 1, NT_LABEL = 2, NT_PROC = 3, NT_SEG = 4, NT_ARG = 5, NT_LOC = 6, NT_REG = 7 };

// The whole translation run: the passes over the .COD file.
void Process_code(Trx& t);
// The next procedure into the buffer, or End set.
void P_read(Trx& t);
void P_count_parms(Trx& t);
void P_process(Trx& t);
void P_header_write(Trx& t, Rec start_record);
// "void near name(args)", the head of a function and its declaration.
void Put_head(Trx& t, unsigned size, const std::string& name, Param_t& args);
// The declaration pass: the procedure just read (P_declare, or without
// its arguments P_declare_plain) and the procedures it names
// (Declare_names) into Trx::Decls, the labels of other procedures its
// jumps name into Foreign_labels; Put_declarations writes them all, before
// the first function.
void P_declare(Trx& t);
void P_declare_plain(Trx& t);
void Declare_names(Trx& t);
void Put_declarations(Trx& t);
// The declaration of the procedure with this name code, or null.
const Proc_decl_t* Proc_decl(const Trx& t, std::uint32_t code);
// Its arguments: d.arg_count entries.
const Prm_t* Decl_args(const Trx& t, const Proc_decl_t& d);
void Put_elem(Trx& t, unsigned index, int name_type, Param_t& list);
void F_write_header(Trx& t);
void R_init(Trx& t);
std::string Make_name(Trx& t, int name_type, std::uint32_t code);
// Argument words of the procedure with this name code from the argument
// pass; kArgUnknown when the pass did not count it.
std::uint16_t Proc_arg_num(const Trx& t, std::uint32_t code);

// --- Navigation ---------------------------------------------------------
// Steps never leave the procedure: forward they stop at Cur_proc.last (the
// end record), backward at the first slot.

Rec R_ptr(Trx& t, Rec r, int n);
Rec R_ptr1(Trx& t, Rec r, int n);
Rec R_ptr_back(Trx& t, Rec r, int n);
Rec R_ptr_backs(Trx& t, Rec r, int n);
int R_between(Trx& t, Rec from, Rec to);
void R_delete(Trx& t, Rec r);
// False when no entry of Lbl_tab leads, or has led, to `r`.
bool May_be_label_target(Trx& t, const kv::cod::Record_t* r);
Rec Found(Trx& t, unsigned code, Rec from, Rec to);
// The next slot, where a translator of one record goes on.
inline Rec R_next(Rec r) { return r + 1; }
// Writes the digits of n in `radix` (hex in upper case where `upper`)
// ending at `end`; returns where they start. Names and operands put their
// numbers together in place with it, without the formatter.
template <unsigned radix, bool upper = false>
char* Digits_before(char* end, std::uint32_t n) {
    do {
        *--end = (upper ? "0123456789ABCDEF" : "0123456789abcdef")[n % radix];
        n /= radix;
    } while (n != 0);
    return end;
}
// The label name a jump or call names: the low 16 bits of operand 0.
std::uint32_t Jmp_target(const kv::cod::Record_t& r);
// A jump's operand that names a label (not a distance).
bool Names_label(const kv::cod::Operand_t& o);
// Conditional jumps and loops (47..66) and I_JMP.
bool Is_jump_code(unsigned code);

// --- Labels -------------------------------------------------------------

void Lbl_init(Trx& t);
void Lbl_insert(Trx& t, Rec label_record);
void Lbl_refresh(Trx& t);
Rec Lbl_ptr(Trx& t, std::uint32_t name);
// The first entry of the label with this name code, or null.
Lbl_tab_t* Lbl_find(Trx& t, std::uint32_t name);
void Lbl_move(Trx& t, Rec r);
void Lbl_add(Trx& t, std::uint32_t name);
int Lbl_delete(Trx& t, Rec jump);

}  // namespace trx

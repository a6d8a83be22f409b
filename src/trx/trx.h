// The translator's run state: one record, `Trx`, that every module is
// handed. A run (trx_run) starts from a fresh Trx, so a test can run the
// program many times in one process.
//
// API for the translation modules (include "trx/trx.h"):
//
// Output (trxmain.h)
//   Put(t, fmt, args...)    C text, printf-style (kv::format); any length.
//   PutNL(t)                one line end, page headers with -p.
//   Put_new_line(t)         "a new indented line": PutNL, then Level tabs.
//   t.Level                 indentation depth; t.No_NL: the record wrote no
//                           statement, the next one starts no new line.
// Errors (trxmain.h)
//   Fatal    ends the run (status 255, output deleted);
//   Internal, Fail, Fail_1  write the failure comment and abandon the
//                           procedure (throw Proc_abort; never catch it);
//   Report   a message, the run goes on.
//   Internal messages end in " %s %d" with the module name and __LINE__.
// Records (trxcode.h)
//   t.R_buffer, t.Cur_proc (.start, .last, .stack_frame, lists), Rec = a
//   record pointer; R_ptr, R_ptr1, R_ptr_back, R_ptr_backs, R_between,
//   R_delete, Found; R_next(r) is the next slot (r + 1) for translators.
//   Label table: Lbl_init, Lbl_insert, Lbl_refresh, Lbl_ptr, Lbl_find,
//   Lbl_move, Lbl_add, Lbl_delete; Jmp_target(r) is the low 16 bits of a
//   jump's target name code.
//   Make_name(t, type, code); Proc_arg_num(t, code): argument words of a
//   procedure from the argument pass, 0xFFFF when unknown.
// Stack slots (trxstack.h): Get_stk_item, Get_stack_num.
// Operands (trxopr.h)
//   Make_oprnd(t, r, i, addr_flag) -> the C text of operand i (0 or 1);
//   Make_num, Make_unsigned, Make_name_reg, Reg_name.
// Instruction table (trxinstr.h)
//   Instr_row(code) (marked jumps, code >= 120, look up code - 82);
//   Opr_chng_reg, Opr_use_reg, Reg_changed, Reg_used, Find_default,
//   Reg_default_use, Covers; the same questions as register sets
//   (Opr_chng_set, Opr_use_set, Default_use_set, Default_chng_set).
//   Not_translated(t, r, e): the placeholder statement of a translator not
//   built yet.
// Module state: a module that needs state of its own keeps it in its own
// struct in its own header (Parse_state, Trnsf_state, Rgp_state, Scr_state),
// held here as t.parse, t.trnsf, t.rgp, t.scr; add fields there, not here.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/codfile.h"
#include "common/hostfile.h"
#include "common/mapfile.h"
#include "trx/rgp.h"
#include "trx/trxparse.h"
#include "trx/trxscr.h"
#include "trx/trxtrnsf.h"
#include "trx/trxtypes.h"

namespace trx {

// Capacities.
constexpr unsigned kRBufSize = 2176;     // records of one procedure
constexpr unsigned kLblTabSize = 1000;   // labels of one procedure
constexpr unsigned kLblSlotBits = 11;    // Lbl_first: twice the labels or more
constexpr unsigned kLblSlots = 1u << kLblSlotBits;
static_assert(kLblSlots >= 2 * kLblTabSize);
constexpr unsigned kStkMapSize = 100;    // touched BP slots
constexpr std::uint16_t kArgUnknown = 0xFFFF;


// The procedure being handled.
struct Proc_t {
    std::string name;            // C name (Make_name type 3)
    std::uint32_t name_code = 0; // from the start record
    std::uint8_t size = 0;       // 2 near, 3 far
    std::uint16_t argssize = 0;  // reserved
    std::uint8_t stack_frame = 0;
    std::uint8_t is_SI_local = 0;
    std::uint8_t is_DI_local = 0;
    Param_t arg_list{};
    Param_t locvars_list{};
    Rec last = nullptr;   // the end record
    Rec start = nullptr;  // the record after the start record
};

// One label: `ptr` is the record after the label record (the jump target).
struct Lbl_tab_t {
    std::uint32_t lbl_name = 0;
    Rec ptr = nullptr;
    std::uint16_t ref_num = 0;
};

// One touched BP-relative slot.
struct Stack_map_t {
    std::int16_t offset = 0;
    bool was_byte = false, was_word = false, was_dword = false;
    bool was_ptr = false, is_var = false, is_ptr = false;
    std::uint16_t dim = 0;
    std::uint8_t size = 0;
};

// The record buffer: kRBufSize records, zero (empty records) until read
// into. It is taken from calloc, whose large blocks come as fresh pages
// of zeros: the pages of slots no procedure reaches are never touched.
class Record_buffer {
public:
    Record_buffer();
    ~Record_buffer();
    Record_buffer(const Record_buffer&) = delete;
    Record_buffer& operator=(const Record_buffer&) = delete;
    kv::cod::Record_t* data() { return records_; }
    kv::cod::Record_t& operator[](std::size_t i) { return records_[i]; }

private:
    kv::cod::Record_t* records_;
};

struct Trx {
    // Options.
    std::uint16_t Opt_debug = 0;
    std::uint16_t Opt_func_args = 0;
    std::uint16_t Opt_delete = 1;
    std::uint16_t Opt_environment = 0;
    std::uint16_t Opt_paging = 0;

    // Names: the program's own, the command-line words, the files.
    std::string program = "trx";
    std::string inp_name, out_name;
    std::string Inp_name, Tab_name, C_name;

    // Tables of the .GLB file, and the argument counts of the argument pass
    // by the procedure's 32-bit name code.
    kv::cod::glbl_header Header{};
    std::vector<kv::cod::Proc_dscr_t> Proc_table;
    std::vector<kv::cod::Var_dscr_t> Var_table;
    std::unordered_map<std::uint32_t, std::uint16_t> Arg_num;

    // Output.
    kv::TextWriter fp;
    std::string C_path;  // the C file as found on disk (case-blind)
    std::uint16_t curpagenum = 0, Lin_Num = 0, Begin = 1;
    std::string the_date, the_time;
    int Level = 0;
    bool No_NL = false;
    bool in_write_fail = false;  // a failed write is being reported
    std::size_t Put_count = 0;   // characters written, to see whether a statement wrote any

    // Records of the procedure being handled.
    Record_buffer R_buffer;
    Proc_t Cur_proc;
    std::vector<Lbl_tab_t> Lbl_tab;
    // The first entry of each label name in Lbl_tab: a table open-addressed
    // by the name, of entry numbers + 1 (0: empty), so that a label read
    // costs no allocation.
    std::array<std::uint16_t, kLblSlots> Lbl_first{};
    // A bit for every slot of R_buffer that an entry of Lbl_tab leads to
    // or once led to: a record without it is no label's target, and
    // deleting it leaves the table alone.
    std::array<std::uint64_t, (kRBufSize + 63) / 64> Lbl_targets{};
    // Frame patterns compared byte for byte (R_init).
    kv::cod::Record_t R_push_bp, R_push_si, R_push_di, R_pop_bp, R_pop_si, R_pop_di,
        R_mov_bp_sp, R_mov_sp_bp;
    std::array<Stack_map_t, kStkMapSize> Stk_map{};
    unsigned Stk_crnt = 0;

    // The procedures' declarations (the declaration pass), in .COD order and
    // then those only called; Decl_of finds one by its name code.
    std::vector<Proc_decl_t> Decls;
    std::vector<Prm_t> Decl_args;
    std::unordered_map<std::uint32_t, std::size_t> Decl_of;
    // Labels that a jump of another procedure names, by their name codes:
    // declared as code addresses, the jumps leave through goto_near.
    std::set<std::uint32_t> Foreign_labels;
    // Name codes gathered from one procedure (the jumps' targets, its own
    // labels, the labels its jumps name), kept from procedure to procedure
    // for their room.
    std::vector<std::uint32_t> Codes, Jump_labels;

    // The pass loop.
    std::uint16_t Pass = 1;  // 0 argument identification, 1 translation, 2 declaration
    bool Quiet = false;      // the declaration pass: failures and reports stay silent
    bool End = false;
    bool is_first_proc = true;
    unsigned proc_num = 0;
    std::FILE* inp_f = nullptr;
    // The bytes of the .COD file (cod_file), every pass reads them from the
    // start. The next record starts at cod_at; the records before
    // cod_checked were found sound by an earlier pass.
    kv::MappedFile cod_file;
    const std::uint8_t* cod = nullptr;
    std::size_t cod_at = 0, cod_end = 0, cod_checked = 0;
    std::string inp_path;  // the .COD file as found on disk

    // Module states.
    Parse_state parse;
    Trnsf_state trnsf;
    Rgp_state rgp;
    Scr_state scr;

    Trx() = default;
    Trx(const Trx&) = delete;
    Trx& operator=(const Trx&) = delete;
    ~Trx();
};

}  // namespace trx

#include "trx/trxcode.h"
#include "trx/trxinstr.h"
#include "trx/trxmain.h"
#include "trx/trxopr.h"
#include "trx/trxstack.h"

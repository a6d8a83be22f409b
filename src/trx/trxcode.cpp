// Procedure reading, the label table, record navigation and the
// per-procedure pipeline (see trxcode.h).
#include "trx/trxcode.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string_view>

#include "common/hostfile.h"
#include "trx/trx.h"
#include "trx/trxscr.h"

namespace trx {

using namespace kv::cod;

namespace {

constexpr const char* kStars =
    "/****************************************************************************/";

Rec first_slot(Trx& t) { return t.R_buffer.data(); }

// The last record a forward step may reach: the end record once it is
// known, else the buffer's last slot.
Rec last_slot(Trx& t) { return t.Cur_proc.last ? t.Cur_proc.last : first_slot(t) + (kRBufSize - 1); }

bool skipped(const Record_t& r) { return r.code == I_NOP || r.code == COD_COMMENT; }

Rec step_forward(Trx& t, Rec r, int n, bool skip_labels) {
    const Rec end = last_slot(t);
    while (n-- > 0) {
        do {
            if (r >= end) return end;
            ++r;
        } while (skipped(*r) || (skip_labels && r->code == COD_LABEL));
    }
    return r;
}

Rec step_back(Trx& t, Rec r) {
    const Rec begin = first_slot(t);
    do {
        if (r <= begin) return begin;
        --r;
    } while (skipped(*r));
    return r;
}

bool is_string_instr(unsigned code) { return code >= I_MOVS && code <= I_STOSW; }
bool is_rep_prefix(unsigned code) { return code >= I_REP && code <= I_REPNE; }

}  // namespace

bool Names_label(const Operand_t& o) { return o.type == OPR_LABEL && !o.rel; }

bool Is_jump_code(unsigned code) { return (code >= I_JZ && code <= I_LOOPNE) || code == I_JMP; }

std::uint32_t Jmp_target(const Record_t& r) { return r.instr[0].name_code & 0xFFFFu; }

Record_buffer::Record_buffer() : records_(static_cast<Record_t*>(std::calloc(kRBufSize, sizeof(Record_t)))) {
    // A record of zero bytes is an empty record (I_NOP, operands of no kind).
    if (!records_) throw std::bad_alloc();
}

Record_buffer::~Record_buffer() { std::free(records_); }

// --- Navigation ---------------------------------------------------------

Rec R_ptr(Trx& t, Rec r, int n) { return step_forward(t, r, n, false); }

Rec R_ptr1(Trx& t, Rec r, int n) { return step_forward(t, r, n, true); }

Rec R_ptr_back(Trx& t, Rec r, int n) {
    while (n-- > 0) r = step_back(t, r);
    return r;
}

Rec R_ptr_backs(Trx& t, Rec r, int n) {
    while (n-- > 0) {
        r = step_back(t, r);
        if (is_string_instr(r->code)) {
            Rec before = step_back(t, r);
            if (before != r && is_rep_prefix(before->code)) r = before;
        }
    }
    return r;
}

int R_between(Trx&, Rec from, Rec to) {
    int n = 0;
    for (Rec r = from; r < to; ++r)
        if (!skipped(*r) && r->code != COD_LABEL) ++n;
    return n;
}

namespace {

// The slot of R_buffer that `r` stands in, or kRBufSize for a record
// outside it.
std::size_t slot_of(Trx& t, const Record_t* r) {
    const auto from = reinterpret_cast<std::uintptr_t>(first_slot(t));
    const auto at = reinterpret_cast<std::uintptr_t>(r);
    if (at < from || (at - from) % sizeof(Record_t) != 0) return kRBufSize;
    return std::min<std::size_t>((at - from) / sizeof(Record_t), kRBufSize);
}

void mark_target(Trx& t, const Record_t* r) {
    const std::size_t at = slot_of(t, r);
    if (at < kRBufSize) t.Lbl_targets[at / 64] |= std::uint64_t{1} << (at % 64);
}

void mark_all_targets(Trx& t) {
    for (const auto& l : t.Lbl_tab) mark_target(t, l.ptr);
}

}  // namespace

bool May_be_label_target(Trx& t, const Record_t* r) {
    const std::size_t at = slot_of(t, r);
    return at == kRBufSize || ((t.Lbl_targets[at / 64] >> (at % 64)) & 1u) != 0;
}

void R_delete(Trx& t, Rec r) {
    if (Is_jump_code(r->code)) Lbl_delete(t, r);
    r->code = I_NOP;
    if (!May_be_label_target(t, r)) return;
    Rec next = R_ptr1(t, r, 1);
    for (auto& l : t.Lbl_tab)
        if (l.ptr == r) l.ptr = next;
    mark_target(t, next);
}

Rec Found(Trx&, unsigned code, Rec from, Rec to) {
    for (Rec r = from; r < to; ++r)
        if (r->code == code) return r;
    return nullptr;
}

// --- Labels -------------------------------------------------------------

namespace {

// The slot of Lbl_first that holds the name's first entry, or the empty
// slot where it goes.
std::uint16_t& label_slot(Trx& t, std::uint32_t name) {
    unsigned at = (name * 2654435761u) >> (32 - kLblSlotBits);
    while (t.Lbl_first[at] != 0 && t.Lbl_tab[t.Lbl_first[at] - 1u].lbl_name != name) at = (at + 1) & (kLblSlots - 1);
    return t.Lbl_first[at];
}

}  // namespace

// Only the slots of the names in the table are set. Each is emptied, the
// entries taken in the reverse of their order of insertion: the index is
// then at each step as it was before that entry went in, so every probe
// still finds its name (a later entry of a name has no slot of its own).
void Lbl_init(Trx& t) {
    if (!t.Lbl_tab.empty()) {
        for (std::size_t k = t.Lbl_tab.size(); k-- > 0;) {
            std::uint16_t& slot = label_slot(t, t.Lbl_tab[k].lbl_name);
            if (slot == k + 1) slot = 0;
        }
        t.Lbl_targets.fill(0);
    }
    t.Lbl_tab.clear();
}

void Lbl_insert(Trx& t, Rec r) {
    if (t.Lbl_tab.size() >= kLblTabSize) Fail(t, "Labels table overflow");
    std::uint16_t& first = label_slot(t, r->label.name_code);
    if (first == 0) first = static_cast<std::uint16_t>(t.Lbl_tab.size() + 1);
    t.Lbl_tab.push_back({r->label.name_code, r, r->label.ref_num});
    mark_target(t, r);
}

Lbl_tab_t* Lbl_find(Trx& t, std::uint32_t name) {
    const std::uint16_t first = label_slot(t, name);
    return first == 0 ? nullptr : &t.Lbl_tab[first - 1u];
}

void Lbl_refresh(Trx& t) {
    for (auto& l : t.Lbl_tab) l.ptr = R_ptr(t, l.ptr, 1);
    mark_all_targets(t);
}

Rec Lbl_ptr(Trx& t, std::uint32_t name) {
    const Lbl_tab_t* l = Lbl_find(t, name);
    return l ? l->ptr : nullptr;
}

void Lbl_move(Trx& t, Rec r) {
    for (auto& l : t.Lbl_tab)
        if (l.ptr > r) ++l.ptr;
    mark_all_targets(t);
}

void Lbl_add(Trx& t, std::uint32_t name) {
    for (auto& l : t.Lbl_tab)
        if (l.lbl_name == name) ++l.ref_num;
}

int Lbl_delete(Trx& t, Rec jump) {
    const std::uint32_t name = Jmp_target(*jump);
    Lbl_tab_t* it = Lbl_find(t, name);
    if (!it) Internal(t, "Label not found %s %d", "TRXCODE", __LINE__);
    // A count already at 0 came from a listing line without "N-Ref=": the
    // label stays.
    if (it->ref_num == 0 || --it->ref_num != 0) return 0;
    // Its record stands before its target, among the other labels there
    // (a deleted jump between two labels gives them one target).
    Rec label = R_ptr_back(t, it->ptr, 1);
    while (label->code == COD_LABEL && label->label.name_code != it->lbl_name && label > first_slot(t))
        label = R_ptr_back(t, label, 1);
    if (label->code != COD_LABEL || label->label.name_code != it->lbl_name) return 0;
    label->code = I_NOP;
    return 1;
}

namespace {

// Every label that a jump of the procedure names keeps at least as many
// references as there are such jumps, so that releasing them one by one
// never deletes a label that a remaining jump still needs. The jumps to a
// name are counted on its first entry, found through the label index, so
// that the targets need no sorting.
void Lbl_count_refs(Trx& t) {
    std::vector<std::uint32_t>& counts = t.Codes;
    counts.assign(t.Lbl_tab.size(), 0);
    const Lbl_tab_t* const first = t.Lbl_tab.data();
    for (Rec r = first_slot(t); r < t.Cur_proc.last; ++r)
        if (Is_jump_code(r->code))
            if (const Lbl_tab_t* l = Lbl_find(t, Jmp_target(*r))) ++counts[static_cast<std::size_t>(l - first)];
    for (auto& l : t.Lbl_tab) {
        const auto jumps = static_cast<std::uint16_t>(counts[static_cast<std::size_t>(Lbl_find(t, l.lbl_name) - first)]);
        if (jumps <= l.ref_num) continue;
        l.ref_num = jumps;
        Rec label = R_ptr_back(t, l.ptr, 1);
        if (label->code == COD_LABEL && label->label.name_code == l.lbl_name) label->label.ref_num = jumps;
    }
}

}  // namespace

// --- Names --------------------------------------------------------------

namespace {

// A name and its number, as "name%u" writes them, put together in place.
std::string numbered(std::string_view name, unsigned n) {
    char text[32];
    char* const end = text + sizeof text;
    char* const digits = Digits_before<10>(end, n);
    char* const from = digits - name.size();
    std::copy(name.begin(), name.end(), from);
    return std::string(from, end);
}

// "var%d_%x": the segment number as a signed number, the offset in hex.
std::string var_name(std::uint32_t code) {
    const auto segment = static_cast<std::int16_t>(code >> 16);
    char text[32];
    char* const end = text + sizeof text;
    char* p = Digits_before<16>(end, code & 0xFFFFu);
    *--p = '_';
    p = Digits_before<10>(p, static_cast<std::uint32_t>(segment < 0 ? -segment : segment));
    if (segment < 0) *--p = '-';
    p -= 3;
    std::copy_n("var", 3, p);
    return std::string(p, end);
}

}  // namespace

std::string Make_name(Trx& t, int name_type, std::uint32_t code) {
    const auto low = static_cast<std::uint16_t>(code & 0xFFFFu);
    switch (name_type) {
        case NT_VAR:
            return var_name(code);
        case NT_LABEL:
            return numbered("label_", code);
        case NT_PROC:
            if (code == kMainCode) return "main";
            if (code == kUnknownCode) return "proc_oops_";
            if (code >= kPseudoProcBase && code < kUnknownCode) return numbered("pseudo_proc_", code - kPseudoProcBase);
            return numbered("proc_", code);
        case NT_SEG:
            if (code < 10000) return numbered("CODE_SEG_", code);
            if (code < 20000) return numbered("DATA_SEG_", code - 10000);
            if (code < 30000) return numbered("STACK_SEG_", code - 20000);
            // A segment of no class: SEG_n, as the data section names it.
            if (code < kPlainSegCode) return numbered("EXTRA_SEG_", code - 30000);
            return numbered("SEG_", code - kPlainSegCode);
        case NT_ARG:
            return numbered("arg", Get_stack_num(t, static_cast<std::int16_t>(low)));
        case NT_LOC:
            return numbered("loc", Get_stack_num(t, static_cast<std::int16_t>(low)));
        case NT_REG:
            return numbered("reg", code);
        default:
            Internal(t, " Bad name type %s %d ", "TRXCODE", __LINE__);
    }
}

std::uint16_t Proc_arg_num(const Trx& t, std::uint32_t code) {
    auto it = t.Arg_num.find(code);
    return it == t.Arg_num.end() ? kArgUnknown : it->second;
}

// --- Reading ------------------------------------------------------------

namespace {

// An operand's fields within the values the translator's tables hold.
bool operand_ok(const Operand_t& o) {
    return o.type <= OPR_SEGMENT && o.seg_pref <= SEG_SS && o.reg1 <= R_SP;
}

bool record_ok(const Record_t& r) {
    const bool instr = body_of(r.code) == Body::Instr;
    return r.code <= kLastFileCode && (!instr || (operand_ok(r.instr[0]) && operand_ok(r.instr[1])));
}

void read_one(Trx& t, Record_t& r) {
    if (t.cod_end - t.cod_at < kRecordSize) Fatal(t, " Bad read ");
    decode_record_to(t.cod + t.cod_at, r);
    t.cod_at += kRecordSize;
    // Every pass reads the records of the one before: each is checked once.
    if (t.cod_at <= t.cod_checked) return;
    t.cod_checked = t.cod_at;
    if (!record_ok(r)) Fatal(t, "Bad record in file \"%s\"", t.Inp_name);
}

// read_one for the records after buf[n] while they are instructions, up to
// the buffer's last slot; returns the slot of the last one read. The places
// in the file are kept in locals: the records' byte stores could otherwise
// be the fields of Trx, which would be read again after each record.
unsigned read_instructions(Trx& t, Rec buf, unsigned n) {
    const std::uint8_t* const cod = t.cod;
    const std::size_t end = t.cod_end;
    std::size_t at = t.cod_at, checked = t.cod_checked;
    while (buf[n].code < COD_LABEL && n != kRBufSize - 1) {
        if (end - at < kRecordSize) break;  // read_one reports it
        Record_t& r = buf[++n];
        decode_record_to(cod + at, r);
        at += kRecordSize;
        if (at <= checked) continue;
        checked = at;
        if (!record_ok(r)) {
            t.cod_at = at;
            t.cod_checked = checked;
            Fatal(t, "Bad record in file \"%s\"", t.Inp_name);
        }
    }
    t.cod_at = at;
    t.cod_checked = checked;
    if (buf[n].code < COD_LABEL && n != kRBufSize - 1) read_one(t, buf[++n]);
    return n;
}

// Reads past the rest of a procedure that cannot be kept, up to and
// including its end record.
void skip_rest(Trx& t) {
    Record_t r;
    do {
        read_one(t, r);
        if (r.code == COD_CODEND) t.End = true;
    } while (r.code != COD_PROCEND && r.code != COD_CODEND);
}

}  // namespace

void P_read(Trx& t) {
    t.Cur_proc = Proc_t{};
    Lbl_init(t);
    Rec buf = first_slot(t);
    read_one(t, buf[0]);
    if (buf[0].code == COD_CODEND) {
        t.End = true;
        return;
    }
    Rec start_record = nullptr;
    unsigned n = 0;
    while (buf[n].code != COD_PROCEND) {
        Record_t& cur = buf[n];
        if (cur.code == COD_PROCSTART) {
            if (start_record) {
                Report(t, "Procedure '%s' has no end record; translation stops", t.Cur_proc.name);
                t.End = true;
                return;
            }
            start_record = &cur;
            t.Cur_proc.name = Make_name(t, NT_PROC, cur.proc.name);
            t.Cur_proc.name_code = cur.proc.name;
            t.Cur_proc.size = cur.proc.size;
        } else if (!start_record && cur.code != COD_COMMENT) {
            Fatal(t, "Bad record in file \"%s\"", t.Inp_name);
        }
        read_one(t, buf[++n]);
        // Inside a procedure an instruction asks for nothing but room.
        if (start_record) n = read_instructions(t, buf, n);
        if (buf[n].code == COD_CODEND && !start_record) {
            // Comments after the last procedure: the program ends here.
            t.End = true;
            return;
        }
        if (buf[n].code == COD_CODEND) {
            Report(t, "Procedure '%s' has no end record; translation stops", t.Cur_proc.name);
            t.End = true;
            return;
        }
        if (n == kRBufSize - 1 && buf[n].code != COD_PROCEND) {
            skip_rest(t);
            Fail_1(t, "Procedure is too long.Attempt to increase the number of passes in DSX");
        }
        if (t.Pass == 1 && buf[n].code == COD_LABEL) {
            if (t.Lbl_tab.size() >= kLblTabSize) skip_rest(t);
            Lbl_insert(t, &buf[n]);
        }
    }
    if (!start_record) Fatal(t, "Bad record in file \"%s\"", t.Inp_name);
    t.Cur_proc.last = &buf[n];
    t.Cur_proc.start = R_ptr(t, start_record, 1);
    if (t.is_first_proc && t.Cur_proc.start->code == COD_LABEL) t.Cur_proc.start = R_ptr(t, t.Cur_proc.start, 1);
    if (t.Pass == 1) {
        Lbl_refresh(t);
        Lbl_count_refs(t);
    }
    t.is_first_proc = false;
}

// --- Argument identification ------------------------------------------------

namespace {

void reset_procedure_state(Trx& t) {
    Constr_stk_init(t);
    Stk_clear(t);
    Call_init(t);
    Rgp_init(t);
    t.No_NL = false;
    t.Level = 0;
}

// The argument bytes that a BP access at a positive offset implies.
int arg_extent(const Trx& t, const Operand_t& o) {
    const int len = o.size == SIZE_DWORD ? 4 : o.size;
    const int ret = t.Cur_proc.size == SIZE_DWORD ? 4 : t.Cur_proc.size;
    return len + static_cast<std::int16_t>(o.offset()) - ret - 2;
}

}  // namespace

void P_count_parms(Trx& t) {
    reset_procedure_state(t);
    Chk_stk_frame(t);
    int max = 0;
    unsigned max_ret = kArgUnknown;
    bool ret_flag = false;
    for (Rec r = first_slot(t); r < t.Cur_proc.last; ++r) {
        if (r->code == I_NOP || r->code == COD_COMMENT || r->code >= COD_LABEL) continue;
        if (t.Cur_proc.stack_frame)
            for (const auto& o : r->instr)
                if (Is_bp_slot(o) && static_cast<std::int16_t>(o.offset()) > 0) max = std::max(max, arg_extent(t, o));
        if (r->code == I_RET) {
            if (r->instr[0].size != SIZE_NONE) max_ret = r->instr[0].offset();
            ret_flag = true;
        }
    }
    if (max_ret != static_cast<unsigned>(max) && max_ret != kArgUnknown && ret_flag) {
        if (t.Cur_proc.stack_frame)
            Report(t, "proc '%s' - number of parms not clear ( %u or %u)", t.Cur_proc.name, max, max_ret);
        max = static_cast<int>(max_ret);
    }
    const bool unknown = !ret_flag && !t.Cur_proc.stack_frame;
    t.Arg_num[t.Cur_proc.name_code] = unknown ? kArgUnknown : static_cast<std::uint16_t>((max + 1) / 2);
}

// --- Translation --------------------------------------------------------------

namespace {

void mark_stack_slots(Trx& t) {
    for (Rec r = first_slot(t); r < t.Cur_proc.last; ++r) {
        if (r->code == I_NOP || r->code >= COD_LABEL) continue;
        // A slot that lds or les loads holds a far pointer. One whose
        // address lea takes is a variable like any other: "ax = &loc0".
        const bool ptr = r->code == I_LDS || r->code == I_LES;
        for (const auto& o : r->instr)
            if (Is_bp_slot(o)) Stk_mark(t, static_cast<std::int16_t>(o.offset()), o.size, ptr);
    }
}

}  // namespace

void P_process(Trx& t) {
    reset_procedure_state(t);
    Chk_stk_frame(t);
    if (t.Cur_proc.stack_frame) {
        mark_stack_slots(t);
        P_build_arglist(t);
    }
    Rec s = first_slot(t);
    while (s->code == COD_COMMENT) ++s;
    P_header_write(t, s);
    Normalise_jumps(t);
    Translate_body(t, s + 1, t.Cur_proc.last);
}

// --- Declarations ------------------------------------------------------------

namespace {

Proc_decl_t& declare(Trx& t, std::uint32_t code, std::uint8_t size) {
    auto [at, added] = t.Decl_of.try_emplace(code, t.Decls.size());
    if (added) t.Decls.push_back({code, size, 0, 0});
    return t.Decls[at->second];
}

// The list's entries up to its end become the declaration's arguments
// (those of a declaration made before are left unused).
void set_decl_args(Trx& t, Proc_decl_t& d, const Param_t& list) {
    unsigned n = 0;
    while (n < kParamCount && list[n].size) ++n;
    d.arg_count = static_cast<std::uint8_t>(n);
    d.args_at = static_cast<std::uint32_t>(t.Decl_args.size());
    t.Decl_args.insert(t.Decl_args.end(), list.begin(), list.begin() + n);
}

}  // namespace

void P_declare_plain(Trx& t) { declare(t, t.Cur_proc.name_code, t.Cur_proc.size).size = t.Cur_proc.size; }

void P_declare(Trx& t) {
    reset_procedure_state(t);
    Proc_decl_t& d = declare(t, t.Cur_proc.name_code, t.Cur_proc.size);
    d.size = t.Cur_proc.size;
    Chk_stk_frame(t);
    if (t.Cur_proc.stack_frame) {
        mark_stack_slots(t);
        P_build_arglist(t);
    }
    set_decl_args(t, d, t.Cur_proc.arg_list);
}

// Procedures that the code names (called, or their address taken) but
// that may have no definition: near unless a far call says otherwise; a
// definition read later decides. Labels that its jumps name and that it
// does not hold belong to other procedures. One pass over the records:
// the jumps' labels are looked for once the procedure's own are known.
void Declare_names(Trx& t) {
    std::vector<std::uint32_t>& own = t.Codes;
    std::vector<std::uint32_t>& named = t.Jump_labels;
    own.clear();
    named.clear();
    for (Rec r = first_slot(t); r < t.Cur_proc.last; ++r) {
        if (r->code == COD_LABEL) own.push_back(r->label.name_code & 0xFFFFu);
        if (body_of(r->code) != Body::Instr) continue;
        for (const Operand_t& o : r->instr)
            if (o.type == OPR_PROC && !o.rel)
                declare(t, o.name_code, r->code == I_CALL && o.size == SIZE_DWORD ? SIZE_DWORD : SIZE_WORD);
        if (Is_jump_code(r->code) && Names_label(r->instr[0])) named.push_back(r->instr[0].name_code);
    }
    std::sort(own.begin(), own.end());
    for (std::uint32_t name : named)
        if (!std::binary_search(own.begin(), own.end(), name & 0xFFFFu)) t.Foreign_labels.insert(name);
}

void Put_declarations(Trx& t) {
    for (const Proc_decl_t& d : t.Decls) {
        t.Cur_proc.arg_list = Param_t{};
        std::copy_n(Decl_args(t, d), d.arg_count, t.Cur_proc.arg_list.begin());
        Put_head(t, d.size, Make_name(t, NT_PROC, d.name_code), t.Cur_proc.arg_list);
        Put(t, ";");
        PutNL(t);
    }
    for (std::uint32_t code : t.Foreign_labels) {
        Put(t, "extern Code_t %s;", Make_name(t, NT_LABEL, code));
        PutNL(t);
    }
    t.Cur_proc = Proc_t{};
}

const Proc_decl_t* Proc_decl(const Trx& t, std::uint32_t code) {
    auto it = t.Decl_of.find(code);
    return it == t.Decl_of.end() ? nullptr : &t.Decls[it->second];
}

const Prm_t* Decl_args(const Trx& t, const Proc_decl_t& d) { return t.Decl_args.data() + d.args_at; }

void Put_elem(Trx& t, unsigned index, int name_type, Param_t& list) {
    Prm_t& p = list[index];
    if (p.ptr_flag && p.dim == 0) {
        Put(t, "char");
        if (p.size == SIZE_BYTE) p.size = SIZE_WORD;  // a byte-sized pointer is taken as near
        if (p.size == SIZE_DWORD)
            Put(t, "  far");
        else if (p.size != SIZE_WORD)
            Internal(t, "Bad elem in arg list %s %d", "TRXCODE", __LINE__);
        Put(t, "  *");
    } else {
        static const char* const kTypes[] = {nullptr, "char", "int", "long"};
        if (p.size < 1 || p.size > 3) Internal(t, "Bad elem in arg list %s %d", "TRXCODE", __LINE__);
        Put(t, "%s   ", kTypes[p.size]);
    }
    Put(t, "%s", Make_name(t, name_type, static_cast<std::uint32_t>(static_cast<std::int32_t>(p.offset))));
    if (p.dim) Put(t, "[%u]", p.dim);
}

// "void near proc_1(int   arg0)": the head of a function, also its
// declaration. Functions return nothing: results stay in the registers.
void Put_head(Trx& t, unsigned size, const std::string& name, Param_t& args) {
    Put(t, "void %s%s(", size == SIZE_WORD ? "near " : "far ", name);
    for (unsigned i = 0; i < kParamCount && args[i].size; ++i) {
        if (i) Put(t, ",\t");
        Put_elem(t, i, NT_ARG, args);
    }
    Put(t, ")");
}

void P_header_write(Trx& t, Rec start_record) {
    PutNL(t);
    PutNL(t);
    t.Level = 1;
    Put(t, kStars);
    PutNL(t);
    Put(t, "\t\t");
    Proc_t& p = t.Cur_proc;
    Put_head(t, start_record->proc.size, p.name, p.arg_list);
    Put(t, "\n%s", kStars);
    PutNL(t);
    Put(t, "{");
    // SI and DI kept as the function's own variables: registers that start
    // with the value the caller left.
    if (p.is_SI_local) {
        PutNL(t);
        Put(t, "Reg %s = si;", Make_name(t, NT_REG, 1));
    }
    if (p.is_DI_local) {
        PutNL(t);
        Put(t, "Reg %s = di;", Make_name(t, NT_REG, 2));
    }
    for (unsigned i = 0; i < kParamCount && p.locvars_list[i].size; ++i) {
        PutNL(t);
        Put_elem(t, i, NT_LOC, p.locvars_list);
        Put(t, ";");
    }
    PutNL(t);
}

void F_write_header(Trx& t) {
    Put(t, "\n\n/*======== Code section prepared by KORVEX code restoration utility =======*/");
    PutNL(t);
    PutNL(t);
}

void R_init(Trx& t) {
    auto one = [](unsigned code, std::uint8_t reg) {
        Record_t r;
        r.code = static_cast<std::uint16_t>(code);
        r.instr[0] = Operand_t{.type = OPR_PLAIN, .size = SIZE_WORD, .mode = MODE_REG, .reg1 = reg};
        return r;
    };
    auto mov = [&](std::uint8_t to, std::uint8_t from) {
        Record_t r = one(I_MOV, to);
        r.instr[1] = Operand_t{.type = OPR_PLAIN, .size = SIZE_WORD, .mode = MODE_REG, .reg1 = from};
        return r;
    };
    t.R_push_bp = one(I_PUSH, R_BP);
    t.R_push_si = one(I_PUSH, R_SI);
    t.R_push_di = one(I_PUSH, R_DI);
    t.R_pop_bp = one(I_POP, R_BP);
    t.R_pop_si = one(I_POP, R_SI);
    t.R_pop_di = one(I_POP, R_DI);
    t.R_mov_bp_sp = mov(R_BP, R_SP);
    t.R_mov_sp_bp = mov(R_SP, R_BP);
}

// --- The run ------------------------------------------------------------

namespace {

enum class PassKind { Args, Declare, Translate };

// Every pass reads the .COD file from its start.
void rewind_code(Trx& t) { t.cod_at = 0; }

// The whole .COD file, which every pass reads again: mapped where it can
// be (its pages come from the page cache without a copy), else read in once.
void load_code(Trx& t) {
    if (!t.cod_file.read_from(fileno(t.inp_f))) Fatal(t, " Bad read ");
    const std::string_view bytes = t.cod_file.text();
    t.cod = reinterpret_cast<const std::uint8_t*>(bytes.data());
    t.cod_end = bytes.size();
}

void run_pass(Trx& t, PassKind kind) {
    while (true) {
        Check_esc(t);
        if (kind != PassKind::Declare) Scr_action(t, kActReading);
        try {
            P_read(t);
            if (t.End) break;
            if (kind == PassKind::Args) {
                Scr_action(t, kActArgs);
                Check_esc(t);
                P_count_parms(t);
            } else if (kind == PassKind::Declare) {
                P_declare(t);
                Declare_names(t);
            } else {
                P_process(t);
            }
            if (kind != PassKind::Declare) Scr_progress(t);
        } catch (const Proc_abort&) {
            t.in_write_fail = false;
            // A procedure too long to read is still declared, without arguments.
            if (kind == PassKind::Declare && !t.Cur_proc.name.empty()) P_declare_plain(t);
            if (t.End) break;
        }
    }
}

// The declaration pass: every procedure's head, from its stack frame as the
// translation pass finds it, written before the first function. Nothing of
// it shows: a procedure that fails fails again, visibly, when translated.
void declaration_pass(Trx& t) {
    const std::uint16_t pass = t.Pass;
    t.Pass = kDeclPass;
    t.Quiet = true;
    run_pass(t, PassKind::Declare);
    t.Quiet = false;
    t.Pass = pass;
    rewind_code(t);
    t.is_first_proc = true;
    t.End = false;
    Put_declarations(t);
}

}  // namespace

void Process_code(Trx& t) {
    t.inp_f = kv::open_existing(t.Inp_name, "rb");
    if (!t.inp_f) Fatal(t, "Can't open file \"%s\"", t.Inp_name);
    load_code(t);
    if (!t.fp.open(t.C_name, true)) Fatal(t, "Can't open file \"%s\"", t.C_name);
    F_write_header(t);
    R_init(t);
    if (t.Opt_func_args) {
        t.Pass = 0;
        Scr_pass(t, 1, true);
        run_pass(t, PassKind::Args);
        rewind_code(t);
        t.is_first_proc = true;
        t.End = false;
        Scr_pass(t, 2, true);
    }
    declaration_pass(t);
    t.Pass = 1;
    t.proc_num = 1;
    Scr_clear_count(t);
    run_pass(t, PassKind::Translate);
    const int in_closed = std::fclose(t.inp_f);
    t.inp_f = nullptr;
    if (in_closed != 0) Fatal(t, "Can't close %s ", t.Inp_name);
    if (!t.fp.close()) Fatal(t, "Can't close %s ", t.C_name);
}

}  // namespace trx

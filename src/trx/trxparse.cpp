// Control-flow structuring (see trxparse.h): jump normalisation, the
// statement recogniser and the construction stack.
#include "trx/trxparse.h"

#include <algorithm>

#include "trx/trx.h"
#include "trx/trxjmp.h"
#include "trx/trxscr.h"

namespace trx {

using namespace kv::cod;

namespace {

Rec first_slot(Trx& t) { return t.R_buffer.data(); }

// Records that are no statement of their own and get no ";".
bool is_statement(const Record_t& r) {
    return r.code != COD_PROCSTART && r.code != COD_LABEL && r.code != I_NOP && r.code != COD_COMMENT;
}

// An or of a register with itself.
bool is_or_self(const Record_t& r) {
    return r.code == I_OR && r.instr[0].mode == MODE_REG && r.instr[0].mode == r.instr[1].mode &&
           r.instr[0].reg1 == r.instr[1].reg1;
}

bool is_flag_compare(const Record_t& r) { return r.code == I_CMP || r.code == I_TEST || is_or_self(r); }

// Whether a jump after the compare `q` can be written as a C comparison.
bool comparable(Trx& t, const Record_t& q, unsigned jump_code) {
    const Jmp_rprsnt_t& row = Cnd_jmp_row(t, jump_code);
    return q.code == I_CMP ? row.cmp_ord != nullptr : row.others == 1;
}

bool is_transfer(unsigned code) {
    return Is_jump_code(code) || code == I_CALL || code == I_RET || code == I_INT || code == I_INTO ||
           code == I_IRET || code >= kMarkBase;
}

// The target of a jump, moved back to its label when a label precedes it.
Rec target_label(Trx& t, Rec j) {
    Rec target = Jmp_dest(t, j);
    Rec before = R_ptr_back(t, target, 1);
    return before->code == COD_LABEL ? before : target;
}

}  // namespace

// --- Construction stack ---------------------------------------------------

void Constr_stk_init(Trx& t) {
    t.parse.C_crnt = 0;
    t.parse.State = 3;
    t.parse.R_condition = nullptr;
}

void C_set(Trx& t, std::uint8_t code, Rec break_lbl, Rec contin_lbl) {
    if (t.parse.C_crnt >= kConstrDepth) Fail(t, "Constructions stack overflow");
    t.parse.C_stack[t.parse.C_crnt++] = Constr_t{code, break_lbl, contin_lbl};
}

void C_reset(Trx& t) {
    if (t.parse.C_crnt == 0) Fail(t, "Constructions stack empty");
    --t.parse.C_crnt;
}

Rec C_break(const Trx& t) { return t.parse.C_crnt ? t.parse.C_stack[t.parse.C_crnt - 1].break_lbl : nullptr; }
Rec C_contin(const Trx& t) { return t.parse.C_crnt ? t.parse.C_stack[t.parse.C_crnt - 1].contin_lbl : nullptr; }

// --- Jump questions ---------------------------------------------------------

bool Is_cond_code(unsigned code) { return code >= I_JZ && code <= I_LOOPNE; }

bool Is_flag_setting(const Record_t* r) {
    const unsigned c = r->code;
    return (c >= I_ADD && c <= I_DIV) || (c >= I_NOT && c <= I_SHR) || (c >= I_CMPS && c <= I_SCASW) || c == I_SAHF;
}

Rec Jmp_dest(Trx& t, const Record_t* r) {
    const Operand_t& o = r->instr[0];
    if (o.rel || o.type != OPR_LABEL || o.mode != MODE_DIRECT) return nullptr;
    return Lbl_ptr(t, Jmp_target(*r));
}

namespace {

bool in_direction(Trx& t, Rec r, Rec dest, int direction) {
    switch (direction) {
        case DIR_FORWARD: return dest > r;
        case DIR_BACKWARD: return dest <= r;
        case DIR_EITHER: return true;
        default: Internal(t, "Bad direction %s %d", "TRXPARSE", __LINE__);
    }
}

bool direct_jump(Trx& t, Rec r, bool conditional, int direction) {
    if (direction < DIR_FORWARD || direction > DIR_EITHER) in_direction(t, r, r, direction);
    if (conditional ? !Is_cond_code(r->code) : r->code != I_JMP) return false;
    Rec dest = Jmp_dest(t, r);
    return dest && in_direction(t, r, dest, direction);
}

}  // namespace

bool Is_jmp(Trx& t, Rec r, int direction) { return direct_jump(t, r, false, direction); }
bool Is_cond_jmp(Trx& t, Rec r, int direction) { return direct_jump(t, r, true, direction); }

Rec Arrival(Trx& t, Rec r) {
    while (r < t.Cur_proc.last && (r->code == COD_LABEL || r->code == I_NOP || r->code == COD_COMMENT)) ++r;
    return r;
}

// --- Jump normalisation ---------------------------------------------------

bool R_insert(Trx& t, const Record_t& a, Rec b) {
    Rec last = t.Cur_proc.last;
    if (last >= first_slot(t) + (kRBufSize - 1)) return false;
    const Record_t copy = a;
    std::copy_backward(b, last + 1, last + 2);
    *b = copy;
    t.Cur_proc.last = last + 1;
    Lbl_move(t, b);
    return true;
}

void Conv_jmp_row(Trx& t) {
    Rec q = first_slot(t);
    while (q < t.Cur_proc.last) {
        if (!is_flag_compare(*q)) {
            ++q;
            continue;
        }
        t.parse.R_condition = q;
        Rec r = R_ptr(t, q, 1);
        bool first = true;
        while (r < t.Cur_proc.last && Is_cond_code(r->code) && comparable(t, *q, r->code)) {
            if (!first) {
                if (!R_insert(t, *q, r)) return;
                ++r;  // the jump moved one slot up
            }
            first = false;
            r = R_ptr(t, r, 1);
        }
        q = r >= t.Cur_proc.last ? q + 1 : r;
    }
    t.parse.R_condition = nullptr;
}

void Map_bad_jumps(Trx& t) {
    for (Rec r = first_slot(t); r < t.Cur_proc.last; r = R_ptr(t, r, 1)) {
        if (is_or_self(*r)) {
            // or clears OF: "less" is "negative", "greater or equal" is "not negative".
            Rec n = R_ptr(t, r, 1);
            if (n->code == I_JL) n->code = I_JS;
            if (n->code == I_JGE) n->code = I_JNS;
        }
        if ((Is_cond_code(r->code) || r->code == I_JMP) && !Jmp_dest(t, r))
            r->code = static_cast<std::uint16_t>(r->code + kMarkedJump);
    }
}

void Conv_long_jumps(Trx& t) {
    for (Rec j = first_slot(t); j < t.Cur_proc.last; j = R_ptr(t, j, 1)) {
        if (!Is_cond_code(j->code)) continue;
        const std::uint8_t inversed = Cnd_jmp_row(t, j->code).inversed;
        Rec u = R_ptr(t, j, 1);
        if (!inversed || !Is_jmp(t, u, DIR_EITHER)) continue;
        if (R_ptr(t, j, 2)->code != COD_LABEL || Jmp_dest(t, j) != R_ptr(t, j, 3)) continue;
        Lbl_delete(t, j);
        j->code = inversed;
        j->instr[0] = u->instr[0];
        Lbl_add(t, Jmp_target(*j));
        R_delete(t, u);
    }
}

namespace {

bool reads_reg(Trx& t, Rec p, unsigned reg) {
    for (unsigned i = 0; i < 2; ++i)
        if (p->instr[i].size != SIZE_NONE && Opr_use_reg(t, p, reg, i)) return true;
    return Reg_default_use(p, reg);
}

bool changes_reg(Trx& t, Rec p, unsigned reg) { return Opr_chng_reg(t, p, reg, 0) || Opr_chng_reg(t, p, reg, 1); }

bool writes_memory(Trx& t, Rec p) {
    if ((p->code >= I_MOVS && p->code <= I_MOVSW) || (p->code >= I_STOS && p->code <= I_STOSW)) return true;
    const Instruct_dscr_t& d = Instr_row(t, p->code);
    if (d.arg_num > 2) return false;
    for (unsigned i = 0; i < 2; ++i)
        if ((p->instr[i].mode == MODE_DIRECT || p->instr[i].mode == MODE_INDIRECT) && (d.arg_usage[i] & U_WRITE))
            return true;
    return false;
}

// Whether `p` changes what the move's source operand `src` reads.
bool changes_source(Trx& t, Rec p, const Operand_t& src) {
    if (src.mode == MODE_IMM) return false;
    if (src.reg1 && changes_reg(t, p, src.reg1)) return true;
    if (src.reg2 && changes_reg(t, p, src.reg2)) return true;
    return src.mode != MODE_REG && writes_memory(t, p);
}

}  // namespace

// The search gives up at a label, at a transfer of control and at a record
// that reads or changes the register or changes the move's source: moving
// the source into the push must not change what any record sees.
Rec Find_push(Trx& t, unsigned reg, Rec r) {
    const Operand_t& src = r->instr[1];
    for (Rec p = r + 1; p < t.Cur_proc.last; ++p) {
        if (p->code == I_NOP || p->code == COD_COMMENT) continue;
        if (p->code == I_PUSH && p->instr[0].mode == MODE_REG && p->instr[0].reg1 == reg) return p;
        if (p->code == COD_LABEL || p->code > COD_COMMENT || is_transfer(p->code)) return nullptr;
        if (reads_reg(t, p, reg) || changes_reg(t, p, reg) || changes_source(t, p, src)) return nullptr;
    }
    return nullptr;
}

void Conv_calls(Trx& t) {
    for (Rec r = first_slot(t); r < t.Cur_proc.last; ++r) {
        if (r->code != I_MOV || r->instr[0].mode != MODE_REG) continue;
        const unsigned reg = r->instr[0].reg1;
        Rec push = Find_push(t, reg, r);
        if (!push) continue;
        Rec call = Found(t, I_CALL, push + 1, t.Cur_proc.last);
        if (!call || Reg_used(t, reg, push + 1, call)) continue;
        push->instr[0] = r->instr[1];
        R_delete(t, r);
    }
}

void Normalise_jumps(Trx& t) {
    Conv_jmp_row(t);
    Map_bad_jumps(t);
    Conv_long_jumps(t);
    Conv_calls(t);
}

// --- Search helpers -----------------------------------------------------------

namespace {

// A jump whose target is `target` (a record, never null).
bool jumps_to(Trx& t, Rec r, Rec target) { return target && Jmp_dest(t, r) == target; }

}  // namespace

// Record by record: the records that steps pass over (empty ones,
// comments) are no jumps.
Rec Jmp_cond_find(Trx& t, Rec target, Rec from, Rec to) {
    for (Rec r = from; r < to; ++r)
        if (Is_cond_code(r->code) && jumps_to(t, r, target)) return r;
    return nullptr;
}

Rec Jmp_find(Trx& t, Rec target, Rec low, Rec from) {
    for (Rec r = from; r-- > low;)
        if (r->code == I_JMP && jumps_to(t, r, target)) return r;
    return nullptr;
}

// Besides jumps, a return and a label that is still a target: none of them
// can stand inside a condition expression.
bool Found_jmp(Trx&, Rec from, Rec to) {
    for (Rec r = from; r < to; ++r) {
        if (is_transfer(r->code) && r->code != I_CALL && r->code != I_INT) return true;
        if (r->code == COD_LABEL && r->label.ref_num != 0) return true;
    }
    return false;
}

// --- Statements ---------------------------------------------------------------

void Translate_body(Trx& t, Rec from, Rec to) {
    t.parse.State = 3;
    Expr(t, from, to);
}

namespace {

// Hidden register loads that giving the table up will write as statements.
bool rgp_pending(const Trx& t) {
    for (unsigned reg = R_SI; reg <= R_DH; ++reg) {
        const RM_Table_t& e = t.rgp.RM_Table_Old[reg];
        if (e.def && e.hide && !(e.used & 1)) return true;
    }
    return false;
}

// What a block wrote so far: a statement, and whether a label came last
// (a label needs a statement after it).
struct Block_out {
    bool statement = false;
    bool label_last = false;
};

Rec construct(Trx& t, std::string_view name, Rec (*st)(Trx&, Rec, Rec), Rec r, Rec e, Block_out& out) {
    if (!name.empty()) Scr_construction(t, name);
    RM_Table_init(t);
    out.statement = true;
    out.label_last = false;
    return st(t, r, e);
}

enum class Loop_kind { None, Do_while, Forever };

// The loop that starts at n, in one pass over [n, e): a conditional jump
// to n anywhere makes a do-while, else a jump to n a forever loop.
Loop_kind loop_at(Trx& t, Rec n, Rec e) {
    bool jump = false;
    for (Rec r = n; r < e; ++r) {
        if (Is_cond_code(r->code)) {
            if (Jmp_dest(t, r) == n) return Loop_kind::Do_while;
        } else if (r->code == I_JMP && !jump) {
            jump = Jmp_dest(t, r) == n;
        }
    }
    return jump ? Loop_kind::Forever : Loop_kind::None;
}

// One statement of a block from record r: a construct or a simple statement.
Rec statement(Trx& t, Rec r, Rec e, Block_out& out) {
    if (Is_flag_setting(r)) {
        t.parse.R_condition = r;
        Rec n = R_ptr(t, r, 1);
        if (n < e && Is_cond_jmp(t, n, DIR_EITHER))
            return construct(t, "Current construction : IF-THEN-ELSE  ", St_if, n, e, out);
        if (n < e && n->code >= kMarkBase && n->code != I_JMP + kMarkedJump) return construct(t, "", St_if_out, n, e, out);
    } else if (Is_cond_jmp(t, r, DIR_EITHER)) {
        return construct(t, "", St_if, r, e, out);
    } else if (r->code == COD_LABEL) {
        const Loop_kind loop = loop_at(t, R_ptr(t, r, 1), e);
        if (loop == Loop_kind::Do_while)
            return construct(t, "Current construction : DO-WHILE      ", St_do_while, r, e, out);
        if (loop == Loop_kind::Forever)
            return construct(t, "Current construction : FOREVER      ", St_forever, r, e, out);
    } else if (Is_jmp(t, r, DIR_FORWARD) && St_is_TC_while(t, r, e)) {
        return construct(t, "Current construction : WHILE         ", St_TC_while, r, e, out);
    }
    Rec handled = r;
    t.parse.closed = false;
    Rec next = St_simple(t, r, e);
    if (is_statement(*handled)) {
        if (!t.parse.closed) Put(t, ";");
        out.statement = true;
        out.label_last = false;
    } else if (handled->code == COD_LABEL) {
        out.label_last = true;
    }
    return next;
}

}  // namespace

namespace {

// Whether a block holds more than one statement, for its braces: a label
// that stays counts, since a head without braces would take only the
// statement before it. The records R_between counts and the labels, in one
// pass that stops at the second.
bool block_has_more(Rec s, Rec e) {
    int n = 0;
    for (Rec r = s; r < e && n < 2; ++r)
        n += r->code == COD_LABEL ? r->label.ref_num != 0 : r->code != I_NOP && r->code != COD_COMMENT;
    return n > 1;
}

}  // namespace

// A block that wrote no statement, or ends with a label, gets an empty
// statement ";", so that a head before it never takes the next statement
// as its body and a label is never left without a statement.
Rec Expr(Trx& t, Rec s, Rec e) {
    bool close = true;
    if (t.parse.State == 2) {
        Put(t, "   ");
        close = block_has_more(s, e);
        if (close) Put(t, "{");
        ++t.Level;
    } else {
        t.parse.State = 2;
    }
    RM_Table_init(t);
    Block_out out;
    Rec r = s;
    while (r < e) {
        Check_esc(t);
        if (r->code == I_NOP) {
            ++r;
            continue;
        }
        if (!t.No_NL)
            Put_new_line(t);
        else
            t.No_NL = false;
        t.parse.R_condition = nullptr;
        r = statement(t, r, e, out);
    }
    if (s == e || ((!out.statement || out.label_last) && !rgp_pending(t))) Put(t, ";");
    RM_Table_init(t);
    // A line started for a record that wrote nothing is not continued
    // after the block.
    t.No_NL = false;
    --t.Level;
    if (close) {
        Put_new_line(t);
        Put(t, "}");
    }
    return r;
}

Rec St_simple(Trx& t, Rec r, Rec e) {
    if (r->code >= kMarkBase) r->code = static_cast<std::uint16_t>(r->code - kMarkedJump);
    HL_to_X(t, r);
    RM_Table_refresh(t, r);
    X_to_HL(t, r);
    Hide_Down_Or_Put(t, r);
    const auto& o = r->instr;
    if (o[0].reg1 == o[1].reg1 && o[0].mode == o[1].mode)
        Oprnds_equal_conv(t, r);
    else
        Conv_To_Immediate(t, r);
    Delete_If_Possible(t, r);
    Rec next = Instr_row(t, r->code).action(t, r, e);
    RM_Table_to_old(t);
    if (t.Opt_debug) {
        PutNL(t);
        PutRegs(t);
        Put(t, "  /*RGP : after St_simple */");
        Put_new_line(t);
    }
    return next;
}

// --- If -----------------------------------------------------------------------

namespace {

// Whether a label with references leads to record r.
bool is_jump_target(Trx& t, Rec r) {
    if (!May_be_label_target(t, r)) return false;
    for (const auto& l : t.Lbl_tab)
        if (l.ptr == r && l.ref_num != 0) return true;
    return false;
}

// The jump written as the single statement under an if head.
Rec if_goto(Trx& t, Rec j, Rec e) {
    ++t.Level;
    Put_new_line(t);
    Rec next = I_jmp(t, j, e);
    t.No_NL = false;
    Put(t, ";");
    --t.Level;
    return next;
}

}  // namespace

Rec St_if(Trx& t, Rec j, Rec e) {
    Rec e1 = e->code == COD_LABEL ? R_ptr(t, e, 1) : e;
    Rec target = target_label(t, j);
    if (!(target > j && target < e1)) {
        Put_condition(t, j, e, false);
        if_goto(t, j, e);
        return R_next(j);
    }
    Put_condition(t, j, e, true);
    Lbl_delete(t, j);
    Rec b = R_ptr_back(t, target, 1);
    // A jump that other jumps reach is no part of the then-block alone: it
    // stays, and the if has no else.
    if (Is_jmp(t, b, DIR_FORWARD) && !is_jump_target(t, b)) {
        Rec after_else = target_label(t, b);
        if (after_else < e1) {
            R_delete(t, b);
            Expr(t, R_next(j), target);
            Put_new_line(t);
            Put(t, "else");
            Expr(t, target, after_else);
            return after_else;
        }
    }
    Expr(t, R_next(j), target);
    return target;
}

Rec St_if_out(Trx& t, Rec j, Rec e) {
    j->code = static_cast<std::uint16_t>(j->code - kMarkedJump);
    Put_condition(t, j, e, false);
    j->code = I_JMP;
    return if_goto(t, j, e);
}

// --- Loops ----------------------------------------------------------------------

bool St_is_TC_while(Trx& t, Rec j, Rec e) {
    Rec test = Jmp_dest(t, j);
    Rec l = R_ptr(t, j, 1);
    if (!test || test >= e || l->code != COD_LABEL) return false;
    return Jmp_cond_find(t, R_ptr(t, l, 1), test, e) != nullptr;
}

namespace {

// Writes a loop's head label when it is still a target.
void loop_label(Trx& t, Rec l, Rec e) {
    if (l->code != COD_LABEL) return;
    I_label(t, l, e);
    if (l->code == COD_LABEL) Put_new_line(t);
}

// Whether the jump k lies inside another loop of the block: then a jump
// from it to the head of the outer loop is no continue of the innermost
// loop and stays a goto.
bool inside_other_loop(Trx& t, Rec k, Rec head, Rec from, Rec to) {
    for (Rec m = k + 1; m < to; ++m) {
        if (!Is_jmp(t, m, DIR_BACKWARD) && !Is_cond_jmp(t, m, DIR_BACKWARD)) continue;
        Rec dest = Jmp_dest(t, m);
        if (dest != head && dest >= from && dest <= k) return true;
    }
    return false;
}

// The references to the loop head b that the body's continue statements
// will release.
unsigned continue_refs(Trx& t, Rec b, Rec x) {
    unsigned n = 0;
    for (Rec k = b; k < x; ++k)
        if ((Is_jmp(t, k, DIR_EITHER) || Is_cond_jmp(t, k, DIR_EITHER)) && Jmp_dest(t, k) == b &&
            !inside_other_loop(t, k, b, b, x))
            ++n;
    return n;
}

std::uint16_t label_refs(Trx& t, const Record_t& l) {
    const Lbl_tab_t* entry = Lbl_find(t, l.label.name_code);
    return entry ? entry->ref_num : 0;
}

}  // namespace

Rec St_do_while(Trx& t, Rec l, Rec e) {
    Rec c = R_ptr(t, l, 1);
    Rec p = Jmp_cond_find(t, c, c, e);
    Lbl_delete(t, p);
    loop_label(t, l, e);
    // A string instruction keeps its repeat prefix: the pair stays in the
    // body and the jump tests the flags it left.
    Rec before = R_ptr_back(t, p, 1);
    const bool prefixed = R_ptr_backs(t, p, 1) != before;
    Rec q = Is_flag_setting(before) && before > l && !prefixed ? before : p;
    Put(t, "do");
    C_set(t, 2, R_ptr1(t, p, 1), q);
    Expr(t, c, q);
    C_reset(t);
    if (block_has_more(c, q))
        Put(t, "\t");
    else
        Put_new_line(t);
    Put(t, "while(");
    Cond_while(t, q, p);
    Put(t, ");");
    return R_next(p);
}

// The label is written only when a reference remains that no continue of
// this loop releases: a goto from outside the loop or from a loop inside it.
Rec St_forever(Trx& t, Rec l, Rec e) {
    Rec b = R_ptr(t, l, 1);
    Rec x = Jmp_find(t, b, b, e);
    Lbl_delete(t, x);
    if (l->code == COD_LABEL && label_refs(t, *l) <= continue_refs(t, b, x)) l->code = I_NOP;
    loop_label(t, l, e);
    Put(t, "while( TRUE )");
    C_set(t, 3, R_ptr1(t, x, 1), b);
    Expr(t, b, x);
    C_reset(t);
    return R_next(x);
}

namespace {

// The loop test holds a jump or an instruction that cannot stand in a
// condition: "( TRUE )", the test as statements, an if with break, the body.
void tc_while_true(Trx& t, Rec l, Rec test, Rec f) {
    Put(t, "( TRUE )\t{");
    Lbl_delete(t, f);
    C_set(t, 1, R_ptr1(t, f, 1), test);
    Rec rc = R_ptr_backs(t, f, 1);
    Cond_expr(t, test, rc);
    ++t.Level;
    Put_new_line(t);
    t.parse.R_condition = nullptr;
    if (Is_flag_setting(rc)) {
        t.parse.R_condition = rc;
    } else if (rc >= test) {
        St_simple(t, rc, f);
        t.No_NL = false;
        if (is_statement(*rc)) {
            Put(t, ";");
            Put_new_line(t);
        }
    }
    Put_condition(t, f, f, true);
    ++t.Level;
    Put_new_line(t);
    Put(t, "break;");
    t.parse.State = 3;
    --t.Level;
    Expr(t, l, test);
    C_reset(t);
}

}  // namespace

// The body starts at the label after the jump, so that the label is
// written when other jumps still go to it.
Rec St_TC_while(Trx& t, Rec j, Rec e) {
    Lbl_delete(t, j);
    Rec test = Jmp_dest(t, j);
    Rec l = R_ptr(t, j, 1);
    Rec f = Jmp_cond_find(t, R_ptr(t, l, 1), test, e);
    Put(t, "while");
    if (Found_jmp(t, test, f) || Found_complex_instr(t, test, f)) {
        tc_while_true(t, l, test, f);
        return R_next(f);
    }
    Put(t, "(");
    Cond_while(t, test, f);
    Put(t, ")");
    Lbl_delete(t, f);
    C_set(t, 1, R_ptr1(t, f, 1), test);
    Expr(t, l, test);
    C_reset(t);
    return R_next(f);
}

// --- Non-instruction records ------------------------------------------------------

Rec I_nop(Trx&, Rec r, Rec) { return R_next(r); }

Rec I_procend(Trx&, Rec r, Rec) { return R_next(r); }

Rec I_label(Trx& t, Rec r, Rec) {
    if (r->label.ref_num != 0) {
        PutNL(t);
        Put(t, "%s:", Make_name(t, NT_LABEL, r->label.name_code));
    } else {
        R_delete(t, r);
    }
    return R_next(r);
}

Rec I_procstart(Trx& t, Rec, Rec) { Fail(t, "Bad proc start"); }

Rec I_error(Trx& t, Rec r, Rec) {
    Put(t, "Error called");
    return R_next(r);
}

Rec I_comment(Trx&, Rec r, Rec e) {
    while (r < e && r->code == COD_COMMENT) ++r;
    return r;
}

}  // namespace trx

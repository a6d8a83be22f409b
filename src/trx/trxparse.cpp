// Control-flow structuring (see trxparse.h). Until jump normalisation and
// the recognisers are built, a body is written as a flat run of simple
// statements, each with its register propagation, and jumps reach their
// translators as statements.
#include "trx/trxparse.h"

#include "trx/trx.h"
#include "trx/trxscr.h"

namespace trx {

using namespace kv::cod;

void Constr_stk_init(Trx& t) { t.parse.C_crnt = 0; }

void Normalise_jumps(Trx&) {}

void Translate_body(Trx& t, Rec from, Rec to) {
    t.parse.State = 3;
    Expr(t, from, to);
}

namespace {

// Records that are no statement of their own and get no ";".
bool is_statement(const Record_t& r) {
    return r.code != COD_PROCSTART && r.code != COD_LABEL && r.code != I_NOP && r.code != COD_COMMENT;
}

}  // namespace

Rec Expr(Trx& t, Rec s, Rec e) {
    bool close = true;
    if (t.parse.State == 2) {
        Put(t, "   ");
        close = R_between(t, s, e) > 1;
        if (close) Put(t, "{");
        ++t.Level;
    } else {
        t.parse.State = 2;
    }
    RM_Table_init(t);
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
        Rec handled = r;
        r = St_simple(t, r, e);
        if (is_statement(*handled)) Put(t, ";");
    }
    if (s == e) Put(t, ";");
    RM_Table_init(t);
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
    t.rgp.RM_Table_Old = t.rgp.RM_Table;
    if (t.Opt_debug) {
        PutNL(t);
        PutRegs(t);
        Put(t, "  /*RGP : after St_simple */");
        Put_new_line(t);
    }
    return next;
}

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

// Conditions and the jumps that remain after structuring (see trxjmp.h).
#include "trx/trxjmp.h"

#include "trx/trx.h"

namespace trx {

using namespace kv::cod;

namespace {

// Indexed by code - I_JZ. LOOPE and LOOPNE always decrement CX, so the
// decrement comes first; their reversed forms negate the whole test.
constexpr Jmp_rprsnt_t kCndJmpTab[] = {
    {I_JZ, " == ", " != ", 1, 1, "ZeroFlg", "!ZeroFlg", I_JNZ},
    {I_JNZ, " != ", " == ", 1, 1, "!ZeroFlg", "ZeroFlg", I_JZ},
    {I_JS, nullptr, nullptr, 1, 1, "SignFlg", "!SignFlg", I_JNS},
    {I_JNS, nullptr, nullptr, 1, 1, "!SignFlg", "SignFlg", I_JS},
    {I_JO, nullptr, nullptr, 1, 0, "OverflowFlg", "!OverflowFlg", I_JNO},
    {I_JNO, nullptr, nullptr, 1, 0, "!OverflowFlg", "OverflowFlg", I_JO},
    {I_JP, nullptr, nullptr, 1, 0, "ParityFlg", "!ParityFlg", I_JNP},
    {I_JNP, nullptr, nullptr, 1, 0, "!ParityFlg", "ParityFlg", I_JP},
    {I_JB, " < ", " >= ", 0, 0, "CarryFlg", "!CarryFlg", I_JNB},
    {I_JNB, " >= ", " < ", 0, 0, "!CarryFlg", "CarryFlg", I_JB},
    {I_JBE, " <= ", " > ", 0, 0, "CarryFlg || ZerroFlg", "!CarryFlg && !ZerroFlg", I_JA},
    {I_JA, " > ", " <= ", 0, 0, "!CarryFlg && !ZerroFlg", "CarryFlg || ZerroFlg", I_JBE},
    {I_JL, " < ", " >= ", 1, 0, "SgnFlg != OverflowFlg", "SgnFlg == OverflowFlg", I_JGE},
    {I_JGE, " >= ", " < ", 1, 0, "SgnFlg == OverflowFlg", "SgnFlg !=OverflowFlg", I_JL},
    {I_JLE, " <= ", " > ", 1, 0, "ZerroFlg || (SgnFlg != OverflowFlg)", "!ZerroFlg  && (SgnFlg == OverflowFlg)", I_JG},
    {I_JG, " > ", " <= ", 1, 0, "!ZerroFlg && (SgnFlg == OverflowFlg)", "ZerroFlg || (SgnFlg !=OverflowFlg)", I_JLE},
    {I_JCXZ, nullptr, nullptr, 1, 0, "cx == 0", "cx != 0", 0},
    {I_LOOP, nullptr, nullptr, 1, 0, "--cx != 0", "--cx == 0", 0},
    {I_LOOPE, nullptr, nullptr, 1, 0, "--cx && ZerroFlg", "!( --cx && ZerroFlg )", 0},
    {I_LOOPNE, nullptr, nullptr, 1, 0, "--cx && !ZerroFlg", "!( --cx && !ZerroFlg )", 0},
};
static_assert(std::size(kCndJmpTab) == I_LOOPNE - I_JZ + 1);

unsigned real_code(unsigned code) { return code >= kMarkBase ? code - kMarkedJump : code; }

// Whether the record wrote a statement's text.
bool is_cond_text_record(const Record_t& r) {
    return r.code != I_NOP && r.code != COD_COMMENT && r.code != COD_LABEL && r.code != COD_PROCSTART;
}

// A statement inside a condition: the text of record r, nothing when its
// translator deleted it. The line goes on after it whatever propagation
// asked for the next statement.
bool cond_statement(Trx& t, Rec r, Rec e) {
    St_simple(t, r, e);
    t.No_NL = false;
    return is_cond_text_record(*r);
}

// The value of a statement that propagation kept from the text ("xor
// ax,ax" is ax = 0, known): the number its register now holds.
std::string hidden_result(Trx& t, Rec c) {
    const Operand_t& o = c->instr[0];
    if (o.mode == MODE_REG && o.reg1 < kRmEntries) {
        const RM_Table_t& e = t.rgp.RM_Table[o.reg1];
        if (e.def == 1 && e.value.type == OPR_PLAIN && e.value.mode == MODE_IMM) {
            std::string s;
            Make_unsigned(e.value.offset(), s, 16);
            return s;
        }
    }
    return Make_oprnd(t, c, 0);
}

}  // namespace

const Jmp_rprsnt_t& Cnd_jmp_row(Trx& t, unsigned code) {
    code = real_code(code);
    if (!Is_cond_code(code)) Internal(t, "Bad conditional jump %s %d", "TRXJMP", __LINE__);
    return kCndJmpTab[code - I_JZ];
}

bool Usable_comparison(Trx& t, Rec j) {
    const Rec c = t.parse.R_condition;
    // sahf sets the flags from ah and has no value of its own to test.
    if (!c || c->code == I_SAHF) return false;
    const Jmp_rprsnt_t& row = Cnd_jmp_row(t, j->code);
    return c->code == I_CMP ? row.cmp_ord != nullptr : row.others == 1;
}

void Cond_C(Trx& t, Rec j, bool reversed) {
    const Rec c = t.parse.R_condition;
    const Jmp_rprsnt_t& row = Cnd_jmp_row(t, j->code);
    if (c->code == I_CMP) {
        auto cast = [&](unsigned i) { return row.sgn == 0 && c->instr[i].mode != MODE_IMM ? "(unsigned)" : ""; };
        const std::string a = Make_oprnd(t, c, 0);
        const std::string b = Make_oprnd(t, c, 1);
        Put(t, "%s%s%s%s%s", cast(0), a, reversed ? row.cmp_rvrsd : row.cmp_ord, cast(1), b);
        return;
    }
    // The tested value is the statement's own C value.
    bool negate = false;
    const char* suffix = "";
    switch (real_code(j->code)) {
        case I_JZ: negate = !reversed; break;
        case I_JNZ: negate = reversed; break;
        case I_JS: suffix = reversed ? " >= 0" : " < 0"; break;
        case I_JNS: suffix = reversed ? " < 0" : " >= 0"; break;
        default: Internal(t, "Bad C conditional %s %d", "TRXJMP", __LINE__);
    }
    if (negate) Put(t, " ! (");
    const std::size_t before = t.Put_count;
    cond_statement(t, c, j);
    if (t.Put_count == before) Put(t, "%s", hidden_result(t, c));
    if (negate) Put(t, ")");
    Put(t, suffix);
}

void Put_condition(Trx& t, Rec j, Rec e, bool reversed) {
    if (Usable_comparison(t, j)) {
        Put(t, "if(");
        Cond_C(t, j, reversed);
    } else {
        if (t.parse.R_condition && cond_statement(t, t.parse.R_condition, e)) {
            Put(t, ";");
            Put_new_line(t);
        }
        const Jmp_rprsnt_t& row = Cnd_jmp_row(t, j->code);
        Put(t, "if(");
        Put(t, reversed ? row.non_C_rvrsd : row.non_C);
    }
    Put(t, ")");
}

// The statements of the test before the flag-setting record are written as
// a comma expression; so is a last record that sets no flags, which the
// jump then tests as it stands.
void Cond_while(Trx& t, Rec q, Rec j) {
    if (!Is_cond_code(j->code)) Internal(t, " cond jump expected: file \"%s\" line %d", "TRXJMP", __LINE__);
    const Rec before = R_ptr_back(t, j, 1);
    struct In_condition {
        Trx& t;
        explicit In_condition(Trx& tt) : t(tt) { t.rgp.in_condition = true; }
        ~In_condition() { t.rgp.in_condition = false; }
    } in_condition(t);
    while (q < before) {
        Rec next = St_simple(t, q, j);
        t.No_NL = false;
        if (is_cond_text_record(*q)) Put(t, ", ");
        q = next;
    }
    Rec c = q < j && Is_flag_setting(q) ? q : nullptr;
    if (q == before && q < j && !c && cond_statement(t, q, j)) Put(t, ", ");
    t.parse.R_condition = c;
    if (Usable_comparison(t, j)) {
        Cond_C(t, j, false);
        return;
    }
    if (c && cond_statement(t, c, j)) Put(t, ", ");
    Put(t, Cnd_jmp_row(t, j->code).non_C);
}

void Cond_expr(Trx& t, Rec s, Rec e) {
    ++t.Level;
    for (Rec p = s; p < e;) {
        if (p->code == I_NOP) {
            ++p;
            continue;
        }
        Put_new_line(t);
        RM_Table_init(t);
        t.parse.R_condition = nullptr;
        Rec n = R_ptr(t, p, 1);
        if (Is_flag_setting(p) && n < e && Is_cond_jmp(t, n, DIR_EITHER)) {
            t.parse.R_condition = p;
            p = St_if(t, n, e);
        } else if (Is_cond_jmp(t, p, DIR_EITHER)) {
            p = St_if(t, p, e);
        } else {
            Rec handled = p;
            p = St_simple(t, p, e);
            if (is_cond_text_record(*handled)) Put(t, ";");
        }
    }
    --t.Level;
}

bool Found_complex_instr(Trx& t, Rec from, Rec to) {
    for (Rec r = from; r < to; ++r)
        if (Instr_row(t, r->code).used_in_cond == 0) return true;
    return false;
}

std::string Target_text(Trx& t, Rec r) {
    const Operand_t& o = r->instr[0];
    if (!o.rel) return Make_oprnd(t, r, 0);
    // In parentheses: the text follows a cast (goto_near, FNC).
    const auto distance = static_cast<std::int16_t>(o.offset());
    std::string text = distance < 0 ? "($-" : "($+";
    Make_unsigned(static_cast<std::uint32_t>(distance < 0 ? -distance : distance), text, 16);
    return text + ")";
}

namespace {

// A jump to a label of the procedure: return, break, continue or goto,
// releasing the label's reference where the goto disappears.
void put_local_jump(Trx& t, Rec j, Rec dest) {
    const Rec to = Arrival(t, dest);
    const char* word = nullptr;
    if (to == t.Cur_proc.last)
        word = "return";
    else if (C_break(t) && to == Arrival(t, C_break(t)))
        word = "break";
    else if (C_contin(t) && to == Arrival(t, C_contin(t)))
        word = "continue";
    if (word) {
        Lbl_delete(t, j);
        Put(t, word);
    } else {
        Put(t, "goto  %s", Make_oprnd(t, j, 0));
    }
}

// A jump whose target is no label of the procedure: it leaves the
// function, to a label of another one by its address.
void put_far_jump(Trx& t, Rec j) {
    const Operand_t& o = j->instr[0];
    const char* word = o.size == SIZE_DWORD ? "goto_far" : "goto_near";
    if (Names_label(o))
        Put(t, "%s  &%s", word, Make_oprnd(t, j, 0));
    else
        Put(t, "%s  %s", word, Target_text(t, j));
}

}  // namespace

Rec I_jmp(Trx& t, Rec j, Rec) {
    if (Rec dest = Jmp_dest(t, j)) {
        // A jump to where control falls through anyway: the next statement
        // takes the line already started.
        if (Arrival(t, dest) == Arrival(t, R_next(j))) {
            R_delete(t, j);
            t.No_NL = true;
        } else {
            put_local_jump(t, j, dest);
        }
    } else {
        put_far_jump(t, j);
    }
    return R_next(j);
}

// A conditional jump that no construct absorbed tests the flags as they
// stand.
Rec I_jcond(Trx& t, Rec j, Rec) {
    const Jmp_rprsnt_t& row = Cnd_jmp_row(t, j->code);
    const Operand_t& o = j->instr[0];
    ++t.Level;
    Put(t, "if(%s)", row.non_C);
    Put_new_line(t);
    Rec dest = o.mode == MODE_DIRECT || o.rel ? Jmp_dest(t, j) : nullptr;
    if (dest)
        put_local_jump(t, j, dest);
    else
        put_far_jump(t, j);
    --t.Level;
    return R_next(j);
}

}  // namespace trx

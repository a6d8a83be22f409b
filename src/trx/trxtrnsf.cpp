// Data movement and stack instructions (see trxtrnsf.h).
#include "trx/trxtrnsf.h"

#include "trx/trx.h"

namespace trx {

using namespace kv::cod;

// --- The call-argument stack ------------------------------------------------

void Call_init(Trx& t) { t.trnsf.Stack.clear(); }

namespace {

void push_entry(Trx& t, std::uint8_t ok, std::string text) {
    if (t.trnsf.Stack.size() >= kCallStackSize) Fail(t, "Call stack overflow");
    t.trnsf.Stack.push_back(Call_stk_t{ok, std::move(text)});
}

}  // namespace

void Push(Trx& t, const Record_t* r, unsigned i) { push_entry(t, 1, Make_oprnd(t, r, i)); }

void Push_str(Trx& t, const std::string& text) { push_entry(t, 0, text); }

std::string Pop(Trx& t) {
    if (t.trnsf.Stack.empty()) return {};
    std::string text = std::move(t.trnsf.Stack.back().str);
    t.trnsf.Stack.pop_back();
    return text;
}

bool Empty(const Trx& t) { return t.trnsf.Stack.empty(); }

bool Top_ok(const Trx& t) { return !t.trnsf.Stack.empty() && t.trnsf.Stack.back().ok == 1; }

// --- Translators -------------------------------------------------------------

namespace {

bool is_reg(const Operand_t& o, unsigned reg) { return o.mode == MODE_REG && o.reg1 == reg; }

// A port: the number of an immediate, else the operand's text ("dx", or
// what propagation put in DX's place).
std::string port_text(Trx& t, const Record_t* r, unsigned i) {
    if (r->instr[i].mode != MODE_IMM) return Make_oprnd(t, r, i);
    std::string s;
    Make_unsigned(r->instr[i].offset(), s, 16);
    return s;
}

// The value of a register before the statement, or its name.
void put_reg_or_value(Trx& t, unsigned reg) {
    if (Known_old(t, reg))
        Put_Reg_Val_Old(t, reg);
    else
        Put(t, "%s", Reg_name(reg));
}

// "push(x)" that a later pop answers with "pop()".
Rec push_statement(Trx& t, Rec r, const std::string& op) {
    Put(t, "push(%s)", op);
    if (t.Opt_func_args) Push_str(t, "pop()");
    return R_next(r);
}

Rec load_pointer(Trx& t, Rec r, const char* seg) {
    const std::string off = Make_oprnd(t, r, 0);
    const std::string ptr = Make_oprnd(t, r, 1);
    // The pointer is read through ES: loading ES first would read its
    // offset from the new segment.
    if (std::string(seg) == "es" && ptr.find("MK_FP(es") != std::string::npos) {
        Put(t, "tmp = FP_SEG(%s),", ptr);
        Put_new_line(t);
        Put(t, "%s = FP_OFF(%s),", off, ptr);
        Put_new_line(t);
        Put(t, "es = tmp");
        return R_next(r);
    }
    Put(t, "%s = FP_SEG(%s),", seg, ptr);
    Put_new_line(t);
    Put(t, "%s = FP_OFF(%s)", off, ptr);
    return R_next(r);
}

}  // namespace

namespace {

// A word of data declared as a near pointer ("void near *var1_20"), named
// directly by the operand.
bool near_pointer_variable(const Trx& t, const Operand_t& o) {
    if (o.type != OPR_VAR || o.mode != MODE_DIRECT || o.size != SIZE_WORD) return false;
    const Var_dscr_t& v = Var_find(t, o.name_code);
    return v.is_ptr && v.size == SIZE_WORD && v.name == o.name_code;
}

}  // namespace

Rec I_mov(Trx& t, Rec r, Rec) {
    // A register's word stored into a near pointer is an address: cast so.
    const bool to_pointer = near_pointer_variable(t, r->instr[0]) && r->instr[1].mode == MODE_REG;
    Put(t, "%s = %s%s", Make_oprnd(t, r, 0), to_pointer ? "(void *)" : "", Make_oprnd(t, r, 1));
    return R_next(r);
}

Rec I_xchg(Trx& t, Rec r, Rec) {
    Put(t, "xchg(%s, %s)", Make_oprnd(t, r, 0), Make_oprnd(t, r, 1));
    return R_next(r);
}

Rec I_xlat(Trx& t, Rec r, Rec) {
    Put(t, "al = ");
    if (Known_old(t, R_BX)) {
        // A known table address is a plain address: the byte at it plus AL.
        Put(t, "*(Byte *)(");
        Put_Reg_Val_Old(t, R_BX);
        Put(t, " + al)");
    } else {
        Put(t, "bx[al]");
    }
    return R_next(r);
}

Rec I_in(Trx& t, Rec r, Rec) {
    const char* fn = is_reg(r->instr[0], R_AX) ? "inport(" : "inportb(";
    Put(t, "%s=%s%s)", Make_oprnd(t, r, 0), fn, port_text(t, r, 1));
    return R_next(r);
}

// The value written is the second operand's text: "ax" or "al", or the
// constant propagation put in its place.
Rec I_out(Trx& t, Rec r, Rec) {
    const Operand_t& v = r->instr[1];
    const char* fn = is_reg(v, R_AX) || v.size == SIZE_WORD ? "outport(" : "outportb(";
    Put(t, "%s%s,%s)", fn, port_text(t, r, 0), Make_oprnd(t, r, 1));
    return R_next(r);
}

Rec I_lea(Trx& t, Rec r, Rec) {
    Put(t, "%s = %s", Make_oprnd(t, r, 0), Make_oprnd(t, r, 1, true));
    return R_next(r);
}

Rec I_lds(Trx& t, Rec r, Rec) { return load_pointer(t, r, "ds"); }
Rec I_les(Trx& t, Rec r, Rec) { return load_pointer(t, r, "es"); }

Rec I_lahf(Trx& t, Rec r, Rec) {
    Put(t, "ah = Flags()");
    return R_next(r);
}

Rec I_sahf(Trx& t, Rec r, Rec) {
    Put(t, "Set_flags(");
    put_reg_or_value(t, R_AH);
    Put(t, ")");
    return R_next(r);
}

Rec I_pushf(Trx& t, Rec r, Rec) {
    Put(t, "Pushf()");
    return R_next(r);
}

Rec I_popf(Trx& t, Rec r, Rec) {
    Put(t, "Popf()");
    return R_next(r);
}

// With argument identification a pushed immediate or memory operand (or AX,
// when nothing changes it before the call) that a call of the same block
// follows becomes an argument of that call: it is kept, not written.
Rec I_push(Trx& t, Rec r, Rec e) {
    const std::string op = Make_oprnd(t, r, 0);
    if (!t.Opt_func_args) return push_statement(t, r, op);
    const Operand_t& o = r->instr[0];
    Rec call = Found(t, I_CALL, r, e);
    if (!call) return push_statement(t, r, op);
    if (o.mode == MODE_REG && (o.reg1 != R_AX || Reg_changed(t, R_AX, R_next(r), call)))
        return push_statement(t, r, op);
    Push(t, r, 0);
    t.No_NL = true;
    R_delete(t, r);
    return R_next(r);
}

Rec I_pop(Trx& t, Rec r, Rec) {
    const std::string op = Make_oprnd(t, r, 0);
    if (t.Opt_func_args && Top_ok(t)) {
        Put(t, "%s = %s", op, Pop(t));
        return R_next(r);
    }
    Put(t, "%s = pop()", op);
    if (t.Opt_func_args) Pop(t);
    return R_next(r);
}

}  // namespace trx

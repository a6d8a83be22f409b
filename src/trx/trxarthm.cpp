// Translators of the arithmetic instructions: add, adc, sub, sbb, inc, dec,
// neg, cmp, mul, imul, div, idiv, cbw, cwd and the decimal adjustments.
// Reads the record and its operand texts (Make_oprnd) and the register
// tables of propagation; writes C text through Put.
#include "trx/trxarthm.h"

#include "trx/trx.h"

namespace trx {

using namespace kv::cod;

namespace {

bool is_zero_imm(const Operand_t& o) { return o.mode == MODE_IMM && o.type == OPR_PLAIN && o.offset() == 0; }

// A register operand with a known value before the statement is written
// as that value; any other operand as its text.
std::string value_of(Trx& t, const Record_t* r, unsigned i) {
    const Operand_t& o = r->instr[i];
    if (o.mode != MODE_REG || !Known_old(t, o.reg1)) return Make_oprnd(t, r, i);
    return Reg_val_text(t, o.reg1, true);
}

// "ax" or its known value before the statement, followed by `after`.
void put_old(Trx& t, unsigned reg, const char* after) {
    if (Known_old(t, reg)) {
        Put_Reg_Val_Old(t, reg);
        Put(t, "%s", after);
    } else {
        Put(t, "%s%s", Reg_name(reg), after);
    }
}

Rec binary(Trx& t, Rec r, const char* op) {
    Put(t, "%s = %s%s%s", Make_oprnd(t, r, 0), value_of(t, r, 0), op, value_of(t, r, 1));
    return R_next(r);
}

Rec with_carry(Trx& t, Rec r, const char* op) {
    Put(t, "%s", Make_oprnd(t, r, 0));
    if (is_zero_imm(r->instr[1]))
        Put(t, " %s CarryFlg", op);
    else
        Put(t, " %s (%s + CarryFlg )", op, Make_oprnd(t, r, 1));
    return R_next(r);
}

Rec multiply(Trx& t, Rec r) {
    const std::string by = value_of(t, r, 0);
    if (r->instr[0].size == SIZE_BYTE) {
        Put(t, "ax = ");
        put_old(t, R_AL, " * ");
        Put(t, "%s", by);
        return R_next(r);
    }
    Put(t, "long_mul = ");
    put_old(t, R_AX, " * ");
    Put(t, "%s,", by);
    Put_new_line(t);
    Put(t, "ax = LWR_WRD( long_mul ),");
    Put_new_line(t);
    Put(t, "dx = HIGH_WRD( long_mul )");
    return R_next(r);
}

// The divisor's text; a divisor that the quotient overwrites before the
// remainder is taken (al, ax) is saved in tmp1 first.
std::string divisor(Trx& t, Rec r, unsigned quotient) {
    const Operand_t& o = r->instr[0];
    const std::string text = Make_oprnd(t, r, 0);
    if (o.mode != MODE_REG || o.reg1 != quotient) return text;
    Put(t, "tmp1 = %s,", text);
    Put_new_line(t);
    return "tmp1";
}

// The dividend is read once, into tmp (byte) or long_div (word), before
// the quotient changes it.
Rec divide(Trx& t, Rec r) {
    if (r->instr[0].size == SIZE_BYTE) {
        Put(t, "tmp = ");
        put_old(t, R_AX, ",");
        Put_new_line(t);
        const std::string by = divisor(t, r, R_AL);
        Put(t, "al = tmp / %s,", by);
        Put_new_line(t);
        Put(t, "ah = tmp %% %s", by);
        return R_next(r);
    }
    Put(t, "HIGH_WRD(long_div) = ");
    put_old(t, R_DX, " ,");
    Put_new_line(t);
    Put(t, "LWR_WRD(long_div) = ");
    put_old(t, R_AX, " ,");
    Put_new_line(t);
    const std::string by = divisor(t, r, R_AX);
    Put(t, "ax = long_div / %s,", by);
    Put_new_line(t);
    Put(t, "dx = long_div %% %s", by);
    return R_next(r);
}

// The decimal adjustments have no C form: an asm statement a compiler reads.
Rec asm_line(Trx& t, Rec r, const char* name) {
    Put(t, "asm(\"%s\")", name);
    return R_next(r);
}

}  // namespace

Rec I_add(Trx& t, Rec r, Rec) { return binary(t, r, " + "); }
Rec I_sub(Trx& t, Rec r, Rec) { return binary(t, r, " - "); }
Rec I_adc(Trx& t, Rec r, Rec) { return with_carry(t, r, "+="); }
Rec I_sbb(Trx& t, Rec r, Rec) { return with_carry(t, r, "-="); }

Rec I_inc(Trx& t, Rec r, Rec) {
    Put(t, "++%s", Make_oprnd(t, r, 0));
    return R_next(r);
}

Rec I_dec(Trx& t, Rec r, Rec) {
    Put(t, "--%s", Make_oprnd(t, r, 0));
    return R_next(r);
}

Rec I_neg(Trx& t, Rec r, Rec) {
    const std::string op = Make_oprnd(t, r, 0);
    Put(t, "%s = -%s", op, op);
    return R_next(r);
}

Rec I_cmp(Trx& t, Rec r, Rec) {
    Put(t, "%s==%s", Make_oprnd(t, r, 0), Make_oprnd(t, r, 1));
    return R_next(r);
}

Rec I_mul(Trx& t, Rec r, Rec) { return multiply(t, r); }
Rec I_imul(Trx& t, Rec r, Rec) { return multiply(t, r); }
Rec I_div(Trx& t, Rec r, Rec) { return divide(t, r); }
Rec I_idiv(Trx& t, Rec r, Rec) { return divide(t, r); }

// AL is a Byte: it is sign-extended through signed char.
Rec I_cbw(Trx& t, Rec r, Rec) {
    Put(t, "ax = ");
    Put_Reg_Val_Or(t, R_AX, Known_new(t, R_AX), "(signed char) al");
    return R_next(r);
}

Rec I_cwd(Trx& t, Rec r, Rec) {
    Put(t, "dx = ");
    Put_Reg_Val_Or(t, R_DX, Known_old(t, R_AX) && Known_new(t, R_DX), "(ax & 0x8000) ? 0xFFFF : 0");
    return R_next(r);
}

Rec I_aaa(Trx& t, Rec r, Rec) { return asm_line(t, r, "AAA"); }
Rec I_daa(Trx& t, Rec r, Rec) { return asm_line(t, r, "DAA"); }
Rec I_aas(Trx& t, Rec r, Rec) { return asm_line(t, r, "AAS"); }
Rec I_das(Trx& t, Rec r, Rec) { return asm_line(t, r, "DAS"); }
Rec I_aam(Trx& t, Rec r, Rec) { return asm_line(t, r, "AAM"); }
Rec I_aad(Trx& t, Rec r, Rec) { return asm_line(t, r, "AAD"); }

}  // namespace trx

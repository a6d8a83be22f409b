// Translators of the logic, shift and rotate instructions: not, and, or,
// xor, test, sal, sar, shr, rol, ror, rcl, rcr. Reads the record and its
// operand texts (Make_oprnd); writes C text through Put.
//
// A shift or rotate is one C statement however many lines it takes: its
// parts are joined by ",", so that it stays whole as the only statement of
// an if or a loop. The carry is always taken from the operand before the
// operation changes it.
#include "trx/trxbit.h"

#include <string_view>
#include <vector>

#include "trx/trx.h"

namespace trx {

using namespace kv::cod;

namespace {

bool same_operand(const Record_t* r) {
    return r->instr[0].reg1 == r->instr[1].reg1 && r->instr[0].mode == r->instr[1].mode;
}

bool is_cond_jump(unsigned code) {
    if (code >= kMarkBase) code -= kMarkedJump;
    return code >= I_JZ && code <= I_LOOPNE;
}

unsigned next_code(Trx& t, Rec r) { return R_ptr1(t, r, 1)->code; }

bool count_is_one(const Operand_t& o) { return o.mode == MODE_IMM && o.offset() == 1; }

unsigned operand_bits(const Operand_t& o) { return o.size == SIZE_BYTE ? 8u : 16u; }

// The text of the bit that a shift by `count` moves out of `op` last:
// for a right shift bit count - 1, for a left shift bit bits - count, both
// read with Lwr_bit from the operand as it was.
std::string carry_out(const std::string& op, const Operand_t& count, const std::string& count_text, bool left,
                      unsigned bits) {
    if (count_is_one(count)) return (left ? "High_bit(" : "Lwr_bit(") + op + ")";
    if (count.mode == MODE_IMM) {
        const unsigned n = count.offset();
        const unsigned at = left ? (n <= bits ? bits - n : 0) : n - 1;
        return kv::format("Lwr_bit(%s >> %u)", op, at);
    }
    if (left) return kv::format("Lwr_bit(%s >> (%u - %s))", op, bits, count_text);
    return kv::format("Lwr_bit(%s >> (%s - 1))", op, count_text);
}

// shr / sal: before a jb or jnb the carry is set first, from the operand
// as it was.
Rec shift(Trx& t, Rec r, const char* op, bool left) {
    const std::string a = Make_oprnd(t, r, 0);
    const std::string n = Make_oprnd(t, r, 1);
    const unsigned next = next_code(t, r);
    if (next == I_JB || next == I_JNB) {
        Put(t, "CarryFlg = %s,", carry_out(a, r->instr[1], n, left, operand_bits(r->instr[0])));
        Put_new_line(t);
    }
    Put(t, "%s %s %s", a, op, n);
    return R_next(r);
}

// The lines of one shift or rotate step; "%s" is the operand.
using Group = std::vector<std::string_view>;
const Group kSar = {"tmp = High_bit(%s),", "CarryFlg = Lwr_bit(%s),", "%s >>= 1,", "High_bit(%s) = tmp"};
const Group kRol = {"CarryFlg = High_bit(%s),", "%s = CarryFlg | (%s << 1)"};
const Group kRor = {"CarryFlg = Lwr_bit(%s),", "%s >>= 1,", "High_bit(%s) |= CarryFlg"};
const Group kRcl = {"tmp = High_bit(%s),", "%s = CarryFlg | (%s << 1),", "CarryFlg = tmp"};
const Group kRcr = {"tmp = Lwr_bit(%s),", "%s >>= 1,", "High_bit(%s) |= CarryFlg,", "CarryFlg = tmp"};

void put_group_line(Trx& t, std::string_view line, const std::string& op) {
    std::string s;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '%' && i + 1 < line.size() && line[i + 1] == 's') {
            s += op;
            ++i;
        } else {
            s += line[i];
        }
    }
    Put_text(t, s);
}

// One step per count: a count other than the immediate 1 runs the step in
// a loop on the count.
Rec rotate(Trx& t, Rec r, const Group& g) {
    const std::string a = Make_oprnd(t, r, 0);
    const bool loop = !count_is_one(r->instr[1]);
    if (loop) {
        Put(t, "for( i = 0; i < %s; i++ ) { ", Make_oprnd(t, r, 1));
        ++t.Level;
        Put_new_line(t);
    }
    for (std::size_t i = 0; i < g.size(); ++i) {
        if (i) Put_new_line(t);
        put_group_line(t, g[i], a);
    }
    if (loop) {
        Put(t, ";");
        Put_new_line(t);
        Put(t, " } ");
        --t.Level;
    }
    return R_next(r);
}

}  // namespace

Rec I_not(Trx& t, Rec r, Rec) {
    const std::string op = Make_oprnd(t, r, 0);
    Put(t, "%s = ~%s", op, op);
    return R_next(r);
}

Rec I_and(Trx& t, Rec r, Rec) {
    Put(t, "%s &= %s", Make_oprnd(t, r, 0), Make_oprnd(t, r, 1));
    return R_next(r);
}

Rec I_test(Trx& t, Rec r, Rec) {
    Put(t, "%s & %s", Make_oprnd(t, r, 0), Make_oprnd(t, r, 1));
    return R_next(r);
}

// "or ax,ax" before a jump on zero or sign only names the value tested.
Rec I_or(Trx& t, Rec r, Rec) {
    const unsigned next = next_code(t, r);
    const bool test = next == I_JZ || next == I_JNZ || next == I_JS || next == I_JNS;
    if (same_operand(r) && test)
        Put(t, "%s", Make_oprnd(t, r, 0));
    else
        Put(t, "%s |= %s", Make_oprnd(t, r, 0), Make_oprnd(t, r, 1));
    return R_next(r);
}

Rec I_xor(Trx& t, Rec r, Rec) {
    if (same_operand(r) && !is_cond_jump(R_ptr(t, r, 1)->code))
        Put(t, "%s = 0", Make_oprnd(t, r, 0));
    else
        Put(t, "%s ^= %s", Make_oprnd(t, r, 0), Make_oprnd(t, r, 1));
    return R_next(r);
}

Rec I_shr(Trx& t, Rec r, Rec) { return shift(t, r, ">>=", false); }
Rec I_sal(Trx& t, Rec r, Rec) { return shift(t, r, "<<=", true); }
Rec I_sar(Trx& t, Rec r, Rec) { return rotate(t, r, kSar); }
Rec I_rol(Trx& t, Rec r, Rec) { return rotate(t, r, kRol); }
Rec I_ror(Trx& t, Rec r, Rec) { return rotate(t, r, kRor); }
Rec I_rcl(Trx& t, Rec r, Rec) { return rotate(t, r, kRcl); }
Rec I_rcr(Trx& t, Rec r, Rec) { return rotate(t, r, kRcr); }

}  // namespace trx

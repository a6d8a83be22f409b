// Operand expressions (see trxopr.h). The memory model: base registers are
// pointers to bytes, wider data is read through casts to Byte, Word and
// Dword pointers, and only ES is kept as a segment (MK_FP).
#include "trx/trxopr.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

#include "trx/trx.h"

namespace trx {

using namespace kv::cod;

namespace {

constexpr std::string_view kRegNames[] = {"??", "si", "di", "al", "ah", "bl", "bh", "cl", "ch", "dl", "dh",
                                          "ax", "bx", "cx", "dx", "bp", "ss", "ds", "es", "cs", "sp"};

std::string_view reg_text(unsigned reg) { return reg < std::size(kRegNames) ? kRegNames[reg] : kRegNames[0]; }

// Casts by operand size (1 byte, 2 word, 3 double word; an indirect
// operand without a size is taken as a word).
struct Cast_row {
    std::string_view addr[4];
    std::string_view value[4];
};
constexpr Cast_row kPlain = {{"", "", "", ""}, {"", "*", "*( Word *)", "*( Dword *)"}};
// Memory at a plain address: the number needs its cast to be a pointer.
constexpr Cast_row kAddress = {{"", "", "", ""}, {"", "*(Byte *)", "*( Word *)", "*( Dword *)"}};
constexpr Cast_row kPointer = {{"", "&", "( Word *)&", "( Dword *)&"}, {"", "", "*( Word *)&", "*( Dword *)&"}};
constexpr Cast_row kArray = {{"", "&((Byte *)", "&((Byte *)", "&((Byte *)"},
                             {"", "((Byte *)", "*(Word *)&((Byte *)", "*(Dword *)&((Byte *)"}};
constexpr Cast_row kScalar = {{"", "&((Byte *)&", "&((Byte *)&", "&((Byte *)&"},
                              {"", "((Byte *)&", "*(Word *)&((Byte *)&", "*(Dword *)&((Byte *)&"}};

unsigned cast_size(const Operand_t& o) { return o.size == SIZE_NONE ? unsigned{SIZE_WORD} : o.size; }

// prefix + text, put together in one string.
std::string prefixed(std::string_view prefix, const std::string& text) {
    std::string s;
    s.reserve(prefix.size() + text.size());
    s.append(prefix).append(text);
    return s;
}

// The plain and pointer forms put the cast before the whole expression;
// the array and scalar forms wrap the part before "[" as a byte pointer.
std::string apply_form(const Cast_row& form, const Operand_t& o, bool addr, const std::string& hlp) {
    const unsigned sz = cast_size(o);
    const std::string_view prefix = addr ? form.addr[sz] : form.value[sz];
    if (&form == &kPlain || &form == &kPointer || &form == &kAddress) return prefixed(prefix, hlp);
    const std::size_t br = std::min(hlp.find('['), hlp.size());
    std::string s;
    s.reserve(prefix.size() + hlp.size() + 1);
    s.append(prefix).append(hlp, 0, br).append(")").append(hlp, br, std::string::npos);
    return s;
}

bool is_stack_operand(const Trx& t, const Operand_t& o) { return t.Cur_proc.stack_frame && Is_bp_slot(o); }

// A stack slot without index register.
std::string Fun_st_1(const Prm_t& slot, const Operand_t& o, bool addr, const std::string& hlp) {
    const unsigned sz = cast_size(o);
    std::string_view prefix;
    if (slot.dim) {
        static constexpr std::string_view kChar[] = {"", "*", "*( Word *)", "*( Dword *)"};
        static constexpr std::string_view kInt[] = {"", "*", "*", "*( Dword *)"};
        if (slot.size == SIZE_BYTE)
            prefix = addr ? "" : kChar[sz];
        else if (!addr)
            prefix = slot.size == SIZE_WORD ? kInt[sz] : "*";
    } else if (addr) {
        prefix = "&";
    } else if (slot.ptr_flag && !(slot.size == SIZE_DWORD && sz == SIZE_DWORD)) {
        // A pointer slot read or written as a number: its bytes.
        static constexpr std::string_view kPtr[] = {"", "*(Byte *)&", "*(Word *)&", "*(Dword *)&"};
        prefix = kPtr[sz];
    } else {
        static constexpr std::string_view kChar[] = {"", "", "*(Word *)&", "*(Dword *)&"};
        static constexpr std::string_view kInt[] = {"", "", "", "*(Dword *)&"};
        if (slot.size == SIZE_BYTE) prefix = kChar[sz];
        if (slot.size == SIZE_WORD) prefix = kInt[sz];
    }
    return prefixed(prefix, hlp);
}

const Cast_row& stack_indexed_form(const Prm_t& slot) {
    if (!slot.dim && !slot.ptr_flag) return kScalar;
    return slot.size == SIZE_BYTE ? kPointer : kArray;
}

const Cast_row& memory_form(Trx& t, const Operand_t& o, const std::string& hlp) {
    if (std::isdigit(static_cast<unsigned char>(hlp[0]))) return kAddress;
    if (hlp.find('[') == std::string::npos) return kPlain;
    if (o.type != OPR_VAR) return kPointer;
    const Var_dscr_t& v = Var_find(t, o.name_code);
    // A pointer variable is no C pointer to index: [var + bx] is memory
    // beside the variable, as for any other variable.
    if (v.is_arr && v.size == SIZE_BYTE) return kPointer;
    return v.is_arr ? kArray : kScalar;
}

// The displacement inside brackets: after a register " + n" or " - n",
// alone the unsigned value.
void put_displacement(std::string& out, std::uint16_t disp, bool after_register) {
    const auto v = static_cast<std::int16_t>(disp);
    if (!after_register) {
        Make_unsigned(disp, out, 16);
        return;
    }
    if (v > 0) out += " + ";
    Make_num(v, out, 16);
}

// The bare expression: head (variable, base or index register) and what
// follows it in brackets. No register and no name: the address alone.
// A register whose value is a known number adds to the displacement, so
// that the expression stays an address: "*(Byte *)0x853", "si[0x6C]".
std::string indirect_expression(Trx& t, const Record_t* r, const Operand_t& o) {
    std::string head, inside;
    auto disp = static_cast<std::uint16_t>(o.type == OPR_PLAIN ? o.offset() : 0);
    auto add_reg = [&](unsigned reg) {
        if (std::uint16_t value = 0; Known_number(t, reg, r, value)) {
            disp = static_cast<std::uint16_t>(disp + value);
            return;
        }
        std::string& to = head.empty() ? head : inside;
        if (&to == &inside && !inside.empty()) inside += " + ";
        to += Make_name_reg(t, reg, r);
    };
    if (o.type == OPR_VAR) head = Make_name(t, NT_VAR, o.name_code);
    if (o.reg1) add_reg(o.reg1);
    if (o.reg2) add_reg(o.reg2);
    if (disp != 0) {
        if (head.empty())
            Make_unsigned(disp, head, 16);
        else
            put_displacement(inside, disp, !inside.empty());
    }
    if (head.empty()) head = "0";
    if (!inside.empty()) head.append("[").append(inside).append("]");
    return head;
}

}  // namespace

const char* Reg_name(unsigned reg) { return reg_text(reg).data(); }

namespace {

// "0x%X" and "%u", written without the formatter or a string of their
// own: operands are full of them.
void append_number(std::string& out, std::uint32_t v, bool hex) {
    char text[12];
    char* p;
    if (hex) {
        p = Digits_before<16, true>(std::end(text), v);
        *--p = 'x';
        *--p = '0';
    } else {
        p = Digits_before<10>(std::end(text), v);
    }
    out.append(p, std::end(text));
}

}  // namespace

void Make_unsigned(std::uint32_t value, std::string& out, int radix) { append_number(out, value, radix == 16 && value > 9); }

void Make_num(std::int32_t value, std::string& out, int radix) {
    const bool hex = radix == 16 && (value > 9 || value < -10);
    if (value < 0) out += " - ";
    const auto mag = static_cast<std::uint32_t>(value < 0 ? -static_cast<std::int64_t>(value) : value);
    append_number(out, mag, hex);
}

bool Known_number(Trx& t, unsigned reg, const Record_t* r, std::uint16_t& value) {
    if (reg == R_SI && t.Cur_proc.is_SI_local) return false;
    if (reg == R_DI && t.Cur_proc.is_DI_local) return false;
    if (reg >= kRmEntries) return false;
    const RM_Table_t& e = t.rgp.RM_Table_Old[reg];
    const bool number = e.def == 1 && e.value.type == OPR_PLAIN && e.value.mode == MODE_IMM;
    if (!number || !(Opr_use_reg(t, r, reg, 0) || Opr_use_reg(t, r, reg, 1)) || Opr_chng_reg(t, r, reg, 0) ||
        Opr_chng_reg(t, r, reg, 1))
        return false;
    value = e.value.offset();
    return true;
}

std::string Make_name_reg(Trx& t, unsigned reg, const Record_t* r) {
    if (reg == R_SI && t.Cur_proc.is_SI_local) return Make_name(t, NT_REG, 1);
    if (reg == R_DI && t.Cur_proc.is_DI_local) return Make_name(t, NT_REG, 2);
    if (std::uint16_t value = 0; Known_number(t, reg, r, value)) {
        std::string s;
        Make_unsigned(value, s, 16);
        return s;
    }
    return std::string(reg_text(reg));
}

// Where a procedure's name stands for the procedure: the callee, a jump's
// target, a value pushed or put in a register (which keep it as a handle).
bool names_procedure(const Record_t* r, unsigned i) {
    if (r->code == I_CALL || r->code == I_PUSH || Is_jump_code(r->code)) return true;
    return r->code == I_MOV && i == 1 && r->instr[0].mode == MODE_REG;
}

std::string Make_immediate(Trx& t, const Record_t* r, unsigned i) {
    const Operand_t& o = r->instr[i];
    switch (o.type) {
        case OPR_PROC: {
            // Elsewhere its address is a number: the procedure's handle.
            const std::string name = Make_name(t, NT_PROC, o.name_code);
            return names_procedure(r, i) ? name : "Code_handle(" + name + ")";
        }
        case OPR_LABEL: {
            // A label's address as a number (compared, stored to memory) is
            // its handle, as a procedure's is.
            const std::string addr = "&" + Make_name(t, NT_LABEL, o.name_code);
            return names_procedure(r, i) ? addr : "Code_handle(" + addr + ")";
        }
        case OPR_SEGMENT: return Make_name(t, NT_SEG, o.name_code);
        default: {
            std::string s;
            Make_num(static_cast<std::int16_t>(o.offset()), s, 16);
            return s;
        }
    }
}

namespace {

// The declared variable that holds the byte named by `code` without
// starting at it (a listing's `var1_107+2` inside a dd), or null.
const Var_dscr_t* Var_containing(const Trx& t, std::uint32_t code) {
    const auto at = Var_after(t, code);
    if (at == t.Var_table.begin()) return nullptr;
    const Var_dscr_t& v = *std::prev(at);
    if (v.name == code || is_pseudo_var(v.name) || (v.name >> 16) != (code >> 16)) return nullptr;
    return &v;
}

// A direct operand inside a variable: its bytes counted from the
// variable's address, as the operand's size reads them.
std::string inside_variable(Trx& t, const Operand_t& o, const Var_dscr_t& v, bool addr_flag) {
    static const char* const kCasts[] = {"*", "*", "*(Word *)", "*(Dword *)"};
    std::string s = "((Byte *)&" + Make_name(t, NT_VAR, v.name) + " + ";
    Make_unsigned(o.name_code - v.name, s, 16);
    s += ")";
    return addr_flag ? s : kCasts[o.size] + s;
}

}  // namespace

std::string Make_direct_opr(Trx& t, const Record_t* r, unsigned i, bool addr_flag) {
    const Operand_t& o = r->instr[i];
    std::string s;
    if (o.type == OPR_VAR)
        if (const Var_dscr_t* v = Var_containing(t, o.name_code)) return inside_variable(t, o, *v, addr_flag);
    if (o.type != OPR_PLAIN) {
        if (addr_flag) {
            s = " &";
        } else if (o.type == OPR_VAR) {
            const Var_dscr_t& v = Var_find(t, o.name_code);
            if (v.size == SIZE_BYTE && o.size == SIZE_WORD) s = "*(Word *)";
            if ((v.size == SIZE_BYTE || v.size == SIZE_WORD) && o.size == SIZE_DWORD) s = "*(Dword *)";
            if (!s.empty() && !v.is_arr) s += "&";
            // An array named alone is its address: its element is meant.
            if (s.empty() && v.is_arr) s = "*";
        }
        return s + Make_name(t, o.type, o.name_code);
    }
    static const char* const kCasts[] = {"", "*(Byte *)", "*(Word * )", "*(Dword *)"};
    const bool es = o.seg_pref == SEG_ES;
    if (r->code != I_CALL) s = es && o.size == SIZE_BYTE ? "*" : kCasts[o.size];
    if (es) s += "MK_FP( es , ";
    Make_unsigned(o.offset(), s, 16);
    if (es) s += " )";
    return s;
}

std::string Make_ES_opr(Trx& t, const Record_t* r, unsigned i, bool addr_flag) {
    const Operand_t& o = r->instr[i];
    std::string s;
    if (o.type != OPR_PROC) {
        static const char* const kAddr[] = {"", "", "( Word *)", "( Dword *)"};
        static const char* const kValue[] = {"*", "*", "*( Word *)", "*( Dword *)"};
        s = addr_flag ? kAddr[o.size] : kValue[o.size];
    }
    s += "MK_FP(es , ";
    bool reg = false;
    if (o.reg1) {
        s += Make_name_reg(t, o.reg1, r);
        reg = true;
    }
    if (o.reg2) {
        if (reg) s += " + ";
        s += Make_name_reg(t, o.reg2, r);
        reg = true;
    }
    if (!reg) {
        Make_unsigned(o.offset(), s, 16);
    } else if (o.offset() != 0) {
        s += " + ";
        Make_num(static_cast<std::int16_t>(o.offset()), s, 16);
    }
    return s + ")";
}

std::string Make_indirect_operand(Trx& t, const Record_t* r, unsigned i, bool addr_flag) {
    const Operand_t& o = r->instr[i];
    if (o.seg_pref == SEG_ES && o.type == OPR_PLAIN) return Make_ES_opr(t, r, i, addr_flag);
    if (is_stack_operand(t, o)) {
        const auto offset = static_cast<std::int16_t>(o.offset());
        std::string hlp = Make_name(t, offset > 0 ? NT_ARG : NT_LOC, o.offset());
        const Prm_t* slot = Get_stk_item(t, offset);
        if (!slot) Internal(t, "No offset in stack %s %d", "TRXOPR", __LINE__);
        if (!o.reg2) return Fun_st_1(*slot, o, addr_flag, hlp);
        hlp += "[" + Make_name_reg(t, o.reg2, r) + "]";
        return apply_form(stack_indexed_form(*slot), o, addr_flag, hlp);
    }
    const std::string hlp = indirect_expression(t, r, o);
    return apply_form(memory_form(t, o, hlp), o, addr_flag, hlp);
}

std::string Make_oprnd(Trx& t, const Record_t* r, unsigned i, bool addr_flag) {
    switch (r->instr[i].mode) {
        case MODE_IMM: return Make_immediate(t, r, i);
        case MODE_REG: return Make_name_reg(t, r->instr[i].reg1, r);
        case MODE_DIRECT: return Make_direct_opr(t, r, i, addr_flag);
        case MODE_INDIRECT: return Make_indirect_operand(t, r, i, addr_flag);
        default: Internal(t, "Bad adressing mode %s %d", "TRXOPR", __LINE__);
    }
}

}  // namespace trx

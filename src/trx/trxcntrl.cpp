// Translators of calls, returns, software interrupts and the flag and
// processor-control instructions (see trxcntrl.h).
#include "trx/trxcntrl.h"

#include <algorithm>

#include "trx/trx.h"
#include "trx/trxjmp.h"

namespace trx {

using namespace kv::cod;

namespace {

Rec fixed_text(Trx& t, Rec r, const char* text) {
    Put(t, text);
    return R_next(r);
}

// The argument words of the called procedure from the argument pass;
// kArgUnknown for a call through a register or memory.
std::uint16_t Get_arg_num(const Trx& t, const Record_t& c) {
    const Operand_t& o = c.instr[0];
    if (o.type != OPR_PROC) return kArgUnknown;
    return Proc_arg_num(t, o.name_code);
}

bool is_reg(const Operand_t& o, std::uint8_t reg) { return o.mode == MODE_REG && o.reg1 == reg; }

// The number of argument words the call takes from the stack: an
// "add sp,n" after it (which the call absorbs), a run of "pop cx", or the
// count of the argument pass.
unsigned call_arg_count(Trx& t, Rec c) {
    Rec n = R_ptr(t, c, 1);
    const auto& o = n->instr;
    if (n->code == I_ADD && is_reg(o[0], R_SP) && o[1].mode == MODE_IMM && static_cast<std::int16_t>(o[1].offset()) > 0) {
        const unsigned words = o[1].offset() / 2u;
        R_delete(t, n);
        return words;
    }
    unsigned pops = 0;
    for (; n < t.Cur_proc.last && n->code == I_POP && is_reg(n->instr[0], R_CX); n = R_ptr(t, n, 1)) ++pops;
    if (pops) return pops;
    return Get_arg_num(t, *c);
}

std::string arg_pop(Trx& t) {
    std::string s = t.trnsf.Stack.back().str;
    t.trnsf.Stack.pop_back();
    return s;
}

// The callee: a procedure's name, or a call through a function pointer.
void Func_name(Trx& t, Rec c) {
    const Operand_t& o = c->instr[0];
    if (o.type == OPR_PROC && !o.rel)
        Put(t, "%s", Make_oprnd(t, c, 0));
    else
        Put(t, "%s%s)", o.size == SIZE_DWORD ? "(*(FAR_FNC)" : "(*(FNC)", Target_text(t, c));
}

// The interrupt's comment records: a line feed starts a new line, the
// markers 24 and 25 introduce the input and output registers.
void put_comment_text(Trx& t, std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    for (char ch : text) {
        switch (ch) {
            case '\n': Put_new_line(t); break;
            case 24: Put(t, " Input: "); break;
            case 25: Put(t, " Output: "); break;
            case '\t': break;
            case ';': Put(t, " "); break;
            default: Put(t, std::string_view(&ch, 1)); break;
        }
    }
}

// The arguments of the callee's declaration, or none for a call through
// a register or memory.
unsigned declared_args(const Trx& t, const Record_t& c, const Proc_decl_t** decl) {
    const Operand_t& o = c.instr[0];
    *decl = o.type == OPR_PROC && !o.rel ? Proc_decl(t, o.name_code) : nullptr;
    return *decl ? (*decl)->arg_count : 0u;
}

// An argument the call did not take from a push: the callee finds it on
// the stack, above the return address, below the `given` words taken.
std::string stack_arg(const Trx& t, const Proc_decl_t& d, unsigned index, unsigned given) {
    const int ret = d.size == SIZE_DWORD ? 4 : 2;
    const int at = std::max(0, Decl_args(t, d)[index].offset - 2 - ret - 2 * static_cast<int>(given));
    return kv::format("Stack_arg(%d)", at);
}

}  // namespace

// With argument identification the last value pushed before the call is
// the first argument. Arguments that the callee declares but the call did
// not take are read from the stack (Stack_arg).
Rec I_call(Trx& t, Rec c, Rec) {
    Func_name(t, c);
    Put(t, "(");
    const Proc_decl_t* decl = nullptr;
    const unsigned declared = declared_args(t, *c, &decl);
    unsigned given = 0;
    if (t.Opt_func_args) {
        unsigned n = call_arg_count(t, c);
        if (decl) n = std::min(n, declared);
        for (; !t.trnsf.Stack.empty() && n > 0; ++given, --n) Put(t, "%s%s", given ? ", " : "", arg_pop(t));
    }
    for (unsigned i = given; i < declared; ++i) Put(t, "%s%s", i ? ", " : "", stack_arg(t, *decl, i, given));
    Put(t, ")");
    return R_next(c);
}

// A return right before the end record is the function's closing brace.
Rec I_ret(Trx& t, Rec r, Rec) {
    if (R_ptr(t, r, 1) == t.Cur_proc.last)
        R_delete(t, r);
    else
        Put(t, "return");
    return R_next(r);
}

Rec I_int(Trx& t, Rec r, Rec e) {
    std::string number;
    Make_num(static_cast<std::int16_t>(r->instr[0].offset()), number, 16);
    Put(t, "geninterrupt(%s)", number);
    Rec n = R_next(r);
    if (n >= e || n->code != COD_COMMENT) return n;
    std::string text;
    for (; n < e && n->code == COD_COMMENT; ++n)
        for (char ch : n->text) {
            if (ch == '\0') break;
            text += ch;
        }
    Put(t, ";\t");
    t.Level += 3;
    put_comment_text(t, text);
    t.Level -= 3;
    t.parse.closed = true;
    return n;
}

Rec I_stc(Trx& t, Rec r, Rec) { return fixed_text(t, r, "CarryFlg = UP"); }
Rec I_clc(Trx& t, Rec r, Rec) { return fixed_text(t, r, "CarryFlg = DOWN"); }
Rec I_cmc(Trx& t, Rec r, Rec) { return fixed_text(t, r, "CarryFlg = !CarryFlg"); }
Rec I_std(Trx& t, Rec r, Rec) { return fixed_text(t, r, "DirFlg = UP"); }
Rec I_cld(Trx& t, Rec r, Rec) { return fixed_text(t, r, "DirFlg = DOWN"); }
Rec I_sti(Trx& t, Rec r, Rec) { return fixed_text(t, r, "enable()"); }
Rec I_cli(Trx& t, Rec r, Rec) { return fixed_text(t, r, "disable()"); }
Rec I_hlt(Trx& t, Rec r, Rec) { return fixed_text(t, r, "asm(\"hlt\")\t/* halt processor; wait for int */"); }
Rec I_wait(Trx& t, Rec r, Rec) { return fixed_text(t, r, "asm(\"wait\")\t/* idle state; check TEST line */"); }
Rec I_esc(Trx& t, Rec r, Rec) { return fixed_text(t, r, "asm(\"esc\")\t/* fetch data for coprocessor */"); }
Rec I_lock(Trx& t, Rec r, Rec) { return fixed_text(t, r, "asm(\"lock\")\t/* lock the bus */"); }
Rec I_into(Trx& t, Rec r, Rec) { return fixed_text(t, r, "asm(\"into\")"); }
Rec I_iret(Trx& t, Rec r, Rec) { return fixed_text(t, r, "asm(\"iret\")\t /* exit from interrupt */"); }

}  // namespace trx

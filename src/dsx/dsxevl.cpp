// Sure-constant detection: head rules that hold for every instruction,
// then one rule per command code from a table, then the tail that marks an
// instruction with an immediate operand. Reads the current Asmcmd and the
// register model; writes sure constants and variables into the variable
// maps (dsxdata.h) and applies the interrupt conventions (dsxintr.h).
#include "dsx/dsxevl.h"

#include <array>
#include <cstdint>

#include "dsx/dsx.h"
#include "dsx/dsxdata.h"
#include "dsx/dsxdos.h"
#include "dsx/dsxintr.h"
#include "dsx/dsxtab.h"
#include "dsx/eval.h"
#include "dsx/file.h"
#include "dsx/main.h"

namespace dsx {

namespace {

const Asmcmd& cmd() { return *asmcmd_ptr; }
const operand& opd(int i) { return asmcmd_ptr->operand[i]; }
bool two() { return cmd().argnum == 2; }
bool is_reg(int i) { return cmd().argnum > i && opd(i).mode == OP_REG; }
bool is_imm(int i) { return cmd().argnum > i && opd(i).mode == OP_IMM; }
std::uint8_t flg(int i) { return opd(i).op.mem.flg; }

// The instruction is a sure constant: its immediate is a number.
void sure() {
    if (has_var_map(cur_addr.seg())) Set_Sure_Const(cmd().adr.off());
}

// A register operand holds a constant.
void reg_const(int i) {
    if (is_reg(i)) Set_Const_(opd(i).op.reg);
}

// The offsets below 100h of a COM image are its program segment prefix.
constexpr std::uint16_t kComImageStart = 0x100;

void mark_var(std::uint16_t seg, std::uint16_t off, std::uint8_t type, bool framed = false) {
    if (!has_var_map(seg)) return;
    if (options.ftype == FT_COM && off < kComImageStart) return;
    (framed ? Set_Framed_Var : Set_Var_Seg)(seg, off, type);
}

// A segment register qualifies when it certainly holds a program segment
// that is in the segment table and is no stack, or (a COM program) when
// its value is lost.
bool qualifies(std::uint16_t seg_reg, std::uint16_t& seg, bool& framed) {
    seg = getsegval(seg_reg);
    framed = false;
    if (getsegprob(seg_reg) == 1 && IsDataSeg(seg)) return true;
    if (!Com_Frame(seg_reg)) return false;
    seg = cur_addr.seg();  // the one segment of a COM program
    framed = true;
    return true;
}

// A variable of the map type at seg_reg:off_reg when the segment qualifies
// and the offset register is certain.
void var_at(std::uint16_t seg_reg, std::uint16_t off_reg, std::uint8_t type) {
    std::uint16_t seg = 0;
    valinfo vi;
    const std::uint16_t off = getregval(off_reg, vi);
    bool framed = false;
    if (qualifies(seg_reg, seg, framed) && vi.prob == 1) mark_var(seg, off, type, framed);
}

// --- Head rules ----------------------------------------------------------------

bool byte_immediate() {
    if (is_imm(0) && (flg(0) & (MF_IMM8 | MF_SIGNEXT))) return true;
    if (is_imm(1) && (flg(1) & MF_IMM8)) return true;
    return two() && (flg(1) & MF_SIGNEXT) && opd(1).mode == OP_IMM;
}

bool is_sp(int i) { return is_reg(i) && opd(i).op.reg == R_SP; }

void head_rules() {
    if (cmd().argnum == 0) return;
    if (byte_immediate()) sure();
    if (is_sp(0) || is_sp(1)) sure();
    if (cmd().size == SZ_BYTE) {
        // A MOV or IN only writes its register: the value it had before
        // says nothing of the instruction.
        if (cmd().cmd != CMD_MOV && cmd().cmd != CMD_IN) reg_const(0);
        reg_const(1);
    }
}

// --- Rules by command --------------------------------------------------------------

// true: go on to the tail.
using Rule = bool (*)();

bool r_logic() {
    if (is_reg(0) && is_reg(1) && opd(0).op.reg == opd(1).op.reg) return false;
    reg_const(0);
    reg_const(1);
    return true;
}
bool r_op0_tail() {
    reg_const(0);
    return true;
}
bool r_tail() { return true; }
bool r_not() {
    reg_const(0);
    return false;
}
bool r_in() {
    if (is_reg(1)) Set_Const_X(R_DX);
    return true;
}
bool r_out() {
    if (is_reg(0)) Set_Const_X(R_DX);
    Set_Const_X(R_AX);
    return true;
}
bool r_ax() {
    Set_Const_X(R_AX);
    return false;
}
bool r_cbw() {
    Set_Const_L(R_AX);
    return false;
}
bool r_int() {
    BiosIntr(opd(0).op.mem.disp.off());
    return true;
}
template <std::uint8_t type>
bool r_movs_cmps() {
    var_at(R_ES, R_DI, type);
    var_at(R_DS, R_SI, type);
    return false;
}
// SCAS reads ES:DI only.
template <std::uint8_t type>
bool r_scas() {
    var_at(R_ES, R_DI, type);
    return false;
}
template <std::uint8_t type>
bool r_lods() {
    var_at(R_DS, R_SI, type);
    return false;
}
template <std::uint8_t type>
bool r_stos() {
    var_at(R_ES, R_DI, type);
    return false;
}
// STOS and LODS with an explicit memory operand: its segment, DI or SI.
template <std::uint16_t off_reg>
bool r_explicit() {
    const mem& m = opd(0).op.mem;
    const std::uint16_t seg = m.eff_addr.seg();
    valinfo vi;
    const std::uint16_t off = getregval(off_reg, vi);
    if (m.eff_seg_prob == 1 && IsDataSeg(seg) && vi.prob == 1) mark_var(seg, off, Op_type(cmd().size));
    return false;
}
// XLAT has no operand in the record: the segment is DS or the override.
bool r_xlat() {
    const std::uint16_t seg_reg = cmd().seg != kNoSeg ? cmd().seg : R_DS;
    var_at(seg_reg, R_BX, VAR_BYTE);
    return false;
}

struct CmdRule {
    std::int16_t cmd;
    Rule rule;
};

// One row per command, in code order.
constexpr CmdRule kRules[] = {
    {CMD_OR, r_logic},
    {CMD_AND, r_logic},
    {CMD_XOR, r_logic},
    {CMD_ROL, r_op0_tail},
    {CMD_ROR, r_op0_tail},
    {CMD_RCL, r_op0_tail},
    {CMD_RCR, r_op0_tail},
    {CMD_SHL, r_tail},
    {CMD_SHR, r_tail},
    {CMD_SAR, r_op0_tail},
    {CMD_MOVSB, r_movs_cmps<VAR_BYTE>},
    {CMD_MOVSW, r_movs_cmps<VAR_WORD>},
    {CMD_CMPSB, r_movs_cmps<VAR_BYTE>},
    {CMD_CMPSW, r_movs_cmps<VAR_WORD>},
    {CMD_SCASB, r_scas<VAR_BYTE>},
    {CMD_SCASW, r_scas<VAR_WORD>},
    {CMD_LODSB, r_lods<VAR_BYTE>},
    {CMD_LODSW, r_lods<VAR_WORD>},
    {CMD_STOSB, r_stos<VAR_BYTE>},
    {CMD_STOSW, r_stos<VAR_WORD>},
    {CMD_TEST, r_logic},
    {CMD_IN, r_in},
    {CMD_OUT, r_out},
    {CMD_NOT, r_not},
    {CMD_NEG, r_op0_tail},
    {CMD_DIV, r_op0_tail},
    {CMD_IDIV, r_op0_tail},
    {CMD_DAS, r_ax},
    {CMD_AAA, r_ax},
    {CMD_AAS, r_ax},
    {CMD_CBW, r_cbw},
    {CMD_CWD, r_ax},
    {CMD_INT, r_int},
    {CMD_AAM, r_ax},
    {CMD_XLAT, r_xlat},
    {CMD_DAA, r_ax},
    {CMD_STOS, r_explicit<R_DI>},
    {CMD_LODS, r_explicit<R_SI>},
};

constexpr bool rules_in_code_order() {
    for (std::size_t i = 1; i < std::size(kRules); ++i)
        if (kRules[i - 1].cmd >= kRules[i].cmd) return false;
    return true;
}
static_assert(rules_in_code_order());

// The rule of every command code (none for most).
constexpr auto kRuleOf = index_by_code(kRules, &CmdRule::cmd, [](const CmdRule& r) { return r.rule; });

bool command_rule() {
    const Rule rule = at_code(kRuleOf, cmd().cmd);
    return rule && rule();
}

void tail() {
    if (is_imm(0) || (two() && is_imm(1))) sure();
}

}  // namespace

void DetectSure() {
    head_rules();
    if (command_rule()) tail();
}

}  // namespace dsx

// Instruction evaluation: after the decoder has filled the current record,
// evalcmd reads the operand values from the register model and applies the
// instruction's effect to it (registers, the value stack, segment registers
// and their assumptions). The effects are tables by command code, one row
// per command, which names the operand values the effect reads: only those
// are read. Also the decoder's hook at INT 21h: a certain program end
// ends the run of code, and setting an interrupt vector defines the handler
// as a procedure.
#include "dsx/evalasm.h"

#include <array>

#include "dsx/dsx.h"
#include "dsx/dsxdata.h"
#include "dsx/dsxdos.h"
#include "dsx/dsxevl.h"
#include "dsx/dsxscr.h"
#include "dsx/file.h"
#include "dsx/loc.h"
#include "dsx/main.h"
#include "dsx/ops.h"
#include "dsx/pass.h"
#include "dsx/reloc.h"

namespace dsx {

namespace {

Asmcmd& cmd() { return *asmcmd_ptr; }
operand& opd(int i) { return asmcmd_ptr->operand[i]; }
mem& mem_of(int i) { return asmcmd_ptr->operand[i].op.mem; }

std::uint16_t sign_extend(std::uint8_t b) { return static_cast<std::uint16_t>(static_cast<std::int8_t>(b)); }
std::uint8_t both(std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a == 1 && b == 1); }
std::uint16_t w16(unsigned v) { return static_cast<std::uint16_t>(v); }

// A computed value: segment mark 0, origin the instruction.
void set_computed(std::uint16_t reg, std::uint16_t val, std::uint8_t prob) {
    setregval(reg, val, prob, 0, cmd().adr);
}
// A register takes a value read elsewhere with all of its companion.
void set_taken(std::uint16_t reg, std::uint16_t val, const valinfo& vi) {
    setregval(reg, val, vi.prob, vi.flg, vi.loc);
}

// The value of a memory operand whose effective address is complete: its
// segment mark from the relocation table, the word or byte from the image.
std::uint16_t read_memory(int i, valinfo& vi) {
    mem& m = mem_of(i);
    const std::uint16_t seg = m.eff_addr.seg(), off = m.eff_addr.off();
    vi.prob = 0;
    vi.loc = cmd().adr;
    vi.flg = 0;
    if (relocated(m.eff_addr)) {
        m.flg |= MF_MEMRELOC;
        vi.flg = 1;
    }
    return cmd().size == SZ_BYTE ? readbyte(seg, off) : readword(seg, off);
}

// --- Operand readers ---------------------------------------------------------

// The base and index registers of an r/m code; kNoReg where there is none.
constexpr std::uint16_t kNoReg = 0xFFFF;
struct IndexRegs {
    std::uint16_t first, second;
};
constexpr IndexRegs kIndexRegs[8] = {
    {R_SI, R_BX},    // 0 [BX+SI]
    {R_DI, R_BX},    // 1 [BX+DI]
    {R_BP, R_SI},    // 2 [BP+SI]
    {R_BP, R_DI},    // 3 [BP+DI]
    {R_SI, kNoReg},  // 4 [SI]
    {R_DI, kNoReg},  // 5 [DI]
    {R_BP, kNoReg},  // 6 [BP]
    {R_BX, kNoReg},  // 7 [BX]
};

}  // namespace

std::uint16_t getimmediateval(int i, valinfo& vi) {
    const mem& m = mem_of(i);
    const bool reloc = m.flg & MF_SEGVAL;
    vi = valinfo{static_cast<std::uint8_t>(reloc ? 1 : 0), 1, cmd().adr};
    if ((m.flg & MF_SIGNEXT) && !reloc) return sign_extend(m.disp.b(0));
    return m.disp.off();
}

namespace {

// The effective address of a memory operand, its certainty and origin: what
// the data pass and the listing read of it, whether its value is read or not.
void direct_address(int i) {
    mem& m = mem_of(i);
    EffAddrLoc = cmd().adr;
    m.eff_addr.set_off(m.disp.off());
    m.ind_reg_prob = 1;
}

void index_address(int i) {
    mem& m = mem_of(i);
    if (m.indi > 7) fatal(0, "getindival: indirect=0x%x, %d,'%s'", m.indi, __LINE__, __FILE_NAME__);
    const IndexRegs& r = kIndexRegs[m.indi];
    valinfo a;
    std::uint16_t sum = getregval(r.first, a);
    if (r.second != kNoReg) {
        valinfo b;
        sum = w16(sum + getregval(r.second, b));
        m.ind_reg_prob = both(a.prob, b.prob);
        EffAddrLoc = cmd().adr;
    } else {
        m.ind_reg_prob = a.prob;
        EffAddrLoc = a.loc;
    }
    m.ind_reg_sum = sum;
    if (m.flg & MF_DISP) {
        EffAddrLoc = cmd().adr;
        sum = w16(sum + m.disp.off());
    }
    m.eff_addr.set_off(sum);
}

}  // namespace

// --- Arithmetic helpers --------------------------------------------------------

namespace {

bool is_byte(std::uint8_t size) { return size == SZ_BYTE; }
unsigned width_of(std::uint8_t size) { return is_byte(size) ? 8u : 16u; }
unsigned mask_of(std::uint8_t size) { return is_byte(size) ? 0xFFu : 0xFFFFu; }
// The result of an operation of the given size as a register reads it back.
std::uint16_t result(unsigned v, std::uint8_t size) {
    return is_byte(size) ? sign_extend(static_cast<std::uint8_t>(v)) : w16(v);
}

// Rotates the low `bits` bits of v left by n (n < bits).
unsigned rotl(unsigned v, unsigned n, unsigned bits) {
    const unsigned mask = (1u << bits) - 1;
    v &= mask;
    return n == 0 ? v : ((v << n) | (v >> (bits - n))) & mask;
}

void check_size(std::uint8_t size, int line) {
    if (size != SZ_BYTE && size != SZ_WORD) fatal(0, " size=%d at %d '%s'", size, line, __FILE_NAME__);
}

}  // namespace

std::uint16_t asm_rol(std::uint16_t val, std::uint16_t count, std::uint8_t size) {
    const unsigned bits = width_of(size);
    return result(rotl(val, count % bits, bits), size);
}

std::uint16_t asm_ror(std::uint16_t val, std::uint16_t count, std::uint8_t size) {
    const unsigned bits = width_of(size);
    const unsigned n = (count & 31u) % bits;
    return result(rotl(val, (bits - n) % bits, bits), size);
}

// Through a carry taken as clear: a rotate of bits + 1 bits whose top bit is
// the carry.
std::uint16_t asm_rcl(std::uint16_t val, std::uint16_t count, std::uint8_t size) {
    const unsigned bits = width_of(size) + 1;
    return result(rotl(val & mask_of(size), (count & 31u) % bits, bits), size);
}

std::uint16_t asm_rcr(std::uint16_t val, std::uint16_t count, std::uint8_t size) {
    const unsigned bits = width_of(size) + 1;
    const unsigned n = (count & 31u) % bits;
    return result(rotl(val & mask_of(size), (bits - n) % bits, bits), size);
}

std::uint16_t asm_shl(std::uint16_t val, std::uint16_t count, std::uint8_t size) {
    const unsigned n = count & 31u;
    return result(n >= width_of(size) ? 0u : (val << n) & mask_of(size), size);
}

std::uint16_t asm_shr(std::uint16_t val, std::uint16_t count, std::uint8_t size) {
    const unsigned n = count & 31u;
    return result(n >= width_of(size) ? 0u : (val & mask_of(size)) >> n, size);
}

std::uint16_t asm_sar(std::uint16_t val, std::uint16_t count, std::uint8_t size) {
    const unsigned bits = width_of(size);
    const unsigned n = (count & 31u) >= bits ? bits - 1 : (count & 31u);
    const int v = is_byte(size) ? static_cast<std::int8_t>(val) : static_cast<std::int16_t>(val);
    return result(static_cast<unsigned>(v >> n), size);
}

void asm_mul(std::uint16_t val, const valinfo& vi, std::uint8_t size) {
    check_size(size, __LINE__);
    valinfo acc;
    if (is_byte(size)) {
        const std::uint8_t al = static_cast<std::uint8_t>(getregval(R_AL, acc));
        set_computed(R_AX, w16(al * (val & 0xFFu)), both(vi.prob, acc.prob));
        return;
    }
    const std::uint32_t p = static_cast<std::uint32_t>(getregval(R_AX, acc)) * val;
    const std::uint8_t prob = both(vi.prob, acc.prob);
    set_computed(R_AX, w16(p), prob);
    set_computed(R_DX, w16(p >> 16), prob);
}

void asm_imul(std::uint16_t val, const valinfo& vi, std::uint8_t size) {
    check_size(size, __LINE__);
    valinfo acc;
    if (is_byte(size)) {
        const int al = static_cast<std::int8_t>(getregval(R_AL, acc));
        set_computed(R_AX, w16(static_cast<unsigned>(al * static_cast<std::int8_t>(val))), both(vi.prob, acc.prob));
        return;
    }
    const std::int32_t p = static_cast<std::int32_t>(static_cast<std::int16_t>(getregval(R_AX, acc))) *
                           static_cast<std::int16_t>(val);
    const std::uint8_t prob = both(vi.prob, acc.prob);
    set_computed(R_AX, w16(static_cast<unsigned>(p)), prob);
    set_computed(R_DX, w16(static_cast<unsigned>(p) >> 16), prob);
}

namespace {

// The dividend of a division, the registers that receive its result, and
// their certainty.
struct Dividend {
    std::int64_t value;
    std::uint8_t prob;
};

Dividend dividend(std::uint8_t size, bool is_signed) {
    valinfo ax, dx;
    const std::uint16_t lo = getregval(R_AX, ax);
    if (is_byte(size)) return {is_signed ? static_cast<std::int16_t>(lo) : std::int64_t{lo}, ax.prob};
    const std::uint32_t v = (static_cast<std::uint32_t>(getregval(R_DX, dx)) << 16) | lo;
    return {is_signed ? static_cast<std::int32_t>(v) : std::int64_t{v}, both(ax.prob, dx.prob)};
}

// A division by zero, or one whose quotient does not fit (the processor
// raises its divide error there): the result registers become unknown.
void division_fails(std::uint8_t size) {
    set_computed(R_AX, 0, 0);
    if (!is_byte(size)) set_computed(R_DX, 0, 0);
}

std::int64_t divisor_of(std::uint16_t val, std::uint8_t size, bool is_signed) {
    if (!is_signed) return val & mask_of(size);
    return is_byte(size) ? static_cast<std::int8_t>(val) : static_cast<std::int16_t>(val);
}

bool quotient_fits(std::int64_t q, std::uint8_t size, bool is_signed) {
    const std::int64_t half = std::int64_t{1} << (width_of(size) - 1);
    return is_signed ? q >= -half && q < half : q >= 0 && q <= mask_of(size);
}

void divide(std::uint16_t val, const valinfo& vi, std::uint8_t size, bool is_signed) {
    const std::int64_t divisor = divisor_of(val, size, is_signed);
    if (divisor == 0) return division_fails(size);
    const Dividend d = dividend(size, is_signed);
    const std::int64_t q = d.value / divisor, r = d.value % divisor;
    if (!quotient_fits(q, size, is_signed)) return division_fails(size);
    const std::uint8_t prob = both(vi.prob, d.prob);
    const unsigned uq = static_cast<unsigned>(q) & mask_of(size), ur = static_cast<unsigned>(r) & mask_of(size);
    if (is_byte(size)) return set_computed(R_AX, w16((ur << 8) | uq), prob);
    set_computed(R_AX, w16(uq), prob);
    set_computed(R_DX, w16(ur), prob);
}

}  // namespace

void asm_div(std::uint16_t val, const valinfo& vi, std::uint8_t size) { divide(val, vi, size, false); }
void asm_idiv(std::uint16_t val, const valinfo& vi, std::uint8_t size) { divide(val, vi, size, true); }

namespace {

// AX adjusted by `adjust`, keeping its certainty, segment mark and origin.
template <class Adjust>
void adjust_ax(Adjust adjust) {
    valinfo vi;
    const std::uint16_t ax = getregval(R_AX, vi);
    const std::uint8_t al = static_cast<std::uint8_t>(ax), ah = static_cast<std::uint8_t>(ax >> 8);
    set_taken(R_AX, adjust(al, ah), vi);
}

std::uint16_t make_ax(unsigned al, unsigned ah) { return w16(((ah & 0xFFu) << 8) | (al & 0xFFu)); }

}  // namespace

void asm_aaa() {
    adjust_ax([](unsigned al, unsigned ah) {
        if ((al & 0x0F) > 9) return make_ax((al + 6) & 0x0F, ah + 1);
        return make_ax(al & 0x0F, ah);
    });
}

void asm_aas() {
    adjust_ax([](unsigned al, unsigned ah) {
        if ((al & 0x0F) > 9) return make_ax((al - 6) & 0x0F, ah - 1);
        return make_ax(al & 0x0F, ah);
    });
}

void asm_aad() {
    adjust_ax([](unsigned al, unsigned ah) { return make_ax(al + 10 * ah, 0); });
}

void asm_aam() {
    adjust_ax([](unsigned al, unsigned) { return make_ax(al % 10, al / 10); });
}

void asm_daa() {
    adjust_ax([](unsigned al, unsigned ah) {
        unsigned v = al;
        if ((al & 0x0F) > 9) v += 6;
        if (al > 0x99) v += 0x60;
        return make_ax(v, ah);
    });
}

// --- Effects by command ----------------------------------------------------------

namespace {

using Effect = void (*)();

// The operand values an effect reads from values[] and val_info[]: bit i
// for operand i. kRegOnly: the effect acts on a register operand only, so a
// memory operand's value is not read.
constexpr std::uint8_t kReads0 = 1, kReads1 = 2, kReadsBoth = 3, kRegOnly = 4;

struct CmdEffect {
    std::int16_t cmd;
    Effect effect;
    std::uint8_t reads;
};

struct EffectOf {
    Effect effect = nullptr;
    std::uint8_t reads = 0;
};

// True when no command has two rows: the effect of a command is the first
// row found.
template <std::size_t N>
constexpr bool one_row_per_command(const CmdEffect (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (rows[i].cmd == rows[j].cmd) return false;
    return true;
}

// The effect of every command code, looked up once per instruction.
template <std::size_t N>
constexpr auto effects_by_code(const CmdEffect (&rows)[N]) {
    return index_by_code(rows, &CmdEffect::cmd, [](const CmdEffect& r) { return EffectOf{r.effect, r.reads}; });
}

bool is_reg(int i) { return opd(i).mode == OP_REG; }
std::uint16_t reg_of(int i) { return opd(i).op.reg; }

// --- Two operands: operand 0 is a register (but for XCHG).

using Calc = std::uint16_t (*)(std::uint16_t, std::uint16_t, std::uint8_t);

// Operand 0 takes calc(value 0, value 1), certain when both are; `certain`
// false: the result depends on the carry, which is not modelled, and is
// never certain.
template <Calc calc, bool certain>
void binary() {
    const std::uint8_t prob = certain ? both(val_info[0].prob, val_info[1].prob) : std::uint8_t{0};
    set_computed(reg_of(0), calc(values[0], values[1], cmd().size), prob);
}

std::uint16_t calc_or(std::uint16_t a, std::uint16_t b, std::uint8_t) { return a | b; }
std::uint16_t calc_add(std::uint16_t a, std::uint16_t b, std::uint8_t) { return w16(a + b); }
std::uint16_t calc_and(std::uint16_t a, std::uint16_t b, std::uint8_t) { return a & b; }
std::uint16_t calc_xor(std::uint16_t a, std::uint16_t b, std::uint8_t) { return a ^ b; }
std::uint16_t calc_sub(std::uint16_t a, std::uint16_t b, std::uint8_t) { return w16(a - b); }
std::uint16_t calc_zero(std::uint16_t, std::uint16_t, std::uint8_t) { return 0; }

void eff_mov() { set_taken(reg_of(0), values[1], val_info[1]); }

// Both values were read before the exchange.
void eff_xchg() {
    if (is_reg(0)) set_taken(reg_of(0), values[1], val_info[1]);
    if (is_reg(1)) set_taken(reg_of(1), values[0], val_info[0]);
}

// XOR of a register with itself is a certain 0 whatever the register held.
void eff_xor() {
    if (is_reg(1) && reg_of(1) == reg_of(0)) return set_computed(reg_of(0), 0, 1);
    binary<calc_xor, true>();
}

void eff_lea() {
    if (!ismemory(1))
        fatal(0, "At eval LEA: (addr=%Fp) 2nd op-mode=%d %d,'%s'", cmd().adr.ul, opd(1).mode, __LINE__, __FILE_NAME__);
    const mem& m = mem_of(1);
    setregval(reg_of(0), m.eff_addr.off(), m.ind_reg_prob, 0, EffAddrLoc);
}

constexpr CmdEffect kTwoOperands[] = {
    {CMD_MOV, eff_mov, kReads1},
    {CMD_XCHG, eff_xchg, kReadsBoth},
    {CMD_OR, binary<calc_or, true>, kReadsBoth},
    {CMD_ADD, binary<calc_add, true>, kReadsBoth},
    {CMD_ADC, binary<calc_add, false>, kReadsBoth},
    {CMD_AND, binary<calc_and, true>, kReadsBoth},
    {CMD_XOR, eff_xor, kReadsBoth},
    {CMD_SUB, binary<calc_sub, true>, kReadsBoth},
    {CMD_SBB, binary<calc_sub, false>, kReadsBoth},
    {CMD_ROL, binary<asm_rol, true>, kReadsBoth},
    {CMD_ROR, binary<asm_ror, true>, kReadsBoth},
    {CMD_RCL, binary<asm_rcl, false>, kReadsBoth},
    {CMD_RCR, binary<asm_rcr, false>, kReadsBoth},
    {CMD_SHL, binary<asm_shl, true>, kReadsBoth},
    {CMD_SHR, binary<asm_shr, true>, kReadsBoth},
    {CMD_SAR, binary<asm_sar, true>, kReadsBoth},
    {CMD_IN, binary<calc_zero, false>, 0},
    {CMD_LEA, eff_lea, 0},
    {CMD_LDS, [] { load_seg_reg(R_DS); }, kReads1},
    {CMD_LES, [] { load_seg_reg(R_ES); }, kReads1},
};
static_assert(one_row_per_command(kTwoOperands));
constexpr auto kTwoOperandEffect = effects_by_code(kTwoOperands);

// --- One operand.

// A register operand takes f(value) with its own certainty.
template <std::uint16_t (*f)(std::uint16_t)>
void unary() {
    if (is_reg(0)) set_computed(reg_of(0), f(values[0]), val_info[0].prob);
}
std::uint16_t calc_inc(std::uint16_t v) { return w16(v + 1u); }
std::uint16_t calc_dec(std::uint16_t v) { return w16(v - 1u); }
std::uint16_t calc_not(std::uint16_t v) { return w16(~v); }
std::uint16_t calc_neg(std::uint16_t v) { return w16(0u - v); }

// MUL, IMUL, DIV, IDIV with a register operand; a memory operand changes
// nothing in the model.
template <void (*f)(std::uint16_t, const valinfo&, std::uint8_t)>
void multiply() {
    if (is_reg(0)) f(values[0], val_info[0], cmd().size);
}

void eff_push() { eval_push(values[0], val_info[0].prob, val_info[0].flg, val_info[0].loc); }

void eff_pop() {
    valinfo vi;
    const std::uint16_t v = eval_pop(vi);
    if (is_reg(0)) set_taken(reg_of(0), v, vi);
}

constexpr CmdEffect kOneOperand[] = {
    {CMD_INC, unary<calc_inc>, kReads0 | kRegOnly},
    {CMD_DEC, unary<calc_dec>, kReads0 | kRegOnly},
    {CMD_PUSH, eff_push, kReads0},
    {CMD_POP, eff_pop, 0},
    {CMD_NOT, unary<calc_not>, kReads0 | kRegOnly},
    {CMD_NEG, unary<calc_neg>, kReads0 | kRegOnly},
    {CMD_MUL, multiply<asm_mul>, kReads0 | kRegOnly},
    {CMD_IMUL, multiply<asm_imul>, kReads0 | kRegOnly},
    {CMD_DIV, multiply<asm_div>, kReads0 | kRegOnly},
    {CMD_IDIV, multiply<asm_idiv>, kReads0 | kRegOnly},
};
static_assert(one_row_per_command(kOneOperand));
constexpr auto kOneOperandEffect = effects_by_code(kOneOperand);

// --- No operand.

// CBW and CWD fill AH and DX with the sign of AL and AX, as certain as it.
void eff_cbw() {
    valinfo vi;
    const std::uint16_t al = getregval(R_AL, vi);
    set_computed(R_AH, (al & 0x80) ? 0xFF : 0, vi.prob);
}
void eff_cwd() {
    valinfo vi;
    const std::uint16_t ax = getregval(R_AX, vi);
    set_computed(R_DX, (ax & 0x8000) ? 0xFFFF : 0, vi.prob);
}
// POPF is modelled on AX (not on the flags); LAHF gives AH flags not known.
void eff_popf() { set_computed(R_AX, 0, 0); }
void eff_lahf() { set_computed(R_AH, 0, 0); }

constexpr CmdEffect kNoOperand[] = {
    {CMD_AAA, asm_aaa, 0},
    {CMD_AAS, asm_aas, 0},
    {CMD_DAA, asm_daa, 0},
    {CMD_AAD, asm_aad, 0},
    {CMD_AAM, asm_aam, 0},
    {CMD_CBW, eff_cbw, 0},
    {CMD_CWD, eff_cwd, 0},
    {CMD_POPF, eff_popf, 0},
    {CMD_LAHF, eff_lahf, 0},
};
static_assert(one_row_per_command(kNoOperand));
constexpr auto kNoOperandEffect = effects_by_code(kNoOperand);

// The effect of the current instruction by its operand count and command.
// Two operands change the model only through a register destination, or
// both ways in XCHG.
EffectOf effect_of(const Asmcmd& a) {
    switch (a.argnum) {
        case 0: return at_code(kNoOperandEffect, a.cmd);
        case 1: return at_code(kOneOperandEffect, a.cmd);
        case 2:
            if (!is_reg(0) && a.cmd != CMD_XCHG) return {};
            return at_code(kTwoOperandEffect, a.cmd);
        default: return {};
    }
}

// The value of a register or an immediate operand; a code target's is 0,
// its companion left as it was.
std::uint16_t value_of(int i, valinfo& vi) {
    switch (opd(i).mode) {
        case OP_REG: return getregval(opd(i).op.reg, vi);
        case OP_IMM: return getimmediateval(i, vi);
        default: return 0;
    }
}

// Operand i's value and companion into values[i] and val_info[i] where the
// effect reads them. A memory operand's address is worked out in any case.
void take_value(int i, std::uint8_t reads) {
    const bool read = (reads >> i) & 1;
    switch (opd(i).mode) {
        case OP_INDEX: index_address(i); break;
        case OP_DIRECT: direct_address(i); break;
        default:
            if (read) values[i] = value_of(i, val_info[i]);
            return;
    }
    if (read && !(reads & kRegOnly)) values[i] = read_memory(i, val_info[i]);
}

}  // namespace

void load_seg_reg(std::uint16_t seg_reg) {
    if (!ismemory(1)) fatal(0, "At eval_lds(): mode = %d '%s' %d", opd(1).mode, __FILE_NAME__, __LINE__);
    if (!is_reg(0)) fatal(0, "At load_seg_reg() op0=%Np %d '%s'", opd(0).mode, __LINE__, __FILE_NAME__);
    mem& m = mem_of(1);
    const std::uint16_t seg = m.eff_addr.seg(), off = m.eff_addr.off();
    const std::uint32_t ptr = readdword(seg, off);
    if (relocated(num::make(seg, w16(off + 2u)))) m.flg |= MF_MEMRELOC_HI;
    const num at = cmd().adr;
    setregval(reg_of(0), w16(ptr), 0, (m.flg & MF_MEMRELOC) ? 1 : 0, at);
    setregval(seg_reg, w16(ptr >> 16), 0, (m.flg & MF_MEMRELOC_HI) ? 1 : 0, at);
}

void evalcmd() {
    const std::uint8_t argnum = cmd().argnum;
    const EffectOf e = effect_of(cmd());
    if (argnum == 2) take_value(1, e.reads);
    if (argnum >= 1) take_value(0, e.reads);
    if (is_data_pass()) {
        DataPass1();
        DetectSure();
    }
    if (e.effect) e.effect();
}

// INT 21h, by AH as a signed byte.
void os_int() {
    valinfo vi;
    const auto ah = static_cast<std::int8_t>(getregval(R_AH, vi));
    if ((ah == 0x00 || ah == 0x4C) && vi.prob == 1) setbreakflg(BRK_END);
    if (ah == 0x25) Set_Proc(R_DS, R_DX);
}

}  // namespace dsx

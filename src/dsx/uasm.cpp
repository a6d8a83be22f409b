// The instruction form handlers, in the order of the instruction forms:
// string forms and prefixes first, then flow instructions, then the
// register and r/m forms. Definitions of labels and procedures are made in
// the passes before the last only; flow breaks and the open procedure's
// jump reach are reported in every pass; fixups are decided in the last
// pass only.
#include "dsx/uasm.h"

#include "dsx/codloc.h"
#include "dsx/dsx.h"
#include "dsx/dsxscr.h"
#include "dsx/eval.h"
#include "dsx/file.h"
#include "dsx/loc.h"
#include "dsx/main.h"
#include "dsx/ops.h"
#include "dsx/pass.h"

namespace dsx {

namespace {

// The shift of a ModR/M reg field; 6 is no instruction.
constexpr std::int16_t kShiftCmd[8] = {CMD_ROL, CMD_ROR, CMD_RCL, CMD_RCR, CMD_SHL, CMD_SHR, 0, CMD_SAR};

// The near JMP displacements for which the short form reaches the same
// target: the short form is one byte shorter, so its displacement is one
// more, and it must stay within -128..127. An assembler also takes the short
// form by itself for a backward target in reach, so the whole range counts.
constexpr int kShortJmpMin = -129;
constexpr int kShortJmpMax = 126;
// 81 with an immediate in this range is written as a signed number, which
// an assembler encodes as a sign-extended byte.
constexpr int kSignExtMin = -128;
constexpr int kSignExtMax = 127;

Asmcmd& cur() { return *asmcmd_ptr; }
std::uint16_t byte0() { return opcode[0].b; }
unsigned w_bit() { return opcode[0].c0().w; }
std::uint8_t w_size() { return w_bit() ? SZ_WORD : SZ_BYTE; }
mem& mem_of(int i) { return cur().operand[i].op.mem; }

void set_reg(int i, std::uint16_t reg) {
    cur().operand[i].mode = OP_REG;
    cur().operand[i].op.reg = reg;
}

bool is_reg(int i, std::uint16_t reg) { return cur().operand[i].mode == OP_REG && cur().operand[i].op.reg == reg; }

std::uint16_t accumulator() { return w_bit() ? R_AX : R_AL; }

void set_fixup(std::uint8_t bit) {
    cur().fixup = 1;
    cur().fixup_typ |= bit;
}

// Definitions and reach come from what the instruction's bytes say: none
// after a read that failed (the decoder then runs out on zeros).
bool discovering() { return !is_last_pass() && !read_faulted(); }
void after_jmp(std::uint16_t target) {
    if (!read_faulted()) prcafterjmp(target);
}
std::uint16_t here_seg() { return cur_addr.seg(); }

// A relative branch: operand 0 gets the displacement (a byte sign-extended,
// or a word) and then the target it gives from the end of the instruction.
std::uint16_t read_target(std::uint16_t mode, unsigned wb) {
    cur().operand[0].mode = mode;
    getimmediate(0, wb);
    mem& m = mem_of(0);
    const std::uint16_t d = wb == SZ_BYTE ? static_cast<std::uint16_t>(static_cast<std::int8_t>(m.disp.b(0))) : m.disp.off();
    const std::uint16_t target = static_cast<std::uint16_t>(d + cur_addr.off());
    m.disp.set_off(target);
    cur().argnum = 1;
    return target;
}

// A far pointer operand: 4 bytes, offset word then segment word.
num read_pointer(std::uint16_t mode) {
    cur().operand[0].mode = mode;
    getimmediate(0, SZ_DWORD);
    cur().argnum = 1;
    addfrmt("x d ");
    return mem_of(0).disp;
}

bool pointer_seg_relocated() { return mem_of(0).flg & MF_SEGVAL_HI; }

std::uint16_t indirect_flow(std::int16_t cmd, std::uint8_t size, int brk) {
    cur().cmd = cmd;
    get_w_op(1);
    cur().size = size;
    setbreakflg(brk);
    return DEC_OK;
}

}  // namespace

// STOS, LODS, SCAS after a segment override: one memory operand through
// [DI] or [SI] on the override's segment.
std::uint16_t _cmd_str_(std::int16_t cmd, std::uint8_t index_reg) {
    Asmcmd& a = cur();
    a.cmd = cmd;
    a.size = w_size();
    a.operand[0].mode = OP_INDEX;
    mem_of(0).indi = index_reg;
    geteffectiveseg(0, a.seg);
    a.argnum = 1;
    addfrmt("x ");
    return DEC_OK;
}

// A segment-override prefix: the instruction after it must have a memory
// operand for the override to mean anything.
std::uint16_t _seg_() {
    Asmcmd& a = cur();
    if (a.seg != kNoSeg) return DEC_INVALID;
    a.seg = ConvSegCode((byte0() >> 3) & 3);
    addfrmt("x:");
    opcode[0].b = getopcode();
    if (!disasm1_valid()) return DEC_INVALID;
    switch (a.argnum) {
    case 0: return DEC_INVALID;
    case 1: return ismemory(0) ? DEC_OK : DEC_INVALID;
    case 2: return ismemory(0) || ismemory(1) ? DEC_OK : DEC_INVALID;
    default: fatal(0, "At _seg_: argnum = %d", a.argnum);
    }
}

// PUSH and POP of a segment register; POP CS is no instruction.
std::uint16_t _cmd_segreg1_(std::int16_t cmd) {
    const std::uint16_t reg = ConvSegCode((byte0() >> 3) & 3);
    if (cmd == CMD_POP && reg == R_CS) return DEC_INVALID;
    cur().cmd = cmd;
    set_reg(0, reg);
    cur().argnum = 1;
    addfrmt("x ");
    return DEC_OK;
}

// MOV register, immediate (B0..BF).
std::uint16_t _cmd_wreg_() {
    Asmcmd& a = cur();
    const bool word = byte0() & 8;
    a.cmd = CMD_MOV;
    set_reg(0, ConvRegCode(byte0() & 0x0F));
    a.operand[1].mode = OP_IMM;
    getimmediate(1, word ? SZ_WORD : SZ_BYTE);
    a.size = word ? SZ_WORD : SZ_BYTE;
    a.argnum = 2;
    addfrmt(word ? "x X " : "x x ");
    return DEC_OK;
}

// AAM, AAD: only the decimal base 0Ah is an 8086 instruction.
std::uint16_t _cmd_aa_(std::int16_t cmd) {
    if (getopcode() != 0x0A) return DEC_INVALID;
    cur().cmd = cmd;
    cur().argnum = 0;
    addfrmt("X ");
    return DEC_OK;
}

// Near and far returns (C2 and CA with a stack adjustment) and IRET.
std::uint16_t _ret_(std::int16_t cmd) {
    Asmcmd& a = cur();
    a.cmd = cmd;
    if (byte0() & 1) {
        addfrmt("x ");
    } else {
        a.operand[0].mode = OP_IMM;
        getimmediate(0, SZ_WORD);
        a.argnum = 1;
        addfrmt("x X ");
    }
    setbreakflg(cmd == CMD_RETN ? BRK_RET : cmd == CMD_RETF ? BRK_FRET : BRK_IRET);
    return DEC_OK;
}

std::uint16_t _cal_indir_inseg_() { return indirect_flow(CMD_CALL, SZ_WORD, BRK_CALLTAB); }
std::uint16_t _cal_indir_interseg_() { return indirect_flow(CMD_CALL, SZ_DWORD, BRK_CALLTAB); }
std::uint16_t _jmp_indir_inseg_() { return indirect_flow(CMD_JMP, SZ_WORD, BRK_JMPTAB); }
std::uint16_t _jmp_indir_interseg_() { return indirect_flow(CMD_JMP, SZ_DWORD, BRK_JMPTAB); }

// Far CALL with a pointer: a procedure at the pointer, ABS when its segment
// word is not relocated (an absolute address outside the program).
std::uint16_t _cal_interseg_(std::int16_t cmd) {
    cur().cmd = cmd;
    const num p = read_pointer(OP_FAR_PRC);
    const Prcflg flags = pointer_seg_relocated() ? PRC_CALL_FAR : PRC_CALL_FAR | PRC_ABS;
    if (discovering()) prcdef(p.seg(), p.off(), flags, code_status);
    return DEC_OK;
}

// Far JMP with a pointer.
std::uint16_t _jmp_interseg_(std::int16_t cmd) {
    cur().cmd = cmd;
    const num p = read_pointer(OP_FAR_LBL);
    const Lblflg flags = pointer_seg_relocated() ? LBL_FAR_RELOC : 0;
    if (discovering()) lbldef(p.seg(), p.off(), flags, code_status);
    setbreakflg(BRK_JMP);
    after_jmp(p.seg() == here_seg() ? p.off() : 0);
    return DEC_OK;
}

// MOV between r/m and a segment register; 8E cannot load CS.
std::uint16_t _cmd_seg_reg_(std::int16_t cmd) {
    Asmcmd& a = cur();
    read_modrm();
    const code1 rm = opcode[1].c1();
    const bool to_seg = byte0() == 0x8E;
    if (rm.reg > 3 || (to_seg && rm.reg == 1)) return DEC_INVALID;
    a.cmd = cmd;
    a.size = SZ_WORD;
    addfrmt("x x ");
    const int seg_op = to_seg ? 0 : 1;
    set_reg(seg_op, ConvSegCode(rm.reg));
    effaddr(1 - seg_op, rm.mod, rm.r_m, SZ_WORD);
    a.argnum = 2;
    return DEC_OK;
}

// Near CALL.
std::uint16_t _cal_inseg_(std::int16_t cmd) {
    cur().cmd = cmd;
    const std::uint16_t target = read_target(OP_NEAR_PRC, SZ_WORD);
    if (discovering()) prcdef(here_seg(), target, PRC_CALL_NEAR, code_status);
    addfrmt("x X ");
    return DEC_OK;
}

// Near JMP. In the last pass a displacement that the short form can carry
// is written as a short jump with one nop after it, since an assembler
// would choose the two-byte form for that text.
std::uint16_t _jmp_inseg_(std::int16_t cmd) {
    Asmcmd& a = cur();
    a.cmd = cmd;
    const std::uint16_t target = read_target(OP_NEAR_LBL, SZ_WORD);
    const int d = static_cast<std::int16_t>(static_cast<std::uint16_t>(target - cur_addr.off()));
    if (is_last_pass() && d >= kShortJmpMin && d <= kShortJmpMax) {
        set_fixup(FIX_SHORT);
        a.operand[0].mode = OP_SHORT_LBL;
    }
    if (discovering()) lbldef(here_seg(), target, 0, code_status);
    addfrmt("x X ");
    setbreakflg(BRK_JMP);
    after_jmp(target);
    return DEC_OK;
}

// Conditional jumps and JCXZ.
std::uint16_t _jmp_cond_(std::int16_t cmd) {
    cur().cmd = cmd;
    const std::uint16_t target = read_target(OP_NEAR_LBL, SZ_BYTE);
    if (discovering()) lbldef(here_seg(), target, 0, code_status);
    after_jmp(target);
    addfrmt("x x ");
    return DEC_OK;
}

// LOOPNZ, LOOPZ, LOOP: the target is named as a loop label.
std::uint16_t _cmd_loop_(std::int16_t cmd) {
    cur().cmd = cmd;
    const std::uint16_t target = read_target(OP_NEAR_LBL, SZ_BYTE);
    if (discovering()) lbldef(here_seg(), target, LBL_LOOP, code_status);
    addfrmt("x x ");
    return DEC_OK;
}

// Short JMP.
std::uint16_t _jmp_short_(std::int16_t cmd) {
    cur().cmd = cmd;
    const std::uint16_t target = read_target(OP_SHORT_LBL, SZ_BYTE);
    if (discovering()) lbldef(here_seg(), target, 0, code_status);
    addfrmt("x x ");
    setbreakflg(BRK_JMP);
    after_jmp(target);
    return DEC_OK;
}

// INT with a number: INT 20h and INT 27h end the program; INT 21h is
// looked at by register tracking.
std::uint16_t _cmd_int_(std::int16_t cmd) {
    Asmcmd& a = cur();
    a.cmd = cmd;
    a.operand[0].mode = OP_IMM;
    getimmediate(0, SZ_BYTE);
    a.argnum = 1;
    addfrmt("x x ");
    const std::uint16_t number = mem_of(0).disp.off();
    if (number == 0x20 || number == 0x27) setbreakflg(BRK_END);
    if (number == 0x21 && !read_faulted()) os_int();
    return DEC_OK;
}

// A repeat prefix: a segment override may follow; otherwise only a string
// instruction.
std::uint16_t _rep_() {
    cur().pref = byte0() == 0xF2 ? CMD_REPNZ : CMD_REPZ;
    addfrmt("x/ ");
    opcode[0].b = getopcode();
    return cmd_after_rep();
}

std::uint16_t cmd_after_rep() {
    if ((byte0() & 0xE7) == 0x26) return _seg_();
    const std::uint16_t r = op7str();
    return r == DEC_DECLINE ? DEC_INVALID : r;
}

// IN and OUT through DX.
std::uint16_t _port_var(std::int16_t cmd) {
    Asmcmd& a = cur();
    a.cmd = cmd;
    const int acc_op = cmd == CMD_IN ? 0 : 1;
    set_reg(acc_op, accumulator());
    set_reg(1 - acc_op, R_DX);
    a.size = w_size();
    a.argnum = 2;
    addfrmt("x ");
    return DEC_OK;
}

// IN and OUT with a port number.
std::uint16_t _port_fix(std::int16_t cmd) {
    Asmcmd& a = cur();
    a.cmd = cmd;
    const int acc_op = cmd == CMD_IN ? 0 : 1;
    set_reg(acc_op, accumulator());
    a.operand[1 - acc_op].mode = OP_IMM;
    getimmediate(1 - acc_op, SZ_BYTE);
    a.size = w_size();
    a.argnum = 2;
    addfrmt("x x ");
    return DEC_OK;
}

// An instruction of one byte without operands.
std::uint16_t _cmd_(std::int16_t cmd) {
    cur().cmd = cmd;
    cur().argnum = 0;
    addfrmt("x ");
    return DEC_OK;
}

// INC, DEC, PUSH, POP of a word register (40..5F) and XCHG with AX (91..97).
std::uint16_t _cmd_reg_(std::int16_t cmd, int badreg) {
    const std::uint16_t reg = ConvRegCode((byte0() & 7) | 8);
    if (badreg != -1 && reg == badreg) return DEC_DECLINE;
    Asmcmd& a = cur();
    a.cmd = cmd;
    set_reg(0, reg);
    a.size = SZ_WORD;
    a.argnum = 1;
    if (badreg != -1) {
        set_reg(1, R_AX);
        a.argnum = 2;
    }
    addfrmt("x ");
    return DEC_OK;
}

// Register and r/m (ALU forms, TEST, MOV). MOV between the accumulator (AX
// or AL) and a direct address has the shorter accumulator form.
std::uint16_t _cmd_rm_reg_(std::int16_t cmd, unsigned d) {
    Asmcmd& a = cur();
    a.cmd = cmd;
    get_dw_op(w_size(), d);
    auto acc = [](int i) { return is_reg(i, R_AX) || is_reg(i, R_AL); };
    if (is_last_pass() && cmd == CMD_MOV &&
        ((acc(0) && a.operand[1].mode == OP_DIRECT) || (acc(1) && a.operand[0].mode == OP_DIRECT)))
        set_fixup(FIX_ACC);
    return DEC_OK;
}

// XCHG r/m, register. A word exchange of two registers, one of them AX, has
// the one-byte form.
std::uint16_t _cmd_xchg_() {
    Asmcmd& a = cur();
    a.cmd = CMD_XCHG;
    get_dw_op(w_size(), 1);
    const bool both_regs = a.operand[0].mode == OP_REG && a.operand[1].mode == OP_REG;
    if (is_last_pass() && a.size == SZ_WORD && both_regs && (is_reg(0, R_AX) || is_reg(1, R_AX))) set_fixup(FIX_ACC);
    return DEC_OK;
}

// LEA: the source must be memory.
std::uint16_t _cmd_lea_(std::int16_t cmd) {
    cur().cmd = cmd;
    get_dw_op(SZ_WORD, 1);
    return ismemory(1) ? DEC_OK : DEC_INVALID;
}

// LES, LDS: a far pointer in memory.
std::uint16_t _cmd_dw_rm_reg_(std::int16_t cmd) {
    cur().cmd = cmd;
    get_dw_op(SZ_WORD, 1);
    cur().size = SZ_DWORD;
    return ismemory(1) ? DEC_OK : DEC_INVALID;
}

// MOV r/m, immediate (C6, C7; the reg field is not looked at). A register
// destination has the MOV register, immediate form.
std::uint16_t _cmd_mov_imm_mem_() {
    read_modrm();
    cur().cmd = CMD_MOV;
    get_sw_op(0);
    if (is_last_pass() && cur().operand[0].mode == OP_REG) set_fixup(FIX_REG);
    return DEC_OK;
}

// TEST r/m, immediate; AL and AX have the accumulator form.
std::uint16_t _cmd_tst_imm_mem_() {
    cur().cmd = CMD_TEST;
    get_sw_op(0);
    if (is_last_pass() && (is_reg(0, R_AL) || is_reg(0, R_AX))) set_fixup(FIX_ACC);
    return DEC_OK;
}

// The ALU operations on r/m and an immediate (80..83). 81 carries a word
// immediate: a small one has the sign-extended byte form, and AX has the
// accumulator form.
std::uint16_t _cmd_s_imm_mem_() {
    read_modrm();
    Asmcmd& a = cur();
    a.cmd = kAluCmd[opcode[1].c1().reg];
    get_sw_op(opcode[0].c0().d_s_v);
    if (!is_last_pass()) return DEC_OK;
    // A byte operation on AL with an immediate has the accumulator form.
    if ((byte0() == 0x80 || byte0() == 0x82) && is_reg(0, R_AL)) set_fixup(FIX_ACC);
    if (byte0() != 0x81) return DEC_OK;
    const int imm = static_cast<std::int16_t>(mem_of(1).disp.off());
    if (imm >= kSignExtMin && imm <= kSignExtMax)
        set_fixup(FIX_SIGNEXT);
    else if (is_reg(0, R_AX))
        set_fixup(FIX_ACC);
    return DEC_OK;
}

// The ALU operations and TEST on the accumulator with an immediate.
std::uint16_t _cmd_imm_acc_(std::int16_t cmd) {
    Asmcmd& a = cur();
    a.cmd = cmd;
    set_reg(0, accumulator());
    a.operand[1].mode = OP_IMM;
    getimmediate(1, w_size());
    a.size = w_size();
    a.argnum = 2;
    addfrmt(w_bit() ? "x X " : "x x ");
    return DEC_OK;
}

// NOT, NEG, MUL, IMUL, DIV, IDIV.
std::uint16_t _cmd_1op_(std::int16_t cmd) {
    cur().cmd = cmd;
    get_w_op(w_bit());
    return DEC_OK;
}

// INC, DEC, PUSH, POP of r/m. A word register has the one-byte form; POP
// of a register in this form is not taken for code in the last pass.
std::uint16_t _cmd_1op_chk_(std::int16_t cmd) {
    Asmcmd& a = cur();
    a.cmd = cmd;
    get_w_op(w_bit());
    if (!is_last_pass() || a.operand[0].mode != OP_REG || a.size != SZ_WORD) return DEC_OK;
    if (cmd == CMD_POP) return DEC_INVALID;
    set_fixup(FIX_REG);
    return DEC_OK;
}

// The shifts and rotates (D0..D3); reg field 6 is no instruction.
std::uint16_t _cmd_2op_() {
    read_modrm();
    const std::int16_t cmd = kShiftCmd[opcode[1].c1().reg];
    if (cmd == 0) return DEC_INVALID;
    cur().cmd = cmd;
    get_vw_op();
    return DEC_OK;
}

// ESC: a coprocessor instruction, kept as its r/m operand (a register
// operand is taken as a word register).
std::uint16_t _cmd_esc_() {
    read_modrm();
    cur().cmd = CMD_ESC;
    addfrmt("x x ");
    const code1 rm = opcode[1].c1();
    effaddr(0, rm.mod, rm.r_m, SZ_WORD);
    cur().argnum = 1;
    return DEC_OK;
}

// MOV between the accumulator and a direct address (A0..A3).
std::uint16_t _mov_mem_acc_() {
    Asmcmd& a = cur();
    const int mem_op = byte0() & 2 ? 0 : 1;
    a.cmd = CMD_MOV;
    set_reg(1 - mem_op, accumulator());
    a.operand[mem_op].mode = OP_DIRECT;
    geteffectiveseg(mem_op, R_DS);
    getdisp(mem_op, SZ_WORD);
    a.size = w_size();
    a.argnum = 2;
    addfrmt("x X ");
    return DEC_OK;
}

// INT 3, one byte: neither a program end nor a DOS call.
std::uint16_t _cmd_int3_(std::int16_t cmd) {
    Asmcmd& a = cur();
    a.cmd = cmd;
    a.operand[0].mode = OP_IMM;
    mem_of(0).disp.set_off(3);
    mem_of(0).flg |= MF_IMM8;
    a.argnum = 1;
    addfrmt("x ");
    return DEC_OK;
}

}  // namespace dsx

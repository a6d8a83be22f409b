// The instruction decoder's record and vocabulary: the decoded instruction
// Asmcmd that decoding fills and that evaluation and rendering read, the
// ring of the current and the previous record, the register codes, operand
// modes, size codes, operand flag bits, fixup bits and command codes that
// every decoder module shares, and the dispatch from the first instruction
// byte to the eight opcode groups.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "dsx/num.h"

namespace dsx {

// --- Register codes ---------------------------------------------------------
// A byte register's code is its word register's code plus 16 (low half) or
// plus 32 (high half): the low four bits of a general register's code name
// its word register.
constexpr std::uint16_t R_DS = 0, R_ES = 1, R_SS = 2, R_CS = 3;
constexpr std::uint16_t R_SI = 4, R_DI = 5, R_SP = 6, R_BP = 7;
constexpr std::uint16_t R_AX = 8, R_BX = 9, R_CX = 10, R_DX = 11;
constexpr std::uint16_t R_AL = 24, R_BL = 25, R_CL = 26, R_DL = 27;
constexpr std::uint16_t R_AH = 40, R_BH = 41, R_CH = 42, R_DH = 43;
constexpr std::uint16_t kNoSeg = 0xFFFF;  // `seg` without an override prefix

// --- Operand modes ----------------------------------------------------------
constexpr std::uint16_t OP_REG = 0;        // register: reg
constexpr std::uint16_t OP_INDEX = 1;      // memory through base/index registers: indi, disp
constexpr std::uint16_t OP_DIRECT = 2;     // memory at a direct address: disp
constexpr std::uint16_t OP_IMM = 3;        // immediate value: disp
constexpr std::uint16_t OP_NEAR_LBL = 5;   // near code label: disp = target offset
constexpr std::uint16_t OP_NEAR_PRC = 6;   // near procedure: disp = target offset
constexpr std::uint16_t OP_FAR_PRC = 7;    // far procedure: disp = segment:offset
constexpr std::uint16_t OP_SHORT_LBL = 8;  // short code label: disp = target offset
constexpr std::uint16_t OP_FAR_LBL = 9;    // far code label: disp = segment:offset
constexpr std::uint16_t OP_MAX_MODE = 9;

// --- Size codes -------------------------------------------------------------
constexpr std::uint8_t SZ_BYTE = 0, SZ_WORD = 8, SZ_DWORD = 16;

// --- Operand flag bits (mem.flg) --------------------------------------------
constexpr std::uint8_t MF_SEGVAL = 0x01;       // the immediate word (or pointer offset) is a relocated word
constexpr std::uint8_t MF_SEGVAL_HI = 0x02;    // the segment word of a far pointer is a relocated word
constexpr std::uint8_t MF_MEMRELOC = 0x04;     // the addressed memory word is relocated (evaluation)
constexpr std::uint8_t MF_MEMRELOC_HI = 0x08;  // the segment word of the addressed doubleword is relocated
constexpr std::uint8_t MF_DISP = 0x10;         // the memory operand has a displacement
constexpr std::uint8_t MF_SIGNEXT = 0x20;      // the displacement or immediate is a sign-extended byte
constexpr std::uint8_t MF_DISP8 = 0x40;        // the displacement is one byte
constexpr std::uint8_t MF_IMM8 = 0x80;         // the immediate is one byte

// --- Fixup bits (fixup_typ): an assembler would encode one byte shorter as --
constexpr std::uint8_t FIX_ACC = 1;      // the accumulator form
constexpr std::uint8_t FIX_REG = 2;      // the one-byte register form or register MOV-immediate
constexpr std::uint8_t FIX_SIGNEXT = 4;  // the sign-extended byte immediate form
constexpr std::uint8_t FIX_SHORT = 8;    // the short JMP form

// --- Command codes (cmd, pref) ------------------------------------------------
constexpr std::int16_t CMD_INC = 1, CMD_DEC = 2, CMD_PUSH = 3, CMD_POP = 4, CMD_XCHG = 5;
constexpr std::int16_t CMD_OR = 6, CMD_ADD = 7, CMD_AND = 8, CMD_XOR = 9, CMD_ADC = 10;
constexpr std::int16_t CMD_SUB = 11, CMD_CMP = 12, CMD_MOV = 13, CMD_SBB = 14;
constexpr std::int16_t CMD_ROL = 15, CMD_ROR = 16, CMD_RCL = 17, CMD_RCR = 18, CMD_SHL = 19;
constexpr std::int16_t CMD_SHR = 21, CMD_SAR = 22;
constexpr std::int16_t CMD_MOVSB = 23, CMD_MOVSW = 24, CMD_CMPSB = 25, CMD_CMPSW = 26;
constexpr std::int16_t CMD_SCASB = 27, CMD_SCASW = 28, CMD_LODSB = 29, CMD_LODSW = 31;
constexpr std::int16_t CMD_STOSB = 32, CMD_STOSW = 33;
constexpr std::int16_t CMD_TEST = 34, CMD_IN = 35, CMD_OUT = 36, CMD_REPZ = 37, CMD_REPNZ = 38;
constexpr std::int16_t CMD_NOT = 39, CMD_NEG = 40, CMD_MUL = 41, CMD_IMUL = 42, CMD_DIV = 43, CMD_IDIV = 44;
constexpr std::int16_t CMD_DAS = 46, CMD_AAA = 47, CMD_AAS = 48;
constexpr std::int16_t CMD_JO = 49, CMD_JNO = 50, CMD_JB = 51, CMD_JNB = 52, CMD_JE = 53, CMD_JNE = 54;
constexpr std::int16_t CMD_JBE = 55, CMD_JNBE = 56, CMD_JS = 57, CMD_JNS = 58, CMD_JP = 59, CMD_JNP = 60;
constexpr std::int16_t CMD_JL = 61, CMD_JNL = 62, CMD_JLE = 63, CMD_JNLE = 64;
constexpr std::int16_t CMD_LEA = 65, CMD_CBW = 66, CMD_CWD = 67, CMD_CALL = 68, CMD_WAIT = 69;
constexpr std::int16_t CMD_PUSHF = 70, CMD_POPF = 71, CMD_SAHF = 72, CMD_LAHF = 73;
constexpr std::int16_t CMD_RETN = 75, CMD_RETF = 76, CMD_LDS = 77, CMD_LES = 78;
constexpr std::int16_t CMD_INT = 79, CMD_INTO = 80, CMD_IRET = 81, CMD_AAD = 82, CMD_AAM = 83;
constexpr std::int16_t CMD_LOOPNZ = 84, CMD_LOOPZ = 85, CMD_LOOP = 86, CMD_JCXZ = 87, CMD_XLAT = 88;
constexpr std::int16_t CMD_LOCK = 89, CMD_HLT = 90, CMD_CMC = 91, CMD_CLC = 92, CMD_STC = 93;
constexpr std::int16_t CMD_CLI = 94, CMD_STI = 95, CMD_CLD = 96, CMD_STD = 97, CMD_JMP = 98;
constexpr std::int16_t CMD_NOP = 99, CMD_DAA = 100;
constexpr std::int16_t CMD_STOS = 101, CMD_LODS = 102, CMD_SCAS = 103;  // with an explicit memory operand
constexpr std::int16_t CMD_ESC = 104;
constexpr int kMaxCmd = CMD_ESC;  // the highest command code

// A table of rows that each carry a code, indexed by that code (built at
// compile time, so that a lookup is one read): by_code[row.*code] is
// value(row); Value{} where no row has the code. at_code reads it, giving
// Value{} for a code out of its range.
template <std::size_t Size = kMaxCmd + 1, class Row, std::size_t N, class Code, class Pick>
constexpr auto index_by_code(const Row (&rows)[N], Code Row::*code, Pick value) {
    std::array<std::remove_cvref_t<decltype(value(rows[0]))>, Size> by_code{};
    for (const Row& r : rows) by_code[static_cast<std::size_t>(r.*code)] = value(r);
    return by_code;
}

template <class Value, std::size_t Size>
constexpr Value at_code(const std::array<Value, Size>& by_code, int code) {
    return code >= 0 && static_cast<std::size_t>(code) < Size ? by_code[static_cast<std::size_t>(code)] : Value{};
}

// The ALU operation named by bits 3..5 of an opcode or by a ModR/M reg field.
constexpr std::int16_t kAluCmd[8] = {CMD_ADD, CMD_OR, CMD_ADC, CMD_SBB, CMD_AND, CMD_SUB, CMD_XOR, CMD_CMP};

// The mnemonic of a command code; "??cmd??" for a code without one. The near
// and far returns are "retn" and "retf" (old assemblers spell both "ret").
std::string_view cmd_mnemonic(int code);

// --- Group and handler results -------------------------------------------------
constexpr std::uint16_t DEC_OK = 0, DEC_DECLINE = 2, DEC_INVALID = 3;

// --- The decoded instruction -------------------------------------------------------
struct mem {
    std::uint8_t flg = 0;           // operand flag bits
    std::uint16_t ind_reg_sum = 0;  // sum of the base and index values (evaluation)
    std::uint8_t ind_reg_prob = 0;  // certainty of ind_reg_sum
    std::uint8_t eff_seg_prob = 0;  // certainty of the segment value in eff_addr
    std::uint16_t ind_disp = 0;     // not used
    std::uint8_t indi = 0;          // r/m field of a memory operand
    num eff_addr;                   // segment value : effective offset
    num disp;                       // displacement, immediate, target or far pointer
    num loc;                        // address of the displacement's or immediate's first byte
};

struct op {
    std::uint16_t reg = 0;  // register code of a register operand
    dsx::mem mem;
};

struct operand {
    dsx::op op;
    std::uint16_t mode = 0;  // operand mode
};

constexpr unsigned kFrmtSize = 80;

struct Asmcmd {
    std::uint8_t frmt_len = 0;  // length of frmt
    num adr;                    // address of the first byte (the first prefix)
    std::uint8_t argnum = 0;    // 0, 1 or 2 operands
    std::uint8_t size = 0;      // size code
    std::int16_t pref = 0;      // repeat prefix command, 0 without
    std::int16_t cmd = 0;       // command code
    std::uint16_t seg = 0;      // segment-override register, kNoSeg without
    dsx::operand operand[2];    // 0 the destination, 1 the source
    std::uint8_t dbg = 0;       // in-use mark
    std::uint8_t fixup = 0;     // nop lines the listing adds after the instruction
    std::uint8_t fixup_typ = 0; // fixup bits
    char frmt[kFrmtSize] = {};  // byte layout for the hex column, last pass of a .LST only (last: see clear_asmcmd)
};

// An instruction byte with its two views: code0 for the first byte (w and
// the d/s/v bit), code1 for a ModR/M byte.
struct code0 {
    unsigned w;      // word operation
    unsigned d_s_v;  // direction, sign extension or count-in-CL bit
};
struct code1 {
    unsigned r_m;
    unsigned reg;
    unsigned mod;
};
struct Opcode {
    std::uint16_t b = 0;  // the byte, in the low 8 bits
    constexpr code0 c0() const { return {b & 1u, (b >> 1) & 1u}; }
    constexpr code1 c1() const { return {b & 7u, (b >> 3) & 7u, (b >> 6) & 3u}; }
};

// The ring of the current and the previous record.
extern Asmcmd asmcmd[2];
extern Asmcmd* asmcmd_ptr;
extern std::uint16_t asmcmd_cnt;
// opcode[0]: the instruction byte being decoded (after any prefix);
// opcode[1]: the ModR/M byte, kept until a handler reads a new one.
extern Opcode opcode[2];

using OpGroup = std::uint16_t (*)();
extern const OpGroup optab[8];

// Puts the decoder's state (ring, opcode bytes, number buffer) back to its
// state at program start.
void decoder_reset();

void reset_asmcmd();
void next_asmcmd();
int last_asmcmd();
bool cmd_half_brk(int code);

// The preparation the pass driver makes before each disasm: the current
// record zero-filled, adr = cur_addr, no override, dbg = 1, and both
// operands on the default segment DS.
void clear_asmcmd();

// Decodes one instruction at cur_addr into the current record; returns 0,
// or the recovery code that abandons it: RC_INVALID, in the last pass
// RC_VAR_AFTER for a variable right after a call or into, or the code of a
// read that failed (cur_addr is then at the byte it could not read).
int disasm_rc();
// Decodes from the byte already in opcode[0].
int disasm1_rc();
// disasm_rc and disasm1_rc that abandon the instruction through jmponerr.
void disasm();
void disasm1();
// The dispatch of opcode[0] through the groups: false for an invalid
// instruction. A read that fails inside is left in read_fault.
bool disasm1_valid();
bool ismemory(int i);
// The segment register a memory operand of `a` uses without a prefix: SS
// through BP, ES for the explicit STOS and SCAS operand, DS otherwise; and
// the one it goes through, the prefix's where there is one.
std::uint16_t default_segreg(const Asmcmd& a, const operand& o);
std::uint16_t operand_segreg(const Asmcmd& a, const operand& o);

std::uint16_t op3_push();
std::uint16_t op3_pop();
std::uint16_t op3_seg();
std::uint16_t op4();
std::uint16_t op5();
std::uint16_t op6();
std::uint16_t op7();
std::uint16_t op7str();
std::uint16_t op8();

}  // namespace dsx

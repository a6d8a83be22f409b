// The decoded instruction record, its ring, the mnemonic table, and the
// dispatch of the first instruction byte through the eight opcode groups
// to the form handlers. The first group whose test matches decides, so the
// group order matters: byte 90 reaches the XCHG form of op5, which declines
// it (XCHG AX, AX), and then op8 takes it as NOP; A8 and A9 are TEST forms
// of op7 before the string forms see them.
#include "dsx/dsx.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <span>
#include <utility>
#include <cstdio>
#include <cstdlib>

#include "dsx/dsxdata.h"
#include "dsx/dsxscr.h"
#include "dsx/eval.h"
#include "dsx/file.h"
#include "dsx/main.h"
#include "dsx/ops.h"
#include "dsx/pass.h"
#include "dsx/uasm.h"

namespace dsx {

Asmcmd asmcmd[2];
Asmcmd* asmcmd_ptr = &asmcmd[0];
std::uint16_t asmcmd_cnt = 0;
Opcode opcode[2];

namespace {

// --- Mnemonics ------------------------------------------------------------------

struct Mnemonic {
    std::int16_t code;
    std::string_view text;
};

constexpr Mnemonic kMnemonics[] = {
    {CMD_INC, "inc"},
    {CMD_DEC, "dec"},
    {CMD_PUSH, "push"},
    {CMD_POP, "pop"},
    {CMD_XCHG, "xchg"},
    {CMD_OR, "or"},
    {CMD_ADD, "add"},
    {CMD_AND, "and"},
    {CMD_XOR, "xor"},
    {CMD_ADC, "adc"},
    {CMD_SUB, "sub"},
    {CMD_CMP, "cmp"},
    {CMD_MOV, "mov"},
    {CMD_SBB, "sbb"},
    {CMD_ROL, "rol"},
    {CMD_ROR, "ror"},
    {CMD_RCL, "rcl"},
    {CMD_RCR, "rcr"},
    {CMD_SHL, "shl"},
    {CMD_SHR, "shr"},
    {CMD_SAR, "sar"},
    {CMD_MOVSB, "movsb"},
    {CMD_MOVSW, "movsw"},
    {CMD_CMPSB, "cmpsb"},
    {CMD_CMPSW, "cmpsw"},
    {CMD_SCASB, "scasb"},
    {CMD_SCASW, "scasw"},
    {CMD_LODSB, "lodsb"},
    {CMD_LODSW, "lodsw"},
    {CMD_STOSB, "stosb"},
    {CMD_STOSW, "stosw"},
    {CMD_TEST, "test"},
    {CMD_IN, "in"},
    {CMD_OUT, "out"},
    {CMD_REPZ, "repz"},
    {CMD_REPNZ, "repnz"},
    {CMD_NOT, "not"},
    {CMD_NEG, "neg"},
    {CMD_MUL, "mul"},
    {CMD_IMUL, "imul"},
    {CMD_DIV, "div"},
    {CMD_IDIV, "idiv"},
    {CMD_DAS, "das"},
    {CMD_AAA, "aaa"},
    {CMD_AAS, "aas"},
    {CMD_JO, "jo"},
    {CMD_JNO, "jno"},
    {CMD_JB, "jb"},
    {CMD_JNB, "jnb"},
    {CMD_JE, "je"},
    {CMD_JNE, "jne"},
    {CMD_JBE, "jbe"},
    {CMD_JNBE, "jnbe"},
    {CMD_JS, "js"},
    {CMD_JNS, "jns"},
    {CMD_JP, "jp"},
    {CMD_JNP, "jnp"},
    {CMD_JL, "jl"},
    {CMD_JNL, "jnl"},
    {CMD_JLE, "jle"},
    {CMD_JNLE, "jnle"},
    {CMD_LEA, "lea"},
    {CMD_CBW, "cbw"},
    {CMD_CWD, "cwd"},
    {CMD_CALL, "call"},
    {CMD_WAIT, "wait"},
    {CMD_PUSHF, "pushf"},
    {CMD_POPF, "popf"},
    {CMD_SAHF, "sahf"},
    {CMD_LAHF, "lahf"},
    {CMD_RETN, "retn"},
    {CMD_RETF, "retf"},
    {CMD_LDS, "lds"},
    {CMD_LES, "les"},
    {CMD_INT, "int"},
    {CMD_INTO, "into"},
    {CMD_IRET, "iret"},
    {CMD_AAD, "aad"},
    {CMD_AAM, "aam"},
    {CMD_LOOPNZ, "loopnz"},
    {CMD_LOOPZ, "loopz"},
    {CMD_LOOP, "loop"},
    {CMD_JCXZ, "jcxz"},
    {CMD_XLAT, "xlat"},
    {CMD_LOCK, "lock"},
    {CMD_HLT, "hlt"},
    {CMD_CMC, "cmc"},
    {CMD_CLC, "clc"},
    {CMD_STC, "stc"},
    {CMD_CLI, "cli"},
    {CMD_STI, "sti"},
    {CMD_CLD, "cld"},
    {CMD_STD, "std"},
    {CMD_JMP, "jmp"},
    {CMD_NOP, "nop"},
    {CMD_DAA, "daa"},
    {CMD_STOS, "stos"},
    {CMD_LODS, "lods"},
    {CMD_SCAS, "scas"},
    {CMD_ESC, "esc"},
};

constexpr bool sorted_by_code() {
    for (std::size_t i = 1; i < std::size(kMnemonics); ++i)
        if (kMnemonics[i - 1].code >= kMnemonics[i].code) return false;
    return kMnemonics[std::size(kMnemonics) - 1].code == kMaxCmd;
}
static_assert(sorted_by_code(), "one mnemonic per command code, in code order");

constexpr auto kMnemonicOf = index_by_code(kMnemonics, &Mnemonic::code, [](const Mnemonic& m) { return m.text; });

// --- Group tables ------------------------------------------------------------------

using Form = std::uint16_t (*)();

// A group row: bytes with (byte & mask) == value go to the form.
struct GroupRow {
    std::uint8_t mask;
    std::uint8_t value;
    Form form;
};

std::uint16_t byte0() { return opcode[0].b; }
unsigned d_bit() { return opcode[0].c0().d_s_v; }

std::int16_t alu_of_byte() { return kAluCmd[(byte0() >> 3) & 7]; }

// For every byte, the first row of `rows` it matches (N: none).
template <std::size_t N>
constexpr std::array<std::uint8_t, 256> first_rows(const GroupRow (&rows)[N]) {
    static_assert(N < 256);
    std::array<std::uint8_t, 256> first{};
    for (unsigned b = 0; b < 256; ++b) {
        std::size_t i = 0;
        while (i < N && (b & rows[i].mask) != rows[i].value) ++i;
        first[b] = static_cast<std::uint8_t>(i);
    }
    return first;
}

// The form of the first row the instruction byte matches.
template <const auto& rows>
std::uint16_t dispatch() {
    static constexpr auto kFirst = first_rows(rows);
    const std::size_t i = kFirst[byte0() & 0xFF];
    return i < std::size(rows) ? rows[i].form() : DEC_DECLINE;
}

constexpr GroupRow kOp3Push[] = {{0xE7, 0x06, [] { return _cmd_segreg1_(CMD_PUSH); }}};  // PUSH segment register
constexpr GroupRow kOp3Pop[] = {{0xE7, 0x07, [] { return _cmd_segreg1_(CMD_POP); }}};    // POP segment register
constexpr GroupRow kOp3Seg[] = {{0xE7, 0x26, _seg_}};                                    // segment override
constexpr GroupRow kOp4[] = {{0xF0, 0xB0, _cmd_wreg_}};                                  // MOV register, immediate

constexpr GroupRow kOp5[] = {
    {0xF8, 0x40, [] { return _cmd_reg_(CMD_INC, -1); }},    // INC word register
    {0xF8, 0x48, [] { return _cmd_reg_(CMD_DEC, -1); }},    // DEC word register
    {0xF8, 0x50, [] { return _cmd_reg_(CMD_PUSH, -1); }},   // PUSH word register
    {0xF8, 0x58, [] { return _cmd_reg_(CMD_POP, -1); }},    // POP word register
    {0xF8, 0x90, [] { return _cmd_reg_(CMD_XCHG, R_AX); }}, // XCHG register, AX (not 90)
    {0xF8, 0xD8, _cmd_esc_},                                // ESC
};

constexpr GroupRow kOp6[] = {
    {0xC4, 0x00, [] { return _cmd_rm_reg_(alu_of_byte(), d_bit()); }},  // ALU r/m, register
    {0xFC, 0x80, _cmd_s_imm_mem_},                                      // ALU r/m, immediate
    {0xFC, 0x88, [] { return _cmd_rm_reg_(CMD_MOV, d_bit()); }},        // MOV r/m, register
    {0xFC, 0xA0, _mov_mem_acc_},                                        // MOV accumulator, address
    {0xFC, 0xD0, _cmd_2op_},                                            // shifts and rotates
};

std::uint16_t group3();
std::uint16_t group45();

constexpr GroupRow kOp7[] = {
    {0xC6, 0x04, [] { return _cmd_imm_acc_(alu_of_byte()); }},  // ALU accumulator, immediate
    {0xFE, 0x84, [] { return _cmd_rm_reg_(CMD_TEST, 1); }},     // TEST r/m, register
    {0xFE, 0x86, _cmd_xchg_},                                   // XCHG r/m, register
    {0xFE, 0xA8, [] { return _cmd_imm_acc_(CMD_TEST); }},       // TEST accumulator, immediate
    {0xFE, 0xC6, _cmd_mov_imm_mem_},                            // MOV r/m, immediate
    {0xFE, 0xE4, [] { return _port_fix(CMD_IN); }},             // IN accumulator, port
    {0xFE, 0xE6, [] { return _port_fix(CMD_OUT); }},            // OUT port, accumulator
    {0xFE, 0xEC, [] { return _port_var(CMD_IN); }},             // IN accumulator, DX
    {0xFE, 0xEE, [] { return _port_var(CMD_OUT); }},            // OUT DX, accumulator
    {0xFE, 0xF2, _rep_},                                        // REPNZ, REPZ
    {0xFE, 0xF6, group3},                                       // group 3
    {0xFE, 0xFE, group45},                                      // groups 4 and 5
};

// --- Groups told apart by the ModR/M reg field --------------------------------------

using CmdForm = std::uint16_t (*)(std::int16_t);

struct RegRow {
    CmdForm form;  // nullptr: no instruction (invalid), or declined in group 4/5
    std::int16_t cmd;
};

constexpr RegRow kGroup3[8] = {
    {[](std::int16_t) { return _cmd_tst_imm_mem_(); }, CMD_TEST},
    {nullptr, 0},
    {_cmd_1op_, CMD_NOT},
    {_cmd_1op_, CMD_NEG},
    {_cmd_1op_, CMD_MUL},
    {_cmd_1op_, CMD_IMUL},
    {_cmd_1op_, CMD_DIV},
    {_cmd_1op_, CMD_IDIV},
};

constexpr RegRow kGroup5[8] = {
    {_cmd_1op_chk_, CMD_INC},
    {_cmd_1op_chk_, CMD_DEC},
    {[](std::int16_t) { return _cal_indir_inseg_(); }, CMD_CALL},
    {[](std::int16_t) { return _cal_indir_interseg_(); }, CMD_CALL},
    {[](std::int16_t) { return _jmp_indir_inseg_(); }, CMD_JMP},
    {[](std::int16_t) { return _jmp_indir_interseg_(); }, CMD_JMP},
    {_cmd_1op_chk_, CMD_PUSH},
    {nullptr, 0},
};

// F6, F7: TEST r/m, immediate and the one-operand arithmetic; reg 1 is none.
std::uint16_t group3() {
    read_modrm();
    const RegRow& r = kGroup3[opcode[1].c1().reg];
    return r.form ? r.form(r.cmd) : DEC_INVALID;
}

// FE: INC, DEC of a byte; FF: INC, DEC, indirect CALL and JMP, PUSH of a
// word. The other reg values are declined.
std::uint16_t group45() {
    read_modrm();
    const unsigned reg = opcode[1].c1().reg;
    if (byte0() == 0xFE && reg > 1) return DEC_DECLINE;
    const RegRow& r = kGroup5[reg];
    return r.form ? r.form(r.cmd) : DEC_DECLINE;
}

// --- String instructions --------------------------------------------------------------

struct StrRow {
    std::int16_t plain_b, plain_w;  // without override
    std::int16_t over;              // with an override; 0: invalid
    std::uint8_t index_reg;         // r/m code of the operand with an override
};

// By (byte - A4) / 2.
constexpr StrRow kStrForms[6] = {
    {CMD_MOVSB, CMD_MOVSW, 0, 0},        // A4, A5
    {CMD_CMPSB, CMD_CMPSW, 0, 0},        // A6, A7
    {0, 0, 0, 0},                        // A8, A9: TEST, not a string form
    {CMD_STOSB, CMD_STOSW, CMD_STOS, 5}, // AA, AB: [DI]
    {CMD_LODSB, CMD_LODSW, CMD_LODS, 4}, // AC, AD: [SI]
    {CMD_SCASB, CMD_SCASW, CMD_SCAS, 5}, // AE, AF: [DI]
};

// --- Exact bytes -----------------------------------------------------------------------

struct ByteRow {
    std::uint8_t byte;
    std::int16_t cmd;
    CmdForm form;
};

// POP r/m: only reg field 0 is an instruction.
std::uint16_t pop_rm(std::int16_t cmd) {
    read_modrm();
    return opcode[1].c1().reg == 0 ? _cmd_1op_chk_(cmd) : DEC_INVALID;
}

constexpr ByteRow kOp8[] = {
    {0x27, CMD_DAA, _cmd_},
    {0x2F, CMD_DAS, _cmd_},
    {0x37, CMD_AAA, _cmd_},
    {0x3F, CMD_AAS, _cmd_},
    {0x70, CMD_JO, _jmp_cond_},
    {0x71, CMD_JNO, _jmp_cond_},
    {0x72, CMD_JB, _jmp_cond_},
    {0x73, CMD_JNB, _jmp_cond_},
    {0x74, CMD_JE, _jmp_cond_},
    {0x75, CMD_JNE, _jmp_cond_},
    {0x76, CMD_JBE, _jmp_cond_},
    {0x77, CMD_JNBE, _jmp_cond_},
    {0x78, CMD_JS, _jmp_cond_},
    {0x79, CMD_JNS, _jmp_cond_},
    {0x7A, CMD_JP, _jmp_cond_},
    {0x7B, CMD_JNP, _jmp_cond_},
    {0x7C, CMD_JL, _jmp_cond_},
    {0x7D, CMD_JNL, _jmp_cond_},
    {0x7E, CMD_JLE, _jmp_cond_},
    {0x7F, CMD_JNLE, _jmp_cond_},
    {0x8C, CMD_MOV, _cmd_seg_reg_},
    {0x8D, CMD_LEA, _cmd_lea_},
    {0x8E, CMD_MOV, _cmd_seg_reg_},
    {0x8F, CMD_POP, pop_rm},
    {0x90, CMD_NOP, _cmd_},
    {0x98, CMD_CBW, _cmd_},
    {0x99, CMD_CWD, _cmd_},
    {0x9A, CMD_CALL, _cal_interseg_},
    {0x9B, CMD_WAIT, _cmd_},
    {0x9C, CMD_PUSHF, _cmd_},
    {0x9D, CMD_POPF, _cmd_},
    {0x9E, CMD_SAHF, _cmd_},
    {0x9F, CMD_LAHF, _cmd_},
    {0xC2, CMD_RETN, _ret_},
    {0xC3, CMD_RETN, _ret_},
    {0xC4, CMD_LES, _cmd_dw_rm_reg_},
    {0xC5, CMD_LDS, _cmd_dw_rm_reg_},
    {0xCA, CMD_RETF, _ret_},
    {0xCB, CMD_RETF, _ret_},
    {0xCC, CMD_INT, _cmd_int3_},
    {0xCD, CMD_INT, _cmd_int_},
    {0xCE, CMD_INTO, _cmd_},
    {0xCF, CMD_IRET, _ret_},
    {0xD4, CMD_AAM, _cmd_aa_},
    {0xD5, CMD_AAD, _cmd_aa_},
    {0xD7, CMD_XLAT, _cmd_},
    {0xE0, CMD_LOOPNZ, _cmd_loop_},
    {0xE1, CMD_LOOPZ, _cmd_loop_},
    {0xE2, CMD_LOOP, _cmd_loop_},
    {0xE3, CMD_JCXZ, _jmp_cond_},
    {0xE8, CMD_CALL, _cal_inseg_},
    {0xE9, CMD_JMP, _jmp_inseg_},
    {0xEA, CMD_JMP, _jmp_interseg_},
    {0xEB, CMD_JMP, _jmp_short_},
    {0xF0, CMD_LOCK, _cmd_},
    {0xF4, CMD_HLT, _cmd_},
    {0xF5, CMD_CMC, _cmd_},
    {0xF8, CMD_CLC, _cmd_},
    {0xF9, CMD_STC, _cmd_},
    {0xFA, CMD_CLI, _cmd_},
    {0xFB, CMD_STI, _cmd_},
    {0xFC, CMD_CLD, _cmd_},
    {0xFD, CMD_STD, _cmd_},
};

constexpr std::uint8_t kNoRow = 0xFF;
constexpr auto kOp8Row = [] {
    std::array<std::uint8_t, 256> row{};
    row.fill(kNoRow);
    for (std::size_t i = 0; i < std::size(kOp8); ++i) row[kOp8[i].byte] = static_cast<std::uint8_t>(i);
    return row;
}();

constexpr bool op8_sorted() {
    for (std::size_t i = 1; i < std::size(kOp8); ++i)
        if (kOp8[i - 1].byte >= kOp8[i].byte) return false;
    return std::size(kOp8) < kNoRow;
}
static_assert(op8_sorted(), "one op8 row per byte, in byte order");

[[noreturn]] void dbg_assertion_failed() {
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", "((*asmcmd_ptr).dbg)", "dsx", 49);
    std::abort();
}

}  // namespace

const OpGroup optab[8] = {op3_push, op3_pop, op3_seg, op4, op5, op6, op7, op8};

namespace {

// The groups at the head of optab that are a row table and nothing else: a
// byte that no row of theirs matches is declined whatever follows it.
constexpr std::span<const GroupRow> kTableGroups[] = {kOp3Push, kOp3Pop, kOp3Seg, kOp4, kOp5, kOp6};

constexpr bool row_matches(std::span<const GroupRow> rows, unsigned b) {
    for (const GroupRow& r : rows)
        if ((b & r.mask) == r.value) return true;
    return false;
}

// For every first byte, the first group of optab that may take it; the
// groups before it would only decline.
constexpr auto kFirstGroup = [] {
    std::array<std::uint8_t, 256> first{};
    for (unsigned b = 0; b < 256; ++b) {
        std::size_t g = 0;
        while (g < std::size(kTableGroups) && !row_matches(kTableGroups[g], b)) ++g;
        first[b] = static_cast<std::uint8_t>(g);
    }
    return first;
}();

// The string forms of op7str: a byte it does not decline whatever the
// prefixes before it.
constexpr bool is_string_form(unsigned b) { return b >= 0xA4 && b <= 0xAF && kStrForms[(b - 0xA4) >> 1].plain_b; }

// The first row of op7's table that a byte matches, or none.
constexpr const GroupRow* op7_row(unsigned b) {
    for (const GroupRow& r : kOp7)
        if ((b & r.mask) == r.value) return &r;
    return nullptr;
}

// An op8 byte's form called with its row's command, both known here: a
// direct call. A byte without a row is declined, as op8 declines it.
template <std::size_t B>
std::uint16_t op8_byte() {
    constexpr std::uint8_t row = kOp8Row[B];
    if constexpr (row == kNoRow) {
        return DEC_DECLINE;
    } else {
        constexpr CmdForm form = kOp8[row].form;
        return form(kOp8[row].cmd);
    }
}

template <std::size_t... B>
constexpr std::array<OpGroup, 256> op8_bytes(std::index_sequence<B...>) {
    return {{&op8_byte<B>...}};
}
constexpr auto kOp8Byte = op8_bytes(std::make_index_sequence<256>{});

// A byte that no table group takes and op7 does not take by its table goes
// to op7's string forms, else op7 declines it whatever follows: op8 decides.
static_assert(std::size(kTableGroups) == 6, "optab[6] is op7, optab[7] op8");
constexpr std::size_t kOp7Group = 6, kOp8Group = 7;

// For every first byte, the one call that stands for the groups of optab up
// to the one that decides it, and that group: where the call declines, the
// search goes on with the group after it (disasm1_valid). The call is the
// form of the first row the byte matches in a table group; else the form of
// its op7 row, after which op7's string forms and op8 would only decline;
// else op7 itself for the string forms; else op8's form for the byte.
struct FirstCall {
    OpGroup form;
    std::uint8_t group;  // the group whose decline the form stands for
};

constexpr auto kFirstCall = [] {
    std::array<FirstCall, 256> first{};
    for (unsigned b = 0; b < 256; ++b) {
        const std::size_t g = kFirstGroup[b];
        if (g < std::size(kTableGroups)) {
            for (const GroupRow& r : kTableGroups[g]) {
                if ((b & r.mask) != r.value) continue;
                first[b] = {r.form, static_cast<std::uint8_t>(g)};
                break;
            }
        } else if (const GroupRow* r = op7_row(b)) {
            first[b] = {r->form, kOp8Group};
        } else if (is_string_form(b)) {
            first[b] = {op7, kOp7Group};
        } else {
            first[b] = {kOp8Byte[b], kOp8Group};
        }
    }
    return first;
}();

// An op7 row's decline goes past op7's string forms and op8 only where
// neither takes the byte.
constexpr bool op7_rows_alone() {
    for (unsigned b = 0; b < 256; ++b)
        if (op7_row(b) && (is_string_form(b) || kOp8Row[b] != kNoRow)) return false;
    return true;
}
static_assert(op7_rows_alone(), "no byte of an op7 row is a string form or an op8 byte");

// An instruction whose read failed: the flow break it may have reported on
// the way out is not its own.
int abandon(std::uint16_t brk) {
    breakflg = brk;
    return take_read_fault();
}

// disasm1_valid, and the read fault that abandoned the instruction: a failed
// read wins over what the decoder decided from the zeros read after it.
int disasm1_checked(std::uint16_t brk) {
    const bool valid = disasm1_valid();
    if (read_faulted()) return abandon(brk);
    return valid ? 0 : RC_INVALID;
}

}  // namespace

std::string_view cmd_mnemonic(int code) {
    const std::string_view text = at_code(kMnemonicOf, code);
    return text.empty() ? "??cmd??" : text;
}

void decoder_reset() {
    asmcmd[0] = asmcmd[1] = Asmcmd{};
    opcode[0] = opcode[1] = Opcode{};
    reset_asmcmd();
    ops_reset();
}

// --- The ring ------------------------------------------------------------------------

void reset_asmcmd() {
    asmcmd_cnt = 0;
    asmcmd_ptr = &asmcmd[0];
}

void next_asmcmd() {
    asmcmd_ptr = asmcmd_ptr == &asmcmd[1] ? &asmcmd[0] : &asmcmd[1];
    if (asmcmd_cnt < 2) ++asmcmd_cnt;
    asmcmd_ptr->dbg = 0;
}

int last_asmcmd() {
    if (asmcmd_cnt == 0) return -1;
    return (asmcmd_ptr == &asmcmd[0] ? asmcmd[1] : asmcmd[0]).cmd;
}

bool cmd_half_brk(int code) { return code == CMD_CALL || code == CMD_INTO; }

void clear_asmcmd() {
    // Copied from a blank record, with vector moves (value-initialising in
    // place became a slow string store), all but the layout text: as a C
    // string it is empty once its first character is.
    static_assert(std::is_trivially_copyable_v<Asmcmd> && std::is_standard_layout_v<Asmcmd>);
    static const Asmcmd kBlank{};
    Asmcmd& a = *asmcmd_ptr;
    std::memcpy(static_cast<void*>(&a), &kBlank, offsetof(Asmcmd, frmt));
    a.frmt[0] = '\0';
    a.adr = cur_addr;
    a.seg = kNoSeg;
    a.dbg = 1;
    layout_wanted = is_last_pass() && options.outformat == OUT_LST;
    // Both operands on DS (no override yet), without reading the record back.
    const std::uint16_t ds = getsegval(R_DS);
    const std::uint8_t ds_prob = getsegprob(R_DS);
    for (operand& o : a.operand) {
        o.op.mem.eff_addr.set_seg(ds);
        o.op.mem.eff_seg_prob = ds_prob;
    }
}

// --- Decoding ----------------------------------------------------------------------

void disasm() {
    if (const int code = disasm_rc()) jmponerr(code);
}

void disasm1() {
    if (const int code = disasm1_rc()) jmponerr(code);
}

int disasm_rc() {
    // After a CALL or INTO the bytes may be data: a variable starting here
    // in the last pass says they are.
    if (is_last_pass() && cmd_half_brk(last_asmcmd()) && check_var()) return RC_VAR_AFTER;
    const std::uint16_t brk = breakflg;
    opcode[0].b = GetByte1();
    if (read_faulted()) return abandon(brk);
    return disasm1_checked(brk);
}

int disasm1_rc() { return disasm1_checked(breakflg); }

bool disasm1_valid() {
    if (!asmcmd_ptr->dbg) dbg_assertion_failed();
    // The groups up to the one that decides are one call through
    // kFirstCall: the table groups, op7 and op8 dispatch no further.
    const FirstCall& first = kFirstCall[opcode[0].b & 0xFF];
    std::uint16_t r = first.form();
    for (std::size_t g = first.group + 1u;; ++g) {
        if (r == DEC_OK) return true;
        if (r != DEC_DECLINE || g >= std::size(optab)) return false;
        r = optab[g]();
    }
}

bool ismemory(int i) {
    const std::uint16_t mode = asmcmd_ptr->operand[i].mode;
    if (mode > OP_MAX_MODE) fatal(0, "At ismemory(): opmode = %d", mode);
    return mode == OP_INDEX || mode == OP_DIRECT;
}

std::uint16_t default_segreg(const Asmcmd& a, const operand& o) {
    if (o.mode == OP_DIRECT) return R_DS;
    if (a.cmd == CMD_STOS || a.cmd == CMD_SCAS) return R_ES;
    const unsigned ind = o.op.mem.indi;
    return ind == 2 || ind == 3 || ind == 6 ? R_SS : R_DS;
}

std::uint16_t operand_segreg(const Asmcmd& a, const operand& o) {
    return a.seg != kNoSeg ? a.seg : default_segreg(a, o);
}

// --- The groups --------------------------------------------------------------------

std::uint16_t op3_push() { return dispatch<kOp3Push>(); }
std::uint16_t op3_pop() { return dispatch<kOp3Pop>(); }
std::uint16_t op3_seg() { return dispatch<kOp3Seg>(); }
std::uint16_t op4() { return dispatch<kOp4>(); }
std::uint16_t op5() { return dispatch<kOp5>(); }
std::uint16_t op6() { return dispatch<kOp6>(); }

std::uint16_t op7() {
    const std::uint16_t r = dispatch<kOp7>();
    return r == DEC_DECLINE ? op7str() : r;
}

std::uint16_t op7str() {
    const std::uint16_t b = byte0();
    if (b < 0xA4 || b > 0xAF) return DEC_DECLINE;
    const StrRow& s = kStrForms[(b - 0xA4) >> 1];
    if (!s.plain_b) return DEC_DECLINE;
    const bool word = opcode[0].c0().w;
    asmcmd_ptr->size = word ? SZ_WORD : SZ_BYTE;
    if (asmcmd_ptr->seg == kNoSeg) return _cmd_(word ? s.plain_w : s.plain_b);
    if (!s.over) return DEC_INVALID;
    return _cmd_str_(s.over, s.index_reg);
}

std::uint16_t op8() {
    const std::uint8_t row = kOp8Row[byte0() & 0xFF];
    if (row == kNoRow) return DEC_DECLINE;
    return kOp8[row].form(kOp8[row].cmd);
}

}  // namespace dsx

// The intermediate files between the parser and the translator: ".COD", the
// program's code as a stream of 15-byte records in listing order, and
// ".GLB", a header with the procedure and variable tables. The records are
// held unpacked in memory; encode/decode turn them into the file's bytes
// (little-endian, packed, bit-field words assembled by hand) so that the
// files never depend on a compiler's structure layout.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kv::cod {

// Record codes. 0..106 stand in a ".COD" file; 107..119 are the parser's
// classifications of directive lines and never reach a file.
enum Instr_codes : std::uint16_t {
    I_NOP, I_MOV, I_PUSH, I_POP, I_XCHG, I_XLAT, I_IN, I_OUT, I_LEA, I_LDS,
    I_LES, I_LAHF, I_SAHF, I_PUSHF, I_POPF, I_ADD, I_ADC, I_AAA, I_DAA, I_INC,
    I_SUB, I_AAS, I_DAS, I_DEC, I_NEG, I_CMP, I_MUL, I_IMUL, I_AAM, I_SBB,
    I_AAD, I_DIV, I_IDIV, I_CBW, I_CWD, I_NOT, I_AND, I_OR, I_XOR, I_TEST,
    I_SAL, I_SAR, I_SHR, I_ROL, I_ROR, I_RCL, I_RCR, I_JZ, I_JNZ, I_JS,
    I_JNS, I_JO, I_JNO, I_JP, I_JNP, I_JB, I_JNB, I_JBE, I_JA, I_JL,
    I_JGE, I_JLE, I_JG, I_JCXZ, I_LOOP, I_LOOPE, I_LOOPNE, I_CALL, I_RET, I_JMP,
    I_REP, I_REPE, I_REPNE, I_MOVS, I_MOVSB, I_MOVSW, I_CMPS, I_CMPSB, I_CMPSW, I_SCAS,
    I_SCASB, I_SCASW, I_LODS, I_LODSB, I_LODSW, I_STOS, I_STOSB, I_STOSW, I_STC, I_CLC,
    I_CMC, I_STD, I_CLD, I_STI, I_CLI, I_HLT, I_WAIT, I_ESC, I_LOCK, I_INT,
    I_INTO, I_IRET, COD_LABEL, COD_PROCSTART, COD_PROCEND, COD_CODEND, COD_COMMENT, COD_ASSUME, COD_DB, COD_DW,
    COD_DD, COD_ENDS, COD_EQU, COD_EXTRN, COD_INCLUDE, COD_SEGMENT, COD_PAGE, COD_TITLE, COD_SUBTTL, COD_NOTHING,
};
// The highest code a ".COD" file may hold.
constexpr std::uint16_t kLastFileCode = COD_COMMENT;

// The name of a code as the enumeration spells it ("I_MOV", "COD_LABEL");
// "?" for a code outside the enumeration.
std::string_view instr_code_name(unsigned code);

// Operand types.
enum : std::uint8_t { OPR_PLAIN = 0, OPR_VAR = 1, OPR_LABEL = 2, OPR_PROC = 3, OPR_SEGMENT = 4 };
// Operand modes.
enum : std::uint8_t { MODE_IMM = 0, MODE_REG = 1, MODE_DIRECT = 2, MODE_INDIRECT = 3 };
// Size codes: 0 not stated, 1 byte (short), 2 word (near), 3 double word (far).
enum : std::uint8_t { SIZE_NONE = 0, SIZE_BYTE = 1, SIZE_WORD = 2, SIZE_DWORD = 3 };
constexpr std::array<unsigned, 4> size_to_len = {0, 1, 2, 4};
// Segment prefixes.
enum : std::uint8_t { SEG_NONE = 0, SEG_DS = 1, SEG_CS = 2, SEG_ES = 3, SEG_SS = 4 };
// Register numbers (reg1; reg2 holds the two low bits of SI or DI).
enum : std::uint8_t {
    R_NONE, R_SI, R_DI, R_AL, R_AH, R_BL, R_BH, R_CL, R_CH, R_DL, R_DH,
    R_AX, R_BX, R_CX, R_DX, R_BP, R_SS, R_DS, R_ES, R_CS, R_SP,
};

// One operand. `name_code` holds either a 32-bit name code or, in its low
// half, the 16-bit offset of a plain operand (a value, a displacement).
struct Operand_t {
    std::uint8_t type = OPR_PLAIN;
    std::uint8_t size = SIZE_NONE;  // 2 bits
    std::uint8_t mode = MODE_IMM;   // 2 bits
    std::uint8_t seg_pref = SEG_NONE;  // 3 bits
    std::uint8_t reg1 = R_NONE;     // 5 bits
    std::uint8_t reg2 = R_NONE;     // 2 bits
    // Bit 14 of the bit-field word: a jump or call target written relative
    // to the instruction ("$+0D5h", "short $-4"): type plain, mode
    // immediate, `size` as the listing states it (0, short 1, near 2, far
    // 3), and the signed distance from the instruction's first byte in the
    // low 16 bits of `name_code`. It stands before `name_code` so that the
    // operand takes 12 bytes: a register entry of the translator (an operand
    // and three flags) then fits in 16 and is copied in one move.
    bool rel = false;
    std::uint32_t name_code = 0;

    std::uint16_t offset() const { return static_cast<std::uint16_t>(name_code); }
    void set_offset(std::uint16_t v) { name_code = v; }
    bool operator==(const Operand_t&) const = default;
};
// The destination (or only) operand first, the source second.
using Instruct_t = std::array<Operand_t, 2>;

// Body of procedure start and end records and of the "END" record.
struct Prc_t {
    std::uint8_t size = 0;  // 2 near, 3 far
    std::uint32_t name = 0;
    bool operator==(const Prc_t&) const = default;
};

// Body of label records.
struct Label_t {
    std::uint8_t size = 0;  // 2 for "loc..." names, 3 for the others
    std::uint32_t name_code = 0;
    std::uint16_t ref_num = 0;
    bool operator==(const Label_t&) const = default;
};

constexpr std::size_t kRecordSize = 15;
constexpr std::size_t kCommentChars = 14;

// One ".COD" record. Which body is meaningful follows from `code`:
// procedure start/end and "END" records use `proc`, labels `label`,
// comments `text`, every other code `instr`.
struct Record_t {
    std::uint16_t code = I_NOP;
    Instruct_t instr{};
    Prc_t proc{};
    Label_t label{};
    std::array<char, kCommentChars> text{};
    bool operator==(const Record_t&) const = default;
};
using RecordBytes = std::array<std::uint8_t, kRecordSize>;

// Which body a code uses.
enum class Body { Instr, Proc, Label, Comment };
Body body_of(unsigned code);

RecordBytes encode_record(const Record_t& r);
// Whether the two records have the same bytes in a file; two instructions
// are compared field by field, without encoding them.
bool same_encoding(const Record_t& a, const Record_t& b);
// Decodes 15 bytes; the unused body members stay zero.
Record_t decode_record(const RecordBytes& b);
// The same into `r`, from kRecordSize bytes at `b`.
void decode_record_to(const std::uint8_t* b, Record_t& r);

// The records of one comment text ("/*...*/\n"), 14 characters each, the
// last padded with zeros.
std::vector<Record_t> comment_records(std::string_view text);

// ".COD" reading and writing, one record at a time.
bool write_record(std::FILE* f, const Record_t& r);
enum class ReadStatus { Ok, End, Short };
// End: no byte left; Short: the file ends inside a record.
ReadStatus read_record(std::FILE* f, Record_t& r);

// ".GLB" header: five 16-bit words.
constexpr std::uint16_t kMagicNumber = 0x5A5A;
struct glbl_header {
    std::uint16_t magic_number = kMagicNumber;
    std::uint16_t stack_size = 0x8000;
    std::uint16_t proc_number = 0;
    std::uint16_t var_number = 0;
    std::uint16_t seg_number = 0;
};
constexpr std::size_t kHeaderSize = 10, kProcElemSize = 4, kVarElemSize = 5;

// Procedure table element, one per procedure start record, in name-code order.
struct Proc_dscr_t {
    std::uint8_t size = 0;        // 2 near, 3 far
    std::uint8_t name_class = 0;  // name code / 10000
    std::uint16_t arg_num = 0;    // argument words; 0 in the file
    bool operator==(const Proc_dscr_t&) const = default;
};

// Variable table element, one per declared variable, in name-code order.
struct Var_dscr_t {
    std::uint32_t name = 0;
    std::uint8_t size = 0;  // element size: 1 byte, 2 word, 3 double word
    bool is_arr = false;
    bool is_ptr = false;
    bool operator==(const Var_dscr_t&) const = default;
};

struct Glb_t {
    glbl_header header;
    std::vector<Proc_dscr_t> procs;
    std::vector<Var_dscr_t> vars;
};

// The file's bytes; the header's counts are taken from the tables.
std::vector<std::uint8_t> encode_glb(const Glb_t& g);
bool write_glb(std::FILE* f, const Glb_t& g);
enum class GlbStatus { Ok, BadMagic, Short };
// Reads the header and both tables; a table shorter than its count is Short.
GlbStatus read_glb(std::FILE* f, Glb_t& g);

// Name codes.
constexpr std::uint32_t kMainCode = 10000;       // "proc_start", label "start"
constexpr std::uint32_t kUnknownCode = 60000;    // names of no known form
constexpr std::uint32_t kPseudoProcBase = 5000;  // code outside any procedure
constexpr std::uint32_t kPseudoVarFlag = 0xC0000000u;
// Segment kinds: CODE_SEG_n, DATA_SEG_n, STACK_SEG_n, EXTRA_SEG_n.
constexpr std::uint32_t kSegmentBase[] = {0, 10000, 20000, 30000};

constexpr std::uint32_t var_name_code(unsigned segment, unsigned offset) {
    return (static_cast<std::uint32_t>(segment) << 16) | (offset & 0xFFFFu);
}
constexpr bool is_pseudo_var(std::uint32_t code) { return (code & kPseudoVarFlag) == kPseudoVarFlag; }
constexpr std::uint8_t name_class_of(std::uint32_t code) {
    return static_cast<std::uint8_t>(code / 10000);
}

}  // namespace kv::cod

// Instruction text: on the last pass every decoded instruction becomes one
// listing line: address and bytes (".LST" only), the mnemonic, the operands
// in MASM syntax with the names of the symbol tables, the comment field,
// and the nop lines that keep the re-assembled program at its addresses.
// Reads the current Asmcmd, the symbol tables and the loaded image; writes
// through the listing writer's fields.
#include "dsx/uasmtext.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dsx/codloc.h"
#include "dsx/dsx.h"
#include "dsx/dsxascii.h"
#include "dsx/dsxdata.h"
#include "dsx/dsxintr.h"
#include "dsx/dsxtab.h"
#include "dsx/file.h"
#include "dsx/main.h"
#include "dsx/ops.h"
#include "dsx/output.h"

namespace dsx {

const char* Comment = "";
const char* Comment_pref = "";

namespace {

// --- The comment table ------------------------------------------------------

// byte_text is the comment of a byte operation; word_text, when given, the
// comment of a word operation. IN and OUT with a port number take the
// port's description instead.
struct CmdComment {
    std::int16_t code;
    const char* byte_text;
    const char* word_text = nullptr;
};

constexpr CmdComment kComments[] = {
    {CMD_ADC, "ADD with carry"},
    {CMD_SBB, "Subtract with borrow"},
    {CMD_ROL, "Rotate left"},
    {CMD_ROR, "Rotate right"},
    {CMD_RCL, "Rotate left through carry"},
    {CMD_RCR, "Rotate right through carry"},
    {CMD_SHL, "Shift left"},
    {CMD_SHR, "Shift right ( fill zeros )"},
    {CMD_SAR, "Shift right ( fill sign )"},
    {CMD_MOVSB, "Move byte from DS:SI to ES:DI"},
    {CMD_MOVSW, "Move word from DS:SI to ES:DI"},
    {CMD_CMPSB, "Cmp byte at DS:SI to ES:DI"},
    {CMD_CMPSW, "Cmp word at DS:SI to ES:DI"},
    {CMD_LODSB, "Load byte at DS:SI to AL"},
    {CMD_LODSW, "Load word at DS:SI to AX"},
    {CMD_STOSB, "Store AL at ES:DI"},
    {CMD_STOSW, "Store AX at ES:DI"},
    {CMD_IN, "Input to AX from port [DX]"},
    {CMD_OUT, "Output to port [DX] from AX"},
    {CMD_REPZ, "Repeat if ZF = 1, CX > 0"},
    {CMD_REPNZ, "Repeat if ZF = 0, CX > 0"},
    {CMD_MUL, "AX = AL * data", "DX_AX = AX * data"},
    {CMD_IMUL, "AX = AL * data, signed", "DX_AX = AX * data, signed"},
    {CMD_DIV, "AL=AX/data AH=AX%data", "AX=AX_DX/data DX=AX_DX%data"},
    {CMD_IDIV, "AL=AX/data AH=AX%data ,sgn", "AX=AX_DX/data DX=AX_DX%data, sgn"},
    {CMD_DAS, "Decimal adjust for subtract"},
    {CMD_AAA, "ASCII adjust for addition"},
    {CMD_AAS, "ASCII adjust for subtract"},
    {CMD_JO, "Jump if overflow"},
    {CMD_JNO, "Jump if no overflow"},
    {CMD_JB, "Jump if below ( < )"},
    {CMD_JNB, "Jump if not below ( >= )"},
    {CMD_JE, "Jump if equal ( = )"},
    {CMD_JNE, "Jump if not equal ( != )"},
    {CMD_JBE, "Jump if not above ( <= )"},
    {CMD_JNBE, "Jump if above ( > )"},
    {CMD_JS, "Jump on sign ( < 0 )"},
    {CMD_JNS, "Jump if no sign ( >= 0)"},
    {CMD_JP, "Jump on parity ( even )"},
    {CMD_JNP, "Jump if no parity ( odd )"},
    {CMD_JL, "Jump if less ( < )"},
    {CMD_JNL, "Jump if not less ( >= )"},
    {CMD_JLE, "Jump if not greater ( <= )"},
    {CMD_JNLE, "Jump if greater ( > )"},
    {CMD_LEA, "Load effective address"},
    {CMD_CBW, "Convert byte to word"},
    {CMD_CWD, "Convert word to dword"},
    {CMD_WAIT, "Wait for interrupt"},
    {CMD_SAHF, "Store AH into FLAGS"},
    {CMD_LAHF, "Load AH from FLAGS"},
    {CMD_RETF, "Return FAR"},
    {CMD_LDS, "Load FAR ptr"},
    {CMD_LES, "Load FAR ptr"},
    {CMD_INTO, "Interrupt if overflow"},
    {CMD_AAD, "ASCII adjust for div"},
    {CMD_AAM, "ASCII adjust for mult"},
    {CMD_LOOPNZ, "Loop if ZF = 0, CX > 0"},
    {CMD_LOOPZ, "Loop if ZF = 1, CX > 0"},
    {CMD_LOOP, "Loop if CX > 0"},
    {CMD_JCXZ, "Jump if CX = 0"},
    {CMD_XLAT, "AL = byte at [BX + AL]"},
    {CMD_LOCK, "Lock the bus"},
    {CMD_HLT, "Halt the processor"},
    {CMD_CMC, "Complement carry flag"},
    {CMD_CLC, "Clear carry flag"},
    {CMD_STC, "Set carry flag"},
    {CMD_CLI, "Disable interrupts"},
    {CMD_STI, "Enable interrupts"},
    {CMD_CLD, "Clear direction flag"},
    {CMD_STD, "Set direction flag"},
    {CMD_NOP, "No operation"},
    {CMD_DAA, "Decimal adjust for addition"},
};

// One row per code, in code order.
constexpr bool comments_in_code_order() {
    for (std::size_t i = 1; i < std::size(kComments); ++i)
        if (kComments[i - 1].code >= kComments[i].code) return false;
    return true;
}
static_assert(comments_in_code_order());

// The comment row of every command code, looked up once per instruction.
constexpr auto kCommentOf = index_by_code(kComments, &CmdComment::code, [](const CmdComment& c) { return &c; });

const CmdComment* find_comment(int code) { return at_code(kCommentOf, code); }

// The immediate port number of IN (operand 1) or OUT (operand 0), if any.
bool port_number(int code, std::uint16_t& port) {
    const int i = code == CMD_IN ? 1 : 0;
    const operand& o = asmcmd_ptr->operand[i];
    if (o.mode != OP_IMM) return false;
    port = o.op.mem.disp.off();
    return true;
}

void set_comment(int code) {
    const CmdComment* c = find_comment(code);
    if (!c) return;
    std::uint16_t port = 0;
    if ((code == CMD_IN || code == CMD_OUT) && port_number(code, port))
        Comment = Is_known_port(port);
    else
        Comment = (c->word_text && asmcmd_ptr->size != SZ_BYTE) ? c->word_text : c->byte_text;
}

// --- Operands ----------------------------------------------------------------

std::int16_t as_signed(std::uint16_t v) { return static_cast<std::int16_t>(v); }

std::string_view size_prefix(int w) {
    switch (w) {
        case SZ_BYTE: return "Byte Ptr ";
        case SZ_WORD: return "Word Ptr ";
        case SZ_DWORD: return "Dword Ptr ";
        default: return "";
    }
}

bool has_name(const OpName& n, int kind) { return n.text && n.kind == kind; }

// Displacement bytes an assembler gives the value written: none for 0
// (except with BP alone, which has no form without one), one when the
// value fits a signed byte.
unsigned assembled_disp_len(std::int32_t value, bool bp_alone) {
    if (value == 0 && !bp_alone) return 0;
    return value >= -128 && value <= 127 ? 1 : 2;
}

// Bytes by which an assembler, given the text of memory operand o, encodes
// the instruction shorter than the program has it: a prefix naming the
// default segment is dropped, and a numeric displacement takes its
// shortest form. A variable name is a relocatable offset and keeps two.
unsigned memory_saving(const Asmcmd& a, const operand& o, const OpName& n) {
    unsigned saving = a.seg != kNoSeg && a.seg == default_segreg(a, o) ? 1 : 0;
    const mem& m = o.op.mem;
    if (o.mode != OP_INDEX || !(m.flg & MF_DISP) || has_name(n, NAME_VAR)) return saving;
    const bool bp_alone = m.indi == 6;
    const bool written_signed = (m.flg & MF_SIGNEXT) || bp_alone;
    const std::int32_t value = written_signed ? as_signed(m.disp.off()) : m.disp.off();
    const unsigned have = (m.flg & MF_DISP8) ? 1 : 2;
    const unsigned written = assembled_disp_len(value, bp_alone);
    return saving + (have > written ? have - written : 0);
}

void output_direct(const Asmcmd& a, const operand& o, const OpName& n) {
    if (has_name(n, NAME_VAR)) {
        output_text(n.text);
        return;
    }
    if (a.seg == kNoSeg) output_text("DS:");  // the default segment is always written
    if (has_name(n, NAME_CONST)) {
        output_text(n.text);
        return;
    }
    output_text("[ ");
    output_text(num_text(o.op.mem.disp.off()));
    output_text(" ]");
}

void output_indexed(const operand& o, const OpName& n) {
    const mem& m = o.op.mem;
    if (has_name(n, NAME_VAR)) {
        output_text(n.text);
        outputind(m.indi, "");
        return;
    }
    std::string_view name;
    char plus[16];  // "+" and an unsigned displacement
    if (m.flg & MF_DISP) {
        if ((m.flg & MF_SIGNEXT) || m.indi == 6) {
            name = sgnnum_text(as_signed(m.disp.off()));
        } else if (has_name(n, NAME_CONST)) {
            output_text(n.text);
        } else {
            const std::string_view digits = num_text(m.disp.off());
            plus[0] = '+';
            name = std::string_view(plus, static_cast<std::size_t>(put_view(plus + 1, digits) - plus));
        }
    }
    outputind(m.indi, name);
}

void output_memory(const operand& o, int w, const OpName& n) {
    Asmcmd& a = *asmcmd_ptr;
    output_text(size_prefix(w));
    if (a.seg != kNoSeg) {
        output_text(reg_text(a.seg));
        output_text(":");
    }
    if (o.mode == OP_DIRECT)
        output_direct(a, o, n);
    else
        output_indexed(o, n);
    a.fixup = static_cast<std::uint8_t>(a.fixup + memory_saving(a, o, n));
}

bool is_shift(int code) { return code >= CMD_ROL && code <= CMD_SAR; }

// Only a word immediate read from the instruction can be written as a
// name: an offset always assembles as a word, so a byte immediate or the
// implied shift count 1 written as a name would change the encoding.
bool takes_name(const Asmcmd& a, const operand& o) {
    return !(o.op.mem.flg & (MF_SIGNEXT | MF_IMM8)) && !is_shift(a.cmd);
}

void output_named_imm(Asmcmd& a, const char* text) {
    // The long immediate form was kept for the offset, so the padding for
    // the sign-extended form is not needed. A plain "0" is a number still.
    const bool offset = std::string_view(text).starts_with("offset ");
    if (offset && (a.fixup_typ & FIX_SIGNEXT)) {
        a.fixup_typ = static_cast<std::uint8_t>(a.fixup_typ & ~FIX_SIGNEXT);
        if (a.fixup > 0) --a.fixup;
    }
    output_text(text);
}

void output_immediate(const operand& o, const OpName& n) {
    Asmcmd& a = *asmcmd_ptr;
    const mem& m = o.op.mem;
    if (m.flg & MF_SEGVAL) {
        output_text(segvaluename(m.disp.off()));
        return;
    }
    if (n.text && takes_name(a, o)) {
        output_named_imm(a, n.text);
        return;
    }
    if ((m.flg & MF_SIGNEXT) || (a.fixup_typ & FIX_SIGNEXT))
        output_text(sgnnum_text(as_signed(m.disp.off())));
    else
        output_text(num_text(m.disp.off()));
}

std::uint16_t cur_segment() { return cur_addr.seg(); }

// A target in the current segment whose name the listing does not define
// (no entry: a run of code whose definitions were taken back; or an entry
// the walk never reached, inside a decoded instruction) is written relative
// to the instruction, "$+n", which assembles to the same bytes.
bool output_relative(std::string_view kind, std::uint16_t seg, std::uint16_t off) {
    if (seg != cur_segment()) return false;
    const int d = as_signed(static_cast<std::uint16_t>(off - asmcmd_ptr->adr.off()));
    const std::uint16_t magnitude = static_cast<std::uint16_t>(d < 0 ? -d : d);
    output_text(kind);
    output_text(d < 0 ? "$-" : "$+");
    output_text(num_text(magnitude));
    return true;
}

// A jump or call target by its name, or relative where the listing does not
// define that name. The name is built only where it is needed.
template <class PutName>
void output_target(std::string_view kind, std::uint16_t seg, std::uint16_t off, bool defined, PutName put_name) {
    if (!defined && output_relative(kind, seg, off)) return;
    if (!defined) {
        // Outside the image: defined in a segment at its frame.
        char name[kNameSize];
        segatdef(seg, off, std::string(name, put_name(name)));
    }
    if (!kind.empty()) output_text(kind);
    out_commit(put_name(out_reserve()));
}

// A near JMP 127 bytes forward: its short form would reach the target once
// the jump itself is shorter (the target then moves one byte closer), so an
// assembler shortens it by itself, and the short form with a nop after it
// cannot reach. "near ptr" keeps the three-byte form.
bool near_jmp_kept_near(const operand& o) {
    if (asmcmd_ptr->cmd != CMD_JMP) return false;
    const std::uint16_t next = static_cast<std::uint16_t>(o.op.mem.loc.off() + 2);
    return static_cast<std::uint16_t>(o.op.mem.disp.off() - next) == 127;
}

void output_label(std::string_view kind, std::uint16_t seg, std::uint16_t off) {
    const std::uint16_t i = lblfind1_near(seg, off);
    output_target(kind, seg, off, i != 0xFFFF && (lbltab[i].flg & LBL_WRITTEN),
                  [i](char* p) { return put_labelname(p, i); });
}

void output_proc(std::string_view kind, std::uint16_t seg, std::uint16_t off) {
    const std::uint16_t i = prcfind1(seg, off);
    output_target(kind, seg, off, i != 0xFFFF && (prctab[i].flg & PRC_WRITTEN),
                  [i](char* p) { return put_procname(p, i); });
}

// The escape number of an ESC: the low three bits of the opcode and the
// reg field of the ModR/M byte. The assembler needs it as the first operand.
std::uint16_t esc_number(const Asmcmd& a) {
    std::uint16_t off = a.adr.off();
    if (a.seg != kNoSeg) ++off;  // the override prefix
    const std::uint8_t op = readbyte(a.adr.seg(), off);
    const std::uint8_t modrm = readbyte(a.adr.seg(), static_cast<std::uint16_t>(off + 1));
    return static_cast<std::uint16_t>(((op & 7u) << 3) | ((modrm >> 3) & 7u));
}

void output_operands() {
    const Asmcmd& a = *asmcmd_ptr;
    if (a.argnum == 0) return;
    seekargsfield();
    if (a.cmd == CMD_ESC) {
        output_text(num_text(esc_number(a)));
        output_text(",");
    }
    // A register operand is written here, each operand with a test of its
    // own: the modes of first and second operands follow patterns of their
    // own, which one shared test would mix.
    const operand* o = a.operand;
    if (o[0].mode == OP_REG)
        output_text(reg_text(o[0].op.reg));
    else
        outputop(0, a.size);
    if (a.argnum > 1) {
        output_text(",");
        if (o[1].mode == OP_REG)
            output_text(reg_text(o[1].op.reg));
        else
            outputop(1, a.size);
    }
}

// --- The comment field -------------------------------------------------------

// The first of the operands, 0 then 1, that passes the test.
template <class Test>
const operand* first_operand(const Asmcmd& a, Test test) {
    if (a.argnum > 0 && test(a.operand[0])) return &a.operand[0];
    if (a.argnum > 1 && test(a.operand[1])) return &a.operand[1];
    return nullptr;
}

// The value stored at seg:off in the operand's own size, at p: a byte, a
// word, or a doubleword (a far pointer, written segment:offset); returns
// the end.
char* put_stored_value(char* p, std::uint8_t size, std::uint16_t seg, std::uint16_t off) {
    if (size == SZ_BYTE) return put_hex_const(p, readbyte(seg, off));
    if (size != SZ_DWORD) return put_hex_const(p, readword(seg, off));
    return put_far(p, readdword(seg, off));
}

// A direct address whose segment value is certain.
bool known_direct(const operand& o) { return o.mode == OP_DIRECT && o.op.mem.eff_seg_prob == 1; }

// The comment field's text before the command's own comment, at most
// this long: "; [SSSS:OOOO] = " and a value of up to nine characters, then
// "  'c'". The whole first line fits the room the listing's block keeps.
constexpr std::size_t kCommentHead = 16 + 9 + 5;
static_assert(kCommentHead + 2 + kv::kMsgBufSize <= kOutSlack);

// A byte immediate whose value is a printable character.
bool char_immediate(const operand& o) {
    return o.mode == OP_IMM && asmcmd_ptr->size == SZ_BYTE && isascii(o.op.mem.disp.b(0));
}

// The comment field's head at p: the value stored at a known direct
// address, then the character of a byte immediate; returns the end. sep is
// what comes before the next part.
char* put_comment_head(char* p, const operand* direct, const operand* chr, std::string_view& sep) {
    if (direct) {
        const std::uint16_t seg = direct->op.mem.eff_addr.seg();
        const std::uint16_t off = direct->op.mem.disp.off();
        p = put_view(p, "; [");
        p = put_far(p, static_cast<std::uint32_t>(seg) << 16 | off);
        p = put_view(p, "] = ");
        p = put_stored_value(p, asmcmd_ptr->size, seg, off);
        sep = "  ";
    }
    if (chr) {
        p = put_view(p, sep);
        *p++ = '\'';
        *p++ = static_cast<char>(chr->op.mem.disp.b(0));
        *p++ = '\'';
        sep = "  ";
    }
    return p;
}

// The first line of the comment field, written in place: the head, then the
// command's own comment. A comment too long for any piece ends the run as
// the writer refuses it, before any of the field is written.
void comment_line(const operand* direct, const operand* chr, std::string_view own) {
    std::string_view sep = "; ";
    if (own.size() >= kv::kMsgBufSize) {
        char head[kCommentHead];
        const char* end = put_comment_head(head, direct, chr, sep);
        const std::string head_text(head, static_cast<std::size_t>(end - head));
        piece_too_long(head_text + std::string(sep) + std::string(own));
    }
    seekcmntfield();
    char* p = put_comment_head(out_reserve(), direct, chr, sep);
    if (!own.empty()) {
        p = put_view(p, sep);
        kv::copy_piece(p, own.data(), own.size());
        p += own.size();
    }
    out_commit(p);
}

void outputcmnt() {
    if (asmcmd_ptr->cmd == CMD_INT) {
        outputcmnt_int();
        return;
    }
    const Asmcmd& a = *asmcmd_ptr;
    const operand* direct = first_operand(a, known_direct);
    const operand* chr = first_operand(a, char_immediate);
    const char* own = *Comment_pref ? Comment_pref : Comment;
    if (!direct && !chr && !*own) return;
    comment_line(direct, chr, own);
    if (!*Comment_pref) return;
    // The repeated instruction's comment goes on a line of its own.
    outputnl();
    seekcmntfield();
    output("; %s", Comment);
}

}  // namespace

std::string_view getcmdname(int cod) {
    set_comment(cod);
    if (cod == CMD_RETN || cod == CMD_RETF) {
        if (options.asm_ver <= 400) return "ret";
        return cod == CMD_RETN ? "retn" : "retf";
    }
    return cmd_mnemonic(cod);
}

void outputind(unsigned ind, std::string_view name) {
    // Each text in a cell of eight, copied whole; its length counts.
    struct Index {
        char text[8];
        std::size_t len;
    };
    static constexpr Index kText[9] = {{"[BX+SI", 6}, {"[BX+DI", 6}, {"[BP+SI", 6}, {"[BP+DI", 6}, {"[SI", 3},
                                       {"[DI", 3},    {"[BP", 3},    {"[BX", 3},    {"[???", 4}};
    const Index& t = kText[ind < 8 ? ind : 8];
    char* p = out_reserve();
    std::memcpy(p, t.text, sizeof t.text);
    p += t.len;
    if (name.size() >= kv::kMsgBufSize) {
        out_commit(p);
        piece_too_long(name);
    }
    kv::copy_piece(p, name.data(), name.size());
    p += name.size();
    *p++ = ']';
    out_commit(p);
}

void outputop_named(int i, int w, const OpName& name) {
    const operand& o = asmcmd_ptr->operand[i];
    const num target = o.op.mem.disp;
    switch (o.mode) {
        case OP_REG: output_text(reg_text(o.op.reg)); break;
        case OP_INDEX:
        case OP_DIRECT: output_memory(o, w, name); break;
        case OP_IMM: output_immediate(o, name); break;
        case OP_NEAR_LBL: output_label(near_jmp_kept_near(o) ? "near ptr " : "", cur_segment(), target.off()); break;
        case OP_NEAR_PRC: output_proc("near ptr ", cur_segment(), target.off()); break;
        case OP_FAR_PRC: output_proc("far ptr ", target.seg(), target.off()); break;
        case OP_SHORT_LBL: output_label("short ", cur_segment(), target.off()); break;
        case OP_FAR_LBL: output_label("far ptr ", target.seg(), target.off()); break;
        default: output_text("?? op ??"); break;
    }
}

void outputop(int i, int w) {
    OpName name;
    name.text = Decide_last(i, name.kind);
    outputop_named(i, w, name);
}

void outputfixup() {
    Asmcmd& a = *asmcmd_ptr;
    const unsigned n = a.fixup;
    a.fixup = 0;
    a.fixup_typ = 0;
    outputnl();
    seekcodefield();
    output_text("nop");
    seekcmntfield();
    output("; %d Fixup%s", n, n > 1 ? "s" : "");
    for (unsigned k = 1; k < n; ++k) {
        outputnl();
        seekcodefield();
        output_text("nop");
    }
}

namespace {

// String instructions that set no flags: a repeat prefix before them only
// counts CX down, whatever ZF holds.
bool counts_only(std::int16_t cmd) {
    switch (cmd) {
        case CMD_MOVSB: case CMD_MOVSW: case CMD_LODSB: case CMD_LODSW: case CMD_LODS:
        case CMD_STOSB: case CMD_STOSW: case CMD_STOS: return true;
        default: return false;
    }
}

// The repeat prefix: F3 before such an instruction is the plain "rep" every
// assembler takes there; F2 keeps its name (its byte differs) but gets the
// same comment, since it repeats the same way.
void output_prefix(const Asmcmd& a) {
    const bool plain = counts_only(a.cmd);
    const std::string_view name = getcmdname(a.pref);
    output_text(plain && a.pref == CMD_REPZ ? std::string_view("rep") : name);
    if (plain) Comment = "Repeat CX times";
    Comment_pref = Comment;
    seekargsfield();  // the instruction stands after its prefix
}

}  // namespace

namespace {

// Each command's mnemonic in a cell of eight, copied whole: the lengths
// vary from line to line, and a copy by length would branch on them. A
// command whose spelling depends on the assembler version, or whose text
// does not fit, has no cell (len kNoCell). The cells depend on the command
// table alone and are kept from run to run.
struct MnemonicCell {
    char text[8];
    std::uint8_t len;
};
constexpr std::uint8_t kNoCell = 0xFF;

const MnemonicCell* mnemonic_cell(int cod) {
    static const auto cells = [] {
        std::array<MnemonicCell, kMaxCmd + 1> c{};
        for (int k = 0; k <= kMaxCmd; ++k) {
            const std::string_view text = cmd_mnemonic(k);
            MnemonicCell& cell = c[static_cast<std::size_t>(k)];
            cell.len = kNoCell;
            if (k == CMD_RETN || k == CMD_RETF || text.size() > sizeof cell.text) continue;
            std::memcpy(cell.text, text.data(), text.size());
            cell.len = static_cast<std::uint8_t>(text.size());
        }
        return c;
    }();
    if (cod < 0 || cod > kMaxCmd) return nullptr;
    const MnemonicCell* c = &cells[static_cast<std::size_t>(cod)];
    return c->len == kNoCell ? nullptr : c;
}

// output_text(getcmdname(cod)).
void output_cmdname(int cod) {
    const MnemonicCell* c = mnemonic_cell(cod);
    if (!c) return output_text(getcmdname(cod));
    set_comment(cod);
    char* p = out_reserve();
    std::memcpy(p, c->text, sizeof c->text);
    out_commit(p + c->len);
}

}  // namespace

void outputcmd() {
    Comment = "";
    Comment_pref = "";
    const Asmcmd& a = *asmcmd_ptr;
    outputaddr(a.adr);
    outputx_frmt(a.adr, a.frmt, a.frmt_len);
    seekcodefield();
    if (a.pref) output_prefix(a);
    output_cmdname(a.cmd);
    output_operands();
    outputcmnt();
    if (a.fixup) outputfixup();
    outputnl();
}

}  // namespace dsx

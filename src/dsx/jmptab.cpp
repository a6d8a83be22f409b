// Jump tables behind indirect jumps and calls. Called by the pass driver on
// every pass but the last, right after an instruction with the flow break
// of an indirect JMP or CALL was decoded and evaluated. Reads the current
// Asmcmd and the loaded image; defines labels and procedures (codloc.h).
#include "dsx/jmptab.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "dsx/codloc.h"
#include "dsx/dsx.h"
#include "dsx/dsxascii.h"
#include "dsx/dsxdata.h"
#include "dsx/dsxtab.h"
#include "dsx/eval.h"
#include "dsx/file.h"
#include "dsx/loc.h"
#include "dsx/main.h"
#include "dsx/reloc.h"

namespace dsx {

namespace {

// The table's offset by the operand's form, or false when it cannot be
// placed: through registers the effective address needs all of them
// certain, but with a 16-bit displacement the registers are taken as the
// index into a table that starts at the displacement.
bool table_offset(const operand& o, std::uint16_t& off) {
    const mem& m = o.op.mem;
    if (o.mode == OP_DIRECT) {
        off = m.disp.off();
        return true;
    }
    if ((m.flg & MF_DISP) && !(m.flg & MF_DISP8)) {
        off = m.disp.off();
        return true;
    }
    if (m.ind_reg_prob != 1) return false;
    off = m.eff_addr.off();
    if (m.flg & MF_DISP8) off = static_cast<std::uint16_t>(off - 2);
    return true;
}

using Definer = void (*)(std::uint16_t seg, std::uint16_t off, std::uint8_t stat);
void def_label(std::uint16_t seg, std::uint16_t off, std::uint8_t stat) { lbldef(seg, off, 0, stat); }
void def_proc(std::uint16_t seg, std::uint16_t off, std::uint8_t stat) { prcdef(seg, off, 0, stat); }

// A far entry's segment word must be a relocated word where the program has
// relocations at all (an EXE); a COM program has none, and there the
// segment table alone decides.
bool far_segment_ok(std::uint16_t seg, std::uint32_t at, std::uint16_t target_seg) {
    if (!IsDataSeg(target_seg)) return false;
    if (options.ftype == FT_COM) return true;
    return relocfind1(seg, static_cast<std::uint16_t>(at + 2)) != kNoIndex;
}

// Three printable characters: a text, not the first bytes of a function.
bool text_at(std::uint16_t seg, std::uint16_t off) {
    for (unsigned k = 0; k < 3; ++k)
        if (!isascii(readbyte(seg, static_cast<std::uint16_t>(off + k)))) return false;
    return true;
}

// An entry of a table that a loop walks: not in a COM's prefix, not at a
// text, and not into code that the data pass decoded without a location
// there (after the table's last entry the words are often data addresses,
// which fall into the middle of the program's code). Only the data pass
// knows that code; the earlier passes read no such table.
bool walked_entry_ok(std::uint16_t code_seg, std::uint16_t target) {
    if (!is_data_pass() || (options.ftype == FT_COM && target < 0x100)) return false;
    if (text_at(code_seg, target)) return false;
    if (!Code_Byte(code_seg, target)) return true;
    return lblfind1(code_seg, target) != kNoIndex || prcfind1(code_seg, target) != kNoIndex;
}

std::uint16_t near_entry(std::uint16_t seg, std::uint32_t at, std::uint8_t size) {
    const auto o = static_cast<std::uint16_t>(at);
    if (size == 1) return static_cast<std::uint16_t>(static_cast<std::int8_t>(readbyte(seg, o)));
    return readword(seg, o);
}

}  // namespace

// ---- Code addresses kept in data ------------------------------------------------------

namespace {

// The memory word a word register was loaded from, while it holds it (its
// bit in loaded_valid set).
struct Loaded {
    bool indexed = false;  // through registers: the first word of a table
    std::uint16_t seg = 0, off = 0;
};
// By the low four bits of the register code; the last slot is a spare that
// forget_written clears for an operand that is no register. Forgetting them
// all, after every jump and call, is one store to the bits.
constexpr std::size_t kSpareSlot = 16;
std::array<Loaded, kSpareSlot + 1> loaded;
std::uint32_t loaded_valid = 0;
num expected;                   // the address after the instruction noted last
bool after_call = false;        // the instruction noted last was a call: any register may change

std::size_t slot(std::uint16_t reg) { return reg & 0x0F; }

// The segment of the table that holds a linear address, and its offset there.
// The table is in segment order: no segment after one that starts above the
// address holds it, and none that starts 64 KB or more below it (an offset
// is a word), so the scan begins at the first segment inside that window.
bool segment_at(std::uint32_t linear, std::uint16_t& seg, std::uint16_t& off) {
    const std::uint32_t lowest = linear > 0xFFFFu ? linear - 0xFFFFu : 0;
    const auto first = std::partition_point(segtab.begin(), segtab.end(), [lowest](const Segtab& s) {
        return static_cast<std::uint32_t>(s.start.seg()) * 16u < lowest;
    });
    for (auto it = first; it != segtab.end(); ++it) {
        const Segtab& s = *it;
        const auto base = static_cast<std::uint32_t>(s.start.seg()) * 16u;
        if (base > linear) break;
        if (s.flg & SEG_STACK) continue;
        if (linear < base + s.start.off() || linear > base + s.end) continue;
        seg = s.start.seg();
        off = static_cast<std::uint16_t>(linear - base);
        return true;
    }
    return false;
}

// Where a memory operand lies in the program. A segment register that
// certainly holds a value that is no segment of the table (a COM program's
// data frame some paragraphs into its image) is placed by the address.
bool place(const Asmcmd& a, const operand& o, std::uint16_t& seg, std::uint16_t& off) {
    if (o.mode != OP_DIRECT && o.mode != OP_INDEX) return false;
    const mem& m = o.op.mem;
    if (o.mode == OP_INDEX && m.ind_reg_prob != 1) return false;
    off = m.eff_addr.off();
    seg = m.eff_addr.seg();
    if (m.eff_seg_prob == 1 && IsDataSeg(seg)) return true;
    const std::uint16_t reg = operand_segreg(a, o);
    if (regval[reg].prob[V_LO] != 1) return false;
    return segment_at(static_cast<std::uint32_t>(getsegval(reg)) * 16u + off, seg, off);
}

// What an instruction does to the loaded registers, by its command, as
// bits: the registers it names change (its destination, or both operands
// of XCHG), or any change (it changes registers it does not name: AX and
// DX, the string registers, the count); a MOV may load one, a PUSH may make
// a far return address, a CALL may change any for the instruction after it.
// Tested bit by bit rather than dispatched on: an indirect jump on the
// command for every instruction is mispredicted often.
enum : std::uint8_t {
    kForgetDest = 1, kForgetBoth = 2, kForgetAll = 4, kLoadsWord = 8, kFarReturn = 16, kIsCall = 32,
};

// By command code, one read per instruction of every pass but the last.
// A command that names none of these changes its destination.
constexpr auto kNotes = [] {
    std::array<std::uint8_t, kMaxCmd + 1> n{};
    n.fill(kForgetDest);
    for (const std::int16_t c : {CMD_MUL, CMD_IMUL, CMD_DIV, CMD_IDIV, CMD_CBW, CMD_CWD, CMD_IN, CMD_LAHF,
                                 CMD_XLAT, CMD_AAA, CMD_AAS, CMD_DAA, CMD_DAS, CMD_AAM, CMD_AAD, CMD_MOVSB,
                                 CMD_MOVSW, CMD_CMPSB, CMD_CMPSW, CMD_SCASB, CMD_SCASW, CMD_LODSB, CMD_LODSW,
                                 CMD_STOSB, CMD_STOSW, CMD_LOOP, CMD_LOOPZ, CMD_LOOPNZ, CMD_INT, CMD_LODS,
                                 CMD_STOS, CMD_SCAS, CMD_POPF})
        n[static_cast<std::size_t>(c)] = kForgetAll;
    for (const std::int16_t c : {CMD_CMP, CMD_TEST, CMD_OUT, CMD_JMP}) n[static_cast<std::size_t>(c)] = 0;
    n[CMD_XCHG] = kForgetBoth;
    n[CMD_MOV] = kForgetDest | kLoadsWord;
    n[CMD_PUSH] = kFarReturn;
    n[CMD_CALL] = kIsCall;
    return n;
}();

// A code outside the table changes its destination, as before.
std::uint8_t notes_of(std::int16_t cmd) {
    return cmd >= 0 && cmd <= kMaxCmd ? kNotes[static_cast<std::size_t>(cmd)] : std::uint8_t{kForgetDest};
}

// Which slot is cleared is chosen without a branch on the operand's mode,
// which no predictor guesses well.
void forget_operands(const Asmcmd& a, int named) {
    for (int i = 0; i < named; ++i) {
        const operand& o = a.operand[i];
        loaded_valid &= ~(1u << (o.mode == OP_REG ? slot(o.op.reg) : kSpareSlot));
    }
}

// A MOV's word register loaded from memory.
void note_load(const Asmcmd& a) {
    if (a.size != SZ_WORD || a.operand[0].mode != OP_REG) return;
    const std::uint16_t reg = a.operand[0].op.reg;
    if (reg < R_SI || reg > R_DX) return;
    std::uint16_t seg = 0, off = 0;
    if (!place(a, a.operand[1], seg, off)) return;
    loaded[slot(reg)] = Loaded{a.operand[1].mode == OP_INDEX, seg, off};
    loaded_valid |= 1u << slot(reg);
}

// The value of a pushed word, when the program's bytes or the register
// model give it for certain.
bool pushed_value(const Asmcmd& a, std::uint16_t& v) {
    const operand& o = a.operand[0];
    if (o.mode == OP_IMM && !(o.op.mem.flg & MF_SEGVAL)) {
        v = o.op.mem.disp.off();
        return true;
    }
    if (o.mode == OP_REG) {
        valinfo vi;
        v = getregval(o.op.reg, vi);
        return o.op.reg >= R_SI && vi.prob == 1 && vi.flg == 0;
    }
    std::uint16_t seg = 0, off = 0;
    if (!place(a, o, seg, off) || off > 0xFFFE || off + 2u > DataEnd(seg)) return false;
    if (options.ftype == FT_EXE && relocfind1(seg, off) != kNoIndex) return false;
    v = readword(seg, off);
    return true;
}

// PUSH CS and a word after it make a far return address: where a RETF or
// IRET takes it, the code goes on at CS and that word.
void note_far_return(const Asmcmd& a) {
    if (a.size != SZ_WORD || last_asmcmd() != CMD_PUSH) return;
    const Asmcmd& prev = asmcmd_ptr == &asmcmd[0] ? asmcmd[1] : asmcmd[0];
    if (prev.operand[0].mode != OP_REG || prev.operand[0].op.reg != R_CS) return;
    std::uint16_t v = 0;
    if (!pushed_value(a, v)) return;
    const std::uint16_t seg = a.adr.seg();
    const std::uint16_t low = options.ftype == FT_COM ? 0x100 : 0;
    if (v == 0 || v < low || v >= DataEnd(seg)) return;
    prcdef(seg, v, 0, code_status ? static_cast<std::uint8_t>(code_status - 1) : 0);
}

}  // namespace

void jmptab_reset() {
    loaded.fill(Loaded{});
    loaded_valid = 0;
    expected = num{};
    after_call = false;
}

void note_code_addresses() {
    const Asmcmd& a = *asmcmd_ptr;
    const std::uint8_t n = notes_of(a.cmd);
    // What was loaded before a jump away is not known where the walk goes on.
    // (A call's own register is read by the table reader after this.)
    if (a.adr != expected || after_call) loaded_valid = 0;
    expected = cur_addr;
    after_call = (n & kIsCall) != 0;
    if (n & (kForgetDest | kForgetBoth))
        forget_operands(a, (n & kForgetBoth) ? a.argnum : std::min<int>(a.argnum, 1));
    else if (n & kForgetAll)
        loaded_valid = 0;
    if (n & kLoadsWord) note_load(a);
    if (n & kFarReturn) note_far_return(a);
}

void setjmptab() {
    const Asmcmd& a = *asmcmd_ptr;
    const operand& o = a.operand[0];
    if (o.mode == OP_REG) {
        // Through a register loaded from memory: a word loaded through
        // registers is the first of a table, a word at a direct address
        // is one code address.
        const Loaded& l = loaded[slot(o.op.reg)];
        if (((loaded_valid >> slot(o.op.reg)) & 1u) && a.size == SZ_WORD)
            set_jmp_tab(l.seg, l.off, a.cmd, 2, l.indexed ? TableForm::Walked : TableForm::OneWord);
        return;
    }
    if (o.mode != OP_INDEX && o.mode != OP_DIRECT) return;
    const mem& m = o.op.mem;
    const std::uint16_t seg = m.eff_addr.seg();
    if (m.eff_seg_prob != 1 || !IsDataSeg(seg)) return;
    std::uint16_t off = 0;
    if (!table_offset(o, off)) return;
    set_jmp_tab(seg, off, a.cmd, OperandSize(a.size));
}

void set_jmp_tab(std::uint16_t seg, std::uint16_t off, std::int16_t cmd, std::uint8_t size, TableForm form) {
    const Definer define = cmd == CMD_JMP ? def_label : def_proc;
    const std::uint8_t stat = code_status ? static_cast<std::uint8_t>(code_status - 1) : 0;
    const std::uint16_t code_seg = asmcmd_ptr->adr.seg();
    const std::uint16_t code_top = seg_top(code_seg);
    // at is 32-bit and only grows: the walk ends within the segment. It
    // ends on the first offset that is not the table's.
    std::uint32_t at = off;
    const std::uint32_t last = form == TableForm::OneWord ? off + size : 0x10000u;
    for (; at + size - 1 <= 0xFFFF && at < last && at < loc_next_in_table(seg, off, static_cast<std::uint16_t>(at));
         at += size) {
        if (size == 4) {
            const auto o = static_cast<std::uint16_t>(at);
            const std::uint16_t target_off = readword(seg, o);
            const std::uint16_t target_seg = readword(seg, static_cast<std::uint16_t>(o + 2));
            if (!far_segment_ok(seg, at, target_seg)) break;
            define(target_seg, target_off, stat);
            continue;
        }
        const std::uint16_t target = near_entry(seg, at, size);
        if (form == TableForm::Walked && target == 0) continue;
        if (target == 0 || target >= code_top) break;
        if (form == TableForm::Walked && !walked_entry_ok(code_seg, target)) break;
        define(code_seg, target, stat);
    }
    // The labels and procedures inside the table that only the decoding of
    // its words made are taken back: the walk must not decode the table.
    if (at == off) return;
    const num end{(static_cast<std::uint32_t>(seg) << 16) + at};  // FFFF:FFFF + 1 wraps: nothing goes
    loc_takeback_within(num::make(seg, off), end);
    // The listing writes the words of a near table as code addresses.
    if (size == 2 && is_data_pass()) Set_Table_Words(seg, off, at);
}

}  // namespace dsx

// Register propagation (see rgp.h).
//
// Word registers and their halves are kept in step: after every record the
// word's entry is what its halves give (a number built from two numbers, or
// the memory word both halves were split from), so a value survives the
// records that do not touch it. Only SI, DI and the byte halves carry
// `hide`: a hidden word is a word whose halves are hidden.
#include "trx/rgp.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "trx/trx.h"

namespace trx {

using namespace kv::cod;

namespace {

constexpr const char* kInitComment = "  /*RGP : RM_Table_init*/";
constexpr const char* kHideComment = "  /*RGP : Hide_Down_Or_Put */";

bool is_half(unsigned reg) { return reg >= R_AL && reg <= R_DH; }
unsigned word_of(unsigned half) { return is_half(half) ? R_AX + (half - R_AL) / 2 : 0; }
unsigned low_of(unsigned word) { return R_AL + (word - R_AX) * 2; }
unsigned high_of(unsigned word) { return low_of(word) + 1; }
unsigned partner(unsigned half) { return ((half - R_AL) % 2) ? half - 1 : half + 1; }
bool is_string_code(unsigned code) { return code >= I_MOVS && code <= I_STOSW; }

RM_Table_arr& table(Trx& t) { return t.rgp.RM_Table; }
RM_Table_arr& old_table(Trx& t) { return t.rgp.RM_Table_Old; }

bool split(const RM_Table_t& e) { return (e.used & USED_SPLIT) != 0; }
bool is_number(const RM_Table_t& e) { return e.def && e.value.mode == MODE_IMM && e.value.type == OPR_PLAIN; }
bool is_memory(const RM_Table_t& e) { return e.def && e.value.mode == MODE_DIRECT; }

RM_Table_t number(std::uint32_t v, unsigned reg) {
    RM_Table_t e;
    e.value.mode = MODE_IMM;
    e.value.size = is_half(reg) ? SIZE_BYTE : SIZE_WORD;
    e.value.set_offset(static_cast<std::uint16_t>(is_half(reg) ? v & 0xFFu : v & 0xFFFFu));
    e.def = 1;
    return e;
}

// The entries of either table that may hold anything (bit per register):
// every entry outside them is empty in both tables, so that a loop over the
// registers need look only at these.
Reg_set live(const Trx& t) { return t.rgp.changed | t.rgp.copied; }
// The registers that hold hidden values: SI, DI and the byte halves.
constexpr Reg_set kHideable = ((Reg_set{1} << (R_DH + 1)) - 1) & ~((Reg_set{1} << R_SI) - 1);

// An entry of RM_Table about to be written: marked as one that may differ
// from RM_Table_Old.
RM_Table_t& entry(Trx& t, unsigned reg) {
    t.rgp.changed |= 1u << reg;
    return table(t)[reg];
}

// Stores a derived entry, marking it only when it differs from what the
// entry holds: an entry left as it was is as RM_Table_Old has it, or
// already marked.
void store(Trx& t, unsigned reg, const RM_Table_t& e) {
    RM_Table_t& at = table(t)[reg];
    if (std::memcmp(&at, &e, sizeof e) == 0) return;
    entry(t, reg) = e;
}

// Sets an entry in the table step, marking it for X_to_HL.
void set(Trx& t, unsigned reg, const RM_Table_t& e) {
    entry(t, reg) = e;
    t.rgp.touched |= 1u << reg;
}
void forget(Trx& t, unsigned reg) { set(t, reg, RM_Table_t{}); }

// A register whose old value is a number that arithmetic may fold.
bool foldable(Trx& t, unsigned reg) { return Known_old(t, reg) && is_number(old_table(t)[reg]); }
std::uint16_t old_num(Trx& t, unsigned reg) { return old_table(t)[reg].value.offset(); }

// --- Registers of records -------------------------------------------------

// The generic string instructions have no row of implicit registers: the
// registers they read and change, the accumulator by operand size.
struct String_regs {
    unsigned code;
    std::uint8_t use1, use2, chng1, chng2;
    bool acc_use, acc_chng;
};
constexpr String_regs kStringRegs[] = {
    {I_MOVS, R_SI, R_DI, R_SI, R_DI, false, false}, {I_CMPS, R_SI, R_DI, R_SI, R_DI, false, false},
    {I_SCAS, R_DI, 0, R_DI, 0, true, false},         {I_LODS, R_SI, 0, R_SI, 0, false, true},
    {I_STOS, R_DI, 0, R_DI, 0, true, false},
};

const String_regs* string_regs(const Record_t* r) {
    if (!is_string_code(r->code)) return nullptr;
    for (const auto& s : kStringRegs)
        if (s.code == r->code) return &s;
    return nullptr;
}

unsigned accumulator(const Record_t* r) { return r->instr[0].size == SIZE_BYTE ? R_AL : R_AX; }

Reg_set string_touches(const Record_t* r, bool change) {
    const String_regs* s = string_regs(r);
    if (!s) return 0;
    const unsigned a = change ? s->chng1 : s->use1, b = change ? s->chng2 : s->use2;
    const bool acc = change ? s->acc_chng : s->acc_use;
    return Cover_set(a) | Cover_set(b) | (acc ? Cover_set(accumulator(r)) : 0);
}

bool is_record_of_code(const Record_t* r) { return r->code < COD_LABEL; }

// Memory that the record writes: a written memory operand, or the
// destination of a string move or store.
bool writes_memory(Trx& t, const Record_t* r) {
    if (!is_record_of_code(r)) return false;
    switch (r->code) {
        case I_MOVS: case I_MOVSB: case I_MOVSW: case I_STOS: case I_STOSB: case I_STOSW: return true;
        default: break;
    }
    const Instruct_dscr_t& d = Instr_row(t, r->code);
    if (d.arg_num != 1 && d.arg_num != 2) return false;
    for (unsigned i = 0; i < 2; ++i) {
        const Operand_t& o = r->instr[i];
        if ((o.mode == MODE_DIRECT || o.mode == MODE_INDIRECT) && (d.arg_usage[i] & U_WRITE)) return true;
    }
    return false;
}

}  // namespace

bool Known_old(const Trx& t, unsigned reg) {
    if (reg == 0 || reg >= kRmEntries) return false;
    const RM_Table_t& e = t.rgp.RM_Table_Old[reg];
    return e.def && !(is_half(reg) && split(e));
}

bool Known_new(const Trx& t, unsigned reg) {
    if (reg == 0 || reg >= kRmEntries) return false;
    const RM_Table_t& e = t.rgp.RM_Table[reg];
    return e.def && !(is_half(reg) && split(e));
}

namespace {

Reg_set rec_change_set(const Record_t* r) {
    if (!is_record_of_code(r)) return 0;
    return Opr_chng_set(r, 0) | Opr_chng_set(r, 1) | string_touches(r, true);
}

Reg_set rec_use_set(const Record_t* r) {
    if (!is_record_of_code(r)) return 0;
    return Opr_use_set(r, 0) | Opr_use_set(r, 1) | string_touches(r, false);
}

bool has(Reg_set s, unsigned reg) { return reg < 32 && ((s >> reg) & 1u) != 0; }

}  // namespace

void Regs_Of_Instr(Trx& t, const Record_t* r) {
    const Default_reg_t* d = Find_default(r);
    const auto& o = r->instr;
    t.rgp.Regs = {o[0].reg1, o[1].reg1, o[0].reg2, o[1].reg2, d ? d->chng1 : std::uint8_t{0},
                  d ? d->chng2 : std::uint8_t{0}, d ? d->use1 : std::uint8_t{0}, d ? d->use2 : std::uint8_t{0}};
}

namespace {

constexpr bool kEntryInTwoWords = std::endian::native == std::endian::little && sizeof(Operand_t) == 12 &&
                                  offsetof(Operand_t, name_code) == 8 && offsetof(RM_Table_t, def) == 12 &&
                                  sizeof(RM_Table_t) == 16;

// The entry that holds `v`: put together as two words where the layout
// allows, so that it is handed back in registers instead of being
// assembled field by field on the stack and read back whole (a read that
// must wait for the smaller writes to reach memory).
RM_Table_t known_value(const Operand_t& v) {
    RM_Table_t e;
    if (kEntryInTwoWords) {
        std::uint64_t words[2];
        std::memcpy(&words[0], static_cast<const void*>(&v), 8);
        words[1] = v.name_code | (std::uint64_t{1} << 32);  // def; hide, used and spare 0
        std::memcpy(static_cast<void*>(&e), words, sizeof e);
    } else {
        e.value = v;
        e.def = 1;
    }
    return e;
}

}  // namespace

RM_Table_t Get_Oprnd_For_RM_Table(Trx& t, const Record_t* r, unsigned i) {
    const Operand_t& o = r->instr[i];
    const bool plain_or_var = o.type == OPR_PLAIN || o.type == OPR_VAR;
    if ((o.mode == MODE_IMM || o.mode == MODE_DIRECT) && plain_or_var) return known_value(o);
    if (o.mode == MODE_REG && Known_old(t, o.reg1)) return known_value(old_table(t)[o.reg1].value);
    return {};
}

namespace {

// --- The table step -----------------------------------------------------

// lea takes the address of a direct operand: a constant.
RM_Table_t address_of(const Record_t* r) {
    RM_Table_t e;
    const Operand_t& o = r->instr[1];
    if (o.mode == MODE_DIRECT && (o.type == OPR_PLAIN || o.type == OPR_VAR)) {
        e.value = o;
        e.value.mode = MODE_IMM;
        e.value.size = SIZE_WORD;
        e.def = 1;
    }
    return e;
}

bool self_operand(const Record_t* r) {
    return r->instr[0].mode == MODE_REG && r->instr[1].mode == MODE_REG && r->instr[0].reg1 == r->instr[1].reg1;
}

std::uint32_t apply(unsigned code, std::uint32_t a, std::uint32_t b) {
    switch (code) {
        case I_ADD: return a + b;
        case I_SUB: return a - b;
        case I_AND: return a & b;
        case I_OR: return a | b;
        default: return a ^ b;
    }
}

// add, sub, and, or, xor of a number into a register holding a number;
// sub and xor of a register with itself give 0.
void fold_binary(Trx& t, Rec r) {
    const Operand_t& d = r->instr[0];
    if (d.mode != MODE_REG) return;
    if ((r->code == I_SUB || r->code == I_XOR) && self_operand(r)) return set(t, d.reg1, number(0, d.reg1));
    const RM_Table_t src = Get_Oprnd_For_RM_Table(t, r, 1);
    if (!foldable(t, d.reg1) || !is_number(src)) return forget(t, d.reg1);
    set(t, d.reg1, number(apply(r->code, old_num(t, d.reg1), src.value.offset()), d.reg1));
}

void fold_unary(Trx& t, Rec r) {
    const Operand_t& d = r->instr[0];
    if (d.mode != MODE_REG) return;
    if (!foldable(t, d.reg1)) return forget(t, d.reg1);
    const std::uint32_t v = old_num(t, d.reg1);
    const std::uint32_t n = r->code == I_INC ? v + 1 : r->code == I_DEC ? v - 1 : r->code == I_NEG ? 0u - v : ~v;
    set(t, d.reg1, number(n, d.reg1));
}

void forget_dest(Trx& t, Rec r) {
    if (r->instr[0].mode == MODE_REG) forget(t, r->instr[0].reg1);
}

void step_sp(Trx& t, int by) {
    if (foldable(t, R_SP)) return set(t, R_SP, number(static_cast<std::uint32_t>(old_num(t, R_SP) + by), R_SP));
    forget(t, R_SP);
}

// xchg of two known registers swaps their entries; anything else leaves
// its registers unknown.
void exchange(Trx& t, Rec r) {
    const Operand_t &a = r->instr[0], &b = r->instr[1];
    if (a.mode == MODE_REG && b.mode == MODE_REG && Known_old(t, a.reg1) && Known_old(t, b.reg1)) {
        const RM_Table_t ea = old_table(t)[a.reg1], eb = old_table(t)[b.reg1];
        set(t, a.reg1, eb);
        set(t, b.reg1, ea);
        return;
    }
    if (a.mode == MODE_REG) forget(t, a.reg1);
    if (b.mode == MODE_REG) forget(t, b.reg1);
}

// A byte divide of a known AX by a known non-zero divisor whose quotient
// fits AL: AH takes the remainder, AL the quotient.
void fold_divide(Trx& t, Rec r) {
    forget(t, R_AX);
    forget(t, R_DX);
    const Operand_t& o = r->instr[0];
    if (o.size != SIZE_BYTE || !foldable(t, R_AX)) return;
    std::uint32_t by = 0;
    if (o.mode == MODE_REG && foldable(t, o.reg1))
        by = old_num(t, o.reg1) & 0xFFu;
    else if (o.mode == MODE_IMM && o.type == OPR_PLAIN)
        by = o.offset() & 0xFFu;
    if (by == 0) return;
    const std::uint32_t ax = old_num(t, R_AX);
    std::int32_t q = 0, m = 0;
    if (r->code == I_DIV) {
        q = static_cast<std::int32_t>(ax / by);
        m = static_cast<std::int32_t>(ax % by);
        if (q > 0xFF) return;
    } else {
        const auto sax = static_cast<std::int16_t>(ax);
        const auto sby = static_cast<std::int8_t>(by);
        q = sax / sby;
        m = sax % sby;
        if (q < -128 || q > 127) return;
    }
    const auto rem = static_cast<std::uint32_t>(m) & 0xFFu, quot = static_cast<std::uint32_t>(q) & 0xFFu;
    set(t, R_AX, number(rem << 8 | quot, R_AX));
}

void fold_adjust(Trx& t, Rec r) {
    switch (r->code) {
        case I_AAM:
            if (!foldable(t, R_AL)) return forget(t, R_AX);
            set(t, R_AH, number(old_num(t, R_AL) / 10, R_AH));
            return set(t, R_AL, number(old_num(t, R_AL) % 10, R_AL));
        case I_AAD:
            if (!foldable(t, R_AX)) return forget(t, R_AX);
            set(t, R_AL, number(old_num(t, R_AH) * 10u + old_num(t, R_AL), R_AL));
            return set(t, R_AH, number(0, R_AH));
        case I_CBW:
            if (!foldable(t, R_AL)) return forget(t, R_AH);
            return set(t, R_AH, number((old_num(t, R_AL) & 0x80u) ? 0xFF : 0, R_AH));
        case I_CWD:
            if (!foldable(t, R_AX)) return forget(t, R_DX);
            return set(t, R_DX, number((old_num(t, R_AX) & 0x8000u) ? 0xFFFF : 0, R_DX));
        default:
            // aaa and aas depend on the auxiliary carry, which the table
            // does not know.
            return forget(t, R_AX);
    }
}

bool gives_the_table_up(unsigned code) {
    return (code >= I_JZ && code <= I_REPNE) || code == I_ESC || code == I_INT || code == I_INTO || code == I_IRET ||
           (code >= COD_LABEL && code <= COD_COMMENT);
}

// Values read from memory are no longer known once memory is written.
void forget_memory_values(Trx& t) {
    for (Reg_set m = live(t); m != 0; m &= m - 1) {
        const auto reg = static_cast<unsigned>(std::countr_zero(m));
        if (is_memory(table(t)[reg])) forget(t, reg);
    }
}

void table_step(Trx& t, Rec r) {
    const unsigned code = r->code;
    const Operand_t& d = r->instr[0];
    switch (code) {
        case I_MOV:
            if (d.mode == MODE_REG) set(t, d.reg1, Get_Oprnd_For_RM_Table(t, r, 1));
            return;
        case I_LEA:
            if (d.mode == MODE_REG) set(t, d.reg1, address_of(r));
            return;
        case I_PUSH: {
            step_sp(t, -2);
            RM_Table_t st = Get_Oprnd_For_RM_Table(t, r, 0);
            return set(t, kRmStackTop, st);
        }
        case I_POP: step_sp(t, 2); forget_dest(t, r); return forget(t, kRmStackTop);
        case I_PUSHF: return step_sp(t, -2);
        case I_POPF: return step_sp(t, 2);
        case I_XCHG: return exchange(t, r);
        case I_XLAT: case I_DAA: case I_DAS: return forget(t, R_AL);
        case I_LAHF: return forget(t, R_AH);
        case I_IN: return forget(t, d.mode == MODE_REG && d.reg1 == R_AX ? R_AX : R_AL);
        case I_LDS: forget_dest(t, r); return forget(t, R_DS);
        case I_LES: forget_dest(t, r); return forget(t, R_ES);
        case I_ADD: case I_SUB: case I_AND: case I_OR: case I_XOR: return fold_binary(t, r);
        case I_INC: case I_DEC: case I_NEG: case I_NOT: return fold_unary(t, r);
        case I_ADC: case I_SBB: case I_SAL: case I_SAR: case I_SHR: case I_ROL: case I_ROR: case I_RCL: case I_RCR:
            return forget_dest(t, r);
        case I_MUL: case I_IMUL: forget(t, R_AX); return forget(t, R_DX);
        case I_DIV: case I_IDIV: return fold_divide(t, r);
        case I_AAA: case I_AAS: case I_AAM: case I_AAD: case I_CBW: case I_CWD: return fold_adjust(t, r);
        case I_MOVS: case I_MOVSB: case I_MOVSW: case I_CMPS: case I_CMPSB: case I_CMPSW:
            forget(t, R_SI);
            return forget(t, R_DI);
        case I_SCAS: case I_SCASB: case I_SCASW: case I_STOS: case I_STOSB: case I_STOSW: return forget(t, R_DI);
        case I_LODS: case I_LODSW: forget(t, R_AX); return forget(t, R_SI);
        case I_LODSB: forget(t, R_AL); return forget(t, R_SI);
        default: return;
    }
}

// --- Words and halves ---------------------------------------------------

// Whether both halves of the word hold something; a word is known only so.
bool halves_known(const RM_Table_arr& tab, unsigned word) { return tab[low_of(word)].def && tab[high_of(word)].def; }

// The word from its halves: two numbers make a number, two halves of one
// memory word give that word; anything else: unknown.
RM_Table_t word_from_halves(const RM_Table_arr& tab, unsigned word) {
    const RM_Table_t &lo = tab[low_of(word)], &hi = tab[high_of(word)];
    if (!lo.def || !hi.def) return {};
    if (!split(lo) && !split(hi) && is_number(lo) && is_number(hi))
        return number((static_cast<std::uint32_t>(hi.value.offset() & 0xFFu) << 8) | (lo.value.offset() & 0xFFu), word);
    if (split(lo) && split(hi) && lo.value == hi.value) {
        RM_Table_t e;
        e.value = hi.value;
        e.def = 1;
        return e;
    }
    return {};
}

// The halves from the word's new entry.
void split_word(Trx& t, unsigned word) {
    const RM_Table_t w = table(t)[word];
    const unsigned lo = low_of(word), hi = high_of(word);
    if (!w.def) {
        store(t, lo, {});
        store(t, hi, {});
    } else if (is_number(w)) {
        store(t, lo, number(w.value.offset() & 0xFFu, lo));
        store(t, hi, number(w.value.offset() >> 8, hi));
    } else {
        RM_Table_t half;
        half.value = w.value;
        half.def = 1;
        half.used = USED_SPLIT;
        store(t, lo, half);
        store(t, hi, half);
    }
}

}  // namespace

void RM_Table_refresh(Trx& t, Rec r) {
    t.rgp.touched = 0;
    if (r->code >= kMarkBase) r->code = static_cast<std::uint16_t>(r->code - kMarkedJump);
    t.rgp.rec_changes = rec_change_set(r);
    // Given up, the tables are empty: Hide_Down_Or_Put has nothing to ask.
    t.rgp.rec_writes_memory = false;
    if (gives_the_table_up(r->code)) return RM_Table_init(t);
    t.rgp.rec_writes_memory = writes_memory(t, r);
    if (t.rgp.rec_writes_memory) forget_memory_values(t);
    table_step(t, r);
}

namespace {

// The two halves of a word (bit per register).
constexpr Reg_set halves_of(unsigned word) { return Cover_set(word) & ~(Reg_set{1} << word); }

// The four words AX to DX as bits 0 to 3 of a word set, their eight
// halves as bits 0 to 7 of a half set (the low half of a word first).
static_assert(R_BX == R_AX + 1 && R_CX == R_AX + 2 && R_DX == R_AX + 3);
static_assert(halves_of(R_DX) == Reg_set{3} << (R_AL + 6));
unsigned half_set(Reg_set s) { return (s >> R_AL) & 0xFFu; }
unsigned word_set(Reg_set s) { return (s >> R_AX) & 0xFu; }

// The words of a half set with both halves in it, and with either.
struct Words_of_halves {
    std::array<std::uint8_t, 256> both{}, either{};
};
constexpr Words_of_halves kWordsOfHalves = [] {
    Words_of_halves w;
    for (unsigned h = 0; h < 256; ++h)
        for (unsigned k = 0; k < 4; ++k) {
            const unsigned pair = (h >> (2 * k)) & 3u;
            if (pair == 3) w.both[h] = static_cast<std::uint8_t>(w.both[h] | 1u << k);
            if (pair != 0) w.either[h] = static_cast<std::uint8_t>(w.either[h] | 1u << k);
        }
    return w;
}();

// The halves of the words of a word set (bit per register).
constexpr std::array<Reg_set, 16> kHalvesOfWords = [] {
    std::array<Reg_set, 16> h{};
    for (unsigned m = 0; m < 16; ++m)
        for (unsigned k = 0; k < 4; ++k)
            if ((m >> k) & 1u) h[m] |= halves_of(R_AX + k);
    return h;
}();

}  // namespace

// The step on a word changes only the entries of that word and its halves:
// what the others hold is read once, before the loop. Only words whose
// halves both hold entries can be given one.
void HL_to_X(Trx& t, Rec) {
    for (unsigned m = kWordsOfHalves.both[half_set(live(t))]; m != 0; m &= m - 1) {
        const unsigned w = R_AX + static_cast<unsigned>(std::countr_zero(m));
        if (!halves_known(table(t), w)) continue;
        const RM_Table_t e = word_from_halves(table(t), w);
        if (e.def) entry(t, w) = e;
    }
}

// A word the table step set gives its halves their entries; any other
// word is what its halves give, once those the record changed and the
// step did not set are forgotten (as SI, DI and BP to SP are).
void X_to_HL(Trx& t, Rec) {
    constexpr Reg_set kOthers = Cover_set(R_SI) | Cover_set(R_DI) | (((Reg_set{1} << (R_SP + 1)) - 1) & ~((Reg_set{1} << R_BP) - 1));
    const Reg_set l = live(t), set_by_step = t.rgp.touched;
    const unsigned words_set = word_set(set_by_step);
    const Reg_set may_forget = kOthers | kHalvesOfWords[~words_set & 0xFu];
    // Emptying an entry that is empty does nothing.
    for (Reg_set m = t.rgp.rec_changes & ~set_by_step & may_forget & l; m != 0; m &= m - 1)
        store(t, static_cast<unsigned>(std::countr_zero(m)), {});
    // Only the words the step set and those with an entry of their own or
    // of a half have anything to do.
    const unsigned words = words_set | word_set(l) | kWordsOfHalves.either[half_set(l)];
    for (unsigned m = words; m != 0; m &= m - 1) {
        const unsigned w = R_AX + static_cast<unsigned>(std::countr_zero(m));
        if (has(set_by_step, w))
            split_word(t, w);
        else
            store(t, w, halves_known(table(t), w) ? word_from_halves(table(t), w) : RM_Table_t{});
    }
}

// --- Hidden values ------------------------------------------------------

namespace {

// The register's C name: a register variable of the function when SI or DI
// is one.
std::string c_name(Trx& t, unsigned reg) {
    if (reg == R_SI && t.Cur_proc.is_SI_local) return Make_name(t, NT_REG, 1);
    if (reg == R_DI && t.Cur_proc.is_DI_local) return Make_name(t, NT_REG, 2);
    return Reg_name(reg);
}

void clear_hide(Trx& t, unsigned reg) {
    for (RM_Table_arr* tab : {&table(t), &old_table(t)}) {
        (*tab)[reg].hide = 0;
        (*tab)[reg].used &= static_cast<std::uint8_t>(~USED_CONSUMED);
    }
}

// A written-out load ends as a statement, or inside a condition as one
// expression of its comma list.
const char* statement_end(const Trx& t) { return t.rgp.in_condition ? ", " : ";"; }

// Writes the hidden value of `reg` from the old table: a half as its whole
// word when the word is known (a half of a memory word always so).
void write_hidden(Trx& t, unsigned reg, const char* comment) {
    const unsigned w = word_of(reg);
    if (w && old_table(t)[w].def) {
        Put_Reg(t, w, true);
        clear_hide(t, w);
        clear_hide(t, low_of(w));
        clear_hide(t, high_of(w));
    } else if (w && split(old_table(t)[reg])) {
        Put(t, "%s = %s%s", Reg_name(w), Reg_val_text(t, reg, true), statement_end(t));
        clear_hide(t, low_of(w));
        clear_hide(t, high_of(w));
    } else {
        Put_Reg(t, reg, true);
        clear_hide(t, reg);
    }
    if (t.rgp.in_condition) return;
    Put(t, "%s", comment);
    Put_new_line(t);
}

bool same_operand(const Record_t* r) {
    return r->instr[0].reg1 == r->instr[1].reg1 && r->instr[0].mode == r->instr[1].mode;
}

// Whether register operand `i`, which the record reads, is written as its
// value: replaced by Conv_To_Immediate, the left value of add and sub, or
// the multiplier of mul.
bool operand_as_value(Trx& t, const Record_t* r, unsigned i) {
    const unsigned reg = r->instr[i].reg1;
    const bool add_sub = r->code == I_ADD || r->code == I_SUB;
    if (r->code == I_MUL || r->code == I_IMUL) return Known_old(t, reg);
    if (same_operand(r)) return add_sub && Known_old(t, reg);
    if (!Opr_chng_reg(t, r, reg, i)) return r->instr[i].size != SIZE_NONE && Known_old(t, reg) && Known_new(t, reg);
    return i == 0 && add_sub && Known_old(t, reg);
}

// Whether a base or index register prints as a number (Make_name_reg
// writes a register variable's name for SI or DI, a known number, else the
// register's name).
bool address_as_number(Trx& t, const Record_t* r, unsigned reg) {
    if ((reg == R_SI && t.Cur_proc.is_SI_local) || (reg == R_DI && t.Cur_proc.is_DI_local)) return false;
    std::uint16_t value = 0;
    return Known_number(t, reg, r, value);
}

// Implicit reads that the translators write as the register's value.
bool implicit_as_value(Trx& t, const Record_t* r, unsigned reg) {
    const bool byte = r->instr[0].size == SIZE_BYTE;
    const bool ax_half = reg == R_AL || reg == R_AH;
    switch (r->code) {
        case I_MUL: case I_IMUL:
            if (!byte) return ax_half && Known_old(t, R_AX);
            return reg == R_AH || (reg == R_AL && Known_old(t, R_AL));
        case I_DIV: case I_IDIV:
            if (ax_half) return Known_old(t, R_AX);
            return byte || Known_old(t, R_DX);
        case I_CWD: return Known_old(t, R_AX) && Known_new(t, R_DX);
        case I_CBW: return Known_new(t, R_AX);
        case I_SAHF: return Known_old(t, R_AH);
        case I_XLAT: return reg != R_AL && Known_old(t, R_BX);
        default: return false;
    }
}

// String instructions write their registers by name, but for stosb's AL
// (its value) and lodsb's SI (the translator writes SI's value first).
bool string_as_value(Trx& t, const Record_t* r, unsigned reg) {
    const bool byte = r->code == I_STOSB || r->code == I_LODSB || r->instr[0].size == SIZE_BYTE;
    if ((r->code == I_STOSB || r->code == I_STOS) && byte) return reg == R_AL && Known_new(t, R_AL);
    if ((r->code == I_LODSB || r->code == I_LODS) && byte) return reg == R_SI;
    return false;
}

bool can_hide(Trx& t, Rec r);

// Whether every read of `reg` by the record leaves the register's name out
// of the C text, so that its hidden value need not be written first.
bool use_folded(Trx& t, Rec r, unsigned reg) {
    if (can_hide(t, r)) return true;
    if (is_string_code(r->code)) return string_as_value(t, r, reg);
    for (unsigned i = 0; i < 2; ++i) {
        const Operand_t& o = r->instr[i];
        if (o.mode == MODE_REG && Covers(o.reg1, reg) && Opr_use_reg(t, r, reg, i)) {
            if (!operand_as_value(t, r, i)) return false;
        } else if (o.mode == MODE_INDIRECT && (Covers(o.reg1, reg) || (o.reg2 != 0 && o.reg2 == reg))) {
            if (!address_as_number(t, r, Covers(o.reg1, reg) ? o.reg1 : o.reg2)) return false;
        }
    }
    return !Reg_default_use(r, reg) || implicit_as_value(t, r, reg);
}

// A half of a memory word that the record changes without its partner (or
// the partner without it): the word is written while it is still whole.
// What a record does to the registers, worked out once for the questions
// asked about each of them.
struct Rec_sets {
    Reg_set changes, uses;
};

bool split_half_broken(Trx& t, const Rec_sets& s, unsigned reg) {
    return is_half(reg) && split(old_table(t)[reg]) && has(s.changes, reg) != has(s.changes, partner(reg));
}

bool must_write_now(Trx& t, Rec r, const Rec_sets& s, unsigned reg, bool writes_mem) {
    const RM_Table_t& o = old_table(t)[reg];
    if (has(s.uses, reg) && !use_folded(t, r, reg)) return true;
    if (writes_mem && is_memory(o)) return true;
    if (split_half_broken(t, s, reg)) return true;
    // Overwritten before any use: written all the same.
    return has(s.changes, reg) && !has(s.uses, reg) && !(o.used & USED_CONSUMED);
}

// --- Hiding records -----------------------------------------------------

bool source_shape_ok(const Operand_t& o) {
    if (o.size == SIZE_NONE || o.mode == MODE_REG) return true;
    const bool plain_or_var = o.type == OPR_PLAIN || o.type == OPR_VAR;
    return (o.mode == MODE_IMM || o.mode == MODE_DIRECT) && plain_or_var;
}

bool shape_ok(const Record_t* r) {
    const Operand_t &a = r->instr[0], &b = r->instr[1];
    if (a.size == SIZE_NONE && b.size == SIZE_NONE) return true;
    return a.size != SIZE_NONE && a.mode == MODE_REG && source_shape_ok(b);
}

// Hidden values live in SI, DI and the byte halves only: a record that
// changes BP, SP or a segment register is always written.
bool changes_unhideable(const Record_t* r) {
    constexpr Reg_set kUnhideable = ((Reg_set{1} << (R_SP + 1)) - 1) & ~((Reg_set{1} << R_BP) - 1);
    return (rec_change_set(r) & kUnhideable) != 0;
}

bool can_hide(Trx& t, Rec r) {
    if (!is_record_of_code(r) || r->code == I_NOP || !shape_ok(r)) return false;
    Regs_Of_Instr(t, r);
    const Reg_set by_operands = Opr_chng_set(r, 0) | Opr_chng_set(r, 1);
    unsigned changes = 0;
    for (auto reg : t.rgp.Regs) {
        if (reg == 0) continue;
        if (!table(t)[reg].def) return false;
        if (has(by_operands, reg)) ++changes;
    }
    return changes != 0 && !changes_unhideable(r) && !writes_memory(t, r);
}

}  // namespace

void Hide_Down_Or_Put(Trx& t, Rec r) {
    // An entry of RM_Table_Old that no copy reached is empty.
    const Reg_set copied = t.rgp.copied & kHideable;
    if (copied == 0) return;
    bool any_known = false;
    for (Reg_set m = copied; m != 0; m &= m - 1) any_known = any_known || old_table(t)[std::countr_zero(m)].def;
    if (!any_known) return;
    const bool writes_mem = t.rgp.rec_writes_memory;
    const Rec_sets s{t.rgp.rec_changes, rec_use_set(r)};
    for (Reg_set m = copied; m != 0; m &= m - 1) {
        const auto reg = static_cast<unsigned>(std::countr_zero(m));
        if (!old_table(t)[reg].def) continue;
        if (old_table(t)[reg].hide && must_write_now(t, r, s, reg, writes_mem)) {
            write_hidden(t, reg, kHideComment);
            continue;
        }
        RM_Table_t& n = entry(t, reg);
        if (has(s.changes, reg)) {
            if (r->code != I_XCHG) n.hide = 0;
            n.used &= static_cast<std::uint8_t>(~USED_CONSUMED);
        } else if (has(s.uses, reg)) {
            n.used |= USED_CONSUMED;
        }
    }
}

void Oprnds_equal_conv(Trx&, Rec r) {
    if ((r->code != I_SUB && r->code != I_XOR) || !self_operand(r)) return;
    r->code = I_MOV;
    const std::uint8_t size = r->instr[1].size;
    r->instr[1] = Operand_t{};
    r->instr[1].size = size;
}

// A register operand that the record only reads becomes the value it is
// known to hold, at the operand's own size.
void Conv_To_Immediate(Trx& t, Rec r) {
    for (unsigned i = 0; i < 2; ++i) {
        const Operand_t o = r->instr[i];
        if (o.size == SIZE_NONE || o.mode != MODE_REG) continue;
        if (!Opr_use_reg(t, r, o.reg1, i) || Opr_chng_reg(t, r, o.reg1, i)) continue;
        if (!Known_old(t, o.reg1) || !Known_new(t, o.reg1)) continue;
        r->instr[i] = old_table(t)[o.reg1].value;
        r->instr[i].size = o.size;
    }
}

void Delete_If_Possible(Trx& t, Rec r) {
    if (!can_hide(t, r)) return;
    const Reg_set changes = rec_change_set(r);
    for (unsigned reg = R_SI; reg <= R_DH; ++reg)
        if (has(changes, reg)) entry(t, reg).hide = 1;
    if (t.Opt_debug) {
        Put(t, "DELETE: ");
        return;
    }
    R_delete(t, r);
    t.No_NL = true;
}

// --- Giving the table up ------------------------------------------------

void Rgp_init(Trx& t) {
    t.rgp.RM_Table = {};
    t.rgp.RM_Table_Old = {};
    t.rgp.touched = 0;
    t.rgp.changed = 0;
    t.rgp.copied = 0;
}

// Every hidden value is written, consumed or not: the register may be read
// after the point where the table is given up.
void RM_Table_init(Trx& t) {
    if (live(t) == 0) return;
    for (Reg_set m = t.rgp.copied & kHideable; m != 0; m &= m - 1) {
        const auto reg = static_cast<unsigned>(std::countr_zero(m));
        const RM_Table_t& o = old_table(t)[reg];
        if (o.def && o.hide) write_hidden(t, reg, kInitComment);
    }
    for (Reg_set m = live(t); m != 0; m &= m - 1) {
        const auto reg = static_cast<unsigned>(std::countr_zero(m));
        table(t)[reg] = {};
        old_table(t)[reg] = {};
    }
    t.rgp.changed = 0;
    t.rgp.copied = 0;
}

// clear_hide changes both tables alike: an entry that was the same in both
// stays so.
void RM_Table_to_old(Trx& t) {
    for (std::uint32_t m = t.rgp.changed; m != 0; m &= m - 1) {
        const auto reg = static_cast<unsigned>(std::countr_zero(m));
        old_table(t)[reg] = table(t)[reg];
    }
    t.rgp.copied |= t.rgp.changed;
    t.rgp.changed = 0;
}

// --- Values as text -----------------------------------------------------

std::string Reg_val_text(Trx& t, unsigned reg, bool old) {
    const RM_Table_t& e = old ? old_table(t)[reg] : table(t)[reg];
    if (!e.def) return "? ";
    Record_t scratch;
    scratch.code = I_MOV;
    scratch.instr[0] = e.value;
    return Make_oprnd(t, &scratch, 0);
}

void Put_Reg_Val(Trx& t, unsigned reg) { Put(t, "%s", Reg_val_text(t, reg, false)); }
void Put_Reg_Val_Old(Trx& t, unsigned reg) { Put(t, "%s", Reg_val_text(t, reg, true)); }

void Put_Reg_Val_Or(Trx& t, unsigned reg, bool known, std::string_view otherwise) {
    if (known)
        Put_Reg_Val(t, reg);
    else
        Put_text(t, otherwise);
}

void Put_Reg(Trx& t, unsigned reg, bool old) {
    Put(t, "%s = %s%s", c_name(t, reg), Reg_val_text(t, reg, old), statement_end(t));
}

void PutRegs(Trx& t) {
    auto one = [&](unsigned reg, bool marks) {
        const RM_Table_t& e = old_table(t)[reg];
        Put(t, "%s:", reg == kRmStackTop ? "st" : Reg_name(reg));
        if (!e.def) {
            Put(t, " ");
        } else if (marks) {
            Put(t, "%s %X%X ", Reg_val_text(t, reg, true), e.hide, e.used);
        } else {
            Put(t, "%s ", Reg_val_text(t, reg, true));
        }
    };
    for (unsigned reg = R_SI; reg <= R_DH; ++reg) one(reg, true);
    PutNL(t);
    for (unsigned reg = R_AX; reg <= R_DX; ++reg) one(reg, false);
    for (unsigned reg = R_BP; reg <= kRmStackTop; ++reg) one(reg, true);
}

}  // namespace trx

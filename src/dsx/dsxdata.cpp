// Variable discovery. Every segment that is not a stack gets a variable map
// at the start of the data pass: four bits per byte offset, telling whether
// a byte, word or doubleword variable starts there (or, in code, that the
// instruction there has an immediate that is a plain number). The data pass
// fills the maps from the memory operands the register tracking has placed;
// an address it cannot place goes into the EQU table of named constants.
// The last pass reads the maps to name operands and to walk the data areas.
#include "dsx/dsxdata.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include <string>

#include "dsx/codloc.h"
#include "dsx/dsx.h"
#include "dsx/dsxascii.h"
#include "dsx/dsxscr.h"
#include "dsx/dsxtab.h"
#include "dsx/eval.h"
#include "dsx/file.h"
#include "dsx/main.h"
#include "dsx/output.h"
#include "dsx/reloc.h"

namespace dsx {

std::vector<Seg_Tab> SegTab;
std::uint16_t SegNmbr = 0;
std::uint16_t CrntSeg = 0;
std::uint32_t CrntDataSize = 0;
std::uint32_t DataOutside = 0;

namespace {

// The live iterator of the current segment.
std::uint32_t next_var = 0;
std::uint32_t var_ptr = 0;
std::uint8_t next_ret_val = NV_AREA;
constexpr std::uint16_t kNoSegValue = 0xFFFF;
std::uint16_t prev_seg = kNoSegValue;
bool have_crnt = false;          // CrntSeg names an entry
std::uint32_t crnt_seg_size = 0;  // the current segment's end + 1

// One bit per 16-bit value.
constexpr std::uint8_t EQU_mask[8] = {1, 2, 4, 8, 16, 32, 64, 128};
std::uint8_t EQU_tab[8192];
static_assert(sizeof(EQU_tab) * 8 == 0x10000);

// The nibble of offset x in its map word.
constexpr std::uint16_t mask[4] = {0x000F, 0x00F0, 0x0F00, 0xF000};
static_assert(mask[3] == 0xF000 && mask[1] == 0x000F << 4);

// The text Make_offset_name and the composed names return.
std::string NameBuf;

// An immediate word of the code that the data pass decoded: the listing
// may write it as the offset of a string that only the scan marked.
struct ImmRef {
    num at;                 // the instruction
    std::uint16_t value;
    std::uint16_t data_seg;  // the segment the operand certainly addresses, or kNoSegValue
};
std::vector<ImmRef> imm_refs;

constexpr std::uint16_t kComLowArea = 0x100;  // the program segment prefix of a COM

std::uint8_t map_get(const Seg_Tab& t, std::uint32_t x) {
    const std::size_t w = x / 4;
    if (w >= t.map.size()) return VAR_NONE;
    const unsigned shift = 4 * (x & 3);
    return static_cast<std::uint8_t>((t.map[w] & mask[x & 3]) >> shift);
}

void map_set(Seg_Tab& t, std::uint32_t x, std::uint8_t type) {
    const unsigned shift = 4 * (x & 3);
    std::uint16_t& w = t.map[x / 4];
    w = static_cast<std::uint16_t>((w & ~mask[x & 3]) | (static_cast<unsigned>(type) << shift));
}

// A sure constant is no variable.
std::uint8_t var_of(std::uint8_t type) { return type == VAR_SURE_CONST ? VAR_NONE : type; }

void set_bit(OffsetBits& bits, std::uint32_t x, bool value) {
    if (bits.empty()) {
        if (!value) return;
        bits.make();
    }
    if (x < bits.size()) bits.set(x, value);
}

// The bytes a variable of a map type covers.
std::uint32_t type_len(std::uint8_t type) {
    return type == VAR_DWORD ? 4 : type == VAR_WORD ? 2 : type == VAR_BYTE ? 1 : 0;
}

// A variable the code uses (not a mark of the data's shape) that starts
// before x and covers all of [x, x + the length of type).
bool inside_wider(const Seg_Tab& t, std::uint32_t x, std::uint8_t type) {
    for (std::uint32_t k = 1; k < 4 && k <= x; ++k) {
        const std::uint32_t s = x - k;
        const std::uint32_t len = type_len(var_of(map_get(t, s)));
        if (len > k && !t.shape[s]) return s + len >= x + type_len(type);
    }
    return false;
}

// The variables the code uses that lie wholly inside a wider one at x
// become uses of it.
void clear_inside(Seg_Tab& t, std::uint32_t x, std::uint8_t type) {
    const std::uint32_t end = x + type_len(type);
    for (std::uint32_t y = x + 1; y < end; ++y) {
        const std::uint8_t inner = var_of(map_get(t, y));
        if (inner != VAR_NONE && !t.shape[y] && y + type_len(inner) <= end) map_set(t, y, VAR_NONE);
    }
}

// The entry found last, by its segment value: most questions are about the
// segment asked about last. An entry keeps its segment value and its index
// until the table is cleared (dsxdata_reset).
struct FoundEntry {
    std::uint16_t seg = 0;
    int index = -1;
} found_last;

// Index of the entry of `seg`, or -1.
int find_entry(std::uint16_t seg) {
    if (found_last.index >= 0 && found_last.seg == seg) return found_last.index;
    for (std::size_t i = 0; i < SegTab.size(); ++i) {
        if (SegTab[i].seg_addrs != seg) continue;
        found_last = FoundEntry{seg, static_cast<int>(i)};
        return found_last.index;
    }
    return -1;
}

bool is_com() { return options.ftype == FT_COM; }

Segflg flags_of(std::uint16_t seg) {
    if (seg == segcurr()) return cur_seg.s.flg;
    const Segtab* s = segfind(seg);
    return s ? s->flg : 0;
}

void refresh_current() {
    const std::uint16_t seg = SegTab[CrntSeg].seg_addrs;
    crnt_seg_size = CrntDataSize = SegSize(seg);
    DataOutside = DataEnd(seg);
}

}  // namespace

void OffsetBits::hold(std::uint32_t w) {
    constexpr std::size_t kLeast = 16, kMost = kBits / 64;
    words_.resize(std::min(kMost, std::max({std::size_t{w} + 1, 2 * words_.size(), kLeast})));
    held_ = static_cast<std::uint32_t>(words_.size());
}

void OffsetBits::set_range_any(std::uint32_t from, std::uint32_t to) {
    if (from >= to) return;
    const std::uint32_t first = from >> 6, last = (to - 1) >> 6;
    if (last >= words_.size()) hold(last);
    const std::uint64_t head = ~std::uint64_t{0} << (from & 63);
    const std::uint64_t tail = ~std::uint64_t{0} >> (63 - ((to - 1) & 63));
    if (first == last) {
        words_[first] |= head & tail;
        return;
    }
    words_[first] |= head;
    for (std::uint32_t w = first + 1; w < last; ++w) words_[w] = ~std::uint64_t{0};
    words_[last] |= tail;
}

void dsxdata_reset() {
    SegTab.clear();
    found_last = FoundEntry{};
    SegNmbr = 0;
    CrntSeg = 0;
    CrntDataSize = DataOutside = 0;
    next_var = var_ptr = 0;
    next_ret_val = NV_AREA;
    prev_seg = kNoSegValue;
    have_crnt = false;
    crnt_seg_size = 0;
    for (auto& b : EQU_tab) b = 0;
    NameBuf.clear();
    imm_refs.clear();
}

std::uint8_t Op_type(std::uint8_t size) {
    switch (size) {
        case SZ_BYTE: return VAR_BYTE;
        case SZ_WORD: return VAR_WORD;
        case SZ_DWORD: return VAR_DWORD;
        default: fatal(0, "Bad size %s %d", __FILE_NAME__, __LINE__);
    }
}

std::uint8_t OperandSize(std::uint8_t size) {
    switch (size) {
        case SZ_BYTE: return 1;
        case SZ_WORD: return 2;
        case SZ_DWORD: return 4;
        default: fatal(0, "Bad size in file %s line %d", __FILE_NAME__, __LINE__);
    }
}

// ---- The segment entries ----------------------------------------------------

void NewDataSeg(std::uint16_t addrs) {
    Seg_Tab t;
    const std::uint32_t offsets = seg_top(addrs) + 1u;  // 65,536 when top is 0xFFFF
    t.map.assign((offsets + 3) / 4, 0);
    t.code.make();
    t.seg_addrs = addrs;
    SegTab.push_back(std::move(t));
    SegNmbr = static_cast<std::uint16_t>(SegTab.size());
}

std::uint16_t GetDataSeg(std::uint16_t addrs) {
    const int i = find_entry(addrs);
    if (i < 0) fatal(0, "Seg %Np not allocated  in file %s line %d ", addrs, __FILE_NAME__, __LINE__);
    return static_cast<std::uint16_t>(i);
}

// Each segment keeps its own iterator position across switches. The size
// and file end are read anew on every call: a walk may have moved the
// segment's end since the segment was last made current.
void SetDataSeg(std::uint16_t seg_addrs) {
    if (!have_crnt || seg_addrs != prev_seg) {
        if (have_crnt) {
            Seg_Tab& old = SegTab[CrntSeg];
            old.next_var = next_var;
            old.var_ptr = var_ptr;
            old.ret_val = next_ret_val;
        }
        CrntSeg = GetDataSeg(seg_addrs);
        const Seg_Tab& t = SegTab[CrntSeg];
        next_var = t.next_var;
        var_ptr = t.var_ptr;
        next_ret_val = t.ret_val;
        prev_seg = seg_addrs;
        have_crnt = true;
    }
    refresh_current();
}

// infile is a 16-bit offset: for a segment stretched to 0xFFFF whose bytes
// all come from the file it wraps to 0, which also stands for a segment
// wholly beyond the file. Only the latter carries START-OUT-OF-FILE.
std::uint32_t DataEnd(std::uint16_t seg) {
    const std::uint16_t infile = SegEnd(seg);
    if (infile != 0 || (flags_of(seg) & SEG_START_OUT_OF_FILE)) return infile;
    return SegSize(seg) == 0x10000 ? 0x10000 : 0;
}

// ---- The map ------------------------------------------------------------------

int Set_Var_Seg(std::uint16_t seg, std::uint16_t offset, std::uint8_t size) {
    Seg_Tab& t = SegTab[GetDataSeg(seg)];
    if (offset >= SegSize(seg)) {
        const std::uint16_t top = seg_var_top(seg);
        if (offset > top) return 0;
        const std::uint32_t len = size == VAR_DWORD ? 4 : size;
        const std::uint32_t end = offset + len;
        seg_set_end(seg, static_cast<std::uint16_t>(end > top ? top : end));
    }
    if (map_get(t, offset) != VAR_NONE && size == VAR_SURE_CONST) return 0;
    if (size != VAR_SURE_CONST) {
        set_bit(t.framed, offset, false);  // (Set_Framed_Var sets it again)
        // A variable is declared by its widest use: a narrower use of it,
        // at its start or inside it, is a use of that variable.
        if (var_of(map_get(t, offset)) > size && !t.shape[offset]) return 1;
        if (inside_wider(t, offset, size)) return 1;
        clear_inside(t, offset, size);
        set_bit(t.shape, offset, false);
    }
    map_set(t, offset, size);
    return 1;
}

void Set_Shape_Var(std::uint16_t offset, std::uint8_t type) {
    if (Is_Var(offset) != VAR_NONE) return;
    Set_Var(offset, type);
    set_bit(SegTab[CrntSeg].shape, offset, true);
}

void Clear_Text_Marks(std::uint16_t seg, std::uint32_t from, std::uint32_t to) {
    const int i = find_entry(seg);
    if (i < 0) return;
    Seg_Tab& t = SegTab[static_cast<std::size_t>(i)];
    if (t.shape.empty()) return;
    for (std::uint32_t x = from; x < to && x < t.shape.size(); ++x) {
        if (!t.shape[x] || t.named[x] || map_get(t, x) != VAR_BYTE) continue;
        map_set(t, x, VAR_NONE);
        t.shape.set(x, false);
    }
}

bool Pointer_Word(std::uint16_t seg, std::uint32_t offset) {
    const int i = find_entry(seg);
    return i >= 0 && SegTab[static_cast<std::size_t>(i)].pointer[offset];
}

void Set_Var(std::uint16_t offset, std::uint8_t sz) {
    Set_Var_Seg(SegTab[CrntSeg].seg_addrs, offset, sz);
    if (offset >= crnt_seg_size) refresh_current();
}

std::uint8_t Is_Var_Seg(std::uint16_t seg, std::uint16_t offset) {
    const Seg_Tab& t = SegTab[GetDataSeg(seg)];
    if (offset >= SegSize(seg)) return VAR_NONE;
    return var_of(map_get(t, offset));
}

std::uint8_t var_in(std::uint16_t seg, std::uint16_t offset) {
    if (find_entry(seg) < 0) return VAR_NONE;
    return Is_Var_Seg(seg, offset);
}

std::uint8_t Is_Var(std::uint32_t offset) {
    if (!have_crnt || offset >= crnt_seg_size) return VAR_NONE;
    return var_of(map_get(SegTab[CrntSeg], offset));
}

void Set_Sure_Const(std::uint16_t off) { Set_Var_Seg(cur_addr.seg(), off, VAR_SURE_CONST); }

bool Sure_Const(std::uint16_t offset) {
    const int i = find_entry(cur_addr.seg());
    return i >= 0 && map_get(SegTab[static_cast<std::size_t>(i)], offset) == VAR_SURE_CONST;
}

// A guess changes nothing that is there: no mark on code, none over a
// variable.
int Set_Framed_Var(std::uint16_t seg, std::uint16_t offset, std::uint8_t type) {
    const int i = find_entry(seg);
    if (i < 0) return 0;
    Seg_Tab& t = SegTab[static_cast<std::size_t>(i)];
    for (std::uint32_t x = offset; x < offset + type_len(type) && x < 0x10000; ++x)
        if (t.code[x] || var_of(map_get(t, x)) != VAR_NONE) return 1;
    const int marked = Set_Var_Seg(seg, offset, type);
    if (marked) set_bit(t.framed, offset, true);
    return marked;
}

bool Com_Frame(std::uint16_t seg_reg) {
    return is_com() && seg_reg <= R_CS && regval[seg_reg].prob[V_LO] != 1 && has_var_map(cur_addr.seg());
}

// A variable that only the COM frame placed and that the data pass decoded
// as code is no variable there.
bool check_var() {
    const std::uint16_t seg = cur_addr.seg(), off = cur_addr.off();
    if (var_in(seg, off) == VAR_NONE) return false;
    const Seg_Tab& t = SegTab[static_cast<std::size_t>(find_entry(seg))];
    return !(t.framed[off] && t.code[off]);
}

namespace {

// Records the bytes of the instruction just decoded as code.
void mark_code() {
    const int i = find_entry(asmcmd_ptr->adr.seg());
    if (i < 0) return;
    Seg_Tab& t = SegTab[static_cast<std::size_t>(i)];
    if (t.start.empty()) t.start.make();
    t.start.set(asmcmd_ptr->adr.off(), true);
    const std::uint16_t from = asmcmd_ptr->adr.off(), to = cur_addr.off();
    if (from <= to) {
        t.code.set_range(from, to);
        return;
    }
    // The instruction runs over the end of the segment's 64 KB.
    for (std::uint16_t off = from; off != to; ++off) t.code.set(off, true);
}

}  // namespace

namespace {

// A variable starts at seg:offset in bytes that the listing writes as data
// of this segment.
bool var_defined(std::uint16_t seg, std::uint16_t offset) {
    if (is_com() && offset < kComLowArea) return false;  // the prefix: no data lines
    if (var_in(seg, offset) == VAR_NONE) return false;
    // Below a segment's first own offset the bytes are the previous
    // segment's, listed there: no name of this segment is defined there.
    if (const Segtab* s = segfind(seg); s && offset < s->start.off()) return false;
    return !SegTab[static_cast<std::size_t>(find_entry(seg))].code[offset];
}

}  // namespace

bool Var_Named(std::uint16_t seg, std::uint16_t offset) {
    if (!var_defined(seg, offset)) return false;
    const Seg_Tab& t = SegTab[static_cast<std::size_t>(find_entry(seg))];
    return !t.shape[offset] || t.named[offset];
}

bool has_var_map(std::uint16_t seg) { return find_entry(seg) >= 0; }

bool Code_Start(std::uint16_t seg, std::uint16_t offset) {
    const int i = find_entry(seg);
    if (i < 0) return false;
    const auto& start = SegTab[static_cast<std::size_t>(i)].start;
    return !start.empty() && start[offset];
}

bool Code_Byte(std::uint16_t seg, std::uint16_t offset) {
    const int i = find_entry(seg);
    return i >= 0 && SegTab[static_cast<std::size_t>(i)].code[offset];
}

void Set_Table_Words(std::uint16_t seg, std::uint32_t from, std::uint32_t to) {
    const int i = find_entry(seg);
    if (i < 0) return;
    auto& table = SegTab[static_cast<std::size_t>(i)].table;
    if (table.empty()) table.make();
    table.set_range(from, std::min(to, OffsetBits::kBits));
}

std::uint32_t Next_Table_Word(std::uint16_t seg, std::uint32_t from, std::uint32_t last) {
    const int i = find_entry(seg);
    if (i < 0) return last + 1;
    const Seg_Tab& t = SegTab[static_cast<std::size_t>(i)];
    if (t.table.empty() && t.pointer.empty()) return last + 1;
    for (std::uint32_t x = from; x <= last; ++x)
        if (t.table[x] || t.pointer[x]) return x;
    return last + 1;
}

bool Table_Word(std::uint16_t seg, std::uint32_t offset) {
    const int i = find_entry(seg);
    if (i < 0) return false;
    const auto& table = SegTab[static_cast<std::size_t>(i)].table;
    return offset < table.size() && table[offset];
}

// ---- Named constants ----------------------------------------------------------

void Set_EQU(std::uint16_t val) { EQU_tab[val / 8] = static_cast<std::uint8_t>(EQU_tab[val / 8] | EQU_mask[val & 7]); }

bool Is_EQU(std::uint16_t val) { return EQU_tab[val / 8] & EQU_mask[val & 7]; }

void Print_EQU() {
    bool any = false;
    for (std::uint32_t v = 0; v <= 0xFFFF; ++v) {
        if (EQU_tab[v / 8] == 0) {  // eight values at once
            v |= 7;
            continue;
        }
        if (!Is_EQU(static_cast<std::uint16_t>(v))) continue;
        any = true;
        outputnl();
        seeklablfield();
        output_text(Make_name(4, 0, static_cast<std::uint16_t>(v)));
        seekcodefield();
        output_text("=");
        seekargsfield();
        output_hex(static_cast<std::uint16_t>(v));
    }
    if (!any) return;
    outputnl();
    outputnl();
    outputnl();
}

// ---- The data pass --------------------------------------------------------------

namespace {

// An immediate that carry arithmetic, a mask, or a sum or comparison on a
// data register (AX, CX, DX) takes is a number, not an address.
bool number_use(const Asmcmd& a) {
    switch (a.cmd) {
        case CMD_ADC: case CMD_SBB: case CMD_AND: case CMD_OR: case CMD_XOR: case CMD_TEST: return true;
        case CMD_CMP: case CMD_ADD: case CMD_SUB: {
            const operand& o = a.operand[0];
            return o.mode == OP_REG && (o.op.reg == R_AX || o.op.reg == R_CX || o.op.reg == R_DX);
        }
        default: return false;
    }
}

// The segment an operand certainly addresses, when that is a data segment.
bool data_seg_of(const mem& m, std::uint16_t& seg) {
    seg = m.eff_addr.seg();
    return m.eff_seg_prob == 1 && IsDataSeg(seg);
}

// The segment a memory operand addresses: its data segment, or the frame
// of a COM program (`framed`).
bool operand_seg(const Asmcmd& a, const operand& o, std::uint16_t& seg, bool& framed) {
    framed = false;
    if (data_seg_of(o.op.mem, seg)) return true;
    // An address on the stack (through BP) is no address in the frame.
    if (a.seg == kNoSeg && default_segreg(a, o) == R_SS) return false;
    if (!Com_Frame(operand_segreg(a, o))) return false;
    seg = cur_addr.seg();
    framed = true;
    return true;
}

// A general register's value is known when both its bytes are certain; the
// other word registers keep only the certainty of the low byte.
bool both_known(std::uint16_t reg) {
    const Regval& c = regval[reg];
    return reg >= R_AX ? c.prob[V_LO] && c.prob[V_HI] : c.prob[V_LO] != 0;
}

bool first_known(std::uint16_t reg) { return regval[reg].prob[V_LO] == 1; }

// An operand of the instruction is an immediate. Asked first: most
// instructions have none, which one test tells, where the operand size
// would be a guess.
bool has_immediate(const Asmcmd& a) {
    return (a.argnum > 0 && a.operand[0].mode == OP_IMM) | (a.argnum > 1 && a.operand[1].mode == OP_IMM);
}

// Keeps the word immediates of the instruction for Resolve_Names.
void note_immediates() {
    const Asmcmd& a = *asmcmd_ptr;
    if (!has_immediate(a) || a.size != SZ_WORD || number_use(a)) return;
    for (int i = 0; i < a.argnum; ++i) {
        const operand& o = a.operand[i];
        if (o.mode != OP_IMM || (o.op.mem.flg & MF_SEGVAL)) continue;
        std::uint16_t seg = 0;
        if (!data_seg_of(o.op.mem, seg)) seg = kNoSegValue;
        imm_refs.push_back({a.adr, o.op.mem.disp.off(), seg});
    }
}

// A direct address, or an index with a 16-bit displacement.
bool has_address(const operand& o) {
    const std::uint8_t f = o.op.mem.flg;
    return o.mode == OP_DIRECT || (o.mode == OP_INDEX && (f & MF_DISP) && !(f & MF_DISP8));
}

// Decide_1 for a memory operand; most operands are registers, immediates
// and jump targets, which address no variable.
void decide_memory(int i) {
    const std::uint16_t mode = asmcmd_ptr->operand[i].mode;
    if (mode == OP_DIRECT || mode == OP_INDEX) Decide_1(i);
}

}  // namespace

void DataPass1() {
    mark_code();
    note_immediates();
    switch (asmcmd_ptr->argnum) {
        case 0: return;
        case 1: decide_memory(0); return;
        case 2:
            decide_memory(0);
            decide_memory(1);
            return;
        default: fatal(0, "Bad operands number in file %s line %d", __FILE_NAME__, __LINE__);
    }
}

void Decide_1(int i) {
    const Asmcmd& a = *asmcmd_ptr;
    const operand& o = a.operand[i];
    // Registers, immediates and jump targets address no variable.
    if (o.mode != OP_DIRECT && o.mode != OP_INDEX) return;
    const std::uint16_t v = o.op.mem.disp.off();
    std::uint16_t seg = 0;
    bool framed = false;
    const bool in_data = operand_seg(a, o, seg, framed);
    const auto mark = framed ? Set_Framed_Var : Set_Var_Seg;
    if (has_address(o)) {
        int marked = 0;
        if (in_data && (!is_com() || v >= kComLowArea)) marked = mark(seg, v, Op_type(a.size));
        if (!marked) Set_EQU(v);
        // The operand is written by the name of a variable the frame placed.
        if (marked && framed) set_bit(SegTab[GetDataSeg(seg)].named, v, true);
        return;
    }
    std::uint16_t off = 0;
    if (o.mode == OP_INDEX && RegValues(i, off) && in_data) mark(seg, off, Op_type(a.size));
}

bool RegValues(int i, std::uint16_t& off) {
    const std::uint8_t indi = asmcmd_ptr->operand[i].op.mem.indi;
    switch (indi) {
        case 0: return _2_regs(R_BX, R_SI, off);
        case 1: return _2_regs(R_BX, R_DI, off);
        case 2: return _2_regs(R_BP, R_SI, off);
        case 3: return _2_regs(R_BP, R_DI, off);
        case 4:
        case 5:
        case 6: {
            static constexpr std::uint16_t kSingle[3] = {R_SI, R_DI, R_BP};
            const std::uint16_t reg = kSingle[indi - 4];
            if (!first_known(reg)) return false;
            off = regval[reg].v.w;
            return true;
        }
        case 7:
            if (!both_known(R_BX)) return false;
            off = regval[R_BX].v.w;
            return true;
        default: fatal(0, "Bad addrs mode in file %s line %d", __FILE_NAME__, __LINE__);
    }
}

// The base register usually holds the larger, address-like value.
bool _2_regs(std::uint16_t reg1, std::uint16_t reg2, std::uint16_t& val) {
    const bool k1 = both_known(reg1), k2 = first_known(reg2);
    const std::uint16_t v1 = regval[reg1].v.w, v2 = regval[reg2].v.w;
    if (k1 && k2)
        val = v1 > v2 ? v1 : v2;
    else if (k1)
        val = v1;
    else if (k2)
        val = v2;
    return k1 || k2;
}

// ---- The last pass: names ---------------------------------------------------------

namespace {

// The text Make_name returns: "var", ten digits, "_", four and the end.
char MadeName[24];

// The digits of v in `base` (hex digits in lower case) at p; returns the end.
char* put_number(char* p, unsigned v, int base) { return std::to_chars(p, MadeName + sizeof MadeName - 1, v, base).ptr; }

}  // namespace

// Written in place, without a string: the listing names thousands of
// variables, most of them more than once.
const char* Make_name(int name_tp, std::uint16_t seg, std::uint16_t off) {
    char* p = MadeName;
    if (name_tp == 1) {  // var<segment number>_<offset>
        std::memcpy(p, "var", 3);
        p = put_number(p + 3, segfind1(seg) + 1u, 10);
        *p++ = '_';
        p = put_number(p, off, 16);
    } else if (name_tp == 4) {  // data_<offset>
        std::memcpy(p, "data_", 5);
        p = put_number(p + 5, off, 16);
    } else
        fatal(0, "Bad name_tp in file %s line %d", __FILE_NAME__, __LINE__);
    *p = '\0';
    return MadeName;
}

const char* Make_offset_name(int name_tp, std::uint16_t seg, std::uint16_t off) {
    if (off == 0) {
        NameBuf = "0";
        return NameBuf.c_str();
    }
    std::string name;
    switch (name_tp) {
        case 1: name = Make_name(1, seg, off); break;
        case 2: name = procname(seg); break;
        case 3: name = labelname(seg); break;
        default: fatal(0, "Bad name_tp in file %s line %d", __FILE_NAME__, __LINE__);
    }
    NameBuf = "offset " + name;
    return NameBuf.c_str();
}

namespace {

// An immediate word names a variable, procedure or label at its value
// unless it is certainly a number.
const char* immediate_name(const Asmcmd& a, const mem& m) {
    const std::uint16_t v = m.disp.off();
    if (m.flg & MF_SEGVAL) return nullptr;
    if (OperandSize(a.size) != 2 || Sure_Const(a.adr.off()) || (is_com() && v < kComLowArea)) return nullptr;
    if (number_use(a)) return nullptr;
    std::uint16_t seg = 0;
    const std::uint16_t code_seg = cur_addr.seg();
    if (data_seg_of(m, seg) && Var_Named(seg, v)) return Make_offset_name(1, seg, v);
    if (Var_Named(code_seg, v)) return Make_offset_name(1, code_seg, v);
    // Only names the listing defines: an entry inside a decoded instruction
    // or never reached stays a number.
    if (const std::uint16_t p = prcfind1(code_seg, v); p != kNoIndex && (prctab[p].flg & PRC_WRITTEN))
        return Make_offset_name(2, p, 1);
    if (const std::uint16_t l = lblfind1(code_seg, v); l != kNoIndex && (lbltab[l].flg & LBL_WRITTEN))
        return Make_offset_name(3, l, 1);
    return nullptr;
}

const char* const_name(std::uint16_t v, int& arg_type) {
    if (!Is_EQU(v)) {
        arg_type = DL_NONE;
        return nullptr;
    }
    arg_type = DL_CONST;
    return Make_name(4, 0, v);
}

// How far back from an address the start of the variable holding it is
// looked for.
constexpr std::uint32_t kMostInside = 0x400;

// "var+n" for an address inside a variable that the listing names: the
// nearest variable start before it, with no code between, in the bytes the
// listing defines.
const char* inside_name(std::uint16_t seg, std::uint16_t v) {
    if (!has_var_map(seg) || v >= SegSize(seg)) return nullptr;
    for (std::uint32_t n = 1; n <= kMostInside && n <= v; ++n) {
        const auto s = static_cast<std::uint16_t>(v - n);
        if (Code_Byte(seg, s)) return nullptr;
        if (var_in(seg, s) == VAR_NONE) continue;
        if (!Var_Named(seg, s) || Code_Byte(seg, v)) return nullptr;
        NameBuf = std::string(Make_name(1, seg, s)) + "+" + hex_text(static_cast<std::uint16_t>(n));
        return NameBuf.c_str();
    }
    return nullptr;
}

// A variable's name; in a COM program's frame, where the listing assumes
// nothing of the segment register, with the DS the instruction uses.
const char* var_text(const Asmcmd& a, bool framed, const char* name) {
    if (!framed || a.seg != kNoSeg) return name;
    NameBuf = std::string("DS:") + name;
    return NameBuf.c_str();
}

// A variable at v or the one v lies inside, or null.
const char* var_or_inside(std::uint16_t seg, std::uint16_t v) {
    if (Var_Named(seg, v)) return Make_name(1, seg, v);
    return inside_name(seg, v);
}

const char* indexed_name(const Asmcmd& a, const operand& o, int& arg_type) {
    const mem& m = o.op.mem;
    const std::uint16_t v = m.disp.off();
    arg_type = DL_NONE;
    if (!has_address(o)) return nullptr;
    std::uint16_t seg = 0;
    bool framed = false;
    if (operand_seg(a, o, seg, framed) && !(is_com() && v < kComLowArea)) {
        if (const char* name = var_or_inside(seg, v)) {
            arg_type = DL_VAR;
            return var_text(a, framed, name);
        }
    }
    return const_name(v, arg_type);
}

// A direct address in a known data segment where the data pass marked no
// variable is suspicious; the notice shows only in the data pass, so in the
// last pass it is silent.
const char* direct_name(const Asmcmd& a, const operand& o, int& arg_type) {
    const std::uint16_t v = o.op.mem.disp.off();
    std::uint16_t seg = 0;
    bool framed = false;
    if (operand_seg(a, o, seg, framed) && !(is_com() && v < kComLowArea)) {
        if (const char* name = var_or_inside(seg, v)) {
            arg_type = DL_VAR;
            return var_text(a, framed, name);
        }
        warn(0, "\nSuspicious var found at %Np:%Np\n", cur_addr.seg(), cur_addr.off());
    }
    return const_name(v, arg_type);
}

}  // namespace

const char* Decide_last(int i, int& arg_type) {
    const Asmcmd& a = *asmcmd_ptr;
    const operand& o = a.operand[i];
    switch (o.mode) {
        case OP_IMM: return immediate_name(a, o.op.mem);
        case OP_INDEX: return indexed_name(a, o, arg_type);
        case OP_DIRECT: return direct_name(a, o, arg_type);
        default: arg_type = DL_NONE; return nullptr;
    }
}

// ---- Names of the marks that only shape the data -----------------------------------

namespace {

bool is_shape(const Seg_Tab& t, std::uint32_t x) { return t.shape[x]; }

Seg_Tab* entry_of(std::uint16_t seg) {
    const int i = seg == kNoSegValue ? -1 : find_entry(seg);
    return i < 0 ? nullptr : &SegTab[static_cast<std::size_t>(i)];
}

// An immediate names a string start or a guess of the COM frame as
// Decide_last would name it: one that is certainly a number, or an address
// in a COM's prefix, names nothing.
void name_immediates() {
    for (const ImmRef& r : imm_refs) {
        const Seg_Tab* code = entry_of(r.at.seg());
        if (!code || map_get(*code, r.at.off()) == VAR_SURE_CONST) continue;
        if (is_com() && r.value < kComLowArea) continue;
        for (const std::uint16_t seg : {r.data_seg, r.at.seg()}) {
            Seg_Tab* t = entry_of(seg);
            if (t && (is_shape(*t, r.value) || t->framed[r.value]) && var_defined(seg, r.value))
                set_bit(t->named, r.value, true);
        }
    }
}

// An entry of a pointer table: the address of a text of the segment's data.
bool text_item(std::uint16_t seg, std::uint16_t w) {
    return w != 0 && var_defined(seg, w) && is_char(readbyte(seg, w));
}

// The number of words from `off` on that form a pointer table. The table
// ends where the first item it points to begins, at code, at a jump table,
// at a relocated word and at a variable that the code addresses; a run of
// words whose bytes are all printable, or of one word repeated, is none.
std::uint32_t table_run(std::uint16_t seg, const Seg_Tab& t, std::uint32_t off, std::uint32_t end) {
    std::uint32_t first_item = end, n = 0;
    for (std::uint32_t q = off; q + 2 <= end && q + 2 <= first_item; q += 2, ++n) {
        const auto at = static_cast<std::uint16_t>(q);
        if (t.code[q] || t.code[q + 1]) break;
        const std::uint16_t w = readword(seg, at);
        if (var_of(map_get(t, w)) == VAR_NONE) break;  // most words: no variable there
        if (Table_Word(seg, q) || Table_Word(seg, q + 1)) break;
        if (relocfind1(seg, at) != kNoIndex || relocfind1(seg, static_cast<std::uint16_t>(q + 1)) != kNoIndex) break;
        if (q != off && map_get(t, q) != VAR_NONE && !is_shape(t, q)) break;
        if (!text_item(seg, w) || (w >= off && w < q + 2)) break;
        if (w > off) first_item = std::min<std::uint32_t>(first_item, w);
    }
    // Words that all read as text are text; a word repeated is no table.
    const auto byte_at = [&](std::uint32_t k) { return readbyte(seg, static_cast<std::uint16_t>(off + k)); };
    bool text = true, repeated = true;
    for (std::uint32_t k = 0; k < 2 * n; ++k) {
        if (!isascii(byte_at(k))) text = false;
        if (k >= 2 && byte_at(k) != byte_at(k % 2)) repeated = false;
    }
    return text || repeated ? 0 : n;
}

// Names the texts a table of n words at off points to; the words are
// written as words, by name, and are no text of their own.
void take_table(std::uint16_t seg, Seg_Tab& t, std::uint32_t off, std::uint32_t n) {
    Clear_Text_Marks(seg, off, off + 2 * n);
    if (map_get(t, off) == VAR_NONE) {
        map_set(t, off, VAR_WORD);
        set_bit(t.shape, off, true);
    }
    for (std::uint32_t k = 0; k < 2 * n; ++k) set_bit(t.pointer, off + k, true);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint16_t w = readword(seg, static_cast<std::uint16_t>(off + 2 * k));
        if (is_shape(t, w)) set_bit(t.named, w, true);
    }
}

// The first two tests of table_run's loop for a word (q + 1 below FFFFh):
// a variable where it points, and no code byte under it. Nearly every word
// of a segment fails the first, which reads the map's words in place.
struct EntryTest {
    const std::uint8_t* bytes;
    const Seg_Tab& t;
    const std::uint16_t* map = t.map.data();
    std::size_t map_words = t.map.size();

    // The little-endian word at q, one load on a little-endian host.
    unsigned word_at(std::uint32_t q) const {
        if constexpr (std::endian::native == std::endian::little) {
            std::uint16_t w;
            std::memcpy(&w, bytes + q, sizeof w);
            return w;
        }
        return bytes[q] | (bytes[q + 1] << 8);
    }

    bool operator()(std::uint32_t q) const {
        const unsigned w = word_at(q);
        if (w / 4 >= map_words) return false;
        const unsigned type = (map[w / 4] >> (4 * (w & 3))) & 0xF;
        if (type == VAR_NONE || type == VAR_SURE_CONST) return false;
        return !t.code[q] && !t.code[q + 1];
    }
};

// Two or more addresses of texts in a row outside the code are a table of
// messages (one is as likely a number that happens to match).
void find_pointer_tables(std::uint16_t seg, Seg_Tab& t) {
    const std::uint32_t end = DataEnd(seg);
    std::uint32_t off = is_com() ? kComLowArea : 0;
    if (const Segtab* s = segfind(seg); s && s->start.off() > off) off = s->start.off();
    const EntryTest may_be_entry{mem_at(num::make(seg, 0)), t};
    while (off + 4 <= end) {
        // A run of two words or more needs both of its first two words to
        // pass; where one fails, table_run would stop before its second.
        if (!may_be_entry(off) || !may_be_entry(off + 2)) {
            ++off;
            continue;
        }
        const std::uint32_t n = table_run(seg, t, off, end);
        if (n < 2) {
            ++off;
            continue;
        }
        take_table(seg, t, off, n);
        off += 2 * n;
    }
}

// The variables that only the COM frame placed and that nothing names are
// taken back: a guess does not cut the data.
void drop_unnamed_guesses(Seg_Tab& t) {
    if (t.framed.empty()) return;
    for (std::uint32_t x = 0; x < t.framed.size(); ++x) {
        if (!t.framed[x] || t.named[x]) continue;
        if (x < t.map.size() * 4) map_set(t, x, VAR_NONE);
        t.framed.set(x, false);
    }
}

}  // namespace

void Resolve_Names() {
    name_immediates();
    for (Seg_Tab& t : SegTab) drop_unnamed_guesses(t);
    for (Seg_Tab& t : SegTab)
        if (IsDataSeg(t.seg_addrs)) find_pointer_tables(t.seg_addrs, t);
}

// ---- The variable iterator --------------------------------------------------------

void Set_Next_Var(std::uint16_t addrs) {
    next_var = var_ptr = addrs;
    next_ret_val = NV_AREA;
}

namespace {

// The next offset after `from` at which a variable starts, or CrntDataSize.
std::uint32_t next_start(std::uint32_t from) {
    std::uint32_t x = from + 1;
    while (x < CrntDataSize && Is_Var(x) == VAR_NONE) ++x;
    return x < CrntDataSize ? x : CrntDataSize;
}

}  // namespace

int Next_Var(std::uint16_t& loc, std::uint8_t& size, std::uint32_t& len) {
    const int status = next_ret_val;
    if (next_var == 0 && Is_Var(0) == VAR_NONE) {
        next_var = next_start(0);
        if (next_var >= CrntDataSize) {
            loc = 0;
            size = VAR_AREA;
            len = CrntDataSize;
            next_ret_val = NV_END;  // the whole segment was the one area
            return NV_WHOLE;
        }
    }
    if (status == NV_END || next_var >= CrntDataSize) {
        next_ret_val = NV_END;
        return NV_END;
    }
    var_ptr = next_var;
    loc = static_cast<std::uint16_t>(var_ptr);
    size = Is_Var(var_ptr);
    next_var = next_start(var_ptr);
    len = next_var - var_ptr;
    if (next_var == CrntDataSize) next_ret_val = NV_END;
    if ((size == VAR_WORD || size == VAR_DWORD) && len == 1) size = VAR_BYTE;
    if (size == VAR_NONE) size = VAR_AREA;
    return status;
}

std::uint16_t Next_Var_Loc(std::uint16_t loc) {
    const std::uint32_t x = next_start(loc);
    return x < CrntDataSize ? static_cast<std::uint16_t>(x) : 0;
}

}  // namespace dsx

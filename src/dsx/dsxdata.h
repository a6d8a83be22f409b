// Variable discovery: the variable maps of the segments and the named
// constants (EQU) of addresses that lie in no data segment.
//
// In the data pass every memory operand of the decoded code marks a variable
// of its size in the map of its segment (DataPass1); in the last pass the
// same maps name the operands of the instruction text (Decide_last) and give
// the data printer the areas it walks (the variable iterator).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace dsx {

// Variable map values: a variable of that type starts at the offset.
constexpr std::uint8_t VAR_NONE = 0, VAR_BYTE = 1, VAR_WORD = 2, VAR_DWORD = 3;
// The instruction starting at the offset has an immediate that is certainly
// a number (code segments only). Readers of variables see it as VAR_NONE.
constexpr std::uint8_t VAR_SURE_CONST = 15;
// Area type of the iterator for a stretch that does not start with a
// variable: written as words, without a name.
constexpr std::uint8_t VAR_AREA = 10;

// Iterator statuses of Next_Var.
constexpr int NV_AREA = 1;   // an area; more may follow
constexpr int NV_WHOLE = 2;  // the segment has no variable: one area of all of it
constexpr int NV_END = 3;    // nothing more

// Kinds Decide_last gives a memory operand.
constexpr int DL_VAR = 1, DL_CONST = 4, DL_NONE = 5;

// A mark for each offset of a segment's 64 KB, in 64-bit words; made (all
// clear) at its first use, so that a segment without such marks costs
// nothing. The words are held only up to the highest mark set so far (a
// segment is mostly far shorter than 64 KB, and a program has dozens):
// the marks beyond read as clear. A range is set a word at a time.
class OffsetBits {
public:
    static constexpr std::uint32_t kBits = 0x10000;
    OffsetBits() = default;
    OffsetBits(const OffsetBits&) = default;
    OffsetBits& operator=(const OffsetBits&) = default;
    // A set moved from holds no words, and its count of them goes too.
    OffsetBits(OffsetBits&& o) noexcept
        : made_(o.made_), held_(std::exchange(o.held_, 0)), words_(std::exchange(o.words_, {})) {}
    OffsetBits& operator=(OffsetBits&& o) noexcept {
        made_ = o.made_;
        held_ = std::exchange(o.held_, 0);
        words_ = std::exchange(o.words_, {});
        return *this;
    }
    bool empty() const { return !made_; }
    std::uint32_t size() const { return made_ ? kBits : 0; }
    void make() {
        made_ = true;
        words_.clear();
        held_ = 0;
    }
    bool operator[](std::uint32_t x) const {
        const std::uint32_t w = x >> 6;
        return w < held_ && ((words_[w] >> (x & 63)) & 1u);
    }
    void set(std::uint32_t x, bool value) {
        const std::uint32_t w = x >> 6;
        if (w >= held_) {
            if (!value) return;
            hold(w);
        }
        const std::uint64_t bit = std::uint64_t{1} << (x & 63);
        words_[w] = value ? words_[w] | bit : words_[w] & ~bit;
    }
    // Sets the marks of [from, to), to <= kBits. Most ranges are the bytes
    // of one instruction, inside one word already held: one OR, inline.
    void set_range(std::uint32_t from, std::uint32_t to) {
        const std::uint32_t w = from >> 6;
        if (from < to && ((to - 1) >> 6) == w && w < held_) {
            words_[w] |= (~std::uint64_t{0} << (from & 63)) & (~std::uint64_t{0} >> (63 - ((to - 1) & 63)));
            return;
        }
        set_range_any(from, to);
    }

private:
    void set_range_any(std::uint32_t from, std::uint32_t to);
    // Holds the words up to word w, clear (at least doubling what it held).
    void hold(std::uint32_t w);

    bool made_ = false;
    std::uint32_t held_ = 0;  // words_.size(), read by every test of a mark
    std::vector<std::uint64_t> words_;
};

// One segment with a variable map. Offsets and iterator positions are
// 32-bit: a segment may hold 65,536 bytes, one more than a 16-bit offset
// can count to.
struct Seg_Tab {
    std::vector<std::uint16_t> map;  // four bits per offset, four offsets a word
    std::uint32_t next_var = 0;      // saved iterator: next offset to examine
    std::uint32_t var_ptr = 0;       // saved iterator: offset of the last area
    std::uint8_t ret_val = NV_AREA;  // saved iterator status
    std::uint16_t seg_addrs = 0;     // the segment value
    // Offsets that the data pass decoded as instruction bytes: a variable
    // there is never written as a data line, so it is not named.
    OffsetBits code;
    // Offsets at which the data pass decoded an instruction, and the bytes
    // of the near jump tables it read (code addresses, one word to a line,
    // never text): each made at its first mark, so that a segment without
    // code or tables costs nothing.
    OffsetBits start;
    OffsetBits table;
    // Marks that only shape the data lines: a string's first byte found by
    // the scan of the data stretches, a pointer table's first word. Nothing
    // in the code addresses them, so the listing names one only when an
    // immediate or a pointer table names it (`named`). Made at first use.
    OffsetBits shape;
    OffsetBits named;
    // The words of pointer tables: addresses of the segment's own data,
    // written by name, never read as text.
    OffsetBits pointer;
    // Variables that only marks made in a COM program's frame (a segment
    // register lost, see Com_Frame) placed: the program may have addressed
    // another segment there, so they do not stop the decoding of code.
    OffsetBits framed;
};

extern std::vector<Seg_Tab> SegTab;
extern std::uint16_t SegNmbr;
// The current data segment (index in SegTab), its size and the offset where
// its bytes from the file end.
extern std::uint16_t CrntSeg;
extern std::uint32_t CrntDataSize;
extern std::uint32_t DataOutside;

// Puts the maps, the EQU table and the iterator back to the state at
// program start.
void dsxdata_reset();

// The map type of an operand size code, and its length in bytes.
std::uint8_t Op_type(std::uint8_t size);
std::uint8_t OperandSize(std::uint8_t size);

// The segment table.
void NewDataSeg(std::uint16_t addrs);
std::uint16_t GetDataSeg(std::uint16_t addrs);
void SetDataSeg(std::uint16_t seg_addrs);
// One past the last offset of the segment whose byte comes from the file
// (65,536 for a whole segment from the file).
std::uint32_t DataEnd(std::uint16_t seg);

// Marks and reads the map. Set_Var_Seg returns 1 when it marked, 0 when it
// refused (an offset beyond the segment's top, a sure constant on a mark).
int Set_Var_Seg(std::uint16_t seg, std::uint16_t offset, std::uint8_t size);
void Set_Var(std::uint16_t offset, std::uint8_t sz);
std::uint8_t Is_Var_Seg(std::uint16_t seg, std::uint16_t offset);
std::uint8_t Is_Var(std::uint32_t offset);
// As Is_Var_Seg; a segment without a map (a stack, or before the data
// pass) holds no variables.
std::uint8_t var_in(std::uint16_t seg, std::uint16_t offset);
// A mark that only shapes the data lines (see Seg_Tab::shape) at offset of
// the current segment, where no variable starts yet.
void Set_Shape_Var(std::uint16_t offset, std::uint8_t type);
// Takes back, in [from, to) of seg, the byte marks of strings that nothing
// names, so that a scan of the final stretch places them anew.
void Clear_Text_Marks(std::uint16_t seg, std::uint32_t from, std::uint32_t to);
bool Pointer_Word(std::uint16_t seg, std::uint32_t offset);
// After the data pass: names the string starts that an immediate word of
// the code or a pointer table addresses, and finds the pointer tables.
void Resolve_Names();
void Set_Sure_Const(std::uint16_t off);
bool Sure_Const(std::uint16_t offset);
// True when a byte, word or doubleword variable starts at cur_addr.
bool check_var();
// True when a variable starts at seg:offset and the listing defines it (it
// does not lie inside bytes decoded as code, nor in a COM's prefix, and
// something names it).
bool Var_Named(std::uint16_t seg, std::uint16_t offset);
// Whether seg has a variable map: the maps are made at the start of the
// data pass, so a segment defined later has none.
bool has_var_map(std::uint16_t seg);
// Whether the data pass decoded an instruction that starts at seg:offset,
// and whether it decoded the byte there as part of any instruction.
bool Code_Start(std::uint16_t seg, std::uint16_t offset);
bool Code_Byte(std::uint16_t seg, std::uint16_t offset);
// Marks the bytes [from, to) of seg as a table of near code addresses
// (nothing without a map, that is before the data pass); and reads a mark.
void Set_Table_Words(std::uint16_t seg, std::uint32_t from, std::uint32_t to);
bool Table_Word(std::uint16_t seg, std::uint32_t offset);
// The first offset in [from, last] that is a word of a near jump table or
// of a pointer table (Table_Word or Pointer_Word), or last + 1.
std::uint32_t Next_Table_Word(std::uint16_t seg, std::uint32_t from, std::uint32_t last);

// A COM program is one segment: where the tracking has lost the value of
// a segment register, what it addresses is taken to lie in that segment
// (a value it certainly holds, another segment, is not).
bool Com_Frame(std::uint16_t seg_reg);
// A mark in that frame: none on bytes the data pass decoded as code;
// returns 1 as Set_Var_Seg does (a byte of code counts as placed).
int Set_Framed_Var(std::uint16_t seg, std::uint16_t offset, std::uint8_t type);

// The named constants.
void Set_EQU(std::uint16_t val);
bool Is_EQU(std::uint16_t val);
// Writes the EQU lines of the listing head.
void Print_EQU();

// The data pass: the memory operands of the current instruction, read
// before the instruction's effect on the registers.
void DataPass1();
void Decide_1(int i);
bool RegValues(int i, std::uint16_t& off);
bool _2_regs(std::uint16_t reg1, std::uint16_t reg2, std::uint16_t& val);

// The last pass: the name of operand i of the current instruction, or null.
// For a memory operand arg_type receives DL_VAR, DL_CONST or DL_NONE.
const char* Decide_last(int i, int& arg_type);
// name_tp 1: the variable of segment seg at off ("var%u_%x"); 4: the
// constant off ("data_%x"). Valid until the next call.
const char* Make_name(int name_tp, std::uint16_t seg, std::uint16_t off);
// "offset " and a name: 1 the variable of segment seg at off, 2 procedure
// number seg, 3 label number seg; "0" when off is 0.
const char* Make_offset_name(int name_tp, std::uint16_t seg, std::uint16_t off);

// The variable iterator of the current segment.
void Set_Next_Var(std::uint16_t addrs);
int Next_Var(std::uint16_t& loc, std::uint8_t& size, std::uint32_t& len);
std::uint16_t Next_Var_Loc(std::uint16_t loc);

}  // namespace dsx

// Data classification. The data pass scans the stretches that are not code
// for text and marks a byte variable at each string, so that in the last
// pass every string starts an area of its own. The last pass classifies an
// area line by line: at the current address it looks for a run of one
// value, a run of a repeated pattern or a string; failing those the line
// takes plain bytes or words up to the line limit or up to the position
// where one of those begins. A line never takes part of a relocated word:
// that word is written on a line of its own, by its segment's name.
#include "dsx/dsxascii.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "dsx/dsxdata.h"
#include "dsx/dsxtab.h"
#include "dsx/file.h"
#include "dsx/main.h"
#include "dsx/reloc.h"

namespace dsx {

std::uint32_t VarLen = 0;
std::uint16_t DataClass = 0;
std::uint32_t CrntFieldLen = 0;
std::uint32_t StrLen = 0;
std::uint32_t DupNmbr = 0;
std::uint16_t InitNmbr = 0;
std::array<std::uint8_t, 17> SubStr = {};
std::uint32_t SubStrLen = 0;
std::uint16_t TmpIP = 0;

namespace {

// Where the search for the first relocated word at or after a line's start
// ended the last time. Lines follow each other through a segment, so the
// next search starts there when the entry before it still lies below the
// new start (every entry before it then does, the table being sorted), and
// steps on a few entries before it searches the rest.
std::size_t reloc_cursor = 0;

}  // namespace

static_assert(kMaxPattern < SubStr.size());
static_assert(MinStrLen * MinElemNum == 15);

void dsxascii_reset() {
    VarLen = 0;
    DataClass = 0;
    CrntFieldLen = StrLen = DupNmbr = SubStrLen = 0;
    InitNmbr = TmpIP = 0;
    SubStr.fill(0);
    reloc_cursor = 0;
}

std::uint8_t data_byte(std::uint32_t off) {
    if (off > 0xFFFF) return 0;
    return *mem_at(num::make(cur_addr.seg(), static_cast<std::uint16_t>(off)));
}

// ---- The data pass ------------------------------------------------------------

namespace {

// What the scan makes of each byte value: 0 stops it, 1 is a character,
// 2 a character that ends the text ("$").
constexpr auto kScanClass = [] {
    std::array<std::uint8_t, 256> c{};
    for (unsigned b = 0; b < 256; ++b) c[b] = is_char(static_cast<std::uint8_t>(b)) ? (b == '$' ? 2 : 1) : 0;
    return c;
}();

// Counts the characters from `ip` on, stopping after the first byte that is
// not one or after a "$" (counted); `ip` moves past the byte that stopped.
// A scan position holds a character only inside the segment's 64 KB and
// inside the loaded image: below `end`, one past the image's last offset in
// the segment.
std::uint32_t is_valid_string(std::uint32_t& ip, std::uint32_t last, const std::uint8_t* base, std::uint32_t end) {
    // The bytes the scan may read: up to `last` and below `end`.
    const std::uint32_t stop = last >= end ? end : last + 1;
    const std::uint32_t from = ip;
    std::uint32_t pos = ip;
    while (pos < stop) {
        const std::uint8_t c = kScanClass[base[pos++]];
        if (c != 1) {
            // The byte that stopped the scan is passed; a "$" is counted.
            ip = pos;
            return pos - from - (c == 0);
        }
    }
    // Out of bytes: past `last` the scan ends where it is; at `end` it
    // passes the position it could not read.
    if (pos <= last) ++pos;
    ip = pos;
    return stop > from ? stop - from : 0;
}

// One past the last offset of segment `seg` that lies in the 64 KB of the
// segment and in the image, whose last linear address is `image_end`.
std::uint32_t scan_end(std::uint16_t seg, std::uint32_t image_end) {
    const std::uint32_t base = num::make(seg, 0).linear();
    if (image_end < base) return 0;
    return std::min<std::uint32_t>(0x10000, image_end - base + 1);
}

}  // namespace

void AsciiVarsSet(std::uint32_t start, std::uint32_t last_addrs) {
    SetDataSeg(segcurr());
    const std::uint16_t seg = cur_addr.seg();
    const std::uint8_t* base = mem_at(num::make(seg, 0));
    const std::uint32_t end = scan_end(seg, getLastAddr().linear());
    std::uint32_t ip = start;
    while (ip <= last_addrs) {
        const std::uint32_t from = ip;
        if (is_valid_string(ip, last_addrs, base, end) >= MinStrLen)
            Set_Shape_Var(static_cast<std::uint16_t>(from), VAR_BYTE);
    }
}

// ---- The tests ----------------------------------------------------------------

std::uint32_t IsString(std::uint32_t off, std::uint32_t avail) {
    std::uint32_t n = 0;
    if (const std::uint8_t* p = data_bytes(off, avail))
        while (n < avail && isascii(p[n])) ++n;
    else
        while (n < avail && isascii(data_byte(off + n))) ++n;
    const std::uint32_t least = n == avail ? MinArrLen : MinStrLen;
    StrLen = n >= least ? n : 0;
    return StrLen;
}

bool IsArray(std::uint32_t arr_size, std::uint32_t off, std::uint32_t avail) {
    const auto element = [arr_size](std::uint32_t at) -> std::uint16_t {
        if (arr_size == 1) return data_byte(at);
        return static_cast<std::uint16_t>(data_byte(at) | (data_byte(at + 1) << 8));
    };
    const std::uint32_t most = avail / arr_size;
    DupNmbr = 0;
    if (most == 0) return false;
    InitNmbr = element(off);
    if (const std::uint8_t* p = data_bytes(off, most * arr_size)) {
        std::uint32_t n = 1;
        if (arr_size == 1)
            while (n < most && p[n] == p[0]) ++n;
        else
            while (n < most && p[2 * n] == p[0] && p[2 * n + 1] == p[1]) ++n;
        DupNmbr = n;
    } else {
        while (DupNmbr < most && element(off + DupNmbr * arr_size) == InitNmbr) ++DupNmbr;
    }
    return DupNmbr >= MinArrLen;
}

// The pattern is kept with all its bytes, a zero byte included, so that the
// printer writes the pattern that is in the image.
bool str_dup(std::uint32_t start, std::uint32_t str_len, std::uint32_t buf_len) {
    DupNmbr = 0;
    if (str_len == 0 || str_len > kMaxPattern || buf_len < str_len) return false;
    // Too short for the least number of repetitions, or not repeated even
    // once: most lengths tried end here, before the pattern is copied (the
    // pattern and its count are read only after a success).
    if (MinElemNum * str_len > buf_len || data_byte(start + str_len) != data_byte(start)) return false;
    SubStr.fill(0);
    for (std::uint32_t k = 0; k < str_len; ++k) SubStr[k] = data_byte(start + k);
    const auto repeats = [&](std::uint32_t at) {
        for (std::uint32_t k = 0; k < str_len; ++k)
            if (data_byte(at + k) != SubStr[k]) return false;
        return true;
    };
    DupNmbr = 1;
    while ((DupNmbr + 1) * str_len <= buf_len && repeats(start + DupNmbr * str_len)) ++DupNmbr;
    return DupNmbr >= MinElemNum;
}

namespace {

// The first pattern length from 2 on that repeats within `len` bytes.
// The lengths that str_dup would turn down before looking at the pattern
// are skipped here, leaving DupNmbr as its refusal would (0): a length
// that cannot repeat often enough within `len` ends the search, as every
// longer one fails the same way.
bool pattern_in_slow(std::uint32_t off, std::uint32_t len) {
    const std::uint8_t first = data_byte(off);
    for (std::uint32_t n = 2; n <= kMaxPattern; ++n) {
        if (MinElemNum * n > len) {
            DupNmbr = 0;
            return false;
        }
        if (data_byte(off + n) != first) {
            DupNmbr = 0;
            continue;
        }
        if (str_dup(off, n, len)) {
            SubStrLen = n;
            return true;
        }
    }
    return false;
}

// The times the n bytes at p repeat back to back within len bytes, the
// first counted (str_dup's count, read in place).
std::uint32_t repetitions(const std::uint8_t* p, std::uint32_t n, std::uint32_t len) {
    std::uint32_t dups = 1;
    while ((dups + 1) * n <= len && std::memcmp(p, p + dups * n, n) == 0) ++dups;
    return dups;
}

// One bit for each of the 16 bytes from p, set where the byte is c: two
// words of eight bytes each compared at once.
std::uint32_t equal_bytes(const std::uint8_t* p, std::uint8_t c) {
    static_assert(std::endian::native == std::endian::little);
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full;
    std::uint32_t mask = 0;
    for (unsigned h = 0; h < 2; ++h) {
        std::uint64_t w;
        std::memcpy(&w, p + 8 * h, sizeof w);
        const std::uint64_t x = w ^ (kOnes * c);
        const std::uint64_t zero = ~((((x & kLow7) + kLow7) | x) | kLow7);  // the top bit of each zero byte
        mask |= static_cast<std::uint32_t>(((zero >> 7) * 0x0102040810204080ull) >> 56) << (8 * h);
    }
    return mask;
}

// pattern_in_slow where all the bytes it compares lie in the segment: they
// are read in place, and the lengths too long to repeat often enough are
// not tried. A length shorter than the longest is refused at once when the
// first byte does not come back at each of the least repetitions: its count
// is read only on success. DupNmbr ends as the last length tried leaves it:
// the longest length's own count, else 0.
bool pattern_in(std::uint32_t off, std::uint32_t len) {
    constexpr std::uint32_t kRead = 16;  // the bytes equal_bytes reads
    static_assert(kMaxPattern < kRead);
    if (off + kMaxPattern > 0xFFFF || len < kRead) return pattern_in_slow(off, len);
    const std::uint8_t* p = data_bytes(off, len);
    if (!p) return pattern_in_slow(off, len);
    const std::uint32_t longest = std::min(kMaxPattern, len / MinElemNum);
    static_assert(MinElemNum == 5);
    const std::uint8_t c = p[0];
    // The lengths from 2 to the longest whose first byte comes back after
    // them, in turn: the others are not tried.
    std::uint32_t lengths = equal_bytes(p, c) & ((2u << longest) - 4u);
    for (; lengths != 0; lengths &= lengths - 1) {
        const std::uint32_t n = static_cast<std::uint32_t>(std::countr_zero(lengths));
        if (n < kMaxPattern && (p[2 * n] != c || p[3 * n] != c || p[4 * n] != c)) continue;
        const std::uint32_t dups = repetitions(p, n, len);
        if (dups >= MinElemNum) {
            SubStr.fill(0);
            std::memcpy(SubStr.data(), p, n);
            DupNmbr = dups;
            SubStrLen = n;
            return true;
        }
        if (n == kMaxPattern) {
            DupNmbr = dups;
            return false;
        }
    }
    DupNmbr = 0;
    return false;
}

}  // namespace

bool IsStringArray(std::uint32_t off, std::uint32_t avail) {
    return IsString(off, avail) > StrArrMin && pattern_in(off, StrLen);
}

bool IsByteSeqArray(std::uint32_t off, std::uint32_t avail) { return avail > StrArrMin && pattern_in(off, avail); }

StrPiece is_str(const std::uint8_t* pattern, std::size_t n, std::size_t from) {
    std::size_t k = from;
    while (k < n && isascii(pattern[k])) ++k;
    if (k == n) return {n - from, n - from >= MinStrLen};
    if (k - from <= 1) return {k - from + 1, false};
    return {k - from, true};
}

// ---- The classification of one line ----------------------------------------------

namespace {

// The first entry of the relocation table at or after linear address `from`.
std::size_t first_reloc_from(std::uint32_t from) {
    const auto below = [](const Reloctab& r, std::uint32_t key) { return r.addr.linear() < key; };
    const std::size_t n = reloctab.size();
    std::size_t i = reloc_cursor;
    if (i > n || (i > 0 && reloctab[i - 1].addr.linear() >= from)) i = 0;
    constexpr std::size_t kSteps = 4;
    for (std::size_t k = 0; i < n && below(reloctab[i], from); ++i) {
        if (++k == kSteps) {
            i = static_cast<std::size_t>(std::lower_bound(reloctab.begin() + static_cast<std::ptrdiff_t>(i),
                                                          reloctab.end(), from, below) - reloctab.begin());
            break;
        }
    }
    reloc_cursor = i;
    return i;
}

// Bytes from `off`, at most `avail`, before the next relocated word.
std::uint32_t reloc_free(std::uint32_t off, std::uint32_t avail) {
    if (options.ftype != FT_EXE || reloctab.empty()) return avail;
    const std::uint32_t from = num::make(cur_addr.seg(), 0).linear() + off;
    const std::size_t i = first_reloc_from(from);
    if (i == reloctab.size()) return avail;
    return std::min(avail, reloctab[i].addr.linear() - from);
}

// A run that starts at `off`: its class and the bytes it covers, or 0.
std::uint16_t run_class(std::uint32_t off, std::uint32_t rest, std::uint32_t& covered) {
    std::uint16_t cls = 0;
    if (DataClass == DC_BYTE && IsArray(1, off, rest))
        cls = DC_BYTE_RUN;
    else if (IsArray(2, off, rest))
        cls = DC_WORD_RUN;
    else if (DataClass == DC_WORD && IsArray(1, off, rest))
        cls = DC_BYTE_RUN;
    covered = cls == DC_WORD_RUN ? DupNmbr * 2 : DupNmbr;
    if (cls) return cls;
    if (IsStringArray(off, rest))
        cls = DC_TEXT_PATTERN;
    else if (CheckSeqArr && IsByteSeqArray(off, rest))
        cls = DC_BYTE_PATTERN;
    covered = DupNmbr * SubStrLen;
    return cls;
}

// A string that a text pattern run follows ends where the run begins.
void cut_string(std::uint32_t off) {
    const std::uint32_t len = StrLen;
    const std::uint32_t keep_dup = DupNmbr;
    std::uint32_t cut = len;
    for (std::uint32_t i = 1; i + MinStrLen * MinElemNum < len; ++i) {
        if (len - i > StrArrMin && pattern_in(off + i, len - i)) {
            cut = i;
            break;
        }
    }
    StrLen = cut;
    DupNmbr = keep_dup;
}

bool text_starts(std::uint32_t off, std::uint32_t rest) {
    // IsStringArray begins with IsString: StrLen is the string here.
    return IsStringArray(off, rest) || StrLen != 0;
}

void take_line(std::uint16_t cls, std::uint32_t covered) {
    DataClass = cls;
    CrntFieldLen = covered;
}

// Sets the class of the line (a success at the first position) or ends the
// plain line before the position where a run or a string begins.
void classify_line(std::uint32_t cur, std::uint32_t len, std::uint32_t avail) {
    CrntFieldLen = 0;
    for (std::uint32_t pos = 0; pos < len;) {
        const std::uint32_t at = cur + pos, rest = avail - pos;
        const bool first = pos == 0;
        std::uint32_t covered = 0;
        if (const std::uint16_t cls = run_class(at, rest, covered)) {
            if (first) take_line(cls, covered);
            return;
        }
        // A run_class that finds nothing has measured the string here
        // (IsStringArray begins with IsString).
        if (StrLen) {
            if (first) {
                cut_string(at);
                take_line(DC_STRING, StrLen);
            }
            return;
        }
        if (DataClass == DC_WORD) {
            // A word must not take the first byte of a string.
            if (rest < 2 || text_starts(at + 1, rest - 1)) {
                if (first) take_line(DC_BYTE, 1);
                return;
            }
            CrntFieldLen += 2;
            pos += 2;
            continue;
        }
        ++CrntFieldLen;
        ++pos;
    }
}

}  // namespace

void SetDataClass() {
    const std::uint16_t cur = cur_addr.off();
    const std::uint32_t limit = DataClass == DC_BYTE ? BytesNumber * DataClass : WordsNumber * DataClass;
    if (DataClass == DC_WORD && VarLen < 2 * WordsNumber && (VarLen & 1)) DataClass = DC_BYTE;
    if (IsReloc(cur)) {
        DataClass = VarLen == 1 ? DC_BYTE : DC_WORD;
        CrntFieldLen = DataClass;
        return;
    }
    const std::uint32_t avail = reloc_free(cur, VarLen);
    if (DataClass == DC_DWORD) {
        // A far pointer's segment word is the relocated word at +2.
        if (VarLen >= 4 && (avail >= 4 || avail == 2)) {
            CrntFieldLen = 4;
            return;
        }
        DataClass = VarLen == 2 && avail == 2 ? DC_WORD : DC_BYTE;
    }
    classify_line(cur, std::min(limit, avail), avail);
}

}  // namespace dsx

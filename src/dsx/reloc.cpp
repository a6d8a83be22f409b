// The relocation table: the addresses of the relocated words, kept sorted
// (segment first) and without duplicates.
#include "dsx/reloc.h"

#include <bit>
#include <cstdlib>
#include <memory>
#include <new>

#include "dsx/dsxscr.h"
#include "dsx/dsxtab.h"
#include "dsx/file.h"
#include "dsx/loc.h"
#include "dsx/main.h"

namespace dsx {

std::vector<Reloctab> reloctab;
RelocInfo relocinfo;
const std::uint64_t* reloc_bits = nullptr;

namespace {

// Entries are ordered and found by linear address: a header may name a word
// through any segment:offset pair (linkers differ in the frame they use),
// and the word is the same whatever pair names it.
num linear_key(num addr) { return num{addr.linear()}; }
num key_of(const Reloctab& r) { return linear_key(r.addr); }

// One bit per linear address, set where an entry starts: most lookups (every
// memory operand and immediate) find nothing and end at the bit. The map
// (136 KB) comes zeroed from calloc, which takes a block this large fresh
// from the host: only the pages that hold bits of the image are touched.
struct FreeBits {
    void operator()(std::uint64_t* p) const { std::free(p); }
};
std::unique_ptr<std::uint64_t[], FreeBits> entry_bits;

void set_entry_bit(std::uint32_t linear) {
    if (!entry_bits) {
        entry_bits.reset(static_cast<std::uint64_t*>(std::calloc(kSpaceSize / 64, sizeof(std::uint64_t))));
        if (!entry_bits) throw std::bad_alloc();
        reloc_bits = entry_bits.get();
    }
    entry_bits[linear >> 6] |= std::uint64_t{1} << (linear & 63);
}

// A found entry's index is the number of entries below it, which the map
// counts: rank[w - rank_first] entries lie below word w of the map, and the
// bits below the entry's in its word give the rest. Built at the first
// lookup after the loader's last insertion.
std::vector<std::uint16_t> rank;
std::size_t rank_first = 0;
bool rank_valid = false;

void build_rank() {
    rank.clear();
    rank_first = key_of(reloctab.front()).ul >> 6;
    const std::size_t last = key_of(reloctab.back()).ul >> 6;
    unsigned below = 0;
    for (std::size_t w = rank_first; w <= last; ++w) {
        rank.push_back(static_cast<std::uint16_t>(below));
        below += static_cast<unsigned>(std::popcount(entry_bits[w]));
    }
    rank_valid = true;
}

std::size_t index_of_entry(std::uint32_t linear) {
    if (!rank_valid) build_rank();
    const std::size_t w = linear >> 6;
    const std::uint64_t lower = entry_bits[w] & ((std::uint64_t{1} << (linear & 63)) - 1);
    return rank[w - rank_first] + static_cast<std::size_t>(std::popcount(lower));
}

// The index of the entry at addr, or kNoEntry. Apart from the insertion, so
// that the lookup stays small enough to inline into its callers.
std::size_t lookup(num addr) {
    const std::uint32_t linear = addr.linear();
    return has_reloc_bit(linear) ? index_of_entry(linear) : kNoEntry;
}

std::size_t insert(num addr) {
    const num key = linear_key(addr);
    set_entry_bit(key.ul);
    rank_valid = false;
    auto rlcins = [addr](num, std::size_t pos) {
        if (relocinfo.total >= relocinfo.max)
            fatal(0, "rlcins(): Too many relocations! [%d>=%d], Addr = %Fp\n", relocinfo.total, relocinfo.max, addr.ul);
        reloctab.insert(reloctab.begin() + static_cast<std::ptrdiff_t>(pos), Reloctab{0, addr});
        ++relocinfo.total;
        return pos;
    };
    return locbsearch(key, reloctab.data(), reloctab.size(), key_of, rlcins);
}

}  // namespace

void reloc_reset() {
    reloctab.clear();
    entry_bits.reset();
    reloc_bits = nullptr;
    rank.clear();
    rank_valid = false;
    relocinfo = RelocInfo{};
}

void relocinit(unsigned count) {
    if (count > kMaxRelocs) fatal_1(0, "To many rellocations (%d > %d)", count, kMaxRelocs);
    reloctab.clear();
    entry_bits.reset();
    reloc_bits = nullptr;
    rank_valid = false;
    reloctab.reserve(count);
    relocinfo = RelocInfo{static_cast<std::uint16_t>(count), 0, true};
}

const Reloctab* relocdef(std::uint16_t off, std::uint16_t seg) {
    if (!relocinfo.ready) fatal(0, "At relocdef %d '%s'", __LINE__, __FILE_NAME__);
    return &reloctab[insert(num::make(seg, off))];
}

const Reloctab* relocfind(std::uint16_t seg, std::uint16_t off) {
    if (options.ftype != FT_EXE) return nullptr;
    const std::size_t i = lookup(num::make(seg, off));
    return i == kNoEntry ? nullptr : &reloctab[i];
}

std::uint16_t reloc_index_at(std::uint32_t linear) { return static_cast<std::uint16_t>(index_of_entry(linear)); }

bool IsReloc(std::uint16_t off) { return relocfind(segcurr(), off) != nullptr; }

}  // namespace dsx

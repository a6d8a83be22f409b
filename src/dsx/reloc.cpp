// The relocation table: the addresses of the relocated words, kept sorted
// (segment first) and without duplicates.
#include "dsx/reloc.h"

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

bool has_entry_bit(std::uint32_t linear) {
    return entry_bits && (entry_bits[linear >> 6] >> (linear & 63)) & 1u;
}

void set_entry_bit(std::uint32_t linear) {
    if (!entry_bits) {
        entry_bits.reset(static_cast<std::uint64_t*>(std::calloc(kSpaceSize / 64, sizeof(std::uint64_t))));
        if (!entry_bits) throw std::bad_alloc();
    }
    entry_bits[linear >> 6] |= std::uint64_t{1} << (linear & 63);
}

std::size_t search(num addr, bool insert) {
    const num key = linear_key(addr);
    if (!insert) {
        if (!has_entry_bit(key.ul)) return kNoEntry;
        return locbsearch(key, reloctab.data(), reloctab.size(), key_of, nullfun);
    }
    set_entry_bit(key.ul);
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
    relocinfo = RelocInfo{};
}

void relocinit(unsigned count) {
    if (count > kMaxRelocs) fatal_1(0, "To many rellocations (%d > %d)", count, kMaxRelocs);
    reloctab.clear();
    entry_bits.reset();
    reloctab.reserve(count);
    relocinfo = RelocInfo{static_cast<std::uint16_t>(count), 0, true};
}

const Reloctab* relocdef(std::uint16_t off, std::uint16_t seg) {
    if (!relocinfo.ready) fatal(0, "At relocdef %d '%s'", __LINE__, __FILE_NAME__);
    return &reloctab[search(num::make(seg, off), true)];
}

const Reloctab* relocfind(std::uint16_t seg, std::uint16_t off) {
    if (options.ftype != FT_EXE) return nullptr;
    const std::size_t i = search(num::make(seg, off), false);
    return i == kNoEntry ? nullptr : &reloctab[i];
}

std::uint16_t relocfind1(std::uint16_t seg, std::uint16_t off) {
    const std::size_t i = search(num::make(seg, off), false);
    return i == kNoEntry ? kNoIndex : static_cast<std::uint16_t>(i);
}

bool IsReloc(std::uint16_t off) { return relocfind(segcurr(), off) != nullptr; }

}  // namespace dsx

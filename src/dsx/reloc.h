// The relocation table: every word of the image that the loader relocated,
// sorted by linear address, without duplicates.
#pragma once

#include <cstdint>
#include <vector>

#include "dsx/num.h"

namespace dsx {

constexpr unsigned kMaxRelocs = 13107;  // 13107 entries x 5 bytes = one 64 KB block
constexpr std::uint16_t kNoIndex = 0xFFFF;

struct Reloctab {
    std::uint8_t pass = 0;
    num addr;
};

struct RelocInfo {
    std::uint16_t max = 0;
    std::uint16_t total = 0;
    bool ready = false;
};

extern std::vector<Reloctab> reloctab;
extern RelocInfo relocinfo;

void reloc_reset();
void relocinit(unsigned count);
const Reloctab* relocdef(std::uint16_t off, std::uint16_t seg);
const Reloctab* relocfind(std::uint16_t seg, std::uint16_t off);
bool IsReloc(std::uint16_t off);

// One bit per linear address, set where an entry starts; null while there
// is no entry. Most lookups (every memory operand and word immediate) find
// nothing and end at the bit, inline.
extern const std::uint64_t* reloc_bits;
inline bool has_reloc_bit(std::uint32_t linear) {
    return reloc_bits && (reloc_bits[linear >> 6] >> (linear & 63)) & 1u;
}
// The index of the entry whose bit is set at `linear`.
std::uint16_t reloc_index_at(std::uint32_t linear);

// The index of the entry at seg:off, or kNoIndex.
inline std::uint16_t relocfind1(std::uint16_t seg, std::uint16_t off) {
    const std::uint32_t linear = num::make(seg, off).linear();
    return has_reloc_bit(linear) ? reloc_index_at(linear) : kNoIndex;
}

}  // namespace dsx

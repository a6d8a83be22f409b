// The disassembler's 4-byte address and value type. As an address it holds
// segment:offset with the segment in the high half, so that comparing two
// addresses as 32-bit unsigned numbers orders them by segment first; every
// sorted table of the disassembler uses that order.
#pragma once

#include <compare>
#include <cstdint>

namespace dsx {

struct num {
    std::uint32_t ul = 0;

    static constexpr num make(std::uint16_t seg, std::uint16_t off) {
        return num{(static_cast<std::uint32_t>(seg) << 16) | off};
    }
    constexpr std::uint16_t seg() const { return static_cast<std::uint16_t>(ul >> 16); }
    constexpr std::uint16_t off() const { return static_cast<std::uint16_t>(ul); }
    constexpr void set_seg(std::uint16_t s) { ul = (static_cast<std::uint32_t>(s) << 16) | off(); }
    constexpr void set_off(std::uint16_t o) { ul = (ul & 0xFFFF0000u) | o; }
    // The low word, and the value as a signed 32-bit number.
    constexpr std::uint16_t w() const { return off(); }
    constexpr std::int32_t l() const { return static_cast<std::int32_t>(ul); }
    constexpr std::uint8_t b(int i) const { return static_cast<std::uint8_t>(ul >> (8 * i)); }
    // Linear (physical) address: segment x 16 + offset.
    constexpr std::uint32_t linear() const { return seg() * 16u + off(); }

    constexpr bool operator==(const num&) const = default;
    constexpr auto operator<=>(const num& o) const { return ul <=> o.ul; }
};

// The address FFFF:FFFF that ends the label and procedure tables.
constexpr num kEndMarker{0xFFFFFFFFu};

// The normalized address (offset 0..15) of a linear address.
constexpr num normalize(std::uint32_t linear) {
    return num::make(static_cast<std::uint16_t>(linear >> 4), static_cast<std::uint16_t>(linear & 15));
}

}  // namespace dsx

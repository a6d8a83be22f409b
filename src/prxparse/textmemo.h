// The parser's memos: texts met in a run, each with what it gave (an
// operand's fields, an instruction line's record), so that a text met again
// is not parsed again. An index by hash (open addressing) into one dense
// table of entries: keeping a text costs no allocation of its own. Both are
// kept small, for every page a run touches first costs time and a lookup
// that misses the caches waits: an entry holds its text's place, length
// and value only, and the index names an entry in two bytes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace prx {

// Eight bytes at a time; the last eight (or the last four of four to
// seven, or three of one to three) read again in part rather than byte by
// byte. Every byte tells on the high bits of the last product, which pick
// the slot.
inline std::uint64_t text_hash(std::string_view text) {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15u;
    const char* s = text.data();
    const std::size_t n = text.size();
    const auto load = [s]<typename T>(std::size_t at, T w) {
        std::memcpy(&w, s + at, sizeof w);
        return std::uint64_t{w};
    };
    std::uint64_t h = n;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) h = (h ^ load(i, std::uint64_t{})) * kMul;
        return (h ^ load(n - 8, std::uint64_t{})) * kMul;
    }
    std::uint64_t w = 0;
    if (n >= 4) w = load(0, std::uint32_t{}) << 32 | load(n - 4, std::uint32_t{});
    else if (n > 0) w = load(0, std::uint8_t{}) << 16 | load(n / 2, std::uint8_t{}) << 8 | load(n - 1, std::uint8_t{});
    return (h ^ w) * kMul;
}

// Whether the n bytes at a and b are the same: a word at a time, the last
// word read again in part, inline rather than a call for the few bytes of
// a line or an operand.
inline bool same_bytes(const char* a, const char* b, std::size_t n) {
    const auto differ = [a, b]<typename T>(std::size_t at, T) {
        T x, y;
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        return x != y;
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8)
            if (differ(i, std::uint64_t{})) return false;
        return !differ(n - 8, std::uint64_t{});
    }
    if (n >= 4) return !differ(0, std::uint32_t{}) && !differ(n - 4, std::uint32_t{});
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

// The texts are views of one text that outlives the memo (the listing),
// given by set_base before the first add.
template <typename Value>
class TextMemo {
public:
    // Room for `n` texts before the index grows: no copying while it fills.
    void reserve(std::size_t n) {
        n = std::min(n, kMaxEntries);
        entries_.reserve(n);
        if (n * 2 > slots_.size()) rehash(std::bit_ceil(n * 2));
    }
    void set_base(std::string_view whole) { base_ = whole.data(), base_size_ = whole.size(); }

    // The most texts kept, and the longest: a text beyond either is not
    // kept (and is parsed each time it is met).
    static constexpr std::size_t kMaxEntries = UINT16_MAX;
    static constexpr std::size_t kMaxLength = UINT8_MAX;

    // What `text` gave, or null when it was not kept; `h` is its text_hash.
    const Value* find(std::string_view text) const { return find(text, text_hash(text)); }
    const Value* find(std::string_view text, std::uint64_t h) const {
        if (slots_.empty()) return nullptr;
        for (std::size_t s = slot_of(h);; s = (s + 1) & (slots_.size() - 1)) {
            if (slots_[s] == 0) return nullptr;
            const Entry& e = entries_[slots_[s] - 1];
            if (e.len == text.size() && same_bytes(base_ + e.at, text.data(), text.size())) return &e.value;
        }
    }

    void add(std::string_view text, const Value& v) { add(text, text_hash(text), v); }
    void add(std::string_view text, std::uint64_t h, const Value& v) {
        if (Value* room = add(text, h)) *room = v;
    }
    // Keeps `text` and gives the room for its value, to be filled in place
    // before the next lookup; null when the text is not kept.
    Value* add(std::string_view text, std::uint64_t h) {
        if (!base_ || text.data() < base_ || text.data() + text.size() > base_ + base_size_) return nullptr;
        const auto at = static_cast<std::size_t>(text.data() - base_);
        if (at > UINT32_MAX || text.size() > kMaxLength || entries_.size() >= kMaxEntries) return nullptr;  // not kept
        // At most half the slots in use keeps the probes short.
        if ((entries_.size() + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 1024 : slots_.size() * 2);
        // Filled in place: an entry built aside would be copied in pieces
        // larger than its fields were stored in, which the processor
        // cannot forward from its stores and waits for.
        Entry& e = entries_.emplace_back();
        e.at = static_cast<std::uint32_t>(at);
        e.len = static_cast<std::uint8_t>(text.size());
        place(h, static_cast<Slot>(entries_.size()));
        return &e.value;
    }

private:
    // The hash's high bits pick the slot, and are worked out again from the
    // text when the slots are laid out anew; an entry's length, then its
    // text, tell it from others in the probes.
    struct Entry {
        std::uint32_t at;
        std::uint8_t len;
        Value value;
    };
    using Slot = std::uint16_t;  // an entry's index + 1; 0 for a free slot
    static_assert(kMaxEntries <= UINT16_MAX);
    std::size_t slot_of(std::uint64_t h) const { return static_cast<std::size_t>(h >> shift_); }
    void place(std::uint64_t h, Slot number) {
        std::size_t s = slot_of(h);
        while (slots_[s] != 0) s = (s + 1) & (slots_.size() - 1);
        slots_[s] = number;
    }
    void rehash(std::size_t slots) {
        slots_.assign(slots, 0);
        shift_ = 64 - std::countr_zero(slots);
        for (std::size_t k = 0; k < entries_.size(); ++k)
            place(text_hash({base_ + entries_[k].at, entries_[k].len}), static_cast<Slot>(k + 1));
    }

    const char* base_ = nullptr;
    std::size_t base_size_ = 0;
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
    int shift_ = 64;  // 64 - log2 of the number of slots
};

}  // namespace prx

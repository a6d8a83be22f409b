// The label and procedure tables answer a lookup or a repeated definition
// with the entry of that address while entries are inserted before it and
// taken out: the index where an address was found last moves under it.
#include <gtest/gtest.h>

#include "data_context.h"
#include "dsx/codloc.h"
#include "dsx/loc.h"
#include "dsx/reloc.h"

namespace {

using namespace datatest;

dsx::num at(std::uint16_t off) { return dsx::num::make(kSeg, off); }

// Every label at 0x100 * k and procedure one byte after it, from `first`
// up, is found at its own entry; no label lies at a procedure's address.
void expect_found_from(std::uint16_t first) {
    for (std::uint16_t off = first; off <= 0x800; off = static_cast<std::uint16_t>(off + 0x100)) {
        const std::uint16_t l = dsx::lblfind1(kSeg, off);
        ASSERT_NE(l, dsx::kNoIndex) << off;
        EXPECT_EQ(dsx::lbltab[l].n, at(off));
        const std::uint16_t p = dsx::prcfind1(kSeg, static_cast<std::uint16_t>(off + 1));
        ASSERT_NE(p, dsx::kNoIndex) << off;
        EXPECT_EQ(dsx::prctab[p].n, at(static_cast<std::uint16_t>(off + 1)));
        EXPECT_EQ(dsx::lblfind1(kSeg, static_cast<std::uint16_t>(off + 1)), dsx::kNoIndex);
    }
}

TEST(LocationTables, EntriesThatMoveAreStillFound) {
    setup(2, {{kSeg, dsx::SEG_CODE, 0x0FFF, 0x1000}});
    // Defined from the top down: every new entry moves the ones found before.
    for (std::uint16_t off = 0x800; off >= 0x100; off = static_cast<std::uint16_t>(off - 0x100)) {
        dsx::lbldef(kSeg, off, 0, 1);
        dsx::prcdef(kSeg, static_cast<std::uint16_t>(off + 1), 0, 1);
        expect_found_from(off);
    }
    // A second definition counts on the entry the first one made.
    EXPECT_EQ(dsx::lbldef(kSeg, 0x300, 0, 1)->nref, 2);
    EXPECT_EQ(dsx::prcdef(kSeg, 0x301, 0, 1)->nref, 2);
    EXPECT_EQ(dsx::lbltab.size(), 9u);  // eight labels and the end marker
    EXPECT_EQ(dsx::prctab.size(), 9u);
    // Taking the lowest entries out moves every other one down.
    dsx::lblundef(kSeg, 0x100);
    dsx::prcundef(kSeg, 0x101);
    EXPECT_EQ(dsx::lblfind1(kSeg, 0x100), dsx::kNoIndex);
    EXPECT_EQ(dsx::prcfind1(kSeg, 0x101), dsx::kNoIndex);
    expect_found_from(0x200);
    EXPECT_EQ(dsx::lbldef(kSeg, 0x800, 0, 1)->nref, 2);
    EXPECT_EQ(dsx::prcdef(kSeg, 0x801, 0, 1)->nref, 2);
}

// Thousands of entries share the bits of the lookups' filter: every address
// held is found, in both segments and both tables, and every other address
// is absent, whether its bit was set by another address or not; an entry
// taken out is absent and one defined again is found.
TEST(LocationTables, EveryHeldAddressIsFoundAndNoOther) {
    setup(2, {{kSeg, dsx::SEG_CODE, 0xFFFF, 0x0}, {kSeg2, dsx::SEG_CODE, 0xFFFF, 0x0}});
    const auto held = [](std::uint16_t seg, std::uint32_t off) { return off % 7 == (seg == kSeg ? 0u : 3u); };
    for (const std::uint16_t seg : {kSeg, kSeg2}) {
        for (std::uint32_t off = 0; off <= 0xFFFF; ++off) {
            if (!held(seg, off)) continue;
            dsx::lbldef(seg, static_cast<std::uint16_t>(off), 0, 1);
            if (off % 5 == 0) dsx::prcdef(seg, static_cast<std::uint16_t>(off), 0, 1);
        }
    }
    dsx::lblundef(kSeg, 0x700);
    dsx::lbldef(kSeg2, 0x10, 0, 1);
    const auto label_at = [&](std::uint16_t seg, std::uint32_t off) {
        if (seg == kSeg && off == 0x700) return false;
        return held(seg, off) || (seg == kSeg2 && off == 0x10);
    };
    for (const std::uint16_t seg : {kSeg, kSeg2}) {
        for (std::uint32_t off = 0; off <= 0xFFFF; ++off) {
            const auto o = static_cast<std::uint16_t>(off);
            const std::uint16_t l = dsx::lblfind1(seg, o), n = dsx::lblfind1_near(seg, o), p = dsx::prcfind1(seg, o);
            ASSERT_EQ(l != dsx::kNoIndex, label_at(seg, off)) << seg << ':' << off;
            ASSERT_EQ(n, l) << seg << ':' << off;
            if (l != dsx::kNoIndex) {
                ASSERT_EQ(dsx::lbltab[l].n, dsx::num::make(seg, o));
            }
            ASSERT_EQ(p != dsx::kNoIndex, held(seg, off) && off % 5 == 0) << seg << ':' << off;
        }
    }
}

}  // namespace

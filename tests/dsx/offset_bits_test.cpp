// The offset marks of a segment: a range set a word at a time marks exactly
// its offsets, at word edges and at the end of the 64 KB too.
#include <gtest/gtest.h>

#include <utility>

#include "dsx/dsxdata.h"

namespace {

TEST(OffsetBits, RangeMarksExactlyItsOffsets) {
    const std::pair<std::uint32_t, std::uint32_t> ranges[] = {
        {5, 5}, {0, 1}, {3, 9}, {60, 64}, {63, 65}, {64, 128}, {70, 200}, {0, 0x10000}, {0xFFF0, 0x10000},
    };
    for (const auto& [from, to] : ranges) {
        dsx::OffsetBits bits;
        EXPECT_TRUE(bits.empty());
        bits.make();
        bits.set(2, true);  // a mark made before stays
        bits.set_range(from, to);
        for (std::uint32_t x = 0; x < dsx::OffsetBits::kBits; ++x)
            ASSERT_EQ(bits[x], x == 2 || (x >= from && x < to)) << from << ".." << to << " at " << x;
    }
}

TEST(OffsetBits, SetClearsAsWellAsMarks) {
    dsx::OffsetBits bits;
    bits.make();
    bits.set_range(0, 128);
    bits.set(64, false);
    EXPECT_FALSE(bits[64]);
    EXPECT_TRUE(bits[63]);
    EXPECT_TRUE(bits[65]);
    EXPECT_EQ(bits.size(), dsx::OffsetBits::kBits);
}

}  // namespace

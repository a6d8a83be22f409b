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

// The words are held only up to the highest mark: marks far beyond, single
// or in a range, and clearing beyond them, read back as set.
TEST(OffsetBits, MarksBeyondTheWordsHeldReadBack) {
    dsx::OffsetBits bits;
    bits.make();
    EXPECT_FALSE(bits[0xFFFF]);
    bits.set(0xFFFF, false);  // nothing held: stays clear
    bits.set(3, true);
    bits.set(40000, true);
    bits.set_range(0xFFC0, 0x10000);
    for (std::uint32_t x = 0; x < dsx::OffsetBits::kBits; ++x)
        ASSERT_EQ(bits[x], x == 3 || x == 40000 || x >= 0xFFC0) << x;
    bits.make();  // made again: all clear
    EXPECT_FALSE(bits[3]);
    EXPECT_FALSE(bits[0xFFFF]);
}

// A set moved away takes its marks along; the one moved from reads clear
// and can be marked again.
TEST(OffsetBits, MovedFromReadsClear) {
    dsx::OffsetBits bits;
    bits.make();
    bits.set_range(100, 5000);
    dsx::OffsetBits moved(std::move(bits));
    EXPECT_TRUE(moved[100] && moved[4999]);
    EXPECT_FALSE(bits[100] || bits[4999]);  // NOLINT(bugprone-use-after-move)
    dsx::OffsetBits assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned[4999]);
    EXPECT_FALSE(moved[4999]);  // NOLINT(bugprone-use-after-move)
    moved.set(7, true);
    EXPECT_TRUE(moved[7]);
}

}  // namespace

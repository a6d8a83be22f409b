// The listing writer's own buffering: text that fills its block many times
// over, and a line far longer than the room the block keeps, reach the
// listing whole, with the tab stops their columns give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data_context.h"
#include "dsx/file.h"
#include "dsx/output.h"

namespace {

using namespace datatest;

// ".ASM" puts the code field at column 16: two tabs from a short start.
TEST(ListingWriter, LinesAcrossManyBlocksArriveWholeAndInOrder) {
    setup_data(3, 0x10);
    std::string want;
    for (int i = 0; i < 30000; ++i) {
        const std::string n = std::to_string(i);
        dsx::output_text("ab");
        dsx::seekcodefield();
        dsx::output_text(n);
        dsx::outputnl();
        want += "ab\t\t" + n + "\r\n";
    }
    ASSERT_GT(want.size(), 3 * dsx::kOutBlock);
    EXPECT_EQ(captured(), want);
}

// A listing file takes the text in whole blocks, the rest of each moved to
// the block's start: lines that cross every block's end, and a line longer
// than a block, reach the file whole and in order, the last piece with it.
TEST(ListingWriter, AListingFileGetsEveryBlockAndTheRestWhole) {
    setup_data(3, 0x10);
    kvtest::TempDir dir;
    const std::string path = dir.file("t.asm");
    dsx::set_out_file(path);
    std::string want;
    const auto line = [&](const std::string& text) {
        dsx::output_text("ab");
        dsx::seekcodefield();
        for (std::size_t at = 0; at < text.size(); at += 200) dsx::output_text(text.substr(at, 200));
        dsx::outputnl();
        want += "ab\t\t" + text + "\r\n";
    };
    for (int i = 0; i < 20000; ++i) line(std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'c'));
    line(std::string(dsx::kOutBlock + 5000, 'L'));
    for (int i = 0; i < 5000; ++i) line(std::to_string(i));
    dsx::output_close();
    ASSERT_GT(want.size(), 8 * dsx::kOutBlock);
    const kvtest::Bytes got = kvtest::read_file(path);
    EXPECT_EQ(std::string(got.begin(), got.end()), want);
}

// The column is counted in 16 bits: after 131,075 characters it is 3, so
// the code field is two tabs away; past the code field a stop is one tab.
TEST(ListingWriter, AVeryLongLineKeepsItsColumnAcrossTheBlocksItFills) {
    setup_data(3, 0x10);
    const std::string piece(200, 'a');
    constexpr std::size_t kLength = 2 * 65536 + 3;
    static_assert(kLength > dsx::kOutRoom);
    std::string line;
    while (line.size() + piece.size() <= kLength) {
        dsx::output_text(piece);
        line += piece;
    }
    const std::string rest(kLength - line.size(), 'b');
    dsx::output_text(rest);
    line += rest;
    dsx::seekcodefield();
    dsx::output_text("x");
    dsx::seekcodefield();
    dsx::output_text("y");
    dsx::outputnl();
    EXPECT_EQ(captured(), line + "\t\tx\ty\r\n");
}

// An instruction's hex column comes from a form worked out once per layout;
// every layout, the first time and again, reads as the general writer
// writes it, those too long for a form included.
TEST(ListingWriter, InstructionHexColumnsReadAsTheLayoutSays) {
    setup_data(3, 0x100, dsx::OUT_LST);
    poke(0x20, hex("B8 34 12 9A 78 56 34 12 CD 21 EA 00 01 02 03 04"));
    const dsx::num at = dsx::num::make(kSeg, 0x20);
    const char* const layouts[] = {
        "", "x", "x ", "x X ", "x d ", "x:x x ", "x/ x ", "XXXXXXX", "XXXXXXXX", "xxxxxxxxxxxxxxxx",
        "x x x x x x x x x ", "ddd", "dddd",
    };
    for (int round = 0; round < 2; ++round) {
        for (const char* layout : layouts) {
            SCOPED_TRACE(layout);
            char frmt[dsx::kFrmtSize];
            std::memset(frmt, '?', sizeof frmt);  // what lies past the layout counts for nothing
            std::memcpy(frmt, layout, std::strlen(layout));
            dsx::outputx(at, layout);
            const std::string want = captured();
            dsx::outputx_frmt(at, frmt, std::strlen(layout));
            EXPECT_EQ(captured(), want);
        }
    }
    const char frmt[dsx::kFrmtSize] = "x X ";
    dsx::outputx_frmt(at, frmt, 4);
    EXPECT_EQ(captured(), "B8 1234 ");
}

}  // namespace

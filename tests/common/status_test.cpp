// The status window, message line and fatal end, checked cell by cell on the
// memory console.
#include <gtest/gtest.h>

#include "common/console.h"
#include "common/hostexit.h"
#include "common/status.h"

namespace {

// Draws the status screens on the memory console and compares them cell by cell with expected
// pictures. The pictures are UTF-8 text, put together with rep because a box character takes
// several bytes there and std::string(n, c) can't repeat it; shown turns the CP437 cells of the
// grid into the same form. There is no fixture, so each test opens its own console first, which
// also clears what an earlier test left. Where the run is to end, the tests expect a ProgramExit
// exception.
std::string rep(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A grid row as UTF-8, from `col`, `len` cells.
std::string shown(int row, int col, int len) {
    std::string out;
    for (int c = col; c < col + len; ++c) out += kv::cp437_to_utf8(kv::con_cell(c, row).ch);
    return out;
}

const std::string B = "█", U = "▀";

TEST(StatusWindow, FrameOfDsxRunAlone) {
    kv::console_open(kv::ConsoleKind::Memory, false);
    kv::Draw_frame();
    // The title has 20 cells, as many as the rules above and below it, and its row adds up to 1 +
    // 23 + 1 + 20 + 1 + 31 + 1 = 78.
    const std::string title = " KORVEX Version 1.0 ";
    const std::string side = "║" + std::string(76, ' ') + "║";
    EXPECT_EQ(shown(1, 1, 46), std::string(24, ' ') + "╔" + rep("═", 20) + "╗");
    EXPECT_EQ(shown(2, 1, 78), "╔" + rep("═", 23) + "╣" + title + "╠" + rep("═", 31) + "╗");
    EXPECT_EQ(shown(3, 1, 78), "║" + std::string(23, ' ') + "╚" + rep("═", 20) + "╝" + std::string(31, ' ') + "║");
    for (int row = 4; row <= 21; ++row) EXPECT_EQ(shown(row, 1, 78), side) << row;
    EXPECT_EQ(shown(22, 1, 78), "╠" + rep("═", 28) + " Message window " + rep("═", 32) + "╣");
    EXPECT_EQ(shown(23, 1, 78), side);
    EXPECT_EQ(shown(24, 1, 78), side);
    EXPECT_EQ(shown(25, 1, 78), "╚" + rep("═", 76) + "╝");
    EXPECT_EQ(kv::con_cell(26, 2).ch, 0x20);  // the title starts in column 26
    EXPECT_EQ(kv::con_cell(1, 10).attr & kv::kAttrHigh, 0);  // low intensity
}

struct BoxCase {
    kv::Program program;
    std::vector<std::string> rows;
};

// Pads text to 45 cells between two side characters, 47 in all. The padding is worked out from
// bytes, so text must be plain ASCII and at most 45 long; beyond that the unsigned subtraction
// wraps and std::string throws.
std::string line(const std::string& side, const std::string& text) {
    return side + text + std::string(45 - text.size(), ' ') + side;
}

// Gives the 14 rows of each program's box from top to bottom. Long runs are built with rep or line
// and the rest is drawn out; either way a row must come to 47 cells, as the first does with 15 +
// 16 + 16.
std::vector<BoxCase> boxes() {
    const std::string blank = line(B, "");
    const std::string dblank = line("║", "");
    return {
        {kv::Program::Dsx,
         {std::string(15, ' ') + "╒" + rep("═", 14) + "╕" + std::string(16, ' '),
          B + rep(U, 14) + "│DISASSEMBLING │" + rep(U, 15) + B,
          B + std::string(14, ' ') + "╘" + rep("═", 14) + "╛" + std::string(15, ' ') + B,
          "█              Phase :DSX                     █",
          "█              Pass  :                        █",
          blank,
          "█         Current segment    :                █",
          "█         Current procedure  :                █",
          blank,
          "█       Percentage processed    :             █",
          "█       Segments processed      :             █",
          blank, blank, rep(U, 47)}},
        {kv::Program::Prx,
         {std::string(15, ' ') + "╒" + rep("═", 14) + "╕" + std::string(16, ' '),
          B + rep(U, 14) + "│DECOMPILATION │" + rep(U, 15) + B,
          B + std::string(14, ' ') + "╘" + rep("═", 14) + "╛" + std::string(15, ' ') + B,
          blank,
          "█               Phase : PRX                   █",
          blank,
          "█      Lines processed      :                 █",
          blank,
          "█      Procedures processed :                 █",
          blank,
          "█      Percentage processed :                 █",
          blank, blank, rep(U, 47)}},
        {kv::Program::Trx,
         {"               ╔═════════════╗                 ",
          "╔══════════════║DECOMPILATION║════════════════╗",
          "║              ╚═════════════╝                ║",
          "║            Phase :                          ║",
          "║            Pass  :                          ║",
          dblank,
          "║    Total number of procedures :             ║",
          "║    Total number of variables  :             ║",
          dblank,
          "║    Current procedure    :                   ║",
          "║    Current action       :                   ║",
          "║    Procedures processed       :             ║",
          dblank,
          "╚" + rep("═", 45) + "╝"}},
    };
}

TEST(StatusWindow, ProgressBoxes) {
    for (const auto& c : boxes()) {
        SCOPED_TRACE(static_cast<int>(c.program));
        kv::console_open(kv::ConsoleKind::Memory, false);
        // Set high beforehand to show two things: the box is drawn low all the same, and Draw_box
        // puts the high setting back, which the x written at the end proves.
        kv::con_highvideo();
        kv::Draw_box(c.program);
        ASSERT_EQ(c.rows.size(), 14u);
        // The box covers rows 7 to 20 and columns 15 to 61, so columns 14 and 62 are its nearest
        // neighbours in the checks that follow.
        for (int i = 0; i < 14; ++i) EXPECT_EQ(shown(7 + i, 15, 47), c.rows[i]) << "row " << i + 1;
        EXPECT_EQ(kv::con_cell(14, 7).ch, ' ');  // nothing left of the box
        EXPECT_EQ(kv::con_cell(62, 8).ch, ' ');  // nor right of it
        EXPECT_EQ(kv::con_cell(15, 8).attr & kv::kAttrHigh, 0);  // drawn low
        kv::con_cputs("x");
        EXPECT_EQ(kv::con_cell(kv::con_wherex() - 1, kv::con_wherey()).attr & kv::kAttrHigh, kv::kAttrHigh);
    }
}

TEST(StatusWindow, MessageLine) {
    kv::console_open(kv::ConsoleKind::Memory, false);
    // Filled with marks to show how far the blanking goes: columns 2 to 77 are cleared, while 1
    // and 78 to 80 keep their #.
    kv::con_puts_at(1, 23, std::string(80, '#'));
    kv::con_highvideo();
    // The newline in the label moves on to column 2 of row 24, unlike in con_puts_at, which stores
    // it as a cell. The text follows the label directly, so it begins in column 5.
    kv::Msg_print("MESSAGE\n : ", "text");
    EXPECT_EQ(kv::con_row_text(23, 1, 10), "#MESSAGE  ");
    EXPECT_EQ(kv::con_row_text(24, 1, 10), "  : text  ");
    EXPECT_EQ(kv::con_row_text(23, 78, 3), "###");  // 76 cells blanked, not more
    EXPECT_EQ(kv::con_cell(2, 23).attr & kv::kAttrHigh, kv::kAttrHigh);  // label in high intensity
    EXPECT_EQ(kv::con_cell(5, 24).attr & kv::kAttrHigh, 0);              // text in low
}

TEST(StatusWindow, FatalWaitsForExactlyOneKey) {
    kv::console_open(kv::ConsoleKind::Memory, false);
    kv::mem_push_keys({kv::key::F1, 'x'});
    try {
        kv::fatal_report("FATAL ERROR: ", "Can't open 'a.exe'", true);
        FAIL() << "fatal_report returned";
    } catch (const kv::ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(e.message, "FATAL ERROR: Can't open 'a.exe'");
    }
    EXPECT_EQ(kv::mem_keys_read(), 1);
    EXPECT_EQ(kv::mem_keys_left(), 1u);
    EXPECT_EQ(kv::con_row_text(23, 2, 31), "FATAL ERROR: Can't open 'a.exe'");
}

TEST(StatusWindow, HeadlessFatalDoesNotWaitAndWritesTheLine) {
    kv::console_open(kv::ConsoleKind::Headless, false);
    testing::internal::CaptureStderr();
    // The 300 characters go over the limit of format_message, so its fixed replacement text is
    // what reaches stderr.
    EXPECT_THROW(kv::fatal_report("INTERNAL ERROR: ", kv::format_message("%s", std::string(300, 'z')), false),
                 kv::ProgramExit);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "INTERNAL ERROR: too long error message\n");
    kv::console_close();
}

TEST(StatusWindow, EscEndsOtherKeysAreDropped) {
    kv::console_open(kv::ConsoleKind::Memory, false);
    kv::mem_push_keys({'a', kv::key::F2, kv::key::Esc, 'b'});
    // Each call takes one key: a and F2 are dropped by the first two, the third meets Esc and
    // throws, and b stays queued.
    kv::check_kbd();
    kv::check_kbd();
    try {
        kv::check_kbd();
        FAIL() << "ESC did not end the run";
    } catch (const kv::ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(e.message, "");
    }
    EXPECT_EQ(kv::mem_keys_left(), 1u);
}

}  // namespace

// Console tests: drawing on the grid, the memory and headless backends,
// terminal key decoding and the CP437 mappings. The terminal backend itself
// needs a real terminal and is exercised outside this suite.
#include "common/console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>

namespace kv {
namespace {

// Drives the console functions and reads the result back from the character grid. The fixture
// opens a fresh memory console for each test and closes it afterwards, because grid, cursor,
// attribute and key queue are shared by all calls. Tests draw through the con_ calls and check
// with con_cell, which takes the column first, or con_row_text, which takes the row first; keys go
// in through mem_push_keys and come out through kbd_get or kbd_poll. The key decoder and the CP437
// mappings are checked directly against tables.
class ConsoleTest : public testing::Test {
protected:
    void SetUp() override { console_open(ConsoleKind::Memory, false); }
    void TearDown() override { console_close(); }
};

std::string cp437(std::initializer_list<unsigned char> codes) { return std::string(codes.begin(), codes.end()); }

TEST_F(ConsoleTest, TextGoesAtTheCursorWithTheCurrentAttribute) {
    con_gotoxy(10, 3);
    con_highvideo();
    con_cputs("AB");
    con_lowvideo();
    // Reverse is a bit of its own: with low video it is the cell's only attribute bit, and the
    // later con_highvideo adds to it without clearing it.
    con_reverse(true);
    con_putch(0xDB);
    con_highvideo();
    con_putch('x');
    con_reverse(false);
    con_putch('y');

    EXPECT_EQ(con_row_text(3, 9, 6), " AB" + cp437({0xDB}) + "xy");
    EXPECT_EQ(con_cell(10, 3).attr, kAttrHigh);
    EXPECT_EQ(con_cell(11, 3).attr, kAttrHigh);
    EXPECT_EQ(con_cell(12, 3).attr, kAttrReverse);
    EXPECT_EQ(con_cell(13, 3).attr, kAttrHigh | kAttrReverse);
    EXPECT_EQ(con_cell(14, 3).attr, kAttrHigh);
    EXPECT_EQ(con_cell(9, 3), Cell{});
    EXPECT_EQ(con_wherex(), 15);
    EXPECT_EQ(con_wherey(), 3);
}

TEST_F(ConsoleTest, NewlineIsAnOrdinaryCell) {
    con_puts_at(1, 1, "a\nb");
    EXPECT_EQ(con_row_text(1, 1, 3), "a\nb");
    EXPECT_EQ(con_row_text(2, 1, 3), "   ");
}

TEST_F(ConsoleTest, TextPastColumn80IsCutNotWrapped) {
    con_puts_at(75, 4, "0123456789");
    // The first text already ran over the edge, so nothing of this one appears, either in row 4 or
    // at the start of row 5.
    con_cputs("more");
    EXPECT_EQ(con_row_text(4, 73), "  012345");
    EXPECT_EQ(con_row_text(5), std::string(kScreenCols, ' '));
    EXPECT_EQ(con_wherey(), 4);

    con_puts_at(80, 25, "QR");
    EXPECT_EQ(con_row_text(25, 79), " Q");
}

TEST_F(ConsoleTest, PositionsOffTheGridAreClamped) {
    struct Case {
        // Column and row are clamped separately: -5,3 becomes 1,3 and 81,26 becomes 80,25.
        int col, row, want_col, want_row;
    } cases[] = {
        {0, 0, 1, 1}, {-5, 3, 1, 3}, {81, 26, 80, 25}, {1000, -1, 80, 1}, {40, 12, 40, 12},
    };
    for (const Case& c : cases) {
        con_gotoxy(c.col, c.row);
        EXPECT_EQ(con_wherex(), c.want_col) << c.col << "," << c.row;
        EXPECT_EQ(con_wherey(), c.want_row) << c.col << "," << c.row;
    }
    con_puts_at(0, 0, "Z");
    EXPECT_EQ(con_cell(1, 1).ch, 'Z');
}

TEST_F(ConsoleTest, ReadingOffTheGridIsSafe) {
    con_puts_at(1, 1, "abc");
    con_puts_at(79, 2, "yz");
    EXPECT_EQ(con_cell(0, 1), Cell{});
    EXPECT_EQ(con_cell(81, 1), Cell{});
    EXPECT_EQ(con_cell(1, 26), Cell{});
    EXPECT_EQ(con_row_text(0), "");
    EXPECT_EQ(con_row_text(26), "");
    // Cells off the grid add nothing, not even a blank: columns -1, 0, 1 and 2 are asked for, and
    // a and b come back.
    EXPECT_EQ(con_row_text(1, -1, 4), "ab");
    EXPECT_EQ(con_row_text(2, 79, 10), "yz");
    EXPECT_EQ(con_row_text(1, 1, 0), "");
    EXPECT_EQ(con_row_text(1, 1, -3), "");
}

TEST_F(ConsoleTest, ClrscrBlanksWithTheCurrentAttributeAndHomes) {
    con_puts_at(5, 5, "text");
    con_reverse(true);
    con_gotoxy(40, 20);
    con_clrscr();
    for (int row = 1; row <= kScreenRows; ++row)
        for (int col = 1; col <= kScreenCols; ++col)
            ASSERT_EQ(con_cell(col, row), (Cell{' ', kAttrReverse})) << col << "," << row;
    EXPECT_EQ(con_wherex(), 1);
    EXPECT_EQ(con_wherey(), 1);
}

// Fills every row with a distinct pattern, alternating attributes by row.
void fill_pattern() {
    for (int row = 1; row <= kScreenRows; ++row) {
        if (row % 2) con_highvideo(); else con_lowvideo();
        std::string text;
        // Letters repeat along a diagonal, (4,2) and (3,3) both being 'G', but the attribute
        // alternates by row, so a copy shifted by one cell still differs from its source.
        for (int col = 1; col <= kScreenCols; ++col) text.push_back(static_cast<char>('A' + (row + col) % 26));
        con_puts_at(1, row, text);
    }
}

TEST_F(ConsoleTest, SaveAndRestoreCopyTheInclusiveRectangle) {
    fill_pattern();
    const std::string row3 = con_row_text(3);
    // Left, top, right, bottom, with the edges included: columns 3 to 6 by rows 2 to 4 are 4 x 3 =
    // 12 cells, stored row by row, so cells[4] is column 3 of row 3.
    const ScreenRect saved = con_save(3, 2, 6, 4);
    EXPECT_EQ(saved.cells.size(), 12u);
    EXPECT_EQ(saved.cells[4], con_cell(3, 3));

    // fill_pattern ends on row 25, an odd one, and so leaves high video on; without this call the
    // cleared cells would not equal Cell{} below.
    con_lowvideo();
    con_clrscr();
    con_restore(saved);
    // The loops go one cell beyond the rectangle on each side, to catch a restore that writes too
    // far.
    for (int row = 1; row <= 5; ++row)
        for (int col = 2; col <= 7; ++col) {
            const bool inside = row >= 2 && row <= 4 && col >= 3 && col <= 6;
            const Cell want = inside ? saved.cells[(row - 2) * 4 + (col - 3)] : Cell{};
            EXPECT_EQ(con_cell(col, row), want) << col << "," << row;
        }
    EXPECT_EQ(con_row_text(3, 3, 4), row3.substr(2, 4));
    EXPECT_EQ(con_cell(3, 3).attr, kAttrHigh);
}

TEST_F(ConsoleTest, SaveClampsAndRestoreSkipsWhatIsNotThere) {
    fill_pattern();
    // Clamped to 80 and 25, the rectangle keeps columns 78 to 80 of two rows, 6 cells.
    const ScreenRect corner = con_save(78, 24, 90, 30);
    EXPECT_EQ(corner.right, kScreenCols);
    EXPECT_EQ(corner.bottom, kScreenRows);
    EXPECT_EQ(corner.cells.size(), 6u);

    con_clrscr();
    // Half off the grid, and one cell short of the rectangle.
    const ScreenRect odd{79, 1, 82, 2, {{'a', kAttrLow}, {'b', kAttrLow}, {'c', kAttrLow}, {'d', kAttrLow},
                                        {'e', kAttrLow}, {'f', kAttrLow}, {'g', kAttrLow}}};
    // The row width stays 4 although only columns 79 and 80 exist: c and d are skipped and row 2
    // begins with e. g falls in column 81, and the missing eighth cell would be in column 82.
    con_restore(odd);
    EXPECT_EQ(con_row_text(1, 79), "ab");
    EXPECT_EQ(con_row_text(2, 79), "ef");
    con_restore(ScreenRect{});
    EXPECT_EQ(con_row_text(3), std::string(kScreenCols, ' '));
}

TEST_F(ConsoleTest, OpenStartsAfresh) {
    con_highvideo();
    con_reverse(true);
    con_puts_at(30, 10, "old");
    mem_push_keys({'a', 'b'});
    // Takes one key, so that both the queue and the count of keys read are non-zero before the
    // console is opened again.
    kbd_get();

    console_open(ConsoleKind::Memory, false);
    EXPECT_EQ(con_row_text(10), std::string(kScreenCols, ' '));
    EXPECT_EQ(con_wherex(), 1);
    EXPECT_EQ(con_wherey(), 1);
    EXPECT_EQ(mem_keys_left(), 0u);
    EXPECT_EQ(mem_keys_read(), 0);
    con_putch('n');
    EXPECT_EQ(con_cell(1, 1), (Cell{'n', kAttrLow}));
}

TEST_F(ConsoleTest, MemoryKeysComeInOrderAndAreCounted) {
    EXPECT_FALSE(kbd_hit());
    // An empty queue gives 0 at once, and this isn't counted: the total at the end is 3, for the
    // three queued keys.
    EXPECT_EQ(kbd_get(), 0);

    mem_push_keys({key::F1, 'a'});
    mem_push_keys({key::Esc});
    EXPECT_TRUE(kbd_hit());
    EXPECT_EQ(kbd_get(), key::F1);
    EXPECT_EQ(mem_keys_read(), 1);
    EXPECT_EQ(mem_keys_left(), 2u);
    // The poll takes a queued key on every call, so tests are deterministic.
    EXPECT_EQ(kbd_poll(), 'a');
    EXPECT_EQ(kbd_poll(), key::Esc);
    EXPECT_EQ(kbd_poll(), 0);
    EXPECT_FALSE(kbd_hit());
    EXPECT_EQ(kbd_get(), 0);
    EXPECT_EQ(mem_keys_read(), 3);
    EXPECT_EQ(mem_keys_left(), 0u);
}

TEST_F(ConsoleTest, MemoryMessageLineStaysOffStderr) {
    testing::internal::CaptureStderr();
    con_message_line("Label: ", "text");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ConsoleTest, HeadlessSendsMessageLinesToStderrAndSeesNoKeys) {
    console_open(ConsoleKind::Headless, false);
    EXPECT_EQ(console_kind(), ConsoleKind::Headless);
    testing::internal::CaptureStderr();
    con_message_line("Error: ", "file not found");
    con_message_line("", "second");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: file not found\nsecond\n");

    mem_push_keys({key::Esc});
    EXPECT_FALSE(kbd_hit());
    EXPECT_EQ(kbd_get(), 0);
    int polled = 0;
    for (int i = 0; i < 5000; ++i) polled |= kbd_poll();
    EXPECT_EQ(polled, 0);
    EXPECT_EQ(mem_keys_read(), 0);

    con_puts_at(2, 2, "kept");
    con_flush();
    EXPECT_EQ(con_row_text(2, 2, 4), "kept");
}

TEST_F(ConsoleTest, CloseIsSafeTwice) {
    EXPECT_EQ(console_kind(), ConsoleKind::Memory);
    console_close();
    console_close();
    EXPECT_EQ(console_kind(), ConsoleKind::Headless);
}

TEST_F(ConsoleTest, BreakKeepsItsDefaultOffTheTerminal) {
    // Starts from an ignored SIGINT, so the default found below can only come from
    // install_break_rule.
    std::signal(SIGINT, SIG_IGN);
    install_break_rule();
    struct sigaction now{};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// One decoder case. code is -1 for bytes that give no key; partial tells whether further bytes
// could still complete one, so ESC [ 1 is -1 with partial true, and ESC [ 99 ~ is -1 with partial
// false.
struct KeyCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::string_view seq;
    int code;
    bool partial;
};

class DecodeKeyTest : public testing::TestWithParam<KeyCase> {
protected:
    // Only the built-in sequences: no terminal entry is loaded.
    void SetUp() override { console_open(ConsoleKind::Memory, false); }
};

TEST_P(DecodeKeyTest, Decodes) {
    const KeyCase& c = GetParam();
    // Preset to the wrong answer, so a decoder that doesn't write partial fails the check.
    bool partial = !c.partial;
    EXPECT_EQ(decode_key_sequence(c.seq, &partial), c.code);
    EXPECT_EQ(partial, c.partial);
    EXPECT_EQ(decode_key_sequence(c.seq, nullptr), c.code);
}

// A lone ESC is also the first byte of longer sequences, so the decoder reports it as partial
// instead of as key::Esc. A byte after a complete sequence, as in ESC [ A ~, makes the whole
// undecodable.
INSTANTIATE_TEST_SUITE_P(
    Keys, DecodeKeyTest,
    testing::Values(
        KeyCase{"F1_ss3", "\x1bOP", key::F1, false}, KeyCase{"F1_csi", "\x1b[11~", key::F1, false},
        KeyCase{"F4_ss3", "\x1bOS", key::F4, false}, KeyCase{"F5", "\x1b[15~", key::F5, false},
        KeyCase{"F6", "\x1b[17~", key::F6, false}, KeyCase{"F10", "\x1b[21~", key::F10, false},
        KeyCase{"Up_csi", "\x1b[A", key::Up, false}, KeyCase{"Up_ss3", "\x1bOA", key::Up, false},
        KeyCase{"Down_csi", "\x1b[B", key::Down, false}, KeyCase{"Down_ss3", "\x1bOB", key::Down, false},
        KeyCase{"Right_csi", "\x1b[C", key::Right, false}, KeyCase{"Left_ss3", "\x1bOD", key::Left, false},
        KeyCase{"Home_csi", "\x1b[H", key::Home, false}, KeyCase{"Home_tilde", "\x1b[1~", key::Home, false},
        KeyCase{"End_csi", "\x1b[F", key::End, false}, KeyCase{"End_tilde", "\x1b[4~", key::End, false},
        KeyCase{"PgUp", "\x1b[5~", key::PgUp, false}, KeyCase{"PgDn", "\x1b[6~", key::PgDn, false},
        KeyCase{"Ins", "\x1b[2~", key::Ins, false}, KeyCase{"Del", "\x1b[3~", key::Del, false},
        KeyCase{"ShiftTab", "\x1b[Z", key::ShiftTab, false},
        KeyCase{"Backspace_del", "\x7f", key::Backspace, false},
        KeyCase{"Backspace_bs", "\b", key::Backspace, false}, KeyCase{"Enter_cr", "\r", key::Enter, false},
        KeyCase{"Enter_lf", "\n", key::Enter, false}, KeyCase{"Tab", "\t", key::Tab, false},
        KeyCase{"Letter", "q", 'q', false},
        KeyCase{"Esc_alone", "\x1b", -1, true}, KeyCase{"Csi_prefix", "\x1b[", -1, true},
        KeyCase{"Ss3_prefix", "\x1bO", -1, true}, KeyCase{"Tilde_prefix", "\x1b[1", -1, true},
        KeyCase{"F5_prefix", "\x1b[15", -1, true}, KeyCase{"Unknown_tilde", "\x1b[99~", -1, false},
        KeyCase{"Unknown_csi", "\x1b[A~", -1, false}, KeyCase{"Alt_key", "\x1bx", -1, false},
        KeyCase{"CtrlC_dropped", "\x03", -1, false}, KeyCase{"Two_letters", "ab", -1, false}),
    [](const testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

// F1..F10 in the "ESC [ n ~" form (n skips 16), F1..F4 also as "ESC O P..S".
TEST_F(ConsoleTest, FunctionKeysInOrder) {
    const int tilde[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21};
    for (int i = 0; i < 10; ++i) {
        // The codes of the function keys lie 0x100 apart: F6 is F1 + 0x500 and comes from 17, the
        // entry after the skipped 16.
        const int want = key::F1 + i * 0x100;
        EXPECT_EQ(decode_key_sequence("\x1b[" + std::to_string(tilde[i]) + "~", nullptr), want) << i + 1;
        if (i < 4) {
            EXPECT_EQ(decode_key_sequence(std::string("\x1bO") + char('P' + i), nullptr), want) << i + 1;
        }
    }
}

TEST(Cp437Test, BoxBlockAndLetterCharacters) {
    // The ASCII fallback goes by shape: corners and junctions become +, lines - or |, blocks and
    // shades #, and letters and signs ?.
    struct Case {
        std::uint8_t ch;
        const char* utf8;
        char ascii;
    } cases[] = {
        {0xC9, "╔", '+'}, {0xCD, "═", '-'}, {0xBB, "╗", '+'}, {0xBA, "║", '|'}, {0xC8, "╚", '+'},
        {0xBC, "╝", '+'}, {0xCC, "╠", '+'}, {0xB9, "╣", '+'}, {0xD5, "╒", '+'}, {0xB8, "╕", '+'},
        {0xD4, "╘", '+'}, {0xBE, "╛", '+'}, {0xB3, "│", '|'}, {0xC4, "─", '-'}, {0xDA, "┌", '+'},
        {0xC5, "┼", '+'}, {0xDB, "█", '#'}, {0xDF, "▀", '#'}, {0xDC, "▄", '#'}, {0xB0, "░", '#'},
        {0xB1, "▒", '#'}, {0xB2, "▓", '#'}, {0x80, "Ç", '?'}, {0x9B, "¢", '?'}, {0xA8, "¿", '?'},
        {0xE1, "ß", '?'}, {0xE3, "π", '?'}, {0xF1, "±", '?'}, {0x9E, "₧", '?'},
    };
    for (const Case& c : cases) {
        // int{} makes a failure print the code as a number; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(cp437_to_utf8(c.ch), c.utf8) << int{c.ch};
        EXPECT_EQ(cp437_to_ascii(c.ch), c.ascii) << int{c.ch};
    }
}

TEST(Cp437Test, PrintableAsciiIsItself) {
    for (int ch = 0x20; ch <= 0x7E; ++ch) {
        EXPECT_EQ(cp437_to_utf8(static_cast<std::uint8_t>(ch)), std::string(1, static_cast<char>(ch)));
        EXPECT_EQ(cp437_to_ascii(static_cast<std::uint8_t>(ch)), static_cast<char>(ch));
    }
}

// Whatever the grid holds, the terminal receives no control bytes, and the
// upper half maps to 128 different non-ASCII characters.
TEST(Cp437Test, EveryCodeIsSafeToShow) {
    std::set<std::string> upper;
    // Counts in int, because a std::uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int ch = 0; ch <= 0xFF; ++ch) {
        const auto code = static_cast<std::uint8_t>(ch);
        const std::string utf8 = cp437_to_utf8(code);
        ASSERT_FALSE(utf8.empty()) << ch;
        for (char b : utf8) EXPECT_TRUE(static_cast<unsigned char>(b) >= 0x20 && b != 0x7F) << ch;
        const char ascii = cp437_to_ascii(code);
        EXPECT_TRUE(ascii >= 0x20 && ascii <= 0x7E) << ch;
        if (ch >= 0x80) {
            // 0xC2 is the lowest lead byte of valid multi-byte UTF-8, so this rules out ASCII and
            // a stray continuation byte at the start.
            EXPECT_GE(static_cast<unsigned char>(utf8[0]), 0xC2) << ch;
            upper.insert(utf8);
        }
    }
    EXPECT_EQ(upper.size(), 128u);
}

}  // namespace
}  // namespace kv

// The shell's form on the memory console with scripted keys: the screens
// and menu tables, moving between entries, the field editor, number
// bounds, toggles, the option dialogs and the help pages.
#include "shelltest.h"

#include "common/hostexit.h"

namespace {

using namespace kvshell;
using kvshelltest::ShellTest;
namespace key = kv::key;

class MenuTest : public ShellTest {};

TEST_F(MenuTest, MainScreenShowsLabelsFieldsAndTheFirstHelp) {
    // False means that the keys ran out: the menu was still open and waiting, so its screen is
    // there to be examined.
    ASSERT_FALSE(run_menu());  // drawn, then waiting for a key
    struct Text {
        // The column comes first here, as in the screen's own coordinates, while row() takes the
        // row first.
        int col, row;
        std::string text;
    } expected[] = {
        {25, 2, "\xB9 KORVEX Version 1.0 \xCC"},
        {8, 4, "Input     file name     :"},
        {8, 6, "Assembler file name     :"},
        {8, 8, "Pseudo-C  file name     :"},
        {8, 10, "Editor call             :"},
        {27, 12, "Disassembler options"},
        {27, 14, "Cvt-translator options"},
        {33, 16, "Help (F1)"},
        {30, 18, "OS shell  (F9)"},
        {33, 20, "Go!  (F10)"},
        {30, 22, " Message window "},
        {2, 23, " Enter the name of the input file. "},
        {2, 24, " The default extensions are \".EXE\" and \".COM\""},
        {5, 25, " Press ESC to break "},
    };
    for (const Text& t : expected)
        EXPECT_EQ(row(t.row, t.col, static_cast<int>(t.text.size())), t.text) << "row " << t.row;
    // The current entry is reversed over its whole width, the others not.
    EXPECT_EQ(kv::con_cell(35, 4).attr & kv::kAttrReverse, kv::kAttrReverse);
    // The field starts at column 35 and is 41 wide, so column 75 is its last place.
    EXPECT_EQ(kv::con_cell(75, 4).attr & kv::kAttrReverse, kv::kAttrReverse);
    EXPECT_EQ(kv::con_cell(35, 6).attr & kv::kAttrReverse, 0);
    EXPECT_EQ(kv::con_cell(27, 12).attr & kv::kAttrReverse, 0);
}

TEST_F(MenuTest, MenuTablesMatchTheScreens) {
    // Other tests pick entries by index: 0 is the input file, 3 the editor call, 4 and 5 the
    // option dialogs, 6 the help and 8 Go. A new entry in between would shift them.
    ASSERT_EQ(sh.Main_menu.size(), 9u);
    ASSERT_EQ(sh.Assembler_options.size(), 6u);
    ASSERT_EQ(sh.TRX_options.size(), 1u);
    // Every field of a dialog lies on its ":   value" column of the dialog text.
    const auto rows = disasm_dialog_rows();
    ASSERT_EQ(rows.size(), 15u);
    for (const auto& r : rows) EXPECT_EQ(r.size(), 57u);
    EXPECT_EQ(rows[3].substr(50, 1), "4");   // passes at column 60, row 10
    EXPECT_EQ(rows[13].substr(17, 7), "DEFAULT");  // header at column 27, row 20
    const auto trx = trx_dialog_rows();
    ASSERT_EQ(trx.size(), 8u);
    EXPECT_EQ(trx[4].substr(38, 3), "Off");  // toggle at column 53, row 14
    for (int page : {0, 1}) {
        const auto help = help_page_rows(page);
        ASSERT_EQ(help.size(), 19u);
        // The pages need the same size, because one is drawn over the other without the screen
        // beneath being restored in between.
        for (const auto& r : help) EXPECT_EQ(r.size(), 47u);
    }
}

// Where the cursor ends up is read from the help line in the message window, which differs from
// entry to entry.
struct MoveCase {
    const char* name;
    int from;
    std::vector<int> keys;
    const char* help;  // the first help line of the entry reached
};

// Up and Down wrap around at the ends, while PgUp and PgDn go straight to the first and the last
// entry.
TEST_F(MenuTest, CursorKeysWalkAroundTheEntries) {
    const MoveCase cases[] = {
        {"up from the first is the last", 0, {key::Up}, " Start processing."},
        {"down from the last is the first", 8, {key::Down}, " Enter the name of the input file. "},
        {"down twice", 0, {key::Down, key::Down}, " This field is optional. If the name is absent, only a disassembler"},
        {"page down", 0, {key::PgDn}, " Start processing."},
        {"page up", 5, {key::PgUp}, " Enter the name of the input file. "},
        {"a letter on an action item is ignored", 6, {'x'}, " System help."},
        {"enter on a text field does nothing", 1, {key::Enter}, " This field is optional. If the name is absent, an assembler file"},
    };
    for (const MoveCase& c : cases) {
        kv::console_open(kv::ConsoleKind::Memory, false);
        keys(c.keys);
        // Queued behind the case's own keys, Esc closes the menu, and the help line of the entry
        // reached stays on the screen.
        keys({key::Esc});
        ASSERT_TRUE(run_menu(c.from)) << c.name;
        EXPECT_EQ(row(23, 2, static_cast<int>(std::string(c.help).size())), c.help) << c.name;
    }
}

// One run of the field editor. len is the width on the screen, and fixed also limits the text to
// that width; returned is the key that ended the edit, or 0 after Esc.
struct EditCase {
    const char* name;
    std::string text;
    int len;
    bool fixed;
    int ins_mode;
    std::vector<int> keys;
    std::string result;  // without trailing blanks
    int returned;
};

// Ins_mode 1 inserts and 0 overwrites. In a fixed field of four, '9' typed before "1234" gives
// "91234", which is cut back to "9123"; a field that is not fixed grows instead and scrolls. End
// goes behind the last character that is not blank, not to the edge of the field.
TEST_F(MenuTest, FieldEditorInsertsOverwritesAndDeletes) {
    const EditCase cases[] = {
        {"insert at the start", "abc", 6, false, 1, {'X', key::Enter}, "Xabc", key::Enter},
        {"overwrite at the start", "abc", 6, false, 0, {'X', key::Enter}, "Xbc", key::Enter},
        {"Ins switches to overwrite", "abc", 6, false, 1, {key::Ins, 'X', 'Y', key::Down}, "XYc", key::Down},
        {"End then type", "ab", 6, false, 1, {key::End, 'c', key::Up}, "abc", key::Up},
        {"Del at the cursor", "abcd", 6, false, 1, {key::Right, key::Del, key::Enter}, "acd", key::Enter},
        {"Backspace at 0 does nothing", "ab", 6, false, 1, {key::Backspace, key::Enter}, "ab", key::Enter},
        {"Backspace deletes before", "abc", 6, false, 1, {key::End, key::Backspace, key::PgDn}, "ab", key::PgDn},
        {"Home goes back", "ab", 6, false, 1, {key::End, key::Home, 'Z', key::PgUp}, "Zab", key::PgUp},
        {"Esc keeps the old text", "ab", 6, false, 1, {'Z', key::Esc}, "ab", 0},
        {"a long name scrolls instead of being cut", "", 4, false, 1,
         {'a', 'b', 'c', 'd', 'e', 'f', 'g', key::Enter}, "abcdefg", key::Enter},
        {"insert in a fixed field drops the last", "1234", 4, true, 1, {'9', key::Enter}, "9123", key::Enter},
        {"past a fixed field's end typing is ignored", "12", 2, true, 0,
         {key::Right, key::Right, key::Right, '7', key::Enter}, "12", key::Enter},
        {"characters outside the set are ignored", "1", 2, true, 0, {'a', '5', key::Enter}, "5", key::Enter},
        {"control keys are not typed", "", 4, false, 1, {key::F2, 7, 'q', key::Enter}, "q", key::Enter},
    };
    for (const EditCase& c : cases) {
        kv::console_open(kv::ConsoleKind::Memory, false);
        keys(c.keys);
        std::string text = c.text;
        // Pads the text with blanks up to the field's width, as the editor is given it elsewhere;
        // the maximum keeps a longer text from being cut.
        text.resize(std::max(text.size(), static_cast<std::size_t>(c.len)), ' ');
        sh.Ins_mode = c.ins_mode;
        // The digits and the blank stand for a number field's allowed characters; a null set
        // allows ordinary text.
        const Key_t k = Edit(sh, text, 10, 5, c.len, c.fixed ? "0123456789 " : nullptr, c.fixed);
        EXPECT_EQ(k, c.returned) << c.name;
        EXPECT_EQ(text.substr(0, strlast(text)), c.result) << c.name;
    }
}

TEST_F(MenuTest, ScrolledFieldShowsTheCursorEnd) {
    type("abcdefg");
    keys({key::Enter});
    std::string text(4, ' ');
    Edit(sh, text, 10, 5, 4, nullptr, false);
    // The field showed the last characters while the cursor stood past them.
    EXPECT_EQ(row(5, 10, 4), "efg ");
    EXPECT_EQ(text, "abcdefg");
}

TEST_F(MenuTest, TypingOnAFieldStartsTheEdit) {
    // A text field gets the first key inserted at its start...
    set_field(sh.DOS_call, "rest", 41);
    // The first key must not be lost in opening the editor: it is both the start of the edit and
    // its first character. Down then ends the edit and moves to the next entry.
    keys({'X', key::Down, key::Esc});
    ASSERT_TRUE(run_menu(3));
    EXPECT_EQ(field_name(sh.DOS_call), "Xrest");
    EXPECT_EQ(row(23, 2, 32), " Watch/set disassembler options.");
    // ...a number field is overwritten from its first place.
    kv::console_open(kv::ConsoleKind::Memory, false);
    keys({'9', key::Enter, key::Esc});
    // The dialog's table runs in the same Menu function as the main one, and Esc returns 0 from
    // it.
    EXPECT_EQ(Menu(sh, sh.Assembler_options, 0), 0);
    EXPECT_EQ(sh.passes.val, 9);
}

// One number typed into an entry of the disassembler dialog; value has a meaning when accepted is
// true.
struct NumberCase {
    const char* name;
    int entry;
    std::vector<int> keys;
    bool accepted;
    unsigned value;
};

// Typing overwrites the old digits, so the rest of the default stays behind: '4', '9' on 5957
// leaves 4957, and two Dels are needed to get 49. The passes field has two places, so the last '0'
// of 100 is ignored and 10 is accepted. A blank field is refused instead of counting as zero.
TEST_F(MenuTest, NumberBoundsRefuseWithBadEntry) {
    const NumberCase cases[] = {
        {"passes 3", 0, {'3', key::Enter}, true, 3},
        {"passes 99", 0, {'9', '9', key::Enter}, true, 99},
        {"passes 2", 0, {'2', key::Enter}, false, 0},
        {"passes 100 does not fit: 10", 0, {'1', '0', '0', key::Enter}, true, 10},
        {"labels 5957", 1, {'5', '9', '5', '7', key::Enter}, true, 5957},
        {"labels 5958", 1, {'5', '9', '5', '8', key::Enter}, false, 0},
        {"labels 49", 1, {'4', '9', key::Del, key::Del, key::Enter}, false, 0},
        {"segments blank", 3, {key::Del, key::Del, key::Del, key::Del, key::Enter}, false, 0},
    };
    // Copies of the defaults, since the accepted cases change the numbers themselves.
    const MN_number_entry defaults[] = {sh.passes, sh.labels, sh.procs, sh.segs};
    for (const NumberCase& c : cases) {
        kv::console_open(kv::ConsoleKind::Memory, false);
        keys(c.keys);
        const MN_entry& e = sh.Assembler_options[static_cast<std::size_t>(c.entry)];
        // The table holds pointers to the number entries, so writing through this one changes the
        // value that the dialog and Go use.
        auto* n = std::get<MN_number_entry*>(e.entry);
        *n = defaults[c.entry];
        const unsigned before = n->val;
        Key_t k = 0;
        const bool out = ran_out([&] { k = Input_entry(sh, e); });
        if (c.accepted) {
            EXPECT_FALSE(out) << c.name;
            EXPECT_EQ(k, key::Enter) << c.name;
            EXPECT_EQ(n->val, c.value) << c.name;
        } else {
            // The keys ran out while "Bad entry" waited for a key.
            EXPECT_TRUE(out) << c.name;
            EXPECT_EQ(row(23, 2, 17), "ERROR : Bad entry") << c.name;
            EXPECT_EQ(row(25, 5, 27), " Press any key to continue ") << c.name;
            // A refused number must not reach the stored value, even while the error is still
            // being shown.
            EXPECT_EQ(n->val, before) << c.name;
        }
    }
}

TEST_F(MenuTest, BadEntryEditsAgainAndEscKeepsTheOldValue) {
    // '2' is below the lower bound. 'x' answers "Press any key" and is used up by it, so it is not
    // typed into the field; Esc then leaves the edit that was opened again.
    keys({'2', key::Enter, 'x', key::Esc});
    EXPECT_EQ(Input_entry(sh, sh.Assembler_options[0]), 0);
    EXPECT_EQ(sh.passes.val, 4);
    // The error prompt is 27 characters wide and this text 20, so seven frame characters must come
    // back.
    EXPECT_EQ(row(25, 5, 27), " Press ESC to break \xCD\xCD\xCD\xCD\xCD\xCD\xCD");
}

TEST_F(MenuTest, DisassemblerDialogSetsOptionsAndRestoresTheScreen) {
    // Into the dialog; passes 7; down to the format toggle and flip it.
    keys({key::PgDn, key::Up, key::Up, key::Up, key::Up, key::Enter});
    // The first Down also ends the edit of the passes and stores the 7. The four Downs lead over
    // labels, procedures and segments to the format toggle, which Enter flips.
    keys({'7', key::Down, key::Down, key::Down, key::Down, key::Enter});
    const bool out = !run_menu(8);
    ASSERT_TRUE(out);
    EXPECT_EQ(row(8, 10, 57).substr(16, 24), "\xB3 Disassembler options \xB3");
    EXPECT_EQ(row(10, 16, 16), "Number of passes");
    // The field is two places wide: overwriting the 4 leaves a blank behind the 7.
    EXPECT_EQ(row(10, 60, 2), "7 ");
    EXPECT_EQ(row(18, 60, 4), ".LST");
    EXPECT_EQ(kv::con_cell(60, 18).attr & kv::kAttrReverse, kv::kAttrReverse);
    EXPECT_EQ(row(23, 2, 52), " Press ENTER to change the output format [.ASM/.LST]");
    EXPECT_EQ(sh.passes.val, 7);
    EXPECT_EQ(sh.frmt.crnt, 1);

    // Esc leaves the dialog and the main screen is whole again.
    kv::console_open(kv::ConsoleKind::Memory, false);
    // The first Esc closes the dialog and the second ends the main menu.
    keys({key::Enter, key::Esc, key::Esc});
    ASSERT_TRUE(run_menu(4));
    EXPECT_EQ(row(12, 27, 20), "Disassembler options");
    // The number of passes stood here while the dialog was open; a leftover digit would mean that
    // the screen was not restored.
    EXPECT_EQ(row(10, 60, 4), std::string(4, ' '));
    EXPECT_EQ(row(23, 2, 32), " Watch/set disassembler options.");
}

TEST_F(MenuTest, TranslatorDialogTogglesTheArgumentOption) {
    // The first Enter opens the dialog and the second flips its single toggle, which starts at
    // "Off".
    keys({key::Enter, key::Enter});
    ASSERT_FALSE(run_menu(5));
    EXPECT_EQ(row(11, 15, 48).substr(13, 22), "Cvt-translator options");
    EXPECT_EQ(row(14, 53, 3), "ON ");
    // Position 0 is "ON ", the one for which Go adds the argument option.
    EXPECT_EQ(sh.arg.crnt, 0);
}

struct HelpCase {
    const char* name;
    std::vector<int> keys;
    int page;
};

// The keys run out while the page is open, so run_menu returns false and the page is still there
// to compare. Neither end wraps around, unlike the menus.
TEST_F(MenuTest, HelpPagesTurnWithTheirKeys) {
    const HelpCase cases[] = {
        {"F1 opens page 0", {key::F1}, 0},
        {"PgDn to page 1", {key::F1, key::PgDn}, 1},
        {"Down on page 1 stays", {key::F1, key::Down, key::Down}, 1},
        {"Up on page 0 stays", {key::F1, key::Up}, 0},
        {"the letter P pages down", {key::F1, 'P'}, 1},
        {"the letter I pages up", {key::F1, key::PgDn, 'I'}, 0},
        {"from the Help item", {key::Enter}, 0},
    };
    for (const HelpCase& c : cases) {
        kv::console_open(kv::ConsoleKind::Memory, false);
        keys(c.keys);
        ASSERT_FALSE(run_menu(6)) << c.name;
        const auto rows = help_page_rows(c.page);
        // The page covers rows 3 to 21 from column 15 on, and its lines must appear exactly as the
        // table has them.
        for (int r = 0; r < 19; ++r) EXPECT_EQ(row(3 + r, 15, 47), rows[static_cast<std::size_t>(r)]) << c.name;
    }
    kv::console_open(kv::ConsoleKind::Memory, false);
    keys({key::F1, key::PgDn, key::Esc, key::Esc});
    ASSERT_TRUE(run_menu(0));
    EXPECT_EQ(row(12, 27, 20), "Disassembler options");
    // The page covered this label from column 15 on, so a complete label shows that the hidden
    // part was drawn again.
    EXPECT_EQ(row(4, 8, 25), "Input     file name     :");
}

TEST_F(MenuTest, RefusedEditKeepsTheCursorOnTheField) {
    // A name that names no file: the action refuses, Down is dropped.
    type("/nonexistent/none");
    // Down ends the edit, 'k' answers the error, and Esc leaves the menu. Had Down been kept, the
    // help line would be that of the assembler field.
    keys({key::Down, 'k', key::Esc});
    ASSERT_TRUE(run_menu(0));
    EXPECT_EQ(row(23, 2, 35), " Enter the name of the input file. ");
    // The refused name is taken off the screen, which shows the field's old, blank content again.
    EXPECT_EQ(field_on_screen(0), "");
    // An accepted edit moves on with the key that ended it.
    kv::console_open(kv::ConsoleKind::Memory, false);
    type("x.asm");
    keys({key::Down, key::Esc});
    ASSERT_TRUE(run_menu(3));
    EXPECT_EQ(row(23, 2, 32), " Watch/set disassembler options.");
}

TEST_F(MenuTest, SmallTerminalAsksForRoom) {
    kv::mem_set_terminal_size(70, 20);
    // 'a' does not get past the request: the shell goes on waiting until the keys run out.
    keys({'a'});
    ASSERT_FALSE(run_menu(0));
    EXPECT_EQ(row(1, 1, 35), "KORVEX needs a terminal of 80 x 25;");
    EXPECT_EQ(row(2, 1, 39), "this one is 70 x 20. Please enlarge it.");
    kv::console_open(kv::ConsoleKind::Memory, false);
    kv::mem_set_terminal_size(70, 20);
    keys({kv::key::Esc});
    // Caught here and not by ran_out(), which expects status 1. Esc is the user's own choice to
    // leave and ends with status 0.
    try {
        Menu(sh, sh.Main_menu, 0);
        ADD_FAILURE() << "Esc on the request ends the shell";
    } catch (const kv::ProgramExit& e) {
        EXPECT_EQ(e.status, 0);
    }
}

}  // namespace

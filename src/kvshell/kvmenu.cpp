// The shell's form machinery: the key push-back, drawing and editing one
// entry, the menu loop over an entry table, the field editor, the screens,
// the two option dialogs and the help pages. Reads and writes the console
// grid and the Shell record; what an entry's action does is kvact.cpp.
#include <cstdlib>

#include "common/hostexit.h"
#include "common/msgfmt.h"
#include "common/status.h"
#include "kvshell/kvshell.h"

namespace kvshell {

namespace {

// CP437 codes of the frame characters.
enum : unsigned char {
    DTL = 0xC9, DH = 0xCD, DTR = 0xBB, DV = 0xBA, DBL = 0xC8, DBR = 0xBC,
    STL = 0xD5, STR = 0xB8, SBL = 0xD4, SBR = 0xBE, SV = 0xB3, FULL = 0xDB, UPPER = 0xDF,
};

// The frame codes are single bytes, so a string's length equals its width in screen columns; the
// width sums in dialog_rows depend on this.
std::string rep(unsigned char c, std::size_t n) { return std::string(n, static_cast<char>(c)); }
std::string one(unsigned char c) { return std::string(1, static_cast<char>(c)); }

// The result has exactly `width` characters: longer text is cut, shorter or empty text is filled
// with blanks. Drawn over an old value, it therefore leaves no remains of it.
std::string padded(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, width));
    s.resize(width, ' ');
    return s;
}

// Row i of the list goes to screen row `row + i`. High intensity is switched back on at the end,
// the state the other drawing helpers here also leave behind.
void draw_rows(int col, int row, const std::vector<std::string>& rows) {
    kv::con_lowvideo();
    for (std::size_t i = 0; i < rows.size(); ++i) kv::con_puts_at(col, row + static_cast<int>(i), rows[i]);
    kv::con_highvideo();
}

// A dialog of `width` columns in the half-block style: a title box on top,
// the body lines between block sides, a row of upper halves below.
std::vector<std::string> dialog_rows(std::string_view title, std::size_t width,
                                     const std::vector<std::string_view>& body) {
    // The title box is the title plus its two sides. For width 57 and a title of 22 characters,
    // box is 24, before 16 and after 17; an odd column goes to the right. The width must exceed
    // box by at least 2, since before - 1 and after - 1 are unsigned and would wrap to a huge
    // count at 0.
    const std::size_t box = title.size() + 2;
    const std::size_t before = (width - box) / 2, after = width - box - before;
    std::vector<std::string> rows = {
        std::string(before, ' ') + one(STL) + rep(DH, title.size()) + one(STR) + std::string(after, ' '),
        one(FULL) + rep(UPPER, before - 1) + one(SV) + std::string(title) + one(SV) + rep(UPPER, after - 1) + one(FULL),
        one(FULL) + std::string(before - 1, ' ') + one(SBL) + rep(DH, title.size()) + one(SBR) +
            std::string(after - 1, ' ') + one(FULL),
    };
    // The two block sides take one column each, so a body line is fitted to width - 2 and an empty
    // one becomes a blank row.
    for (auto line : body) rows.push_back(one(FULL) + padded(line, width - 2) + one(FULL));
    rows.push_back(rep(UPPER, width));
    return rows;
}

// Position and text of one label; col and row count from 1, as the console calls do, and
// main_screen_rows subtracts 1 to index its strings.
struct Label {
    int col, row;
    std::string_view text;
};

// The main screen's texts over the frame.
constexpr Label kMainLabels[] = {
    {8, 4, "Input     file name     :"},
    {8, 6, "Assembler file name     :"},
    {8, 8, "Pseudo-C  file name     :"},
    {8, 10, "Editor call             :"},
    {27, 12, "Disassembler options"},
    {27, 14, "Cvt-translator options"},
    {33, 16, "Help (F1)"},
    {30, 18, "OS Shell  (F9)"},
    {33, 20, "Go!  (F10)"},
    {5, 25, " Press ESC to break "},
};

// Each page is 17 lines for a box 45 columns wide inside; help_page_rows pads short and empty
// lines to that width.
constexpr std::string_view kHelpPages[2][17] = {
    {
        "    Input file - <Input file name>.          ",
        "  If no <input file name> appears then the   ",
        "  computer will search for a file in the     ",
        "  Assembler file field and if it exists,     ",
        "  decompile it. If an <Input file name>      ",
        "  appears, it must be either .EXE or .COM.   ",
        "  If only the input file name and C name     ",
        "  appears the file will be dissassembled     ",
        "  and decompiled but the dissassembled file  ",
        "  will be erased after the process.          ",
        "",
        "    Output Files -  Only files with .ASM     ",
        "  suffix will be decompiled.                 ",
        "",
        "    Editor - Allows user to view, make       ",
        "  changes, as well as, execute DOS commands  ",
        "  without leaving the TRX enviorment.   PgDn ",
    },
    {
        "    Passes - For better disassembling        ",
        "  results, use a higher the number of        ",
        "  passes. Important note: Increase in        ",
        "  passes increases disasembling time.  For   ",
        "  best results use 5-10 passes.              ",
        "",
        "    Labels/Procedures/Segment- These are for ",
        "  controlling and easing demands on memory   ",
        "  allocation during disassembling.           ",
        "",
        "",
        "    Paging - There are two formats for       ",
        "  output, one has no paging, the other       ",
        "  allows for paging with 55 lines per page.  ",
        "",
        "    Indentify procedure- Looks for procedure ",
        "  arguments.                             PgUp",
    },
};

bool is_printable(Key_t k) { return k >= 0x20 && k <= 0x7E; }

// A null set admits every printable character, while a given set narrows that further. Cursor and
// function keys fail the first test, so they cannot be cut down to a char and typed into a field.
bool allowed(Key_t k, const char* char_set) {
    if (!is_printable(k)) return false;
    if (char_set == nullptr) return true;
    for (const char* c = char_set; *c; ++c)
        if (*c == k) return true;
    return false;
}

// --- Terminal size ------------------------------------------------------------

bool size_too_small() {
    int cols = 0, rows = 0;
    kv::con_terminal_size(cols, rows);
    return cols < kv::kScreenCols || rows < kv::kScreenRows;
}

// A terminal below 80 x 25 cannot show the form: the grid is put aside
// and a request for a larger terminal is shown until the size allows it.
// ESC meanwhile leaves the shell.
void wait_for_room() {
    // The whole grid is saved because the request is drawn over it; the restore after the loop
    // brings the form back as it was.
    const kv::ScreenRect saved = kv::con_save(1, 1, kv::kScreenCols, kv::kScreenRows);
    while (size_too_small()) {
        // The size is read anew on each pass, so the numbers shown follow the user's resizing.
        int cols = 0, rows = 0;
        kv::con_terminal_size(cols, rows);
        kv::con_clrscr();
        kv::con_puts_at(1, 1, "KORVEX needs a terminal of 80 x 25;");
        kv::con_puts_at(1, 2, kv::format("this one is %d x %d. Please enlarge it.", cols, rows));
        kv::con_flush();
        const int k = kv::kbd_get();
        if (k == kv::key::Esc) kv::end_program(0);
        // A zero key means either that the size changed or that the input has ended. Only the
        // second ends the program; after a size change the loop measures again.
        if (k == 0 && !kv::con_size_changed()) kv::end_program(1);
    }
    kv::con_restore(saved);
}

// A key from the keyboard. A size change repaints (or asks for room) and
// reads on; the end of the keyboard's input ends the session, since the
// form would wait for keys that never come.
Key_t read_key() {
    // Zero is never returned from here, which leaves it free as the value by which Edit and
    // Input_entry report that there is no key to pass on.
    for (;;) {
        if (size_too_small()) wait_for_room();
        const Key_t k = kv::kbd_get();
        if (k != 0) return k;
        if (!kv::con_size_changed()) kv::end_program(1);
    }
}

// --- Drawing entries --------------------------------------------------------

void reversed(bool on) { kv::con_reverse(on); }

// The tag must agree with the alternative held in e.entry, or std::get throws. A text entry yields
// just its first e.len characters; a number or toggle text may be shorter than the field, which is
// why Show_entry blanks the field first.
std::string entry_text(const MN_entry& e) {
    switch (e.tag) {
        case ENTRY_TOGGLE: {
            const auto* t = std::get<MN_toggle_entry*>(e.entry);
            return t->crnt ? t->val_scnd : t->val_first;
        }
        case ENTRY_NUMBER: return kv::format("%u", std::get<MN_number_entry*>(e.entry)->val);
        case ENTRY_TEXT: return padded(std::get<MN_text_entry*>(e.entry)->text, static_cast<std::size_t>(e.len));
        case ENTRY_ACTION: return std::get<MN_action_entry>(e.entry);
    }
    kv::end_program(255);
}

// Both help rows are blanked first so that a shorter text leaves nothing of the previous entry's.
// A newline moves to row 24, and the cursor ends on the entry, not behind the help text.
void show_help(const MN_entry& e) {
    reversed(false);
    kv::con_lowvideo();
    const std::string blanks(76, ' ');
    kv::con_puts_at(2, 23, blanks);
    kv::con_puts_at(2, 24, blanks);
    kv::con_gotoxy(2, 23);
    for (const char* c = e.help; *c; ++c) {
        if (*c == '\n')
            kv::con_gotoxy(2, 24);
        else
            kv::con_putch(static_cast<std::uint8_t>(*c));
    }
    kv::con_highvideo();
    kv::con_gotoxy(e.start_x, e.start_y);
}

// --- The field editor -----------------------------------------------------------

// The editor's state over its working copy: the position in the text and
// the first character the field shows.
struct EditState {
    // Buf is a copy, so the caller's text stays untouched until Edit stores it back. pos and
    // scroll are indexes into Buf; x and y are the screen position of the field's first column.
    std::string Buf;
    int x, y, len;
    bool fixed;
    std::size_t pos = 0, scroll = 0;

    // The longest the text may grow: a number field keeps its width; a text
    // field holds any name a user may type.
    std::size_t limit() const { return fixed ? static_cast<std::size_t>(len) : 4096; }
    std::size_t end() const { return std::max(Buf.size(), static_cast<std::size_t>(len)); }

    // Keeps the cursor inside the field; a fixed field never scrolls, and its
    // cursor may stand just past the field's end.
    void follow() {
        // The window moves by the least amount that keeps pos visible. With a width of 10 and
        // scroll 0, pos 10 gives scroll 1, which puts the cursor in the last column; moving left
        // of scroll pulls the window back to pos.
        if (fixed) return;
        const auto width = static_cast<std::size_t>(len);
        if (pos < scroll) scroll = pos;
        if (pos >= scroll + width) scroll = pos - width + 1;
    }
    // Blanks past the field's width are not kept; the field is always full.
    void tidy() {
        while (Buf.size() > static_cast<std::size_t>(len) && Buf.back() == ' ') Buf.pop_back();
        // The cut to the limit comes before the padding, so a fixed field ends up exactly len long
        // and a text field at least len.
        if (Buf.size() > limit()) Buf.resize(limit());
        Buf.resize(std::max(Buf.size(), static_cast<std::size_t>(len)), ' ');
    }
    void draw() {
        follow();
        reversed(true);
        // Dropping a run of trailing blanks can leave scroll beyond the end of Buf, where substr
        // would throw; the min turns that case into an empty, blank-filled field.
        kv::con_puts_at(x, y, padded(std::string_view(Buf).substr(std::min(scroll, Buf.size())), static_cast<std::size_t>(len)));
        kv::con_gotoxy(x + static_cast<int>(pos - scroll), y);
    }
};

void put_char(Shell& sh, EditState& ed, char c) {
    // In a fixed field of width 4 the cursor may stand at pos 4, but a character typed there is
    // ignored.
    if (ed.pos >= ed.limit()) return;
    if (sh.Ins_mode) {
        ed.Buf.insert(ed.pos, 1, c);
        // Inserting into a fixed field pushes its last character out instead of widening it.
        if (ed.fixed) ed.Buf.resize(static_cast<std::size_t>(ed.len));
    } else if (ed.pos < ed.Buf.size()) {
        ed.Buf[ed.pos] = c;
    } else {
        ed.Buf.push_back(c);
    }
    ++ed.pos;
    ed.tidy();
}

void delete_char(EditState& ed) {
    // At the end of the text there is nothing to delete. Otherwise the rest moves left and tidy
    // refills the field to its full width with blanks.
    if (ed.pos >= ed.Buf.size()) return;
    ed.Buf.erase(ed.pos, 1);
    ed.tidy();
}

// --- Entry parsing --------------------------------------------------------------

unsigned long decimal_value(const std::string& text) {
    // An all-blank text gives npos, the loop does not run and the value is 0. Reading stops at the
    // first character that is no digit, so "12 4" gives 12.
    std::size_t i = text.find_first_not_of(' ');
    unsigned long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + static_cast<unsigned>(text[i] - '0');
    return v;
}

// Edits a number until it lies within min and max or the user presses ESC, which returns 0 and
// keeps the old value. The text is made from n->val on each pass, so after a refused entry the
// last good number appears again.
Key_t edit_number(Shell& sh, const MN_entry& e) {
    auto* n = std::get<MN_number_entry*>(e.entry);
    // Numbers start in overwrite mode: the field is already full width, and typing should replace
    // digits rather than push them out.
    sh.Ins_mode = 0;
    for (;;) {
        std::string text = padded(kv::format("%u", n->val), static_cast<std::size_t>(e.len));
        const Key_t k = Edit(sh, text, e.start_x, e.start_y, e.len, "0123456789 ", true);
        if (k == 0) return 0;
        const unsigned long v = decimal_value(text);
        // The range is tested on the wide value, before the cast to 16 bits, which would turn
        // 70000 into 4464.
        if (v >= n->min && v <= n->max) {
            n->val = static_cast<std::uint16_t>(v);
            return k;
        }
        Error(sh, "Bad entry");
    }
}

// --- The menu loop --------------------------------------------------------------

void show_current(Shell& sh, const MN_entry& e) { Show_entry(sh, e, 1, 1); }

// Step 3 of the loop: the key is handed to the editor, and the key that
// ended the edit back to the menu, unless the entry's action refuses.
void edit_current(Shell& sh, const MN_entry& e, Key_t k) {
    // The key that started the edit is pushed back so that the editor reads it as its first input;
    // otherwise the first character typed on an entry would be lost.
    Unget_key(sh, k);
    const Key_t last = Input_entry(sh, e);
    // Zero means a toggle was handled or the edit was left with ESC. The entry's action is not run
    // then, and no key goes on to the menu.
    if (last == 0) {
        show_current(sh, e);
        return;
    }
    // The push-back comes before the action because an action may read the key itself, as
    // Act_dos_call does to see whether it was Enter. A refusal drops the key, so the menu stays on
    // this entry. Error also clears it, even when the action then accepts.
    Unget_key(sh, last);
    if (e.action != nullptr && e.action(sh) == 0) {
        Clr_key(sh);
        show_current(sh, e);
    }
}

// The keys that move between entries; -1 for any other key.
int moved_to(Key_t k, int crnt, int count) {
    // Up and Down wrap around: with 5 entries, Up from 0 gives 4 and Down from 4 gives 0. The
    // count must be at least 1.
    switch (k) {
        case kv::key::Up: return crnt == 0 ? count - 1 : crnt - 1;
        case kv::key::Down: return crnt == count - 1 ? 0 : crnt + 1;
        case kv::key::PgUp: return 0;
        case kv::key::PgDn: return count - 1;
        default: return -1;
    }
}

// The F-keys that work from every menu.
Action global_action(Key_t k) {
    switch (k) {
        case kv::key::F1: return Act_help;
        case kv::key::F9: return Act_DOS_exit;
        case kv::key::F10: return Act_go;
        default: return nullptr;
    }
}

}  // namespace

// --- Keys ---------------------------------------------------------------------------

Key_t Get_key(Shell& sh) {
    // A pushed-back key is delivered once, ahead of the keyboard. There is a single slot, so a
    // second Unget_key before the next read replaces the first key.
    if (sh.flag == 1) {
        sh.flag = 0;
        return sh.buf;
    }
    sh.buf = read_key();
    return sh.buf;
}

// Forgets a pushed-back key only; keys still waiting at the keyboard are not touched.
void Clr_key(Shell& sh) {
    sh.flag = 0;
    sh.buf = 0;
}

void Unget_key(Shell& sh, Key_t k) {
    sh.buf = k;
    sh.flag = 1;
}

// The length of the text without its trailing blanks: "AB  " gives 2, an empty or all-blank text
// 0. Leading blanks count, so " AB" gives 3.
std::size_t strlast(std::string_view str) {
    const auto last = str.find_last_not_of(' ');
    return last == std::string_view::npos ? 0 : last + 1;
}

void Set_cursor(int n) {
    // A number outside 0 to 7 leaves the cursor shape as it is.
    if (n == 0)
        kv::con_set_cursor(kv::CursorShape::Hidden);
    else if (n >= 1 && n <= 3)
        kv::con_set_cursor(kv::CursorShape::Underline);
    else if (n >= 4 && n <= 7)
        kv::con_set_cursor(kv::CursorShape::Block);
}

// --- Entries ------------------------------------------------------------------------

void Show_entry(Shell&, const MN_entry& e, int rvrs_flag, int help_flag) {
    const std::string content = entry_text(e);
    reversed(false);
    // The full field width is cleared without reverse video, then only the text is reversed, so a
    // short value such as "5" is not followed by leftovers of a longer one.
    kv::con_puts_at(e.start_x, e.start_y, std::string(static_cast<std::size_t>(e.len), ' '));
    reversed(rvrs_flag == 1);
    kv::con_puts_at(e.start_x, e.start_y, content);
    reversed(false);
    if (help_flag == 1) show_help(e);
    kv::con_gotoxy(e.start_x, e.start_y);
}

// Returns the key that ended the edit, or 0 when none is to be passed on. A toggle uses up its key
// here and flips on Enter only. An action entry has nothing to edit and ends the program, so
// callers must keep such entries out, as Menu does.
Key_t Input_entry(Shell& sh, const MN_entry& e) {
    switch (e.tag) {
        case ENTRY_TOGGLE: {
            auto* t = std::get<MN_toggle_entry*>(e.entry);
            if (Get_key(sh) == kv::key::Enter) t->crnt = t->crnt ? 0 : 1;
            return 0;
        }
        case ENTRY_TEXT: {
            auto* t = std::get<MN_text_entry*>(e.entry);
            // Text fields start in insert mode, set before Edit because Edit takes its first
            // cursor shape from it.
            sh.Ins_mode = 1;
            return Edit(sh, t->text, e.start_x, e.start_y, e.len, t->char_set, false);
        }
        case ENTRY_NUMBER: return edit_number(sh, e);
        case ENTRY_ACTION: break;
    }
    kv::end_program(255);
}

// Works on a copy and writes it to text only when Enter or a key that moves between entries ends
// the edit; ESC returns 0 with text unchanged. The stored text keeps its padding to at least len,
// so readers trim it with strlast.
Key_t Edit(Shell& sh, std::string& text, int x, int y, int len, const char* valid_char_set, bool fixed) {
    EditState ed{text, x, y, len, fixed};
    ed.tidy();
    Set_cursor(sh.Ins_mode ? 4 : 1);
    for (;;) {
        ed.draw();
        const Key_t k = Get_key(sh);
        switch (k) {
            case kv::key::Enter: case kv::key::Up: case kv::key::Down: case kv::key::PgUp: case kv::key::PgDn:
                text = ed.Buf;
                reversed(false);
                return k;
            case kv::key::Esc: reversed(false); return 0;
            case kv::key::Left: if (ed.pos > 0) --ed.pos; break;
            case kv::key::Right: if (ed.pos < ed.end()) ++ed.pos; break;
            case kv::key::Home: ed.pos = 0; break;
            // End goes just behind the last character that is not blank, not to the end of the
            // padding: "12  " puts the cursor at 2.
            case kv::key::End: ed.pos = strlast(ed.Buf); break;
            case kv::key::Ins:
                sh.Ins_mode = sh.Ins_mode ? 0 : 1;
                Set_cursor(sh.Ins_mode ? 4 : 1);
                break;
            case kv::key::Backspace:
                if (ed.pos == 0) break;
                // The cursor steps back first, then the character now under it is removed; this
                // closes the gap in overwrite mode too.
                --ed.pos;
                delete_char(ed);
                break;
            case kv::key::Del: delete_char(ed); break;
            default:
                if (allowed(k, valid_char_set)) put_char(sh, ed, static_cast<char>(k));
                break;
        }
    }
}

// Walks the entries until ESC and returns the index of the one then current. The menu must not be
// empty and crnt must be a valid index, since both are used before the first key is read.
int Menu(Shell& sh, std::vector<MN_entry>& menu, int crnt) {
    const int count = static_cast<int>(menu.size());
    // A key pushed back earlier belongs to the caller's screen and must not act on this menu.
    Clr_key(sh);
    for (const MN_entry& e : menu) Show_entry(sh, e, 0, 0);
    show_current(sh, menu[crnt]);
    for (;;) {
        const Key_t k = Get_key(sh);
        MN_entry& e = menu[crnt];
        if (k == kv::key::Esc) return crnt;
        if (k == 0) {
            show_current(sh, e);
        } else if (k == kv::key::Enter) {
            // The result of an action started with Enter is ignored; a refusal matters only after
            // an edit. Enter on a text or number entry merely redraws it, which is also where an
            // Enter that ended an edit arrives.
            if (e.tag == ENTRY_ACTION && e.action != nullptr) e.action(sh);
            if (e.tag == ENTRY_TOGGLE) edit_current(sh, e, k);
            show_current(sh, menu[crnt]);
        } else if (const Action act = global_action(k)) {
            act(sh);
            show_current(sh, e);
        } else if (const int to = moved_to(k, crnt, count); to >= 0) {
            // The old entry is redrawn without highlight before crnt changes; afterwards its index
            // would be lost.
            Show_entry(sh, e, 0, 0);
            crnt = to;
            show_current(sh, menu[crnt]);
        } else if (e.tag == ENTRY_TEXT || e.tag == ENTRY_NUMBER) {
            // Any other key on a text or number entry opens the editor and is its first input. On
            // toggles and actions such keys do nothing.
            edit_current(sh, e, k);
        }
    }
}

// --- Screens --------------------------------------------------------------------------

std::vector<std::string> main_screen_rows() {
    // The labels replace as many characters of the frame as they have themselves, so a label that
    // fits its row leaves the row's length unchanged.
    std::vector<std::string> rows = kv::frame_rows();
    for (const Label& l : kMainLabels) {
        std::string& row = rows[static_cast<std::size_t>(l.row - 1)];
        row.replace(static_cast<std::size_t>(l.col - 1), l.text.size(), l.text);
    }
    return rows;
}

// The values and ranges in these lines are part of the picture. The menu draws the real entries
// after the box, and edit_number checks against each entry's own min and max, so a changed limit
// has to be changed in both places.
std::vector<std::string> disasm_dialog_rows() {
    return dialog_rows(" Disassembler options ", 57,
                       {"     Number of passes          [ min 3 ]     :   4     ", "",
                        "     Max number of labels      [ 50 - 5957]  :   5957  ", "",
                        "     Max number of procedures  [ 50 - 4095]  :   4095  ", "",
                        "     Max number of segments    [ 50 - 5461]  :   5461  ", "",
                        "     Output file format                      :   .ASM  ", "",
                        "     Header  :  DEFAULT HEADER                         "});
}

std::vector<std::string> trx_dialog_rows() {
    return dialog_rows("Cvt-translator options", 48, {"", "     Identify procedures args    :   Off     ", "", ""});
}

std::vector<std::string> help_page_rows(int page_num) {
    std::vector<std::string> rows = {one(DTL) + rep(DH, 45) + one(DTR)};
    // Page number 1 selects the second page; any other number gives the first.
    for (auto line : kHelpPages[page_num == 1 ? 1 : 0]) rows.push_back(one(DV) + padded(line, 45) + one(DV));
    rows.push_back(one(DBL) + rep(DH, 45) + one(DBR));
    return rows;
}

void Draw_main_screen() { draw_rows(1, 1, main_screen_rows()); }

void Draw_help(int page_num) { draw_rows(15, 3, help_page_rows(page_num)); }

int Act_help(Shell& sh) {
    // The help box is 47 columns by 19 rows at (15, 3), so it ends at column 61 and row 21, inside
    // the saved area. A larger page needs a larger area here, or parts of it stay on the screen.
    const kv::ScreenRect saved = kv::con_save(15, 3, 62, 22);
    int page = 0;
    Draw_help(page);
    for (Key_t k; (k = Get_key(sh)) != kv::key::Esc;) {
        const int code = kv::is_extended_key(k) ? k >> 8 : k & 0xFF;
        // A page is redrawn only when the other one is showing; paging past either end does
        // nothing.
        if ((code == 72 || code == 73) && page == 1) Draw_help(page = 0);
        if ((code == 80 || code == 81) && page == 0) Draw_help(page = 1);
    }
    kv::con_restore(saved);
    return 1;
}

namespace {

// An option dialog: its box over the screen at (col, row) .. (right, bottom),
// its menu walked, the screen under it given back.
template <class Rows>
int option_dialog(Shell& sh, int col, int row, int right, int bottom, const Rows& rows, std::vector<MN_entry>& menu) {
    // The saved area must cover the whole box. The disassembler box of 57 columns and 15 rows at
    // (10, 7) reaches column 66 and row 21, within the 68 and 22 passed for it.
    const kv::ScreenRect saved = kv::con_save(col, row, right, bottom);
    draw_rows(col, row, rows);
    // Accepted edits go straight into the options through the entries' pointers, so ESC closes the
    // dialog without undoing them. That ESC is used up here and does not also close the main menu.
    Menu(sh, menu, 0);
    kv::con_restore(saved);
    return 1;
}

}  // namespace

int Act_disasm(Shell& sh) { return option_dialog(sh, 10, 7, 68, 22, disasm_dialog_rows(), sh.Assembler_options); }

int Act_trx(Shell& sh) { return option_dialog(sh, 15, 10, 64, 19, trx_dialog_rows(), sh.TRX_options); }

}  // namespace kvshell

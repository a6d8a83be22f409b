// Host console: the 80 x 25 text grid that the status windows, the message
// line and the menu shell draw on, and the keyboard that feeds them.
//
// All drawing goes to one grid of CP437 cells. A backend shows the grid:
//   terminal  - rendered through terminfo on a real terminal;
//   headless  - nothing drawn, message lines go to standard error, no keys;
//   memory    - the grid itself plus a queue of scripted keys, for tests.
// Positions are (column, row), both counted from 1, as on the DOS screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;

// Cell attributes: bit 0 high intensity, bit 1 reversed.
enum : std::uint8_t { kAttrLow = 0, kAttrHigh = 1, kAttrReverse = 2 };

struct Cell {
    std::uint8_t ch = ' ';      // CP437 code
    std::uint8_t attr = kAttrLow;
    bool operator==(const Cell&) const = default;
};

// A saved rectangle of the grid (save/restore of screen areas).
struct ScreenRect {
    int left = 1, top = 1, right = 0, bottom = 0;
    std::vector<Cell> cells;
};

enum class ConsoleKind { Headless, Terminal, Memory };

// Cursor shapes of the DOS screen.
enum class CursorShape { Hidden, Underline, Block };

// DOS key codes: an ordinary key is its character, an extended key its scan
// code in the high byte.
namespace key {
constexpr int Esc = 27, Enter = 13, Backspace = 8, Tab = 9;
constexpr int F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00,
              F6 = 0x4000, F7 = 0x4100, F8 = 0x4200, F9 = 0x4300, F10 = 0x4400;
constexpr int Home = 0x4700, Up = 0x4800, PgUp = 0x4900, Left = 0x4B00,
              Right = 0x4D00, End = 0x4F00, Down = 0x5000, PgDn = 0x5100,
              Ins = 0x5200, Del = 0x5300, ShiftTab = 0x0F00;
}  // namespace key

// True when `code` is an extended key (a scan code in the high byte).
constexpr bool is_extended_key(int code) { return code > 0xFF; }

// --- Lifecycle ------------------------------------------------------------

// The rule that picks a backend: a terminal when standard input and standard
// output are both terminals, headless otherwise.
ConsoleKind console_pick();

// Starts the console with the given backend. `own_screen` asks the terminal
// backend to draw on the alternate screen (a program run alone); a phase run
// under the shell draws on the screen it finds. Any earlier console is shut
// down first. The grid starts blank, low intensity, cursor at (1, 1).
void console_open(ConsoleKind kind, bool own_screen);

// Gives the terminal back as it was (leaves the alternate screen, restores
// the terminal modes). Safe to call more than once and without an open.
void console_close();

ConsoleKind console_kind();

// Lends the terminal to a child program: pending drawing is shown, the
// terminal's own modes and a visible cursor come back, and with
// `leave_screen` the main screen too (an editor or a shell wants it; a phase
// draws its status box over ours). Nothing happens on other backends.
void console_suspend(bool leave_screen);
// Takes the terminal back after the child: on the next flush or key read the
// raw modes return, the screen we draw on is cleared and the whole grid is
// drawn again, so whatever the child left there is gone.
void console_resume();

// The terminal's size in cells; 80 x 25 on the other backends unless a test
// set another (mem_set_terminal_size).
void con_terminal_size(int& cols, int& rows);
// From now on a change of the terminal's size ends a wait for a key (kbd_get
// returns 0) and is reported once by con_size_changed.
void con_watch_resize();
// True once after each size change; the size is read again and the whole
// grid is drawn again on the next flush.
bool con_size_changed();

// --- Drawing ----------------------------------------------------------------

void con_gotoxy(int col, int row);
int con_wherex();
int con_wherey();
void con_lowvideo();
void con_highvideo();
void con_reverse(bool on);
// Writes CP437 text at the cursor with the current attribute and advances the
// cursor; text past column 80 is cut. '\n' is not interpreted.
void con_cputs(std::string_view text);
// con_gotoxy + con_cputs.
void con_puts_at(int col, int row, std::string_view text);
void con_putch(std::uint8_t ch);
void con_clrscr();
void con_set_cursor(CursorShape shape);
ScreenRect con_save(int left, int top, int right, int bottom);
void con_restore(const ScreenRect& rect);

// Shows pending drawing on the terminal; a no-op on other backends.
void con_flush();

// Reads the grid (all backends keep it).
const Cell& con_cell(int col, int row);
// The characters of one row from `col` on, `len` cells, as CP437 text.
std::string con_row_text(int row, int col = 1, int len = kScreenCols);

// The message line also goes to standard error on the headless backend,
// as one line "label + text".
void con_message_line(std::string_view label, std::string_view text);

// --- Keyboard ---------------------------------------------------------------

// True when a key is waiting. Never true headless.
bool kbd_hit();
// Waits for a key and returns its DOS code; headless, and on the memory
// backend with an empty queue, returns 0 at once.
int kbd_get();
namespace detail {
// How many more polls may answer "no key" without looking: the terminal is
// looked at on one poll in many, headless never; the memory backend takes a
// key on every poll, so there it stays 0. Kept by the console.
extern unsigned polls_unlooked;
int kbd_poll_look();
}  // namespace detail

// The cheap poll for ESC between units of work: looks at the terminal at most
// every few milliseconds; returns the waiting key's code, or 0. Called once
// per instruction by the batch programs, so the common answer is inline.
inline int kbd_poll() {
    if (detail::polls_unlooked != 0) {
        --detail::polls_unlooked;
        return 0;
    }
    return detail::kbd_poll_look();
}

// The terminal bell on the terminal backend; nothing elsewhere.
void con_bell();

// Memory backend: queue keys for kbd_get; count the keys read so far.
void mem_push_keys(const std::vector<int>& codes);
int mem_keys_read();
std::size_t mem_keys_left();
// Memory backend: the terminal size a test pretends; counts as a size change.
void mem_set_terminal_size(int cols, int rows);

// Ctrl-Break / Ctrl-C: ignored on the terminal backend (ESC breaks), default
// elsewhere so that a script can stop a run.
void install_break_rule();

// Terminal key decoding, exposed for tests: maps a terminal key sequence to a
// DOS code, or returns -1 when `seq` is not (yet) a complete known sequence.
// `partial` is set when `seq` is a prefix of some known sequence.
int decode_key_sequence(std::string_view seq, bool* partial);

// CP437 code to the UTF-8 text shown on a UTF-8 terminal.
std::string cp437_to_utf8(std::uint8_t ch);
// CP437 code to the plain ASCII shown on other terminals.
char cp437_to_ascii(std::uint8_t ch);

}  // namespace kv

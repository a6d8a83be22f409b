// Host console: one 80 x 25 grid of CP437 cells and the backend that shows
// it. The terminal backend draws the grid through terminfo (no curses
// windows): it keeps a copy of what the terminal shows and, on a flush,
// sends only the cells that changed in one write. Keys are read raw from
// standard input and terminal key sequences are turned into DOS key codes.
#include "common/console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <utility>
#include <langinfo.h>

#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace kv {

namespace {

constexpr int kCells = kScreenCols * kScreenRows;
// How long the bytes of one key sequence may straggle in after its first.
constexpr int kSeqWaitMs = 25;
// kbd_poll looks at the clock once every this many calls (polls_unlooked)...
constexpr unsigned kPollEvery = 1024;
// ...and at the terminal only when this much time has passed.
constexpr auto kPollGap = std::chrono::milliseconds(5);

// DOS codes of F11 and F12, which the header does not name.
constexpr int kF11 = 0x8500, kF12 = 0x8600;

// What the terminal shows in one cell; `known` is false until drawn there.
struct ShownCell {
    Cell cell;
    bool known = false;
};

// The terminfo strings and numbers the renderer uses.
struct TermCaps {
    std::string cup, smcup, rmcup, clear, sgr0, bold, rev, civis, cnorm, cvvis, bel;
    bool wraps_at_end = false, eat_newline = false;
    int term_rows = kScreenRows, term_cols = kScreenCols;
};

struct KeySeq {
    std::string seq;
    int code = 0;
};

struct TermState {
    bool active = false;
    bool own_screen = false;
    bool utf8 = false;
    bool have_modes = false;
    termios saved_modes{};
    bool breaks_ignored = false;
    struct sigaction old_int{}, old_quit{};
    TermCaps caps;
    std::vector<KeySeq> keys;         // key strings of the terminal's entry
    std::array<ShownCell, kCells> shown{};
    int cur_col = 0, cur_row = 0;     // terminal cursor; 0 = unknown
    int attr = -1;                    // terminal attribute; -1 = unknown
    int shape = -1;                   // terminal cursor shape; -1 = unknown
    std::string out;                  // bytes waiting for the next write
    std::string in;                   // bytes read and not yet decoded
    int pending_key = 0;              // decoded by kbd_hit, not yet taken
    bool input_closed = false;
    // Lent to a child program (console_suspend); taken back on the next
    // flush or key read once resume_pending is set.
    bool suspended = false, left_screen = false, resume_pending = false;
    bool watching_resize = false;
    struct sigaction old_winch{};
};

struct Console {
    ConsoleKind kind = ConsoleKind::Headless;
    std::array<Cell, kCells> grid{};
    std::array<bool, kCells> touched{};  // written since the console opened
    int col = 1, row = 1;                // col may be 81: past the last cell
    std::uint8_t attr = kAttrLow;
    CursorShape shape = CursorShape::Underline;
    std::deque<int> keys;                // memory backend's scripted keys
    int keys_read = 0;
    std::chrono::steady_clock::time_point last_poll{};
    int mem_cols = kScreenCols, mem_rows = kScreenRows;  // memory backend's pretended size
    bool mem_resized = false;
    TermState term;
};

Console g;

// Set by the SIGWINCH handler, taken by con_size_changed.
volatile std::sig_atomic_t g_winch = 0;

void on_winch(int) { g_winch = 1; }

// Key sequences of common terminals, used besides the terminal's own entry.
struct FallbackKey {
    std::string_view seq;
    int code;
};
constexpr FallbackKey kFallbackKeys[] = {
    {"\x1b[A", key::Up},      {"\x1b[B", key::Down},    {"\x1b[C", key::Right},
    {"\x1b[D", key::Left},    {"\x1bOA", key::Up},      {"\x1bOB", key::Down},
    {"\x1bOC", key::Right},   {"\x1bOD", key::Left},    {"\x1bOP", key::F1},
    {"\x1bOQ", key::F2},      {"\x1bOR", key::F3},      {"\x1bOS", key::F4},
    {"\x1b[11~", key::F1},    {"\x1b[12~", key::F2},    {"\x1b[13~", key::F3},
    {"\x1b[14~", key::F4},    {"\x1b[15~", key::F5},    {"\x1b[17~", key::F6},
    {"\x1b[18~", key::F7},    {"\x1b[19~", key::F8},    {"\x1b[20~", key::F9},
    {"\x1b[21~", key::F10},   {"\x1b[23~", kF11},       {"\x1b[24~", kF12},
    {"\x1b[[A", key::F1},     {"\x1b[[B", key::F2},     {"\x1b[[C", key::F3},
    {"\x1b[[D", key::F4},     {"\x1b[[E", key::F5},     {"\x1b[H", key::Home},
    {"\x1b[F", key::End},     {"\x1bOH", key::Home},    {"\x1bOF", key::End},
    {"\x1b[1~", key::Home},   {"\x1b[7~", key::Home},   {"\x1b[4~", key::End},
    {"\x1b[8~", key::End},    {"\x1b[5~", key::PgUp},   {"\x1b[6~", key::PgDn},
    {"\x1b[2~", key::Ins},    {"\x1b[3~", key::Del},    {"\x1b[Z", key::ShiftTab},
    {"\x7f", key::Backspace}, {"\b", key::Backspace},   {"\r", key::Enter},
    {"\n", key::Enter},
};

// Unicode code points of CP437, all 256 codes (0x00 shown as a blank).
constexpr char16_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// --- Grid -------------------------------------------------------------------

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool on_grid(int col, int row) {
    return col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows;
}

int cell_index(int col, int row) { return (row - 1) * kScreenCols + (col - 1); }

void set_cell(int col, int row, Cell cell) {
    const int i = cell_index(col, row);
    g.grid[i] = cell;
    g.touched[i] = true;
}

// --- Terminal output --------------------------------------------------------

int put_out_byte(int c) {
    g.term.out.push_back(static_cast<char>(c));
    return c;
}

void emit(const std::string& cap) {
    if (!cap.empty()) tputs(cap.c_str(), 1, put_out_byte);
}

// Sends the waiting bytes to standard output in one write.
void write_out() {
    std::string& out = g.term.out;
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.clear();
}

void emit_move(int col, int row) {
    TermState& t = g.term;
    if (t.cur_col == col && t.cur_row == row) return;
    if (const char* s = tiparm(t.caps.cup.c_str(), row - 1, col - 1)) tputs(s, 1, put_out_byte);
    t.cur_col = col;
    t.cur_row = row;
}

void emit_attr(std::uint8_t attr) {
    TermState& t = g.term;
    if (t.attr == attr) return;
    emit(t.caps.sgr0);
    if (attr & kAttrHigh) emit(t.caps.bold);
    if (attr & kAttrReverse) emit(t.caps.rev);
    t.attr = attr;
}

void emit_shape(CursorShape shape) {
    TermState& t = g.term;
    if (t.shape == static_cast<int>(shape)) return;
    switch (shape) {
        case CursorShape::Hidden: emit(t.caps.civis); break;
        case CursorShape::Underline: emit(t.caps.cnorm); break;
        case CursorShape::Block: emit(t.caps.cvvis.empty() ? t.caps.cnorm : t.caps.cvvis); break;
    }
    t.shape = static_cast<int>(shape);
}

// A cell is sent when the terminal shows something else there; a cell never
// drawn on a screen we did not clear is left alone until the program writes it.
bool needs_draw(int i) {
    const ShownCell& s = g.term.shown[i];
    return s.known ? !(s.cell == g.grid[i]) : g.touched[i];
}

// The bottom right cell scrolls a terminal that wraps at once; leave it out.
bool unsafe_corner(int col, int row) {
    const TermCaps& c = g.term.caps;
    return c.wraps_at_end && !c.eat_newline && col == c.term_cols && row == c.term_rows;
}

void draw_cell(int col, int row) {
    TermState& t = g.term;
    const int i = cell_index(col, row);
    const Cell cell = g.grid[i];
    emit_move(col, row);
    emit_attr(cell.attr);
    if (t.utf8)
        t.out += cp437_to_utf8(cell.ch);
    else
        t.out.push_back(cp437_to_ascii(cell.ch));
    t.shown[i] = {cell, true};
    // After the last column the terminal's cursor position is its own affair.
    t.cur_col = col + 1 > t.caps.term_cols ? 0 : col + 1;
}

void place_cursor() {
    const TermCaps& c = g.term.caps;
    emit_shape(g.shape);
    if (g.shape == CursorShape::Hidden) return;
    emit_move(std::min({g.col, kScreenCols, c.term_cols}), std::min(g.row, c.term_rows));
}

void resume_if_pending();

void term_flush() {
    resume_if_pending();
    if (g.term.suspended) return;
    const TermCaps& c = g.term.caps;
    const int last_row = std::min(kScreenRows, c.term_rows);
    const int last_col = std::min(kScreenCols, c.term_cols);
    for (int row = 1; row <= last_row; ++row)
        for (int col = 1; col <= last_col; ++col)
            if (needs_draw(cell_index(col, row)) && !unsafe_corner(col, row)) draw_cell(col, row);
    place_cursor();
    write_out();
}

// --- Terminal setup ---------------------------------------------------------

std::string cap_string(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return s;
}

int cap_number(const char* name, int fallback) {
    const int v = tigetnum(name);
    return v > 0 ? v : fallback;
}

TermCaps load_caps() {
    TermCaps c;
    c.cup = cap_string("cup");
    c.smcup = cap_string("smcup");
    c.rmcup = cap_string("rmcup");
    c.clear = cap_string("clear");
    c.sgr0 = cap_string("sgr0");
    c.bold = cap_string("bold");
    c.rev = cap_string("rev");
    c.civis = cap_string("civis");
    c.cnorm = cap_string("cnorm");
    c.cvvis = cap_string("cvvis");
    c.bel = cap_string("bel");
    c.wraps_at_end = tigetflag("am") > 0;
    c.eat_newline = tigetflag("xenl") > 0;
    c.term_rows = cap_number("lines", kScreenRows);
    c.term_cols = cap_number("cols", kScreenCols);
    return c;
}

std::vector<KeySeq> load_keys() {
    static constexpr struct {
        const char* cap;
        int code;
    } names[] = {
        {"kf1", key::F1},     {"kf2", key::F2},     {"kf3", key::F3},       {"kf4", key::F4},
        {"kf5", key::F5},     {"kf6", key::F6},     {"kf7", key::F7},       {"kf8", key::F8},
        {"kf9", key::F9},     {"kf10", key::F10},   {"kcuu1", key::Up},     {"kcud1", key::Down},
        {"kcub1", key::Left}, {"kcuf1", key::Right}, {"khome", key::Home},  {"kend", key::End},
        {"kpp", key::PgUp},   {"knp", key::PgDn},   {"kich1", key::Ins},    {"kdch1", key::Del},
        {"kcbt", key::ShiftTab}, {"kbs", key::Backspace},
    };
    std::vector<KeySeq> keys;
    for (const auto& n : names)
        if (std::string s = cap_string(n.cap); !s.empty()) keys.push_back({std::move(s), n.code});
    return keys;
}

// Asks the user's locale for its codeset, then puts the program's locale
// back so that character classes stay those of the "C" locale.
bool locale_is_utf8() {
    const char* now = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = now ? now : "C";
    std::setlocale(LC_CTYPE, "");
    const char* set = nl_langinfo(CODESET);
    const bool utf8 = set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
    std::setlocale(LC_CTYPE, saved.c_str());
    return utf8;
}

// Raw input: no echo, no line editing, no signals from the keyboard. The
// modes are made from the ones found at start, whatever a child left.
void apply_raw_mode() {
    TermState& t = g.term;
    if (!t.have_modes) return;
    termios raw = t.saved_modes;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void enter_raw_mode() {
    TermState& t = g.term;
    if (tcgetattr(STDIN_FILENO, &t.saved_modes) != 0) return;
    t.have_modes = true;
    apply_raw_mode();
}

// The terminal's size as the kernel knows it now.
void read_size() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return;
    g.term.caps.term_cols = ws.ws_col;
    g.term.caps.term_rows = ws.ws_row;
}

// Clears the terminal and forgets what it showed, so that the next flush
// draws the whole grid.
void forget_screen() {
    TermState& t = g.term;
    emit(t.caps.sgr0);
    emit(t.caps.clear);
    t.attr = kAttrLow;
    t.shape = -1;
    t.cur_col = t.cur_row = 1;
    for (ShownCell& s : t.shown) s = {Cell{}, true};
}

void resume_if_pending() {
    TermState& t = g.term;
    if (!t.suspended || !t.resume_pending) return;
    t.suspended = t.resume_pending = false;
    apply_raw_mode();
    read_size();
    if (t.left_screen) emit(t.caps.smcup);
    t.left_screen = false;
    forget_screen();
}

// The screen we cleared ourselves is known to be blank.
void start_own_screen() {
    TermState& t = g.term;
    emit(t.caps.smcup);
    emit(t.caps.sgr0);
    emit(t.caps.clear);
    t.attr = kAttrLow;
    t.cur_col = t.cur_row = 1;
    for (ShownCell& s : t.shown) s = {Cell{}, true};
}

bool term_open(bool own_screen) {
    std::fflush(stdout);
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return false;
    TermState& t = g.term;
    t.caps = load_caps();
    if (t.caps.cup.empty()) {
        del_curterm(cur_term);
        return false;
    }
    t.keys = load_keys();
    t.utf8 = locale_is_utf8();
    t.own_screen = own_screen;
    enter_raw_mode();
    if (own_screen) start_own_screen();
    write_out();
    t.active = true;
    return true;
}

void restore_breaks() {
    TermState& t = g.term;
    if (!t.breaks_ignored) return;
    sigaction(SIGINT, &t.old_int, nullptr);
    sigaction(SIGQUIT, &t.old_quit, nullptr);
    t.breaks_ignored = false;
}

void stop_watching_resize() {
    TermState& t = g.term;
    if (!t.watching_resize) return;
    sigaction(SIGWINCH, &t.old_winch, nullptr);
    t.watching_resize = false;
    g_winch = 0;
}

void term_close() {
    TermState& t = g.term;
    t.resume_pending = true;
    term_flush();
    emit(t.caps.sgr0);
    emit(t.caps.cnorm);
    if (t.own_screen) emit(t.caps.rmcup);
    write_out();
    if (t.have_modes) tcsetattr(STDIN_FILENO, TCSADRAIN, &t.saved_modes);
    t.have_modes = false;
    restore_breaks();
    stop_watching_resize();
    del_curterm(cur_term);
    t.active = false;
}

// --- Terminal input ---------------------------------------------------------

// Reads what standard input has within `wait_ms` (-1: until something comes).
bool fill_input(int wait_ms) {
    TermState& t = g.term;
    if (t.input_closed) return false;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, wait_ms);
        if (r < 0 && errno == EINTR && wait_ms < 0) {
            if (g_winch && t.watching_resize) return false;  // the size changed: the wait ends
            continue;
        }
        if (r <= 0) return false;
        char buf[64];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return false;
        if (n <= 0) {
            t.input_closed = true;
            return false;
        }
        t.in.append(buf, static_cast<std::size_t>(n));
        return true;
    }
}

// The longest known key at the front of `buf`; `need_more` when all of
// `buf` is still the start of a longer known sequence.
struct FrontMatch {
    int code = -1;
    std::size_t len = 0;
    bool need_more = false;
};

FrontMatch match_front(std::string_view buf) {
    FrontMatch m;
    for (std::size_t n = 1; n <= buf.size(); ++n) {
        bool partial = false;
        const int code = decode_key_sequence(buf.substr(0, n), &partial);
        if (code >= 0) m = {code, n, false};
        if (!partial) return m;
    }
    m.need_more = true;
    return m;
}

// Length of the unknown escape sequence at the front of `buf` (at least two
// bytes, the first ESC), or 0 while it is incomplete.
std::size_t unknown_sequence_length(std::string_view buf) {
    if (buf[1] == 'O') return buf.size() >= 3 ? 3 : 0;
    if (buf[1] != '[') return 2;
    std::size_t i = 2;
    while (i < buf.size() && buf[i] >= 0x20 && buf[i] <= 0x3F) ++i;
    if (i < buf.size() && buf[i] >= 0x40 && buf[i] <= 0x7E) return i + 1;
    return i < buf.size() ? i : 0;
}

// Decodes the next key, reading as needed; the first byte is waited for
// `first_wait_ms`. Returns 0 when no key came. Unknown sequences are dropped.
int next_key(int first_wait_ms) {
    std::string& in = g.term.in;
    for (;;) {
        if (in.empty() && !fill_input(first_wait_ms)) return 0;
        const FrontMatch m = match_front(in);
        if (m.need_more && fill_input(kSeqWaitMs)) continue;
        if (m.code >= 0) {
            in.erase(0, m.len);
            return m.code;
        }
        if (in[0] == '\x1b' && (in.size() == 1 || in[1] == '\x1b')) {
            in.erase(0, 1);
            return key::Esc;
        }
        const std::size_t drop = in[0] == '\x1b' ? unknown_sequence_length(in) : 1;
        if (drop == 0 && fill_input(kSeqWaitMs)) continue;
        in.erase(0, drop == 0 ? in.size() : drop);
    }
}

int take_pending() {
    const int k = g.term.pending_key;
    g.term.pending_key = 0;
    return k;
}

int counted(int code) {
    if (code != 0) ++g.keys_read;
    return code;
}

int pop_memory_key() {
    if (g.keys.empty()) return 0;
    const int k = g.keys.front();
    g.keys.pop_front();
    return k;
}

bool is_terminal() { return g.kind == ConsoleKind::Terminal && g.term.active; }

}  // namespace

// --- Lifecycle --------------------------------------------------------------

ConsoleKind console_pick() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) ? ConsoleKind::Terminal : ConsoleKind::Headless;
}

void console_open(ConsoleKind kind, bool own_screen) {
    console_close();
    g = Console{};
    // Without a usable terminal description the grid cannot be shown.
    if (kind == ConsoleKind::Terminal && !term_open(own_screen)) kind = ConsoleKind::Headless;
    g.kind = kind;
    // The terminal is first looked at on the kPollEvery-th poll.
    detail::polls_unlooked = kind == ConsoleKind::Terminal ? kPollEvery - 1 : 0;
}

void console_close() {
    if (g.term.active) term_close();
    g.kind = ConsoleKind::Headless;
    detail::polls_unlooked = 0;
}

ConsoleKind console_kind() { return g.kind; }

void console_suspend(bool leave_screen) {
    if (!is_terminal()) return;
    TermState& t = g.term;
    leave_screen = leave_screen && t.own_screen;
    if (t.suspended) {
        // Still lent (a second child right after the first): only the
        // screen may have to change.
        t.resume_pending = false;
        if (leave_screen != t.left_screen) emit(leave_screen ? t.caps.rmcup : t.caps.smcup);
        t.left_screen = leave_screen;
        write_out();
        return;
    }
    term_flush();
    emit(t.caps.sgr0);
    emit(t.caps.cnorm);
    if (leave_screen) emit(t.caps.rmcup);
    write_out();
    if (t.have_modes) tcsetattr(STDIN_FILENO, TCSADRAIN, &t.saved_modes);
    t.left_screen = leave_screen;
    t.suspended = true;
}

void console_resume() {
    if (is_terminal() && g.term.suspended) g.term.resume_pending = true;
}

void con_terminal_size(int& cols, int& rows) {
    cols = kScreenCols;
    rows = kScreenRows;
    if (g.kind == ConsoleKind::Memory) {
        cols = g.mem_cols;
        rows = g.mem_rows;
    } else if (is_terminal()) {
        cols = g.term.caps.term_cols;
        rows = g.term.caps.term_rows;
    }
}

void con_watch_resize() {
    TermState& t = g.term;
    if (!is_terminal() || t.watching_resize) return;
    struct sigaction act{};
    act.sa_handler = on_winch;
    sigemptyset(&act.sa_mask);
    act.sa_flags = 0;  // no restart: a wait for a key must end
    sigaction(SIGWINCH, &act, &t.old_winch);
    t.watching_resize = true;
    read_size();
}

bool con_size_changed() {
    if (g.kind == ConsoleKind::Memory) return std::exchange(g.mem_resized, false);
    if (!is_terminal() || !g.term.watching_resize || !g_winch) return false;
    g_winch = 0;
    resume_if_pending();
    read_size();
    if (!g.term.suspended) forget_screen();
    return true;
}

// --- Drawing ----------------------------------------------------------------

void con_gotoxy(int col, int row) {
    g.col = clamp(col, 1, kScreenCols);
    g.row = clamp(row, 1, kScreenRows);
}

int con_wherex() { return g.col; }
int con_wherey() { return g.row; }

void con_lowvideo() { g.attr = static_cast<std::uint8_t>(g.attr & ~kAttrHigh); }
void con_highvideo() { g.attr = static_cast<std::uint8_t>(g.attr | kAttrHigh); }

void con_reverse(bool on) {
    g.attr = static_cast<std::uint8_t>(on ? (g.attr | kAttrReverse) : (g.attr & ~kAttrReverse));
}

void con_putch(std::uint8_t ch) {
    if (g.col > kScreenCols) return;
    set_cell(g.col, g.row, {ch, g.attr});
    ++g.col;
}

void con_cputs(std::string_view text) {
    for (char c : text) con_putch(static_cast<std::uint8_t>(c));
}

void con_puts_at(int col, int row, std::string_view text) {
    con_gotoxy(col, row);
    con_cputs(text);
}

void con_clrscr() {
    for (int i = 0; i < kCells; ++i) {
        g.grid[i] = {' ', g.attr};
        g.touched[i] = true;
    }
    g.col = g.row = 1;
}

void con_set_cursor(CursorShape shape) { g.shape = shape; }

ScreenRect con_save(int left, int top, int right, int bottom) {
    ScreenRect r{clamp(left, 1, kScreenCols), clamp(top, 1, kScreenRows),
                 clamp(right, 1, kScreenCols), clamp(bottom, 1, kScreenRows), {}};
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col) r.cells.push_back(g.grid[cell_index(col, row)]);
    return r;
}

// The cells are laid out row by row over the rectangle as given; cells off
// the grid or missing from the record are skipped.
void con_restore(const ScreenRect& rect) {
    const int width = rect.right - rect.left + 1;
    if (width <= 0) return;
    for (int row = rect.top; row <= rect.bottom; ++row)
        for (int col = rect.left; col <= rect.right; ++col) {
            const std::size_t i = static_cast<std::size_t>((row - rect.top) * width + (col - rect.left));
            if (i >= rect.cells.size()) return;
            if (on_grid(col, row)) set_cell(col, row, rect.cells[i]);
        }
}

void con_flush() {
    if (is_terminal()) term_flush();
}

const Cell& con_cell(int col, int row) {
    static const Cell off_grid{};
    return on_grid(col, row) ? g.grid[cell_index(col, row)] : off_grid;
}

std::string con_row_text(int row, int col, int len) {
    std::string text;
    if (row < 1 || row > kScreenRows) return text;
    const int first = std::max(col, 1);
    const int last = std::min(col + std::max(len, 0) - 1, kScreenCols);
    for (int c = first; c <= last; ++c) text.push_back(static_cast<char>(g.grid[cell_index(c, row)].ch));
    return text;
}

void con_message_line(std::string_view label, std::string_view text) {
    if (g.kind != ConsoleKind::Headless) return;
    std::string line(label);
    line.append(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// --- Keyboard ---------------------------------------------------------------

bool kbd_hit() {
    if (g.kind == ConsoleKind::Memory) return !g.keys.empty();
    if (!is_terminal()) return false;
    term_flush();
    if (g.term.pending_key == 0 && !g.term.suspended) g.term.pending_key = next_key(0);
    return g.term.pending_key != 0;
}

int kbd_get() {
    if (g.kind == ConsoleKind::Memory) return counted(pop_memory_key());
    if (!is_terminal()) return 0;
    term_flush();
    if (g.term.pending_key != 0) return counted(take_pending());
    if (g.term.watching_resize && g_winch) return 0;
    return counted(next_key(-1));
}

unsigned detail::polls_unlooked = 0;

int detail::kbd_poll_look() {
    if (g.kind == ConsoleKind::Memory) return counted(pop_memory_key());
    if (!is_terminal()) {
        polls_unlooked = std::numeric_limits<unsigned>::max();
        return 0;
    }
    polls_unlooked = kPollEvery - 1;
    const auto now = std::chrono::steady_clock::now();
    if (now - g.last_poll < kPollGap) return 0;
    g.last_poll = now;
    term_flush();
    if (g.term.pending_key != 0) return counted(take_pending());
    return counted(next_key(0));
}

void con_bell() {
    if (!is_terminal()) return;
    emit(g.term.caps.bel);
    write_out();
}

void mem_push_keys(const std::vector<int>& codes) { g.keys.insert(g.keys.end(), codes.begin(), codes.end()); }
int mem_keys_read() { return g.keys_read; }
std::size_t mem_keys_left() { return g.keys.size(); }

void mem_set_terminal_size(int cols, int rows) {
    g.mem_cols = cols;
    g.mem_rows = rows;
    g.mem_resized = true;
}

void install_break_rule() {
    if (!is_terminal()) {
        std::signal(SIGINT, SIG_DFL);
        return;
    }
    TermState& t = g.term;
    if (t.breaks_ignored) return;
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &t.old_int);
    sigaction(SIGQUIT, &ignore, &t.old_quit);
    t.breaks_ignored = true;
}

// --- Key decoding and character mapping --------------------------------------

int decode_key_sequence(std::string_view seq, bool* partial) {
    int code = -1;
    bool prefix = seq.empty();
    auto consider = [&](std::string_view known, int known_code) {
        if (known == seq && code < 0) code = known_code;
        if (known.size() > seq.size() && known.substr(0, seq.size()) == seq) prefix = true;
    };
    for (const KeySeq& k : g.term.keys) consider(k.seq, k.code);
    for (const FallbackKey& k : kFallbackKeys) consider(k.seq, k.code);
    // Any other single byte is its own key, except ESC (which may start a
    // sequence) and NUL and Ctrl-C, which are dropped.
    if (code < 0 && seq.size() == 1) {
        const auto b = static_cast<unsigned char>(seq[0]);
        if (b != 0x1B && b != 0x00 && b != 0x03) code = b;
    }
    if (partial) *partial = prefix;
    return code;
}

std::string cp437_to_utf8(std::uint8_t ch) {
    const unsigned u = kCp437[ch];
    std::string s;
    if (u < 0x80) {
        s.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (u >> 6)));
        s.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xE0 | (u >> 12)));
        s.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
    return s;
}

char cp437_to_ascii(std::uint8_t ch) {
    if (ch >= 0x20 && ch <= 0x7E) return static_cast<char>(ch);
    switch (ch) {
        case 0xB3: case 0xBA: return '|';
        case 0xC4: case 0xCD: return '-';
        case 0xB0: case 0xB1: case 0xB2: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
        case 0xFE: return '#';
        case 0x10: case 0x1A: return '>';
        case 0x11: case 0x1B: return '<';
        case 0x18: case 0x1E: return '^';
        case 0x19: case 0x1F: return 'v';
        case 0x07: case 0xF9: case 0xFA: return '.';
        case 0xFF: return ' ';
        default: break;
    }
    if (ch >= 0xB4 && ch <= 0xDA) return '+';  // the remaining box corners and joints
    return ch < 0x20 ? ' ' : '?';
}

}  // namespace kv

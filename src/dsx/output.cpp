// The listing writer. A line is built from fields, each starting at a fixed
// tab stop of 8 columns; ".LST" adds the address and instruction bytes at the
// start of code lines and breaks pages every 55 lines.
#include "dsx/output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "common/hostclock.h"
#include "dsx/codloc.h"
#include "dsx/dsx.h"
#include "dsx/dsxscr.h"
#include "dsx/exepack.h"
#include "dsx/file.h"
#include "dsx/main.h"

namespace dsx {

kv::TextWriter fpout;
std::uint16_t seek_tab[F_COUNT];
std::uint16_t seek_header = 2;
std::uint16_t curlinenum = 0;
std::uint16_t curpagenum = 1;
char* out_block = nullptr;
char* out_cur = nullptr;
char* out_limit = nullptr;
std::ptrdiff_t out_line_base = 0;
std::string the_date;
std::string the_time;

namespace {

// The ".LST" tab stops; ".ASM" lowers each by the label stop, not below 0.
constexpr std::uint16_t kLstStops[F_COUNT] = {0, 7, 2, 5, 7, 7, 8, 11, 7};
constexpr std::uint16_t kLabelStop = kLstStops[F_LABEL];

bool page_break_running = false;  // the guard while a page title is written
// The segment of the last address a line started with, and its "SSSS:",
// which always agree.
std::uint16_t addr_seg = 0;
char addr_seg_text[8] = "0000:";
std::FILE* out_file = nullptr;    // the listing file, unbuffered, written from the block
bool out_failed = false;          // a write to out_file fell short

// Closes the listing file, if one is open; false when the host failed to.
bool close_out_file() {
    if (!out_file) return true;
    const bool ok = std::fclose(out_file) == 0;
    out_file = nullptr;
    return ok;
}

void check_written(bool ok) {
    if (!ok) fatal(0, "Disk full <%d,'%s'>", __LINE__, __FILE_NAME__);
}

std::ptrdiff_t out_offset() { return out_cur - out_block; }
// The column the current line has reached; 16 bits wide, as the column
// count always was.
std::uint16_t line_column() { return static_cast<std::uint16_t>(out_offset() - out_line_base); }

// Hands the block's text to the listing file or to fpout, the current
// line keeping its column. The listing file takes whole blocks while the
// run goes on, the text past the block moving to its start: every write
// then begins at a multiple of 64 KB of the file, where the host's page
// cache takes it in large pieces (a write at an odd offset costs it
// some 40% more system time). The last hand-over takes everything.
void hand_over(bool all = true) {
    const std::size_t n = static_cast<std::size_t>(out_offset());
    const std::size_t given = out_file && !all ? std::min(n, kOutBlock) : n;
    if (!out_file)
        fpout.put(std::string_view(out_block, n));
    else if (given != 0 && std::fwrite(out_block, 1, given, out_file) != given)
        out_failed = true;
    if (n > given) std::memmove(out_block, out_block + given, n - given);
    out_cur = out_block + (n - given);
    out_line_base -= static_cast<std::ptrdiff_t>(given);
}

// Whether everything handed over so far went where it should, as far as
// the host has said; fpout writes what it gathered once it has enough.
bool handed_over_well() { return out_file ? !out_failed : fpout.commit(); }

bool is_lst() { return options.outformat == OUT_LST; }

// The title line of every page, "header  Page n     date time", in pieces:
// a long listing has hundreds of pages.
void outputpage() {
    outputnl();
    seekheaderfield();
    output_text(options.header);
    char page[32] = "  Page ";
    constexpr std::size_t kHead = 7;
    const auto end = std::to_chars(page + kHead, page + sizeof page, curpagenum).ptr;
    output_text(std::string_view(page, static_cast<std::size_t>(end - page)));
    output_text("     ");
    output_text(the_date);
    output_text(" ");
    output_text(the_time);
    outputnl();
    outputnl();
}

// ";" and the mark character, the start of a banner's lines.
constexpr char kMarkStart[] = {';', static_cast<char>(kFillMark), '\t', '\t'};

// A line of the label field: ";" and the mark character.
void mark_line() {
    seeklablfield();
    output_text(std::string_view(kMarkStart, 2));
    outputnl();
}

void banner(const std::string& text) {
    outputHorLine(seeklablfield, kFillMark);
    mark_line();
    seeklablfield();
    output_text(std::string_view(kMarkStart, 4));
    output_text(text);
    outputnl();
    mark_line();
    outputHorLine(seeklablfield, kFillMark);
    outputnl();
}

}  // namespace

void output_reset() {
    fpout.close();
    close_out_file();
    out_failed = false;
    fpout.attach(stdout);
    out_cur = out_block;
    out_line_base = 0;
    for (int i = 0; i < F_COUNT; ++i) seek_tab[i] = kLstStops[i];
    seek_header = 2;
    curlinenum = 0;
    curpagenum = 1;
    the_date.clear();
    the_time.clear();
    page_break_running = false;
}

void set_out_file(const std::string& name) {
    if (name.empty()) return;
    // Unbuffered: the block goes to the host as one write, copied nowhere
    // on the way.
    std::FILE* fp = std::fopen(name.c_str(), "wb");
    if (fp && std::setvbuf(fp, nullptr, _IONBF, 0) == 0) {
        fpout.attach(fp);
        out_file = fp;
        return;
    }
    if (fp) std::fclose(fp);
    fpout.attach(stdout);
    warn(0, "Can't open output file '%s'. using STDOUT instead\n", name);
}

std::string month2str(int month) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return month >= 1 && month <= 12 ? names[month - 1] : "??mon??";
}

std::string date_text(const std::tm& t) {
    return kv::format("%s%d-%s-%d", t.tm_mday < 10 ? "0" : "", t.tm_mday, month2str(t.tm_mon + 1), t.tm_year + 1900);
}

std::string time_text(const std::tm& t) {
    const int hour = t.tm_hour > 12 ? t.tm_hour - 12 : t.tm_hour;
    return kv::format("%s%d:%s%d %s", hour < 10 ? "0" : "", hour, t.tm_min < 10 ? "0" : "", t.tm_min,
                      t.tm_hour >= 12 ? "pm" : "am");
}

void startoutput() {
    if (is_lst()) {
        const std::tm now = kv::host_now();
        the_date = date_text(now);
        the_time = time_text(now);
        if (the_date.empty() || the_date.size() >= 20) fatal(0, "At resetoutput(): date.");
        if (the_time.empty() || the_time.size() >= 20) fatal(0, "At resetoutput(): time.");
        output("%c", 0x0F);
        outputpage();
    } else {
        the_date.clear();
        the_time.clear();
        for (auto& stop : seek_tab) stop = stop > kLabelStop ? static_cast<std::uint16_t>(stop - kLabelStop) : 0;
    }
    seekgeneralfield();
    output_text("PAGE    60,132");
    // An unpacked program says so on the head's own line, so that the lines
    // and pages below are those of the program as if it had never been packed.
    if (exepack_note.unpacked) {
        seekcmntfield();
        output("; EXEPACK-packed program, unpacked from %ld to %ld bytes", long{exepack_note.packed_len},
               long{exepack_note.unpacked_len});
    }
    outputnl();
    outputnl();
}

void stopoutput() {
    outputnl();
    seekcodefield();
    output_text("end");
    seekargsfield();
    output_text("start");
    outputnl();
    outputnl();
}

void piece_too_long(std::string_view text) {
    fatal(0, "At output: frmt = '%s', n = %d <%d,'%s'>", std::string(text.substr(0, 64)), text.size(), __LINE__,
          __FILE_NAME__);
}

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The two upper-case hex digits of every byte value.
constexpr auto kHexPairs = [] {
    std::array<char, 512> pairs{};
    for (unsigned b = 0; b < 256; ++b) {
        pairs[2 * b] = kHexDigits[b >> 4];
        pairs[2 * b + 1] = kHexDigits[b & 15];
    }
    return pairs;
}();

}  // namespace

char* put_hex_byte(char* p, std::uint8_t value) {
    std::memcpy(p, &kHexPairs[2u * value], 2);
    return p + 2;
}

namespace {

// `digits` upper-case hex digits of value, zero-padded, at p; returns the end.
char* put_hex(char* p, std::uint32_t value, int digits) {
    if (digits & 1) *p++ = kHexDigits[(value >> (4 * --digits)) & 15];
    for (int shift = 4 * (digits - 2); shift >= 0; shift -= 8)
        p = put_hex_byte(p, static_cast<std::uint8_t>(value >> shift));
    return p;
}

}  // namespace

char* put_hex4(char* p, std::uint32_t value) {
    return put_hex_byte(put_hex_byte(p, static_cast<std::uint8_t>(value >> 8)), static_cast<std::uint8_t>(value));
}

char* put_far(char* p, std::uint32_t value) {
    p = put_hex4(p, value >> 16);
    *p++ = ':';
    return put_hex4(p, value);
}

void output_formatted(std::string_view fmt, const kv::FmtArg* args, std::size_t nargs) {
    static std::string piece;  // kept for its capacity
    piece.clear();
    kv::vformat_to(piece, fmt, args, nargs);
    output_text(piece);
}

void out_make_room() {
    if (!out_block) {
        static std::unique_ptr<char[]> storage(new char[kOutRoom]);
        out_block = out_cur = storage.get();
        out_limit = out_block + (kOutRoom - kOutSlack);
        return;
    }
    hand_over(false);
}

void outputnl() {
    std::memcpy(out_reserve(), "\r\n", 2);
    out_cur += 2;
    out_line_base = out_offset();
    if (out_cur >= out_block + kOutBlock) {
        hand_over(false);
        check_written(handed_over_well());
    }
    ++curlinenum;
    if (is_lst() && curlinenum >= kLinesPerPage && !page_break_running) {
        page_break_running = true;
        output_text("\f");
        ++curpagenum;
        curlinenum = 0;
        outputpage();
        page_break_running = false;
    }
}

void output_close() {
    hand_over();
    const bool written = fpout.close() && !out_failed;
    check_written(close_out_file() && written);
    fpout.attach(stdout);
}

void output_flush() {
    hand_over();
    fpout.flush();
}

void output_close_early() {
    hand_over();
    fpout.close();
    close_out_file();
}

void seekpos(std::uint16_t stop) {
    const unsigned column = stop * 8u;
    const unsigned at = line_column();
    if (at > column) {
        output_text("\t");
        return;
    }
    // Eight at once, into the block's slack; only `tabs` count. A run is
    // a few tabs; one as long as a stop can be comes in pieces.
    unsigned tabs = column / 8 - at / 8;
    char* p = out_reserve();
    std::memset(p, '\t', 8);
    while (tabs > 8) {
        const unsigned n = std::min(tabs, 64u);
        for (unsigned k = 8; k < n; k += 8) std::memset(p + k, '\t', 8);
        out_commit(p + n);
        tabs -= n;
        p = out_reserve();
        std::memset(p, '\t', 8);
    }
    out_commit(p + tabs);
    // The column is the stop itself, though the line's own text before
    // the tabs ended inside that tab's cell.
    out_line_base = out_offset() - static_cast<std::ptrdiff_t>(column);
}

void seeklablfield() { seekpos(seek_tab[F_LABEL]); }
void seekgeneralfield() { seekpos(seek_tab[F_GENERAL]); }
void seekcodefield() { seekpos(seek_tab[F_CODE]); }
void seekargsfield() { seekpos(seek_tab[F_ARGS]); }
void seekcmntfield() { seekpos(seek_tab[F_CMNT]); }
void seekassumefield() { seekpos(seek_tab[F_ASSUME]); }
void seekheaderfield() { seekpos(seek_header); }

void outputaddr(num addr) {
    if (!is_lst()) return;
    // Lines follow each other in one segment: its "SSSS:" is kept and
    // copied whole, and only the offset's digits are worked out.
    if (addr.seg() != addr_seg) {
        addr_seg = addr.seg();
        *put_hex4(addr_seg_text, addr_seg) = ':';
    }
    char* p = out_reserve();
    std::memcpy(p, addr_seg_text, sizeof addr_seg_text);
    p = put_hex4(p + 5, addr.off());
    *p++ = ' ';
    out_commit(p);
}

void PrintAddress() { outputaddr(cur_addr); }

namespace {

// outputx's text where every byte the layout reads lies in the segment
// below FFFFh, read in place: the layout reads at most four bytes for each
// of its characters.
char* layout_in_place(char* p, const std::uint8_t* b, std::string_view layout) {
    for (char c : layout) {
        if (c == 'x') {
            p = put_hex_byte(p, b[0]);
            b += 1;
        } else if (c == 'X') {
            p = put_hex_byte(put_hex_byte(p, b[1]), b[0]);
            b += 2;
        } else if (c == 'd') {
            p = put_hex_byte(put_hex_byte(p, b[3]), b[2]);
            *p++ = ':';
            p = put_hex_byte(put_hex_byte(p, b[1]), b[0]);
            b += 4;
        } else {
            *p++ = c;
        }
    }
    return p;
}

}  // namespace

namespace {

// The hex column of one layout of up to 16 characters, worked out once: its
// text with the literal characters in place, and where each byte's two
// digits go. Most instructions share a few dozen layouts. A form depends on
// its layout alone, so the table is kept from run to run. A layout's
// characters are never NUL, so its zero-padded key alone tells its length
// too. A form fills one cache line.
constexpr std::size_t kLayoutMax = 16, kFormText = 32, kFormBytes = 14, kForms = 64;
// The first kFirstBytes digit pairs are written whatever the layout: a byte
// the layout does not have puts its digits at kNoDigits, past the widest
// text, where the line's next text writes over them. Most layouts have no
// more bytes than that, and their loop has no exit to mispredict.
constexpr std::size_t kFirstBytes = 4, kNoDigits = kFormText + 8;
struct alignas(64) LayoutForm {
    std::uint64_t key[2] = {~0ull, ~0ull};  // the layout, zero-padded; all ones: an empty slot
    char text[kFormText] = {};
    std::uint8_t pos[kFormBytes] = {};  // byte k's digits at text + pos[k]
    std::uint8_t text_len = 0;
    std::uint8_t nbytes = 0;
};
static_assert(sizeof(LayoutForm) == 64);
static_assert(kNoDigits + 2 < kOutSlack && kLayoutMax <= kFrmtSize);
LayoutForm forms[kForms];

// The low `n` bytes of a 64-bit word, for n from 0 to 16 over two words.
constexpr auto kKeyMask = [] {
    std::array<std::array<std::uint64_t, 2>, kLayoutMax + 1> m{};
    for (std::size_t n = 0; n <= kLayoutMax; ++n)
        for (std::size_t k = 0; k < n; ++k) m[n][k / 8] |= 0xFFull << (8 * (k % 8));
    return m;
}();

// The form of a layout; false when its text or bytes do not fit one.
bool make_form(LayoutForm& f, std::string_view layout) {
    std::size_t at = 0, nbytes = 0;
    const auto digits = [&](std::size_t byte) { f.pos[nbytes + byte] = static_cast<std::uint8_t>(at); at += 2; };
    for (char c : layout) {
        if (at + 9 > kFormText || nbytes + 4 > kFormBytes) return false;
        if (c == 'x') {
            digits(0);
            nbytes += 1;
        } else if (c == 'X') {
            digits(1), digits(0);
            nbytes += 2;
        } else if (c == 'd') {
            digits(3), digits(2);
            f.text[at++] = ':';
            digits(1), digits(0);
            nbytes += 4;
        } else {
            f.text[at++] = c;
        }
    }
    for (std::size_t k = nbytes; k < kFirstBytes; ++k) f.pos[k] = kNoDigits;
    f.text_len = static_cast<std::uint8_t>(at);
    f.nbytes = static_cast<std::uint8_t>(nbytes);
    return true;
}

// The form of the layout frmt[0, len), whose key reads 16 bytes of frmt.
// The slot comes from one multiplication of the key's two words added.
const LayoutForm* find_form(const char* frmt, std::size_t len) {
    std::uint64_t key[2];
    std::memcpy(key, frmt, sizeof key);
    key[0] &= kKeyMask[len][0];
    key[1] &= kKeyMask[len][1];
    LayoutForm& f = forms[((key[0] + key[1]) * 0x9E3779B97F4A7C15ull) >> 58];
    static_assert(kForms == 64);
    if (f.key[0] == key[0] && f.key[1] == key[1]) return &f;
    LayoutForm made;
    if (!make_form(made, std::string_view(frmt, len))) return nullptr;
    made.key[0] = key[0];
    made.key[1] = key[1];
    f = made;
    return &f;
}

}  // namespace

void outputx_frmt(num addr, const char (&frmt)[kFrmtSize], std::size_t len) {
    if (!is_lst()) return;
    const LayoutForm* f = nullptr;
    // The bytes read lie in the segment: four for each layout character,
    // and the kFirstBytes read whatever the layout.
    if (len <= kLayoutMax && addr.off() + 4u * len + kFirstBytes < 0xFFFF) f = find_form(frmt, len);
    if (!f) return outputx(addr, std::string_view(frmt, len));
    char* p = out_reserve();
    std::memcpy(p, f->text, kFormText);
    const std::uint8_t* b = mem_at(addr);
    for (std::size_t k = 0; k < kFirstBytes; ++k) put_hex_byte(p + f->pos[k], b[k]);
    for (std::size_t k = kFirstBytes; k < f->nbytes; ++k) put_hex_byte(p + f->pos[k], b[k]);
    out_commit(p + f->text_len);
}

void outputx(num addr, std::string_view layout) {
    if (!is_lst()) return;
    // Every layout character gives at most nine characters of text: a
    // layout of an instruction's few bytes is written in place.
    layout = layout.substr(0, kFrmtSize);
    const bool in_segment = addr.off() + 4u * layout.size() < 0xFFFF;
    if (in_segment && 9 * layout.size() < kv::kMsgBufSize) {
        out_commit(layout_in_place(out_reserve(), mem_at(addr), layout));
        return;
    }
    char text[9 * kFrmtSize];
    if (in_segment) {
        const char* end = layout_in_place(text, mem_at(addr), layout);
        output_text(std::string_view(text, static_cast<std::size_t>(end - text)));
        return;
    }
    char* p = text;
    for (char c : layout) {
        if (c == 'x') {
            p = put_hex(p, readbyte(addr.seg(), addr.off()), 2);
            addr.set_off(static_cast<std::uint16_t>(addr.off() + 1));
        } else if (c == 'X') {
            p = put_hex(p, readword(addr.seg(), addr.off()), 4);
            addr.set_off(static_cast<std::uint16_t>(addr.off() + 2));
        } else if (c == 'd') {
            p = put_far(p, readdword(addr.seg(), addr.off()));
            addr.set_off(static_cast<std::uint16_t>(addr.off() + 4));
        } else {
            *p++ = c;
        }
    }
    output_text(std::string_view(text, static_cast<std::size_t>(p - text)));
}

void outputHeader(std::uint8_t fill, const std::string& text) {
    seeklablfield();
    output("%s %s ", ";" + std::string(10, static_cast<char>(fill)), text);
    const int rest = 66 - static_cast<int>(text.size());
    if (rest > 0) output_text(" " + std::string(static_cast<std::size_t>(rest), static_cast<char>(fill)));
    outputnl();
    outputnl();
}

void outputHorLine(void (*field)(), std::uint8_t fill) {
    field();
    char line[80];
    line[0] = ';';
    std::memset(line + 1, fill, sizeof line - 1);
    output_text(std::string_view(line, sizeof line));
    outputnl();
}

void outputorg(std::uint16_t off) {
    outputnl();
    outputnl();
    seekcodefield();
    output_text("org");
    seekargsfield();
    output_text(hex_text(off));
    outputnl();
    outputnl();
    outputnl();
}

// "name:\t\t; N-Ref=n", written in pieces: one line for every label of the
// listing, too many for the formatter.
void outputl(std::uint16_t label_index) {
    PrintAddress();
    seeklablfield();
    static constexpr char kTail[] = ":\t\t; N-Ref=";
    static_assert(kNameSize + sizeof kTail + 16 < kOutSlack);
    char* p = put_labelname(out_reserve(), label_index);
    p = std::copy_n(kTail, sizeof kTail - 1, p);
    out_commit(std::to_chars(p, p + 16, lbltab[label_index].nref).ptr);
    outputnl();
}

void output_labelname(std::uint16_t label_index) { out_commit(put_labelname(out_reserve(), label_index)); }

void output_procname(std::uint16_t proc_index) { out_commit(put_procname(out_reserve(), proc_index)); }

void output_entrypoint() {
    outputnl();
    banner("ENTRY POINT");
}

void output_prc_head(std::uint16_t proc_index, const std::string& size) {
    outputnl();
    banner("PROCEDURE " + procname(proc_index));
    PrintAddress();
    seeklablfield();
    output_procname(proc_index);
    seekcodefield();
    output_text("proc");
    seekargsfield();
    output_text(size);
    outputnl();
}

void output_ext_prc(std::uint16_t proc_index) {
    outputnl();
    outputHeader(kFillExt, "External Entry into current procedure");
    PrintAddress();
    seeklablfield();
    output_procname(proc_index);
    output_text(":");
    outputnl();
}

void output_prc_end(std::uint16_t proc_index) {
    outputaddr(num{cur_addr.ul - 1});
    seeklablfield();
    output_procname(proc_index);
    seekcodefield();
    output_text("endp");
    outputnl();
    outputnl();
    outputnl();
}

void output_byte(std::uint8_t value) { output_text(std::string_view(&kHexPairs[2u * value], 2)); }

void output_word(std::uint16_t value) {
    output_byte(static_cast<std::uint8_t>(value >> 8));
    output_byte(static_cast<std::uint8_t>(value));
}

char* put_hex_const(char* p, std::uint32_t value) {
    int digits = 1;
    while (digits < 8 && (value >> (4 * digits))) ++digits;
    const std::uint32_t first = value >> (4 * (digits - 1));
    if (first >= 10) *p++ = '0';  // a constant starting with a letter
    p = put_hex(p, value, digits);
    if (value > 9) *p++ = 'h';
    return p;
}

std::string hex_text(std::uint16_t value) {
    char text[kHexConstSize];
    return std::string(text, static_cast<std::size_t>(put_hex_const(text, value) - text));
}

void output_hex(std::uint16_t value) { out_commit(put_hex_const(out_reserve(), value)); }

}  // namespace dsx

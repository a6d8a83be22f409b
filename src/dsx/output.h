// The listing writer: the output stream, the fields and tab stops of the
// ".ASM" and ".LST" formats, paging, and the frame lines of segments,
// labels and procedures. Everything dsx writes goes through here, on the
// last pass only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "common/hostfile.h"
#include "common/msgfmt.h"
#include "dsx/dsx.h"
#include "dsx/num.h"

namespace dsx {

// Field entries of seek_tab.
enum Field : int {
    F_ADDR = 0, F_PAGE, F_HEXA, F_LABEL, F_GENERAL, F_CODE, F_ARGS, F_CMNT, F_ASSUME, F_COUNT
};

extern kv::TextWriter fpout;
extern std::uint16_t seek_tab[F_COUNT];
extern std::uint16_t seek_header;
extern std::uint16_t curlinenum;
extern std::uint16_t curpagenum;
extern std::string the_date;
extern std::string the_time;

constexpr std::uint16_t kLinesPerPage = 55;
// CP437 fill characters of the frame lines.
constexpr std::uint8_t kFillSeg = 0xC4, kFillExt = 0xCD, kFillMark = 0xB1;

void output_reset();
void set_out_file(const std::string& name);
void startoutput();
void stopoutput();

[[noreturn]] void piece_too_long(std::string_view text);

// The listing's text gathers in a block of the writer's own, so that a
// piece costs one bound check and a copy and the writers of fixed forms put
// their characters in place. A full block goes to the listing file with one
// write of the host, or to fpout when the listing is a stream fpout was
// given (standard output, a test's capture).
// The current line's column is its distance from out_line_base, the
// block offset where column 0 would lie (before the block's start when
// the line began in text handed over already, or a tab stop moved it).
constexpr std::size_t kOutBlock = 64 * 1024;
constexpr std::size_t kOutRoom = kOutBlock + 4096;
// A piece, a run of tabs or a line end is written without a check of its
// own once the block has this much room left.
constexpr std::size_t kOutSlack = 512;
static_assert(kOutSlack > kv::kMsgBufSize + 64 + 2 && kOutBlock + kOutSlack < kOutRoom);
// The block is taken from the heap when the first text comes, late in a
// run, where it finds memory that earlier passes gave back; it is kept for
// the runs after. out_limit is where the slack begins.
extern char* out_block;
extern char* out_cur;
extern char* out_limit;
extern std::ptrdiff_t out_line_base;
// Hands the block's text over, keeping the current line's column; makes
// the block on the first call.
void out_make_room();

// Room for kOutSlack characters at the end of the listing, written in
// place and ended with out_commit.
inline char* out_reserve() {
    if (out_cur >= out_limit) out_make_room();
    return out_cur;
}
inline void out_commit(char* end) { out_cur = end; }

// Writes one piece (under 256 characters) of the current line. Inline: a
// listing line is some ten pieces.
inline void output_text(std::string_view text) {
    const std::size_t n = text.size();
    if (n >= kv::kMsgBufSize) piece_too_long(text);
    char* to = out_reserve();
    kv::copy_piece(to, text.data(), n);
    out_commit(to + n);
}
// Writes one piece formatted straight into the listing's buffer.
void output_formatted(std::string_view fmt, const kv::FmtArg* args, std::size_t nargs);
template <class... A>
void output(std::string_view fmt, const A&... a) {
    if constexpr (sizeof...(A) == 0) {
        if (fmt.find('%') == std::string_view::npos) return output_text(fmt);  // a plain text
    }
    const kv::FmtArg args[] = {kv::FmtArg(a)..., kv::FmtArg(0)};
    output_formatted(fmt, args, sizeof...(A));
}
void outputnl();
// Flushes and closes the listing; a failed write is an internal error.
void output_close();
// Hands the text gathered so far to fpout and flushes it.
void output_flush();
// Closes the listing of a run that ended early, with the text written so
// far, whether or not the host took it.
void output_close_early();

void seekpos(std::uint16_t stop);
void seeklablfield();
void seekgeneralfield();
void seekcodefield();
void seekargsfield();
void seekcmntfield();
void seekassumefield();
void seekheaderfield();

void outputaddr(num addr);
void PrintAddress();
void outputx(num addr, std::string_view layout);
// outputx of an instruction's layout frmt[0, len), frmt read 16 bytes at a
// time.
void outputx_frmt(num addr, const char (&frmt)[kFrmtSize], std::size_t len);
void outputHeader(std::uint8_t fill, const std::string& text);
void outputHorLine(void (*field)(), std::uint8_t fill);
void outputorg(std::uint16_t off);
void outputl(std::uint16_t label_index);
// The name of a label or of a procedure, written in place.
void output_labelname(std::uint16_t label_index);
void output_procname(std::uint16_t proc_index);
void output_entrypoint();
void output_prc_head(std::uint16_t proc_index, const std::string& size);
void output_ext_prc(std::uint16_t proc_index);
void output_prc_end(std::uint16_t proc_index);

void output_byte(std::uint8_t value);
// The two hex digits of a byte at p; returns the end.
char* put_hex_byte(char* p, std::uint8_t value);
// The four digits of the low word of value at p; returns the end.
char* put_hex4(char* p, std::uint32_t value);
// The characters of s at p; returns the end.
inline char* put_view(char* p, std::string_view s) { return std::copy(s.begin(), s.end(), p); }
// SSSS:OOOO of a far address at p; returns the end. Every line of a .LST
// listing starts with one.
char* put_far(char* p, std::uint32_t value);
void output_word(std::uint16_t value);
void output_hex(std::uint16_t value);
// The assembler hex constant text of output_hex.
std::string hex_text(std::uint16_t value);
// The assembler hex constant of a value of up to 32 bits (a leading 0
// before a letter, "h" after a value above 9) at p, which has room for
// kHexConstSize characters; returns the end.
constexpr std::size_t kHexConstSize = 10;
char* put_hex_const(char* p, std::uint32_t value);
std::string month2str(int month);
// The page-title date and time texts of a moment.
std::string date_text(const std::tm& t);
std::string time_text(const std::tm& t);

}  // namespace dsx

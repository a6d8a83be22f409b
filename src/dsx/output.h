// The listing writer: the output stream, the fields and tab stops of the
// ".ASM" and ".LST" formats, paging, and the frame lines of segments,
// labels and procedures. Everything dsx writes goes through here, on the
// last pass only.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "common/hostfile.h"
#include "common/msgfmt.h"
#include "dsx/num.h"

namespace dsx {

// Field entries of seek_tab.
enum Field : int {
    F_ADDR = 0, F_PAGE, F_HEXA, F_LABEL, F_GENERAL, F_CODE, F_ARGS, F_CMNT, F_ASSUME, F_COUNT
};

extern kv::TextWriter fpout;
extern std::uint16_t seek_tab[F_COUNT];
extern std::uint16_t seek_header;
extern std::uint16_t curlinelen;
extern std::uint16_t curlinenum;
extern std::uint16_t curpagenum;
extern std::uint16_t totallines;
extern std::uint32_t totalbytes;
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

// Writes one piece (under 256 characters) of the current line. Inline: a
// listing line is some ten pieces.
inline void output_text(std::string_view text) {
    if (text.size() >= kv::kMsgBufSize) piece_too_long(text);
    fpout.put(text);
    curlinelen = static_cast<std::uint16_t>(curlinelen + text.size());
    totalbytes += static_cast<std::uint32_t>(text.size());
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
void outputHeader(std::uint8_t fill, const std::string& text);
void outputHorLine(void (*field)(), std::uint8_t fill);
void outputorg(std::uint16_t off);
void outputl(std::uint16_t label_index);
void output_entrypoint();
void output_prc_head(std::uint16_t proc_index, const std::string& size);
void output_ext_prc(std::uint16_t proc_index);
void output_prc_end(std::uint16_t proc_index);

void output_byte(std::uint8_t value);
// The two hex digits of a byte at p; returns the end.
char* put_hex_byte(char* p, std::uint8_t value);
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

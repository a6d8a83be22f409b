// The translator's frame: command line, file names, the tables of the .GLB
// file, the run sequence, the error routines and the output routines
// through which all C text is written (Put, PutNL, page headers).
//
// Reads: the command line, the .GLB file. Writes: the C file (through the
// other modules), messages on the status window or standard error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/codfile.h"
#include "common/msgfmt.h"
#include "trx/trxtypes.h"

namespace trx {

// The whole program on `args` (args[0] is the program's name). With
// `open_console` false the console stays as the caller opened it (tests use
// the memory backend). Returns the exit status: 0, 1 (ESC or usage), 255
// (fatal).
int trx_run(const std::vector<std::string>& args, bool open_console = true);
int trx_main(int argc, char** argv);

// Command line into `t` (options and names); the usage text ends the run.
void Get_options(Trx& t, const std::vector<std::string>& args);
// The C file's name: the output name as given when its own name (the last
// path component) has a ".", else the output name + ".R".
std::string C_file_name(const std::string& out);
void Fill_tables(Trx& t);
// Ends the run: deletes what the status asks for, then ends the program.
[[noreturn]] void Finish(Trx& t, int status);

// "05-Mar-1991", "09:07 pm".
void startoutput(Trx& t);
std::string month2str(int month);
const kv::cod::Var_dscr_t& Var_find(const Trx& t, std::uint32_t name);
// The first variable whose name code is above `name` (the table is in
// name-code order).
std::vector<kv::cod::Var_dscr_t>::const_iterator Var_after(const Trx& t, std::uint32_t name);

// --- Output -------------------------------------------------------------

// Writes `text`; a short write is Fail "Write error" (not reported twice).
int Put_text(Trx& t, std::string_view text);

// A format of Put, a string literal: its text, and where its conversions
// stand when they are all "%s", worked out as the program is compiled so
// that writing the texts into their places needs no pass over the format.
// Every call builds one on its stack: it is kept to 40 bytes, a few stores
// (the formats have at most five texts; one of more than kMaxTexts, or one
// too long for the places, goes to the formatter).
struct Put_format {
    static constexpr std::size_t kMaxTexts = 8;
    std::string_view text;
    std::uint16_t at[kMaxTexts] = {};
    std::uint8_t texts = 0;  // the "%s" of a plain format
    bool plain = true;       // every '%' starts a "%s" (of at most kMaxTexts)
    bool line_end = false;   // the format holds a '\n'

    template <std::size_t N>
    consteval Put_format(const char (&s)[N]) : text(s, N - 1) {
        for (std::size_t i = 0; i + 1 < N; ++i) {
            if (s[i] == '\n') line_end = true;
            if (s[i] != '%') continue;
            if (i + 2 < N && s[i + 1] == 's' && texts < kMaxTexts && i <= UINT16_MAX)
                at[texts++] = static_cast<std::uint16_t>(i++);
            else
                plain = false;
        }
    }
};
static_assert(sizeof(Put_format) <= 40, "a format is built with a few stores");

// A plain format with one text for each of its "%s", the texts (each up to
// its first zero character) written in their places, as kv::format would.
int Put_texts(Trx& t, const Put_format& fmt, const std::string_view* texts);

// An argument as "%s" takes it: up to its first zero character (Put_texts
// cuts a string there); a null pointer is "(null)".
inline std::string_view Text_arg(const std::string& s) { return s; }
inline std::string_view Text_arg(const char* s) { return s ? s : "(null)"; }
template <class A>
concept Text_like = std::is_same_v<A, std::string> || std::is_convertible_v<const A&, const char*>;

// Without arguments the text is written as it stands: a string literal,
// whose line ends are known, or any other text.
int Put(Trx& t, const Put_format& fmt);
template <class S>
    requires(!std::is_array_v<S>)
int Put(Trx& t, const S& text) {
    return Put_text(t, std::string_view(text));
}

// Most formats put texts together, which needs no formatting pass.
template <class A0, class... A>
int Put(Trx& t, const Put_format& fmt, const A0& a0, const A&... a) {
    if constexpr (Text_like<A0> && (Text_like<A> && ...)) {
        if (fmt.plain && fmt.texts == 1 + sizeof...(A)) {
            const std::string_view texts[] = {Text_arg(a0), Text_arg(a)...};
            return Put_texts(t, fmt, texts);
        }
    }
    return Put_text(t, kv::format(fmt.text, a0, a...));
}
void PutNL(Trx& t);
// A new indented line: PutNL, then Level tabs.
void Put_new_line(Trx& t);

// --- Errors -------------------------------------------------------------

[[noreturn]] void Fatal_msg(Trx& t, const std::string& msg);
[[noreturn]] void Internal_msg(Trx& t, const std::string& msg);
[[noreturn]] void Fail_msg(Trx& t, const std::string& msg);
[[noreturn]] void Fail_1_msg(Trx& t, const std::string& msg);
void Report_msg(Trx& t, const std::string& msg);

// Messages of 256 characters or more (236 for the Fail forms, which add a
// suffix) become "too long error message".
template <class... A>
[[noreturn]] void Fatal(Trx& t, std::string_view fmt, const A&... a) {
    Fatal_msg(t, kv::format(fmt, a...));
}
template <class... A>
[[noreturn]] void Internal(Trx& t, std::string_view fmt, const A&... a) {
    Internal_msg(t, kv::format(fmt, a...));
}
template <class... A>
[[noreturn]] void Fail(Trx& t, std::string_view fmt, const A&... a) {
    Fail_msg(t, kv::format(fmt, a...));
}
template <class... A>
[[noreturn]] void Fail_1(Trx& t, std::string_view fmt, const A&... a) {
    Fail_1_msg(t, kv::format(fmt, a...));
}
template <class... A>
void Report(Trx& t, std::string_view fmt, const A&... a) {
    Report_msg(t, kv::format(fmt, a...));
}

}  // namespace trx

// prxparse, the assembler parser: reads the ".ASM" listing that dsx writes
// and writes the ".COD" records, the ".GLB" tables and the head and data
// section of the C file. One run's state lives in a `Prx` record that every
// module is handed, so that a run starts fresh and a test can run the
// program many times in one process.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/codfile.h"
#include "common/hostfile.h"
#include "common/mapfile.h"
#include "prxparse/textmemo.h"

namespace prx {

using kv::cod::Record_t;

// A variable, or one item of one, being built from the data lines.
struct Vrec_t {
    std::uint8_t size = 0;  // element size: 1 byte, 2 word, 3 double word
    bool ascii_flag = false;
    bool init = false;     // has initial values (not only "?" or zeros)
    bool toolong = false;  // a repeated initializer too large for `value`
    bool is_arr = false;
    bool is_ptr = false;          // the elements are address constants
    std::uint8_t val_type = 0;    // address constants: 1 var, 2 label, 3 proc, 4 segment
    std::uint32_t name = 0;       // name code
    std::uint32_t len = 0;        // number of elements
    std::uint32_t dup_count = 0;  // toolong: repetitions of the elements stored
    // The elements, little-endian, each elem_width() bytes; empty while the
    // variable has no initial values. A string for the room it has inside:
    // most items of a line hold one element of a few bytes.
    std::string value;
};

// The most bytes of initial values one declaration holds; more continue in
// a pseudo variable.
constexpr std::uint32_t kValueLimit = 2000;

struct Proc_tab_el {
    std::uint8_t size = 0;
    std::uint8_t name_class = 0;
    std::uint32_t name_code = 0;
};
struct Var_tab_el {
    std::uint32_t name_code = 0;
    std::uint8_t size = 0;
    bool is_arr = false, is_ptr = false;
};

// The run.
struct Prx {
    bool Envir = false;  // "-e": the status window is drawn and updated
    long length = 0;     // the listing's length in bytes
    long count_lines = 0, count_proc = 0, count_bytes = 0;
    long shown_percent = -1;  // the percentage the status window shows
    kv::MappedFile listing;
    std::string_view text;     // the listing's text, in `listing`
    std::string_view glbline;  // the line being parsed, for messages
    std::vector<Proc_tab_el> proc_tab;
    std::vector<Var_tab_el> var_tab;
    std::FILE* CODE = nullptr;
    // The records not yet written to CODE: a buffer that is not cleared
    // first, taken at the first record.
    std::unique_ptr<std::uint8_t[]> cod_buffer;
    std::size_t cod_used = 0;
    std::FILE* GLBL = nullptr;
    kv::TextWriter DATA;
    bool proc_context = false;  // a procedure or pseudo procedure is open
    bool data_context = false;  // a variable is open
    std::uint32_t num_built_proc = kv::cod::kPseudoProcBase;
    Record_t code_record;
    // The operands parsed (see scan_oper): views of the listing.
    TextMemo<kv::cod::Operand_t> operands;
    // The instruction lines parsed, with their records: a listing repeats
    // most of them ("\t\tpush\tAX"). Views of the listing.
    TextMemo<kv::cod::RecordBytes> instr_lines;
    Vrec_t var_record;
    std::vector<Vrec_t> data_items;  // the items of the data line being scanned
    // The data section, written to the C file at the end: a declaration
    // may name a variable, label, procedure or segment that comes later,
    // and the file then declares those first (C++ wants every name
    // declared before its use).
    std::string data_text;
    std::map<std::uint32_t, std::string> var_declarator;  // written variables: "Word var1_20 [ 3 ]"
    std::set<std::uint32_t> var_refs;        // variables named by data before their declaration
    std::set<std::uint32_t> label_refs;      // labels named as values (Code_t stand-ins)
    std::map<std::uint32_t, std::uint8_t> proc_refs;  // procedures named by data, with the reference's size
    std::vector<std::uint32_t> segments;     // segment name codes, in listing order
    bool c_file_done = false;                // the data section is in the C file
    ~Prx();
};

// --- Program (prxparse.cpp) -------------------------------------------------

// The whole program: the command line, then the run. Returns the exit
// status. `open_console` false leaves the console as the caller opened it
// (a test's memory grid); `message` receives the message a run ended with.
int prx_run(const std::vector<std::string>& args, bool open_console = true, std::string* message = nullptr);
int prx_main(int argc, char** argv);
// One listing: `base` without extension; `cfile` the C file, or empty for
// base + ".r". Ends through kv::ProgramExit on errors.
void prx_parse(Prx& p, const std::string& base, const std::string& cfile);
// The C file's name for a name given on the command line: ".r" is added
// when its last path component has no ".".
std::string c_file_name(const std::string& base, const std::string& given);
// Writes a record, closing an open variable first.
void put_record(Prx& p, const Record_t& r);
// Writes the buffered records to CODE; false when the host wrote less.
bool flush_records(Prx& p);
// The first byte of text[from, size) at which a line's scan stops, or
// size: a line's end ('\n'), or a byte the text check must look at (below
// 0x20 other than tab and CR, and from 0x7F up). next_stop_plain reads a
// byte at a time; next_stop gives the same, sixteen bytes at a time where
// the processor has SSE2.
std::size_t next_stop(std::string_view text, std::size_t from);
std::size_t next_stop_plain(std::string_view text, std::size_t from);
// Whole records and whole pages.
constexpr std::size_t kCodBufferBytes = kv::cod::kRecordSize * 4096;
void put_comment(Prx& p, std::string_view line);
void put_proc_table(Prx& p, const Record_t& r);

// --- Scanning helpers (prxlex.cpp) ------------------------------------------

// Character classes shared by every automaton of the parser.
enum CharClass : std::uint8_t {
    CL_OTHER, CL_LETTER, CL_HEX, CL_H, CL_DIGIT, CL_END, CL_BLANK, CL_EQ, CL_COMMA,
    CL_SEMI, CL_COLON, CL_LPAR, CL_RPAR, CL_LBRACK, CL_RBRACK, CL_SIGN, CL_UNDER,
    CL_QUOTE, CL_DQUOTE, CL_QUEST,
};
namespace detail {
constexpr std::array<CharClass, 256> make_tlex() {
    std::array<CharClass, 256> t{};  // bytes above 0x7F: CL_OTHER
    for (int c = 'G'; c <= 'Z'; ++c) t[c] = t[c + 32] = CL_LETTER;
    for (int c = 'A'; c <= 'F'; ++c) t[c] = t[c + 32] = CL_HEX;
    t['H'] = t['h'] = CL_H;
    for (int c = '0'; c <= '9'; ++c) t[c] = CL_DIGIT;
    t[0] = t['\n'] = CL_END;
    t[' '] = t['\t'] = t['\r'] = CL_BLANK;
    t['='] = CL_EQ;
    t[','] = CL_COMMA;
    t[';'] = CL_SEMI;
    t[':'] = CL_COLON;
    t['('] = CL_LPAR;
    t[')'] = CL_RPAR;
    t['['] = CL_LBRACK;
    t[']'] = CL_RBRACK;
    t['+'] = t['-'] = CL_SIGN;
    t['_'] = CL_UNDER;
    t['\''] = CL_QUOTE;
    t['"'] = CL_DQUOTE;
    t['?'] = CL_QUEST;
    return t;
}
}  // namespace detail
inline constexpr std::array<CharClass, 256> kTlex = detail::make_tlex();
// Looked up for every character of the listing: inline, one load.
constexpr CharClass tlex(unsigned char c) { return kTlex[c]; }
// The character at `i`, or 0 (end of line) past the end.
inline unsigned char char_at(std::string_view s, std::size_t i) {
    return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

// The character classes of the "C" locale, by the table.
constexpr bool is_ascii_letter(unsigned char c) { return tlex(c) == CL_LETTER || tlex(c) == CL_HEX || tlex(c) == CL_H; }
constexpr bool is_ascii_digit(unsigned char c) { return tlex(c) == CL_DIGIT; }
constexpr bool is_ascii_hex(unsigned char c) { return tlex(c) == CL_DIGIT || tlex(c) == CL_HEX; }

// The value of a hexadecimal digit, either case.
constexpr unsigned hex_digit_value(unsigned char c) {
    return is_ascii_digit(c) ? c - '0' : static_cast<unsigned>((c & 0xDFu) - 'A' + 10);
}

// Upper case of a listing character (ASCII; other bytes stay).
constexpr char ascii_upper(unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c); }
// `w` equals `upper`, an upper-case text, regardless of the case of `w`'s letters.
constexpr bool iequals(std::string_view w, std::string_view upper) {
    if (w.size() != upper.size()) return false;
    for (std::size_t i = 0; i < w.size(); ++i)
        if (ascii_upper(static_cast<unsigned char>(w[i])) != upper[i]) return false;
    return true;
}
// `w` in upper case, for messages that quote a word.
std::string upper_text(std::string_view w);
// A word of 1 to 8 characters as one number, a byte per character with
// bit 0x20 cleared, so that a letter gives the same byte in either case;
// 0 for an empty or longer word.
constexpr std::uint64_t folded_key(std::string_view w) {
    if (w.empty() || w.size() > 8) return 0;
    std::uint64_t k = 0;
    for (const char c : w) k = k << 8 | (static_cast<unsigned char>(c) & 0xDFu);
    return k;
}

// A table of upper-case words indexed at compile time: open addressing in
// `Slots` slots (a power of two, well above the number of words), so that a
// lookup costs a multiplication and a probe or two. A word of the same
// length and key as a table word, itself made of upper-case letters, is
// that word in either case.
template <std::size_t Slots>
struct WordIndex {
    static_assert(std::has_single_bit(Slots));
    std::array<std::uint64_t, Slots> key{};
    std::array<std::uint8_t, Slots> len{};
    std::array<std::uint16_t, Slots> entry{};  // the word's index + 1; 0 for a free slot

    static constexpr std::size_t slot_of(std::uint64_t k) {
        return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15u) >> (64 - std::countr_zero(Slots)));
    }
    // The index of `w` (in either case) in the table, or -1.
    constexpr int find(std::string_view w) const {
        const std::uint64_t k = folded_key(w);
        if (k == 0) return -1;
        for (std::size_t s = slot_of(k);; s = (s + 1) & (Slots - 1)) {
            if (entry[s] == 0) return -1;
            if (key[s] == k && len[s] == w.size()) return entry[s] - 1;
        }
    }
};
// The index of a table of records whose `text` is a word of 1 to 8
// upper-case letters. A failed check is no constant expression: the build
// stops.
template <std::size_t Slots, typename Table>
constexpr WordIndex<Slots> make_word_index(const Table& table) {
    WordIndex<Slots> x{};
    if (std::size(table) * 2 > Slots) throw "too few slots";
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const std::string_view w = table[i].text;
        for (const char c : w)
            if (c < 'A' || c > 'Z') throw "upper-case letters only";
        if (folded_key(w) == 0 || x.find(w) >= 0) throw "a word of 1 to 8 letters, once";
        std::size_t s = x.slot_of(folded_key(w));
        while (x.entry[s] != 0) s = (s + 1) & (Slots - 1);
        x.key[s] = folded_key(w);
        x.len[s] = static_cast<std::uint8_t>(w.size());
        x.entry[s] = static_cast<std::uint16_t>(i + 1);
    }
    return x;
}

// Looks a mnemonic or directive up, in either case.
bool search_mnemo(std::string_view mnemo, std::uint16_t& result);
std::size_t scan_word(std::string_view line, std::string& word);
std::size_t scan_hex(std::string_view line, std::uint32_t& hex);

// A name split into its leading letters, the decimal number directly after
// them and the part after the first "_" (up to the next "_"): views of the
// name, in the case it was written.
struct NameViews {
    std::string_view first_name;
    std::uint32_t suffix = 0;
    std::string_view second_name;
};
NameViews name_views(std::string_view name);
// The classes of a label's first part and a procedure's second, in either case.
std::uint32_t label_name_class(std::string_view first_name);
std::uint32_t proc_name_class(std::string_view second_name);
// The decimal value of a text of digits; 0 when it is not one.
std::uint32_t decimal_value(std::string_view text);
// Name codes of the generated names.
std::uint32_t proc_name_code(std::string_view name);
struct LabelCode {
    std::uint8_t size;
    std::uint32_t code;
};
LabelCode label_name_code(std::string_view name);
// CODE_SEG_n, DATA_SEG_n, STACK_SEG_n, EXTRA_SEG_n and SEG_n (segments of
// no class, 40000 + n); false for other names.
bool segment_name_code(std::string_view name, std::uint32_t& code);
// The base of a segment kind, in either case: "CODE" 0, "DATA" 10000, "STACK" 20000, "EXTRA" 30000.
bool segment_kind_base(std::string_view kind, std::uint32_t& base);
constexpr std::uint32_t kPlainSegBase = 40000;

// --- Errors (fatal.cpp) -----------------------------------------------------

[[noreturn]] void prx_fatal(const std::string& message);
// "unrecognized word:WORD in line:LINE " (or another head than "unrecognized word:").
[[noreturn]] void errorword(const Prx& p, std::string_view word, std::string_view head = "unrecognized word:");

// --- Operands (prxoper.cpp) ---------------------------------------------------

// Parses the operand at `iline` into operand `op` of `rec`; returns the
// position of the character that ended it.
std::size_t scan_oper(Prx& p, std::string_view line, std::size_t iline, Record_t& rec, int op);

// --- Data and the C file (prxdata.cpp) ----------------------------------------

void write_c_head(Prx& p);
// Writes the data section to the C file: the declarations of the segments
// and of the names the data refers to before their definition, then the
// variables in listing order.
void write_c_data(Prx& p);
// Enters a segment of a "SEGMENT" line.
void note_segment(Prx& p, std::string_view name);
void clear_var_rec(Vrec_t& v, unsigned result);
void scan_data(Prx& p, std::string_view line, std::size_t iline, unsigned result);
void add_rvrec(Prx& p, Vrec_t& rvrec);
void A_put_var_table(Prx& p);
// The C name of a name code: type 1 variable, 2 label, 3 procedure, 4 segment.
std::string build_name(std::uint32_t name_code, int type);

// --- Status window (prxscr.cpp) -----------------------------------------------

void show_line_count(const Prx& p);
void show_proc_count(const Prx& p);
void show_percentage(Prx& p);

}  // namespace prx

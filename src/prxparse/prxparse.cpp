// The parser's driver: the command line, the files, and the line loop that
// classifies each listing line and acts on it — directives, labels,
// procedure heads and ends, instructions (operands through scan_oper), data
// definitions (through the data scanner) and comments — writing the ".COD"
// records as it goes and the ".GLB" tables at the end.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/console.h"
#include "common/hostexit.h"
#include "common/hostfile.h"
#include "common/msgfmt.h"
#include "common/status.h"
#include "prxparse/prxparse.h"

namespace prx {

using namespace kv::cod;

namespace {

// The binary outputs are opened without being truncated and cut to what was
// written when they are closed. A file of the last run is then overwritten
// in place: truncating it first would free its pages and blocks only for
// them to be taken again, and the file system would start writing the file
// out at its close (it does so for a file truncated to nothing and written
// again, against a crash before its data reach the disk).
std::FILE* open_binary(const std::string& name) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) ::close(fd);
    return f;
}

bool close_binary(std::FILE* f) {
    bool ok = std::fflush(f) == 0;
    struct stat st {};
    const off_t written = ::ftello(f);
    // Only a regular file keeps bytes beyond what was written.
    if (ok && written >= 0 && ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size != written)
        ok = ::ftruncate(::fileno(f), written) == 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

Prx::~Prx() {
    // A run that ends in an error leaves the records written so far.
    if (CODE) {
        flush_records(*this);
        close_binary(CODE);
    }
    if (GLBL) close_binary(GLBL);
}

namespace {

constexpr std::uint32_t kMaxTable = 0xFFFF;  // the .GLB file's 16-bit counts

// --- Line classification ------------------------------------------------------

// Columns of the classifying automaton.
enum LCol : std::uint8_t { L_OTHER, L_BLANK, L_LETTER, L_SEMI, L_END, L_UNDER, L_COLON, L_DIGIT, L_EQ, kLCols };

constexpr LCol lcol(unsigned char c) {
    switch (tlex(c)) {
    case CL_BLANK: return L_BLANK;
    case CL_LETTER: case CL_HEX: case CL_H: return L_LETTER;
    case CL_SEMI: return L_SEMI;
    case CL_END: return L_END;
    case CL_UNDER: return L_UNDER;
    case CL_COLON: return L_COLON;
    case CL_DIGIT: return L_DIGIT;
    case CL_EQ: return L_EQ;
    default: return L_OTHER;
    }
}

enum LAct : std::uint8_t { LA_NONE, LA_BEGIN, LA_ADD, LA_END_WORD, LA_LABEL, LA_NOTHING, LA_COMMENT };
struct LStep {
    std::uint8_t next;  // 0: stop
    LAct act;
};
constexpr LStep L(int next, LAct act = LA_NONE) { return {static_cast<std::uint8_t>(next), act}; }
constexpr LStep STOP = {0, LA_NONE};

constexpr LStep line_tab[5][kLCols] = {
    //          other              blank               letter            ;                        end                     _                 :                    digit             =
    /* 0 */ {STOP, STOP, STOP, STOP, STOP, STOP, STOP, STOP, STOP},
    /* 1 */ {STOP,             L(1),               L(2, LA_BEGIN),   L(0, LA_COMMENT),        L(0, LA_NOTHING),       STOP,             STOP,                STOP,             STOP},
    /* 2 */ {STOP,             L(3, LA_END_WORD),  L(2, LA_ADD),     L(0, LA_END_WORD),       L(0, LA_END_WORD),      L(2, LA_ADD),     L(0, LA_LABEL),      L(2, LA_ADD),     L(0, LA_NOTHING)},
    /* 3 */ {L(0, LA_NOTHING), L(3),               L(4, LA_BEGIN),   L(0, LA_NOTHING),        L(0, LA_NOTHING),       STOP,             L(0, LA_LABEL),      STOP,             L(0, LA_NOTHING)},
    /* 4 */ {L(0, LA_NOTHING), L(0, LA_END_WORD),  L(4, LA_ADD),     L(0, LA_END_WORD),       L(0, LA_END_WORD),      L(4, LA_ADD),     STOP,                L(4, LA_ADD),     STOP},
};

// The words are views of the line, in the case the listing wrote them.
struct Classified {
    std::uint16_t result = COD_NOTHING;
    std::size_t pos = 0;     // the character after the classifying word
    std::string_view mnemo;  // the word collected last
    std::string_view name;   // the first word when it is not a mnemonic
};

// The classifier's column of every byte.
constexpr auto kLcol = [] {
    std::array<LCol, 256> t{};
    for (std::size_t c = 0; c < t.size(); ++c) t[c] = lcol(static_cast<unsigned char>(c));
    return t;
}();

// The bytes on which a state steps to itself, doing nothing or adding the
// byte to the word (the blanks between words, the characters of a word):
// the classifier passes over such a run in one loop. In each state those
// steps all do the same.
struct LRun {
    std::array<std::array<bool, 256>, std::size(line_tab)> stays{};
    std::array<bool, std::size(line_tab)> adds{};
};
constexpr LRun kLRun = [] {
    LRun r{};
    for (std::size_t state = 1; state < std::size(line_tab); ++state) {
        bool none = false, add = false;
        for (std::size_t c = 0; c < 256; ++c) {
            const LStep st = line_tab[state][kLcol[c]];
            if (st.next != state || (st.act != LA_NONE && st.act != LA_ADD)) continue;
            r.stays[state][c] = true;
            (st.act == LA_ADD ? add : none) = true;
        }
        if (none && add) throw "a state's runs both add and not";  // not a constant expression
        r.adds[state] = add;
    }
    return r;
}();

// The way nearly every line the classifier sees goes: blanks, a word, and
// after it a byte on which the word ends (a blank, ";" or the line's end),
// the word a mnemonic or directive. The automaton takes the same steps
// over such a line: its first state passes over blanks and begins the
// word at a letter, its second adds letters, digits and "_" and ends the
// word there. False for any other line (the word not found, or ended by
// another byte), which then takes the automaton.
bool classify_plain(std::string_view line, Classified& c) {
    std::size_t i = 0;
    while (i < line.size() && kLcol[static_cast<unsigned char>(line[i])] == L_BLANK) ++i;
    if (line_tab[1][kLcol[char_at(line, i)]].act != LA_BEGIN) return false;
    const std::size_t word_at = i;
    while (i < line.size() && kLRun.stays[2][static_cast<unsigned char>(line[i])]) ++i;
    if (line_tab[2][kLcol[char_at(line, i)]].act != LA_END_WORD) return false;
    const std::string_view word = line.substr(word_at, i - word_at);
    std::uint16_t code = 0;
    if (!search_mnemo(word, code)) return false;
    c.result = code;
    c.pos = i;
    c.mnemo = word;
    return true;
}

// A line on which the scan stops without deciding (an origin line, a word
// of no table) is ignored: COD_NOTHING.
Classified classify(Prx& p, std::string_view line) {
    Classified c;
    if (classify_plain(line, c)) return c;
    int state = 1;
    std::size_t word_at = 0, word_end = 0;  // the word collected last
    for (std::size_t i = 0;; ++i) {
        const std::size_t run = i;
        while (i < line.size() && kLRun.stays[state][static_cast<unsigned char>(line[i])]) ++i;
        if (i > run && kLRun.adds[state]) word_end = i;
        const unsigned char ch = char_at(line, i);
        const LStep s = line_tab[state][kLcol[ch]];
        c.pos = i;
        switch (s.act) {
        case LA_NONE: break;
        case LA_BEGIN: word_at = i; word_end = i + 1; break;
        case LA_ADD: word_end = i + 1; break;
        case LA_LABEL:
            c.mnemo = line.substr(word_at, word_end - word_at);
            c.result = COD_LABEL;
            c.pos = i + 1;
            return c;
        case LA_NOTHING: c.result = COD_NOTHING; return c;
        case LA_COMMENT: {
            const unsigned char next = char_at(line, i + 1);
            if (next <= 0x80 || next == 0xC4) put_comment(p, line);
            c.result = COD_NOTHING;
            return c;
        }
        case LA_END_WORD: {
            c.mnemo = line.substr(word_at, word_end - word_at);
            std::uint16_t code = 0;
            if (search_mnemo(c.mnemo, code)) {
                c.result = code;
                return c;
            }
            c.name = c.mnemo;
            break;
        }
        }
        if (s.next == 0 || i >= line.size()) return c;
        state = s.next;
    }
}

// --- Records --------------------------------------------------------------------

Record_t proc_record(std::uint16_t code, std::uint8_t size, std::uint32_t name) {
    Record_t r;
    r.code = code;
    r.proc = {size, name};
    return r;
}

void open_pseudo_proc(Prx& p) {
    if (p.proc_context) return;
    if (p.num_built_proc >= kMainCode) prx_fatal(kv::format_message("too many procedures:%d", p.num_built_proc));
    p.proc_context = true;
    const Record_t r = proc_record(COD_PROCSTART, SIZE_DWORD, p.num_built_proc);
    put_record(p, r);
    put_proc_table(p, r);
    ++p.num_built_proc;
}

void close_proc_implicitly(Prx& p) {
    if (!p.proc_context) return;
    p.proc_context = false;
    put_record(p, proc_record(COD_PROCEND, SIZE_DWORD, p.num_built_proc));
}

void label_line(Prx& p, std::string_view line, const Classified& c) {
    open_pseudo_proc(p);
    Record_t r;
    r.code = COD_LABEL;
    const LabelCode lc = label_name_code(c.mnemo);
    r.label.size = lc.size;
    r.label.name_code = lc.code;
    const std::size_t eq = line.find('=', std::min(c.pos, line.size()));
    if (eq != std::string_view::npos) {
        std::size_t k = eq + 1;
        while (k < line.size() && tlex(char_at(line, k)) == CL_BLANK) ++k;
        std::uint32_t n = 0;
        for (; k < line.size() && tlex(char_at(line, k)) == CL_DIGIT; ++k) n = n * 10 + (char_at(line, k) - '0');
        r.label.ref_num = static_cast<std::uint16_t>(std::min<std::uint32_t>(n, 0xFFFF));
    }
    put_record(p, r);
}

void proc_head(Prx& p, std::string_view line, const Classified& c) {
    ++p.count_proc;
    if (p.Envir) show_proc_count(p);
    close_proc_implicitly(p);
    p.proc_context = true;
    std::string word;
    scan_word(line.substr(std::min(c.pos, line.size())), word);
    const Record_t r = proc_record(COD_PROCSTART, word == "FAR" ? SIZE_DWORD : SIZE_WORD, proc_name_code(c.name));
    put_record(p, r);
    put_proc_table(p, r);
}

void proc_end(Prx& p, const Classified& c) {
    p.proc_context = false;
    put_record(p, proc_record(COD_PROCEND, SIZE_WORD, proc_name_code(c.name)));
}

void code_end(Prx& p, std::string_view line, const Classified& c) {
    close_proc_implicitly(p);
    std::string word;
    scan_word(line.substr(std::min(c.pos, line.size())), word);
    put_record(p, proc_record(COD_CODEND, SIZE_DWORD, proc_name_code(word)));
}

// The rest of the line after position `from`, parsed next as a line.
std::string_view rest_of(std::string_view line, std::size_t from) { return line.substr(std::min(from, line.size())); }

std::string_view interrupt(Prx& p, std::string_view line, const Classified& c) {
    open_pseudo_proc(p);
    Record_t r;
    r.code = I_INT;
    std::uint32_t number = 0;
    const std::size_t from = std::min(c.pos, line.size());
    const std::size_t used = scan_hex(line.substr(from), number);
    r.instr[0].size = SIZE_BYTE;
    r.instr[0].mode = MODE_IMM;
    r.instr[0].name_code = number & 0xFFu;
    put_record(p, r);
    return rest_of(line, from + used);
}

std::string_view prefix(Prx& p, std::string_view line, const Classified& c) {
    open_pseudo_proc(p);
    Record_t r;
    r.code = c.result;
    put_record(p, r);
    return rest_of(line, c.pos);
}

// A label's address as a value ("mov ax,offset loc_5" is "ax = &label_5"):
// the C file declares a stand-in for it. Jumps name labels as targets.
// Notes the labels `r` names so; returns whether it names any.
bool note_label_values(Prx& p, const Record_t& r) {
    if (r.code >= COD_LABEL || (r.code >= I_JZ && r.code <= I_JMP)) return false;
    bool named = false;
    for (const Operand_t& o : r.instr)
        if (o.type == OPR_LABEL && o.mode == MODE_IMM) {
            p.label_refs.insert(o.name_code);
            named = true;
        }
    return named;
}

void close_variable(Prx& p) {
    if (p.data_context) A_put_var_table(p);
    p.data_context = false;
}

// The room for the next record at the end of the buffer.
std::uint8_t* record_room(Prx& p) {
    if (!p.cod_buffer) p.cod_buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kCodBufferBytes);
    return p.cod_buffer.get() + p.cod_used;
}

// The record in the room counts; a full buffer is written out (its bytes
// stay where they are until the next record).
void record_placed(Prx& p) {
    p.cod_used += kRecordSize;
    if (p.cod_used == kCodBufferBytes && !flush_records(p)) prx_fatal("write error on the .cod file");
}

void append_record(Prx& p, const RecordBytes& b) {
    std::memcpy(record_room(p), b.data(), b.size());
    record_placed(p);
}

// A record's fifteen bytes as two words, of its bytes 0-7 and 7-14 (byte 7
// in both), as the encoder stores an instruction record.
struct RecordWords {
    std::uint64_t low, high;
    void store(std::uint8_t* at) const {
        std::memcpy(at, &low, sizeof low);
        std::memcpy(at + 7, &high, sizeof high);
    }
};

// The encoded record, read back in pieces that each lie within one of the
// encoder's two word stores: a word read across both would wait until
// they have landed, and a copy of the whole record, read so, waits once
// for every copy.
RecordWords encoded_words(const Record_t& r) {
    const RecordBytes b = encode_record(r);
    std::uint32_t head, middle;
    std::uint64_t high;
    std::memcpy(&head, b.data(), sizeof head);
    std::memcpy(&middle, b.data() + 3, sizeof middle);
    std::memcpy(&high, b.data() + 7, sizeof high);
    return {head | std::uint64_t{middle} << 24 | (high & 0xFFu) << 56, high};
}

// Encodes `r` into the room; returns its words.
RecordWords place_record(Prx& p, const Record_t& r) {
    const RecordWords w = encoded_words(r);
    w.store(record_room(p));
    record_placed(p);
    return w;
}

// `key`: the text_hash of a line of the listing that repeated_instruction
// looked up (not the rest of one after a prefix); its record is kept for the
// line's next occurrence.
void instruction(Prx& p, std::string_view line, const Classified& c, std::optional<std::uint64_t> key) {
    open_pseudo_proc(p);
    Record_t r;
    r.code = c.result;
    std::size_t at = scan_oper(p, line, c.pos, r, 0);
    if (char_at(line, at) == ',') ++at;
    scan_oper(p, line, at, r, 1);
    close_variable(p);
    const bool label_value = note_label_values(p, r);
    const RecordWords written = place_record(p, r);
    // A record that names a label as a value does more than write its bytes.
    if (key && !label_value) {
        if (RecordBytes* kept = p.instr_lines.add(line, *key)) written.store(kept->data());
    }
}

// An instruction line met before: its record again, with what writing it
// does (a pseudo procedure opened, an open variable closed). The line's
// text, classification and operands follow from its bytes alone, and the
// bytes passed every check the first time.
// `key`: the line's text_hash.
bool repeated_instruction(Prx& p, std::string_view line, std::uint64_t key) {
    const RecordBytes* b = p.instr_lines.find(line, key);
    if (!b) return false;
    open_pseudo_proc(p);
    close_variable(p);
    append_record(p, *b);
    return true;
}

void data_line(Prx& p, std::string_view line, const Classified& c) {
    if (!c.name.empty()) {
        if (p.data_context) A_put_var_table(p);
        clear_var_rec(p.var_record, c.result);
        const NameViews n = name_views(c.name);
        std::uint32_t offset = 0;
        scan_hex(n.second_name, offset);
        p.var_record.name = var_name_code(n.suffix, offset);
        if (p.var_declarator.count(p.var_record.name))
            errorword(p, build_name(p.var_record.name, OPR_VAR), "variable defined twice:");
        p.data_context = true;
    }
    if (p.data_context) scan_data(p, line, std::min(c.pos, line.size()), c.result);
}

// Acts on one line; returns the rest of the line when it is to be parsed as
// a line of its own (after a repeat prefix or an interrupt number).
// `key`: see instruction.
std::optional<std::string_view> act(Prx& p, std::string_view line, std::optional<std::uint64_t> key = std::nullopt) {
    const Classified c = classify(p, line);
    switch (c.result) {
    case COD_LABEL: label_line(p, line, c); break;
    case COD_PROCSTART: proc_head(p, line, c); break;
    case COD_PROCEND: proc_end(p, c); break;
    case COD_CODEND: code_end(p, line, c); break;
    case I_INT: return interrupt(p, line, c);
    case I_REP: case I_REPE: case I_REPNE: case I_LOCK: return prefix(p, line, c);
    case COD_DB: case COD_DW: case COD_DD: data_line(p, line, c); break;
    case COD_SEGMENT: close_variable(p); note_segment(p, c.name); break;
    case COD_ENDS: close_variable(p); break;
    case COD_EXTRN: case COD_INCLUDE: case COD_TITLE: case COD_SUBTTL: put_comment(p, line); break;
    case COD_PAGE: case COD_NOTHING: case COD_ASSUME: case COD_EQU: break;
    default: instruction(p, line, c, key); break;
    }
    return std::nullopt;
}

// --- Input ----------------------------------------------------------------------

// The bytes check_text stops at: ";", the quotes, and the bytes it may
// refuse. Other printable bytes, tab and CR it passes over.
constexpr auto kTextSpecial = [] {
    std::array<bool, 256> t{};
    for (std::size_t c = 0; c < t.size(); ++c) t[c] = c < 0x20 || c >= 0x7F || c == ';' || c == '\'' || c == '"';
    t['\t'] = t['\r'] = false;
    return t;
}();

// The bytes a line's scan stops at: its end ('\n'), and the bytes that
// check_text must look at (below 0x20 other than tab and CR, and from 0x7F
// up).
constexpr auto kStopsScan = [] {
    std::array<bool, 256> t{};
    for (std::size_t c = 0; c < t.size(); ++c) t[c] = (c < 0x20 && c != '\t' && c != '\r') || c >= 0x7F;
    return t;
}();

}  // namespace

std::size_t next_stop_plain(std::string_view text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size() && !kStopsScan[static_cast<unsigned char>(text[i])]) ++i;
    return i;
}

// Most lines hold no stop but their end: sixteen bytes are tested at once
// where the processor offers it, the bytes after the last whole block one
// at a time.
std::size_t next_stop(std::string_view text, std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__)
    const char* s = text.data();
    const std::size_t n = text.size();
    const __m128i k20 = _mm_set1_epi8(0x20), k7F = _mm_set1_epi8(0x7F);
    const __m128i tab = _mm_set1_epi8('\t'), cr = _mm_set1_epi8('\r');
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // Signed: below 0x20, or from 0x80 up.
        const __m128i odd = _mm_or_si128(_mm_cmplt_epi8(x, k20), _mm_cmpeq_epi8(x, k7F));
        const __m128i fine = _mm_or_si128(_mm_cmpeq_epi8(x, tab), _mm_cmpeq_epi8(x, cr));
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(fine, odd)));
        if (m != 0) return i + static_cast<std::size_t>(std::countr_zero(m));
    }
#endif
    return next_stop_plain(text, i);
}

namespace {

// A listing is text: bytes below 0x20 other than tab and CR, and DEL, stand
// only in comments; bytes above 0x7F only in comments and quoted strings.
// For a line that holds such a byte (next_stop tells).
void check_text(const Prx& p, std::string_view line) {
    char quote = 0;
    for (const char ch : line) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (!kTextSpecial[c]) continue;
        if (!quote && c == ';') return;
        if (quote && ch == quote) quote = 0;
        else if (!quote && (ch == '\'' || ch == '"')) quote = ch;
        if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F || (c > 0x7F && !quote))
            prx_fatal(kv::format_message("not an assembler listing: byte %02Xh in line %li", c, p.count_lines));
    }
}

void count_line(Prx& p, std::string_view line, bool had_end) {
    ++p.count_lines;
    p.count_bytes += static_cast<long>(line.size() + (had_end ? 1 : 0));
    p.glbline = line;
    if (!p.Envir) return;
    if (p.count_lines % 10 == 0) {
        show_line_count(p);
        kv::check_kbd();
    }
    show_percentage(p);
}

void read_listing(Prx& p, const std::string& base) {
    const std::string path = kv::resolve_existing(base + ".asm");
    if (path.empty() || !p.listing.open(path)) prx_fatal("INPUT ? ASM FILE CANNOT BE OPENED.");
    std::string_view text = p.listing.text();
    // A DOS editor's end-of-file mark closes the text.
    while (!text.empty() && text.back() == 0x1A) text.remove_suffix(1);
    p.text = text;
    p.length = static_cast<long>(text.size());
}

std::FILE* create_binary(const std::string& name) {
    std::FILE* f = open_binary(name);
    if (!f) prx_fatal(kv::format_message("OUTPUT FILE %s CANNOT BE CREATED.", name));
    return f;
}

// The records gather in a buffer of their own, written out whole: a stream
// buffer as well would only split each write in two.
std::FILE* create_record_file(const std::string& name) {
    std::FILE* f = create_binary(name);
    std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

void open_outputs(Prx& p, const std::string& base, const std::string& cfile) {
    p.CODE = create_record_file(base + ".cod");
    const std::string cname = c_file_name(base, cfile);
    if (!p.DATA.open(cname)) prx_fatal(kv::format_message("OUTPUT FILE %s CANNOT BE CREATED.", cname));
    p.GLBL = create_binary(base + ".glb");
}

void download_GLBL(Prx& p) {
    Glb_t g;
    for (const Proc_tab_el& e : p.proc_tab) g.procs.push_back({e.size, e.name_class, 0});
    for (const Var_tab_el& e : p.var_tab) g.vars.push_back({e.name_code, e.size, e.is_arr, e.is_ptr});
    if (!write_glb(p.GLBL, g)) prx_fatal("write error on the .glb file");
}

void close_outputs(Prx& p) {
    const bool flushed = flush_records(p);
    const bool cod_ok = close_binary(p.CODE) && flushed;
    p.CODE = nullptr;
    const bool data_ok = p.DATA.close();
    const bool glb_ok = close_binary(p.GLBL);
    p.GLBL = nullptr;
    if (!cod_ok || !data_ok || !glb_ok) prx_fatal("write error on the output files");
}

void line_loop(Prx& p, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        // The line's end, or first a byte to be checked, and then its end.
        std::size_t nl = next_stop(text, at);
        const bool odd = nl < text.size() && text[nl] != '\n';
        if (odd) nl = text.find('\n', nl);
        else if (nl == text.size()) nl = std::string_view::npos;
        const bool had_end = nl != std::string_view::npos;
        const std::string_view line = text.substr(at, had_end ? nl - at : std::string_view::npos);
        at = had_end ? nl + 1 : text.size();
        count_line(p, line, had_end);
        // Instruction lines begin with a blank: only such lines are kept and
        // looked up.
        std::optional<std::uint64_t> key;
        if (!line.empty() && tlex(static_cast<unsigned char>(line[0])) == CL_BLANK) {
            key = text_hash(line);
            if (repeated_instruction(p, line, *key)) continue;
        }
        if (odd) check_text(p, line);
        std::optional<std::string_view> rest = act(p, line, key);
        while (rest) rest = act(p, *rest);
    }
}

}  // namespace

std::string c_file_name(const std::string& base, const std::string& given) {
    if (given.empty()) return base + ".r";
    const std::size_t slash = given.find_last_of('/');
    const std::string_view last = std::string_view(given).substr(slash == std::string::npos ? 0 : slash + 1);
    return last.find('.') == std::string_view::npos ? given + ".r" : given;
}

void put_record(Prx& p, const Record_t& r) {
    close_variable(p);
    note_label_values(p, r);
    place_record(p, r);
}

bool flush_records(Prx& p) {
    const std::size_t n = p.cod_used;
    const bool ok = n == 0 || std::fwrite(p.cod_buffer.get(), 1, n, p.CODE) == n;
    p.cod_used = 0;
    return ok;
}

void put_comment(Prx& p, std::string_view line) {
    line = line.substr(0, std::min<std::size_t>(line.find('\0'), 72));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    // "/*", the text with a blank inside each "*/" (which would end the C
    // comment early), " */\n": at most 72 characters, half of them blanks
    // put in, and the ends.
    std::array<char, 2 + 72 * 3 / 2 + 4> c;
    std::size_t n = 0;
    c[n++] = '/', c[n++] = '*';
    for (std::size_t k = 0; k < line.size(); ++k) {
        c[n++] = line[k];
        if (line[k] == '*' && k + 1 < line.size() && line[k + 1] == '/') c[n++] = ' ';
    }
    for (const char e : {' ', '*', '/', '\n'}) c[n++] = e;
    // Fourteen characters to a record.
    for (std::size_t at = 0; at < n; at += kCommentChars) {
        Record_t r;
        r.code = COD_COMMENT;
        std::memcpy(r.text.data(), c.data() + at, std::min(kCommentChars, n - at));
        put_record(p, r);
    }
}

void put_proc_table(Prx& p, const Record_t& r) {
    if (p.proc_tab.size() >= kMaxTable) prx_fatal(kv::format_message("too many procedures:%d", p.proc_tab.size()));
    const Proc_tab_el el{r.proc.size, name_class_of(r.proc.name), r.proc.name};
    const auto at = std::lower_bound(p.proc_tab.begin(), p.proc_tab.end(), r.proc.name,
                                     [](const Proc_tab_el& e, std::uint32_t code) { return e.name_code < code; });
    p.proc_tab.insert(at, el);
}

void prx_parse(Prx& p, const std::string& base, const std::string& cfile) {
    read_listing(p, base);
    if (p.Envir) kv::Draw_box(kv::Program::Prx);
    open_outputs(p, base, cfile);
    // Room for what a listing of this size keeps, so that the memos do not
    // grow and copy themselves while the listing is parsed: about one
    // instruction line in a hundred bytes is new, one operand (other than a
    // jump target) in 320.
    p.instr_lines.set_base(p.text);
    p.instr_lines.reserve(p.text.size() / 96 + 64);
    p.operands.set_base(p.text);
    p.operands.reserve(p.text.size() / 320 + 64);
    // The data section is a few times smaller than the listing; room that
    // is never written to costs nothing.
    p.data_text.reserve(p.text.size() / 2);
    line_loop(p, p.text);
    // A listing cut before its "END" line keeps its last variable.
    close_variable(p);
    write_c_data(p);
    download_GLBL(p);
    close_outputs(p);
}

namespace {

int run_with(Prx& p, const std::vector<std::string>& args, bool open_console, std::string* message) {
    const bool envir = args.size() > 1 && args[1] == "-e";
    if (open_console) kv::console_open(envir ? kv::console_pick() : kv::ConsoleKind::Headless, false);
    kv::Dummy();
    try {
        const std::size_t first = envir ? 2 : 1;
        if (args.size() <= first || args.size() > first + 2)
            prx_fatal("call me with one or two parameteres - file name without extention");
        p.Envir = envir;
        prx_parse(p, args[first], args.size() > first + 1 ? args[first + 1] : std::string());
    } catch (const kv::ProgramExit& e) {
        // The C file keeps the declarations written before the error.
        if (p.DATA.is_open() && !p.c_file_done) {
            write_c_data(p);
            p.DATA.close();
        }
        const bool on_terminal = kv::console_kind() == kv::ConsoleKind::Terminal;
        if (open_console) kv::console_close();
        if (on_terminal && !e.message.empty()) kv::put_stderr(e.message + '\n');
        if (message) *message = e.message;
        return e.status;
    }
    if (open_console) kv::console_close();
    return 0;
}

// The state of the program's own run, once it has ended well: see prx_main.
Prx* kept_at_exit = nullptr;

// A leak checker would take the kept state for memory lost: a sanitizer
// build frees it as usual.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepAtExit = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepAtExit = false;
#else
constexpr bool kKeepAtExit = true;
#endif
#else
constexpr bool kKeepAtExit = true;
#endif

}  // namespace

int prx_run(const std::vector<std::string>& args, bool open_console, std::string* message) {
    Prx p;
    return run_with(p, args, open_console, message);
}

int prx_main(int argc, char** argv) {
    // The process ends with the run: a run that ended well leaves its memory
    // and the listing's mapping to the end of the process, whose teardown
    // takes them all at once. Freed one by one, each large block and the
    // mapping would be unmapped on its own, and every unmapping makes the
    // host flush the TLBs of the processors the run has been on.
    auto p = std::make_unique<Prx>();
    const int status = run_with(*p, std::vector<std::string>(argv, argv + argc), true, nullptr);
    if (status == 0 && kKeepAtExit) kept_at_exit = p.release();
    return status;
}

}  // namespace prx

// Operand parsing: one operand of an instruction line, in the syntax dsx's
// renderer writes, becomes one Operand_t of the record being built. Two
// stages: a scanner turns the characters into tokens, an interpreter walks
// the tokens through a table of states and fills the operand's fields.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "prxparse/prxparse.h"

namespace prx {

using namespace kv::cod;

namespace {

enum Tok : std::uint8_t {
    T_END, T_COLON, T_LBRACK, T_RBRACK, T_SIGN, T_NUMBER, T_REG, T_OFFSET, T_SIZE,
    T_VAR, T_PROC, T_LABEL, T_SEG, T_DATA,
    T_DOLLAR,  // "$", the instruction's own address
    T_PTR,     // keyword only: "PTR" adds no token
};

struct Token {
    Tok code;
    std::uint32_t value;
};

constexpr std::size_t kMaxTokens = 30;

// The tokens of one operand, without a heap allocation per operand.
struct Tokens {
    std::array<Token, kMaxTokens> t;
    std::size_t n = 0;
    const Token* begin() const { return t.data(); }
    const Token* end() const { return t.data() + n; }
};

struct Keyword {
    std::string_view text;
    Tok code;
    std::uint8_t value;
};
constexpr Keyword keyword_tab[] = {
    {"OFFSET", T_OFFSET, 0}, {"DWORD", T_SIZE, 2}, {"FAR", T_SIZE, 2}, {"WORD", T_SIZE, 1},
    {"NEAR", T_SIZE, 1}, {"BYTE", T_SIZE, 0}, {"PTR", T_PTR, 0}, {"SHORT", T_SIZE, 0},
    {"SI", T_REG, R_SI}, {"DI", T_REG, R_DI}, {"AL", T_REG, R_AL}, {"AH", T_REG, R_AH},
    {"BL", T_REG, R_BL}, {"BH", T_REG, R_BH}, {"CL", T_REG, R_CL}, {"CH", T_REG, R_CH},
    {"DL", T_REG, R_DL}, {"DH", T_REG, R_DH}, {"AX", T_REG, R_AX}, {"BX", T_REG, R_BX},
    {"CX", T_REG, R_CX}, {"DX", T_REG, R_DX}, {"BP", T_REG, R_BP}, {"SS", T_REG, R_SS},
    {"DS", T_REG, R_DS}, {"ES", T_REG, R_ES}, {"CS", T_REG, R_CS}, {"SP", T_REG, R_SP},
};
static_assert(std::size(keyword_tab) == 28);

constexpr auto keyword_index = make_word_index<64>(keyword_tab);

const Keyword* find_keyword(std::string_view word) {
    const int at = keyword_index.find(word);
    return at < 0 ? nullptr : &keyword_tab[at];
}

// The scanner's character columns.
enum Col : std::uint8_t { C_LETTER, C_HEX, C_H, C_DIGIT, C_PUNCT, C_UNDER, C_BLANK, C_OTHER };

constexpr Col column_of(CharClass k) {
    switch (k) {
    case CL_LETTER: return C_LETTER;
    case CL_HEX: return C_HEX;
    case CL_H: return C_H;
    case CL_DIGIT: return C_DIGIT;
    case CL_COLON: case CL_LBRACK: case CL_RBRACK: case CL_SIGN: return C_PUNCT;
    case CL_UNDER: return C_UNDER;
    case CL_BLANK: return C_BLANK;
    default: return C_OTHER;
    }
}
// Sets of columns, one bit each.
constexpr unsigned kLetterCols = 1u << C_LETTER | 1u << C_HEX | 1u << C_H;
constexpr unsigned kDigitCol = 1u << C_DIGIT;
constexpr unsigned kHexCols = 1u << C_HEX | 1u << C_DIGIT;
constexpr unsigned kBlankCols = 1u << C_BLANK;

constexpr auto kColumn = [] {
    std::array<Col, 256> t{};
    for (std::size_t c = 0; c < t.size(); ++c) t[c] = column_of(tlex(static_cast<unsigned char>(c)));
    return t;
}();

std::uint32_t read_number(std::string_view word, unsigned base) {
    std::uint32_t v = 0;
    for (const char c : word) v = v * base + hex_digit_value(static_cast<unsigned char>(c));
    return v;
}

// Stage 1. States as named below; a state returns with `again` when the
// character is to be looked at once more in the next state. Words are
// views of the line, compared without regard to case; messages quote them
// in upper case.
class Scanner {
public:
    Scanner(const Prx& p, std::string_view line, std::size_t start) : p_(p), line_(line), start_(start), i_(start) {}

    std::size_t run(Tokens& out);

private:
    enum State { Between = 1, Word, Number, VarDigits, AfterPrefix, VarOffset, SegNumber, OutOfSeg };

    void add(Tok code, std::uint32_t value = 0) {
        if (out_->n >= kMaxTokens) bad();
        out_->t[out_->n++] = {code, value};
    }
    [[noreturn]] void bad() { errorword(p_, operand_text()); }
    [[noreturn]] void bad_word(std::string_view w) { errorword(p_, upper_text(w)); }
    std::string_view operand_text() const {
        std::string_view rest = line_.substr(std::min(start_, line_.size()));
        return rest.substr(0, rest.find_first_of(",;"));
    }
    // The word collected so far: from word_at_ up to the character at hand.
    std::string_view word() const { return line_.substr(word_at_, i_ - word_at_); }
    void keyword();
    void name();
    void seg_check();
    void step(bool& again, bool& done);
    unsigned char at() const { return char_at(line_, i_); }
    // Passes over the characters whose columns are in the set `cols`.
    void skip(unsigned cols) {
        while ((cols >> kColumn[at()] & 1) != 0) ++i_;
    }

    const Prx& p_;
    std::string_view line_;
    std::size_t start_;
    std::size_t i_;  // the character at hand
    Tokens* out_ = nullptr;
    State state_ = Between;
    std::size_t word_at_ = 0;
    std::string_view prefix_;  // a name's part before its first "_"
    std::uint32_t var_infix_ = 0, var_suffix_ = 0, seg_type_ = 0;
};

void Scanner::keyword() {
    if (const Keyword* k = find_keyword(word())) {
        if (k->code != T_PTR) add(k->code, k->value);
        return;
    }
    if (iequals(word(), "START")) return add(T_LABEL, kMainCode);  // the entry label
    bad_word(word());
}

void Scanner::name() {
    const std::string_view w = word();
    if (iequals(prefix_, "PROC")) {
        if (!w.empty() && is_ascii_digit(static_cast<unsigned char>(w[0]))) return add(T_PROC, decimal_value(w));
        return add(T_PROC, proc_name_class(w));
    }
    if (iequals(prefix_, "LOC")) return add(T_LABEL, decimal_value(w) & 0xFFFFu);
    if (iequals(prefix_, "DATA")) {
        for (const char c : w)
            if (!is_ascii_hex(static_cast<unsigned char>(c))) bad_word(w);
        return add(T_DATA, read_number(w, 16));
    }
    // Segments without a class: SEG_n, and SEG_NOTFOUND (no table entry).
    if (iequals(prefix_, "SEG")) return add(T_SEG, kPlainSegBase + decimal_value(w));
    bad_word(prefix_);
}

// At the second "_" of a name: "<kind>_SEG_n", or "proc_outofseg_n" and
// "loc_outofseg_n" (targets outside every segment).
void Scanner::seg_check() {
    const std::string_view w = word();
    if (iequals(w, "OUTOFSEG") && (iequals(prefix_, "PROC") || iequals(prefix_, "LOC"))) {
        state_ = OutOfSeg;
        return;
    }
    if (!iequals(w, "SEG")) bad_word(w);
    if (!segment_kind_base(prefix_, seg_type_)) bad_word(prefix_);
    var_suffix_ = 0;
    state_ = SegNumber;
}

// The state's run of characters (the letters of a word, the digits of a
// number) is passed over first; then the character that ends it is acted
// on. `done` ends the scan.
void Scanner::step(bool& again, bool& done) {
    switch (state_) {
    case Between: skip(kBlankCols); break;
    case Word: skip(kLetterCols); break;
    case Number: skip(kHexCols); break;
    case AfterPrefix: skip(kLetterCols | kDigitCol); break;
    case VarDigits:
        for (; kColumn[at()] == C_DIGIT; ++i_) var_infix_ = var_infix_ * 10 + (at() - '0');
        break;
    case VarOffset:
        for (; (kHexCols >> kColumn[at()] & 1) != 0; ++i_) var_suffix_ = var_suffix_ * 16 + hex_digit_value(at());
        break;
    case SegNumber:
    case OutOfSeg:
        for (; kColumn[at()] == C_DIGIT; ++i_) var_suffix_ = var_suffix_ * 10 + (at() - '0');
        break;
    }
    const unsigned char c = at();
    const Col col = kColumn[c];
    const bool letter = col == C_LETTER || col == C_HEX || col == C_H;
    switch (state_) {
    case Between:
        if (letter) { word_at_ = i_; state_ = Word; }
        else if (col == C_DIGIT) { word_at_ = i_; state_ = Number; }
        else if (col == C_PUNCT) add(c == ':' ? T_COLON : c == '[' ? T_LBRACK : c == ']' ? T_RBRACK : T_SIGN, c == '-');
        else if (c == '$') add(T_DOLLAR);
        else if (col == C_UNDER) bad();
        else if (col == C_OTHER) { add(T_END); done = true; }
        return;
    case Word:
        if (col == C_DIGIT) {
            if (!iequals(word(), "VAR")) bad_word(word());
            var_infix_ = 0;
            state_ = VarDigits;
            again = true;
        } else if (col == C_UNDER) {
            if (iequals(word(), "LOOP")) state_ = Between;  // loop_loc_7 scans as loc_7
            else { prefix_ = word(); state_ = AfterPrefix; }
            word_at_ = i_ + 1;
        } else {
            keyword();
            state_ = Between;
            again = col != C_BLANK;
        }
        return;
    case Number:
        if (col == C_H) { add(T_NUMBER, read_number(word(), 16)); state_ = Between; }
        else if (col == C_LETTER || col == C_UNDER) bad();
        else {
            for (const char d : word())
                if (!is_ascii_digit(static_cast<unsigned char>(d))) bad();
            add(T_NUMBER, read_number(word(), 10));
            state_ = Between;
            again = col != C_BLANK;
        }
        return;
    case VarDigits:
        if (col == C_UNDER) { var_suffix_ = 0; state_ = VarOffset; }
        else bad();
        return;
    case AfterPrefix:
        if (col == C_UNDER) { seg_check(); word_at_ = i_ + 1; }
        else { name(); state_ = Between; again = col != C_BLANK; }
        return;
    case VarOffset:
        if (letter || col == C_UNDER) bad();
        add(T_VAR, var_name_code(var_infix_, var_suffix_ & 0xFFFFu));
        state_ = Between;
        again = col != C_BLANK;
        return;
    case SegNumber:
    case OutOfSeg:
        if (letter || col == C_UNDER) bad();
        // proc_outofseg_n is a procedure of no known form, loc_outofseg_n
        // a "loc" label whose part after the first "_" is no number.
        if (state_ == SegNumber) add(T_SEG, seg_type_ + var_suffix_);
        else if (iequals(prefix_, "PROC")) add(T_PROC, kUnknownCode);
        else add(T_LABEL, 0);
        state_ = Between;
        again = col != C_BLANK;
        return;
    }
}

std::size_t Scanner::run(Tokens& out) {
    out_ = &out;
    for (bool done = false; !done;) {
        bool again = false;
        step(again, done);
        // Past the end at() gives 0, an "other" character: the end of the
        // line ends the operand.
        if (!again && !done) ++i_;
    }
    return std::min(i_, line_.size());
}

// Stage 2, the interpreter's columns and table.
enum ICol : std::uint8_t { K_END, K_COLON, K_LBRACK, K_RBRACK, K_SIGN, K_NUMBER, K_REG, K_OFFSET, K_SIZE, K_NAME, K_DATA, K_DOLLAR, kICols };

ICol icol(Tok t) {
    switch (t) {
    case T_END: return K_END;
    case T_COLON: return K_COLON;
    case T_LBRACK: return K_LBRACK;
    case T_RBRACK: return K_RBRACK;
    case T_SIGN: return K_SIGN;
    case T_NUMBER: return K_NUMBER;
    case T_REG: return K_REG;
    case T_OFFSET: return K_OFFSET;
    case T_SIZE: return K_SIZE;
    case T_DATA: return K_DATA;
    case T_DOLLAR: return K_DOLLAR;
    default: return K_NAME;
    }
}

// next: the next state, kStop to end after the action, 0 for an operand
// form the listing does not write. act: 0 none, 1..14 the actions A1..A14,
// 15 the "$" of a relative target.
struct Step {
    std::uint8_t next, act;
};
constexpr std::uint8_t kStop = 99;
constexpr Step S(int next, int act = 0) { return {static_cast<std::uint8_t>(next), static_cast<std::uint8_t>(act)}; }
constexpr Step X = {0, 0};
constexpr Step E = {kStop, 0};

constexpr Step op_tab[20][kICols] = {
    //       end     :        [        ]      sign      number    reg       OFFSET   size     name     DATA_     $
    /* 0 */ {X,      X,       X,       X,     X,        X,        X,        X,       X,       X,       X,        X},
    /* 1 */ {E,      X,       S(2,1),  X,     S(3,2),   S(4,3),   S(5,4),   S(6,7),  S(7,5),  S(8,6),  S(4,3),   S(17,15)},
    /* 2 */ {X,      X,       X,       X,     S(9,2),   S(15,3),  S(11,8),  S(12),   X,       X,       S(15,3),  X},
    /* 3 */ {X,      X,       X,       X,     X,        S(4,3),   X,        S(6,7),  X,       X,       S(4,3),   X},
    /* 4 */ {S(kStop,9), X,   S(13,1), X,     X,        X,        X,        X,       X,       X,       X,        X},
    /* 5 */ {S(kStop,10), S(14,11), X, X,     X,        X,        X,        X,       X,       X,       X,        X},
    /* 6 */ {X,      X,       X,       X,     X,        X,        X,        X,       X,       S(4,6),  X,        X},
    /* 7 */ {X,      X,       S(2,1),  X,     X,        S(4,3),   S(5,4),   X,       X,       S(8,6),  S(4,3),   S(17,15)},
    /* 8 */ {S(kStop,12), X,  S(13,1), X,     S(10,2),  X,        X,        X,       X,       X,       X,        X},
    /* 9 */ {X,      X,       X,       X,     X,        S(15,3),  X,        X,       X,       X,       S(15,3),  X},
    /*10 */ {X,      X,       X,       X,     X,        S(8,13),  X,        X,       X,       X,       S(8,13),  X},
    /*11 */ {X,      X,       X,       S(15), S(16,2),  X,        X,        X,       X,       X,       X,        X},
    /*12 */ {X,      X,       X,       X,     X,        X,        X,        X,       X,       S(15,6), X,        X},
    /*13 */ {X,      X,       X,       X,     X,        X,        S(11,8),  X,       X,       X,       X,        X},
    /*14 */ {X,      X,       S(2,1),  X,     X,        S(8,3),   X,        S(6,7),  X,       S(8,6),  S(8,3),   X},
    /*15 */ {E,      S(15),   S(15),   S(15), S(15),    S(15),    S(15),    S(15),   S(15),   S(15),   S(15),    S(15)},
    /*16 */ {X,      X,       X,       X,     X,        S(15,3),  S(11,14), S(12),   X,       X,       S(15,3),  X},
    // "$", then its sign and distance.
    /*17 */ {E,      X,       X,       X,     S(18,2),  X,        X,        X,       X,       X,       X,        X},
    /*18 */ {X,      X,       X,       X,     X,        S(19,3),  X,        X,       X,       X,       S(19,3),  X},
    /*19 */ {E,      X,       X,       X,     X,        X,        X,        X,       X,       X,       X,        X},
};

std::uint8_t type_of(Tok t) {
    switch (t) {
    case T_VAR: return OPR_VAR;
    case T_PROC: return OPR_PROC;
    case T_LABEL: return OPR_LABEL;
    case T_SEG: return OPR_SEGMENT;
    default: return OPR_PLAIN;
    }
}

std::uint8_t seg_pref_of(std::uint32_t reg) {
    switch (reg) {
    case R_SS: return SEG_SS;
    case R_DS: return SEG_DS;
    case R_ES: return SEG_ES;
    case R_CS: return SEG_CS;
    default: return SEG_NONE;
    }
}

struct Interp {
    Operand_t& o;
    std::uint32_t reg = 0;
    std::int32_t sign = 1;

    void act(int a, const Token& t) {
        switch (a) {
        case 1: o.mode = MODE_INDIRECT; break;
        case 2: sign = t.value ? -1 : 1; break;
        case 3: o.set_offset(static_cast<std::uint16_t>(sign * static_cast<std::int64_t>(t.value))); break;
        case 4: reg = t.value; break;
        case 5: o.size = static_cast<std::uint8_t>(t.value + 1); break;
        case 6: o.name_code = t.value; o.type = type_of(t.code); break;
        case 7: o.size = SIZE_WORD; o.mode = MODE_IMM; break;
        case 8: o.reg1 = static_cast<std::uint8_t>(t.value); break;
        case 9: o.mode = MODE_IMM; o.size = SIZE_BYTE; break;
        case 10:
            o.reg1 = static_cast<std::uint8_t>(reg);
            o.size = reg >= R_AL && reg <= R_DH ? SIZE_BYTE : SIZE_WORD;
            o.mode = MODE_REG;
            break;
        case 11: o.seg_pref = seg_pref_of(reg); break;
        case 12: o.mode = o.type == OPR_SEGMENT ? MODE_IMM : MODE_DIRECT; break;
        case 13: o.name_code = static_cast<std::uint32_t>(o.name_code + sign * static_cast<std::int64_t>(t.value)); break;
        case 14: o.reg2 = static_cast<std::uint8_t>(t.value & 3u); break;
        case 15: o.rel = true; o.mode = MODE_IMM; break;
        default: break;
        }
    }
};

// Where the scan of an operand from `from` ends: at the first character
// that is neither part of an operand nor a blank ("$" is an operand's).
// Every state of the scanner hands such a character back to the state
// between tokens, which ends the operand there.
constexpr auto kEndsOperand = [] {
    std::array<bool, 256> t{};
    for (std::size_t c = 0; c < t.size(); ++c) t[c] = kColumn[c] == C_OTHER && c != '$';
    return t;
}();

std::size_t operand_end(std::string_view line, std::size_t from) {
    while (from < line.size() && !kEndsOperand[static_cast<unsigned char>(line[from])]) ++from;
    return from;
}

// The two stages over one operand; returns where it ended.
std::size_t parse_operand(const Prx& p, std::string_view line, std::size_t iline, Operand_t& o) {
    Tokens tokens;
    Scanner scanner(p, line, iline);
    const std::size_t end = scanner.run(tokens);

    o = Operand_t{};
    Interp in{o};
    int state = 1;
    for (const Token& t : tokens) {
        const Step s = op_tab[state][icol(t.code)];
        if (s.next == 0) {
            std::string_view text = line.substr(std::min(iline, line.size()), end - std::min(iline, end));
            errorword(p, text);
        }
        in.act(s.act, t);
        if (s.next == kStop) break;
        state = s.next;
    }
    return end;
}

// Jump targets, most of the operands that a listing writes only once:
// "loc_12" and "short loc_12" as dsx writes them, blanks around them, read
// without the scanner into what the two stages make of them. False for
// any other text.
bool jump_target(std::string_view text, Operand_t& o) {
    while (!text.empty() && tlex(static_cast<unsigned char>(text[0])) == CL_BLANK) text.remove_prefix(1);
    std::uint8_t size = SIZE_NONE;
    if (text.starts_with("short ")) {
        text.remove_prefix(6);
        size = SIZE_BYTE;
    }
    if (!text.starts_with("loc_")) return false;
    std::size_t i = 4;
    std::uint32_t n = 0;
    for (; i < text.size() && is_ascii_digit(static_cast<unsigned char>(text[i])); ++i) n = n * 10 + (text[i] - '0');
    if (i == 4) return false;
    for (; i < text.size(); ++i)
        if (tlex(static_cast<unsigned char>(text[i])) != CL_BLANK) return false;
    o = Operand_t{};
    o.type = OPR_LABEL;
    o.size = size;
    o.mode = MODE_DIRECT;
    o.name_code = n & 0xFFFFu;
    return true;
}

// Immediate numbers ("0Fh", "+4", "12"), the next most common operands
// met once: a sign, decimal digits or hexadecimal ones ending in "h",
// blanks around them, read without the scanner into what the two stages
// make of them. False for any other text.
bool immediate_number(std::string_view text, Operand_t& o) {
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return tlex(char_at(text, k)); };
    while (i < text.size() && at(i) == CL_BLANK) ++i;
    std::int64_t sign = 1;
    if (at(i) == CL_SIGN) sign = text[i++] == '-' ? -1 : 1;
    if (at(i) != CL_DIGIT) return false;
    const std::size_t from = i;
    bool hex_letters = false;
    for (; at(i) == CL_DIGIT || at(i) == CL_HEX; ++i) hex_letters = hex_letters || at(i) == CL_HEX;
    const std::string_view digits = text.substr(from, i - from);
    unsigned base = 10;
    if (at(i) == CL_H) {
        base = 16;
        ++i;
    } else if (hex_letters) {
        return false;
    }
    for (; i < text.size(); ++i)
        if (at(i) != CL_BLANK) return false;
    o = Operand_t{};
    o.set_offset(static_cast<std::uint16_t>(sign * static_cast<std::int64_t>(read_number(digits, base))));
    o.mode = MODE_IMM;
    o.size = SIZE_BYTE;
    return true;
}

}  // namespace

// A listing writes the same few thousand operands over and over ("AX",
// "Word Ptr [BP-2]"): an operand's fields follow from its text alone, and
// the run keeps those it has parsed.
std::size_t scan_oper(Prx& p, std::string_view line, std::size_t iline, Record_t& rec, int op) {
    Operand_t& o = rec.instr[static_cast<std::size_t>(op)];
    const std::size_t from = std::min(iline, line.size());
    const std::size_t end = operand_end(line, from);
    const std::string_view text = line.substr(from, end - from);
    if (jump_target(text, o) || immediate_number(text, o)) return end;
    const std::uint64_t key = text_hash(text);
    if (const Operand_t* known = p.operands.find(text, key)) {
        o = *known;
        return end;
    }
    const std::size_t scanned = parse_operand(p, line, iline, o);
    if (scanned == end) p.operands.add(text, key, o);
    return scanned;
}

}  // namespace prx

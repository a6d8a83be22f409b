// Data definitions and the C file: the values of the listing's "db", "dw"
// and "dd" lines are gathered into one variable across its lines, and each
// variable is written as a C declaration with its initializer and entered
// into the variable table of the ".GLB" file. Initial values beyond
// kValueLimit bytes continue in pseudo variables; long repeated
// initializers fill their array through DUP_INIT. The C file is C++ with
// KORVEX.H: the segments, and the labels, procedures and later variables
// that the data names, are declared before the variables.
#include <algorithm>
#include <cctype>
#include <charconv>

#include "common/msgfmt.h"
#include "prxparse/prxparse.h"

namespace prx {

using namespace kv::cod;

namespace {

// Width of one stored element: address constants are kept as 4 bytes.
unsigned elem_width(const Vrec_t& v) { return v.is_ptr ? 4 : size_to_len[v.size & 3u]; }
std::uint64_t stored_bytes(const Vrec_t& v) { return std::uint64_t{v.len} * elem_width(v); }
// Bytes the listing gives the variable (near pointers count 2).
std::uint64_t listing_bytes(const Vrec_t& v) { return std::uint64_t{v.len} * size_to_len[v.size & 3u]; }

// The elements of a variable, read by a loop that writes text as it goes:
// the width and the bytes are taken once, since every byte the loop writes
// might, for all the compiler knows, change the variable's fields.
struct Elements {
    std::string_view bytes;
    unsigned w;
    explicit Elements(const Vrec_t& v) : bytes(v.value), w(elem_width(v)) {}
    std::size_t count() const { return w == 0 ? 0 : bytes.size() / w; }
    // Element `k`; the bytes beyond the stored ones count as zeros.
    std::uint32_t operator[](std::size_t k) const {
        const std::size_t at = k * w;
        const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
        if (at + w <= bytes.size()) {  // the element is stored whole: nearly always
            switch (w) {
            case 1: return byte(at);
            case 2: return byte(at) | byte(at + 1) << 8;
            case 4: return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
            default: break;
            }
        }
        std::uint32_t x = 0;
        for (unsigned b = 0; b < w && at + b < bytes.size(); ++b) x |= byte(at + b) << (8 * b);
        return x;
    }
};

void push_element(Vrec_t& v, std::uint32_t x) {
    const unsigned w = elem_width(v);
    for (unsigned b = 0; b < w; ++b) v.value.push_back(static_cast<char>(x >> (8 * b) & 0xFFu));
}

bool printable(std::uint32_t b) { return b >= 0x20 && b <= 0x7E; }

constexpr std::uint64_t kSegmentBytes = 0x10000;

// The name code of the part that starts where `v` ends: a pseudo variable.
std::uint32_t pseudo_after(const Vrec_t& v) {
    const std::uint32_t offset = static_cast<std::uint32_t>(((v.name & 0xFFFFu) + listing_bytes(v)) & 0xFFFFu);
    return (v.name & 0xFFFF0000u) | kPseudoVarFlag | offset;
}

// Rules 2 to 6 of merging an item into a variable; rule 1 (when to split)
// is add_rvrec's.
void merge(Vrec_t& var, Vrec_t& item) {
    if (var.len == 0) {
        const std::uint32_t name = var.name;
        var = item;
        var.name = name;
        var.is_arr = var.is_arr || var.len > 1;
        return;
    }
    if (var.size != item.size) {
        Vrec_t& larger = var.size > item.size ? var : item;
        const std::uint8_t smaller = std::min(var.size, item.size);
        larger.len *= size_to_len[larger.size] / size_to_len[smaller];
        larger.size = smaller;
    }
    var.ascii_flag = var.ascii_flag || item.ascii_flag;
    if (var.init != item.init) {
        Vrec_t& bare = var.init ? item : var;
        bare.value.assign(static_cast<std::size_t>(stored_bytes(bare)), '\0');
    }
    var.init = var.init || item.init;
    if (var.init) var.value += item.value;
    var.len += item.len;
    if (var.len > 1) var.is_arr = true;
}

// What the named data item stands for.
struct NameValue {
    std::uint32_t code;
    std::uint8_t val_type;  // 0: a plain number (a "data_" name)
};

}  // namespace

void clear_var_rec(Vrec_t& v, unsigned result) {
    const std::uint32_t name = v.name;
    v = Vrec_t{};
    v.name = name;
    v.size = static_cast<std::uint8_t>(result - (COD_DB - 1));
}

void add_rvrec(Prx& p, Vrec_t& rvrec) {
    Vrec_t& var = p.var_record;
    const bool split =
        var.len > 0 &&
        (var.is_ptr != rvrec.is_ptr ||
         (var.is_ptr && (var.val_type != rvrec.val_type || var.size != rvrec.size)) ||
         ((var.init || rvrec.init) && stored_bytes(var) + stored_bytes(rvrec) >= kValueLimit) ||
         // An uninitialized run goes on at most for a segment's 64 KB.
         listing_bytes(var) + listing_bytes(rvrec) > kSegmentBytes);
    if (split) {
        const std::uint32_t name = pseudo_after(var);
        A_put_var_table(p);
        var = rvrec;
        var.name = name;
        return;
    }
    merge(var, rvrec);
}

namespace {

// The data scanner over one definition line.
class DataScan {
public:
    DataScan(Prx& p, std::string_view line, std::size_t at, unsigned result)
        : p_(p), line_(line), i_(at), size_(static_cast<std::uint8_t>(result - (COD_DB - 1))) {}

    // The line's items, each merged into the open variable. The list is
    // the run's, kept from line to line with its room.
    void run() {
        std::vector<Vrec_t>& items = p_.data_items;
        items.clear();
        for (;;) {
            if (const Item got = plain_number(); got == Item::None) {
                break;
            } else if (got == Item::Other) {
                if (!scan_item(items)) break;
                for (Vrec_t& it : items) add_rvrec(p_, it);
                items.clear();
            }
            if (!next_item()) break;
        }
    }

private:
    unsigned char at(std::size_t k = 0) const { return char_at(line_, i_ + k); }
    void skip_blanks() {
        while (tlex(at()) == CL_BLANK) ++i_;
    }
    // After an item: "," goes on, anything else ends the list.
    bool next_item() {
        skip_blanks();
        if (at() != ',') return false;
        ++i_;
        return true;
    }
    Vrec_t fresh() const {
        Vrec_t v;
        v.size = size_;
        return v;
    }
    // The word (letters, digits and "_") at the scan position, as written.
    std::string_view word() {
        const std::size_t from = std::min(i_, line_.size());
        while (is_ascii_letter(at()) || is_ascii_digit(at()) || at() == '_') ++i_;
        return line_.substr(from, i_ - from);
    }

    Vrec_t number_item(std::uint32_t n) const {
        Vrec_t v = fresh();
        v.len = 1;
        v.init = n != 0;
        if (size_ == SIZE_BYTE && printable(n & 0xFFu)) v.ascii_flag = true;
        if (v.init) push_element(v, n);
        return v;
    }

    enum class Item { Merged, None, Other };
    Item plain_number();
    bool scan_item(std::vector<Vrec_t>& out);
    bool scan_string(std::vector<Vrec_t>& out);
    bool scan_number(std::uint32_t& n);
    bool scan_dup(std::uint32_t count, std::vector<Vrec_t>& out);
    NameValue name_value(std::string_view w) const;

    static constexpr int kDupDepth = 8;

    Prx& p_;
    std::string_view line_;
    std::size_t i_;
    std::uint8_t size_;
    int dup_depth_ = 0;
};

// Most items are plain numbers ("0F254h"): such an item is merged into the
// open variable straight away (Merged), as scan_item would give it and run
// merge it, without the list. None: no complete item (scan_item would
// give none either); Other: any other item, for scan_item from where it
// starts.
DataScan::Item DataScan::plain_number() {
    skip_blanks();
    const std::size_t start = i_;
    if (tlex(at()) != CL_DIGIT && tlex(at()) != CL_SIGN) return Item::Other;
    std::uint32_t n = 0;
    if (!scan_number(n)) return Item::None;
    const std::size_t before = i_;
    skip_blanks();
    if (ascii_upper(at()) == 'D' && is_ascii_letter(at(1))) {  // a "dup"
        i_ = start;
        return Item::Other;
    }
    i_ = before;
    Vrec_t v = number_item(n);
    add_rvrec(p_, v);
    return Item::Merged;
}

// One item (a number, "?", a string, a name, a number "dup (...)"); false
// when the line offers no complete item here.
bool DataScan::scan_item(std::vector<Vrec_t>& out) {
    skip_blanks();
    const unsigned char c = at();
    if (c == '?') {
        ++i_;
        Vrec_t v = fresh();
        v.len = 1;
        out.push_back(v);
        return true;
    }
    if (c == '\'' || c == '"') return scan_string(out);
    if (tlex(c) == CL_DIGIT || tlex(c) == CL_SIGN) {
        std::uint32_t n = 0;
        if (!scan_number(n)) return false;
        const std::size_t before = i_;
        skip_blanks();
        if (ascii_upper(at()) == 'D' && is_ascii_letter(at(1))) {
            const std::string_view w = word();
            if (!iequals(w, "DUP")) errorword(p_, upper_text(w));
            return scan_dup(n, out);
        }
        i_ = before;
        out.push_back(number_item(n));
        return true;
    }
    if (!is_ascii_letter(c) && c != '_') return false;
    std::string_view w = word();
    skip_blanks();
    if (iequals(w, "OFFSET")) {
        skip_blanks();
        w = word();
    } else if (at() == ':') {  // a segment part (CODE_SEG_1:proc_3): the name follows
        ++i_;
        skip_blanks();
        w = word();
    }
    if (w.empty()) return false;
    const NameValue nv = name_value(w);
    Vrec_t v = fresh();
    v.len = 1;
    v.init = nv.val_type != 0 || nv.code != 0;
    v.is_ptr = nv.val_type != 0;
    v.val_type = nv.val_type;
    if (v.init) push_element(v, nv.code);
    out.push_back(v);
    return true;
}

// A quoted string; a doubled quote stands for one. Strings longer than the
// value buffer are cut into items that fit it.
bool DataScan::scan_string(std::vector<Vrec_t>& out) {
    const unsigned char quote = at();
    std::size_t k = i_ + 1;
    Vrec_t v = fresh();
    std::vector<Vrec_t> pieces;
    for (;; ++k) {
        if (k >= line_.size()) return false;  // no closing quote: the line's scan ends
        const unsigned char c = char_at(line_, k);
        if (c == quote) {
            if (char_at(line_, k + 1) != quote) break;
            ++k;
        }
        if (stored_bytes(v) + elem_width(v) > kValueLimit) {
            pieces.push_back(v);
            v = fresh();
        }
        push_element(v, c);
        ++v.len;
    }
    i_ = k + 1;
    pieces.push_back(v);
    for (Vrec_t& piece : pieces) {
        piece.ascii_flag = piece.init = piece.len > 0;
        piece.is_arr = piece.len > 1;
        out.push_back(piece);
    }
    return true;
}

// A number: an optional sign, digits, "h" for hexadecimal.
bool DataScan::scan_number(std::uint32_t& n) {
    std::int64_t sign = 1;
    if (tlex(at()) == CL_SIGN) {
        sign = at() == '-' ? -1 : 1;
        ++i_;
    }
    const std::size_t from = std::min(i_, line_.size());
    // The digits are read once, for both bases; which one holds is known
    // only after them.
    std::uint32_t decimal = 0, hex = 0;
    bool letters = false;  // digits A to F, which a decimal number refuses
    for (unsigned char c; is_ascii_hex(c = at()); ++i_) {
        const unsigned dv = hex_digit_value(c);
        letters = letters || dv >= 10;
        decimal = decimal * 10 + dv;
        hex = hex * 16 + dv;
    }
    const std::string_view digits = line_.substr(from, i_ - from);
    if (digits.empty()) return false;
    unsigned base = 10;
    if (ascii_upper(at()) == 'H') {
        base = 16;
        ++i_;
    }
    if (is_ascii_letter(at()) || is_ascii_digit(at()) || at() == '_') errorword(p_, upper_text(digits) + static_cast<char>(at()));
    if (base == 10 && letters) errorword(p_, upper_text(digits));
    const std::uint64_t v = base == 16 ? hex : decimal;
    n = static_cast<std::uint32_t>(static_cast<std::uint64_t>(sign * static_cast<std::int64_t>(v)) & 0xFFFFFFFFu);
    return true;
}

// "count dup (items)": the item list repeated count times.
bool DataScan::scan_dup(std::uint32_t count, std::vector<Vrec_t>& out) {
    skip_blanks();
    if (at() != '(') return false;
    ++i_;
    // dsx writes no nested dup; a few levels are read, a deeper nest (or an
    // inner dup too long for the value buffer) is refused, not mis-sized.
    if (++dup_depth_ > kDupDepth) errorword(p_, "dup");
    std::vector<Vrec_t> list;
    do {
        if (!scan_item(list)) return false;
    } while (next_item());
    skip_blanks();
    if (at() != ')') return false;
    ++i_;
    --dup_depth_;
    for (const Vrec_t& v : list)
        if (v.toolong) errorword(p_, "dup");

    // A DOS program's variable lies in one 64 KB segment.
    std::uint64_t list_bytes = 0;
    for (const Vrec_t& v : list) list_bytes += listing_bytes(v);
    if (count * list_bytes > kSegmentBytes) errorword(p_, kv::format("%u", count));
    const bool same_kind = std::all_of(list.begin(), list.end(), [&](const Vrec_t& v) {
        return v.is_ptr == list[0].is_ptr && v.val_type == list[0].val_type;
    });
    if (!same_kind) {  // address constants mixed with numbers: merged one by one
        for (std::uint32_t n = 0; n < count; ++n) out.insert(out.end(), list.begin(), list.end());
        return true;
    }
    Vrec_t rep = fresh();
    for (Vrec_t& v : list) merge(rep, v);
    Vrec_t item = rep;
    item.len = count * rep.len;
    item.is_arr = item.len > 1;
    item.value.clear();
    if (rep.init && stored_bytes(rep) * count > kValueLimit) {
        item.toolong = true;
        item.dup_count = count;
        item.value = rep.value;
    } else if (rep.init) {
        for (std::uint32_t n = 0; n < count; ++n) item.value += rep.value;
    }
    if (item.len > 0) out.push_back(item);
    return true;
}

NameValue DataScan::name_value(std::string_view w) const {
    NameViews n = name_views(w);
    std::string_view name = w;
    if (iequals(n.first_name, "LOOP")) {
        name.remove_prefix(std::min<std::size_t>(5, name.size()));
        n = name_views(name);
    }
    if (iequals(n.first_name, "VAR")) {
        std::uint32_t off = 0;
        scan_hex(n.second_name, off);
        return {var_name_code(n.suffix, off), OPR_VAR};
    }
    if (iequals(n.first_name, "LOC") || iequals(n.first_name, "START")) return {label_name_code(name).code, OPR_LABEL};
    if (iequals(n.first_name, "PROC")) return {proc_name_code(name), OPR_PROC};
    std::uint32_t seg = 0;
    if (segment_name_code(name, seg)) return {seg, OPR_SEGMENT};
    if (iequals(n.first_name, "DATA")) {  // data_80: a number the listing named
        std::uint32_t off = 0;
        if (std::all_of(n.second_name.begin(), n.second_name.end(), [](char c) { return is_ascii_hex(static_cast<unsigned char>(c)); }) &&
            !n.second_name.empty()) {
            scan_hex(n.second_name, off);
            return {off, 0};
        }
    }
    errorword(p_, upper_text(w));
}

}  // namespace

void scan_data(Prx& p, std::string_view line, std::size_t iline, unsigned result) {
    DataScan(p, line, iline, result).run();
}

// --- The C text -----------------------------------------------------------------

namespace {

// Appends `x` in decimal ("%u"), or in lower-case hexadecimal ("%x").
void put_unsigned(std::string& s, std::uint32_t x, int base = 10) {
    char digits[10];
    s.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, x, base).ptr - digits));
}

std::string numbered(std::string_view prefix, std::uint32_t n) {
    std::string s(prefix);
    put_unsigned(s, n);
    return s;
}

}  // namespace

std::string build_name(std::uint32_t code, int type) {
    switch (type) {
    case OPR_VAR: {
        // var<segment>_<offset in hex>
        std::string s = is_pseudo_var(code) ? numbered("Pseudo_var", (code >> 16) & 0x3FFFu) : numbered("var", code >> 16);
        s += '_';
        put_unsigned(s, code & 0xFFFFu, 16);
        return s;
    }
    case OPR_LABEL: return numbered("label_", code);
    case OPR_PROC:
        if (code == kMainCode) return "main";
        if (code == kUnknownCode) return "proc_oops_";
        if (code >= kPseudoProcBase && code < kUnknownCode) return numbered("pseudo_proc_", code - kPseudoProcBase);
        return numbered("proc_", code);
    default:
        if (code < 10000) return numbered("CODE_SEG_", code);
        if (code < 20000) return numbered("DATA_SEG_", code - 10000);
        if (code < 30000) return numbered("STACK_SEG_", code - 20000);
        if (code < kPlainSegBase) return numbered("EXTRA_SEG_", code - 30000);
        return numbered("SEG_", code - kPlainSegBase);
    }
}

namespace {

void put_number(std::string& s, const Vrec_t& v, std::uint32_t x);
std::string type_text(const Vrec_t& v, bool ascii);

// A repeated initializer too large for the value buffer ("dw 1500 dup
// (1)"): the array, and its fill with the repeated elements.
std::string dup_text(const Vrec_t& v) {
    const std::string name = build_name(v.name, OPR_VAR);
    std::string s = type_text(v, v.ascii_flag) + name + kv::format(" [ %u ];\nDUP_INIT( ", v.len) + name;
    const Elements e(v);
    for (std::size_t k = 0; k < e.count(); ++k) {
        s += ", ";
        put_number(s, v, e[k]);
    }
    return s + " );\n";
}

// `ascii`: the variable is declared as text.
std::string type_text(const Vrec_t& v, bool ascii) {
    const bool far = v.size == SIZE_DWORD;
    if (ascii) return "char ";
    if (v.is_ptr) {
        switch (v.val_type) {
        case OPR_VAR: return far ? "void far *" : "void near *";
        case OPR_LABEL: return far ? "Lab_far_t " : "Lab_t ";
        case OPR_PROC: return far ? "Fun_far_t " : "Fun_t ";
        default: return "Seg_t ";
        }
    }
    if (v.size == SIZE_BYTE) return "Byte ";
    return far ? "Dword " : "Word ";
}

// The text of bytes as a C string (or character) literal.
std::string text_literal(const Vrec_t& v, std::size_t used) {
    const char quote = v.is_arr ? '"' : '\'';
    std::string s(1, quote);
    enum { None, Hex, Octal } after_escape = None;
    std::size_t run = 0;
    const Elements bytes(v);
    for (std::size_t k = 0; k < used; ++k) {
        const std::uint32_t b = bytes[k] & 0xFFu;
        const bool more = k + 1 < used && v.is_arr;
        const auto escape = [&](std::string_view e) { s += e; after_escape = None; };
        switch (b) {
        case 0: s += "\\0"; after_escape = Octal; break;
        case '\t': escape("\\t"); break;
        case '\r': escape("\\r"); break;
        case '"': escape("\\\""); break;
        case '\'': escape("\\'"); break;
        case '\\': escape("\\\\"); break;
        case '\n':
            escape("\\n");
            if (more) {
                s += "\"\n\t\t        \"";
                run = 0;
                continue;
            }
            break;
        default:
            if (!printable(b)) {
                static constexpr char kHex[] = "0123456789abcdef";
                s += "\\x";
                s += kHex[b >> 4];
                s += kHex[b & 15];
                after_escape = Hex;
                break;
            }
            // A digit after "\x01" or "\0" would become part of the escape:
            // the literal is closed and opened again.
            if ((after_escape == Hex && std::isxdigit(static_cast<int>(b))) ||
                (after_escape == Octal && b >= '0' && b <= '7'))
                s += "\" \"";
            s += static_cast<char>(b);
            after_escape = None;
        }
        if (++run == 50 && more) {
            s += "\"\n\t\t      \"";
            run = 0;
            after_escape = None;
        }
    }
    return s + quote;
}

// The text of one initial value that is a number: " 7" (a byte), "7" (a
// word), "7l" (a double word), written at `to`; returns its end.
char* number_text(char* to, const Vrec_t& v, std::uint32_t x) {
    if (v.size == SIZE_BYTE) {
        *to++ = ' ';
        return std::to_chars(to, to + 3, x & 0xFFu).ptr;
    }
    if (v.size != SIZE_DWORD) return std::to_chars(to, to + 5, x & 0xFFFFu).ptr;
    to = std::to_chars(to, to + 10, x).ptr;
    *to++ = 'l';
    return to;
}

// Appends one initial value: a number, or an address constant.
void put_number(std::string& s, const Vrec_t& v, std::uint32_t x) {
    if (v.is_ptr) {
        static constexpr std::string_view kCast[] = {"", "(void far *) ", "(Lab_far_t *) ", "(Fun_far_t *) ", ""};
        if (v.size == SIZE_DWORD) s += kCast[v.val_type <= 4 ? v.val_type : 0];
        s += '&';
        s += build_name(x, v.val_type);
        return;
    }
    char text[16];
    s.append(text, static_cast<std::size_t>(number_text(text, v, x) - text));
}

// The numbers of an array, ten to a line: the separators and numbers are
// gathered in a buffer of their own and appended a few hundred at a time.
void put_plain_numbers(std::string& s, const Vrec_t& v, std::size_t used) {
    const Elements e(v);
    constexpr std::size_t kPiece = 3 + 11;  // ",\n\t" and "4294967295l"
    char buffer[4096];
    char* at = buffer;
    for (std::size_t k = 0, column = 0; k < used; ++k, ++column) {
        if (at + kPiece > buffer + sizeof buffer) {
            s.append(buffer, static_cast<std::size_t>(at - buffer));
            at = buffer;
        }
        if (column == 10) column = 0;
        if (k) at = column == 0 ? std::copy_n(",\n\t", 3, at) : std::copy_n(", ", 2, at);
        at = number_text(at, v, e[k]);
    }
    s.append(buffer, static_cast<std::size_t>(at - buffer));
}

void put_numbers(std::string& s, const Vrec_t& v, std::size_t used) {
    const Elements e(v);
    if (!v.is_arr) return put_number(s, v, e[0]);
    s += "{\n\t";
    if (!v.is_ptr) {
        put_plain_numbers(s, v, used);
    } else {
        for (std::size_t k = 0; k < used; ++k) {
            if (k) s += k % 10 == 0 ? std::string_view(",\n\t") : std::string_view(", ");
            put_number(s, v, e[k]);
        }
    }
    s += "\n\t}";
}

}  // namespace

namespace {

// The variable as it is declared: type, name, dimension. A text that fills
// its array to the last byte is declared one byte longer ("[ 28 + 1 ]"),
// the room C++ wants for the literal's terminating zero.
struct Shape {
    bool ascii = false;    // declared as text
    std::size_t used = 0;  // elements written in the initializer
    std::string declarator;
};

Shape shape_of(const Vrec_t& v) {
    Shape sh{v.ascii_flag, v.len, {}};
    std::size_t& used = sh.used;
    if (v.init) {
        // Trailing zeros are left to the compiler's zero fill (an address
        // constant of code 0 is a name, not a zero).
        const Elements e(v);
        while (!v.is_ptr && used > 0 && e[used - 1] == 0) --used;
        if (sh.ascii) {
            std::size_t shown = 0;
            for (std::size_t k = 0; k < used; ++k) shown += printable(e[k] & 0xFFu);
            if (shown * 2 < used) sh.ascii = false;
        }
    }
    if (v.size != SIZE_BYTE || v.is_ptr) sh.ascii = false;
    sh.declarator = type_text(v, sh.ascii) + build_name(v.name, OPR_VAR);
    if (v.is_arr) sh.declarator += kv::format(v.init && sh.ascii && used == v.len ? " [ %u + 1 ]" : " [ %u ]", v.len);
    return sh;
}

// The C text of the declaration of `v` appended to `out`; its type, name
// and dimension, as an extern declaration repeats them, in `declarator`.
void put_declaration(std::string& out, const Vrec_t& v, std::string& declarator) {
    if (v.toolong) {
        out += dup_text(v);
        declarator = type_text(v, v.ascii_flag) + build_name(v.name, OPR_VAR) + kv::format(" [ %u ]", v.len);
        return;
    }
    Shape sh = shape_of(v);
    out += sh.declarator;
    if (v.init) {
        out += " = ";
        if (sh.ascii) out += text_literal(v, sh.used);
        else put_numbers(out, v, sh.used);
    }
    out += ";\n";
    declarator = std::move(sh.declarator);
}


// The names among a variable's address constants that must be declared
// before it.
void note_references(Prx& p, const Vrec_t& v) {
    if (!v.is_ptr || (!v.init && !v.toolong)) return;
    const Elements e(v);
    for (std::size_t k = 0; k < e.count(); ++k) {
        const std::uint32_t x = e[k];
        switch (v.val_type) {
        case OPR_VAR:
            if (!p.var_declarator.count(x)) p.var_refs.insert(x);
            break;
        case OPR_LABEL: p.label_refs.insert(x); break;
        case OPR_PROC: p.proc_refs.emplace(x, v.size); break;
        default:
            if (std::find(p.segments.begin(), p.segments.end(), x) == p.segments.end()) p.segments.push_back(x);
        }
    }
}

// The procedure's own size when the listing gave its head, else the
// reference's: near for a word, far for a double word.
bool proc_is_near(const Prx& p, std::uint32_t code, std::uint8_t ref_size) {
    const auto at = std::lower_bound(p.proc_tab.begin(), p.proc_tab.end(), code,
                                     [](const Proc_tab_el& e, std::uint32_t c) { return e.name_code < c; });
    const std::uint8_t size = at != p.proc_tab.end() && at->name_code == code ? at->size : ref_size;
    return size != SIZE_DWORD;
}

std::string forward_declarations(const Prx& p) {
    std::string s;
    for (const std::uint32_t seg : p.segments) s += "Segment_t " + build_name(seg, OPR_SEGMENT) + ";\n";
    for (const std::uint32_t l : p.label_refs) s += "Code_t " + build_name(l, OPR_LABEL) + ";\n";
    for (const auto& [code, size] : p.proc_refs)
        s += std::string(proc_is_near(p, code, size) ? "void near " : "void far ") + build_name(code, OPR_PROC) + "();\n";
    for (const std::uint32_t x : p.var_refs) {
        const auto at = p.var_declarator.find(x);
        // A name that no definition of the listing declares stands for one byte.
        s += at != p.var_declarator.end() ? "extern " + at->second + ";\n" : "Byte " + build_name(x, OPR_VAR) + ";\n";
    }
    return s.empty() ? s : s + "\n";
}

}  // namespace

void note_segment(Prx& p, std::string_view name) {
    std::uint32_t code = 0;
    if (!segment_name_code(name, code)) return;
    if (std::find(p.segments.begin(), p.segments.end(), code) == p.segments.end()) p.segments.push_back(code);
}

void write_c_data(Prx& p) {
    write_c_head(p);
    p.DATA.write(forward_declarations(p));
    p.DATA.write(p.data_text);
    p.c_file_done = true;
}

void A_put_var_table(Prx& p) {
    if (p.var_tab.size() >= 0xFFFF) prx_fatal(kv::format_message("too many variables:%d", p.var_tab.size()));
    const Vrec_t& v = p.var_record;
    // A second definition of a name would declare it twice in the C file
    // and enter it twice into the table: an assembler refuses it too.
    if (p.var_declarator.count(v.name)) errorword(p, build_name(v.name, OPR_VAR), "variable defined twice:");
    std::string declarator;
    put_declaration(p.data_text, v, declarator);
    p.var_declarator.emplace(v.name, std::move(declarator));
    note_references(p, v);
    const Var_tab_el el{v.name, v.size, v.is_arr, v.is_ptr};
    const auto at = std::lower_bound(p.var_tab.begin(), p.var_tab.end(), v.name,
                                     [](const Var_tab_el& e, std::uint32_t code) { return e.name_code < code; });
    p.var_tab.insert(at, el);
}

void write_c_head(Prx& p) {
    const auto framed = [](std::string_view text) {
        std::string row = " *" + std::string(text);
        row.resize(75, ' ');
        return row + "*\n";
    };
    const std::string stars = " " + std::string(75, '*') + "\n";
    std::string head = "/*\n" + stars + framed("") +
                       framed("    This file was prepared by KORVEX code restoration utility Ver 0.1") +
                       framed("    Data section: the variables of the listing as C declarations;") +
                       framed("    the translator appends the procedures as C functions.") + framed("") + stars +
                       " */\n\n#include       \"KORVEX.H\"\n\n";
    p.DATA.write(head);
}

}  // namespace prx

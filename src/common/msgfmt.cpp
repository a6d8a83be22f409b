// The message formatter: a small printf interpreter over FmtArg values.
#include "common/msgfmt.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace kv {

namespace {

// One parsed conversion. The flags text is kept ready to be the head of a printf format, and
// length stays apart because integer values are widened to 64 bits: "%-5hd" is rebuilt as
// "%-5lld".
struct Conversion {
    // "%", flags, width, precision (copied as written; a longer text is cut,
    // which only the slow printf path could notice)
    char flags[24] = {'%'};
    // Counts the '%' too, so 1 means no flags, width or precision.
    std::size_t nflags = 1;
    char length = 0;  // 'h', 'l', 'L', 'z' ... (only the last kept)
    char conv = 0;

    void add(char c) {
        if (nflags < sizeof flags - 1) flags[nflags++] = c;
    }
    std::string printf_format(std::string_view tail) const { return std::string(flags, nflags).append(tail); }
};

// Reads one conversion starting after '%'; returns the position after it.
std::size_t parse_conversion(std::string_view f, std::size_t pos, Conversion& sp) {
    while (pos < f.size() && std::string_view("-+ #0").find(f[pos]) != std::string_view::npos) sp.add(f[pos++]);
    while (pos < f.size() && (std::isdigit(static_cast<unsigned char>(f[pos])) || f[pos] == '.')) sp.add(f[pos++]);
    while (pos < f.size() && std::string_view("hlLqjzt").find(f[pos]) != std::string_view::npos)
        sp.length = f[pos++];
    // A format that ends inside a conversion leaves conv at 0, for which convert() writes nothing.
    sp.conv = pos < f.size() ? f[pos++] : 0;
    return pos;
}

// Strings count as 0, so a pointer never shows up as a number; a double loses its fraction.
long long as_signed(const FmtArg& a) {
    switch (a.kind) {
        case FmtArg::Kind::Int: return a.i;
        case FmtArg::Kind::Uint: return static_cast<long long>(a.u);
        case FmtArg::Kind::Double: return static_cast<long long>(a.d);
        case FmtArg::Kind::Str: return 0;
    }
    return 0;
}

// Negative values keep their two's complement bits at 64-bit width: an Int of -1 in "%X" gives
// sixteen F digits.
unsigned long long as_unsigned(const FmtArg& a) {
    return a.kind == FmtArg::Kind::Uint ? a.u : static_cast<unsigned long long>(as_signed(a));
}

template <class T>
void append_printf(std::string& out, const std::string& format, T v) {
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, format.c_str(), v);
    // snprintf returns the length the full text would have had, so at 512 or more only the 511
    // characters that fit in buf are appended; an error or an empty text adds nothing.
    if (n > 0) out.append(buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1);
}

// Masks to 16 bits, so callers may pass a wider value: 0x12345678 gives 5678.
void append_hex4(std::string& out, unsigned long long v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const unsigned w = static_cast<unsigned>(v & 0xFFFFu);
    const char text[4] = {kDigits[w >> 12], kDigits[(w >> 8) & 15], kDigits[(w >> 4) & 15], kDigits[w & 15]};
    out.append(text, 4);
}

void append_int(std::string& out, long long v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Hex digits of v, at least `width` of them (zero-padded).
void append_hex(std::string& out, unsigned long long v, bool upper, std::size_t width = 1) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char buf[24];
    char* p = buf + sizeof buf;
    // Digits are filled in from the end of buf, and the do loop makes zero give one digit. The
    // width pads but never cuts: width 4 turns 0x1F into 001F and leaves 0x12345 at five digits.
    do {
        *--p = digits[v & 15];
        v >>= 4;
    } while (v);
    while (static_cast<std::size_t>(buf + sizeof buf - p) < width && p > buf) *--p = '0';
    out.append(p, buf + sizeof buf);
}

// The common conversions without flags, width or precision, written
// directly (the listing writer formats millions of them).
// "%0NX" and "%0Nx" with one width digit: zero-padded hex.
bool convert_padded_hex(std::string& out, const Conversion& sp, const FmtArg& a) {
    // For "%04X" flags holds '%', '0' and '4', hence the count of 3. Other forms, such as "%08lX"
    // or a two-digit width, are left to the printf path.
    if (sp.nflags != 3 || sp.flags[1] != '0' || !std::isdigit(static_cast<unsigned char>(sp.flags[2])) ||
        sp.length || (sp.conv != 'X' && sp.conv != 'x'))
        return false;
    append_hex(out, as_unsigned(a), sp.conv == 'X', static_cast<std::size_t>(sp.flags[2] - '0'));
    return true;
}

// Returns false, with nothing appended, when the conversion needs the slower path in convert().
bool convert_plain(std::string& out, const Conversion& sp, const FmtArg& a) {
    if (convert_padded_hex(out, sp, a)) return true;
    if (sp.nflags != 1) return false;
    switch (sp.conv) {
        case 's':
            // A null or non-string argument is left to convert(), which writes (null) for it.
            if (a.kind != FmtArg::Kind::Str || !a.s) return false;
            out.append(a.s);
            return true;
        case 'd': case 'i': append_int(out, as_signed(a)); return true;
        case 'u':
            if (sp.length) return false;
            out += std::to_string(as_unsigned(a));
            return true;
        case 'X': case 'x':
            if (sp.length) return false;
            append_hex(out, as_unsigned(a), sp.conv == 'X');
            return true;
        case 'c': out += static_cast<char>(as_signed(a) & 0xFF); return true;
        default: return false;
    }
}

// Writes one conversion of argument `a`.
void convert(std::string& out, const Conversion& sp, const FmtArg& a) {
    if (convert_plain(out, sp, a)) return;
    switch (sp.conv) {
        case 'd': case 'i':
            append_printf(out, sp.printf_format("lld"), as_signed(a));
            break;
        case 'u': case 'x': case 'X': case 'o':
            append_printf(out, sp.printf_format(std::string("ll") + sp.conv), as_unsigned(a));
            break;
        case 'c':
            append_printf(out, sp.printf_format("c"), static_cast<int>(as_signed(a) & 0xFF));
            break;
        case 's':
            append_printf(out, sp.printf_format("s"), a.kind == FmtArg::Kind::Str && a.s ? a.s : "(null)");
            break;
        case 'f': case 'e': case 'g': case 'E': case 'G':
            append_printf(out, sp.printf_format(std::string(1, sp.conv)),
                          a.kind == FmtArg::Kind::Double ? a.d : static_cast<double>(as_signed(a)));
            break;
        case 'p':
            if (sp.length == 'N') {
                append_hex4(out, as_unsigned(a));
            } else {  // 'F' and plain: segment:offset
                // The value 0x12345678 comes out as 1234:5678; the low half needs no mask here
                // because append_hex4 drops the upper bits.
                append_hex4(out, as_unsigned(a) >> 16);
                out += ':';
                append_hex4(out, as_unsigned(a));
            }
            break;
        default:
            break;
    }
}

}  // namespace

// Alternates between runs of plain text, copied whole up to the next '%', and conversions, which
// take the arguments in order.
void vformat_to(std::string& out, std::string_view f, const FmtArg* args, std::size_t nargs) {
    std::size_t next = 0;
    for (std::size_t pos = 0; pos < f.size();) {
        if (f[pos] != '%') {
            const std::size_t pct = f.find('%', pos);
            const std::size_t stop = pct == std::string_view::npos ? f.size() : pct;
            out.append(f.data() + pos, stop - pos);
            pos = stop;
            continue;
        }
        // "%%" is settled before parsing so that it uses up no argument.
        if (pos + 1 < f.size() && f[pos + 1] == '%') {
            out += '%';
            pos += 2;
            continue;
        }
        Conversion sp;
        std::size_t after;
        // "%Np" and "%Fp": the suite's own conversions.
        if (pos + 2 < f.size() && (f[pos + 1] == 'N' || f[pos + 1] == 'F') && f[pos + 2] == 'p') {
            sp.length = f[pos + 1];
            sp.conv = 'p';
            after = pos + 3;
        } else {
            after = parse_conversion(f, pos + 1, sp);
        }
        // A conversion beyond the last argument writes nothing. The nargs passed by format() and
        // format_to() leaves out the extra FmtArg(0) that keeps their array from being empty.
        if (next < nargs) convert(out, sp, args[next]);
        // An unknown conversion also uses up its argument, though it writes nothing.
        ++next;
        pos = after;
    }
}

std::string vformat(std::string_view f, const FmtArg* args, std::size_t nargs) {
    std::string out;
    vformat_to(out, f, args, nargs);
    return out;
}

}  // namespace kv

// Message formatting: printf-style conversions plus the two of the suite's
// own, "%Np" (a 16-bit value as four upper-case hex digits) and "%Fp" (a far
// address segment:offset, given as one 32-bit value with the segment in the
// high half, written SSSS:OOOO).
//
// Arguments are taken type-safely: every argument becomes a FmtArg, and each
// conversion reads the value it needs from it, so a mismatch between format
// and argument never reads garbage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace kv {

// The size of the message buffer; a message that does not fit (256
// characters or more) is replaced by kTooLongMessage.
constexpr std::size_t kMsgBufSize = 256;
constexpr const char* kTooLongMessage = "too long error message";

struct FmtArg {
    enum class Kind : unsigned char { Int, Uint, Double, Str } kind;
    union {
        long long i;
        unsigned long long u;
        double d;
        const char* s;
    };

    template <class T>
        requires std::is_integral_v<T> || std::is_enum_v<T>
    FmtArg(T v) {  // NOLINT: implicit by design
        if constexpr (std::is_enum_v<T>) {
            kind = Kind::Int;
            i = static_cast<long long>(v);
        } else if constexpr (std::is_signed_v<T>) {
            kind = Kind::Int;
            i = v;
        } else {
            kind = Kind::Uint;
            u = v;
        }
    }
    FmtArg(double v) : kind(Kind::Double), d(v) {}
    FmtArg(const char* v) : kind(Kind::Str), s(v) {}
    FmtArg(const std::string& v) : kind(Kind::Str), s(v.c_str()) {}
};

// Appends `fmt` formatted with `args` to `out` (the core).
void vformat_to(std::string& out, std::string_view fmt, const FmtArg* args, std::size_t nargs);

// Formats `fmt` with `args` (see kv::format for the usual call).
std::string vformat(std::string_view fmt, const FmtArg* args, std::size_t nargs);

template <class... A>
std::string format(std::string_view fmt, const A&... a) {
    const FmtArg args[] = {FmtArg(a)..., FmtArg(0)};
    return vformat(fmt, args, sizeof...(A));
}

template <class... A>
void format_to(std::string& out, std::string_view fmt, const A&... a) {
    const FmtArg args[] = {FmtArg(a)..., FmtArg(0)};
    vformat_to(out, fmt, args, sizeof...(A));
}

// The message-buffer rule: the formatted text, or kTooLongMessage when it
// would not fit the 256-character buffer.
template <class... A>
std::string format_message(std::string_view fmt, const A&... a) {
    std::string s = format(fmt, a...);
    return s.size() >= kMsgBufSize ? std::string(kTooLongMessage) : s;
}

}  // namespace kv

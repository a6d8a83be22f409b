// The disassembler's copy of the status window and messages: its fatal
// routines, its warning routine and its keyboard check.
#pragma once

#include <string>

#include "common/msgfmt.h"
#include "common/status.h"

namespace dsx {

// Internal errors (broken invariants, read and seek errors on the input).
// The error number is not used.
template <class... A>
[[noreturn]] void fatal(int /*err*/, std::string_view fmt, const A&... a) {
    kv::fatal_report("INTERNAL ERROR: ", kv::format_message(fmt, a...), true);
}

// Fatal errors of the input and of resources.
template <class... A>
[[noreturn]] void fatal_1(int /*err*/, std::string_view fmt, const A&... a) {
    kv::fatal_report("FATAL ERROR: ", kv::format_message(fmt, a...), true);
}

// A notice, shown and written into the listing in the data pass only.
void warn_text(int err, const std::string& message);
template <class... A>
void warn(int err, std::string_view fmt, const A&... a) {
    warn_text(err, kv::format_message(fmt, a...));
}

inline void check_kbd() { kv::check_kbd(); }

}  // namespace dsx

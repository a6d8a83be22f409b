// The parser's fatal errors: the message on the message line, a key press,
// exit status 1 (through kv::ProgramExit). The output files are left as far
// as they were written.
#include "common/status.h"
#include "prxparse/prxparse.h"

namespace prx {

namespace {

// A word or line as a message may quote it: control bytes become "?" (a
// listing that is binary data must not drive the terminal), and a word is
// cut so that the message keeps its line.
std::string quotable(std::string_view text, std::size_t max) {
    std::string s(text.substr(0, max));
    for (char& c : s)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) c = '?';
    return s;
}

}  // namespace

void prx_fatal(const std::string& message) { kv::fatal_report("FATAL ERROR: ", message, false); }

void errorword(const Prx& p, std::string_view word, std::string_view head) {
    std::string_view line = p.glbline.substr(0, 119);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    prx_fatal(kv::format_message("%s%s in line:%s ", std::string(head), quotable(word, 60), quotable(line, 119)));
}

}  // namespace prx

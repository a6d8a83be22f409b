/*
 * Checks a listing by collecting the names it defines and uses and comparing the two once the
 * whole text is read, so a name may be used before its definition. Line ends are checked on the
 * raw text; then each line loses its comment, is cut into fields at the tabs and goes to
 * take_definition, and to take_uses unless it opens or closes a block or is a label directive.
 * Both fill one Names object. Names are recognised by their shape alone, so other words, such as
 * registers and mnemonics, are passed over.
 */
#include "listing/listing_check.h"

#include <algorithm>
#include <map>
#include <cctype>
#include <set>
#include <sstream>

namespace kvtest {

// "a\r\n\r\nb" gives "a", "" and "b": a last line without an end is kept, while a final line end
// adds no empty line. A bare LF splits too, so its absence has to be checked on the raw text.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t nl = text.find('\n', from);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(from, nl - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        from = nl + 1;
    }
    return lines;
}

namespace {

// The fields of a line: its tab-separated words, empty ones dropped.
std::vector<std::string> fields(const std::string& line) {
    // Leading tabs vanish with the empty fields: "\t\tjmp\tloc_1" gives "jmp" and "loc_1". The
    // first field is thus the defined name or, on a line without one, the mnemonic.
    std::vector<std::string> out;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, '\t');)
        if (!f.empty()) out.push_back(f);
    return out;
}

std::string strip_comment(const std::string& line) {
    const auto at = line.find(';');
    return at == std::string::npos ? line : line.substr(0, at);
}

bool all_digits(const std::string& s) {
    // An empty text fails, so a bare prefix such as "loc_" is no name. The unsigned char matters
    // because isdigit is undefined for negative values.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// True for the names the listing gives labels and procedures.
bool is_code_name(const std::string& t) {
    if (t == "start" || t == "proc_start" || t == "loc_notfound") return true;
    for (const char* prefix : {"loc_outofseg_", "loop_loc_", "loc_", "proc_outofseg_", "proc_"})
        if (t.starts_with(prefix) && all_digits(t.substr(std::string(prefix).size()))) return true;
    return false;
}

// True for the names the listing gives segments.
bool is_seg_name(const std::string& t) {
    if (t == "SEG_NOTFOUND") return true;
    for (const char* prefix : {"CODE_SEG_", "DATA_SEG_", "STACK_SEG_", "SEG_"})
        if (t.starts_with(prefix) && all_digits(t.substr(std::string(prefix).size()))) return true;
    return false;
}

bool all_hex(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// True for the names the listing gives variables: var<segment>_<offset>
// and data_<offset> (outside the segments).
bool is_var_name(const std::string& t) {
    if (t.starts_with("data_")) return all_hex(t.substr(5));
    const auto us = t.find('_');
    // For "var1_12c" the digits are "1" and the offset "12c". Testing the "var" prefix first keeps
    // substr(3, ...) within the text and the underscore at index 3 or later.
    return t.starts_with("var") && us != std::string::npos && all_digits(t.substr(3, us - 3)) &&
           all_hex(t.substr(us + 1));
}

// The identifiers of a text.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    // The added space ends the last word, which would otherwise stay in `cur`. "Word Ptr
    // var1_11d+2" gives Word, Ptr, var1_11d and 2.
    for (char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            cur += c;
        } else if (!cur.empty()) {
            out.push_back(cur);
            cur.clear();
        }
    }
    return out;
}

struct Names {
    std::map<std::string, int> defined;
    std::set<std::string> used;
    // Nesting depth by segment name; it must be back at 0 at the end of the text.
    std::map<std::string, int> open_segments;
    // A stack with the innermost procedure at the back, the only one an endp may close.
    std::vector<std::string> open_procs;
    std::vector<std::string> problems;
};

void take_definition(Names& n, const std::vector<std::string>& f) {
    if (f.size() >= 2 && f[1].starts_with("segment")) {
        // The depth is tested before it is raised, so a segment may be opened again once it has
        // been closed.
        if (n.open_segments[f[0]]++ > 0) n.problems.push_back("segment " + f[0] + " opened twice");
    } else if (f.size() >= 2 && f[1] == "ends") {
        if (--n.open_segments[f[0]] < 0) n.problems.push_back("segment " + f[0] + " closed unopened");
    } else if (f.size() >= 2 && f[1] == "proc") {
        ++n.defined[f[0]];
        n.open_procs.push_back(f[0]);
    } else if (f.size() >= 2 && f[1] == "endp") {
        if (n.open_procs.empty() || n.open_procs.back() != f[0])
            n.problems.push_back("endp " + f[0] + " without its proc");
        else
            n.open_procs.pop_back();
    } else if (f.size() >= 2 && f[1] == "label") {
        ++n.defined[f[0]];
    } else if (!f.empty() && f[0].size() > 1 && f[0].back() == ':') {
        // The colon is dropped so that the name equals the word that words() finds in an operand.
        ++n.defined[f[0].substr(0, f[0].size() - 1)];
    } else if (f.size() >= 2 && is_var_name(f[0])) {
        ++n.defined[f[0]];  // a data definition or an EQU line
    }
}

void take_uses(Names& n, const std::vector<std::string>& f) {
    // The "end" line is left out, so naming start there does not require a definition of it.
    // Elsewhere the scan begins at the second field, as the first is a mnemonic or the name being
    // defined.
    if (f.size() < 2 || f[0] == "end") return;
    for (std::size_t i = 1; i < f.size(); ++i)
        for (const auto& w : words(f[i]))
            if (is_code_name(w) || is_seg_name(w) || is_var_name(w)) n.used.insert(w);
}

}  // namespace

std::vector<std::string> asm_listing_problems(const std::string& text) {
    Names n;
    std::size_t lf = 0, crlf = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') (i > 0 && text[i - 1] == '\r') ? ++crlf : ++lf;
    if (lf) n.problems.push_back("line ends without CR");
    bool end_start = false;
    // Kept apart from `defined`, so that a segment opened several times in turn does not count as
    // a name defined twice.
    std::set<std::string> segments;
    for (const auto& line : split_lines(text)) {
        const auto f = fields(strip_comment(line));
        if (f.empty()) continue;
        if (f[0] == "end" && f.size() == 2 && f[1] == "start") end_start = true;
        if (f.size() >= 2 && f[1].starts_with("segment")) segments.insert(f[0]);
        take_definition(n, f);
        const bool defines = f.size() >= 2 && (f[1] == "proc" || f[1] == "endp" || f[1] == "ends" || f[1] == "label" ||
                                               f[1].starts_with("segment"));
        // Data lines go through both steps: "var1_12c\tdw\tvar1_13a" defines the first name and
        // uses the second.
        if (!defines) take_uses(n, f);
    }
    for (const auto& [name, count] : n.defined)
        if (count != 1) n.problems.push_back(name + " defined " + std::to_string(count) + " times");
    for (const auto& name : n.used)
        if (!n.defined.count(name) && !segments.count(name)) n.problems.push_back(name + " used, not defined");
    for (const auto& [name, depth] : n.open_segments)
        if (depth != 0) n.problems.push_back("segment " + name + " left open");
    for (const auto& p : n.open_procs) n.problems.push_back("proc " + p + " without endp");
    if (!end_start) n.problems.push_back("no \"end start\" line");
    return n.problems;
}

}  // namespace kvtest

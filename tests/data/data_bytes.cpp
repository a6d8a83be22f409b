/*
 * Turns the text of a data line into a list of byte values, and picks such lines out of a listing.
 * line_bytes takes the element width from the mnemonic and hands the rest to a Reader. The Reader
 * splits the list at its outer commas and writes the bytes of one item after another, going
 * through its own list step again for the body of a dup. Failures are reported through the
 * caller's error string, which is written on failure and not cleared on success, so the caller has
 * to pass it in empty.
 */
#include "data_bytes.h"

#include <cctype>

namespace datatest {

namespace {

// Strips blanks but not tabs; a text of nothing but blanks becomes the empty string.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The items of a list, split at the commas outside quotes and parentheses.
std::vector<std::string> items(const std::string& list) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    int depth = 0;
    for (char c : list) {
        if (c == '\'') quoted = !quoted;  // a doubled quote toggles twice
        // Depth keeps the commas of a dup body together: "3 dup ('AB', 0), 5" gives two items, not
        // three.
        if (!quoted && c == '(') ++depth;
        if (!quoted && c == ')') --depth;
        if (!quoted && depth == 0 && c == ',') {
            out.push_back(trim(cur));
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last item has no comma after it, so it is added here; an empty list therefore gives one
    // empty item.
    out.push_back(trim(cur));
    return out;
}

// A number must start with a digit, which is what tells 0ABCDh from a name.
std::optional<std::uint32_t> number(const std::string& t) {
    if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) return std::nullopt;
    const bool hex = t.back() == 'h';
    const std::string digits = hex ? t.substr(0, t.size() - 1) : t;
    std::size_t used = 0;
    const unsigned long v = std::stoul(digits, &used, hex ? 16 : 10);
    // A text read only in part, such as 12AB without its h, is not a number and is left for the
    // name lookup.
    if (used != digits.size()) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

struct Reader {
    const Resolve& resolve;
    std::string& error;
    unsigned width;  // 1 db, 2 dw, 4 dd

    void put(std::vector<int>& out, std::uint32_t v) const {
        // Low byte first: 1234h in a dw gives 34h, 12h. Bits above the width are dropped.
        for (unsigned k = 0; k < width; ++k) out.push_back(static_cast<int>((v >> (8 * k)) & 0xFF));
    }

    std::optional<std::uint32_t> value(const std::string& t) const {
        if (auto n = number(t)) return n;
        const std::string name = t.starts_with("offset ") ? t.substr(7) : t;
        if (const auto colon = name.find(':'); colon != std::string::npos) {
            // seg:name - in a dd the far pointer, elsewhere the offset.
            const auto seg = resolve(name.substr(0, colon)), off = resolve(name.substr(colon + 1));
            if (!seg || !off) return std::nullopt;
            return width == 4 ? (*seg << 16 | *off) : *off;
        }
        return resolve(name);
    }

    void item(const std::string& t, std::vector<int>& out) const {
        if (t.size() >= 2 && t.front() == '\'' && t.back() == '\'') {
            for (std::size_t k = 1; k + 1 < t.size(); ++k) {
                out.push_back(static_cast<unsigned char>(t[k]));
                // In 'IT''S' the first inner quote has been written; this steps over the second.
                if (t[k] == '\'') ++k;  // a doubled quote is one
            }
            return;
        }
        if (const auto dup = t.find(" dup ("); dup != std::string::npos && t.back() == ')') {
            const auto n = number(t.substr(0, dup));
            // The six characters of " dup (" are skipped in front and the closing parenthesis
            // behind. In "3 dup (0)" dup is 1, so one character is taken from position 7.
            const std::vector<int> one = list(t.substr(dup + 6, t.size() - dup - 7));
            for (std::uint32_t k = 0; n && k < *n; ++k) out.insert(out.end(), one.begin(), one.end());
            if (!n) error = "bad count in " + t;
            return;
        }
        if (t == "?") {
            // One -1 for each byte of the element, so a "?" in a dw gives two.
            out.insert(out.end(), width, -1);
            return;
        }
        if (const auto v = value(t))
            put(out, *v);
        else
            error = "cannot read '" + t + "'";
    }

    std::vector<int> list(const std::string& text) const {
        std::vector<int> out;
        for (const std::string& t : items(text)) item(t, out);
        return out;
    }
};

}  // namespace

std::vector<int> line_bytes(const std::string& code_field, const Resolve& resolve, std::string& error) {
    const std::string op = code_field.substr(0, 3);
    const unsigned width = op == "db\t" ? 1 : op == "dw\t" ? 2 : op == "dd\t" ? 4 : 0;
    if (!width) {
        error = "not a data line: " + code_field;
        return {};
    }
    return Reader{resolve, error, width}.list(code_field.substr(3));
}

std::vector<std::string> data_fields(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        for (const char* op : {"\tdb\t", "\tdw\t", "\tdd\t"}) {
            const auto at = line.find(op);
            if (at == std::string::npos) continue;
            // Skips the leading tab, so the field starts with its mnemonic as line_bytes expects.
            out.push_back(line.substr(at + 1));
            break;
        }
    }
    return out;
}

std::vector<std::string> lines_between(const std::vector<std::string>& lines, const std::string& from,
                                       const std::string& to) {
    std::vector<std::string> out, cur;
    bool in = false;
    for (const std::string& line : lines) {
        if (!in && line.find(from) != std::string::npos) {
            in = true;
            cur.clear();
        } else if (in && line.find(to) != std::string::npos) {
            in = false;
            // The result is replaced only when a pair closes, so a later `from` without its `to`
            // leaves the last complete run in place.
            out = cur;
        } else if (in) {
            cur.push_back(line);
        }
    }
    return out;
}

}  // namespace datatest

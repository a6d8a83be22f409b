// The parser's fields in its progress box (drawn with -e only): lines read,
// procedure heads seen, and the percentage of the listing read.
#include "common/console.h"
#include "common/msgfmt.h"
#include "prxparse/prxparse.h"

namespace prx {

namespace {

constexpr int kFieldCol = 45;
constexpr int kLinesRow = 13, kProcsRow = 15, kPercentRow = 17;

void show_field(int row, const std::string& text) {
    kv::con_puts_at(kFieldCol, row, std::string(12, ' '));
    kv::con_puts_at(kFieldCol, row, text);
    kv::con_flush();
}

}  // namespace

void show_line_count(const Prx& p) { show_field(kLinesRow, kv::format("%li", p.count_lines)); }

void show_proc_count(const Prx& p) { show_field(kProcsRow, kv::format("%li", p.count_proc)); }

void show_percentage(const Prx& p) {
    const long percent = p.length > 0 ? static_cast<long>(static_cast<long long>(p.count_bytes) * 100 / p.length) : 100;
    show_field(kPercentRow, kv::format("%li", percent));
}

}  // namespace prx

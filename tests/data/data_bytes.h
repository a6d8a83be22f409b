// Reading the data lines of an ".ASM" listing back into bytes, as an
// assembler would: db, dw and dd with numbers, strings, dup and "?", and
// names whose values the caller gives. A test compares the result with the
// program's own bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace datatest {

// A name's value: a variable or label offset, or a segment's paragraph.
using Resolve = std::function<std::optional<std::uint32_t>(const std::string& name)>;

// The bytes of one data line's code field ("db\t1, 'AB', 3 dup (0)");
// -1 stands for a byte reserved with "?". Sets `error` for a text it
// cannot read.
std::vector<int> line_bytes(const std::string& code_field, const Resolve& resolve, std::string& error);

// The code fields of the data lines among `lines` (lines whose mnemonic is
// db, dw or dd), in order.
std::vector<std::string> data_fields(const std::vector<std::string>& lines);

// The lines of the listing from the one holding `from` up to the one
// holding `to` (both excluded; the last such pair: a segment's
// declaration at the listing's head comes before its body).
std::vector<std::string> lines_between(const std::vector<std::string>& lines, const std::string& from,
                                       const std::string& to);

}  // namespace datatest

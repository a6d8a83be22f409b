// Reading a ".ASM" listing back: the names it defines and uses, and the
// problems that would keep an assembler from taking it.
#pragma once

#include <string>
#include <vector>

namespace kvtest {

// Lines of a CR LF text, without their line ends.
std::vector<std::string> split_lines(const std::string& text);

// Every problem found in an ".ASM" listing: a label, procedure or variable
// name used but not defined or defined twice, a segment opened and not closed (or the
// reverse), a proc without its endp, a line end other than CR LF, a missing
// "end start" line. Empty when the listing is self-consistent.
std::vector<std::string> asm_listing_problems(const std::string& text);

}  // namespace kvtest

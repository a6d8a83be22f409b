// Jump tables: the table of code addresses that an indirect JMP or CALL
// reads, found from the instruction's memory operand and the register
// model, whose entries become labels (jumps) or procedures (calls).
// setjmptab itself is declared in loc.h, where the pass driver finds it.
#pragma once

#include <cstdint>

namespace dsx {

// Reads the table at seg:off with entries of `size` bytes (1 or 2 near, 4
// far) and defines each entry's target with the definer of command `cmd`
// (lbldef for a jmp, prcdef for a call). The table ends at the next known
// location in seg, at the end of the segment's bytes from the file, and at
// the first entry that is no code address; a location that only the
// decoding of the table's own words made (an earlier pass decodes straight
// on through them) does not end it, and such locations inside the table
// are taken back. In the data pass a near table's bytes are marked for the
// listing (Set_Table_Words).
void set_jmp_tab(std::uint16_t seg, std::uint16_t off, std::int16_t cmd, std::uint8_t size);

}  // namespace dsx

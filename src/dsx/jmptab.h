// Jump tables: the table of code addresses that an indirect JMP or CALL
// reads, found from the instruction's memory operand and the register
// model, whose entries become labels (jumps) or procedures (calls). Also
// the other code addresses kept in data: a word loaded into a register
// that a JMP or CALL then goes through, and the word pushed after CS as a
// far return address. setjmptab itself is declared in loc.h, where the
// pass driver finds it.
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
// How the program reads the table: through the instruction's memory
// operand (the table as above); one word loaded from a direct address; or
// words loaded through registers one after another by a loop that passes
// over zero words (a zero is a hole, and the table ends at an entry that
// points into the middle of an instruction the data pass decoded).
enum class TableForm : std::uint8_t { Indexed, OneWord, Walked };
void set_jmp_tab(std::uint16_t seg, std::uint16_t off, std::int16_t cmd, std::uint8_t size,
                 TableForm form = TableForm::Indexed);

// Puts the memory of register loads back to its state at program start.
void jmptab_reset();
// Called for every instruction decoded on every pass but the last, after
// its evaluation: keeps, for each word register, the memory word it was
// loaded from while it holds it, and defines the procedure at a far
// return address made of CS and a word pushed after it.
void note_code_addresses();

}  // namespace dsx

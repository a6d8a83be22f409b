// Register value tracking. Register values are not followed yet: no
// register has a known value, instructions have no effect on the model, no
// segment assumption is made, and an INT 21h has no effect on the flow.
#include "dsx/eval.h"

namespace dsx {

// Will read the register's cell of the register model.
std::uint16_t getsegval(std::uint16_t /*reg*/) { return 0; }

// Will give the register's certainty when its value is a program segment.
std::uint8_t getsegprob(std::uint16_t /*reg*/) { return 0; }

// Will end the run of code at a DOS program end and define interrupt handlers.
void os_int() {}

// Will set CS, DS, SS, ES and their assumptions for the segment.
void startSegment(std::uint16_t /*seg*/, std::uint16_t /*flags*/, num /*start*/) {}

// Will apply the instruction to the registers, the value stack and the
// segment assumptions.
void evalcmd() {}

// Will write the assume line of the four segment registers.
void outputAllAssume() {}

// Will write the assumption block of a segment register the instruction set.
void AssumePrint() {}

}  // namespace dsx

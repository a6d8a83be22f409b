// Sure-constant detection of the data pass: the evidence that a 16-bit
// immediate is a plain number and not the offset of a variable, and the
// variables that string instructions touch. Runs once per instruction in
// the data pass, from evalcmd, after the operands were read and before the
// instruction's effect, so the register model shows the state before it.
#pragma once

namespace dsx {

// Marks for the current decoded instruction: sure constants (the
// instruction itself, or the instructions that loaded the registers it
// uses as numbers), variables at the addresses string instructions use,
// and the register conventions of an interrupt call.
void DetectSure();

}  // namespace dsx

// Translators of the jumps that remain after structuring: unconditional
// jumps (goto, break, continue, return) and conditional jumps left as
// statements; the conditions of jumps live here too. Reads the label table
// and the construction stack; writes C text through Put.
#pragma once

#include "trx/trxtypes.h"

namespace trx {

Rec I_jmp(Trx& t, Rec r, Rec e);
Rec I_jcond(Trx& t, Rec r, Rec e);

}  // namespace trx

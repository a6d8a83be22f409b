// Translators of the jumps that remain after structuring: unconditional
// jumps (goto, break, continue, return) and conditional jumps left as
// statements; the conditions of jumps live here too. Reads the label table
// and the construction stack; writes C text through Put.
#include "trx/trxjmp.h"

#include "trx/trx.h"

namespace trx {

// Until the translation of this group is built, each record writes the
// statement that names it as not translated yet.
Rec I_jmp(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_jcond(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }

}  // namespace trx

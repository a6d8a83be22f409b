// Translators of the logic, shift and rotate instructions: not, and, or,
// xor, test, sal, sar, shr, rol, ror, rcl, rcr. Reads the record and its
// operand texts (Make_oprnd); writes C text through Put.
#pragma once

#include "trx/trxtypes.h"

namespace trx {

Rec I_not(Trx& t, Rec r, Rec e);
Rec I_and(Trx& t, Rec r, Rec e);
Rec I_or(Trx& t, Rec r, Rec e);
Rec I_xor(Trx& t, Rec r, Rec e);
Rec I_test(Trx& t, Rec r, Rec e);
Rec I_sal(Trx& t, Rec r, Rec e);
Rec I_sar(Trx& t, Rec r, Rec e);
Rec I_shr(Trx& t, Rec r, Rec e);
Rec I_rol(Trx& t, Rec r, Rec e);
Rec I_ror(Trx& t, Rec r, Rec e);
Rec I_rcl(Trx& t, Rec r, Rec e);
Rec I_rcr(Trx& t, Rec r, Rec e);

}  // namespace trx

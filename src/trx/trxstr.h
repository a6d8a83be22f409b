// Translators of the string instructions and their repeat prefixes: movs,
// cmps, scas, lods, stos in byte and word form, rep, repe, repne. Reads the
// records and the register tables of propagation; writes C text through Put.
#pragma once

#include "trx/trxtypes.h"

namespace trx {

Rec I_rep(Trx& t, Rec r, Rec e);
Rec I_repe(Trx& t, Rec r, Rec e);
Rec I_repne(Trx& t, Rec r, Rec e);
Rec I_movs(Trx& t, Rec r, Rec e);
Rec I_movsb(Trx& t, Rec r, Rec e);
Rec I_movsw(Trx& t, Rec r, Rec e);
Rec I_cmps(Trx& t, Rec r, Rec e);
Rec I_cmpsb(Trx& t, Rec r, Rec e);
Rec I_cmpsw(Trx& t, Rec r, Rec e);
Rec I_scas(Trx& t, Rec r, Rec e);
Rec I_scasb(Trx& t, Rec r, Rec e);
Rec I_scasw(Trx& t, Rec r, Rec e);
Rec I_lods(Trx& t, Rec r, Rec e);
Rec I_lodsb(Trx& t, Rec r, Rec e);
Rec I_lodsw(Trx& t, Rec r, Rec e);
Rec I_stos(Trx& t, Rec r, Rec e);
Rec I_stosb(Trx& t, Rec r, Rec e);
Rec I_stosw(Trx& t, Rec r, Rec e);

}  // namespace trx

// Data movement and stack instructions (see trxtrnsf.h).
#include "trx/trxtrnsf.h"

#include "trx/trx.h"

namespace trx {

void Call_init(Trx& t) { t.trnsf.Stack.clear(); }

// Until the translation of this group is built, each record writes the
// statement that names it as not translated yet.
Rec I_mov(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_push(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_pop(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_xchg(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_xlat(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_in(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_out(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_lea(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_lds(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_les(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_lahf(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_sahf(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_pushf(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_popf(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }

}  // namespace trx

// Translators of the arithmetic instructions: add, adc, sub, sbb, inc, dec,
// neg, cmp, mul, imul, div, idiv, cbw, cwd and the decimal adjustments.
// Reads the record and its operand texts (Make_oprnd) and the register
// tables of propagation; writes C text through Put.
#include "trx/trxarthm.h"

#include "trx/trx.h"

namespace trx {

// Until the translation of this group is built, each record writes the
// statement that names it as not translated yet.
Rec I_add(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_adc(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_sub(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_sbb(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_inc(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_dec(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_neg(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_cmp(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_mul(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_imul(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_div(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_idiv(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_cbw(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_cwd(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_aaa(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_daa(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_aas(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_das(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_aam(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_aad(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }

}  // namespace trx

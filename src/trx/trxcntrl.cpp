// Translators of calls, returns, software interrupts and the flag and
// processor-control instructions. Reads the record, the argument counts of
// the argument pass (Proc_arg_num) and the call-argument stack; writes C
// text through Put.
#include "trx/trxcntrl.h"

#include "trx/trx.h"

namespace trx {

// Until the translation of this group is built, each record writes the
// statement that names it as not translated yet.
Rec I_call(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_ret(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_int(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_stc(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_clc(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_cmc(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_std(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_cld(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_sti(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_cli(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_hlt(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_wait(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_esc(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_lock(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_into(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }
Rec I_iret(Trx& t, Rec r, Rec e) { return Not_translated(t, r, e); }

}  // namespace trx

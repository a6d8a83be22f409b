// Translators of calls, returns, software interrupts and the flag and
// processor-control instructions. Reads the record, the argument counts of
// the argument pass (Proc_arg_num) and the call-argument stack; writes C
// text through Put.
#pragma once

#include "trx/trxtypes.h"

namespace trx {

Rec I_call(Trx& t, Rec r, Rec e);
Rec I_ret(Trx& t, Rec r, Rec e);
Rec I_int(Trx& t, Rec r, Rec e);
Rec I_stc(Trx& t, Rec r, Rec e);
Rec I_clc(Trx& t, Rec r, Rec e);
Rec I_cmc(Trx& t, Rec r, Rec e);
Rec I_std(Trx& t, Rec r, Rec e);
Rec I_cld(Trx& t, Rec r, Rec e);
Rec I_sti(Trx& t, Rec r, Rec e);
Rec I_cli(Trx& t, Rec r, Rec e);
Rec I_hlt(Trx& t, Rec r, Rec e);
Rec I_wait(Trx& t, Rec r, Rec e);
Rec I_esc(Trx& t, Rec r, Rec e);
Rec I_lock(Trx& t, Rec r, Rec e);
Rec I_into(Trx& t, Rec r, Rec e);
Rec I_iret(Trx& t, Rec r, Rec e);

}  // namespace trx

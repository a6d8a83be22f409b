// Register propagation (see rgp.h). Until it is built the table stays
// empty: no register is known, nothing is folded or hidden.
#include "trx/rgp.h"

#include "trx/trx.h"

namespace trx {

void Rgp_init(Trx& t) {
    t.rgp.RM_Table = {};
    t.rgp.RM_Table_Old = {};
}

void RM_Table_init(Trx& t) { t.rgp.RM_Table = {}; }
void RM_Table_refresh(Trx&, Rec) {}
void HL_to_X(Trx&, Rec) {}
void X_to_HL(Trx&, Rec) {}
void Hide_Down_Or_Put(Trx&, Rec) {}
void Oprnds_equal_conv(Trx&, Rec) {}
void Conv_To_Immediate(Trx&, Rec) {}
void Delete_If_Possible(Trx&, Rec) {}

namespace {

void put_value(Trx& t, const RM_Table_t& entry) {
    if (!entry.def) {
        Put(t, "? ");
        return;
    }
    kv::cod::Record_t scratch;
    scratch.code = kv::cod::I_MOV;
    scratch.instr[0] = entry.value;
    Put(t, "%s", Make_oprnd(t, &scratch, 0));
}

}  // namespace

void Put_Reg_Val(Trx& t, unsigned reg) { put_value(t, t.rgp.RM_Table[reg]); }
void Put_Reg_Val_Old(Trx& t, unsigned reg) { put_value(t, t.rgp.RM_Table_Old[reg]); }

void Put_Reg(Trx& t, unsigned reg, bool old) {
    Put(t, "%s = ", Reg_name(reg));
    if (old)
        Put_Reg_Val_Old(t, reg);
    else
        Put_Reg_Val(t, reg);
    Put(t, ";");
}

void PutRegs(Trx&) {}

}  // namespace trx

// The instruction table and the register questions (see trxinstr.h).
#include "trx/trxinstr.h"

#include "trx/trx.h"
#include "trx/trxarthm.h"
#include "trx/trxbit.h"
#include "trx/trxcntrl.h"
#include "trx/trxjmp.h"
#include "trx/trxparse.h"
#include "trx/trxstr.h"
#include "trx/trxtrnsf.h"

namespace trx {

using namespace kv::cod;

namespace {

constexpr std::uint8_t R = U_READ, W = U_WRITE, RW = U_READ | U_WRITE;

// One row: translator, used_in_cond, operand class, usage of operands 0, 1.
constexpr Instruct_dscr_t row(Instr_func f, std::uint8_t cond, std::uint8_t cls, std::uint8_t u0 = 0,
                              std::uint8_t u1 = 0) {
    return Instruct_dscr_t{f, cond, cls, {u0, u1}};
}

// Indexed by record code.
constexpr std::array<Instruct_dscr_t, kInstrTabSize> kInstrTab = {{
    /*   0 I_NOP       */ row(I_nop, 1, 0),
    /*   1 I_MOV       */ row(I_mov, 1, 2, W, R),
    /*   2 I_PUSH      */ row(I_push, 1, 1, R),
    /*   3 I_POP       */ row(I_pop, 1, 1, W),
    /*   4 I_XCHG      */ row(I_xchg, 1, 2, RW, RW),
    /*   5 I_XLAT      */ row(I_xlat, 1, ARG_IMPLICIT),
    /*   6 I_IN        */ row(I_in, 1, 2, W, R),
    /*   7 I_OUT       */ row(I_out, 1, 2, R, R),
    /*   8 I_LEA       */ row(I_lea, 1, 2, W, R),
    /*   9 I_LDS       */ row(I_lds, 1, ARG_SPEC),
    /*  10 I_LES       */ row(I_les, 1, ARG_SPEC),
    /*  11 I_LAHF      */ row(I_lahf, 1, ARG_IMPLICIT),
    /*  12 I_SAHF      */ row(I_sahf, 1, ARG_IMPLICIT),
    /*  13 I_PUSHF     */ row(I_pushf, 1, 0),
    /*  14 I_POPF      */ row(I_popf, 1, 0),
    /*  15 I_ADD       */ row(I_add, 1, 2, RW, R),
    /*  16 I_ADC       */ row(I_adc, 1, 2, RW, R),
    /*  17 I_AAA       */ row(I_aaa, 1, ARG_IMPLICIT),
    /*  18 I_DAA       */ row(I_daa, 1, ARG_IMPLICIT),
    /*  19 I_INC       */ row(I_inc, 1, 1, RW),
    /*  20 I_SUB       */ row(I_sub, 1, 2, RW, R),
    /*  21 I_AAS       */ row(I_aas, 1, ARG_IMPLICIT),
    /*  22 I_DAS       */ row(I_das, 1, ARG_IMPLICIT),
    /*  23 I_DEC       */ row(I_dec, 1, 1, RW),
    /*  24 I_NEG       */ row(I_neg, 1, 1, RW),
    /*  25 I_CMP       */ row(I_cmp, 1, 2, R, R),
    /*  26 I_MUL       */ row(I_mul, 1, ARG_SPEC),
    /*  27 I_IMUL      */ row(I_imul, 1, ARG_SPEC),
    /*  28 I_AAM       */ row(I_aam, 1, ARG_IMPLICIT),
    /*  29 I_SBB       */ row(I_sbb, 1, 2, RW, R),
    /*  30 I_AAD       */ row(I_aad, 1, ARG_IMPLICIT),
    /*  31 I_DIV       */ row(I_div, 1, ARG_SPEC),
    /*  32 I_IDIV      */ row(I_idiv, 1, ARG_SPEC),
    /*  33 I_CBW       */ row(I_cbw, 1, ARG_IMPLICIT),
    /*  34 I_CWD       */ row(I_cwd, 1, ARG_IMPLICIT),
    /*  35 I_NOT       */ row(I_not, 1, 1, RW),
    /*  36 I_AND       */ row(I_and, 1, 2, RW, R),
    /*  37 I_OR        */ row(I_or, 1, 2, RW, R),
    /*  38 I_XOR       */ row(I_xor, 1, 2, RW, R),
    /*  39 I_TEST      */ row(I_test, 1, 2, R, R),
    /*  40 I_SAL       */ row(I_sal, 0, 2, RW, R),
    /*  41 I_SAR       */ row(I_sar, 0, 2, RW, R),
    /*  42 I_SHR       */ row(I_shr, 0, 2, RW, R),
    /*  43 I_ROL       */ row(I_rol, 0, 2, RW, R),
    /*  44 I_ROR       */ row(I_ror, 0, 2, RW, R),
    /*  45 I_RCL       */ row(I_rcl, 0, 2, RW, R),
    /*  46 I_RCR       */ row(I_rcr, 0, 2, RW, R),
    /*  47 I_JZ        */ row(I_jcond, 1, 1, R),
    /*  48 I_JNZ       */ row(I_jcond, 1, 1, R),
    /*  49 I_JS        */ row(I_jcond, 1, 1, R),
    /*  50 I_JNS       */ row(I_jcond, 1, 1, R),
    /*  51 I_JO        */ row(I_jcond, 1, 1, R),
    /*  52 I_JNO       */ row(I_jcond, 1, 1, R),
    /*  53 I_JP        */ row(I_jcond, 1, 1, R),
    /*  54 I_JNP       */ row(I_jcond, 1, 1, R),
    /*  55 I_JB        */ row(I_jcond, 1, 1, R),
    /*  56 I_JNB       */ row(I_jcond, 1, 1, R),
    /*  57 I_JBE       */ row(I_jcond, 1, 1, R),
    /*  58 I_JA        */ row(I_jcond, 1, 1, R),
    /*  59 I_JL        */ row(I_jcond, 1, 1, R),
    /*  60 I_JGE       */ row(I_jcond, 1, 1, R),
    /*  61 I_JLE       */ row(I_jcond, 1, 1, R),
    /*  62 I_JG        */ row(I_jcond, 1, 1, R),
    /*  63 I_JCXZ      */ row(I_jcond, 1, 1, R),
    /*  64 I_LOOP      */ row(I_jcond, 1, 1, R),
    /*  65 I_LOOPE     */ row(I_jcond, 1, 1, R),
    /*  66 I_LOOPNE    */ row(I_jcond, 1, 1, R),
    /*  67 I_CALL      */ row(I_call, 1, 1, R),
    /*  68 I_RET       */ row(I_ret, 1, 1, R),
    /*  69 I_JMP       */ row(I_jmp, 1, 1, R),
    /*  70 I_REP       */ row(I_rep, 0, ARG_IMPLICIT),
    /*  71 I_REPE      */ row(I_repe, 0, ARG_IMPLICIT),
    /*  72 I_REPNE     */ row(I_repne, 0, ARG_IMPLICIT),
    /*  73 I_MOVS      */ row(I_movs, 1, ARG_IMPLICIT),
    /*  74 I_MOVSB     */ row(I_movsb, 1, ARG_IMPLICIT),
    /*  75 I_MOVSW     */ row(I_movsw, 1, ARG_IMPLICIT),
    /*  76 I_CMPS      */ row(I_cmps, 1, 0),
    /*  77 I_CMPSB     */ row(I_cmpsb, 1, ARG_IMPLICIT),
    /*  78 I_CMPSW     */ row(I_cmpsw, 1, ARG_IMPLICIT),
    /*  79 I_SCAS      */ row(I_scas, 1, 0),
    /*  80 I_SCASB     */ row(I_scasb, 1, ARG_IMPLICIT),
    /*  81 I_SCASW     */ row(I_scasw, 1, ARG_IMPLICIT),
    /*  82 I_LODS      */ row(I_lods, 1, 0),
    /*  83 I_LODSB     */ row(I_lodsb, 1, ARG_IMPLICIT),
    /*  84 I_LODSW     */ row(I_lodsw, 1, ARG_IMPLICIT),
    /*  85 I_STOS      */ row(I_stos, 1, 0),
    /*  86 I_STOSB     */ row(I_stosb, 1, ARG_IMPLICIT),
    /*  87 I_STOSW     */ row(I_stosw, 1, ARG_IMPLICIT),
    /*  88 I_STC       */ row(I_stc, 1, 0),
    /*  89 I_CLC       */ row(I_clc, 1, 0),
    /*  90 I_CMC       */ row(I_cmc, 1, 0),
    /*  91 I_STD       */ row(I_std, 1, 0),
    /*  92 I_CLD       */ row(I_cld, 1, 0),
    /*  93 I_STI       */ row(I_sti, 1, 0),
    /*  94 I_CLI       */ row(I_cli, 1, 0),
    /*  95 I_HLT       */ row(I_hlt, 0, 0),
    /*  96 I_WAIT      */ row(I_wait, 0, 0),
    /*  97 I_ESC       */ row(I_esc, 0, 0),
    /*  98 I_LOCK      */ row(I_lock, 0, 0),
    /*  99 I_INT       */ row(I_int, 1, ARG_ALL),
    /* 100 I_INTO      */ row(I_into, 0, 0),
    /* 101 I_IRET      */ row(I_iret, 0, 0),
    /* 102 COD_LABEL     */ row(I_label, 1, 0),
    /* 103 COD_PROCSTART */ row(I_procstart, 0, 0),
    /* 104 COD_PROCEND   */ row(I_procend, 0, 0),
    /* 105 COD_CODEND    */ row(I_error, 0, 0),
    /* 106 COD_COMMENT   */ row(I_comment, 1, 0),
}};

// Implicit registers: code, read (two), written (two).
constexpr Default_reg_t kDefaultsTab[] = {
    {I_XLAT, R_AL, R_BX, R_AL, 0},   {I_LDS, 0, 0, R_DS, 0},          {I_LES, 0, 0, R_ES, 0},
    {I_LAHF, 0, 0, R_AH, 0},         {I_SAHF, R_AH, 0, 0, 0},         {I_AAA, R_AL, 0, R_AX, 0},
    {I_DAA, R_AL, 0, R_AL, 0},       {I_AAS, R_AL, 0, R_AX, 0},       {I_DAS, R_AL, 0, R_AL, 0},
    {I_MUL, R_AX, 0, R_AX, R_DX},    {I_IMUL, R_AX, 0, R_AX, R_DX},   {I_DIV, R_AX, R_DX, R_AX, R_DX},
    {I_IDIV, R_AX, R_DX, R_AX, R_DX}, {I_AAM, R_AL, 0, R_AX, 0},      {I_AAD, R_AL, 0, R_AX, 0},
    {I_CBW, R_AL, 0, R_AH, 0},       {I_CWD, R_AX, 0, 0, R_DX},       {I_REP, R_CX, 0, R_CX, 0},
    {I_REPE, R_CX, 0, R_CX, 0},      {I_REPNE, R_CX, 0, R_CX, 0},     {I_MOVSB, R_SI, R_DI, R_SI, R_DI},
    {I_MOVSW, R_SI, R_DI, R_SI, R_DI}, {I_CMPSB, R_SI, R_DI, R_SI, R_DI}, {I_CMPSW, R_SI, R_DI, R_SI, R_DI},
    {I_SCASB, R_AL, R_DI, R_DI, 0},  {I_SCASW, R_AX, R_DI, R_DI, 0},  {I_LODSB, R_SI, 0, R_AL, R_SI},
    {I_LODSW, R_SI, 0, R_AX, R_SI},  {I_STOSB, R_DI, R_AL, R_DI, 0},  {I_STOSW, R_DI, R_AX, R_DI, 0},
};
static_assert(std::size(kDefaultsTab) == 30);

// The segment register a segment prefix names (1 ds, 2 cs, 3 es, 4 ss).
constexpr std::uint8_t kSegPrefReg[] = {0, R_DS, R_CS, R_ES, R_SS, 0, 0, 0};

}  // namespace

const std::array<Instruct_dscr_t, kInstrTabSize>& Instr_tab() { return kInstrTab; }

const Instruct_dscr_t& Instr_row(Trx& t, unsigned code) {
    if (code >= kMarkBase) code -= kMarkedJump;
    if (code >= kInstrTabSize) Internal(t, "Error in record type %s %d", "TRXINSTR", __LINE__);
    return kInstrTab[code];
}

namespace {

// The row of implicit registers of each record code (-1: none).
constexpr std::array<std::int8_t, 256> kDefaultOf = [] {
    std::array<std::int8_t, 256> of{};
    of.fill(-1);
    for (std::size_t k = 0; k < std::size(kDefaultsTab); ++k) of[kDefaultsTab[k].code] = static_cast<std::int8_t>(k);
    return of;
}();

constexpr Reg_set kAllRegs = ~Reg_set{0};

// The registers an implicit row reads (use) or writes, halves included.
struct Default_sets {
    Reg_set use = 0, chng = 0;
};
constexpr std::array<Default_sets, 256> kDefaultSets = [] {
    std::array<Default_sets, 256> sets{};
    for (const Default_reg_t& d : kDefaultsTab)
        sets[d.code] = {Cover_set(d.use1) | Cover_set(d.use2), Cover_set(d.chng1) | Cover_set(d.chng2)};
    return sets;
}();

const Default_sets& default_sets(const Record_t* r) {
    static constexpr Default_sets kNone{};
    return r->code < kDefaultSets.size() ? kDefaultSets[r->code] : kNone;
}

constexpr bool is_load_pointer(unsigned code) { return code == I_LDS || code == I_LES; }

Reg_set reg_operand_set(const Operand_t& o) { return o.mode == MODE_REG ? Cover_set(o.reg1) : 0; }

// The operand class of an instruction turned into masks, so that the set
// of one operand is one formula for every class. With `opr` the register
// operand (and halves), `named` every register the operand names:
//   changed = all | (opr & keep) | (implicit & ~(opr & cut))
//   read    = seg | (implicit read & ~named) | (named & (all | (opr & keep) | (implicit & ~(opr & cut))))
// (an operand that addresses memory reads all it names).
struct Opr_masks {
    Reg_set all = 0, keep = 0, cut = 0, implicit = 0;
};
struct Reg_row {
    std::array<Opr_masks, 2> chng{}, use{};
    Reg_set implicit_use = 0;
};

constexpr Opr_masks chng_masks(unsigned code, unsigned i) {
    const Instruct_dscr_t& d = kInstrTab[code];
    const Reg_set implicit = kDefaultSets[code].chng;
    switch (d.arg_num) {
        case 0: return {};
        case ARG_ALL: return {kAllRegs, 0, 0, 0};
        case ARG_IMPLICIT: return {0, 0, 0, implicit};
        // lds and les write their register operand; the others of the
        // class change only their implicit registers.
        case ARG_SPEC: return is_load_pointer(code) ? Opr_masks{0, kAllRegs, 0, implicit} : Opr_masks{0, 0, kAllRegs, implicit};
        default: return (d.arg_usage[i] & U_WRITE) ? Opr_masks{0, kAllRegs, 0, 0} : Opr_masks{};
    }
}

constexpr Opr_masks use_masks(unsigned code, unsigned i) {
    const Instruct_dscr_t& d = kInstrTab[code];
    const Reg_set implicit = kDefaultSets[code].use;
    switch (d.arg_num) {
        case ARG_ALL: return {kAllRegs, 0, 0, 0};
        case ARG_IMPLICIT: return {0, 0, 0, implicit};
        // A register operand of lds and les is written, not read.
        case ARG_SPEC: return is_load_pointer(code) ? Opr_masks{0, 0, kAllRegs, implicit} : Opr_masks{0, kAllRegs, kAllRegs, implicit};
        default: return (d.arg_usage[i] & U_READ) ? Opr_masks{kAllRegs, 0, 0, 0} : Opr_masks{};
    }
}

// Rows for the instruction codes (below COD_LABEL); the others touch no
// register.
constexpr std::array<Reg_row, COD_LABEL> kRegRows = [] {
    std::array<Reg_row, COD_LABEL> rows{};
    for (unsigned code = 0; code < COD_LABEL; ++code) {
        for (unsigned i = 0; i < 2; ++i) {
            rows[code].chng[i] = chng_masks(code, i);
            rows[code].use[i] = code <= I_IRET ? use_masks(code, i) : Opr_masks{};
        }
        rows[code].implicit_use = code <= I_IRET ? kDefaultSets[code].use : 0;
    }
    return rows;
}();

Reg_set apply(const Opr_masks& m, Reg_set opr) { return m.all | (opr & m.keep) | (m.implicit & ~(opr & m.cut)); }

bool has(Reg_set s, unsigned reg) { return reg < 32 && ((s >> reg) & 1u) != 0; }

}  // namespace

const Default_reg_t* Find_default(const Record_t* r) {
    const int k = r->code < kDefaultOf.size() ? kDefaultOf[r->code] : -1;
    return k < 0 ? nullptr : &kDefaultsTab[k];
}

bool Covers(unsigned x, unsigned reg) {
    if (x == 0) return false;
    if (x == reg) return true;
    switch (x) {
        case R_AX: return reg == R_AL || reg == R_AH;
        case R_BX: return reg == R_BL || reg == R_BH;
        case R_CX: return reg == R_CL || reg == R_CH;
        case R_DX: return reg == R_DL || reg == R_DH;
        default: return false;
    }
}

Reg_set Default_use_set(const Record_t* r) { return default_sets(r).use; }
Reg_set Default_chng_set(const Record_t* r) { return default_sets(r).chng; }

bool Reg_default_use(const Record_t* r, unsigned reg) { return has(Default_use_set(r), reg); }

Reg_set Opr_chng_set(const Record_t* r, unsigned i) {
    if (r->code >= COD_LABEL) return 0;
    return apply(kRegRows[r->code].chng[i], reg_operand_set(r->instr[i]));
}

Reg_set Opr_use_set(const Record_t* r, unsigned i) {
    if (r->code > I_IRET) return 0;
    const Reg_row& row = kRegRows[r->code];
    const Operand_t& o = r->instr[i];
    const Reg_set seg = o.seg_pref < std::size(kSegPrefReg) ? Cover_set(kSegPrefReg[o.seg_pref]) : 0;
    // The registers the operand names; the others are read when implicit.
    const Reg_set named = Cover_set(o.reg1) | (o.reg2 < 32 ? Reg_set{1} << o.reg2 : 0);
    const Reg_set others = seg | (row.implicit_use & ~named);
    // The registers that form a memory address are read, whatever the
    // instruction does with the memory.
    if (o.mode == MODE_INDIRECT) return others | named;
    return others | (named & apply(row.use[i], reg_operand_set(o)));
}

bool Opr_chng_reg(Trx&, const Record_t* r, unsigned reg, unsigned i) { return has(Opr_chng_set(r, i), reg); }

bool Opr_use_reg(Trx&, const Record_t* r, unsigned reg, unsigned i) { return has(Opr_use_set(r, i), reg); }

namespace {

// The registers the record's stated operands change or read.
Reg_set changes_by_operands(const Record_t* r) {
    Reg_set s = 0;
    for (unsigned i = 0; i < 2; ++i)
        if (r->instr[i].size != SIZE_NONE) s |= Opr_chng_set(r, i);
    return s;
}

Reg_set uses_by_operands(const Record_t* r) {
    Reg_set s = 0;
    for (unsigned i = 0; i < 2; ++i)
        if (r->instr[i].size != SIZE_NONE) s |= Opr_use_set(r, i);
    return s;
}

}  // namespace

bool Reg_changed(Trx&, unsigned reg, Rec from, Rec to) {
    for (Rec r = from; r < to; ++r)
        if (has(changes_by_operands(r), reg)) return true;
    return false;
}

bool Reg_used(Trx&, unsigned reg, Rec from, Rec to) {
    for (Rec r = from; r < to; ++r) {
        if (has(changes_by_operands(r), reg)) return false;
        if (has(uses_by_operands(r), reg)) return true;
    }
    return false;
}

Rec Not_translated(Trx& t, Rec r, Rec) {
    Put(t, "/* %s: %s */", kNotTranslated, std::string(instr_code_name(r->code)));
    return R_next(r);
}

}  // namespace trx

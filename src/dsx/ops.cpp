// Operand decoding: ModR/M effective addresses, displacements and
// immediates read through the decoder's byte reader, the segment value a
// memory operand uses, and the register and number texts.
#include "dsx/ops.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "dsx/dsx.h"
#include "dsx/dsxscr.h"
#include "dsx/eval.h"
#include "dsx/file.h"
#include "dsx/main.h"
#include "dsx/reloc.h"

namespace dsx {

namespace {

// 8086 register encoding (w bit x 8 + register field) to register code.
constexpr std::uint16_t kRegCode[16] = {
    R_AL, R_CL, R_DL, R_BL, R_AH, R_CH, R_DH, R_BH,  // w = 0
    R_AX, R_CX, R_DX, R_BX, R_SP, R_BP, R_SI, R_DI,  // w = 1
};

// 8086 segment-register encoding to register code.
constexpr std::uint16_t kSegCode[4] = {R_ES, R_CS, R_SS, R_DS};

struct RegName {
    std::uint16_t code;
    const char* name;
};
constexpr RegName kRegNames[] = {
    {R_DS, "DS"},
    {R_ES, "ES"},
    {R_SS, "SS"},
    {R_CS, "CS"},
    {R_SI, "SI"},
    {R_DI, "DI"},
    {R_SP, "SP"},
    {R_BP, "BP"},
    {R_AX, "AX"},
    {R_BX, "BX"},
    {R_CX, "CX"},
    {R_DX, "DX"},
    {R_AL, "AL"},
    {R_BL, "BL"},
    {R_CL, "CL"},
    {R_DL, "DL"},
    {R_AH, "AH"},
    {R_BH, "BH"},
    {R_CH, "CH"},
    {R_DH, "DH"},
};

// A byte register's code is its word register's plus 16 or 32.
constexpr bool byte_codes_follow_words() {
    for (int i = 0; i < 8; ++i)
        if ((kRegCode[i] & 0x0F) != kRegCode[(i & 3) + 8] || (kRegCode[i] >> 4) != (i < 4 ? 1 : 2)) return false;
    return true;
}
static_assert(byte_codes_follow_words());

// The number texts: digits from the third character on, so that a leading
// "0" and a sign fit in front.
char strnum[10];

mem& mem_of(int i) { return asmcmd_ptr->operand[i].op.mem; }

std::uint16_t sign_extend(std::uint8_t b) { return static_cast<std::uint16_t>(static_cast<std::int8_t>(b)); }

std::uint16_t word_of(std::uint8_t lo, std::uint8_t hi) { return static_cast<std::uint16_t>(lo | (hi << 8)); }

// A word of the instruction, low byte first. Both bytes at once where the
// byte reader lets each through at once (no fault so far, no location at
// either, both inside the segment's file bytes, so that the offset does not
// carry); otherwise byte by byte through it, with its checks.
std::uint16_t get_word() {
    const num at = cur_addr;
    if (read_fault.code == 0 && at.off() + 1u < cur_seg.s.infile && locnext.p != at && locnext.p.ul != at.ul + 1) {
        const std::uint8_t* p = mem_at(at);
        cur_addr.ul = at.ul + 2;
        return word_of(p[0], p[1]);
    }
    const std::uint8_t lo = getopcode();
    return word_of(lo, getopcode());
}

// The number text in strnum; `end` is set to its terminating zero.
char* format_num(std::uint16_t i, char*& end) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char* digits = strnum + 2;
    int n = 1;
    while (n < 4 && (i >> (4 * n))) ++n;
    for (int k = 0; k < n; ++k) digits[k] = kDigits[(i >> (4 * (n - 1 - k))) & 15];
    end = digits + n;
    if (i > 9) *end++ = 'h';
    *end = '\0';
    if (digits[0] >= 'A' && digits[0] <= 'F') *--digits = '0';
    return digits;
}

}  // namespace

bool layout_wanted = false;

void ops_reset() {
    std::memset(strnum, 0, sizeof strnum);
    layout_wanted = false;
}

void append_layout(std::string_view text) {
    Asmcmd& a = *asmcmd_ptr;
    const std::size_t n = std::min<std::size_t>(text.size(), kFrmtSize - 1 - a.frmt_len);
    std::memcpy(a.frmt + a.frmt_len, text.data(), n);
    a.frmt_len = static_cast<std::uint8_t>(a.frmt_len + n);
    a.frmt[a.frmt_len] = '\0';
}

void read_modrm() { opcode[1].b = getopcode(); }

std::uint16_t default_segreg(unsigned mod, unsigned r_m) {
    if (r_m == 2 || r_m == 3) return R_SS;
    if (r_m == 6 && mod != 0) return R_SS;
    return R_DS;
}

std::uint16_t effective_segreg(std::uint16_t def_seg) {
    return asmcmd_ptr->seg != kNoSeg ? asmcmd_ptr->seg : def_seg;
}

void geteffectiveseg(int opnum, std::uint16_t def_seg) {
    const std::uint16_t reg = effective_segreg(def_seg);
    // clear_asmcmd gave both operands DS's value and certainty, and decoding
    // changes no register before the memory operands are read.
    if (reg == R_DS) return;
    mem& m = mem_of(opnum);
    m.eff_addr.set_seg(getsegval(reg));
    m.eff_seg_prob = getsegprob(reg);
}

void effaddr(int i, unsigned mod, unsigned r_m, unsigned wb) {
    operand& o = asmcmd_ptr->operand[i];
    if (mod == 3) {
        o.mode = OP_REG;
        o.op.reg = ConvRegCode(r_m | wb);
        return;
    }
    mem& m = o.op.mem;
    o.mode = OP_INDEX;
    m.indi = static_cast<std::uint8_t>(r_m);
    geteffectiveseg(i, default_segreg(mod, r_m));
    if (mod == 0 && r_m == 6) {  // the direct address
        o.mode = OP_DIRECT;
        getdisp(i, SZ_WORD);
        addfrmt("X ");
        m.flg |= MF_DISP;
        return;
    }
    if (mod == 0) {
        m.disp = num{};
        return;
    }
    if (mod == 1) {
        getdisp(i, SZ_BYTE);
        m.flg |= MF_SIGNEXT;
        m.disp.set_off(sign_extend(m.disp.b(0)));
        addfrmt("x ");
    } else {
        getdisp(i, SZ_WORD);
        addfrmt("X ");
    }
    m.flg |= MF_DISP;
}

void getdisp(int opnum, unsigned wb) {
    if (wb != SZ_BYTE && wb != SZ_WORD) fatal(0, "At getdisp(): wb = %d", wb);
    mem& m = mem_of(opnum);
    m.loc = cur_addr;
    if (wb == SZ_WORD) {
        m.disp.set_off(get_word());
        return;
    }
    m.flg |= MF_DISP8;
    m.disp.set_off(getopcode());
}

void getimmediate(int opnum, unsigned wb) {
    if (wb != SZ_BYTE && wb != SZ_WORD && wb != SZ_DWORD) fatal(0, "At getimmediate(): wb = %d", wb);
    mem& m = mem_of(opnum);
    m.loc = cur_addr;
    if (wb == SZ_BYTE) {
        m.disp.set_off(getopcode());
        m.flg |= MF_IMM8;
        return;
    }
    m.disp.set_off(get_word());
    if (relocated(m.loc)) m.flg |= MF_SEGVAL;
    if (wb == SZ_WORD) return;
    m.disp.set_seg(get_word());
    if (relocated(num::make(m.loc.seg(), static_cast<std::uint16_t>(m.loc.off() + 2)))) m.flg |= MF_SEGVAL_HI;
}

void get_w_op(unsigned wb) {
    asmcmd_ptr->size = wb ? SZ_WORD : SZ_BYTE;
    addfrmt("x x ");
    const code1 rm = opcode[1].c1();
    effaddr(0, rm.mod, rm.r_m, asmcmd_ptr->size);
    asmcmd_ptr->argnum = 1;
}

void get_vw_op() {
    Asmcmd& a = *asmcmd_ptr;
    a.size = opcode[0].c0().w ? SZ_WORD : SZ_BYTE;
    addfrmt("x x ");
    const code1 rm = opcode[1].c1();
    effaddr(0, rm.mod, rm.r_m, a.size);
    operand& count = a.operand[1];
    if (opcode[0].c0().d_s_v) {
        count.mode = OP_REG;
        count.op.reg = R_CL;
    } else {
        count.mode = OP_IMM;
        count.op.mem.disp.set_off(1);
    }
    a.argnum = 2;
}

void get_sw_op(unsigned s) {
    Asmcmd& a = *asmcmd_ptr;
    const unsigned w = opcode[0].c0().w;
    const bool word_imm = w && !s;
    a.size = w ? SZ_WORD : SZ_BYTE;
    addfrmt("x x ");
    const code1 rm = opcode[1].c1();
    effaddr(0, rm.mod, rm.r_m, a.size);
    a.operand[1].mode = OP_IMM;
    getimmediate(1, word_imm ? SZ_WORD : SZ_BYTE);
    if (w && s) {
        mem& m = a.operand[1].op.mem;
        m.flg |= MF_SIGNEXT;
        m.disp.set_off(sign_extend(m.disp.b(0)));
    }
    addfrmt(word_imm ? "X " : "x ");
    a.argnum = 2;
}

void get_dw_op(unsigned wb, unsigned d) {
    Asmcmd& a = *asmcmd_ptr;
    a.size = static_cast<std::uint8_t>(wb);
    read_modrm();
    addfrmt("x x ");
    const code1 rm = opcode[1].c1();
    const int reg_op = d ? 0 : 1;
    a.operand[reg_op].mode = OP_REG;
    a.operand[reg_op].op.reg = ConvRegCode(wb | rm.reg);
    effaddr(1 - reg_op, rm.mod, rm.r_m, wb);
    a.argnum = 2;
}

std::uint16_t ConvRegCode(unsigned code) {
    if (code >= std::size(kRegCode)) fatal(0, "At ConvRegCode(): code = %d", code);
    return kRegCode[code];
}

std::uint16_t ConvSegCode(unsigned code) {
    if (code >= std::size(kSegCode)) fatal(0, "At ConvSegCode(): code = %d", code);
    return kSegCode[code];
}

// The name of every register code (codes run to DH).
constexpr auto kNameOfReg = index_by_code<R_DH + 1>(kRegNames, &RegName::code, [](const RegName& r) { return r.name; });

const char* getreg(unsigned code) {
    const char* name = at_code(kNameOfReg, static_cast<int>(code));
    return name ? name : "??reg??";
}

std::string_view reg_text(unsigned code) {
    const char* name = at_code(kNameOfReg, static_cast<int>(code));
    return name ? std::string_view(name, 2) : std::string_view("??reg??");
}

std::string_view num_text(std::uint16_t i) {
    char* end = nullptr;
    const char* text = format_num(i, end);
    return {text, static_cast<std::size_t>(end - text)};
}

std::string_view sgnnum_text(std::int16_t i) {
    const std::uint16_t magnitude = static_cast<std::uint16_t>(i < 0 ? -i : i);
    char* end = nullptr;
    char* text = format_num(magnitude, end);
    *--text = i < 0 ? '-' : '+';
    return {text, static_cast<std::size_t>(end - text)};
}

const char* getnum(std::uint16_t i) { return num_text(i).data(); }
const char* getsgnnum(std::int16_t i) { return sgnnum_text(i).data(); }

std::uint16_t Op_reg_sum(int op, std::uint8_t& valid) {
    valid = mem_of(op).ind_reg_prob;
    return mem_of(op).ind_reg_sum;
}

// No I/O port has a description yet.
const char* Is_known_port(std::uint16_t /*port*/) { return ""; }

}  // namespace dsx

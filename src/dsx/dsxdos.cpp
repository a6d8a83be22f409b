// DOS function calls and the data-pass marks of the interrupt annotation.
// The DOS table holds one row per function number, 00h to 62h; the marks
// read the register model (eval.h) and write sure constants and variables
// (dsxdata.h), procedures and labels (codloc.h).
#include "dsx/dsxdos.h"

#include "dsx/codloc.h"
#include "dsx/dsx.h"
#include "dsx/dsxdata.h"
#include "dsx/dsxintr.h"
#include "dsx/dsxscr.h"
#include "dsx/dsxtab.h"
#include "dsx/eval.h"
#include "dsx/file.h"
#include "dsx/loc.h"
#include "dsx/main.h"
#include "dsx/reloc.h"
#include "dsx/uasmtext.h"

namespace dsx {

namespace {
constexpr const char* kUndoc = "Undocumented interrupt";
constexpr const char* kFcb = "DS:DX-FCB";
constexpr const char* kFcbOk = "AL=00 if ok, FF if not";
constexpr const char* kRecOk = "AL-ret code (0=ok)";
constexpr const char* kErr1 = "if CF=1 AX-ret code";
constexpr const char* kErr0 = "else AX-ret code";
constexpr const char* kHandle = "if CF=0 AX-file handle";
constexpr const char* kChar = "AL-char read";
constexpr const char* kDlChar = "DL-char to output";
}  // namespace

// Columns: comment, sure_consts, sure_vars, the two input lines, the two
// output lines. Row n is function n.
const DosFncDscr DosFncTab[kDosFunctions] = {
    /* 00 */ {"Terminate:end program", 0, 0, "CS-PSP segment", nullptr, nullptr, nullptr},
    /* 01 */ {"Kbd input with echo", 0, 0, nullptr, nullptr, kChar, nullptr},
    /* 02 */ {"Display output", 0x0200, 0, kDlChar, nullptr, nullptr, nullptr},
    /* 03 */ {"Serial input", 0, 0, nullptr, nullptr, kChar, nullptr},
    /* 04 */ {"Serial output", 0x0200, 0, kDlChar, nullptr, nullptr, nullptr},
    /* 05 */ {"Printer output", 0x0200, 0, kDlChar, nullptr, nullptr, nullptr},
    /* 06 */ {"Direct kbd/display/I/O", 0x0200, 0, "DL-char (FF=input)", nullptr, "AL-char if DL=FF", "ZF=1 if no char"},
    /* 07 */ {"Direct kbd input without echo", 0, 0, nullptr, nullptr, kChar, nullptr},
    /* 08 */ {"Kbd input without echo", 0, 0, nullptr, nullptr, kChar, nullptr},
    /* 09 */ {"Display string", 0, 0x01, "DS:DX-output string", nullptr, nullptr, nullptr},
    /* 0A */ {"Buffered kbd input", 0, 0x01, "DS:DX-input buffer", nullptr, nullptr, nullptr},
    /* 0B */ {"Check kbd input status", 0, 0, nullptr, nullptr, "AL=FF if char available", "AL=00 if no char"},
    /* 0C */ {"Clear kbd and do function", 0x0010, 0, "AL-function to do", nullptr, nullptr, nullptr},
    /* 0D */ {"Reset disk", 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 0E */ {"Select current drive", 0x0200, 0, "DL-drive (0=A)", nullptr, "AL-number of drives", nullptr},
    /* 0F */ {"Open file", 0, 0x01, kFcb, nullptr, kFcbOk, nullptr},
    /* 10 */ {"Close file", 0, 0x01, kFcb, nullptr, kFcbOk, nullptr},
    /* 11 */ {"Search for first matching file", 0, 0x01, kFcb, nullptr, "AL=00 if found, FF if not", nullptr},
    /* 12 */ {"Search for next matching file", 0, 0x01, kFcb, nullptr, "AL=00 if found, FF if not", nullptr},
    /* 13 */ {"Delete file", 0, 0x01, kFcb, nullptr, kFcbOk, nullptr},
    /* 14 */ {"Read sequential file record", 0, 0x01, kFcb, nullptr, kRecOk, nullptr},
    /* 15 */ {"Write sequential file record", 0, 0x01, kFcb, nullptr, kRecOk, nullptr},
    /* 16 */ {"Create file", 0, 0x01, kFcb, nullptr, kFcbOk, nullptr},
    /* 17 */ {"Rename file", 0, 0x01, "DS:DX-modified FCB", nullptr, kFcbOk, nullptr},
    /* 18 */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 19 */ {"Report current drive", 0, 0, nullptr, nullptr, "AL-drive (0=A)", nullptr},
    /* 1A */ {"Set disk transfer area", 0, 0x01, "DS:DX-DTA", nullptr, nullptr, nullptr},
    /* 1B */ {"Get FAT info, current drive", 0, 0, nullptr, nullptr, "AL-sect/clust CX-bytes/sect", "DX-clusters DS:BX-media byte"},
    /* 1C */ {"Get FAT info, any drive", 0x0200, 0, "DL-drive (0=dflt)", nullptr, "AL-sect/clust CX-bytes/sect", "DX-clusters DS:BX-media byte"},
    /* 1D */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 1E */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 1F */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 20 */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 21 */ {"Read random file record", 0, 0x01, kFcb, nullptr, kRecOk, nullptr},
    /* 22 */ {"Write random file record", 0, 0x01, kFcb, nullptr, kRecOk, nullptr},
    /* 23 */ {"Get file size", 0, 0x01, kFcb, nullptr, kFcbOk, nullptr},
    /* 24 */ {"Set random record field", 0, 0x01, kFcb, nullptr, nullptr, nullptr},
    /* 25 */ {"Set interrupt vector", 0x0010, 0x10, "AL-intrpt number", "DS:DX-intrpt handler", nullptr, nullptr},
    /* 26 */ {"Create program segment", 0, 0, "DX-segment of new PSP", nullptr, nullptr, nullptr},
    /* 27 */ {"Read random file records", 0x0004, 0x01, "CX-records to read", kFcb, "AL-ret code CX-records read", nullptr},
    /* 28 */ {"Write random file records", 0x0004, 0x01, "CX-records to write", kFcb, "AL-ret code CX-records written", nullptr},
    /* 29 */ {"Parse filename", 0x0010, 0x0a, "DS:SI-cmnd line ES:DI-FCB", "AL-parsing cntl bits", "DS:SI-next place in cmd line", "AL-ret code ES:DI-FCB"},
    /* 2A */ {"Get date", 0, 0, nullptr, nullptr, "CX-year DH-month DL-day", "AL-day of week"},
    /* 2B */ {"Set date", 0x0604, 0, "CX-year DH-month DL-day", nullptr, kFcbOk, nullptr},
    /* 2C */ {"Get time", 0, 0, nullptr, nullptr, "CH-hour CL-min DH-sec", "DL-hundredths"},
    /* 2D */ {"Set time", 0x0780, 0, "CH-hour CL-min DH-sec", "DL-hundredths", kFcbOk, nullptr},
    /* 2E */ {"Set disk write verification", 0x0210, 0, "AL-verify flag (0=off)", "DL-00", nullptr, nullptr},
    /* 2F */ {"Get DTA address", 0, 0, nullptr, nullptr, "ES:BX-DTA address", nullptr},
    /* 30 */ {"Get DOS version number", 0, 0, nullptr, nullptr, "AL-major AH-minor", "BH-OEM number"},
    /* 31 */ {"KEEP: Terminate;stay resident", 0x0010, 0, "AL-ret code", "DX-memory size, paras", nullptr, nullptr},
    /* 32 */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 33 */ {"Get/set control break", 0x0210, 0, "AL-00 get, 01 set", "DL-break flag (0=off)", "DL-break flag", nullptr},
    /* 34 */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 35 */ {"Get interrupt vector", 0x0010, 0x10, "AL-intrpt number", nullptr, "ES:BX-intrpt handler", nullptr},
    /* 36 */ {"Get disk free space", 0x0200, 0, "DL-drive (0=dflt)", nullptr, "AX-sect/clust BX-free clust", "CX-bytes/sect DX-clusters"},
    /* 37 */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 38 */ {"Get country-dependent info", 0x0012, 0x01, "AL-country code", "DS:DX-info buffer", kErr1, "BX-country code"},
    /* 39 */ {"MKDIR: Make directory", 0, 0x01, "DS:DX-(ASCIIZ)path", nullptr, kErr1, nullptr},
    /* 3A */ {"RMDIR: Remove directory", 0, 0x01, "DS:DX-(ASCIIZ)path", nullptr, kErr1, nullptr},
    /* 3B */ {"CHDIR: Change directory", 0, 0x01, "DS:DX-(ASCIIZ)path", nullptr, kErr1, nullptr},
    /* 3C */ {"CREATE: Create file", 0x0004, 0x01, "CX-file attribute", "DS:DX-(ASCIIZ)file name", kHandle, kErr0},
    /* 3D */ {"Open file", 0x0010, 0x01, "AL-access mode", "DS:DX-(ASCIIZ)file name", kHandle, kErr0},
    /* 3E */ {"Close file handle", 0x0002, 0, "BX-file handle", nullptr, kErr1, nullptr},
    /* 3F */ {"Read from file or device", 0x0006, 0x01, "BX-file handle", "CX-bytes to read  DS:DX-DTA", "if CF=0 AX-bytes read", kErr0},
    /* 40 */ {"Write to file or device", 0x0006, 0x01, "BX-file handle", "CX-bytes to write  DS:DX-data", "if CF=0 AX-bytes written", kErr0},
    /* 41 */ {"Delete file", 0, 0x01, "DS:DX-(ASCIIZ)file name", nullptr, kErr1, nullptr},
    /* 42 */ {"Move file pointer", 0x001e, 0, "AL-method code BX-file handle", "CX_DX-offset value", kErr1, "DX_AX-new ptr location"},
    /* 43 */ {"CHMOD:Get/set file attributes", 0x0014, 0x01, "AL-00 get, 01 set CX-attr", "DS:DX-(ASCIIZ)file name", "if CF=0 CX-attribute", kErr0},
    /* 44 */ {"IOCTL:I/O control for devices", 0x0056, 0, "AL-sub func BX-handle BL-drive", "CX-bytes DS:DX-buffer", "if CF=0 AX-bytes DX-info", kErr0},
    /* 45 */ {"DUP: Duplicate file handle", 0x0002, 0, "BX-file handle", nullptr, "if CF=0 AX-new handle", kErr0},
    /* 46 */ {"CDUP:Force handle duplication", 0x0006, 0, "BX-file handle", "CX-second handle", kErr1, nullptr},
    /* 47 */ {"Get current directory", 0x0200, 0x02, "DL-drive (0=dflt)", "DS:SI-64 byte buffer", kErr1, nullptr},
    /* 48 */ {"Allocate memory", 0x0002, 0, "BX-paragraphs wanted", nullptr, "if CF=0 AX-segment", "else AX-ret code BX-max size"},
    /* 49 */ {"Free allocated memory", 0, 0, "ES-segment of block", nullptr, kErr1, nullptr},
    /* 4A */ {"Modify allocated memory block", 0x0002, 0, "BX-new size, paras", "ES-segment of block", kErr1, "BX-max size"},
    /* 4B */ {"EXEC: Load/execute program", 0x0010, 0x05, "AL-00 load+run, 03 load", "DS:DX-(ASCIIZ)file ES:BX-params", kErr1, nullptr},
    /* 4C */ {"Terminate process", 0x0010, 0, "AL-ret code", nullptr, nullptr, nullptr},
    /* 4D */ {"Get return code of subprogram", 0, 0, nullptr, nullptr, "AL-ret code AH-exit type", nullptr},
    /* 4E */ {"FIND FIRST: Start file search", 0x0004, 0x01, "CX-file attribute", "DS:DX-(ASCIIZ)file mask", "if CF=0 DTA-file info", kErr0},
    /* 4F */ {"FIND NEXT: Continue file search", 0, 0x01, "DTA-from FIND FIRST", nullptr, "if CF=0 DTA-file info", kErr0},
    /* 50 */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 51 */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 52 */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 53 */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 54 */ {"Get verify state", 0, 0, nullptr, nullptr, "AL-verify flag (0=off)", nullptr},
    /* 55 */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 56 */ {"Rename file", 0, 0x09, "DS:DX-(ASCIIZ)old name", "ES:DI-(ASCIIZ)new name", kErr1, nullptr},
    /* 57 */ {"Get/set file date and time", 0x001e, 0, "AL-00 get, 01 set BX-handle", "CX-time DX-date", "if CF=0 CX-time DX-date", kErr0},
    /* 58 */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 59 */ {"Get extended error code", 0x0002, 0, "BX-0000", nullptr, "AX-error code BH-class", "BL-action CH-locus"},
    /* 5A */ {"Create temporary file", 0x0004, 0x01, "CX-file attribute", "DS:DX-(ASCIIZ)path", kHandle, kErr0},
    /* 5B */ {"Create new file", 0x0004, 0x01, "CX-file attribute", "DS:DX-(ASCIIZ)file name", kHandle, kErr0},
    /* 5C */ {"Lock/unlock file access", 0x181e, 0, "AL-00 lock, 01 unlock BX-handle", "CX_DX-offset SI_DI-length", kErr1, nullptr},
    /* 5D */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 5E */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 5F */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 60 */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 61 */ {kUndoc, 0, 0, nullptr, nullptr, nullptr, nullptr},
    /* 62 */ {"Get PSP address", 0, 0, nullptr, nullptr, "BX-PSP segment", nullptr},
};

namespace {

// The offsets below 100h of a COM image are its program segment prefix,
// not bytes of the program: no variable is marked there.
constexpr std::uint16_t kComImageStart = 0x100;

bool known_byte(int half, std::uint16_t& value) {
    const Regval& c = regval[R_AX];
    value = c.v.b(half);
    return c.prob[half] == 1;
}

// The instruction at loc is a sure constant when it lies in the segment
// being decoded, in the run of code since the last flow break.
void mark_origin(const valinfo& vi) {
    if (vi.prob != 1 || vi.loc.seg() != cur_addr.seg() || !has_var_map(cur_addr.seg())) return;
    // A value from before a jump away reaches the code here only along the
    // straight line of decoding, not as the program runs.
    if (!in_current_run(vi.loc)) return;
    Set_Sure_Const(vi.loc.off());
}

void mark_reg(std::uint16_t reg) {
    valinfo vi;
    getregval(reg, vi);
    mark_origin(vi);
}

std::uint16_t word_of(std::uint16_t reg) { return static_cast<std::uint16_t>((reg & 0x0F) | R_AX); }

bool is_general(std::uint16_t reg) {
    return (reg >= R_AX && reg <= R_DX) || (reg >= R_AL && reg <= R_DL) || (reg >= R_AH && reg <= R_DH);
}

}  // namespace

std::uint16_t Func() {
    std::uint16_t v = 0;
    return known_byte(V_HI, v) ? v : 0xFFFF;
}

std::uint16_t SubFunc() {
    std::uint16_t v = 0;
    return known_byte(V_LO, v) ? v : 0xFFFF;
}

void DosFunc() {
    Intr_class = IC_DOS_FUNC;
    const std::uint16_t ah = Func();
    if (ah >= kDosFunctions) {
        Intr_class = IC_NONE;
        return;
    }
    const DosFncDscr& d = DosFncTab[ah];
    if (is_last_pass()) {
        Comment = d.comment;
        Intr_input[0] = d.intr_input;
        Intr_input[1] = d.intr_input1;
        Intr_output[0] = d.intr_output;
        Intr_output[1] = d.intr_output1;
        return;
    }
    Set_Const_H(R_AX);
    Set_Consts(d.sure_consts);
    Set_Vars(d.sure_vars);
    if (d.sure_vars == SV_HANDLER && ah == 0x25) Set_Proc(R_DS, R_DX);
}

void Set_Consts(std::uint16_t flags) {
    struct Bit {
        std::uint16_t bit;
        void (*mark)(std::uint16_t);
        std::uint16_t reg;
    };
    static constexpr Bit kBits[] = {
        {SC_AX, Set_Const_X, R_AX}, {SC_BX, Set_Const_X, R_BX}, {SC_CX, Set_Const_X, R_CX},
        {SC_DX, Set_Const_X, R_DX}, {SC_AL, Set_Const_L, R_AX}, {SC_BH, Set_Const_H, R_BX},
        {SC_BL, Set_Const_L, R_BX}, {SC_CH, Set_Const_H, R_CX}, {SC_CL, Set_Const_L, R_CX},
        {SC_DL, Set_Const_L, R_DX}, {SC_DH, Set_Const_H, R_DX}, {SC_SI, Set_Const_W, R_SI},
        {SC_DI, Set_Const_W, R_DI}, {SC_ES, Set_Const_W, R_ES},
    };
    for (const Bit& b : kBits)
        if (flags & b.bit) b.mark(b.reg);
}

void Set_Vars(std::uint8_t flags) {
    if (flags & SV_DS_DX) Set_Variable(R_DS, R_DX);
    if (flags & SV_DS_SI) Set_Variable(R_DS, R_SI);
    if (flags & SV_ES_BX) Set_Variable(R_ES, R_BX);
    if (flags & SV_ES_DI) Set_Variable(R_ES, R_DI);
    if (flags & SV_ES_SI) Set_Variable(R_ES, R_SI);
}

void Set_Const_W(std::uint16_t reg) { mark_reg(reg); }
void Set_Const_L(std::uint16_t reg) { mark_reg(static_cast<std::uint16_t>(word_of(reg) + 16)); }
void Set_Const_H(std::uint16_t reg) { mark_reg(static_cast<std::uint16_t>(word_of(reg) + 32)); }
void Set_Const_X(std::uint16_t reg) {
    Set_Const_L(reg);
    Set_Const_H(reg);
}

void Set_Const_(std::uint16_t type) {
    if (type <= R_DI) return Set_Const_W(type);
    if (type == R_SP || type == R_BP) return;
    if (!is_general(type)) fatal(0, "\n Bad reg in Set_Const_ %u\n", type);
    if (type <= R_DX) return Set_Const_X(type);
    if (type <= R_DL) return Set_Const_L(type);
    Set_Const_H(type);
}

void Set_Variable(std::uint16_t seg_reg, std::uint16_t off_reg) {
    const bool framed = getsegprob(seg_reg) != 1 && Com_Frame(seg_reg);
    if (getsegprob(seg_reg) != 1 && !framed) return;
    const std::uint16_t seg = framed ? cur_addr.seg() : getsegval(seg_reg);
    valinfo vi;
    const std::uint16_t off = getregval(off_reg, vi);
    if (vi.prob != 1 || !IsDataSeg(seg) || !has_var_map(seg)) return;
    if (options.ftype == FT_COM && off < kComImageStart) return;
    (framed ? Set_Framed_Var : Set_Var_Seg)(seg, off, VAR_BYTE);
}

// A COM program is one segment: a handler whose offset is certain and lies
// in the image, installed with a segment register that the tracking has
// lost (a procedure's code does not know its callers'), is the program's
// own, in the frame of its code.
namespace {

bool com_frame(std::uint16_t seg_reg, std::uint16_t off, const valinfo& off_vi) {
    if (options.ftype != FT_COM || regval[seg_reg].prob[V_LO] == 1 || off_vi.prob != 1) return false;
    return off >= kComImageStart && off < DataEnd(cur_addr.seg());
}

}  // namespace

// An external procedure; ABS as well unless the segment register holds a
// known data segment for certain, so that an address in a segment the
// program does not name marks no segment CODE. The last pass only writes:
// a definition there would rename the labels and procedures behind it.
void Set_Proc(std::uint16_t seg_reg, std::uint16_t off_reg) {
    if (is_last_pass()) return;
    valinfo seg_vi, off_vi;
    std::uint16_t seg = getregval(seg_reg, seg_vi);
    const std::uint16_t off = getregval(off_reg, off_vi);
    Prcflg flags = PRC_EXTERN;
    if (com_frame(seg_reg, off, off_vi))
        seg = cur_addr.seg();
    else if (!(getsegprob(seg_reg) == 1 && IsDataSeg(seg)))
        flags |= PRC_ABS;
    prcdef(seg, off, flags, code_status);
}

// The end of a resident part (INT 27h's DX) is an address, not a sign of
// code: a label there would have the last pass decode whatever follows the
// resident part, the transient part's messages included, as instructions.
// So the address is named by what the data pass found there: a label at
// an instruction it decoded in a run from a location it has reached (not
// from one that only an earlier pass's decoding of data made, which goes
// after this pass); a byte variable where its walk went past without
// decoding, that is in data. An address ahead of the walk, inside an
// instruction or in such an unconfirmed run gets no mark: the listing
// names it by what is there in the end, or writes the number. The last
// pass only writes, as for Set_Proc.
void Set_Label(std::uint16_t reg) {
    if (is_last_pass()) return;
    valinfo vi;
    const std::uint16_t off = getregval(reg, vi);
    if (vi.prob != 1) return;
    const std::uint16_t seg = cur_addr.seg();
    if (Code_Start(seg, off) && loc_confirmed_before(seg, off)) {
        lbldef(seg, off, 0, code_status);
        return;
    }
    if (!has_var_map(seg) || !IsDataSeg(seg) || Code_Byte(seg, off)) return;
    if (off >= asmcmd_ptr->adr.off() || off >= DataEnd(seg)) return;
    if (options.ftype == FT_COM && off < kComImageStart) return;
    if (Is_Var_Seg(seg, off) == VAR_NONE) Set_Var_Seg(seg, off, VAR_BYTE);
}

}  // namespace dsx

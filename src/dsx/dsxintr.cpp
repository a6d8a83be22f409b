// DOS and BIOS interrupt annotation: the tables of the BIOS services with
// their functions and sub-functions, the DOS-level interrupts, and the
// comment lines of an `int` in the listing. The DOS function table and the
// data-pass marks are in dsxdos.cpp.
#include "dsx/dsxintr.h"

#include <span>

#include "dsx/dsx.h"
#include "dsx/dsxdos.h"
#include "dsx/dsxscr.h"
#include "dsx/eval.h"
#include "dsx/main.h"
#include "dsx/output.h"
#include "dsx/uasmtext.h"

namespace dsx {

// Given an interrupt number, BiosIntr looks it up among the BIOS rows and hands unlisted numbers
// to DosIntr. The values of AH and of a sub-function register then narrow the row to a function
// and a sub-function. In the last pass the texts found go into Comment and the variables below; in
// other passes the matching register masks become data-pass marks. outputcmnt_int runs BiosIntr
// itself and then prints from this shared state, so each lookup must start from a cleared
// annotation and leave Intr_class telling which layout to print.
std::uint16_t Intr_class = IC_NONE;
std::uint16_t FncFlag = 0;
// Slot 0 is printed behind the arrow and slot 1 as its continuation; a null slot prints no line.
// The pointers refer to string literals in the tables and are not owned.
const char* Intr_input[2] = {nullptr, nullptr};
const char* Intr_output[2] = {nullptr, nullptr};

namespace {

// The character codes of the upward and downward arrows in the PC
// character set: they lead the input and the output lines.
constexpr char kArrowUp = 24, kArrowDown = 25;

// A sub-function, chosen by the value of AL (or of DX where the function
// says so). A null comment keeps the function's.
struct BiosSub {
    // Compared with the whole 16-bit result of sub_value, so 0xFFFF must stay unused here: it
    // stands for a DX value that is not certain.
    std::uint16_t code;
    const char* comment;
    // Added to the marks of the enclosing function, unlike the text fields, which replace the
    // function's lines.
    std::uint16_t consts = 0;
    std::uint8_t vars = 0;
    // Once a sub-function matches, all four lines replace the function's, null ones included. A
    // line that both share must therefore be repeated in the sub-function row.
    const char* in0 = nullptr;
    const char* in1 = nullptr;
    const char* out0 = nullptr;
    const char* out1 = nullptr;
};

// A function of a multi-function service, chosen by AH. A null comment
// keeps the service's. consts and vars are the data-pass marks (the
// sure_consts and sure_vars bits of dsxdos.h).
struct BiosFnc {
    std::uint16_t code;
    const char* comment;
    std::uint16_t consts = 0;
    std::uint8_t vars = 0;
    const char* in0 = nullptr;
    const char* in1 = nullptr;
    const char* out0 = nullptr;
    const char* out1 = nullptr;
    // Empty for a function without sub-functions; find_code then returns null and the function's
    // own texts stand.
    std::span<const BiosSub> subs = {};
    // AL selects the sub-function unless a row names another register. The joystick row, function
    // 84h of INT 15h, names DX.
    std::uint16_t sub_reg = R_AL;
};

// One BIOS interrupt: a single-purpose one with its output line, or a
// service with its functions.
struct BiosRow {
    std::uint16_t number;
    const char* comment;
    // Meant for single-purpose interrupts: when a function of a service is matched in the last
    // pass, set_lines overwrites this line.
    const char* out0 = nullptr;
    // A non-empty list makes the interrupt a multi-function service, which turns on FncFlag and
    // the lookup by AH.
    std::span<const BiosFnc> fncs = {};
};

template <class Row>
constexpr bool codes_ascending(std::span<const Row> rows) {
    // Starting at 1 lets empty and one-row tables pass without computing size() - 1. The test is
    // strict, so a duplicate code fails as well as a misplaced one.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i - 1].code >= rows[i].code) return false;
    return true;
}

template <class Row>
const Row* find_code(std::span<const Row> rows, std::uint16_t code) {
    // A linear search that returns the first match, so it does not depend on the sort order. The
    // ascending check matters because it rules out a second row with the same code, which could
    // never be reached.
    for (const Row& r : rows)
        if (r.code == code) return &r;
    return nullptr;
}

// --- INT 10h -------------------------------------------------------------------

constexpr BiosSub kVideoPage[] = {
    {0x80, "Get display page register", 0, 0, nullptr, nullptr, "BH-CRT page BL-CPU page"},
    {0x81, "Set CPU display page register", SC_BL, 0, "BL-CPU page"},
    {0x82, "Set CRT display page register", SC_BH, 0, "BH-CRT page"},
    {0x83, "Set both display page registers", SC_BH | SC_BL, 0, "BH-CRT page BL-CPU page"},
};
constexpr BiosSub kVideoPalette[] = {
    {0x00, "Set one palette reg", SC_BH | SC_BL, 0, "BL-palette reg BH-color"},
    {0x01, "Set border reg", SC_BH, 0, "BH-color"},
    {0x02, "Set all palette regs", 0, 0, "ES:DX-17 byte table"},
};
constexpr const char* kStrIn0 = "BH-page BL-attr CX-length";
constexpr const char* kStrAttrIn0 = "BH-page CX-length";
constexpr const char* kStrIn1 = "DH-row DL-clmn ES:BP-string";
// The two masks differ only in BL: sub-functions 00h and 01h take one attribute for the whole
// string in BL, while 02h and 03h carry the attributes inside the string and leave BL unmarked.
constexpr std::uint16_t kStrRegs = SC_BH | SC_BL | SC_CX | SC_DL | SC_DH;
constexpr std::uint16_t kStrAttrRegs = SC_BH | SC_CX | SC_DL | SC_DH;
constexpr BiosSub kVideoString[] = {
    {0x00, "Write string", kStrRegs, 0, kStrIn0, kStrIn1},
    {0x01, "Write string; move cursor", kStrRegs, 0, kStrIn0, kStrIn1},
    {0x02, "Write string + attrib", kStrAttrRegs, 0, kStrAttrIn0, kStrIn1},
    {0x03, "Write string+attr; move crsr", kStrAttrRegs, 0, kStrAttrIn0, kStrIn1},
};
// All six byte registers hold counts, coordinates or an attribute, so none of their immediates can
// be an offset.
constexpr std::uint16_t kScrollRegs = SC_AL | SC_BH | SC_CH | SC_CL | SC_DH | SC_DL;
// Where a row has sub-functions, its own texts are the fallback for an unmatched AL. With AH=05h,
// AL=03h gives "Set active display page", while AL=81h takes "Set CPU display page register" from
// kVideoPage.
constexpr BiosFnc kVideo[] = {
    {0x00, "Set video mode", SC_AL, 0, "AL-video mode"},
    {0x01, "Set cursor size", SC_CH | SC_CL, 0, "CH-start line CL-end line"},
    {0x02, "Set cursor pos", SC_BH | SC_DH | SC_DL, 0, "BH-page DH-row DL-clmn"},
    {0x03, "Read cursor pos", SC_BH, 0, "BH-page", nullptr, "DH-row DL-clmn", "CH/CL-cursor size"},
    {0x04, "Read light-pen pos", 0, 0, nullptr, nullptr, "AH-status DX-row/clmn", "CH-pixel row BX-pixel clmn"},
    {0x05, "Set active display page ", SC_AL, 0, "AL-page", nullptr, nullptr, nullptr, kVideoPage},
    {0x06, "Scroll window UP", kScrollRegs, 0, "BH-attr CH/CL-upr row/lft col", "DH/DL-lwr row/rgt col AL-lines"},
    {0x07, "Scroll window DOWN", kScrollRegs, 0, "BH-attr CH/CL-upr row/lft col", "DH/DL-lwr row/rgt col AL-lines"},
    {0x08, "Read char and attribute", SC_BH, 0, "BH-page", nullptr, "AL-char AH-attr"},
    {0x09, "Write char and attribute", SC_AL | SC_BH | SC_BL | SC_CX, 0, "AL-char BH-page BL-attr", "CX-count"},
    {0x0A, "Write character", SC_AL | SC_BH | SC_CX, 0, "AL-char BH-page", "CX-count"},
    {0x0B, "Set color palette", SC_BH | SC_BL, 0, "BH-palette id BL-color"},
    {0x0C, "Write pixel dot", SC_AL | SC_BH | SC_CX | SC_DX, 0, "AL-color BH-page", "CX-clmn DX-row"},
    {0x0D, "Read pixel dot", SC_BH | SC_CX | SC_DX, 0, "BH-page CX-clmn DX-row", nullptr, "AL-color"},
    {0x0E, "Write char as TTY", SC_AL | SC_BH | SC_BL, 0, "AL-char BH-page BL-color"},
    {0x0F, "Get current video mode", 0, 0, nullptr, nullptr, "AL-mode AH-columns", "BH-active page"},
    {0x10, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, kVideoPalette},
    {0x13, "Write string", 0, 0, nullptr, nullptr, nullptr, nullptr, kVideoString},
};

// --- INT 13h -------------------------------------------------------------------

constexpr const char* kDiskIn0 = "AL-sec num CH-track CL-sec";
constexpr const char* kDiskIn1 = "DH-head DL-drive ES:BX-buffer";
constexpr const char* kDiskStat = "CF-flag AH-stat";
// The shared mask covers sector count, track, sector, head and drive. BX is left out because it
// holds the buffer's offset, which rows that transfer data mark through SV_ES_BX instead.
constexpr std::uint16_t kDiskRegs = SC_AL | SC_CH | SC_CL | SC_DH | SC_DL;
constexpr BiosFnc kDisk[] = {
    {0x00, "Reset disk system", SC_DL, 0, "DL-drive", nullptr, kDiskStat},
    {0x01, "Get disk status", SC_DL, 0, "DL-drive", nullptr, "AL-status"},
    {0x02, "Read disk sectors", kDiskRegs, SV_ES_BX, kDiskIn0, kDiskIn1, "CF-flag AH-stat AL-sec read"},
    {0x03, "Write disk sectors", kDiskRegs, SV_ES_BX, kDiskIn0, kDiskIn1, "CF-flag AH-stat AL-sec written"},
    {0x04, "Verify disk sectors", kDiskRegs, 0, kDiskIn0, "DH-head DL-drive", "CF-flag AH-stat AL-sec verified"},
    {0x05, "Format disk track", SC_AL | SC_CH | SC_DH | SC_DL, SV_ES_BX, "AL-sec num CH-track DH-head", "DL-drive ES:BX-sector fields", kDiskStat},
    {0x08, "Get current drive parameters", SC_DL, 0, "DL-drive", nullptr, "CH/CL-max cyl/sec DH-max head", "DL-drives BL-type ES:DI-table"},
    {0x09, "Initialize fixed-disk tables", SC_DL, 0, "DL-drive", nullptr, kDiskStat},
    {0x0A, "Read long", kDiskRegs, SV_ES_BX, kDiskIn0, kDiskIn1, "CF-flag AH-stat AL-sec read"},
    {0x0B, "Write long", kDiskRegs, SV_ES_BX, kDiskIn0, kDiskIn1, "CF-flag AH-stat AL-sec written"},
    {0x0C, "Seek to cylinder", SC_CH | SC_CL | SC_DH | SC_DL, 0, "CH-cylinder CL-sec", "DH-head DL-drive", kDiskStat},
    {0x0D, "Alternate disk reset", SC_DL, 0, "DL-drive", nullptr, kDiskStat},
    {0x10, "Test for drive ready", SC_DL, 0, "DL-drive", nullptr, kDiskStat},
    {0x11, "Recalibrate disk", SC_DL, 0, "DL-drive", nullptr, kDiskStat},
    {0x14, "Controller diagnostics", 0, 0, nullptr, nullptr, kDiskStat},
    {0x15, "Get disk type", SC_DL, 0, "DL-drive", nullptr, "AH-type CX_DX-sectors"},
    {0x16, "Change of disk status", SC_DL, 0, "DL-drive", nullptr, "AH-change status"},
    {0x17, "Set disk type", SC_AL | SC_DL, 0, "AL-type DL-drive"},
};

// --- INT 14h -------------------------------------------------------------------

constexpr BiosFnc kSerial[] = {
    {0x00, "Init serial port parameters", SC_AL | SC_DX, 0, "AL-parameters DX-port", nullptr, "AH-line stat AL-modem stat"},
    {0x01, "Send char", SC_AL | SC_DX, 0, "AL-char DX-port", nullptr, "AH-line status"},
    {0x02, "Receive char", SC_DX, 0, "DX-port", nullptr, "AL-char AH-line status"},
    {0x03, "Get serial port status", SC_DX, 0, "DX-port", nullptr, "AH-line stat AL-modem stat"},
};

// --- INT 15h -------------------------------------------------------------------

constexpr BiosSub kJoystick[] = {
    {0x00, "Joystick:get switch setting", 0, 0, nullptr, nullptr, "AL-switch settings"},
    {0x01, "Joystick: read inputs", 0, 0, nullptr, nullptr, "AX/BX-A(x)/A(y) CX/DX-B(x)/B(y)"},
};
// Pointer registers appear in the vars column and plain counts or ids in consts. Move block, for
// instance, marks CX as a number and ES:SI as the address of a variable.
constexpr BiosFnc kCassette[] = {
    {0x00, "Turn on cassette motor"},
    {0x01, "Turn off cassette motor"},
    {0x02, "Read data block", SC_CX, SV_ES_BX, "CX-bytes ES:BX-buffer", nullptr, "CF-flag AH-stat DX-bytes read"},
    {0x03, "Write data block", SC_CX, SV_ES_BX, "CX-bytes ES:BX-buffer", nullptr, "CF-flag AH-stat"},
    {0x80, "Device open", SC_BX | SC_CX, 0, "BX-device id CX-process id"},
    {0x81, "Device close", SC_BX | SC_CX, 0, "BX-device id CX-process id"},
    {0x82, "Device program terminate", SC_BX, 0, "BX-device id"},
    {0x83, "Event wait", SC_AL | SC_CX | SC_DX, SV_ES_BX, "AL-00 set, 01 cancel", "CX_DX-microsecs ES:BX-flag byte"},
    {0x84, "Joystick support", 0, 0, "DX-00 switches, 01 inputs", nullptr, nullptr, nullptr, kJoystick, R_DX},
    {0x85, "SysReq key pressed", SC_AL, 0, "AL-00 pressed, 01 released"},
    {0x86, "Wait", SC_CX | SC_DX, 0, "CX_DX-microseconds", nullptr, "CF-flag AH-stat"},
    {0x87, "Move block", SC_CX, SV_ES_SI, "CX-number of words to move", "ES:SI-ptr to descriptor table", "CF-flag AH-stat"},
    {0x88, "Get extended memory size", 0, 0, nullptr, nullptr, "AX-size in KB"},
    {0x89, "Switch to virtual mode", SC_BH | SC_BL, SV_ES_SI, "BH/BL-intrpt offsets", "ES:SI-descriptor table", "CF-flag AH-stat"},
    {0x90, "Device busy loop", SC_AL, 0, "AL-device type"},
    {0x91, "Set flag and complete interrupt", SC_AL, 0, "AL-device type"},
};

// --- INT 16h, 17h, 1Ah ---------------------------------------------------------

constexpr BiosSub kTypematic[] = {
    {0x00, "Reset typematic"},
    {0x01, "Increase initial delay"},
    {0x02, "Increase continuing delay"},
    {0x03, "Increase both delays"},
    {0x04, "Turn off typematics"},
};
constexpr BiosSub kClick[] = {
    {0x00, "Click off"},
    {0x01, "Click on"},
};
// Functions 03h and 04h have a null comment, so the text depends on AL: AH=03h with AL=04h prints
// "Turn off typematics", and an unmatched AL leaves "Keyboard service" from the interrupt's row.
constexpr BiosFnc kKeyboard[] = {
    {0x00, "Read next kbd char", 0, 0, nullptr, nullptr, "AL-char AH-scan code"},
    {0x01, "Kbd char ready report", 0, 0, nullptr, nullptr, "ZF=0 if char: AL-char", "AH-scan code"},
    {0x02, "Get shift status", 0, 0, nullptr, nullptr, "AL-shift status bits"},
    {0x03, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, kTypematic},
    {0x04, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, kClick},
};
constexpr BiosFnc kPrinter[] = {
    {0x00, "Send byte to printer", SC_AL | SC_DX, 0, "AL-char DX-printer", nullptr, "AH-status"},
    {0x01, "Initialize printer", SC_DX, 0, "DX-printer", nullptr, "AH-status"},
    {0x02, "Get printer status", SC_DX, 0, "DX-printer", nullptr, "AH-status"},
};
// Values a function returns are listed only as output lines. Consts marks just the registers the
// caller loads, so the read functions have 0 there and the set functions name their input
// registers.
constexpr BiosFnc kClock[] = {
    {0x00, "Read current clock count", 0, 0, nullptr, nullptr, "CX_DX-tick count", "AL-midnight flag"},
    {0x01, "Set current clock count", SC_CX | SC_DX, 0, "CX_DX-tick count"},
    {0x02, "Read real time clock", 0, 0, nullptr, nullptr, "CH/CL/DH-hours/min/sec,BCD"},
    {0x03, "Set real time clock", SC_CH | SC_CL | SC_DH | SC_DL, 0, "CH/CL/DH-hours/min/sec,BCD"},
    {0x04, "Read data from real time clock", 0, 0, nullptr, nullptr, "CH/CL-century/year,BCD", "DH/DL-month/day,BCD"},
    {0x05, "Set data in real time clock", SC_CH | SC_CL | SC_DH | SC_DL, 0, "CH/CL-century/year,BCD", "DH/DL-month/day,BCD"},
    {0x06, "Set alarm", SC_CH | SC_CL | SC_DH, 0, "CH/CL/DH-hours/min/sec,BCD"},
    {0x07, "Reset alarm"},
};

// --- The BIOS interrupts ----------------------------------------------------------

constexpr BiosRow kBios[] = {
    {0x00, "Devide by zero"},
    {0x01, "Single step"},
    {0x02, "NMI (parity, etc.)"},
    {0x03, "Set breakpoint ( e.g., DEBUG )"},
    {0x04, "Overflow"},
    {0x05, "Print screen", "Status at 0050:0000"},
    {0x08, "Hardware clock tick"},
    {0x09, "Hardware keyboard"},
    {0x0D, "Hardware CRT vertical retrace"},
    {0x0E, "Hardware Diskette attention"},
    {0x0F, "Hardware Printer control"},
    {0x10, "Screen function", nullptr, kVideo},
    {0x11, "Get equipment list", "AX-equipment bit list"},
    {0x12, "Get memory size", "AX-memory size"},
    {0x13, "Diskette service", nullptr, kDisk},
    {0x14, "Init serial port parameters", nullptr, kSerial},
    {0x15, "Cassete tape service", nullptr, kCassette},
    {0x16, "Keyboard service", nullptr, kKeyboard},
    {0x17, "Printer service", nullptr, kPrinter},
    {0x18, "Switch to BASIC"},
    {0x19, "Reboot"},
    {0x1A, "Time-of-day service", nullptr, kClock},
    {0x1B, "Control-break"},
    {0x1C, "User's timer tick"},
};

// Separate from codes_ascending because interrupt rows are keyed by number instead of code. It
// also rejects duplicates, which find_bios would silently hide behind the first match.
constexpr bool numbers_ascending() {
    for (std::size_t i = 1; i < std::size(kBios); ++i)
        if (kBios[i - 1].number >= kBios[i].number) return false;
    return true;
}
static_assert(numbers_ascending());
// The row type is spelled out because a template parameter inside std::span cannot be deduced from
// a plain array. A new function table needs its own term here to be checked.
static_assert(codes_ascending<BiosFnc>(kVideo) && codes_ascending<BiosFnc>(kDisk) &&
              codes_ascending<BiosFnc>(kSerial) && codes_ascending<BiosFnc>(kCassette) &&
              codes_ascending<BiosFnc>(kKeyboard) && codes_ascending<BiosFnc>(kPrinter) &&
              codes_ascending<BiosFnc>(kClock));
static_assert(codes_ascending<BiosSub>(kVideoPage) && codes_ascending<BiosSub>(kVideoPalette) &&
              codes_ascending<BiosSub>(kVideoString) && codes_ascending<BiosSub>(kJoystick) &&
              codes_ascending<BiosSub>(kTypematic) && codes_ascending<BiosSub>(kClick));

// Null means the number is not a BIOS one, for example 06h or 21h, and sends BiosIntr on to
// DosIntr.
const BiosRow* find_bios(std::uint16_t number) {
    for (const BiosRow& r : kBios)
        if (r.number == number) return &r;
    return nullptr;
}

// --- The DOS-level interrupts ------------------------------------------------------

struct DosIntrRow {
    std::uint16_t number;
    const char* comment;
    const char* in0 = nullptr;
    const char* in1 = nullptr;
    const char* out0 = nullptr;
};

constexpr const char* kSectIn0 = "AL-drive CX-sect num DX-sect";
constexpr const char* kSectIn1 = "DS:BX-data transfer address";
constexpr const char* kSectOut = "if CF=1 AX-err code";
// 21h has no row because DosIntr passes it to DosFunc before searching this table. The line for
// 2Fh is only a default that multiplex refines by the value of AL.
constexpr DosIntrRow kDosIntr[] = {
    {0x20, "Program terminate"},
    {0x22, "Terminate routine"},
    {0x23, "Break handler"},
    {0x24, "Critical error handler"},
    {0x25, "Absolute disk read", kSectIn0, kSectIn1, kSectOut},
    {0x26, "Absolute disk write", kSectIn0, kSectIn1, kSectOut},
    {0x27, "Terminate and stay resident", "DX-offset of non-resident part"},
    {0x2F, "Multiplex Interrupt", "AL-func code"},
};

// Comment becomes an empty string and not null because it is later printed through %s. Intr_class
// is left alone; the callers set it themselves.
void clear_annotation() {
    FncFlag = 0;
    Comment = "";
    Intr_input[0] = Intr_input[1] = nullptr;
    Intr_output[0] = Intr_output[1] = nullptr;
}

// Writes all four slots every time, so a null argument erases a line left by an earlier, less
// specific match.
void set_lines(const char* in0, const char* in1, const char* out0, const char* out1) {
    Intr_input[0] = in0;
    Intr_input[1] = in1;
    Intr_output[0] = out0;
    Intr_output[1] = out1;
}

// The sub-function value: AL, or DX when certain as a whole.
std::uint16_t sub_value(std::uint16_t reg) {
    // AL has its own reader; any other register goes through the register model and counts only
    // when its value is certain.
    if (reg == R_AL) return SubFunc();
    valinfo vi;
    const std::uint16_t v = getregval(reg, vi);
    // 0xFFFF matches no row, as the highest sub-function code in the tables is 83h. An uncertain
    // DX therefore falls back to the function's own texts and marks.
    return vi.prob == 1 ? v : 0xFFFF;
}

// Texts go from general to specific: the service's comment is already set, the function overrides
// it, then the sub-function. For INT 10h with AH=10h and AL=01h, "Screen function" survives the
// null function comment and is then replaced by "Set border reg" with the input line "BH-color".
void annotate_function(const BiosFnc& f) {
    if (f.comment) Comment = f.comment;
    set_lines(f.in0, f.in1, f.out0, f.out1);
    const BiosSub* s = find_code(f.subs, sub_value(f.sub_reg));
    if (!s) return;
    if (s->comment) Comment = s->comment;
    set_lines(s->in0, s->in1, s->out0, s->out1);
}

// Marks accumulate where the texts of annotate_function replace each other: the function's masks
// are applied first and a matching sub-function adds its own. AH=10h with AL=00h marks AL as the
// selector, then BH and BL.
void mark_function(const BiosFnc& f) {
    Set_Consts(f.consts);
    Set_Vars(f.vars);
    if (f.subs.empty()) return;
    // The selecting register is a number whatever its value, so it is marked before the lookup and
    // even when no sub-function matches.
    Set_Const_(f.sub_reg);
    if (const BiosSub* s = find_code(f.subs, sub_value(f.sub_reg))) {
        Set_Consts(s->consts);
        Set_Vars(s->vars);
    }
}

void bios_service(const BiosRow& r) {
    // Set before the search so that an unlisted function still gets the header line with its AH
    // value. INT 10h with AH=12h prints that header followed by the general "Screen function".
    FncFlag = 1;
    const BiosFnc* f = find_code(r.fncs, Func());
    if (!f) return;
    if (is_last_pass())
        annotate_function(*f);
    else
        mark_function(*f);
}

// Runs after the 2Fh row has filled the lines and changes only the slots that differ. AL=00h keeps
// the input line and adds an output; AL=02h replaces the input line with the file name in DS:DX.
void multiplex() {
    const std::uint16_t al = SubFunc();
    if (al == 0) Intr_output[0] = "AL-ret code";
    if (al == 1) {
        Intr_input[0] = "AL-func code";
        Intr_input[1] = "DS:DX-submit packet";
    }
    if (al == 2) Intr_input[0] = "DS:DX-(ASCIIZ)file to remove";
    // For AL=01h and 02h DS:DX points at data, a packet or a file name, so the address is marked
    // as a variable; this is data-pass work and is skipped in the last pass.
    if ((al == 1 || al == 2) && !is_last_pass()) Set_Variable(R_DS, R_DX);
}

void dos_level_marks(std::uint16_t ch) {
    // Placed before the pass test, so the resident-part label is requested in the last pass too,
    // unlike the marks below. DX is treated here as a code offset, not as a number.
    if (ch == 0x27) Set_Label(R_DX);
    if (is_last_pass()) return;
    if (ch == 0x25 || ch == 0x26) {
        // Drive, sector count and start sector are plain numbers, while DS:BX is the transfer
        // buffer and becomes a variable.
        Set_Consts(SC_CX | SC_DX | SC_AL);
        Set_Variable(R_DS, R_BX);
    }
}

}  // namespace

// Puts the state back to "nothing to write", class included, which clear_annotation alone does not
// do.
void intr_reset() {
    Intr_class = IC_NONE;
    clear_annotation();
}

void BiosIntr(std::uint16_t a) {
    // Must come first: the paths below fill only some of the fields, and DosIntr does no clearing
    // of its own, so texts of the previous interrupt would otherwise remain.
    clear_annotation();
    Intr_class = IC_BIOS;
    const BiosRow* r = find_bios(a);
    // The class set above is provisional; DosIntr overwrites it. Returning here also keeps
    // DOS-level numbers away from the AX mark at the end.
    if (!r) return DosIntr(a);
    Comment = r->comment;
    Intr_output[0] = r->out0;
    if (!r->fncs.empty()) bios_service(*r);
    // The function number is passed in AX's high byte, so it is marked as a number. 11h and 12h
    // are left out: their rows have no functions and only return a result in AX.
    if (!is_last_pass() && a != 0x11 && a != 0x12) Set_Const_H(R_AX);
}

void DosIntr(std::uint16_t ch) {
    Intr_class = IC_DOS_INTR;
    // INT 21h has its own function table, so DosFunc takes over completely and none of the lines
    // or marks below apply to it.
    if (ch == 0x21) return DosFunc();
    const DosIntrRow* row = nullptr;
    for (const DosIntrRow& r : kDosIntr)
        if (r.number == ch) row = &r;
    if (!row) {
        // An unknown number withdraws the class set at the top, which makes outputcmnt_int return
        // without writing anything.
        Intr_class = IC_NONE;
        return;
    }
    Comment = row->comment;
    // The row's lines must be stored before multiplex runs, since that function edits them in
    // place.
    set_lines(row->in0, row->in1, row->out0, nullptr);
    if (ch == 0x2F) multiplex();
    dos_level_marks(ch);
}

namespace {

void next_comment_line() {
    outputnl();
    seekcmntfield();
}

// The arrow appears only on the first line and shows the direction, up for inputs and down for
// outputs. The second line has a space in its place, so both texts start in the same column.
void output_lines(const char* const* lines, char arrow) {
    if (lines[0]) {
        next_comment_line();
        output(";%c%s", arrow, lines[0]);
    }
    if (lines[1]) {
        next_comment_line();
        output("; %s", lines[1]);
    }
}

}  // namespace

void outputcmnt_int() {
    // The interrupt number is read from the displacement field of the first operand. The lookup is
    // made afresh here, so the register model must still hold the state at the `int`, and it has
    // to be the last pass for function texts to be filled in.
    BiosIntr(asmcmd_ptr->operand[0].op.mem.disp.off());
    switch (Intr_class) {
        case IC_NONE: return;
        case IC_BIOS:
            seekcmntfield();
            // Only multi-function services get the AH header. It ends by opening a new comment
            // line, so the service text printed after the switch stands on its own line.
            if (FncFlag) {
                output_text("; BIOS Service ");
                output_text("func ( ah ) = ");
                output_hex(Func());
                next_comment_line();
            }
            break;
        case IC_DOS_INTR: seekcmntfield(); break;
        case IC_DOS_FUNC:
            seekcmntfield();
            output_text("; DOS func ( ah ) = ");
            output_hex(Func());
            next_comment_line();
            break;
        default: fatal(0, "\n Bad Intr class in outputcmnt()\n");
    }
    // Shared by every class that reaches this point: the description comes first, then inputs,
    // then outputs, with empty slots leaving no blank lines.
    output("; %s", Comment);
    output_lines(Intr_input, kArrowUp);
    output_lines(Intr_output, kArrowDown);
}

}  // namespace dsx

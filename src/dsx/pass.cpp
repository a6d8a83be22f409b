// The pass driver: every pass walks all segments in table order; code
// segments are decoded along the known locations, data and stack segments
// go to the data printer, and only the last pass writes.
#include "dsx/pass.h"

#include "common/console.h"
#include "dsx/codloc.h"
#include "dsx/dsx.h"
#include "dsx/dsxdata.h"
#include "dsx/dsxprn.h"
#include "dsx/dsxscr.h"
#include "dsx/dsxtab.h"
#include "dsx/eval.h"
#include "dsx/file.h"
#include "dsx/jmptab.h"
#include "dsx/loc.h"
#include "dsx/main.h"
#include "dsx/output.h"
#include "dsx/uasmtext.h"

namespace dsx {

std::uint16_t breakflg = 0;

namespace {

std::uint16_t old_seg_end = 0;
bool stretched = false;

// Progress display state; its next step is progress_gate.
struct Progress {
    bool sized = false;
    bool units16 = false;
    std::uint32_t size = 1;
    int shown = -1;
} progress;

// A run of a pass starts: its first step draws its percentage.
void progress_start() {
    progress.shown = -1;
    progress_gate.next_at = 0;
}

bool is_middle_pass() { return options.pass != 1 && !is_last_pass(); }

std::uint16_t instr_start() { return asmcmd_ptr->adr.off(); }

// Data from the instruction's start up to and including the segment's end.
void data_to_end() {
    const std::uint32_t end = cur_seg_get_end();
    if (end >= instr_start()) outputdb(instr_start(), static_cast<std::uint16_t>(end + 1 - instr_start()));
}

void restore_end() {
    cur_seg_set_end(old_seg_end);
    stretched = false;
}

// Code 2: the instruction runs past the segment's end, file bytes go on.
bool on_seg_end() {
    if (options.pass == 1) return false;
    if (is_last_pass()) {
        prcclose();
        outputdb(instr_start(), static_cast<std::uint16_t>(cur_addr.off() - instr_start()));
        return false;
    }
    outputdb(instr_start(), static_cast<std::uint16_t>(cur_addr.off() - instr_start()));
    if (stretched) {
        prcclose();
        restore_end();
        return false;
    }
    old_seg_end = cur_seg_stretch();
    stretched = true;
    cur_addr.set_off(instr_start());
    return true;
}

// Code 6: no further location; the segment's code is done.
bool on_no_loc() {
    if (stretched) {
        cur_seg_set_end(static_cast<std::uint16_t>(cur_addr.off() - 1));
        return false;
    }
    if (options.pass == 1) return false;
    const std::uint32_t from = cur_addr.off(), end = cur_seg_get_end();
    cur_addr.set_off(static_cast<std::uint16_t>(end + 1));
    if (from <= end) outputdb(static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(end + 1 - from));
    return false;
}

// Code 7: the instruction runs into the part beyond the file's bytes.
bool on_out_of_file() {
    if (options.pass == 1) return false;
    prcclose();
    if (stretched && !is_last_pass()) {
        restore_end();
        return false;
    }
    data_to_end();
    return false;
}

// Code 4 on the first or last pass: the bytes of the instruction cut off by
// the location (an odd byte, an opcode without its operands) are data.
void cut_off_before_location() {
    if (cur_addr.off() > instr_start()) outputdb(instr_start(), static_cast<std::uint16_t>(cur_addr.off() - instr_start()));
}

// Resumes after a decoding failure of kind `brk`; false when the segment's
// code is done.
bool resume(std::uint16_t brk) {
    if (!locafterbreak(brk)) return on_no_loc();
    breakflg = 0;
    return true;
}

// Acts on a recovery code; returns true to go on walking, false to leave.
bool recover(int code) {
    switch (code) {
        case RC_START:
            code_status = 1;
            locgetfirst(cur_addr.seg(), cur_addr.off());
            return resume(BRK_START);
        case RC_SEG_END: return on_seg_end();
        case RC_INVALID:
            if (is_middle_pass()) recent_loc_del();
            return resume(BRK_ERR);
        case RC_LOC_INSIDE:
            if (!is_middle_pass()) {
                cut_off_before_location();
                breakflg = 0;  // the walk resumes at the location
                return true;
            }
            recent_loc_del();
            return resume(BRK_ERR);
        case RC_VAR_AFTER: return is_last_pass() ? resume(BRK_VAR) : true;
        case RC_NO_LOC: return on_no_loc();
        case RC_OUT_OF_FILE: return on_out_of_file();
        default: return true;
    }
}

// After an instruction that breaks the flow: a jump table is looked for,
// then the walk skips to the next known location (an indirect call goes on).
// False when there is none.
bool after_break() {
    if (!is_last_pass() && (breakflg == BRK_CALLTAB || breakflg == BRK_JMPTAB)) setjmptab();
    if (breakflg != BRK_CALLTAB && !locafterbreak(breakflg)) return false;
    breakflg = 0;
    return true;
}

// Decodes, evaluates and (last pass) writes one instruction; returns 0, or
// the recovery code that ends the walk: an instruction that cannot stand,
// or no location after a flow break.
int decode_one() {
    clear_asmcmd();
    if (const int code = disasm_rc()) return code;
    evalcmd();
    if (!is_last_pass()) note_code_addresses();
    if (is_last_pass()) {
        outputcmd();
        AssumePrint();
    }
    if (breakflg && !after_break()) return RC_NO_LOC;
    next_asmcmd();
    Put_relat_len();
    return 0;
}

// Walks until decoding ends; returns the recovery code.
int walk() {
    reset_asmcmd();
    for (;;) {
        if (loccheck()) continue;
        if (const int code = decode_one()) return code;
    }
}

void walk_segment() {
    const Segflg f = cur_seg.s.flg;
    if (f & SEG_STACK) {
        if (is_last_pass()) parsestackseg();
        return;
    }
    const bool in_file = !(f & SEG_START_OUT_OF_FILE);
    if (in_file && (options.pass == 1 || (f & SEG_CODE))) {
        parsecodeseg();
        return;
    }
    if (is_data_pass() || is_last_pass()) parsedataseg();
}

}  // namespace

void pass_reset() {
    breakflg = 0;
    old_seg_end = 0;
    stretched = false;
    progress = Progress{};
    progress_gate = ProgressGate{};
}

void pass() {
    progress_start();
    segfindstarts();
    if (is_data_pass()) segDataDef();
    if (is_last_pass()) {
        Resolve_Names();
        segvarpass();
        Print_EQU();
        segoutall();
    }
    while (seggetnext()) {
        segopen();
        walk_segment();
        segclose();
    }
    if (is_last_pass()) {
        segoutat();
        stopoutput();
    }
}

void parsecodeseg() {
    old_seg_end = 0;
    stretched = false;
    reset_asmcmd();
    int code = RC_START;
    while (recover(code)) code = walk();
}

void parsedataseg() { PrintDataSeg(segcurr()); }
void parsestackseg() { PrintDataSeg(segcurr()); }

namespace {

// The linear address from which the progress reaches the percentage after
// the one shown, so that most instructions need no division.
std::uint32_t next_percent_at() {
    if (progress.shown < 0) return 0;
    if (progress.shown >= 100) return 0xFFFFFFFF;
    const std::uint64_t k = static_cast<std::uint64_t>(progress.shown + 1);
    const std::uint64_t done = (k * progress.size + 99) / 100;
    return static_cast<std::uint32_t>(getStartAddr().linear() + done * (progress.units16 ? 16 : 1));
}

}  // namespace

ProgressGate progress_gate;

void progress_step() {
    if (!progress.sized) {
        progress.sized = true;
        const std::uint32_t size = getLastAddr().linear() - getStartAddr().linear();
        progress.units16 = size > 10000;
        progress.size = progress.units16 ? size / 16 : size;
        if (progress.size == 0) progress.size = 1;
    }
    const std::uint32_t cur = cur_addr.linear();
    const std::uint32_t start = getStartAddr().linear();
    std::uint32_t done = cur > start ? cur - start : 0;
    if (progress.units16) done /= 16;
    const int pct = static_cast<int>(std::min<std::uint64_t>(100, std::uint64_t{done} * 100 / progress.size));
    if (pct > progress.shown) {
        kv::con_puts_at(49, 16, "   (%)");
        kv::con_puts_at(49, 16, kv::format("%d", pct));
        progress.shown = pct;
    }
    progress_gate.next_at = next_percent_at();
}

}  // namespace dsx

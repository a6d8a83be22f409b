// The pass driver: one pass over all segments, the code walk of a segment
// with its recovery from decoding failures, and the progress display.
//
// An instruction that cannot stand is abandoned with a recovery code that
// the decoder returns to the walk; the walk then decides, by code and pass,
// where decoding goes on.
#pragma once

#include <cstdint>

#include "dsx/dsxscr.h"
#include "dsx/file.h"
#include "dsx/main.h"

namespace dsx {

// Recovery codes.
enum : int {
    RC_START = 0,        // first arrival: start of the segment
    RC_SEG_END = 2,      // instruction runs past the segment's end
    RC_INVALID = 3,      // invalid opcode
    RC_LOC_INSIDE = 4,   // a location of higher status inside the instruction
    RC_VAR_AFTER = 5,    // a known variable right after a call or into
    RC_NO_LOC = 6,       // no further location in the segment
    RC_OUT_OF_FILE = 7,  // the segment goes on beyond the file data
};

// The recovery code thrown by disasm and disasm1, the decoder's entries
// for callers that decode one instruction outside the walk.
struct PassRecovery {
    int code;
};

[[noreturn]] inline void jmponerr(int code) { throw PassRecovery{code}; }

// The flow-break kind of the instruction just decoded (0: no break).
extern std::uint16_t breakflg;
inline void setbreakflg(int kind) { breakflg = static_cast<std::uint16_t>(kind); }

void pass_reset();
void pass();
void parsecodeseg();
void parsedataseg();
void parsestackseg();
// The progress display's next step: the linear address from which it shows
// the next percentage. Every run of a pass (a repeated data pass too) starts
// with the gate open, so that its first step draws its percentage.
struct ProgressGate {
    std::uint32_t next_at = 0;
};
extern ProgressGate progress_gate;
void progress_step();

// Between units of work: polls for ESC and shows the progress of the pass.
// Inline: it is called for every instruction of every pass, and most calls
// stay below the next percentage.
inline void Put_relat_len() {
    check_kbd();
    if (cur_addr.linear() < progress_gate.next_at) return;
    progress_step();
}

}  // namespace dsx

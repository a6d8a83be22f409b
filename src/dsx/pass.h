// The pass driver's recovery mechanism: an instruction that cannot stand is
// abandoned by unwinding to the pass driver with a recovery code.
#pragma once

#include <cstdint>

namespace dsx {

// The flow-break kind of the instruction just decoded (0: no break).
extern std::uint16_t breakflg;
inline void setbreakflg(int kind) { breakflg = static_cast<std::uint16_t>(kind); }
void pass_reset();

// Recovery codes.
enum : int {
    RC_SEG_END = 2,      // instruction runs past the segment's end
    RC_INVALID = 3,      // invalid opcode
    RC_LOC_INSIDE = 4,   // a location of higher status inside the instruction
    RC_VAR_AFTER = 5,    // a known variable right after a call or into
    RC_NO_LOC = 6,       // no further location in the segment
    RC_OUT_OF_FILE = 7,  // the segment goes on beyond the file data
};

struct PassRecovery {
    int code;
};

[[noreturn]] inline void jmponerr(int code) { throw PassRecovery{code}; }

}  // namespace dsx

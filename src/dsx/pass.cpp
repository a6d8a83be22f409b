// The pass driver's state shared with the decoder.
#include "dsx/pass.h"

namespace dsx {

std::uint16_t breakflg = 0;

void pass_reset() { breakflg = 0; }

}  // namespace dsx

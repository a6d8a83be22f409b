// Variable discovery. No variables are known yet.
#include "dsx/dsxdata.h"

namespace dsx {

// Will look the current address up in the current segment's variable map.
bool check_var() { return false; }

// Will give the segment a variable map.
void NewDataSeg(std::uint16_t /*seg*/) {}

// Will write one EQU line per variable outside the segments.
void Print_EQU() {}

}  // namespace dsx

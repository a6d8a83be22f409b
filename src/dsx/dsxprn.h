// Data printing: the stretches of a segment that are not code, written as
// data definitions of the listing.
#pragma once

#include <cstdint>

namespace dsx {

// Writes `len` bytes of the current segment from offset `start` as data.
void outputdb(std::uint16_t start, std::uint16_t len);
// Writes a whole data or stack segment as data.
void PrintDataSeg(std::uint16_t seg);
// Marks the relocated pointers of a pure data segment.
void SetRelocVar(std::uint16_t seg);

}  // namespace dsx

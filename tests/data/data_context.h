// A context for the data tests: a fresh run at a chosen pass with one or
// more segments of the simulated space whose bytes a test writes itself,
// their variable maps, and a listing captured from a temporary file.
#pragma once

#include "support/testutil.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dsx/dsxtab.h"
#include "dsx/main.h"

namespace datatest {

using Bytes = std::vector<std::uint8_t>;

// The segment most tests use, and a second one above it.
constexpr std::uint16_t kSeg = 0x1010;
constexpr std::uint16_t kSeg2 = 0x1441;  // its low byte is a letter

struct SegSpec {
    std::uint16_t seg;
    dsx::Segflg flags;
    std::uint16_t end;     // offset of the last byte
    std::uint16_t infile;  // one past the last byte from the file (0: beyond it,
                           // or all 65,536 bytes when end is 0xFFFF)
};

// A fresh run on `pass` of 3 with the segments given (sorted by value),
// the image ending at the last byte from the file of the last segment, a
// variable map for every segment that is not a stack, the first segment
// current and the listing head written (the capture starts after it).
void setup(int pass, const std::vector<SegSpec>& segs, std::uint8_t outformat = dsx::OUT_ASM,
           std::uint8_t ftype = dsx::FT_EXE);
// One data segment kSeg of `size` bytes, all from the file.
void setup_data(int pass, std::uint32_t size, std::uint8_t outformat = dsx::OUT_ASM);

// Writes bytes into the image at seg:off.
void poke(std::uint16_t off, const Bytes& bytes, std::uint16_t seg = kSeg);
// Enters a relocated word at seg:off holding `value`.
void reloc(std::uint16_t off, std::uint16_t value, std::uint16_t seg = kSeg);

// What the listing received since the last call (or since setup).
std::string captured();

// Marks every label and procedure as reached by the walk, as the data pass
// does for those whose lines the listing writes.
void mark_written();
// The lines of a CR LF text, without their line ends and without the
// empty ones.
std::vector<std::string> lines(const std::string& text);

// The message of the internal error `f` ends the run with, or "no error".
using kvtest::internal_error;

// "48 65 6C" -> {0x48, 0x65, 0x6C}; text("Hi") -> {'H', 'i'}.
Bytes hex(std::string_view t);
Bytes text(std::string_view s);

}  // namespace datatest

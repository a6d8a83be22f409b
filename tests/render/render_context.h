// A rendering context for the instruction text tests: one code segment of
// the simulated space with its entry point, the last pass, a chosen
// assembler version and listing format, and a listing captured from a
// temporary file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dsx/dsx.h"

namespace rendertest {

using Bytes = std::vector<std::uint8_t>;

// The code segment, its entry point and the offset instructions sit at.
constexpr std::uint16_t kSeg = 0x1010;
constexpr std::uint16_t kOrg = 0x100;

// A fresh last pass with the entry point at kSeg:kOrg ("start") and these
// symbols of kSeg: label loc_1 at 0120h, loop label loop_loc_2 at 0130h,
// label loc_3 at 0300h, procedure proc_1 at 0140h. The listing head is
// written already, so that the capture holds only what follows it.
void setup(std::uint16_t asm_ver, std::uint8_t outformat);

// Writes `bytes` into the image at kSeg:`off`.
void poke(const Bytes& bytes, std::uint16_t off = kOrg);

// Decodes the instruction at kSeg:kOrg (the bytes poked there); false when
// the decoder abandoned it.
bool decode(const Bytes& bytes);

// What the listing received since the last call (or since setup).
std::string captured();

// The listing lines of one instruction: setup, decode, `adjust` applied to
// the record (fields register tracking would fill), outputcmd; the lines
// without their CR LF. A line end other than CR LF is kept in the text.
using Adjust = std::function<void(dsx::Asmcmd&)>;
std::vector<std::string> render(const Bytes& bytes, std::uint16_t asm_ver, std::uint8_t outformat,
                                const Adjust& adjust = {});

// "8B 46 FC" -> {0x8B, 0x46, 0xFC}.
Bytes hex(std::string_view text);

}  // namespace rendertest

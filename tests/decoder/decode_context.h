// A decoding context for the decoder tests: one code segment of the
// simulated space, a chosen pass, and a call that decodes one byte string
// there and captures the record, the length and the recovery code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dsx/dsx.h"
#include "dsx/main.h"

namespace dectest {

using Bytes = std::vector<std::uint8_t>;

// The code segment and the offset at which instructions are decoded.
constexpr std::uint16_t kSeg = 0x1010;
constexpr std::uint16_t kOrg = 0x100;

constexpr int kLast = 3;    // the last pass of three
constexpr int kMiddle = 2;  // a pass before the last

struct Decoded {
    int rc = 0;  // 0 decoded, else the recovery code that abandoned it
    dsx::Asmcmd rec;
    unsigned len = 0;             // bytes consumed
    std::uint16_t breakflg = 0;   // the break the instruction reported
};

// A fresh run in pass `pass` of `npass`, with one code segment at kSeg
// whose file bytes cover the whole offset range, and the current code
// status `status`.
void setup(int pass, int npass = 3, std::uint8_t ftype = dsx::FT_COM, std::uint8_t status = 3);

// Decodes `bytes` at kSeg:`off` in the context set up. The segment's file
// bytes end right after them, so reading one byte too many is seen as the
// reader's recovery code. `end`, when given, is the segment's last offset.
Decoded decode(const Bytes& bytes, std::uint16_t off = kOrg, std::uint16_t end = 0xFFFE);

// "8B 46 FC" -> {0x8B, 0x46, 0xFC}.
Bytes hex(std::string_view text);

// One operand as compact text: a register name; [BX+SI+0004]/flags for an
// indexed operand ("ES:" in front with an override); [1234]/flags for a
// direct address; #0005/flags for an immediate; near:, nproc:, short:,
// fproc:, far: with the target for the code modes.
std::string describe(const dsx::Asmcmd& a, int i);

}  // namespace dectest

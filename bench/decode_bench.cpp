// Decoder throughput: a few megabytes of mixed 8086 instructions decoded
// in the last pass (format text built), the way the pass driver decodes:
// record prepared, instruction decoded, ring advanced.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "dsx/codloc.h"
#include "dsx/dsx.h"
#include "dsx/dsxtab.h"
#include "dsx/file.h"
#include "dsx/loc.h"
#include "dsx/main.h"
#include "dsx/pass.h"

namespace {

constexpr std::uint16_t kSeg = 0x1010;
constexpr std::uint16_t kOrg = 0x100;
constexpr std::size_t kChunk = 0xF000;           // bytes decoded per segment fill
constexpr std::size_t kBufferSize = 4u << 20;    // the instruction buffer
constexpr int kRounds = 5;

// First bytes, weighted roughly as compiled code uses them: MOV forms,
// PUSH/POP, ALU forms, jumps and calls, and a few of everything else.
const std::uint8_t kCommon[] = {
    0x8B, 0x8B, 0x8B, 0x89, 0x89, 0x8A, 0x88, 0xB8, 0xB8, 0xB0, 0xC7, 0xC6, 0x50, 0x51, 0x56, 0x57,
    0x58, 0x5E, 0x5F, 0x55, 0x5D, 0x03, 0x2B, 0x3B, 0x33, 0x0B, 0x23, 0x83, 0x83, 0x81, 0x80, 0x3C,
    0x3D, 0x74, 0x75, 0x72, 0x73, 0x7C, 0x7E, 0xEB, 0xE9, 0xE8, 0xE8, 0xFF, 0xC3, 0xCB, 0xCD, 0xD1,
    0xD3, 0xF7, 0x40, 0x48, 0x8D, 0xC4, 0x26, 0xF3, 0xAC, 0xAA, 0xE2, 0x9A, 0xA1, 0xA3, 0x8E, 0x8C,
};

void setup() {
    dsx::dsx_reset();
    dsx::decoder_reset();
    dsx::options.npass = 3;
    dsx::options.pass = 3;
    dsx::options.ftype = dsx::FT_COM;
    dsx::locinit(dsx::options.nlabels, dsx::options.nprocs, dsx::options.nsegs);
    dsx::segdef(kSeg, dsx::SEG_CODE);
    dsx::cur_seg.s = *dsx::segfind(kSeg);
    dsx::cur_seg.s.end = 0xFFFE;
    dsx::cur_seg.s.top = 0xFFFF;
    dsx::cur_seg.s.infile = 0xFFFF;
}

// Decodes one instruction at kSeg:kOrg; its length, or 0 when invalid.
unsigned try_decode(const std::uint8_t* bytes) {
    std::memcpy(dsx::mem_at(dsx::num::make(kSeg, kOrg)), bytes, 8);
    dsx::cur_addr = dsx::num::make(kSeg, kOrg);
    dsx::clear_asmcmd();
    try {
        dsx::disasm();
    } catch (const dsx::PassRecovery&) {
        return 0;
    }
    return static_cast<unsigned>(dsx::cur_addr.off() - kOrg);
}

// Valid instructions only, each whole.
std::vector<std::uint8_t> make_buffer() {
    std::mt19937 rng(8086);
    std::vector<std::uint8_t> buf;
    buf.reserve(kBufferSize + 16);
    while (buf.size() < kBufferSize) {
        std::uint8_t b[8];
        for (auto& x : b) x = static_cast<std::uint8_t>(rng());
        if (rng() % 4 != 0) b[0] = kCommon[rng() % sizeof kCommon];
        if (const unsigned len = try_decode(b)) buf.insert(buf.end(), b, b + len);
    }
    return buf;
}

// Decodes the buffer once; returns the number of instructions.
long decode_all(const std::vector<std::uint8_t>& buf) {
    long count = 0;
    for (std::size_t at = 0; at < buf.size();) {
        const std::size_t n = std::min(kChunk, buf.size() - at);
        std::memcpy(dsx::mem_at(dsx::num::make(kSeg, kOrg)), buf.data() + at, n);
        dsx::cur_addr = dsx::num::make(kSeg, kOrg);
        dsx::reset_asmcmd();
        // Stop at the last instruction that lies wholly in this chunk.
        while (dsx::cur_addr.off() < kOrg + n - 8 || (at + n == buf.size() && dsx::cur_addr.off() < kOrg + n)) {
            dsx::clear_asmcmd();
            dsx::disasm();
            dsx::next_asmcmd();
            ++count;
        }
        at += dsx::cur_addr.off() - kOrg;
    }
    return count;
}

}  // namespace

int main() {
    setup();
    const std::vector<std::uint8_t> buf = make_buffer();
    long total = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r) total += decode_all(buf);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("decoded %ld instructions (%d x %.1f MB) in %.3f s: %.1f million instructions per second\n", total,
                kRounds, static_cast<double>(buf.size()) / (1 << 20), secs, static_cast<double>(total) / secs / 1e6);
    return 0;
}

/*
 * Runs the decoder on a few bytes and turns what it leaves behind into values a test can compare.
 * setup builds a fresh decoder state around one code segment; decode then writes the bytes into
 * simulated memory, runs the decoder and copies its global results into a Decoded. describe
 * renders one operand of such a record as text. The state is global, so setup has to come before
 * decode.
 */
#include "decode_context.h"

#include <cstdio>
#include <cstdlib>

#include "common/console.h"
#include "support/testutil.h"
#include "dsx/codloc.h"
#include "dsx/dsxtab.h"
#include "dsx/file.h"
#include "dsx/loc.h"
#include "dsx/main.h"
#include "dsx/ops.h"
#include "dsx/pass.h"
#include "dsx/reloc.h"

namespace dectest {

void setup(int pass, int npass, std::uint8_t ftype, std::uint8_t status) {
    kv::console_open(kv::ConsoleKind::Memory, false);
    dsx::dsx_reset();
    dsx::decoder_reset();
    dsx::options.npass = static_cast<std::uint8_t>(npass);
    dsx::options.pass = static_cast<std::uint8_t>(pass);
    dsx::options.ftype = ftype;
    dsx::locinit(dsx::options.nlabels, dsx::options.nprocs, dsx::options.nsegs);
    dsx::relocinit(16);
    dsx::segdef(kSeg, dsx::SEG_CODE);
    dsx::cur_seg.s = *dsx::segfind(kSeg);
    // These wide limits are starting values; decode replaces infile and end to suit its own bytes.
    dsx::cur_seg.s.end = 0xFFFE;
    dsx::cur_seg.s.top = 0xFFFF;
    dsx::cur_seg.s.infile = 0xFFFF;
    dsx::cur_addr = dsx::num::make(kSeg, 0);
    dsx::code_status = status;
    dsx::cur_prc = dsx::curproc{};
}

Decoded decode(const Bytes& bytes, std::uint16_t off, std::uint16_t end) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        *dsx::mem_at(dsx::num::make(kSeg, static_cast<std::uint16_t>(off + i))) = bytes[i];
    // infile is the first offset past the bytes: three bytes at 0x100 give 0x103.
    dsx::cur_seg.s.infile = static_cast<std::uint16_t>(off + bytes.size());
    dsx::cur_seg.s.end = end;
    dsx::cur_addr = dsx::num::make(kSeg, off);
    dsx::breakflg = 0;
    dsx::clear_asmcmd();
    Decoded d;
    try {
        dsx::disasm();
    } catch (const dsx::PassRecovery& r) {
        // A recovery does not end the call: the record, length and break flag below are still
        // captured, so tests can inspect an abandoned instruction.
        d.rc = r.code;
    }
    d.rec = *dsx::asmcmd_ptr;
    d.len = static_cast<unsigned>(dsx::cur_addr.off() - off);
    d.breakflg = dsx::breakflg;
    return d;
}

Bytes hex(std::string_view text) { return kvtest::hex(text); }

namespace {

constexpr const char* kIndexText[8] = {"BX+SI", "BX+DI", "BP+SI", "BP+DI", "SI", "DI", "BP", "BX"};

std::string hex4(unsigned v) {
    char buf[8];
    // The mask keeps the text at four digits, so it fits the buffer; a displacement of -4 reads
    // FFFC.
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return buf;
}

std::string flags(const dsx::mem& m) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "/%02X", unsigned{m.flg});
    return buf;
}

std::string far_ptr(const dsx::mem& m) { return hex4(m.disp.seg()) + ":" + hex4(m.disp.off()) + flags(m); }

}  // namespace

std::string describe(const dsx::Asmcmd& a, int i) {
    const dsx::operand& o = a.operand[i];
    const dsx::mem& m = o.op.mem;
    const std::string over = a.seg == dsx::kNoSeg ? "" : std::string(dsx::getreg(a.seg)) + ":";
    switch (o.mode) {
    case dsx::OP_REG: return dsx::getreg(o.op.reg);
    case dsx::OP_INDEX:
        // A displacement is printed when MF_DISP is set, so 8B 02 gives [BP+SI] and 8B 46 FC gives
        // [BP+FFFC].
        return over + "[" + kIndexText[m.indi & 7] + ((m.flg & dsx::MF_DISP) ? "+" + hex4(m.disp.off()) : "") + "]" +
               flags(m);
    case dsx::OP_DIRECT: return over + "[" + hex4(m.disp.off()) + "]" + flags(m);
    case dsx::OP_IMM: return "#" + hex4(m.disp.off()) + flags(m);
    case dsx::OP_NEAR_LBL: return "near:" + hex4(m.disp.off());
    case dsx::OP_NEAR_PRC: return "nproc:" + hex4(m.disp.off());
    case dsx::OP_SHORT_LBL: return "short:" + hex4(m.disp.off());
    case dsx::OP_FAR_PRC: return "fproc:" + far_ptr(m);
    case dsx::OP_FAR_LBL: return "far:" + far_ptr(m);
    default: return "mode" + std::to_string(o.mode);
    }
}

}  // namespace dectest

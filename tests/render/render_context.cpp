/*
 * Drives the disassembler's global state so that a test can decode one instruction and read back
 * the text written for it. setup must come first: it fills the symbol tables, starts the listing
 * and empties the capture. decode then places the bytes at kSeg:kOrg and fills the current record,
 * which the output routines turn into text for captured to take. render runs the whole chain and
 * splits the result into lines.
 */
#include "render_context.h"

#include <cstdlib>

#include "common/console.h"
#include "decoder/decode_context.h"
#include "support/listing_capture.h"
#include "support/testutil.h"
#include "dsx/codloc.h"
#include "dsx/dsxtab.h"
#include "dsx/file.h"
#include "dsx/loc.h"
#include "dsx/main.h"
#include "dsx/output.h"
#include "dsx/pass.h"
#include "dsx/reloc.h"
#include "dsx/uasmtext.h"

namespace rendertest {

namespace {

kvtest::ListingCapture capture;

void open_capture() { capture.start(); }

}  // namespace

void setup(std::uint16_t asm_ver, std::uint8_t outformat) {
    // poke and the symbols below use kSeg in the space that dectest::setup prepares, so the two
    // constants must agree.
    static_assert(kSeg == dectest::kSeg, "the decoding context's code segment");
    dectest::setup(dectest::kLast);
    dsx::options.asm_ver = asm_ver;
    dsx::options.outformat = outformat;
    dsx::locentry(kSeg, kOrg);
    dsx::lbldef(kSeg, 0x120, 0, 3);
    dsx::lbldef(kSeg, 0x130, dsx::LBL_LOOP, 3);
    dsx::lbldef(kSeg, 0x300, 0, 3);
    dsx::prcdef(kSeg, 0x140, dsx::PRC_CALL_NEAR, 3);
    // As if the data pass had reached them: their names are defined.
    for (auto& l : dsx::lbltab) l.flg |= dsx::LBL_WRITTEN;
    for (auto& p : dsx::prctab) p.flg |= dsx::PRC_WRITTEN;
    open_capture();
    dsx::startoutput();
    // Throws away the listing head, so that the next call returns only what a test writes.
    captured();
}

void poke(const Bytes& bytes, std::uint16_t off) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        *dsx::mem_at(dsx::num::make(kSeg, static_cast<std::uint16_t>(off + i))) = bytes[i];
}

bool decode(const Bytes& bytes) {
    poke(bytes);
    // The segment's data ends right after the instruction: three bytes give 0103h.
    dsx::cur_seg.s.infile = static_cast<std::uint16_t>(kOrg + bytes.size());
    dsx::cur_addr = dsx::num::make(kSeg, kOrg);
    dsx::breakflg = 0;
    dsx::reset_asmcmd();
    dsx::clear_asmcmd();
    try {
        dsx::disasm();
    } catch (const dsx::PassRecovery&) {
        return false;
    }
    return true;
}

std::string captured() { return capture.take(); }

std::vector<std::string> render(const Bytes& bytes, std::uint16_t asm_ver, std::uint8_t outformat,
                                const Adjust& adjust) {
    setup(asm_ver, outformat);
    if (!decode(bytes)) return {"<not decoded>"};
    // Changes must fall between decoding, which fills the record, and outputcmd, which reads it.
    if (adjust) adjust(*dsx::asmcmd_ptr);
    dsx::outputcmd();
    const std::string text = captured();
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) {
            // The marker makes a missing or bare line end show up as a mismatch in the compared
            // text.
            lines.push_back(text.substr(from) + "<no line end>");
            break;
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    return lines;
}

Bytes hex(std::string_view text) { return kvtest::hex(text); }

}  // namespace rendertest

/*
 * Prepares the global state of the program under test and gives access to its memory and its
 * output. setup clears the tables, sets the options, defines the segments, derives the bounds of
 * the image from them and starts the listing into the one capture shared here. The other helpers
 * work on that state, so a test calls setup or setup_data before them.
 */
#include "data_context.h"

#include <cstdio>

#include "common/console.h"
#include "listing/listing_check.h"
#include "support/listing_capture.h"
#include "common/hostexit.h"
#include "dsx/codloc.h"
#include "dsx/dsxascii.h"
#include "dsx/dsxdata.h"
#include "dsx/file.h"
#include "dsx/loc.h"
#include "dsx/output.h"
#include "dsx/reloc.h"

namespace datatest {

namespace {

kvtest::ListingCapture capture;

void open_capture() { capture.start(); }

// The last offset of the paragraph that holds the byte after `end`: 1FFh gives 200h | 0Fh = 20Fh.
// Without the first case FFFFh would wrap round to 0Fh.
std::uint16_t top_of(std::uint16_t end) { return end >= 0xFFF0 ? 0xFFFF : static_cast<std::uint16_t>((end + 1) | 0xF); }

}  // namespace

void setup(int pass, const std::vector<SegSpec>& segs, std::uint8_t outformat, std::uint8_t ftype) {
    kv::console_open(kv::ConsoleKind::Memory, false);
    dsx::dsx_reset();
    dsx::dsxdata_reset();
    dsx::dsxascii_reset();
    dsx::options.npass = 3;
    dsx::options.pass = static_cast<std::uint8_t>(pass);
    dsx::options.ftype = ftype;
    dsx::options.outformat = outformat;
    dsx::locinit(dsx::options.nlabels, dsx::options.nprocs, dsx::options.nsegs);
    dsx::relocinit(64);
    for (const SegSpec& s : segs) {
        dsx::Segtab* t = dsx::segdef(s.seg, s.flags);
        t->end = s.end;
        t->top = top_of(s.end);
        t->infile = s.infile;
    }
    const SegSpec& last = segs.back();
    // With infile 0 the image takes in 10000h bytes for a full segment, otherwise just the first
    // byte of the last segment. `segs` must not be empty.
    const std::uint32_t file_end = last.infile ? last.infile : last.end == 0xFFFF ? 0x10000u : 1u;
    dsx::start_addr = dsx::num::make(segs.front().seg, 0);
    dsx::end_addr = dsx::normalize(dsx::num::make(last.seg, 0).linear() + file_end - 1);
    dsx::seggetnext();
    dsx::segDataDef();
    open_capture();
    dsx::startoutput();
    // Throws away the listing head, so that a test sees its own output alone.
    captured();
}

void setup_data(int pass, std::uint32_t size, std::uint8_t outformat) {
    // A size of 10000h gives end FFFFh and an infile cut to 0, the pair that setup reads as a full
    // segment.
    const auto end = static_cast<std::uint16_t>(size - 1);
    setup(pass, {{kSeg, dsx::SEG_DATA, end, static_cast<std::uint16_t>(size)}}, outformat);
}

void poke(std::uint16_t off, const Bytes& bytes, std::uint16_t seg) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        *dsx::mem_at(dsx::num::make(seg, static_cast<std::uint16_t>(off + i))) = bytes[i];
}

void reloc(std::uint16_t off, std::uint16_t value, std::uint16_t seg) {
    dsx::relocdef(off, seg);
    dsx::mem_write_word(dsx::num::make(seg, off), value);
}

std::string captured() { return capture.take(); }

void mark_written() {
    // Reaches only the entries already in the tables, so labels and procedures have to be defined
    // before the call.
    for (auto& l : dsx::lbltab) l.flg |= dsx::LBL_WRITTEN;
    for (auto& p : dsx::prctab) p.flg |= dsx::PRC_WRITTEN;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (auto& line : kvtest::split_lines(text))
        if (!line.empty()) out.push_back(std::move(line));
    return out;
}

Bytes hex(std::string_view t) { return kvtest::hex(t); }

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

}  // namespace datatest

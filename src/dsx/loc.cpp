// The location list: the label and procedure tables merged, through one
// cursor each, into the ordered stream of code locations ahead of the
// decoding position; and the list of definitions made by the current
// straight run of decoding.
#include "dsx/loc.h"

#include "dsx/codloc.h"
#include "dsx/dsxscr.h"
#include "dsx/dsxtab.h"
#include "dsx/file.h"

namespace dsx {

Location locnext;
Codestat code_status = 0;
num entrypoint;
std::uint8_t locfound = 0;

namespace {

struct loc_list {
    num loc;
    std::uint8_t flg = 0;
};

loc_list recent_loc_list[kRecentLocs];
int Top = 0;  // index of the last used entry
bool entry_declared = false;
bool ready = false;

}  // namespace

void loc_reset() {
    locnext = Location{};
    code_status = 0;
    entrypoint = num{};
    locfound = 0;
    for (auto& e : recent_loc_list) e = loc_list{};
    Top = 0;
    entry_declared = false;
    ready = false;
}

void locinit(unsigned maxl, unsigned maxp, unsigned maxs) {
    codloc_init(maxl, maxp);
    seginit(maxs);
    ready = true;
    locnext = Location{};
    locgetnext(0);
}

bool loc_ready() { return ready; }

void locentry(std::uint16_t seg, std::uint16_t off) {
    if (entry_declared) fatal(0, "At 'locentry(%Np, %Np)' - called twice", seg, off);
    entry_declared = true;
    entrypoint = num::make(seg, off);
    lbldef(seg, off, LBL_START, 3);
    prcdef(seg, off, PRC_START, 3);
}

Locflg locgetnext(int inc) {
    if (inc) {
        if (locnext.typ == LOC_NONE) return LOC_NONE;
        if (locnext.typ == LOC_LABEL) ++lblinfo.next;
        if (locnext.typ == LOC_PROC) ++prcinfo.next;
    }
    const Lbltab& l = lbltab[lblinfo.next];
    const Prctab& p = prctab[prcinfo.next];
    if (l.n < p.n) {
        locnext = Location{LOC_LABEL, l.stat, l.n};
    } else if (p.n == kEndMarker) {
        locnext.typ = LOC_NONE;
        return LOC_NONE;
    } else {
        locnext = Location{LOC_PROC, p.stat, p.n};
    }
    if (locnext.p.seg() != cur_addr.seg() || locnext.p.off() > cur_seg.s.top) {
        locnext.typ = LOC_NONE;
        return LOC_NONE;
    }
    return locnext.typ;
}

void recent_loc_reset(std::uint16_t seg, std::uint16_t off, std::uint8_t flg) {
    recent_loc_list[0] = loc_list{num::make(seg, off), flg};
    Top = 0;
}

void recent_loc_push(std::uint16_t seg, std::uint16_t off, std::uint8_t flg) {
    if (Top >= kRecentLocs - 1) return;
    recent_loc_list[++Top] = loc_list{num::make(seg, off), flg};
}

}  // namespace dsx

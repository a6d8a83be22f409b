// The segment table: one entry per distinct segment value, sorted by value.
// The loader creates the entries; segfindbounds then finds where each ends
// and which part of it holds bytes from the file.
#include "dsx/dsxtab.h"

#include <algorithm>

#include "dsx/dsxscr.h"
#include "dsx/file.h"
#include "dsx/loc.h"

namespace dsx {

std::vector<Segtab> segtab;
SegInfo seginfo;
curseg cur_seg;

namespace {

bool seg_ready = false;

num key_of(const Segtab& s) { return num::make(0, s.start.seg()); }

std::size_t segins(num key, std::size_t pos) {
    const std::uint16_t seg = key.off();
    if (seginfo.total >= seginfo.max)
        fatal_1(0, " Too many segments! [%d>=%d], seg = %Np\n", seginfo.total, seginfo.max, seg);
    Segtab s;
    s.start = num::make(seg, 0);
    segtab.insert(segtab.begin() + static_cast<std::ptrdiff_t>(pos), s);
    ++seginfo.total;
    return pos;
}

std::size_t search(std::uint16_t seg) {
    return locbsearch(num::make(0, seg), segtab.data(), segtab.size(), key_of, nullfun);
}

long long seg_linear(const Segtab& s) { return static_cast<long long>(s.start.seg()) * 16; }

void set_top(Segtab& s) { s.top = static_cast<std::uint16_t>((s.end + 1) | 0xF); }

// infile and the OUT-OF-FILE flags from the segment's bounds.
void findseginfile(Segtab& s, long long last) {
    const long long base = seg_linear(s);
    if (base > last) {
        s.infile = 0;
        s.flg |= SEG_START_OUT_OF_FILE | SEG_END_OUT_OF_FILE;
    } else if (base + s.end > last) {
        s.infile = static_cast<std::uint16_t>(std::min(last - base, 0xFFFELL) + 1);
        s.flg |= SEG_END_OUT_OF_FILE;
    } else {
        s.infile = static_cast<std::uint16_t>(s.end + 1);
    }
}

// A segment ends where the next begins, at most at offset 0xFFFA.
void findsegend(Segtab& s, const Segtab& next, long long last) {
    if (s.end == 0) s.end = static_cast<std::uint16_t>(std::min(seg_linear(next) - seg_linear(s), 0xFFFBLL) - 1);
    findseginfile(s, last);
    set_top(s);
}

// The last segment ends with the file, or with the memory the program needs
// when it lies beyond the file.
void findlastsegend(Segtab& s, long long last) {
    const long long base = seg_linear(s);
    if (base > last) {
        s.infile = 0;
        s.flg |= SEG_START_OUT_OF_FILE | SEG_END_OUT_OF_FILE;
        if (s.end == 0) {
            const long long needed = lastAddrNeaded().linear();
            if (base >= needed) {
                s.end = 1;
                s.top = 0xFFFA;
                return;
            }
            s.end = static_cast<std::uint16_t>(std::min(needed - base, 0xFFFALL));
        }
    } else if (s.end == 0) {
        s.end = static_cast<std::uint16_t>(std::min(last - base, 0xFFFALL));
        s.infile = static_cast<std::uint16_t>(s.end + 1);
    } else {
        findseginfile(s, last);
    }
    set_top(s);
}

}  // namespace

void dsxtab_reset() {
    segtab.clear();
    seginfo = SegInfo{};
    cur_seg = curseg{};
    seg_ready = false;
}

void seginit(unsigned max) {
    segtab.clear();
    segtab.reserve(max);
    seginfo = SegInfo{static_cast<std::uint16_t>(max), 0, 0};
    seg_ready = true;
}

Segtab* segdef(std::uint16_t seg, Segflg flags) {
    if (!seg_ready) fatal(0, "At segdef %d '%s'", __LINE__, __FILE_NAME__);
    const std::size_t i = locbsearch(num::make(0, seg), segtab.data(), segtab.size(), key_of, segins);
    if (!locfound) segtab[i].flg = flags;
    return &segtab[i];
}

Segtab* segfind(std::uint16_t seg) {
    const std::size_t i = search(seg);
    return i == kNoEntry ? nullptr : &segtab[i];
}

std::uint16_t segfind1(std::uint16_t seg) {
    const std::size_t i = search(seg);
    return i == kNoEntry ? 0xFFFF : static_cast<std::uint16_t>(i);
}

int segsettyp(std::uint16_t seg, Segflg flags) {
    if (seg == segcurr() && segfind(seg)) {
        cur_seg.s.flg |= flags;
        cur_seg.change = 1;
        return 1;
    }
    Segtab* s = segfind(seg);
    if (!s) return 0;
    s->flg |= flags;
    return 1;
}

std::uint16_t segcurr() { return cur_seg.s.start.seg(); }

void segfindbounds() {
    if (segtab.empty()) return;
    const long long last = getLastAddr().linear();
    for (std::size_t i = 0; i + 1 < segtab.size(); ++i) findsegend(segtab[i], segtab[i + 1], last);
    findlastsegend(segtab.back(), last);
}

std::string segmentname(std::uint16_t seg) {
    const std::uint16_t i = segfind1(seg);
    if (i == 0xFFFF) return "SEG_NOTFOUND";
    const Segflg f = segtab[i].flg;
    const char* prefix = (f & SEG_CODE) ? "CODE_SEG_" : (f & SEG_STACK) ? "STACK_SEG_" : (f & SEG_DATA) ? "DATA_SEG_" : "SEG_";
    return prefix + std::to_string(i + 1);
}

}  // namespace dsx

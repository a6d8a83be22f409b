// The segment table: one entry per distinct segment value, sorted by value.
// The loader creates the entries; segfindbounds then finds where each ends
// and which part of it holds bytes from the file.
#include "dsx/dsxtab.h"

#include <algorithm>
#include <array>
#include <map>

#include "common/console.h"
#include "common/msgfmt.h"
#include "dsx/codloc.h"
#include "dsx/dsxdata.h"
#include "dsx/dsxprn.h"
#include "dsx/dsxscr.h"
#include "dsx/eval.h"
#include "dsx/file.h"
#include "dsx/loc.h"
#include "dsx/main.h"
#include "dsx/ops.h"
#include "dsx/output.h"

namespace dsx {

std::vector<Segtab> segtab;
SegInfo seginfo;
curseg cur_seg;
std::uint16_t MAX_SEG = 0;

namespace {

std::map<std::uint32_t, std::string> at_targets;  // far address -> name

}  // namespace

namespace {

bool seg_ready = false;

num key_of(const Segtab& s) { return num::make(0, s.start.seg()); }

std::size_t segins(num key, std::size_t pos) {
    const std::uint16_t seg = key.off();
    if (!tab_room(seginfo.max, seginfo.total))
        fatal_1(0, " Too many segments! [%d>=%d], seg = %Np\n", seginfo.total, seginfo.max, seg);
    Segtab s;
    s.start = num::make(seg, 0);
    segtab.insert(segtab.begin() + static_cast<std::ptrdiff_t>(pos), s);
    ++seginfo.total;
    return pos;
}

// The entries the last two searches found: most searches ask for one of
// two segments again (the current one and the data segment of the
// operands, or the target of a far call and the caller's). Entries are
// unique by segment, so an entry that holds the segment is its entry.
std::array<std::size_t, 2> last_found{kNoEntry, kNoEntry};

std::size_t search(std::uint16_t seg) {
    for (const std::size_t k : last_found) {
        if (k < segtab.size() && segtab[k].start.seg() == seg) {
            locfound = 1;
            return k;
        }
    }
    const std::size_t i = locbsearch(num::make(0, seg), segtab.data(), segtab.size(), key_of, nullfun);
    if (i != kNoEntry) last_found = {i, last_found[0]};
    return i;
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
        // To the image's end; a file that ends inside its last page leaves
        // the rest beyond the file.
        s.end = static_cast<std::uint16_t>(std::min(getImageLastAddr().linear() - base, 0xFFFALL));
        findseginfile(s, last);
    } else {
        findseginfile(s, last);
    }
    set_top(s);
}

}  // namespace

void dsxtab_reset() {
    segtab.clear();
    last_found = {kNoEntry, kNoEntry};
    seginfo = SegInfo{};
    cur_seg = curseg{};
    seg_ready = false;
    MAX_SEG = 0;
    at_targets.clear();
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

namespace {

// The first image byte that no segment holds, at or after `from` (linear);
// -1 when every image byte from there on lies in a segment.
long long first_byte_unheld(long long from, long long last) {
    for (const Segtab& s : segtab) {
        if (from > last) return -1;
        const long long base = seg_linear(s);
        if (base > from) return from;
        from = std::max(from, base + s.end + 1);
    }
    return from <= last ? from : -1;
}

}  // namespace

// Bytes of the image that no segment the program names holds (text or
// padding before the first segment, bytes after a stack segment's initial SP
// or past 64 KB of a segment) get a segment of their own, in the frame of
// their first byte, so that the listing holds every byte once at its
// address. segfindstarts places such a segment inside its frame.
void segfillgaps() {
    const long long last = getImageLastAddr().linear();
    long long from = getStartAddr().linear();
    for (long long gap; (gap = first_byte_unheld(from, last)) >= 0;) {
        const std::uint16_t frame = static_cast<std::uint16_t>(gap / 16);
        if (segfind(frame)) {  // the gap starts in the first paragraph of a short segment: the next one
            from = (gap | 0xF) + 1;
            continue;
        }
        segdef(frame, SEG_UNKNOWN);
        segfindbounds();
        from = gap;
    }
}

std::string segmentname(std::uint16_t seg) {
    const std::uint16_t i = segfind1(seg);
    if (i == 0xFFFF) return "SEG_NOTFOUND";
    const Segflg f = seg == segcurr() ? cur_seg.s.flg : segtab[i].flg;
    const char* prefix = (f & SEG_CODE) ? "CODE_SEG_" : (f & SEG_STACK) ? "STACK_SEG_" : (f & SEG_DATA) ? "DATA_SEG_" : "SEG_";
    return prefix + std::to_string(i + 1);
}

std::string segvaluename(std::uint16_t seg) { return segfind(seg) ? segmentname(seg) : getnum(seg); }

std::uint16_t cur_seg_get_end() { return cur_seg.s.end; }

void cur_seg_set_end(std::uint16_t end) {
    cur_seg.s.end = end;
    findseginfile(cur_seg.s, getLastAddr().linear());
    cur_seg.change = 1;
}

std::uint16_t cur_seg_stretch() {
    const std::uint16_t old = cur_seg.s.end;
    if (cur_seg.s.top > cur_seg.s.end) cur_seg_set_end(cur_seg.s.top);
    return old;
}

std::uint16_t SegmentNmbr() { return seginfo.total; }

std::uint16_t seg_top(std::uint16_t seg) {
    if (seg == segcurr()) return cur_seg.s.top;
    const Segtab* s = segfind(seg);
    if (!s) fatal(0, "At seg_top(seg=%Np)", seg);
    return s->top;
}

std::uint16_t seg_var_top(std::uint16_t seg) {
    const std::uint16_t top = seg_top(seg);
    const std::size_t i = search(seg);
    if (i == kNoEntry || i + 1 >= segtab.size()) return top;
    const long long room = seg_linear(segtab[i + 1]) - seg_linear(segtab[i]) - 1;
    return room >= 0 && room < top ? static_cast<std::uint16_t>(room) : top;
}

void seg_set_end(std::uint16_t seg, std::uint16_t end) {
    if (seg == segcurr()) return cur_seg_set_end(end);
    Segtab* s = segfind(seg);
    if (!s) fatal(0, "At seg_set_end(seg=%Np end=%Np)", seg, end);
    s->end = end;
    findseginfile(*s, getLastAddr().linear());
}

std::uint32_t SegSize(std::uint16_t seg) {
    if (seg == segcurr()) return cur_seg.s.end + 1u;
    const Segtab* s = segfind(seg);
    if (!s) fatal(0, "At SegSize %Np", seg);
    return s->end + 1u;
}

std::uint16_t SegEnd(std::uint16_t seg) {
    if (seg == segcurr()) return cur_seg.s.infile;
    const Segtab* s = segfind(seg);
    return s ? s->infile : 0;
}

int IsDataSeg(std::uint16_t seg) {
    const Segtab* s = segfind(seg);
    return s && !(s->flg & SEG_STACK) ? 1 : 0;
}

std::uint16_t normptr(std::uint16_t seg, num addr, std::uint16_t max) {
    const long long off = static_cast<long long>(addr.linear()) - static_cast<long long>(seg) * 16;
    if (off < 0 || off > max || off > 0xFFFF) return max;
    return static_cast<std::uint16_t>(off);
}

Segflg seggetnext() {
    if (seginfo.next >= seginfo.total) return 0;
    cur_seg.s = segtab[seginfo.next++];
    cur_seg.change = 0;
    cur_seg.oldend = cur_seg.s.end;
    cur_addr = num::make(cur_seg.s.start.seg(), 0);
    return cur_seg.s.flg;
}

namespace {

void show_segment(std::uint16_t seg) {
    kv::con_puts_at(46, 13, "            ");
    kv::con_puts_at(46, 13, segmentname(seg));
    if (options.pass == 1) {
        kv::con_puts_at(49, 17, "            ");
        kv::con_puts_at(49, 17, kv::format("%d", ++MAX_SEG));
    }
    if (!(cur_seg.s.flg & SEG_STACK)) {
        kv::con_puts_at(25, 14, std::string(34, ' '));
        Proc_flag = 1;
    }
}

}  // namespace

void segopen() {
    const std::uint16_t seg = cur_seg.s.start.seg();
    cur_addr = cur_seg.s.start;
    startSegment(seg, cur_seg.s.flg, cur_seg.s.start);
    show_segment(seg);
    if (is_last_pass()) {
        seg_out_start(seg, cur_seg.s.start.off(), cur_seg.s.flg);
        outputAllAssume();
    }
    if (cur_seg.s.flg & SEG_COM) do_org(0x100);
}

void segclose() {
    const std::uint16_t seg = cur_seg.s.start.seg();
    if (is_last_pass()) {
        output_unwritten_locations(seg, cur_seg.s.start.off(), cur_seg.s.end);
        seg_out_end(seg, cur_seg.s.end);
        return;
    }
    if (!cur_seg.change) return;
    Segtab* s = segfind(seg);
    if (!s) fatal(0, "At segclose(): seg=%Np", seg);
    *s = cur_seg.s;
    cur_seg.change = 0;
}

void seg_out_start(std::uint16_t seg, std::uint16_t start, Segflg flags) {
    const std::string name = segmentname(seg);
    outputHeader(kFillSeg, name);
    outputaddr(num::make(seg, 0));
    seeklablfield();
    output_text(name);
    seekcodefield();
    // A segment that begins inside its frame is byte-aligned: an assembler
    // then places it right after the previous one, at the same addresses.
    if (flags & SEG_STACK)
        output("%s %s", "segment", "stack");
    else
        output("%s %s %s", "segment", start ? "byte" : "para", "public");
    outputnl();
}

void seg_out_end(std::uint16_t seg, std::uint16_t end) {
    outputaddr(num::make(seg, static_cast<std::uint16_t>(end + 1)));
    seeklablfield();
    output_text(segmentname(seg));
    seekcodefield();
    output_text("ends");
    outputnl();
    outputnl();
    outputnl();
}

void segoutall() {
    if (seginfo.total <= 1) return;
    for (const Segtab& s : segtab) {
        seg_out_start(s.start.seg(), s.start.off(), s.flg);
        seg_out_end(s.start.seg(), s.end);
        outputnl();
    }
}

// A segment that the linker placed a few bytes into its frame (byte-aligned,
// after a segment that ends inside a paragraph) begins where the previous one
// ends: its frame's bytes before that belong to the previous segment and are
// listed there only. Ends change as code and variables are found, so this
// runs before every pass.
void segfindstarts() {
    for (std::size_t i = 0; i < segtab.size(); ++i) {
        Segtab& s = segtab[i];
        long long k = 0;
        if (i > 0 && !(s.flg & SEG_COM)) k = seg_linear(segtab[i - 1]) + segtab[i - 1].end + 1 - seg_linear(s);
        s.start.set_off(k > 0 && k <= s.end ? static_cast<std::uint16_t>(k) : 0);
    }
}

void segDataDef() {
    for (const Segtab& s : segtab)
        if (!(s.flg & SEG_STACK)) NewDataSeg(s.start.seg());
}

void segvarpass() {
    for (const Segtab& s : segtab)
        if ((s.flg & (SEG_DATA | SEG_STACK | SEG_CODE)) == SEG_DATA) SetRelocVar(s.start.seg());
}

}  // namespace dsx

namespace dsx {

void segatdef(std::uint16_t seg, std::uint16_t off, const std::string& name) {
    const Segtab* s = segfind(seg);
    if (s && !(s->flg & SEG_START_OUT_OF_FILE)) return;
    at_targets.emplace(num::make(seg, off).ul, name);
}

namespace {

std::string at_segment_name(std::uint16_t seg) { return kv::format("SEG_AT_%Np", seg); }

}  // namespace

void segoutat() {
    for (auto it = at_targets.begin(); it != at_targets.end();) {
        const std::uint16_t seg = num{it->first}.seg();
        const std::string name = at_segment_name(seg);
        outputnl();
        seeklablfield();
        output_text(name);
        seekcodefield();
        output("segment at %s", getnum(seg));
        outputnl();
        for (; it != at_targets.end() && num{it->first}.seg() == seg; ++it) {
            seekcodefield();
            output_text("org");
            seekargsfield();
            output_text(num_text(num{it->first}.off()));
            outputnl();
            seeklablfield();
            output_text(it->second);
            seekcodefield();
            output_text("label");
            seekargsfield();
            output_text("far");
            outputnl();
        }
        seeklablfield();
        output_text(name);
        seekcodefield();
        output_text("ends");
        outputnl();
    }
}

}  // namespace dsx

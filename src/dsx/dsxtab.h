// The segment table: one entry per distinct segment value the program names,
// sorted by segment value; bounds, flags and the current segment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dsx/num.h"

namespace dsx {

using Segflg = std::uint16_t;
enum : Segflg {
    SEG_DATA = 0x01,
    SEG_STACK = 0x02,
    SEG_CODE = 0x04,
    SEG_UNKNOWN = 0x08,
    SEG_START = 0x10,
    SEG_COM = 0x20,
    SEG_START_OUT_OF_FILE = 0x40,
    SEG_END_OUT_OF_FILE = 0x80,
};

struct Segtab {
    Segflg flg = 0;
    num start;                 // segment value : offset of the first byte
    std::uint16_t end = 0;     // offset of the last byte
    std::uint16_t top = 0;     // last offset of the paragraph holding end + 1
    std::uint16_t infile = 0;  // one past the last offset from the file; 0 beyond it
};

struct SegInfo {
    std::uint16_t max = 0;
    std::uint16_t total = 0;
    std::size_t next = 0;  // cursor of the pass walk
};

struct curseg {
    Segtab s;
    std::uint16_t oldend = 0;
    std::uint16_t change = 0;
};

extern std::vector<Segtab> segtab;
extern SegInfo seginfo;
extern curseg cur_seg;

void dsxtab_reset();
// Allocates the table (from locinit).
void seginit(unsigned max);
Segtab* segdef(std::uint16_t seg, Segflg flags);
Segtab* segfind(std::uint16_t seg);
std::uint16_t segfind1(std::uint16_t seg);
int segsettyp(std::uint16_t seg, Segflg flags);
std::uint16_t segcurr();
void segfindbounds();
void segfillgaps();
std::string segmentname(std::uint16_t seg);
// A relocated segment value as the listing writes it: the segment's name, or
// the number for a value that names no segment (one below the load image).
std::string segvaluename(std::uint16_t seg);

// The current segment (changes stay in cur_seg until segclose).
std::uint16_t cur_seg_get_end();
void cur_seg_set_end(std::uint16_t end);
std::uint16_t cur_seg_stretch();
std::uint16_t SegmentNmbr();

std::uint16_t seg_top(std::uint16_t seg);
// The last offset up to which a variable may extend the segment: its top, or
// the byte before the next segment's frame when that begins sooner (memory
// a program uses past its data, such as a heap over the next segment, is not
// the data segment's to list).
std::uint16_t seg_var_top(std::uint16_t seg);
void seg_set_end(std::uint16_t seg, std::uint16_t end);
std::uint32_t SegSize(std::uint16_t seg);
std::uint16_t SegEnd(std::uint16_t seg);
int IsDataSeg(std::uint16_t seg);
std::uint16_t normptr(std::uint16_t seg, num addr, std::uint16_t max);

// The pass walk.
Segflg seggetnext();
void segopen();
void segclose();
void segoutall();
void seg_out_start(std::uint16_t seg, std::uint16_t start, Segflg flags);
void seg_out_end(std::uint16_t seg, std::uint16_t end);
void segfindstarts();
// Far targets that lie outside the program's image (the ROM BIOS, a segment
// value beyond the file): segatdef notes seg:off with the name the listing
// uses when no segment of the image lists it; segoutat writes, at the
// listing's end, a segment "at" each such frame defining those names, so that
// an assembler builds the same far pointers.
void segatdef(std::uint16_t seg, std::uint16_t off, const std::string& name);
void segoutat();
void segDataDef();
void segvarpass();

extern std::uint16_t MAX_SEG;

}  // namespace dsx

// The executable image loader and the byte readers. The image is loaded, as
// DOS would load it, into a simulated real-mode address space; every address
// the disassembler handles is a segment:offset of that space.
#pragma once

#include <cstdint>
#include <cstdio>

#include "dsx/dsxtab.h"
#include "dsx/loc.h"
#include "dsx/num.h"

namespace dsx {

// The simulated address space covers every segment:offset pair (FFFF:FFFF is
// linear 0x10FFEF), so no address computed from 16-bit parts lies outside it.
constexpr std::uint32_t kSpaceSize = 0x110000;
// The first paragraph handed out by alloc: the image's block. A COM image's
// program segment prefix is then segment 0x1000, an EXE's load segment 0x1010.
constexpr std::uint16_t kFirstAllocPara = 0x1010;

// The MZ header, first 28 bytes of the file.
struct exehead {
    std::uint16_t magic, lastpage, fsize, resize, hsize, minpara, maxpara, ss, sp, sizef, ip, cs,
        retab, noverlay;
};
constexpr std::uint16_t kMzMagic = 0x5A4D;
constexpr unsigned kExeHeadSize = 28;
constexpr std::uint32_t kMaxComLen = 0xFEFA;  // 64 KB less the prefix and 6 bytes

extern std::FILE* fpin;
extern num start_addr;
extern num end_addr;
extern std::uint32_t filelen;
extern std::uint32_t maxfilelen;
extern std::uint16_t psp_seg;
extern std::uint16_t stack_seg;
extern num cur_addr;

void file_reset();

void readfile();
int readexefile();
void readcomfile();

num getStartAddr();
num getLastAddr();
// The last byte of the image the header gives: getLastAddr, unless the file
// ends inside its last page.
num getImageLastAddr();
num lastAddrNeaded();
std::uint16_t getpspseg();
std::uint16_t getstackseg();
std::uint16_t ipseek(std::uint16_t off, int mode);
// ipseek to `off`; on the last pass also the origin line of the listing.
void do_org(std::uint16_t off);

// The decoder's byte reader: location and end-of-segment checks. A check
// that fails abandons the instruction: the reader records the recovery code
// and the address of the byte it could not read, and from then on every read
// gives 0 and leaves cur_addr where it is, so that the decoder runs out
// without unwinding; take_read_fault hands the code over and puts cur_addr
// back to that address. Inline below for a byte that passes every check at
// once; the checks one by one in getopcode_checked.
inline std::uint8_t getopcode();
std::uint8_t getopcode_checked();
// With the end-of-segment check only.
std::uint8_t GetByte1();
std::uint16_t GetWord1();
struct ReadFault {
    int code = 0;  // a recovery code; 0 while every read went through
    num at;        // the byte that could not be read
};
extern ReadFault read_fault;
inline bool read_faulted() { return read_fault.code != 0; }
// The recovery code of the instruction's failed read (0 for none), which
// ends the fault; cur_addr is back at the failed byte.
int take_read_fault();
// Without any check.
std::uint8_t GetByte();
std::uint16_t GetWord();
// At an arbitrary address, cur_addr unmoved; 0 past offset 0xFFFF.
inline std::uint8_t readbyte(std::uint16_t seg, std::uint16_t off);
std::uint16_t readword(std::uint16_t seg, std::uint16_t off);
std::uint32_t readdword(std::uint16_t seg, std::uint16_t off);

// Memory of the simulated space. alloc returns segment:0 of a fresh block
// (over-allocated by 16 bytes); c_alloc clears it.
num alloc(std::uint32_t bytes);
num c_alloc(std::uint32_t count, std::uint32_t size);
// Direct access to the space for the loader and the tests.
extern std::uint8_t* space;  // kSpaceSize bytes
inline std::uint8_t* mem_at(num addr) { return space + addr.linear(); }
// Defined here: the scans of the pass loop read most bytes through it.
inline std::uint8_t readbyte(std::uint16_t seg, std::uint16_t off) {
    return off == 0xFFFF ? 0 : *mem_at(num::make(seg, off));
}
void mem_write_word(num addr, std::uint16_t value);

// No fault so far, no location at the byte (whatever the next location's
// kind), and the byte inside the segment's file bytes: nothing for the
// checks to do.
inline std::uint8_t getopcode() {
    if (read_fault.code == 0 && cur_addr != locnext.p && cur_addr.off() < cur_seg.s.infile) {
        const std::uint8_t b = *mem_at(cur_addr);
        ++cur_addr.ul;  // the offset is below infile: no carry into the segment
        return b;
    }
    return getopcode_checked();
}

}  // namespace dsx

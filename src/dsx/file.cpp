// The executable image loader: reads an MZ or COM file into the simulated
// address space as DOS would, applies the EXE relocations, creates the first
// segment, label and procedure entries, and offers the byte readers through
// which the decoder and the data printer take their bytes.
#include "dsx/file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <sys/mman.h>

#include "common/hostfile.h"
#include "common/msgfmt.h"
#include "common/status.h"
#include "dsx/codloc.h"
#include "dsx/dsxscr.h"
#include "dsx/dsxtab.h"
#include "dsx/exepack.h"
#include "dsx/loc.h"
#include "dsx/main.h"
#include "dsx/output.h"
#include "dsx/pass.h"
#include "dsx/reloc.h"

namespace dsx {

namespace {

// A zeroed space, mapped from the host, whose pages are zero already: none
// is touched before the program uses it. It is mapped rather than taken from
// calloc: freeing a block that large makes malloc raise the size from which
// it maps blocks of its own, and the space of the next run and the blocks
// after it would then come from the heap, cleared page by page.
std::uint8_t* new_space() {
    void* p = mmap(nullptr, kSpaceSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<std::uint8_t*>(p);
}

}  // namespace

std::uint8_t* space = new_space();

std::FILE* fpin = nullptr;
num start_addr;
num end_addr;
std::uint32_t filelen = 0;
std::uint32_t maxfilelen = 0;
std::uint16_t psp_seg = 0;
std::uint16_t stack_seg = 0;
num cur_addr;

namespace {

std::uint32_t next_para = kFirstAllocPara;  // first free paragraph for alloc

void close_input() {
    if (fpin) std::fclose(fpin);
    fpin = nullptr;
}

void open_input() {
    fpin = kv::open_existing(options.fname, "rb");
    if (!fpin) fatal_1(0, "Can't open '%s'", options.fname);
}

// A word of the space at any address, the offset wrapping inside its segment.
std::uint16_t readword_any(num at) {
    const num hi = num::make(at.seg(), static_cast<std::uint16_t>(at.off() + 1));
    return static_cast<std::uint16_t>(*mem_at(at) | (*mem_at(hi) << 8));
}

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

exehead parse_exehead(const std::uint8_t* b) {
    exehead h{};
    std::uint16_t* fields[] = {&h.magic, &h.lastpage, &h.fsize, &h.resize, &h.hsize, &h.minpara, &h.maxpara,
                               &h.ss,    &h.sp,       &h.sizef, &h.ip,     &h.cs,    &h.retab,   &h.noverlay};
    for (int i = 0; i < 14; ++i) *fields[i] = le16(b + 2 * i);
    return h;
}

// Reads `len` bytes of the input into the space at `at`; returns the count read.
std::uint32_t farread(num at, std::uint32_t len) {
    return static_cast<std::uint32_t>(std::fread(mem_at(at), 1, len, fpin));
}

// The image length the header gives; not positive for a header that
// describes no image at all.
long long exe_image_len(const exehead& h) {
    const long long last = h.lastpage ? h.lastpage : 512;
    return (static_cast<long long>(h.fsize) - 1) * 512 + last - static_cast<long long>(h.hsize) * 16;
}

// Memory the program needs from start_addr on, clamped to the space.
std::uint32_t clamp_to_space(num from, unsigned long long bytes) {
    const unsigned long long room = kSpaceSize - from.linear();
    return static_cast<std::uint32_t>(std::min(bytes, room));
}

void readexecode(const exehead& h) {
    const long offset = static_cast<long>(h.hsize) * 16;
    if (std::fseek(fpin, offset, SEEK_SET) != 0) fatal(0, "Can't seek(%ld) exe code in '%s'", offset, options.fname);
    start_addr = cur_addr = alloc(filelen);
    const std::uint32_t got = farread(start_addr, filelen);
    // DOS loads a file that ends inside the header's last page: the bytes
    // missing lie beyond the file, like the memory the program asks for.
    // A shortfall of a whole page or more is not such a file.
    if (got != filelen && (filelen - got >= 512 || got == 0))
        fatal(0, "Read error from '%s' (%ld != %ld)", options.fname, long{got}, long{filelen});
    if (got != filelen)
        kv::Msg_print("MESSAGE : ", kv::format_message("'%s' ends %ld bytes before its image length; loaded as DOS loads it",
                                                       options.fname, long{filelen - got}));
    end_addr = normalize(start_addr.linear() + got - 1);
}

// Defines the stack segment of the header, ending at the initial SP.
void define_stack_seg(const exehead& h, std::uint16_t load_seg) {
    if (h.sp == 0) return;
    Segtab* s = segdef(static_cast<std::uint16_t>(h.ss + load_seg), SEG_STACK);
    s->end = h.sp >= 0xFFFA ? 0xFFFA : static_cast<std::uint16_t>(h.sp - 1);
}

// Enters one relocated word (segment relative to the load segment) into
// the table and relocates it.
void relocate(std::uint16_t off, std::uint16_t seg, std::uint16_t load_seg) {
    const num at = num::make(static_cast<std::uint16_t>(seg + load_seg), off);
    relocdef(at.off(), at.seg());
    const std::uint16_t value = static_cast<std::uint16_t>(readword_any(at) + load_seg);
    mem_write_word(at, value);
    // A value below the load image (a frame the program computes from,
    // such as the PSP's or a negative one) names no segment of the image.
    if (value >= load_seg) segdef(value, SEG_UNKNOWN);
}

// The header's relocation table, or the unpacked program's when there is one.
void get_seg_reloc(const exehead& h, std::uint16_t load_seg, const std::vector<ExepackReloc>* unpacked) {
    if (!load_seg) fatal(0, "At %d '%s': Start_seg not defined ", __LINE__, __FILE_NAME__);
    relocinit(unpacked ? static_cast<unsigned>(unpacked->size()) : h.resize);
    if (unpacked) {
        for (const ExepackReloc& r : *unpacked) relocate(r.off, r.seg, load_seg);
        return;
    }
    if (std::fseek(fpin, h.retab, SEEK_SET) != 0) fatal(0, "Can't seek to %d in '%s'", h.retab, options.fname);
    for (unsigned i = 0; i < h.resize; ++i) {
        std::uint8_t e[4];
        if (std::fread(e, 1, 4, fpin) != 4) fatal(0, "Error reading relocation table (%d)", i);
        relocate(le16(e), le16(e + 2), load_seg);
    }
}

}  // namespace

void file_reset() {
    close_input();
    start_addr = end_addr = cur_addr = num{};
    filelen = maxfilelen = 0;
    psp_seg = stack_seg = 0;
    read_fault = ReadFault{};
    munmap(space, kSpaceSize);
    space = new_space();
    next_para = kFirstAllocPara;
}

void readfile() {
    if (options.ftype == FT_EXE && readexefile() == -1) options.ftype = FT_COM;
    if (options.ftype == FT_COM)
        readcomfile();
    else if (options.ftype != FT_EXE)
        fatal_1(0, "Not legal file type '%s'", options.fname);
}

int readexefile() {
    open_input();
    std::uint8_t raw[kExeHeadSize] = {};
    const std::size_t got = std::fread(raw, 1, kExeHeadSize, fpin);
    // A file too short for a header is still a COM image unless it says "MZ".
    if (got != kExeHeadSize && got >= 2 && le16(raw) == kMzMagic) fatal(0, "Can't read header");
    exehead h = parse_exehead(raw);
    if (h.magic != kMzMagic) {
        warn(0, "Wrong magic number: %Np. Assume .COM file.", h.magic);
        close_input();
        return -1;
    }
    locinit(options.nlabels, options.nprocs, options.nsegs);
    const long long len = exe_image_len(h);
    if (len <= 0) fatal(0, "Can't read header");
    filelen = static_cast<std::uint32_t>(len);
    readexecode(h);
    // A packed program's memory is the packed image's with its extra
    // paragraphs, at least the unpacked image.
    const std::uint32_t packed_len = filelen;
    std::vector<ExepackReloc> unpacked_relocs;
    const bool unpacked = !options.keep_packed && exepack_load(h, unpacked_relocs);
    const std::uint16_t load_seg = start_addr.seg();
    maxfilelen = clamp_to_space(
        start_addr, std::max<unsigned long long>(filelen, packed_len + static_cast<unsigned long long>(h.minpara) * 16));
    const std::uint16_t cs = static_cast<std::uint16_t>(h.cs + load_seg);
    segdef(cs, SEG_START | SEG_CODE);
    define_stack_seg(h, load_seg);
    get_seg_reloc(h, load_seg, unpacked ? &unpacked_relocs : nullptr);
    segfindbounds();
    segfillgaps();
    psp_seg = static_cast<std::uint16_t>(load_seg - 0x10);
    stack_seg = static_cast<std::uint16_t>(h.ss + load_seg);
    locentry(cs, h.ip);
    close_input();
    return 0;
}

void readcomfile() {
    options.nsegs = 1;
    locinit(options.nlabels, options.nprocs, options.nsegs);
    open_input();
    std::fseek(fpin, 0, SEEK_END);
    const long size = std::ftell(fpin);
    std::fseek(fpin, 0, SEEK_SET);
    if (size < 0 || static_cast<unsigned long>(size) > kMaxComLen) fatal_1(0, "COM file '%s' too long", options.fname);
    filelen = maxfilelen = static_cast<std::uint32_t>(size);
    const num block = alloc(filelen);
    const std::uint16_t seg = static_cast<std::uint16_t>(block.seg() - 0x10);
    start_addr = num::make(seg, 0x100);
    end_addr = normalize(start_addr.linear() + filelen - 1);
    if (farread(start_addr, filelen) != filelen) fatal(0, "Read error from '%s'", options.fname);
    Segtab* s = segdef(seg, SEG_COM | SEG_START | SEG_CODE);
    s->start.set_off(0);
    s->end = s->top = static_cast<std::uint16_t>(filelen + 0xFF);
    s->infile = static_cast<std::uint16_t>(filelen + 0x100);
    locentry(start_addr.seg(), start_addr.off());
    psp_seg = stack_seg = seg;
    close_input();
}

num getStartAddr() { return start_addr; }
num getLastAddr() { return end_addr; }
num getImageLastAddr() { return normalize(start_addr.linear() + filelen - 1); }

num lastAddrNeaded() {
    return num::make(static_cast<std::uint16_t>(start_addr.seg() + maxfilelen / 16),
                     static_cast<std::uint16_t>(maxfilelen % 16));
}

std::uint16_t getpspseg() { return psp_seg; }
std::uint16_t getstackseg() { return stack_seg; }

std::uint16_t ipseek(std::uint16_t off, int mode) {
    if (mode == 0) cur_addr.set_off(off);
    if (mode == 2) cur_addr.set_off(static_cast<std::uint16_t>(cur_seg.s.end + off));
    return cur_addr.off();
}

void do_org(std::uint16_t off) {
    ipseek(off, 0);
    if (is_last_pass()) outputorg(off);
}

namespace {

void fault(int code) {
    read_fault.code = code;
    read_fault.at = cur_addr;
}

// The end-of-segment check of the decoder's readers; false when it failed.
bool check_seg_end() {
    if (cur_addr.off() < cur_seg.s.infile) return true;
    fault(cur_seg.s.infile <= cur_seg.s.end ? RC_OUT_OF_FILE : RC_SEG_END);
    return false;
}

// A known location inside the instruction: the instruction loses to a
// location of higher status (or equal, on pass 1); otherwise the location is
// passed over. False when the instruction lost.
bool check_location() {
    if (locnext.typ == LOC_NONE || cur_addr != locnext.p) return true;
    if (code_status < locnext.stat || (options.pass == 1 && code_status == locnext.stat)) {
        fault(RC_LOC_INSIDE);
        return false;
    }
    // Every location at this address is passed over (a label and a procedure
    // may share it): none is left behind the walk.
    const num at = locnext.p;
    while (locnext.typ != LOC_NONE && locnext.p == at) locgetnext(1);
    return true;
}

}  // namespace

ReadFault read_fault;

int take_read_fault() {
    const int code = read_fault.code;
    if (code) cur_addr = read_fault.at;
    read_fault = ReadFault{};
    return code;
}

std::uint8_t getopcode_checked() {
    if (read_faulted() || !check_location() || !check_seg_end()) return 0;
    return GetByte();
}

std::uint8_t GetByte1() {
    if (read_faulted() || !check_seg_end()) return 0;
    return GetByte();
}

std::uint16_t GetWord1() {
    const std::uint8_t lo = GetByte1();
    return static_cast<std::uint16_t>(lo | (GetByte1() << 8));
}

std::uint8_t GetByte() {
    const std::uint8_t b = *mem_at(cur_addr);
    cur_addr.set_off(static_cast<std::uint16_t>(cur_addr.off() + 1));
    return b;
}

std::uint16_t GetWord() {
    const std::uint8_t lo = GetByte();
    return static_cast<std::uint16_t>(lo | (GetByte() << 8));
}

std::uint16_t readword(std::uint16_t seg, std::uint16_t off) {
    return off == 0xFFFF ? 0 : readword_any(num::make(seg, off));
}

std::uint32_t readdword(std::uint16_t seg, std::uint16_t off) {
    if (off >= 0xFFFD) return 0;
    return readword(seg, off) | (static_cast<std::uint32_t>(readword(seg, static_cast<std::uint16_t>(off + 2))) << 16);
}

num alloc(std::uint32_t bytes) {
    const unsigned long long paras = (static_cast<unsigned long long>(bytes) + 16 + 15) / 16;
    if (next_para + paras > kSpaceSize / 16 || next_para > 0xFFFF) fatal_1(0, "alloc(%ld) failed.", long{bytes});
    const num block = num::make(static_cast<std::uint16_t>(next_para), 0);
    next_para += static_cast<std::uint32_t>(paras);
    if (block.off() != 0) fatal(0, "Pointer not normalized at %d %s (%Fp)", __LINE__, __FILE_NAME__, block.ul);
    return block;
}

num c_alloc(std::uint32_t count, std::uint32_t size) {
    const unsigned long long bytes = static_cast<unsigned long long>(count) * size;
    if (bytes > kSpaceSize) fatal_1(0, "c_alloc(%ld,%ld) failed.", long{count}, long{size});
    const num block = alloc(static_cast<std::uint32_t>(bytes));
    std::memset(mem_at(block), 0, static_cast<std::size_t>(bytes));
    return block;
}

void mem_write_word(num addr, std::uint16_t value) {
    *mem_at(addr) = static_cast<std::uint8_t>(value);
    *mem_at(num::make(addr.seg(), static_cast<std::uint16_t>(addr.off() + 1))) = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace dsx

// Loading MZ and COM images: header fields, relocation, the first segment,
// label and procedure entries, and the byte readers.
#include <gtest/gtest.h>

#include "dsx/codloc.h"
#include "dsx/dsxtab.h"
#include "dsx/dsxtest.h"
#include "dsx/file.h"
#include "dsx/loc.h"
#include "dsx/output.h"
#include "common/hostexit.h"
#include "dsx/reloc.h"

namespace {

using dsx::num;
using kvtest::Bytes;
using kvtest::MzImage;
using kvtest::TempDir;

constexpr std::uint16_t kLoad = 0x1010;  // where the host places an EXE image

// Loads `bytes` saved as `name` (the command line, then the loader only,
// so that the tables are as loading leaves them); returns the exit status.
int load_file(const std::string& path) {
    dsx::dsx_reset();
    kv::console_open(kv::ConsoleKind::Memory, false);
    const std::string out = path + ".lst";
    const char* argv[] = {"dsx", "-o", out.c_str(), path.c_str()};
    try {
        dsx::getoptions(4, argv);
        dsx::readfile();
    } catch (const kv::ProgramExit& e) {
        dsx::output_close();
        return e.status;
    }
    dsx::output_close();
    return 0;
}

int load(const Bytes& bytes, const std::string& name = "prog.exe") {
    TempDir dir;
    kvtest::write_file(dir.file(name), bytes);
    return load_file(dir.file(name));
}

const dsx::Segtab& seg(std::uint16_t value) {
    const dsx::Segtab* s = dsx::segfind(value);
    EXPECT_NE(s, nullptr) << std::hex << value;
    static const dsx::Segtab none{};
    return s ? *s : none;
}

Bytes filled(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

TEST(DsxLoader, ImageLengthAndPlacement) {
    MzImage mz;
    mz.hsize = 2;
    mz.image = filled(1024 - 32);  // 1024 bytes in all: lastpage 0, two pages
    mz.ip = 5;
    ASSERT_EQ(load(kvtest::build_mz(mz)), 0);
    EXPECT_EQ(dsx::filelen, 992u);
    EXPECT_EQ(dsx::start_addr, num::make(kLoad, 0));
    EXPECT_EQ(dsx::end_addr, dsx::normalize(kLoad * 16u + 991));
    EXPECT_EQ(dsx::psp_seg, kLoad - 0x10);
    EXPECT_EQ(dsx::entrypoint, num::make(kLoad, 5));
    EXPECT_EQ(dsx::readbyte(kLoad, 0), mz.image[0]);
    EXPECT_EQ(dsx::readbyte(kLoad, 991), mz.image[991]);
    // The entry point: a start label and a START procedure of status 3.
    ASSERT_EQ(dsx::lbltab.size(), 2u);  // with the end marker
    EXPECT_EQ(dsx::lbltab[0].flg, dsx::LBL_START);
    EXPECT_EQ(dsx::lbltab[0].stat, 3);
    EXPECT_EQ(dsx::prctab[0].flg, dsx::PRC_START);
    EXPECT_EQ(dsx::prctab[1].n, dsx::kEndMarker);
    EXPECT_EQ(dsx::labelname(0), "start");
    EXPECT_EQ(dsx::procname(0), "proc_start");
}

TEST(DsxLoader, StackSegment) {
    struct Case {
        const char* name;
        std::uint16_t ss, sp;
        bool stack_entry;
        std::uint16_t end;
    } cases[] = {
        {"sp 0: no stack entry", 0x20, 0, false, 0},
        {"sp 0xFFFE ends at 0xFFFA", 0x20, 0xFFFE, true, 0xFFFA},
        {"sp 0x100 ends at 0xFF", 0x20, 0x100, true, 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MzImage mz;
        mz.image = filled(0x400);
        mz.ss = c.ss;
        mz.sp = c.sp;
        ASSERT_EQ(load(kvtest::build_mz(mz)), 0);
        const dsx::Segtab* s = dsx::segfind(kLoad + c.ss);
        ASSERT_EQ(s != nullptr, c.stack_entry);
        if (!s) continue;
        EXPECT_EQ(s->flg & dsx::SEG_STACK, dsx::SEG_STACK);
        EXPECT_EQ(s->end, c.end);
        EXPECT_EQ(dsx::stack_seg, kLoad + c.ss);
    }
}

TEST(DsxLoader, StackInTheStartSegment) {
    MzImage mz;
    mz.image = filled(0x200);
    mz.ss = 0;
    mz.sp = 0x180;
    ASSERT_EQ(load(kvtest::build_mz(mz)), 0);
    ASSERT_EQ(dsx::segtab.size(), 2u);
    EXPECT_EQ(dsx::segtab[0].flg, dsx::SEG_START | dsx::SEG_CODE);
    EXPECT_EQ(dsx::segtab[0].end, 0x17F);
    EXPECT_EQ(dsx::segtab[0].top, 0x18F);
    // The image bytes after the initial SP are held by a segment of their own.
    EXPECT_EQ(dsx::segtab[1].start.seg(), kLoad + 0x18);
    EXPECT_EQ(dsx::segtab[1].flg, dsx::SEG_UNKNOWN);
    EXPECT_EQ(dsx::segtab[1].end, 0x7F);
}

// Image bytes that no segment the program names holds get a segment in the
// frame of their first byte: text before the first segment, the rest of the
// image after a stack segment's initial SP.
TEST(DsxLoader, BytesOutsideEverySegmentGetTheirOwn) {
    MzImage mz;
    mz.image = filled(0x300);
    mz.cs = 2;  // 32 bytes of text before the code
    mz.ss = 0x10;
    mz.sp = 0x40;  // the stack segment ends at 0x13F, 0x1C0 image bytes later
    ASSERT_EQ(load(kvtest::build_mz(mz)), 0);
    ASSERT_EQ(dsx::segtab.size(), 4u);
    EXPECT_EQ(seg(kLoad).flg, dsx::SEG_UNKNOWN);
    EXPECT_EQ(seg(kLoad).end, 0x1F);
    EXPECT_EQ(seg(kLoad + 2).flg, dsx::SEG_START | dsx::SEG_CODE);
    EXPECT_EQ(seg(kLoad + 0x14).flg, dsx::SEG_UNKNOWN);
    EXPECT_EQ(seg(kLoad + 0x14).end, 0x2FF - 0x140);
}

TEST(DsxLoader, Relocations) {
    MzImage mz;
    mz.image = filled(0x300);
    // Words at 0x10 and 0x20 both name segment 0x10; the word at 0x30 names
    // the start segment; the entry for 0x40 is listed twice.
    auto put = [&](std::size_t at, std::uint16_t v) {
        mz.image[at] = static_cast<std::uint8_t>(v);
        mz.image[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put(0x10, 0x10);
    put(0x20, 0x10);
    put(0x30, 0x00);
    put(0x40, 0x20);
    mz.relocs = {{0x40, 0}, {0x20, 0}, {0x10, 0}, {0x30, 0}, {0x40, 0}};
    ASSERT_EQ(load(kvtest::build_mz(mz)), 0);
    // Sorted, each address once.
    ASSERT_EQ(dsx::relocinfo.total, 4);
    const std::uint16_t offs[] = {0x10, 0x20, 0x30, 0x40};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dsx::reloctab[i].addr, num::make(kLoad, offs[i]));
    EXPECT_NE(dsx::relocfind(kLoad, 0x20), nullptr);
    EXPECT_EQ(dsx::relocfind(kLoad, 0x22), nullptr);
    EXPECT_EQ(dsx::relocfind1(kLoad, 0x30), 2);
    EXPECT_EQ(dsx::relocfind1(kLoad, 0x31), 0xFFFF);
    // The words hold the relocated values; the twice-listed one is relocated twice.
    EXPECT_EQ(dsx::readword(kLoad, 0x10), kLoad + 0x10);
    EXPECT_EQ(dsx::readword(kLoad, 0x20), kLoad + 0x10);
    EXPECT_EQ(dsx::readword(kLoad, 0x30), kLoad);
    EXPECT_EQ(dsx::readword(kLoad, 0x40), 2 * kLoad + 0x20);
    // One entry per distinct value (the twice-relocated word names a segment
    // after each relocation); the start segment gets no UNKNOWN flag.
    ASSERT_EQ(dsx::segtab.size(), 4u);
    EXPECT_EQ(seg(kLoad).flg, dsx::SEG_START | dsx::SEG_CODE);
    EXPECT_EQ(seg(kLoad + 0x10).flg, dsx::SEG_UNKNOWN);
    EXPECT_EQ(seg(kLoad + 0x20).flg, dsx::SEG_UNKNOWN | dsx::SEG_END_OUT_OF_FILE);
    EXPECT_EQ(seg(2 * kLoad + 0x20).flg, dsx::SEG_UNKNOWN | dsx::SEG_START_OUT_OF_FILE | dsx::SEG_END_OUT_OF_FILE);
}

// A lookup finds an entry's table index by the address it names, whatever
// segment:offset pair names it: entries close together (in one word of the
// lookup's bit map) and far apart, entered in any order, and again after a
// later entry moved the ones above it.
TEST(DsxLoader, RelocationLookupGivesTheTableIndex) {
    dsx::dsx_reset();
    dsx::relocinit(16);
    const std::uint32_t linear[] = {0x20041, 0x10100, 0x2003F, 0x10101, 0x2FFF0, 0x10140, 0x20000};
    for (std::uint32_t at : linear) dsx::relocdef(static_cast<std::uint16_t>(at & 0xF), static_cast<std::uint16_t>(at >> 4));
    const auto check_all = [] {
        for (std::size_t i = 0; i < dsx::reloctab.size(); ++i) {
            const num at = dsx::reloctab[i].addr;
            SCOPED_TRACE(at.linear());
            EXPECT_EQ(dsx::relocfind1(at.seg(), at.off()), i);
            // The same byte through another frame.
            const std::uint16_t seg = static_cast<std::uint16_t>(at.seg() - 0x10);
            EXPECT_EQ(dsx::relocfind1(seg, static_cast<std::uint16_t>(at.off() + 0x100)), i);
            EXPECT_EQ(dsx::relocfind1(at.seg(), static_cast<std::uint16_t>(at.off() + 1)),
                      i + 1 < dsx::reloctab.size() && dsx::reloctab[i + 1].addr.linear() == at.linear() + 1 ? i + 1
                                                                                                      : 0xFFFF);
        }
    };
    ASSERT_EQ(dsx::reloctab.size(), std::size(linear));
    check_all();
    dsx::relocdef(0x8, 0x1000);  // below every other entry
    ASSERT_EQ(dsx::reloctab.front().addr.linear(), 0x10008u);
    check_all();
    EXPECT_EQ(dsx::relocfind1(0x1000, 0x9), 0xFFFF);
}

TEST(DsxLoader, SegmentBoundsAndNames) {
    MzImage mz;
    mz.image = filled(0x500);
    mz.minpara = 0x100;
    auto put = [&](std::size_t at, std::uint16_t v) {
        mz.image[at] = static_cast<std::uint8_t>(v);
        mz.image[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put(0x00, 0x20);  // inside the image
    put(0x02, 0x48);  // starts inside, the image ends at paragraph 0x50
    put(0x04, 0x60);  // beyond the image, within the memory needed
    mz.relocs = {{0, 0}, {2, 0}, {4, 0}};
    ASSERT_EQ(load(kvtest::build_mz(mz)), 0);
    ASSERT_EQ(dsx::segtab.size(), 4u);
    EXPECT_EQ(seg(kLoad).end, 0x1FF);
    EXPECT_EQ(seg(kLoad).infile, 0x200);
    EXPECT_EQ(seg(kLoad).top, 0x20F);
    EXPECT_EQ(seg(kLoad + 0x20).end, 0x27F);
    const auto& mid = seg(kLoad + 0x48);
    EXPECT_EQ(mid.end, 0x17F);
    EXPECT_EQ(mid.infile, 0x80);
    EXPECT_EQ(mid.flg & dsx::SEG_END_OUT_OF_FILE, dsx::SEG_END_OUT_OF_FILE);
    const auto& beyond = seg(kLoad + 0x60);
    EXPECT_EQ(beyond.infile, 0);
    EXPECT_EQ(beyond.flg & (dsx::SEG_START_OUT_OF_FILE | dsx::SEG_END_OUT_OF_FILE),
              dsx::SEG_START_OUT_OF_FILE | dsx::SEG_END_OUT_OF_FILE);
    // Memory needed ends at paragraph 0x50 + 0x100; the last segment ends there.
    EXPECT_EQ(beyond.end, (0x150 - 0x60) * 16);
    EXPECT_EQ(dsx::segmentname(kLoad), "CODE_SEG_1");
    EXPECT_EQ(dsx::segmentname(kLoad + 0x20), "SEG_2");
    EXPECT_EQ(dsx::segmentname(kLoad + 0x60), "SEG_4");
    EXPECT_EQ(dsx::segmentname(0x9999), "SEG_NOTFOUND");
}

TEST(DsxLoader, WrongMagicLoadsAsCom) {
    const Bytes code = kvtest::tiny_com();
    ASSERT_EQ(load(code, "notmz.exe"), 0);
    EXPECT_EQ(dsx::options.ftype, dsx::FT_COM);
    EXPECT_EQ(dsx::start_addr, num::make(0x1000, 0x100));
    EXPECT_EQ(dsx::readbyte(0x1000, 0x100), code[0]);
    EXPECT_EQ(kv::con_row_text(23, 2, 20), std::string(20, ' '));  // no notice shown
}

TEST(DsxLoader, ComFile) {
    const Bytes code = kvtest::tiny_com();
    ASSERT_EQ(load(code, "prog.com"), 0);
    EXPECT_EQ(dsx::start_addr, num::make(0x1000, 0x100));
    EXPECT_EQ(dsx::psp_seg, 0x1000);
    EXPECT_EQ(dsx::stack_seg, 0x1000);
    ASSERT_EQ(dsx::segtab.size(), 1u);
    const auto& s = dsx::segtab[0];
    EXPECT_EQ(s.flg, dsx::SEG_COM | dsx::SEG_START | dsx::SEG_CODE);
    EXPECT_EQ(s.end, 0x104);
    EXPECT_EQ(s.top, 0x104);
    EXPECT_EQ(s.infile, 0x105);
    EXPECT_EQ(dsx::entrypoint, num::make(0x1000, 0x100));
    EXPECT_EQ(dsx::segmentname(0x1000), "CODE_SEG_1");
    EXPECT_EQ(dsx::relocfind(0x1000, 0x100), nullptr);  // no table for a COM
}

TEST(DsxLoader, ComSizeLimit) {
    TempDir dir;
    kvtest::write_file(dir.file("max.com"), Bytes(65274, 0x90));
    kvtest::write_file(dir.file("big.com"), Bytes(65275, 0x90));
    EXPECT_EQ(load_file(dir.file("max.com")), 0);
    EXPECT_EQ(dsx::segtab[0].end, 0xFFF9);
    const auto r = kvtest::run_dsx({"-o", dir.file("b.lst"), dir.file("big.com")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(kv::con_row_text(23, 2, 76).find("FATAL ERROR: COM file '" + dir.file("big.com") + "' too long"), 0u);
}

TEST(DsxLoader, ReadersAtTheEndOfASegment) {
    ASSERT_EQ(load(kvtest::tiny_com(), "prog.com"), 0);
    *dsx::mem_at(num::make(0x1000, 0xFFFF)) = 0x12;
    *dsx::mem_at(num::make(0x1000, 0xFFFC)) = 0x34;
    EXPECT_EQ(dsx::readbyte(0x1000, 0xFFFF), 0);
    EXPECT_EQ(dsx::readword(0x1000, 0xFFFF), 0);
    EXPECT_EQ(dsx::readword(0x1000, 0xFFFE), 0x1200);
    EXPECT_EQ(dsx::readdword(0x1000, 0xFFFD), 0u);
    EXPECT_EQ(dsx::readdword(0x1000, 0xFFFC), 0x12000034u);
    EXPECT_EQ(dsx::readword(0x1000, 0x100), 0x00B8);
}

TEST(DsxLoader, FasmMultiSegmentProgram) {
    TempDir dir;
    const std::string exe = dir.file("multiseg.exe");
    if (!kvtest::assemble("KV_FASM", kvtest::read_text(kvtest::source_path("examples/multiseg.asm")), exe))
        GTEST_SKIP() << "fasm not available";
    ASSERT_EQ(load_file(exe), 0);
    // Code: main_seg at paragraph 0, helper_seg at 2, data_seg at 3; the
    // stack follows the image.
    EXPECT_EQ(dsx::entrypoint, num::make(kLoad, 0));
    ASSERT_EQ(dsx::segtab.size(), 4u);
    EXPECT_EQ(seg(kLoad).flg, dsx::SEG_START | dsx::SEG_CODE);
    EXPECT_EQ(seg(kLoad + 2).flg, dsx::SEG_UNKNOWN);
    EXPECT_EQ(seg(kLoad + 3).flg, dsx::SEG_UNKNOWN | dsx::SEG_END_OUT_OF_FILE);  // its tail is uninitialised
    const auto& stack = dsx::segtab[3];
    EXPECT_EQ(stack.flg & dsx::SEG_STACK, dsx::SEG_STACK);
    EXPECT_EQ(stack.end, 0x1FF);
    EXPECT_EQ(stack.infile, 0);
    // MOV AX,data_seg and the far call's segment word are relocated.
    EXPECT_EQ(dsx::readword(kLoad, 1), kLoad + 3);
    EXPECT_NE(dsx::relocfind(kLoad, 1), nullptr);
    EXPECT_EQ(dsx::readword(kLoad, 0x0B), kLoad + 2);
    // The far pointer in the data segment names helper_seg.
    EXPECT_EQ(dsx::readword(kLoad + 3, 0x1A), kLoad + 2);
    EXPECT_NE(dsx::relocfind(kLoad + 3, 0x1A), nullptr);
}

}  // namespace

// Small programs of ours, one for each kind of construct seen in real DOS
// programs that a listing must keep: each is listed, checked for names used
// and not defined, and (with KV_MASM) re-assembled to its own size.
#include <gtest/gtest.h>

#include "listing/listing_check.h"
#include "realworld/reassembly.h"

namespace {

using kvtest::Bytes;
using kvtest::TempDir;

struct Construct {
    const char* name;
    const char* file;                   // name of the program file
    Bytes (*program)();                 // its bytes
    std::vector<std::string> present;   // fragments of the ".ASM" listing
};

// Two segments: the first one's code runs four bytes past the paragraph at
// which the second one's frame begins (a byte-aligned segment after it).
Bytes overlapping_segments() {
    kvtest::MzImage mz;
    mz.image = {0x9A, 0x04, 0x00, 0x01, 0x00};  // call far 0001:0004 (relocated)
    mz.image.insert(mz.image.end(), 10, 0x90);
    mz.image.insert(mz.image.end(), {0xB8, 0x00, 0x4C, 0xCD, 0x21, 0xCB});  // exit; retf at 0001:0004
    mz.relocs = {{3, 0}};
    return kvtest::build_mz(mz);
}

// A far jump to the ROM BIOS and a far call to a segment beyond the file,
// then string moves with the plain repeat prefix.
Bytes far_targets_outside() {
    return kvtest::hex("B9 04 00 F3 A4 F3 AB 9A 00 00 00 90 EA 39 E7 00 F0");
}

// Code of low status walked into a procedure of the entry's status: a label
// that pass 1 found after the exit keeps itself referenced (je to itself),
// the run from the label it defines next ends in a call opcode whose operand
// bytes are the procedure's first instruction. The opcode byte is data.
Bytes cut_off_before_procedure() {
    return kvtest::hex("E8 0C 00 B8 00 4C CD 21 EB 00 74 FE 74 00 E8 F8 C3");
}

// A near jump 127 bytes forward: an assembler would shorten it by itself.
Bytes jump_127_forward() {
    Bytes b = kvtest::hex("E9 7F 00");
    b.insert(b.end(), 127, 0);
    const Bytes exit = kvtest::hex("B8 00 4C CD 21");
    b.insert(b.end(), exit.begin(), exit.end());
    return b;
}

// Text before the first segment the program names, and bytes after the
// stack segment's initial SP: each listed once, at its address.
Bytes bytes_outside_segments() {
    kvtest::MzImage mz;
    const std::string text = "Text before code";
    mz.image.assign(text.begin(), text.end());
    const Bytes code = kvtest::hex("B8 00 4C CD 21");
    mz.image.insert(mz.image.end(), code.begin(), code.end());
    mz.image.resize(0x40, 0x55);
    mz.cs = 1;
    mz.ss = 2;
    mz.sp = 0x10;
    return kvtest::build_mz(mz);
}

// A data segment whose program writes past its end, over the next segment
// (a heap where the start-up code was): the variable found there stays out
// of the data segment, and the entry point in the next one keeps its name.
Bytes write_past_data_segment() {
    kvtest::MzImage mz;
    const std::string text = "Data segment....";
    mz.image.assign(text.begin(), text.end());
    // mov ax,DATA; mov ds,ax; mov bx,10h; mov [bx],ax; exit
    const Bytes code = kvtest::hex("B8 00 00 8E D8 BB 10 00 89 07 B8 00 4C CD 21");
    mz.image.insert(mz.image.end(), code.begin(), code.end());
    mz.relocs = {{0x11, 0}};
    mz.cs = 1;
    return kvtest::build_mz(mz);
}

// A relocated word whose value lies below the load image (256 paragraphs
// before it), loaded into DS.
Bytes frame_below_image() {
    kvtest::MzImage mz;
    mz.image = kvtest::hex("B8 00 FF 8E D8 A0 00 00 B8 00 4C CD 21");
    mz.relocs = {{1, 0}};
    return kvtest::build_mz(mz);
}

// The entry point inside an instruction of a procedure that the entry calls
// (its first bytes are the immediate of that procedure's mov): the listing
// keeps the instruction, defines the entry's names relative to the segment's
// end, and does not list the segment a second time.
Bytes entry_inside_instruction() {
    kvtest::MzImage mz;
    mz.image = kvtest::hex("90 90 90 90 90 90 90 B8 EB 02 C3 CC E8 F8 FF B8 00 4C CD 21");
    mz.ip = 8;
    return kvtest::build_mz(mz);
}

const Construct kConstructs[] = {
    {"entry point inside an instruction", "entry.exe", entry_inside_instruction,
     {"\t\tmov\tAX,2EBh\r\n", "start\t\tequ\t$-0Ch\r\n"}},
    {"relocated frame below the image", "below.exe", frame_below_image, {"\t\tmov\tAX,0F10h"}},
    {"writes past a data segment", "heap.exe", write_past_data_segment, {"start:\t\t; N-Ref=0\r\n\t\tmov\tAX,"}},
    {"bytes cut off by a procedure", "cut.com", cut_off_before_procedure, {"loc_2:\t\t; N-Ref=1\r\n\r\n\t\tdb\t0E8h\r\n"}},
    {"near jump 127 bytes forward", "jmp127.com", jump_127_forward, {"\t\tjmp\tnear ptr loc_"}},
    {"bytes outside every segment", "outside.exe", bytes_outside_segments, {"'Text before code'"}},
    {"byte-aligned segment inside its frame", "seg.exe", overlapping_segments,
     {"CODE_SEG_2\tsegment byte public\r\n"}},
    {"far targets outside the image", "far.com", far_targets_outside,
     {"\t\trep\tmovsb", "\t\trep\tstosw", "segment at 0F000h\r\n\t\torg\t0E739h\r\n", "segment at 9000h\r\n"}},
};

void PrintTo(const Construct& c, std::ostream* os) { *os << c.name; }

class Constructs : public testing::TestWithParam<Construct> {};

TEST_P(Constructs, ListedOnceAndReassembled) {
    const Construct& c = GetParam();
    TempDir dir;
    const std::string prog = dir.file(c.file);
    kvtest::write_file(prog, c.program());
    const auto r = kvtest::run(kvtest::program_path("dsx"), {"-a", "-o", dir.file("out.asm"), prog});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = kvtest::read_text(dir.file("out.asm"));
    for (const auto& s : c.present) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    for (const auto& p : kvtest::asm_listing_problems(text)) ADD_FAILURE() << p;
    if (kvtest::masm_path().empty()) GTEST_SKIP() << "KV_MASM not set: not re-assembled";
    TempDir work;
    const auto re = kvtest::reassemble(prog, work);
    EXPECT_TRUE(re.assembled) << re.log;
    EXPECT_TRUE(re.same_size) << re.log;
}

INSTANTIATE_TEST_SUITE_P(Fidelity, Constructs, testing::ValuesIn(kConstructs),
                         [](const testing::TestParamInfo<Construct>& p) {
                             std::string n;
                             for (const char* s = p.param.name; *s; ++s) n += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
                             return n;
                         });

}  // namespace

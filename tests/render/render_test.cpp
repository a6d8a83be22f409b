// Instruction lines: byte strings decoded on the last pass and the exact
// listing lines written for them (line ends shown as "\n"; the file has
// CR LF). ".ASM" stops: code 16, operands 24, comment 48; ".LST" adds the
// address and bytes, and its stops are 56, 64 and 88.
#include <gtest/gtest.h>

#include <string>

#include "dsx/dsx.h"
#include "dsx/main.h"
#include "dsx/reloc.h"
#include "dsx/uasmtext.h"
#include "render_context.h"

namespace {

using namespace rendertest;

constexpr std::uint16_t kBoth = 0;  // the same text with asm_ver 500 and 400

struct LineCase {
    const char* bytes;
    std::uint16_t asm_ver;
    const char* text;
};

std::string join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += (s.empty() ? "" : "\n") + l;
    return s;
}

std::string asm_text(const char* bytes, std::uint16_t ver, const Adjust& adjust = {}) {
    return join(render(hex(bytes), ver, dsx::OUT_ASM, adjust));
}

const LineCase kAsmLines[] = {
    // Registers, immediates and the character comment of byte immediates.
    {"B8 05 00", kBoth, "\t\tmov\tAX,5"},
    {"B0 41", kBoth, "\t\tmov\tAL,41h\t\t\t; 'A'"},
    {"B8 41 00", kBoth, "\t\tmov\tAX,41h"},
    {"A8 41", kBoth, "\t\ttest\tAL,41h\t\t\t; 'A'"},
    {"80 3F 7E", kBoth, "\t\tcmp\tByte Ptr [BX],7Eh\t; '~'"},
    {"80 3F 20", kBoth, "\t\tcmp\tByte Ptr [BX],20h\t; ' '"},
    {"80 3F 7F", kBoth, "\t\tcmp\tByte Ptr [BX],7Fh"},
    {"80 3F 1F", kBoth, "\t\tcmp\tByte Ptr [BX],1Fh"},
    {"C6 06 34 00 41", kBoth, "\t\tmov\tByte Ptr DS:[ 34h ],41h\t; 'A'"},
    {"91", kBoth, "\t\txchg\tCX,AX"},
    {"8C D8", kBoth, "\t\tmov\tAX,DS"},
    {"0E", kBoth, "\t\tpush\tCS"},
    {"FE C0", kBoth, "\t\tinc\tAL"},
    {"D1 E0", kBoth, "\t\tshl\tAX,1\t\t\t; Shift left"},
    {"D2 3F", kBoth, "\t\tsar\tByte Ptr [BX],CL\t; Shift right ( fill sign )"},
    // Memory operands.
    {"8B 46 FC", kBoth, "\t\tmov\tAX,Word Ptr [BP-4]"},
    {"26 8B 07", kBoth, "\t\tmov\tAX,Word Ptr ES:[BX]"},
    {"2E 8B 07", kBoth, "\t\tmov\tAX,Word Ptr CS:[BX]"},
    {"8A 06 34 00", kBoth, "\t\tmov\tAL,Byte Ptr DS:[ 34h ]\n\t\tnop\t\t\t\t; 1 Fixup"},
    {"8B 02", kBoth, "\t\tmov\tAX,Word Ptr [BP+SI]"},
    {"8B 41 FF", kBoth, "\t\tmov\tAX,Word Ptr [BX+DI-1]"},
    {"88 60 7F", kBoth, "\t\tmov\tByte Ptr [BX+SI+7Fh],AH"},
    {"8B 46 00", kBoth, "\t\tmov\tAX,Word Ptr [BP+0]"},
    {"8B 86 00 01", kBoth, "\t\tmov\tAX,Word Ptr [BP+100h]"},
    {"8B 86 00 80", kBoth, "\t\tmov\tAX,Word Ptr [BP-8000h]"},
    {"8B 87 80 00", kBoth, "\t\tmov\tAX,Word Ptr [BX+80h]"},
    {"8B 87 F0 FF", kBoth, "\t\tmov\tAX,Word Ptr [BX+0FFF0h]"},
    {"C4 1E 34 12", kBoth, "\t\tles\tBX,Dword Ptr DS:[ 1234h ]\t; Load FAR ptr"},
    {"FF 1F", kBoth, "\t\tcall\tDword Ptr [BX]"},
    {"26 AC", kBoth, "\t\tlods\tByte Ptr ES:[SI]"},
    // Immediates in the long form, and the fixup lines.
    {"83 C3 FE", kBoth, "\t\tadd\tBX,-2"},
    {"81 C3 FE FF", kBoth, "\t\tadd\tBX,-2\n\t\tnop\t\t\t\t; 1 Fixup"},
    {"81 C3 05 00", kBoth, "\t\tadd\tBX,+5\n\t\tnop\t\t\t\t; 1 Fixup"},
    {"81 C3 00 10", kBoth, "\t\tadd\tBX,1000h"},
    {"81 C0 00 10", kBoth, "\t\tadd\tAX,1000h\n\t\tnop\t\t\t\t; 1 Fixup"},
    {"FF C0", kBoth, "\t\tinc\tAX\n\t\tnop\t\t\t\t; 1 Fixup"},
    // A prefix naming the default segment is dropped by the assembler.
    {"3E 8B 07", kBoth, "\t\tmov\tAX,Word Ptr DS:[BX]\n\t\tnop\t\t\t\t; 1 Fixup"},
    {"36 8B 46 FC", kBoth, "\t\tmov\tAX,Word Ptr SS:[BP-4]\n\t\tnop\t\t\t\t; 1 Fixup"},
    {"3E A0 34 00", kBoth, "\t\tmov\tAL,Byte Ptr DS:[ 34h ]\n\t\tnop\t\t\t\t; 1 Fixup"},
    {"3E 8B 06 34 00", kBoth, "\t\tmov\tAX,Word Ptr DS:[ 34h ]\n\t\tnop\t\t\t\t; 2 Fixups\n\t\tnop"},
    {"26 AA", kBoth, "\t\tstos\tByte Ptr ES:[DI]\n\t\tnop\t\t\t\t; 1 Fixup"},
    {"3E AD", kBoth, "\t\tlods\tWord Ptr DS:[SI]\n\t\tnop\t\t\t\t; 1 Fixup"},
    // A numeric displacement is assembled in its shortest form.
    {"8B 47 00", kBoth, "\t\tmov\tAX,Word Ptr [BX+0]\n\t\tnop\t\t\t\t; 1 Fixup"},
    {"8B 87 10 00", kBoth, "\t\tmov\tAX,Word Ptr [BX+10h]\n\t\tnop\t\t\t\t; 1 Fixup"},
    {"8B 87 00 00", kBoth, "\t\tmov\tAX,Word Ptr [BX+0]\n\t\tnop\t\t\t\t; 2 Fixups\n\t\tnop"},
    {"8B 86 10 00", kBoth, "\t\tmov\tAX,Word Ptr [BP+10h]\n\t\tnop\t\t\t\t; 1 Fixup"},
    // Code operands.
    {"E9 1D 00", kBoth, "\t\tjmp\tshort loc_1\n\t\tnop\t\t\t\t; 1 Fixup"},
    {"E9 FD 01", kBoth, "\t\tjmp\tloc_3"},
    {"EB 1E", kBoth, "\t\tjmp\tshort loc_1"},
    {"75 1E", kBoth, "\t\tjne\tloc_1\t\t\t; Jump if not equal ( != )"},
    {"74 FE", kBoth, "\t\tje\tstart\t\t\t; Jump if equal ( = )"},
    {"E2 2E", kBoth, "\t\tloop\tloop_loc_2\t\t; Loop if CX > 0"},
    {"E8 3D 00", kBoth, "\t\tcall\tnear ptr proc_1"},
    {"9A 40 01 10 10", kBoth, "\t\tcall\tfar ptr proc_1"},
    {"EA 20 01 10 10", kBoth, "\t\tjmp\tfar ptr loc_1"},
    // Returns by assembler version.
    {"C3", 500, "\t\tretn"},
    {"C3", 401, "\t\tretn"},
    {"C3", 400, "\t\tret"},
    {"CB", 500, "\t\tretf\t\t\t\t; Return FAR"},
    {"CB", 400, "\t\tret\t\t\t\t; Return FAR"},
    {"C2 04 00", 500, "\t\tretn\t4"},
    {"C2 04 00", 300, "\t\tret\t4"},
    {"CA 06 00", 400, "\t\tret\t6\t\t\t; Return FAR"},
    // Repeat prefixes: the prefix's comment, then the instruction's on a
    // line of its own, or the prefix's again when it has none.
    // F3 before movs, lods and stos is the plain "rep"; F2 there keeps its
    // name (its byte) and repeats the same way; both prefixes test ZF only
    // before cmps and scas.
    {"F3 A4", kBoth, "\t\trep\tmovsb\t\t\t; Repeat CX times\n\t\t\t\t\t\t; Move byte from DS:SI to ES:DI"},
    {"F3 AB", kBoth, "\t\trep\tstosw\t\t\t; Repeat CX times\n\t\t\t\t\t\t; Store AX at ES:DI"},
    {"F3 26 AC", kBoth,
     "\t\trep\tlods\tByte Ptr ES:[SI]\t; Repeat CX times\n\t\t\t\t\t\t; Repeat CX times"},
    {"F2 A5", kBoth, "\t\trepnz\tmovsw\t\t\t; Repeat CX times\n\t\t\t\t\t\t; Move word from DS:SI to ES:DI"},
    {"F3 A6", kBoth, "\t\trepz\tcmpsb\t\t\t; Repeat if ZF = 1, CX > 0\n\t\t\t\t\t\t; Cmp byte at DS:SI to ES:DI"},
    {"F2 AE", kBoth, "\t\trepnz\tscasb\t\t\t; Repeat if ZF = 0, CX > 0\n\t\t\t\t\t\t; Repeat if ZF = 0, CX > 0"},
    // Comments that depend on the size or the port.
    {"F6 E3", kBoth, "\t\tmul\tBL\t\t\t; AX = AL * data"},
    {"F7 E3", kBoth, "\t\tmul\tBX\t\t\t; DX_AX = AX * data"},
    {"F6 EB", kBoth, "\t\timul\tBL\t\t\t; AX = AL * data, signed"},
    {"F6 F3", kBoth, "\t\tdiv\tBL\t\t\t; AL=AX/data AH=AX%data"},
    {"F7 F3", kBoth, "\t\tdiv\tBX\t\t\t; AX=AX_DX/data DX=AX_DX%data"},
    {"F6 FB", kBoth, "\t\tidiv\tBL\t\t\t; AL=AX/data AH=AX%data ,sgn"},
    {"F7 FB", kBoth, "\t\tidiv\tBX\t\t\t; AX=AX_DX/data DX=AX_DX%data, sgn"},
    {"EC", kBoth, "\t\tin\tAL,DX\t\t\t; Input to AX from port [DX]"},
    {"EF", kBoth, "\t\tout\tDX,AX\t\t\t; Output to port [DX] from AX"},
    {"E4 80", kBoth, "\t\tin\tAL,80h"},
    {"E6 41", kBoth, "\t\tout\t41h,AL\t\t\t; 'A'"},
    // Operand-less commands.
    {"90", kBoth, "\t\tnop\t\t\t\t; No operation"},
    {"F0", kBoth, "\t\tlock\t\t\t\t; Lock the bus"},
    {"D7", kBoth, "\t\txlat\t\t\t\t; AL = byte at [BX + AL]"},
    {"D4 0A", kBoth, "\t\taam\t\t\t\t; ASCII adjust for mult"},
    {"9C", kBoth, "\t\tpushf"},
    // The escape number comes first, as the assembler wants it.
    {"D9 2E 34 12", kBoth, "\t\tesc\t0Dh,Byte Ptr DS:[ 1234h ]"},
    {"DF E0", kBoth, "\t\tesc\t3Ch,AX"},
    {"26 D8 07", kBoth, "\t\tesc\t0,Byte Ptr ES:[BX]"},
    // An int has only the interrupt annotation's comment, none yet.
    {"CD 21", kBoth, "\t\tint\t21h"},
    {"CD 41", kBoth, "\t\tint\t41h"},
    {"CC", kBoth, "\t\tint\t3\t\t\t; Set breakpoint ( e.g., DEBUG )"},
};

TEST(InstructionLine, AsmFormat) {
    for (const LineCase& c : kAsmLines) {
        if (c.asm_ver == kBoth) {
            EXPECT_EQ(asm_text(c.bytes, 500), c.text) << c.bytes << " with asm_ver 500";
            EXPECT_EQ(asm_text(c.bytes, 400), c.text) << c.bytes << " with asm_ver 400";
        } else {
            EXPECT_EQ(asm_text(c.bytes, c.asm_ver), c.text) << c.bytes << " with asm_ver " << c.asm_ver;
        }
    }
}

const LineCase kLstLines[] = {
    {"B0 41", 500, "1010:0100 B0 41 \t\t\t\t\tmov\tAL,41h\t\t\t; 'A'"},
    {"8B 46 FC", 500, "1010:0100 8B 46 FC \t\t\t\t\tmov\tAX,Word Ptr [BP-4]"},
    {"26 8B 07", 500, "1010:0100 26:8B 07 \t\t\t\t\tmov\tAX,Word Ptr ES:[BX]"},
    {"9A 40 01 10 10", 500, "1010:0100 9A 1010:0140 \t\t\t\t\tcall\tfar ptr proc_1"},
    {"CB", 400, "1010:0100 CB \t\t\t\t\t\tret\t\t\t\t; Return FAR"},
    {"CB", 500, "1010:0100 CB \t\t\t\t\t\tretf\t\t\t\t; Return FAR"},
    {"81 C3 FE FF", 500, "1010:0100 81 C3 FFFE \t\t\t\t\tadd\tBX,-2\n\t\t\t\t\t\t\tnop\t\t\t\t; 1 Fixup"},
    {"8B 87 00 00", 400,
     "1010:0100 8B 87 0000 \t\t\t\t\tmov\tAX,Word Ptr [BX+0]\n\t\t\t\t\t\t\tnop\t\t\t\t; 2 Fixups\n\t\t\t\t\t\t\tnop"},
    {"F3 A4", 500,
     "1010:0100 F3/ A4 \t\t\t\t\trep\tmovsb\t\t\t; Repeat CX times\n"
     "\t\t\t\t\t\t\t\t\t\t\t; Move byte from DS:SI to ES:DI"},
};

TEST(InstructionLine, LstFormat) {
    for (const LineCase& c : kLstLines)
        EXPECT_EQ(join(render(hex(c.bytes), c.asm_ver, dsx::OUT_LST)), c.text) << c.bytes << " " << c.asm_ver;
}

// Records with the fields that register tracking fills, or that decoding
// never produces.
struct AdjustedCase {
    const char* bytes;
    void (*adjust)(dsx::Asmcmd&);
    const char* text;
};

// The segment value of operand i is certain: kSeg.
void certain_ds(dsx::Asmcmd& a, int i) {
    a.operand[i].op.mem.eff_addr.set_seg(kSeg);
    a.operand[i].op.mem.eff_seg_prob = 1;
}

const AdjustedCase kAdjusted[] = {
    {"A1 34 00",
     [](dsx::Asmcmd& a) {
         poke({0xEF, 0xBE}, 0x34);
         certain_ds(a, 1);
     },
     "\t\tmov\tAX,Word Ptr DS:[ 34h ]\t; [1010:0034] = 0BEEFh"},
    {"C6 06 34 00 41",
     [](dsx::Asmcmd& a) {
         poke({0x01, 0x01}, 0x34);  // the byte is 1, whatever follows it
         certain_ds(a, 0);
     },
     "\t\tmov\tByte Ptr DS:[ 34h ],41h\t; [1010:0034] = 1  'A'"},
    {"C4 1E 34 12",
     [](dsx::Asmcmd& a) {
         poke({0x00, 0x10, 0x34, 0x12}, 0x1234);  // a far pointer: segment:offset
         certain_ds(a, 1);
     },
     "\t\tles\tBX,Dword Ptr DS:[ 1234h ]\t; [1010:1234] = 1234:1000  Load FAR ptr"},
    {"A1 34 00",
     [](dsx::Asmcmd& a) {
         a.operand[1].op.mem.eff_addr.set_seg(kSeg);
         a.operand[1].op.mem.eff_seg_prob = 2;
     },
     "\t\tmov\tAX,Word Ptr DS:[ 34h ]"},
    {"B8 05 00", [](dsx::Asmcmd& a) { a.operand[1].mode = 4; }, "\t\tmov\tAX,?? op ??"},
    {"8B 07", [](dsx::Asmcmd& a) { a.operand[1].op.mem.indi = 9; }, "\t\tmov\tAX,Word Ptr [???]"},
    {"8B 07", [](dsx::Asmcmd& a) { a.size = 4; }, "\t\tmov\tAX,[BX]"},
    {"90", [](dsx::Asmcmd& a) { a.cmd = 45; }, "\t\t??cmd??"},
};

TEST(InstructionLine, AdjustedRecords) {
    for (const AdjustedCase& c : kAdjusted) EXPECT_EQ(asm_text(c.bytes, 500, c.adjust), c.text) << c.bytes;
}

TEST(InstructionLine, RelocatedSegmentWordIsTheSegmentName) {
    setup(500, dsx::OUT_ASM);
    dsx::relocdef(kOrg + 1, kSeg);
    ASSERT_TRUE(decode(hex("B8 10 10")));
    dsx::outputcmd();
    EXPECT_EQ(captured(), "\t\tmov\tAX,CODE_SEG_1\r\n");
}

TEST(InstructionLine, FixupIsClearedOnceWritten) {
    setup(500, dsx::OUT_ASM);
    ASSERT_TRUE(decode(hex("81 C3 05 00")));
    dsx::outputcmd();
    EXPECT_EQ(dsx::asmcmd_ptr->fixup, 0);
    EXPECT_EQ(dsx::asmcmd_ptr->fixup_typ, 0);
}

struct NameCase {
    int code;
    std::uint16_t asm_ver;
    const char* mnemonic;
    const char* comment;  // Comment afterwards; kKept when left as it was
};
constexpr const char* kKept = "kept";

const NameCase kNames[] = {
    {dsx::CMD_RETN, 500, "retn", kKept},
    {dsx::CMD_RETN, 400, "ret", kKept},
    {dsx::CMD_RETF, 401, "retf", "Return FAR"},
    {dsx::CMD_RETF, 400, "ret", "Return FAR"},
    {dsx::CMD_ADC, 500, "adc", "ADD with carry"},
    {dsx::CMD_MOV, 500, "mov", kKept},
    {dsx::CMD_REPNZ, 500, "repnz", "Repeat if ZF = 0, CX > 0"},
    {dsx::CMD_DAA, 500, "daa", "Decimal adjust for addition"},
    {45, 500, "??cmd??", kKept},
    {105, 500, "??cmd??", kKept},
};

TEST(CommandName, MnemonicAndComment) {
    for (const NameCase& c : kNames) {
        setup(c.asm_ver, dsx::OUT_ASM);
        dsx::Comment = kKept;
        EXPECT_EQ(dsx::getcmdname(c.code), c.mnemonic) << c.code << " " << c.asm_ver;
        EXPECT_STREQ(dsx::Comment, c.comment) << c.code;
    }
}

}  // namespace

// Data areas as listing lines: each class of line, names of pointers and
// segment words, relocated words kept whole, "?" beyond the file, the hex
// column of the ".LST" format, and whole segments and code stretches.
#include <gtest/gtest.h>

#include <algorithm>

#include "data_context.h"
#include "dsx/codloc.h"
#include "dsx/dsxascii.h"
#include "dsx/dsxdata.h"
#include "dsx/dsxprn.h"
#include "dsx/file.h"
#include "dsx/loc.h"
#include "dsx/output.h"

namespace {

using namespace datatest;
using namespace std::string_literals;
using dsx::VAR_AREA;
using dsx::VAR_BYTE;
using dsx::VAR_DWORD;
using dsx::VAR_WORD;

using Lines = std::vector<std::string>;
using Relocs = std::vector<std::pair<std::uint16_t, std::uint16_t>>;  // (offset, value)

// Two data segments (DATA_SEG_1 at kSeg, DATA_SEG_2 at kSeg2) of 100h bytes
// each, kSeg's bytes from the file up to `infile`; symbols: var1_30,
// loc_1 at kSeg:40h, var2_10, loc_2 at kSeg2:20h, the entry at kSeg2:F0h.
void setup_two(std::uint16_t infile, std::uint8_t outformat = dsx::OUT_ASM) {
    setup(3, {{kSeg, dsx::SEG_DATA, 0xFF, infile}, {kSeg2, dsx::SEG_DATA, 0xFF, 0x100}}, outformat);
    // Each label defined from its own segment, so that none marks a segment CODE.
    dsx::cur_addr = dsx::num::make(kSeg2, 0);
    dsx::locentry(kSeg2, 0xF0);
    dsx::lbldef(kSeg2, 0x20, 0, 3);
    dsx::cur_addr = dsx::num::make(kSeg, 0);
    dsx::lbldef(kSeg, 0x40, 0, 3);
    mark_written();
    dsx::Set_Var_Seg(kSeg, 0x30, VAR_BYTE);
    dsx::Set_Var_Seg(kSeg2, 0x10, VAR_BYTE);
    dsx::SetDataSeg(kSeg);
}

struct PrintCase {
    const char* name;
    Bytes bytes;
    std::uint8_t type;
    Lines want;
    Relocs relocs = {};
    std::uint32_t len = 0;        // of the area; the bytes' count when 0
    std::uint16_t infile = 0x100;  // kSeg's bytes from the file end here
};

// The lines of the area at kSeg:0, named.
Lines print_area(const PrintCase& c, std::uint8_t outformat = dsx::OUT_ASM) {
    setup_two(c.infile, outformat);
    poke(0, c.bytes);
    for (const auto& [off, value] : c.relocs) reloc(off, value);
    if (c.type != VAR_AREA) dsx::Set_Var_Seg(kSeg, 0, c.type);
    dsx::SetDataSeg(kSeg);
    dsx::cur_addr = dsx::num::make(kSeg, 0);
    dsx::PrintVariable(1, 0, c.len ? c.len : static_cast<std::uint32_t>(c.bytes.size()), c.type);
    dsx::outputnl();
    return lines(captured());
}

Bytes repeat(const Bytes& b, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), b.begin(), b.end());
    return out;
}

std::string letters(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
    return s;
}

std::vector<PrintCase> print_cases() {
    const std::string s60 = letters(60), s120 = letters(120);
    return {
        // Strings.
        {"Hello$ and a zero byte", text("Hello$\0"s), VAR_BYTE, {"var1_0\t\tdb\t'Hello$'", "\t\tdb\t0"}},
        {"60 characters on two lines",
         text(s60),
         VAR_BYTE,
         {"var1_0\t\tdb\t'" + s60.substr(0, 50) + "'", "\t\tdb\t'" + s60.substr(50) + "'"}},
        {"120 characters: 50, 51 and the rest",
         text(s120),
         VAR_BYTE,
         {"var1_0\t\tdb\t'" + s120.substr(0, 50) + "'", "\t\tdb\t'" + s120.substr(50, 51) + "'",
          "\t\tdb\t'" + s120.substr(101) + "'"}},
        {"a \"$\" seventh ends its line", text("ERROR!$OK"), VAR_BYTE, {"var1_0\t\tdb\t'ERROR!$'", "\t\tdb\t'OK'"}},
        {"a \"$\" sixth does not", text("ERRO!$OK"), VAR_BYTE, {"var1_0\t\tdb\t'ERRO!$OK'"}},
        {"a quote is written twice", text("IT'S"), VAR_BYTE, {"var1_0\t\tdb\t'IT''S'"}},
        {"three characters filling the area are bytes", text("ABC"), VAR_BYTE, {"var1_0\t\tdb\t41h, 42h, 43h"}},
        {"three characters before a zero are a string", text("ABC\0"s), VAR_BYTE, {"var1_0\t\tdb\t'ABC'", "\t\tdb\t0"}},
        {"bytes, then a string on its own line",
         text("\x01\x02XYZ\0"s),
         VAR_BYTE,
         {"var1_0\t\tdb\t1, 2", "\t\tdb\t'XYZ'", "\t\tdb\t0"}},
        // Runs and patterns.
        {"ten zero bytes", Bytes(10, 0), VAR_BYTE, {"var1_0\t\tdb\t10 dup (0)"}},
        {"three zero bytes", Bytes(3, 0), VAR_BYTE, {"var1_0\t\tdb\t0, 0, 0"}},
        {"30 bytes of AB-", repeat(text("AB-"), 10), VAR_BYTE, {"var1_0\t\tdb\t10 dup ('AB-')"}},
        {"a string ends where a pattern run begins",
         text("HEAD: AB-AB-AB-AB-AB-AB-AB-AB-AB-AB-\0"s),
         VAR_BYTE,
         {"var1_0\t\tdb\t'HEAD: '", "\t\tdb\t10 dup ('AB-')", "\t\tdb\t0"}},
        {"a pattern with a zero byte in front", repeat(hex("00 41 42"), 9), VAR_BYTE, {"var1_0\t\tdb\t9 dup (0, 65, 66)"}},
        {"a pattern of text and a zero", repeat(hex("41 42 00"), 9), VAR_BYTE, {"var1_0\t\tdb\t9 dup ('AB', 0)"}},
        {"a run of one word", repeat(hex("34 12"), 5), VAR_WORD, {"var1_0\t\tdw\t5 dup (1234h)"}},
        // Words.
        {"a word area of 5 bytes is bytes", hex("01 02 03 04 05"), VAR_WORD, {"var1_0\t\tdb\t1, 2, 3, 4, 5"}},
        {"words, four to a line",
         hex("34 12 CD AB 05 00 00 00 07 00"),
         VAR_WORD,
         {"var1_0\t\tdw\t1234h, 0ABCDh, 5, 0", "\t\tdw\t7"}},
        {"an area without a variable: words, no name", hex("34 12 CD AB"), VAR_AREA, {"\t\tdw\t1234h, 0ABCDh"}},
        {"a word at a variable of the segment", hex("30 00 05 00"), VAR_WORD, {"var1_0\t\tdw\tvar1_30, 5"}},
        {"a word at a label: the rest on a new line", hex("40 00 05 00"), VAR_WORD, {"var1_0\t\tdw\toffset loc_1", "\t\tdw\t5"}},
        // Relocated words and far pointers.
        {"a relocated word", hex("00 00"), VAR_WORD, {"var1_0\t\tdw\tDATA_SEG_2"}, {{0, kSeg2}}},
        {"a far pointer to a variable", hex("10 00 00 00"), VAR_DWORD, {"var1_0\t\tdd\tDATA_SEG_2:var2_10"}, {{2, kSeg2}}},
        {"a far pointer to a label", hex("20 00 00 00"), VAR_DWORD, {"var1_0\t\tdd\tDATA_SEG_2:loc_2"}, {{2, kSeg2}}},
        {"a far pointer to nothing known", hex("99 00 00 00"), VAR_DWORD, {"var1_0\t\tdw\t99h, DATA_SEG_2"}, {{2, kSeg2}}},
        {"a far pointer in a word area",
         hex("20 00 00 00"),
         VAR_WORD,
         {"var1_0\t\tdw\toffset DATA_SEG_2:loc_2", "\t\tdw\tDATA_SEG_2"},
         {{2, kSeg2}}},
        {"a doubleword", hex("78 56 34 12"), VAR_DWORD, {"var1_0\t\tdd\t12345678h"}},
        {"a doubleword with a letter first", hex("00 00 00 A0"), VAR_DWORD, {"var1_0\t\tdd\t0A0000000h"}},
        {"a small doubleword", hex("05 00 00 00"), VAR_DWORD, {"var1_0\t\tdd\t5"}},
        {"a doubleword area of 6 bytes", hex("01 00 00 00 02 00"), VAR_DWORD, {"var1_0\t\tdd\t1", "\t\tdw\t2"}},
        // A relocated word is never taken into a run, a string or a line of bytes.
        {"not into a run", hex("41 41 41 41 00 00"), VAR_BYTE, {"var1_0\t\tdb\t4 dup (41h)", "\t\tdw\tDATA_SEG_2"}, {{4, kSeg2}}},
        {"not into a string", text("HELLO\0\0"s), VAR_BYTE, {"var1_0\t\tdb\t'HELLO'", "\t\tdw\tDATA_SEG_2"}, {{5, kSeg2}}},
        {"not into bytes", hex("01 02 00 00 03"), VAR_BYTE, {"var1_0\t\tdb\t1, 2", "\t\tdw\tDATA_SEG_2", "\t\tdb\t3"}, {{2, kSeg2}}},
        // Beyond the bytes of the file.
        {"one byte", {}, VAR_BYTE, {"var1_0\t\tdb\t?"}, {}, 1, 0},
        {"one word", {}, VAR_WORD, {"var1_0\t\tdw\t?"}, {}, 2, 0},
        {"an odd word area", {}, VAR_WORD, {"var1_0\t\tdb\t5 dup (?)"}, {}, 5, 0},
        {"an even word area", {}, VAR_WORD, {"var1_0\t\tdw\t8 dup (?)"}, {}, 16, 0},
        {"a byte area", {}, VAR_BYTE, {"var1_0\t\tdb\t16 dup (?)"}, {}, 16, 0},
        {"an area without a variable", {}, VAR_AREA, {"\t\tdw\t2 dup (?)"}, {}, 4, 0},
        {"an area that the file's end cuts", text("ABC"), VAR_BYTE, {"var1_0\t\tdb\t41h, 42h, 43h", "\t\tdb\t4 dup (?)"}, {}, 7, 3},
    };
}

TEST(DataLines, EachClass) {
    for (const PrintCase& c : print_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(print_area(c), c.want);
    }
}

// The ".LST" hex column: bytes and words as the line covers them, counts
// and values of runs, nothing for a doubleword, "??" beyond the file, and
// the rest of a long string's bytes after its lines.
TEST(DataLines, HexColumnOfTheLstFormat) {
    const std::pair<const char*, Lines> cases[] = {
        {"Hello$ and a zero byte",
         {"1010:0000 48 65 6C 6C 6F 24 \t\tvar1_0\t\tdb\t'Hello$'", "1010:0006 00 \t\t\t\t\t\tdb\t0"}},
        {"a \"$\" seventh ends its line",
         {"1010:0000 45 52 52 4F 52 21 \t\tvar1_0\t\tdb\t'ERROR!$'", "\t\t\t\t\t\t\tdb\t'OK'", "1010:0006 24 4F 4B "}},
        {"ten zero bytes", {"1010:0000 000A[00] \t\t\tvar1_0\t\tdb\t10 dup (0)"}},
        {"30 bytes of AB-", {"1010:0000 000A[41 42 2D] \t\tvar1_0\t\tdb\t10 dup ('AB-')"}},
        {"a run of one word", {"1010:0000 0005[1234] \t\t\tvar1_0\t\tdw\t5 dup (1234h)"}},
        {"a word at a label: the rest on a new line",
         {"1010:0000 0040 \t\t\t\tvar1_0\t\tdw\toffset loc_1", "1010:0002 0005 \t\t\t\t\t\tdw\t5"}},
        {"a far pointer to a variable", {"1010:0000 0010 1441 \t\t\tvar1_0\t\tdd\tDATA_SEG_2:var2_10"}},
        {"one word", {"1010:0000 ?? \t\t\t\tvar1_0\t\tdw\t?"}},
        {"an area that the file's end cuts",
         {"1010:0000 41 42 43 \t\t\tvar1_0\t\tdb\t41h, 42h, 43h", "1010:0003 0004[ ?? ] \t\t\t\t\tdb\t4 dup (?)"}},
    };
    const auto all = print_cases();
    for (const auto& [name, want] : cases) {
        SCOPED_TRACE(name);
        const auto c = std::find_if(all.begin(), all.end(), [&](const PrintCase& p) { return p.name == std::string(name); });
        ASSERT_NE(c, all.end());
        EXPECT_EQ(print_area(*c, dsx::OUT_LST), want);
    }
}

TEST(DataLines, LongStringRemainderInTheHexColumn) {
    const std::string s20 = letters(20);
    const PrintCase c{"twenty", text(s20), VAR_BYTE, {}};
    EXPECT_EQ(print_area(c, dsx::OUT_LST), (Lines{"1010:0000 41 42 43 44 45 46 \t\tvar1_0\t\tdb\t'" + s20 + "'",
                                                 "1010:0006 47 48 49 4A 4B 4C ", "1010:000C 4D 4E 4F 50 51 52 ",
                                                 "1010:0012 53 54 "}));
}

// A relocated word ends the line before it whatever area was written last:
// the next one, one many relocated words further on, or one before it. The
// words around it hold its value, so that only its place ends the run.
TEST(DataLines, RelocatedWordsEndTheLinesOfAreasInAnyOrder) {
    setup_two(0x100);
    poke(0, repeat(hex("41 14"), 0x80));
    for (unsigned at = 0x06; at < 0xF0; at += 0x10) reloc(static_cast<std::uint16_t>(at), kSeg2);
    const Lines want = {"\t\tdw\t1441h, 1441h, 1441h", "\t\tdw\tDATA_SEG_2", "\t\tdw\t4 dup (1441h)"};
    for (const std::uint16_t at : std::initializer_list<std::uint16_t>{0x00, 0x10, 0xC0, 0x20, 0x00, 0xD0, 0xB0}) {
        SCOPED_TRACE(at);
        dsx::SetDataSeg(kSeg);
        dsx::PrintVariable(0, at, 0x10, VAR_WORD);
        dsx::outputnl();
        EXPECT_EQ(lines(captured()), want);
    }
}

// Areas that end at the last byte of a full 64 KB segment: every line's
// bytes, the last included, are those of the segment.
TEST(DataLines, AreasAtTheSegmentsEnd) {
    struct Case {
        const char* name;
        std::uint16_t at;
        Bytes bytes;
        std::uint8_t type;
        Lines want;
    };
    const Case cases[] = {
        {"bytes", 0xFFFA, hex("01 02 03 04 05 06"), VAR_BYTE,
         {"1010:FFFA 01 02 03 04 05 06 \t\tvar1_fffa\tdb\t1, 2, 3, 4, 5, 6"}},
        {"words", 0xFFFC, hex("34 12 CD AB"), VAR_WORD, {"1010:FFFC 1234 ABCD \t\t\tvar1_fffc\tdw\t1234h, 0ABCDh"}},
        {"a string", 0xFFF8, text("ABCDEFGH"), VAR_BYTE,
         {"1010:FFF8 41 42 43 44 45 46 \t\tvar1_fff8\tdb\t'ABCDEFGH'", "1010:FFFE 47 48 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup_data(3, 0x10000, dsx::OUT_LST);
        poke(c.at, c.bytes);
        poke(0, hex("EE EE EE EE EE EE EE EE"), static_cast<std::uint16_t>(kSeg + 0x1000));  // the bytes after the segment
        dsx::Set_Var_Seg(kSeg, c.at, c.type);
        dsx::SetDataSeg(kSeg);
        dsx::cur_addr = dsx::num::make(kSeg, c.at);
        dsx::PrintVariable(1, c.at, static_cast<std::uint32_t>(c.bytes.size()), c.type);
        dsx::outputnl();
        EXPECT_EQ(lines(captured()), c.want);
    }
}

}  // namespace

// Whole segments and stretches: the string marks of the data pass, the
// relocated words of a data segment marked before printing, data and stack
// segments written from variable to variable (a 64 KB one included), and
// stretches inside code that leave the current address where it was.
#include <gtest/gtest.h>

#include "data_bytes.h"
#include "data_context.h"
#include "dsx/codloc.h"
#include "dsx/dsxascii.h"
#include "dsx/dsxdata.h"
#include "dsx/dsxprn.h"
#include "dsx/file.h"
#include "dsx/output.h"

namespace {

using namespace datatest;
using namespace std::string_literals;
using dsx::VAR_BYTE;
using dsx::VAR_DWORD;
using dsx::VAR_WORD;
using Lines = std::vector<std::string>;
using Vars = std::vector<std::pair<std::uint32_t, std::uint8_t>>;

Vars vars_of(std::uint16_t seg) {
    Vars out;
    const std::uint32_t size = dsx::SegSize(seg);
    for (std::uint32_t x = 0; x < size; ++x)
        if (const auto t = dsx::Is_Var_Seg(seg, static_cast<std::uint16_t>(x))) out.emplace_back(x, t);
    return out;
}

TEST(StringMarks, ARunOfThreeCharactersStartsAByteVariable) {
    struct Case {
        const char* name;
        Bytes bytes;
        Vars vars;
    };
    const Case cases[] = {
        {"a DOS text", text("Hello$\0"s), {{0, VAR_BYTE}}},
        {"two characters are no string", text("AB\0ABC\0"s), {{3, VAR_BYTE}}},
        {"a \"$\" ends the run, counted", text("AB$CD$"), {{0, VAR_BYTE}, {3, VAR_BYTE}}},
        {"tab, LF and CR are characters here", text("\r\nOK\t$"), {{0, VAR_BYTE}}},
        {"bytes above 7Eh are not", hex("41 42 80 43 44 45"), {{3, VAR_BYTE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup_data(2, 0x20);
        poke(0, c.bytes);
        dsx::PrintDataSeg(kSeg);
        EXPECT_EQ(vars_of(kSeg), c.vars);
    }
}

TEST(StringMarks, TheByteAfterAStretchTakesPartButNotOneBeyondTheImage) {
    // A stretch of code data: "AB" at 1..2; the "C" after it completes a run.
    setup_data(2, 0x20);
    poke(0, text("\0ABC\0"s));
    dsx::outputdb(1, 2);
    EXPECT_EQ(vars_of(kSeg), (Vars{{1, VAR_BYTE}}));
    // The file ends after "AB": the "C" in memory beyond it is no character.
    setup(2, {{kSeg, dsx::SEG_DATA | dsx::SEG_END_OUT_OF_FILE, 0x1F, 2}});
    poke(0, text("ABC"));
    dsx::PrintDataSeg(kSeg);
    EXPECT_TRUE(vars_of(kSeg).empty());
}

// A run counts up to the image's end and up to the stretch's last byte, and
// the scan goes on after either where the next run begins.
TEST(StringMarks, ARunEndsAtTheImageEndOrTheStretchEnd) {
    // The file ends after "ABC": three characters, a string.
    setup(2, {{kSeg, dsx::SEG_DATA | dsx::SEG_END_OUT_OF_FILE, 0x1F, 3}});
    poke(0, text("ABCDE"));
    dsx::PrintDataSeg(kSeg);
    EXPECT_EQ(vars_of(kSeg), (Vars{{0, VAR_BYTE}}));
    // A stretch 0..1 reads one byte more: "ABC" of "ABCD"; a second stretch
    // after a stop byte finds its own run.
    setup_data(2, 0x20);
    poke(0, hex("41 42 43 44 00 00 58 59 5A 00"));
    dsx::outputdb(0, 2);
    dsx::outputdb(5, 3);
    EXPECT_EQ(vars_of(kSeg), (Vars{{0, VAR_BYTE}, {6, VAR_BYTE}}));
}

// The data pass scans the stretches of its own decoding; one that began a
// byte into a text (its first byte taken by an instruction the last pass
// does not keep) marked the string a byte late. The last pass scans its own
// stretch again, and a mark that nothing names gives way.
TEST(StringMarks, TheLastPassStartsAStringAtItsFirstByte) {
    setup(2, {{kSeg, dsx::SEG_CODE | dsx::SEG_DATA, 0xFF, 0x100}});
    poke(0x20, text("\xF4" "Abort, Retry$"));
    dsx::outputdb(0x22, 12);
    EXPECT_EQ(vars_of(kSeg), (Vars{{0x22, VAR_BYTE}}));
    dsx::options.pass = 3;
    dsx::cur_addr = dsx::num::make(kSeg, 0x80);
    dsx::outputdb(0x20, 14);
    EXPECT_EQ(lines(captured()), (Lines{"\t\tdb\t0F4h", "\t\tdb\t'Abort, Retry$'"}));
}

// After the data pass, two or more addresses of texts in a row are a table
// whose words name the texts; the string starts nothing names stay nameless.
TEST(PointerTables, FoundAfterTheDataPass) {
    struct Case {
        const char* name;
        Bytes words;  // at 0
        std::uint16_t first, second;  // the texts "ABC$" and "DEF$"
        bool table;
    };
    const Case cases[] = {
        {"two text addresses", hex("06 00 0C 00"), 6, 0xC, true},
        {"one word repeated", hex("06 00 06 00"), 6, 0xC, false},
        {"one address alone", hex("06 00 FF FF"), 6, 0xC, false},
        {"words that read as text", hex("41 24 48 24"), 0x2441, 0x2448, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup_data(2, 0x2500);
        poke(0, c.words);
        poke(c.first, text("ABC$"));
        poke(c.second, text("DEF$"));
        dsx::PrintDataSeg(kSeg);  // the data pass: the two string starts
        ASSERT_EQ(dsx::Is_Var_Seg(kSeg, c.first), VAR_BYTE);
        dsx::Resolve_Names();
        EXPECT_EQ(dsx::Var_Named(kSeg, c.first), c.table);
        EXPECT_EQ(dsx::Var_Named(kSeg, c.second), c.table);
        EXPECT_EQ(dsx::Pointer_Word(kSeg, 0), c.table);
    }
}

// The scan for the next word of a jump table or a pointer table, with
// which the data pass cuts its string marking into stretches.
TEST(TableWords, TheNextOneInARangeIsFound) {
    struct Case {
        const char* name;
        bool table;  // a jump table at 10h..13h
        bool pointers;  // a pointer table at 0..3, found by Resolve_Names
        std::uint32_t from, last, next;
    };
    const Case cases[] = {
        {"no tables", false, false, 0, 0x3F, 0x40},
        {"a jump table ahead", true, false, 0, 0x3F, 0x10},
        {"inside the jump table", true, false, 0x12, 0x3F, 0x12},
        {"past its last byte", true, false, 0x14, 0x3F, 0x40},
        {"the range ends before it", true, false, 0, 0x0F, 0x10},
        {"a pointer table at the start", false, true, 0, 0x3F, 0},
        {"its last byte", false, true, 3, 0x3F, 3},
        {"past it", false, true, 4, 0x3F, 0x40},
        {"both, the pointers passed", true, true, 4, 0x3F, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup_data(2, 0x2500);
        if (c.pointers) {
            poke(0, hex("20 00 30 00"));
            poke(0x20, text("ABC$"));
            poke(0x30, text("DEF$"));
            dsx::PrintDataSeg(kSeg);
            dsx::Resolve_Names();
        }
        if (c.table) dsx::Set_Table_Words(kSeg, 0x10, 0x14);
        EXPECT_EQ(dsx::Next_Table_Word(kSeg, c.from, c.last), c.next);
        for (std::uint32_t x = c.from; x < c.next; ++x)
            EXPECT_FALSE(dsx::Table_Word(kSeg, x) || dsx::Pointer_Word(kSeg, x)) << x;
    }
}

// A repeated byte pattern: its length, and the repetitions counted (those
// of the last length tried when none repeats often enough).
TEST(BytePatterns, LengthAndRepetitionsOfTheFirstThatRepeats) {
    const Bytes fifteen = text("0123456789ABCDE");
    const auto times = [](const Bytes& b, int n) {
        Bytes out;
        for (int k = 0; k < n; ++k) out.insert(out.end(), b.begin(), b.end());
        return out;
    };
    Bytes three_then_other = times(fifteen, 3);
    three_then_other.resize(80, 'x');
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint32_t avail;
        bool found;
        std::uint32_t len, dups;
    };
    const Case cases[] = {
        {"two bytes five times", times(text("AB"), 13), 26, true, 2, 13},
        {"three bytes, not two", times(text("ABA"), 9), 27, true, 3, 9},
        {"fifteen bytes five times", times(fifteen, 5), 75, true, 15, 5},
        {"four times too few", times(text("ABCDEF"), 4), 25, false, 0, 0},
        {"the longest length repeats three times", three_then_other, 80, false, 0, 3},
        {"a run too short for the longest", times(fifteen, 4), 60, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup_data(2, 0x100);
        poke(0, c.bytes);
        dsx::cur_addr = dsx::num::make(kSeg, 0);
        EXPECT_EQ(dsx::IsByteSeqArray(0, c.avail), c.found);
        EXPECT_EQ(dsx::DupNmbr, c.dups);
        if (c.found) {
            EXPECT_EQ(dsx::SubStrLen, c.len);
        }
    }
}

TEST(RelocatedWords, SegmentWordsAndFarPointersOfADataSegment) {
    struct Case {
        const char* name;
        std::uint16_t at;      // the relocated word
        Bytes before;          // the word before it, at at - 2
        Vars marks;            // variables before
        Vars vars;             // variables afterwards
    };
    const Case cases[] = {
        {"pointing at a variable: a far pointer", 6, hex("10 00"), {}, {{4, VAR_DWORD}, {0x10, VAR_BYTE}}},
        {"pointing at a label: a far pointer", 6, hex("20 00"), {}, {{4, VAR_DWORD}, {0x10, VAR_BYTE}}},
        {"pointing at nothing: a segment word", 6, hex("99 00"), {}, {{6, VAR_WORD}, {0x10, VAR_BYTE}}},
        {"at the segment's start: no word before", 0, {}, {}, {{0, VAR_WORD}, {0x10, VAR_BYTE}}},
        {"after a word variable: a segment word", 6, hex("10 00"), {{4, VAR_WORD}}, {{4, VAR_WORD}, {6, VAR_WORD}, {0x10, VAR_BYTE}}},
        {"after a doubleword: part of it", 6, hex("10 00"), {{4, VAR_DWORD}}, {{4, VAR_DWORD}, {0x10, VAR_BYTE}}},
        {"on a variable: kept", 6, hex("10 00"), {{6, VAR_BYTE}}, {{6, VAR_BYTE}, {0x10, VAR_BYTE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // kSeg is the data segment; kSeg2 holds a variable at 10h and a label at 20h.
        setup(3, {{kSeg, dsx::SEG_DATA, 0x1F, 0x20}, {kSeg2, dsx::SEG_DATA, 0xFF, 0x100}});
        dsx::cur_addr = dsx::num::make(kSeg2, 0);
        dsx::lbldef(kSeg2, 0x20, 0, 3);
        mark_written();
        dsx::Set_Var_Seg(kSeg2, 0x10, VAR_BYTE);
        dsx::Set_Var_Seg(kSeg, 0x10, VAR_BYTE);
        for (const auto& [off, type] : c.marks) dsx::Set_Var_Seg(kSeg, static_cast<std::uint16_t>(off), type);
        if (!c.before.empty()) poke(static_cast<std::uint16_t>(c.at - 2), c.before);
        reloc(c.at, kSeg2);
        dsx::cur_addr = dsx::num::make(kSeg2, 0);  // the printer's segment is not the one marked
        dsx::segvarpass();
        EXPECT_EQ(vars_of(kSeg), c.vars);
    }
}

TEST(DataSegments, WrittenFromVariableToVariable) {
    // No variable: one unnamed area of words.
    setup_data(3, 6);
    poke(0, hex("01 00 02 00 03 00"));
    dsx::PrintDataSeg(kSeg);
    EXPECT_EQ(lines(captured()), (Lines{"\t\tdw\t1, 2, 3"}));
    // The first variable later: the bytes before it unnamed, as words.
    setup_data(3, 8);
    poke(0, text("\x07\0OK\0GO!"s));
    dsx::Set_Var_Seg(kSeg, 2, VAR_BYTE);
    dsx::Set_Var_Seg(kSeg, 5, VAR_BYTE);
    dsx::PrintDataSeg(kSeg);
    EXPECT_EQ(lines(captured()), (Lines{"\t\tdw\t7", "var1_2\t\tdb\t4Fh, 4Bh, 0", "var1_5\t\tdb\t47h, 4Fh, 21h"}));
}

TEST(DataSegments, AStackSegmentIsOneUnnamedByteArea) {
    setup(3, {{kSeg, dsx::SEG_CODE, 0x0F, 0x10}, {kSeg2, dsx::SEG_STACK | dsx::SEG_END_OUT_OF_FILE, 0xFF, 0x04}});
    poke(0, hex("00 00 00 00"), kSeg2);
    dsx::seggetnext();  // the stack segment current
    dsx::PrintDataSeg(kSeg2);
    EXPECT_EQ(lines(captured()), (Lines{"\t\tdb\t4 dup (0)", "\t\tdb\t252 dup (?)"}));
}

// 65,536 bytes from the file: each written once, and both passes end.
TEST(DataSegments, A64KSegment) {
    setup(2, {{kSeg, dsx::SEG_DATA, 0xFFFF, 0}});
    poke(0xFFFC, text("ABCD"));
    dsx::PrintDataSeg(kSeg);
    EXPECT_EQ(vars_of(kSeg), (Vars{{0xFFFC, VAR_BYTE}}));
    dsx::options.pass = 3;
    dsx::Set_Var_Seg(kSeg, 0, VAR_BYTE);
    dsx::PrintDataSeg(kSeg);
    EXPECT_EQ(lines(captured()), (Lines{"var1_0\t\tdb\t65532 dup (0)", "\t\tdb\t'ABCD'"}));
}

TEST(CodeStretches, WrittenInPlaceOfTheCode) {
    // A code segment kSeg with a relocated word in a stretch of its data.
    setup(3, {{kSeg, dsx::SEG_CODE, 0xFF, 0x100}, {kSeg2, dsx::SEG_DATA, 0xFF, 0x100}});
    poke(0x20, hex("01 02 00 00 41 42 43 44 00"));
    reloc(0x22, kSeg2);
    dsx::Set_Var_Seg(kSeg, 0x24, VAR_BYTE);
    dsx::cur_addr = dsx::num::make(kSeg, 0x80);
    dsx::SetDataSeg(kSeg);
    const std::uint32_t size = dsx::CrntDataSize;
    dsx::outputdb(0x20, 9);
    EXPECT_EQ(lines(captured()), (Lines{"\t\tdw\t201h", "var1_22\t\tdw\tDATA_SEG_2", "var1_24\t\tdb\t'ABCD'", "\t\tdb\t0"}));
    EXPECT_EQ(dsx::cur_addr, dsx::num::make(kSeg, 0x80));
    EXPECT_EQ(dsx::CrntDataSize, size);
    // From the segment's start, with the first variable later.
    dsx::outputdb(0, 0x24);
    EXPECT_EQ(lines(captured()), (Lines{"\t\tdw\t16 dup (0)", "\t\tdw\t201h", "var1_22\t\tdw\tDATA_SEG_2"}));
    // Nothing for an empty stretch.
    dsx::outputdb(0x30, 0);
    EXPECT_EQ(captured(), "");
}

// Mixed data, generated: strings, "$" texts, zero runs, patterns, bytes,
// relocated words, far pointers, variables of every type and a tail beyond
// the file. Whatever the classification, the lines read back into the
// segment's bytes, with "?" exactly where the file ends.
struct Mixer {
    std::uint32_t state;
    std::uint32_t next(std::uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    }
};

void fill_mixed(Mixer& m, std::uint16_t infile) {
    static const char* const kTexts[] = {"HELLO", "AB-", "ERROR!$OK", "X", "IT'S", "MENU$", "0123456789"};
    for (std::uint32_t at = 0; at < infile;) {
        Bytes chunk;
        switch (m.next(6)) {
            case 0: chunk = text(kTexts[m.next(7)]); break;
            case 1: chunk.assign(m.next(40) + 1, 0); break;
            case 2:
                for (std::uint32_t k = m.next(60); k > 0; --k) chunk.push_back(static_cast<std::uint8_t>(m.next(256)));
                break;
            case 3: {
                const Bytes pat = text(kTexts[m.next(7)]);
                for (std::uint32_t k = m.next(12); k > 0; --k) chunk.insert(chunk.end(), pat.begin(), pat.end());
                break;
            }
            case 4:  // a far pointer to var2_10, or a segment word
                if (at % 2 == 0 && at + 4 <= infile) {
                    poke(static_cast<std::uint16_t>(at), m.next(2) ? hex("10 00") : hex("99 00"));
                    reloc(static_cast<std::uint16_t>(at + 2), kSeg2);
                    at += 4;
                }
                continue;
            default: dsx::Set_Var_Seg(kSeg, static_cast<std::uint16_t>(at), static_cast<std::uint8_t>(m.next(3) + 1));
        }
        chunk.resize(std::min<std::size_t>(chunk.size(), infile - at));
        poke(static_cast<std::uint16_t>(at), chunk);
        at += static_cast<std::uint32_t>(chunk.size());
    }
}

TEST(DataSegments, MixedDataReadsBackIntoItsBytes) {
    const datatest::Resolve resolve = [](const std::string& n) -> std::optional<std::uint32_t> {
        if (n == "DATA_SEG_1") return kSeg;
        if (n == "DATA_SEG_2") return kSeg2;
        if (n == "loc_1") return 0x20;
        if (n.starts_with("var")) return static_cast<std::uint32_t>(std::stoul(n.substr(n.rfind('_') + 1), nullptr, 16));
        return std::nullopt;
    };
    for (std::uint32_t sample = 1; sample <= 20; ++sample) {
        SCOPED_TRACE(sample);
        Mixer m{sample};
        const std::uint16_t size = 0x800, infile = static_cast<std::uint16_t>(0x700 + m.next(0x100));
        setup(3, {{kSeg, dsx::SEG_DATA, size - 1, infile}, {kSeg2, dsx::SEG_DATA, 0xFF, 0x100}});
        dsx::cur_addr = dsx::num::make(kSeg2, 0);
        dsx::lbldef(kSeg2, 0x20, 0, 3);
        mark_written();
        dsx::Set_Var_Seg(kSeg2, 0x10, VAR_BYTE);
        dsx::cur_addr = dsx::num::make(kSeg, 0);
        fill_mixed(m, infile);
        dsx::segvarpass();
        dsx::PrintDataSeg(kSeg);
        std::vector<int> got;
        const auto all = lines(captured());
        for (const std::string& field : datatest::data_fields(all)) {
            std::string error;
            const auto bytes = datatest::line_bytes(field, resolve, error);
            ASSERT_EQ(error, "") << field;
            got.insert(got.end(), bytes.begin(), bytes.end());
        }
        std::vector<int> want(size, -1);
        for (std::uint16_t x = 0; x < infile; ++x) want[x] = *dsx::mem_at(dsx::num::make(kSeg, x));
        ASSERT_EQ(got, want);
    }
}

}  // namespace

// Data definitions: listing data lines in, C declarations and the variable
// table out.
#include <gtest/gtest.h>

#include "prxparse/prxparse.h"
#include "prxtest.h"

using namespace kv::cod;
using prxtest::parse_listing;

namespace {

// The declarations of a data segment holding `lines`.
std::string declarations(const std::string& lines) {
    // Each line in `lines` has to end with its own line feed, because the closing `ends` line is
    // appended directly after it.
    const auto r = parse_listing("DATA_SEG_1\tsegment para public\n" + lines + "DATA_SEG_1\tends\n");
    // A refused listing comes back as its status and message in place of the declarations, so a
    // comparison with expected C text fails and shows the reason.
    return r.status == 0 ? r.data : "status " + std::to_string(r.status) + ": " + r.message;
}

// A count of zero or less gives an empty string. A separator inside `s` also follows the last
// copy, so a list built from "300, " still needs a final value after it.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
}

}  // namespace

// Arrays may be written with fewer values than their size, since C++ fills the rest with zeros:
// `1, 2, 0` is declared with 3 elements and lists two. Values of mixed width fall back to bytes,
// low byte first, so the word 1234h followed by 5 becomes 52, 18, 5. A variable cannot mix numbers
// and addresses. In `5, var1_10` the word takes offsets 0 and 1, and the pointer goes on as a
// pseudo variable named after offset 2.
TEST(PrxData, Declarations) {
    // `lines` is the body of one data segment and `c` the complete text expected for it, with
    // blanks, tabs and line breaks counting. `what` only labels a failure.
    struct Case {
        const char* what;
        std::string lines;
        std::string c;
    } cases[] = {
        {"a character", "var1_10\tdb\t'A'\n", "char var1_10 = 'A';\n"},
        {"a printable byte value", "var1_10\tdb\t41h\n", "char var1_10 = 'A';\n"},
        {"a byte", "var1_10\tdb\t5\n", "Byte var1_10 =  5;\n"},
        {"uninitialized bytes", "var1_10\tdb\t10 dup (?)\n", "Byte var1_10 [ 10 ];\n"},
        {"zeros", "var1_30\tdb\t100 dup (0)\n", "Byte var1_30 [ 100 ];\n"},
        {"a long repeat", "var1_10\tdw\t1500 dup (1)\n", "Word var1_10 [ 1500 ];\nDUP_INIT( var1_10, 1 );\n"},
        {"32768 words", "var1_10\tdw\t32768 dup (7)\n", "Word var1_10 [ 32768 ];\nDUP_INIT( var1_10, 7 );\n"},
        {"a long repeat of several items", "var1_10\tdb\t1000 dup (1, 2, 3)\n",
         "Byte var1_10 [ 3000 ];\nDUP_INIT( var1_10,  1,  2,  3 );\n"},
        {"a long repeat of a label", "var1_10\tdw\t1200 dup (offset loc_5)\n",
         "Lab_t var1_10 [ 1200 ];\nDUP_INIT( var1_10, &label_5 );\n"},
        {"text that fills its array: room for the zero", "var1_10\tdb\t'Bye$'\n", "char var1_10 [ 4 + 1 ] = \"Bye$\";\n"},
        {"32768 uninitialized words", "var1_10\tdw\t32768 dup (?)\n", "Word var1_10 [ 32768 ];\n"},
        {"past a segment's 64 KB", "var1_10\tdw\t32768 dup (?)\n\t\tdb\t?\n",
         "Word var1_10 [ 32768 ];\nByte Pseudo_var1_10;\n"},
        {"a word, then a byte", "var1_10\tdw\t1234h\n\t\tdb\t5\n", "Byte var1_10 [ 3 ] = {\n\t 52,  18,  5\n\t};\n"},
        {"an offset", "var1_20\tdw\toffset var1_10\n", "void near *var1_20 = &var1_10;\n"},
        {"a far procedure", "var1_20\tdd\tproc_3\n", "Fun_far_t var1_20 = (Fun_far_t *) &proc_3;\n"},
        {"segment:name", "var1_20\tdd\tCODE_SEG_1:proc_3\n", "Fun_far_t var1_20 = (Fun_far_t *) &proc_3;\n"},
        {"a far variable", "var1_20\tdd\tDATA_SEG_1:var1_10\n", "void far *var1_20 = (void far *) &var1_10;\n"},
        {"labels", "var1_20\tdw\toffset loc_5, offset loop_loc_6, offset start\n",
         "Lab_t var1_20 [ 3 ] = {\n\t&label_5, &label_6, &label_10000\n\t};\n"},
        {"a label outside the segments keeps its place", "var1_20\tdw\toffset loc_1, offset loc_outofseg_5\n",
         "Lab_t var1_20 [ 2 ] = {\n\t&label_1, &label_0\n\t};\n"},
        {"the entry procedure", "var1_20\tdw\toffset proc_start\n", "Fun_t var1_20 = &main;\n"},
        {"a procedure outside the segments", "var1_20\tdw\toffset proc_outofseg_3\n", "Fun_t var1_20 = &proc_oops_;\n"},
        {"segments", "var1_20\tdw\tCODE_SEG_1, SEG_2\n", "Seg_t var1_20 [ 2 ] = {\n\t&CODE_SEG_1, &SEG_2\n\t};\n"},
        {"a named number", "var1_20\tdw\tdata_80\n", "Word var1_20 = 128;\n"},
        {"text with its zero", "var1_10\tdb\t'Hello', 0\n", "char var1_10 [ 6 ] = \"Hello\";\n"},
        {"words, the trailing zero left out", "var1_20\tdw\t1, 2, 0\n", "Word var1_20 [ 3 ] = {\n\t1, 2\n\t};\n"},
        {"a double word", "var1_10\tdd\t12345678h\n", "Dword var1_10 = 305419896l;\n"},
        {"a negative byte", "var1_10\tdb\t-1\n", "Byte var1_10 =  255;\n"},
        {"ten to a row", "var1_10\tdw\t" + repeat("300, ", 10) + "7\n",
         "Word var1_10 [ 11 ] = {\n\t300, 300, 300, 300, 300, 300, 300, 300, 300, 300,\n\t7\n\t};\n"},
        {"a doubled quote", "var1_10\tdb\t'can''t', 0\nvar1_16\tdb\t'x'\n",
         "char var1_10 [ 6 ] = \"can\\'t\";\nchar var1_16 = 'x';\n"},
        {"double quotes", "var1_10\tdb\t\"a\"\"b\", 0\n", "char var1_10 [ 4 ] = \"a\\\"b\";\n"},
        {"a dup of several items", "var1_10\tdb\t2 dup (12, 21, 176, 14)\n",
         "Byte var1_10 [ 8 ] = {\n\t 12,  21,  176,  14,  12,  21,  176,  14\n\t};\n"},
        {"numbers around a dup", "var1_10\tdb\t12, 2 dup (21), 176\nvar1_14\tdw\t-1h, 3 dup (?)\n",
         "Byte var1_10 [ 4 ] = {\n\t 12,  21,  21,  176\n\t};\nWord var1_14 [ 4 ] = {\n\t65535\n\t};\n"},
        {"a dup of a string", "var1_10\tdb\t2 dup ('ab', 0)\n", "char var1_10 [ 6 ] = \"ab\\0ab\";\n"},
        {"a hex escape before a hex digit", "var1_10\tdb\t1, 'A', 0\n", "char var1_10 [ 3 ] = \"\\x01\" \"A\";\n"},
        {"a zero before an octal digit", "var1_10\tdb\t'ab', 0, '1', 0\n", "char var1_10 [ 5 ] = \"ab\\0\" \"1\";\n"},
        {"a line feed inside text", "var1_10\tdb\t'ab', 10, 'cd'\n",
         "char var1_10 [ 5 + 1 ] = \"ab\\n\"\n\t\t        \"cd\";\n"},
        {"an address constant after a number", "var1_0\tdw\t5, var1_10\n",
         "Word var1_0 = 5;\nvoid near *Pseudo_var1_2 = &var1_10;\n"},
        {"a line without a name continues the variable", "var1_0\tdb\t'ab'\n\t\tdb\t'cd'\n",
         "char var1_0 [ 4 + 1 ] = \"abcd\";\n"},
        {"a data line with no variable open is ignored", "\t\tdb\t5\nvar1_1\tdb\t6\n", "Byte var1_1 =  6;\n"},
        {"a remark after the values", "var1_0\tdb\t7\t\t; seven\n", "Byte var1_0 =  7;\n"},
    };
    // The check does not end the test at a mismatch, so one run reports every form that differs.
    for (const Case& c : cases) EXPECT_EQ(declarations(c.lines), c.c) << c.what;
}

TEST(PrxData, TextPiecesOfFiftyCharacters) {
    // The 60 characters are split 50 and 10 into two adjacent literals, which the compiler joins
    // again. The split must not change the declared size, which stays 60 plus one for the zero
    // that the listing's text lacks.
    const std::string c = declarations("var1_0\tdb\t'" + std::string(60, 'a') + "'\n");
    EXPECT_EQ(c, "char var1_0 [ 60 + 1 ] = \"" + std::string(50, 'a') + "\"\n\t\t      \"" + std::string(10, 'a') + "\";\n");
}

TEST(PrxData, MoreThanTheValueBufferContinuesInPseudoVariables) {
    // 1500 bytes, then 600: the second part starts at offset 1500 (5DCh).
    const std::string bytes = declarations("var1_0\tdb\t1500 dup (1)\n\t\tdb\t600 dup (2)\n");
    // The two parts need 2100 bytes, more than the buffer's 2000. The first declaration stops at
    // the 1500 values of its own line and does not take 500 of the next one. Finding the text at
    // position 0 means nothing is written ahead of it.
    EXPECT_EQ(bytes.find("Byte var1_0 [ 1500 ] = {"), 0u) << bytes.substr(0, 80);
    // The leading semicolon and line feed show that the first declaration was closed before the
    // pseudo variable began.
    EXPECT_NE(bytes.find(";\nByte Pseudo_var1_5dc [ 600 ] = {"), std::string::npos);

    // Near pointers are stored as 4 bytes and listed as 2: 499 fill the
    // buffer, and the rest starts at offset 499 * 2 = 3E6h.
    std::string items = "offset loc_1";
    // The loop starts at 1 because the string already holds one item, which makes 501 pointers:
    // 499 for the first array and 2 for the rest.
    for (int k = 1; k < 501; ++k) items += ", offset loc_1";
    const std::string ptrs = declarations("var1_0\tdw\t" + items + "\n");
    EXPECT_EQ(ptrs.find("Lab_t var1_0 [ 499 ] = {"), 0u) << ptrs.substr(0, 80);
    // The name must follow the listing's offsets, not the stored size: 499 pointers take 1996
    // bytes in the buffer but only 998 (3E6h) in the segment.
    EXPECT_NE(ptrs.find(";\nLab_t Pseudo_var1_3e6 [ 2 ] = {\n\t&label_1, &label_1\n\t};\n"), std::string::npos);

    // A string longer than the buffer.
    const std::string text = declarations("var1_0\tdb\t'" + std::string(2500, 'q') + "'\n");
    // Text is cut at exactly 2000 characters, so the remaining 500 start at offset 2000 (7D0h).
    // Neither part ends in a zero of its own, so both arrays get the extra element.
    EXPECT_EQ(text.find("char var1_0 [ 2000 + 1 ] = \"qqq"), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find(";\nchar Pseudo_var1_7d0 [ 500 + 1 ] = \"qqq"), std::string::npos);
}

// Long arrays are written ten numbers to a line, however many hundreds of
// them there are and whatever their widths: every number, separator and
// line break in order, the widest numbers of each size included.
TEST(PrxData, LongArraysOfNumbers) {
    // `widest` is the largest value of the size as the listing gives it, and `widest_text` is the
    // same value as the C file writes it: bytes after an extra blank, double words with an `l`
    // suffix. `one_text` does the same for the value 1.
    struct Case {
        const char *kind, *type;
        int count;  // within the value buffer's 2000 bytes
        std::string widest, widest_text, one_text;
    };
    // The counts stay just below the buffer's limit, at 1999, 1998 and 1996 bytes, so each array
    // must come out as a single declaration without a pseudo variable.
    for (const Case& c : {Case{"db", "Byte", 1999, "255", " 255", " 1"}, Case{"dw", "Word", 999, "65535", "65535", "1"},
                          Case{"dd", "Dword", 499, "4294967295", "4294967295l", "1l"}}) {
        std::string items, want;
        for (int k = 0; k < c.count; ++k) {
            // A 1 stands at places 3, 10, 17 and so on. Seven and ten have no common factor, so
            // the narrow number moves through all columns of the ten-number rows. No value is
            // zero, so no trailing values are left out.
            const bool one = k % 7 == 3;
            items += (k ? ", " : "") + (one ? std::string("1") : c.widest);
            // The first number gets no separator because the opening brace's line break and tab
            // are added below. Number 10 starts the second row, so its comma is followed by a line
            // break and a tab instead of a blank.
            want += (k == 0 ? "" : k % 10 == 0 ? ",\n\t" : ", ") + (one ? c.one_text : c.widest_text);
        }
        EXPECT_EQ(declarations(std::string("var1_0\t") + c.kind + "\t" + items + "\n"),
                  std::string(c.type) + " var1_0 [ " + std::to_string(c.count) + " ] = {\n\t" + want + "\n\t};\n")
            << c.kind;
    }
}

// The C file is C++: what the variables name must be declared before them.
TEST(PrxData, NamesTheDataRefersToAreDeclaredFirst) {
    // `forward` holds only what the case adds. The line for `DATA_SEG_1`, which the loop puts into
    // every listing, is left out, so an empty string means that no further declaration is
    // expected.
    struct Case {
        const char* what;
        std::string listing;
        std::string forward;
    } cases[] = {
        {"the segments, in listing order",
         "DATA_SEG_2\tsegment\nDATA_SEG_2\tends\nCODE_SEG_1\tsegment\nvar1_0\tdb\t1\nCODE_SEG_1\tends\n",
         "Segment_t DATA_SEG_2;\nSegment_t CODE_SEG_1;\n"},
        {"labels once each", "var1_0\tdw\toffset loc_5, offset loc_2, offset loc_5\n", "Code_t label_2;\nCode_t label_5;\n"},
        {"procedures, near or far by the reference",
         "var1_0\tdw\toffset proc_3\nvar1_2\tdd\tproc_4\nvar1_6\tdw\toffset proc_start\n",
         "void near proc_3();\nvoid far proc_4();\nvoid near main();\n"},
        {"a procedure by its head",
         "proc_3\tproc\tfar\n\t\tret\nproc_3\tendp\nvar1_0\tdw\toffset proc_3\n", "void far proc_3();\n"},
        {"a variable declared later", "var1_0\tdw\toffset var1_10\nvar1_10\tdw\t1, 2\n",
         "extern Word var1_10 [ 2 ];\n"},
        {"text that fills its array", "var1_0\tdw\toffset var1_10\nvar1_10\tdb\t'ab$'\n",
         "extern char var1_10 [ 3 + 1 ];\n"},
        {"a variable declared before: nothing", "var1_10\tdw\t1\nvar1_0\tdw\toffset var1_10\n", ""},
        {"a name no line declares: one byte", "var1_0\tdw\toffset var1_99\n", "Byte var1_99;\n"},
        {"segment values", "var1_0\tdw\tSEG_3\n", "Segment_t SEG_3;\n"},
    };
    for (const Case& c : cases) {
        // `DATA_SEG_1` is opened and closed before the case's lines, so its declaration comes
        // first in every result. Lines that open no segment of their own are therefore read
        // outside any segment.
        const auto r = parse_listing("DATA_SEG_1\tsegment para public\nDATA_SEG_1\tends\n" + c.listing);
        // A refused listing ends the whole test here, and the cases after it are not run.
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.message;
        EXPECT_EQ(r.forward, "Segment_t DATA_SEG_1;\n" + c.forward) << c.what;
    }
}

TEST(PrxData, VariableTable) {
    // The variables are listed in descending order on purpose: the table has to come out sorted by
    // name code, not in the order of the listing.
    const auto r = parse_listing(
        "DATA_SEG_1\tsegment\nvar2_8\tdw\t1, 2\nvar1_4\tdb\t'abc'\nvar1_0\tdd\tproc_1\nDATA_SEG_1\tends\n");
    ASSERT_EQ(r.status, 0) << r.message;
    // Header with three variables, then name codes in order, each with its
    // flags byte (size, is_arr 4, is_ptr 8).
    EXPECT_EQ(r.glb, kvtest::hex("5A 5A 00 80 00 00 03 00 00 00"
                                 " 00 00 01 00 0B"
                                 " 04 00 01 00 05"
                                 " 08 00 02 00 06"));
}

TEST(PrxData, BuildName) {
    // How a code is read depends on `type`. For variables (1) the offset is written in
    // hexadecimal, and the two top bits in C00105DCh give the `Pseudo_` prefix. Labels (2) and
    // procedures (3) are numbered in decimal, with some procedure codes set apart, such as 10000
    // for `main`. For segments (4) the ten thousands choose the kind and the rest is the number:
    // 20003 gives `STACK_SEG_3`.
    struct Case {
        std::uint32_t code;
        int type;
        const char* name;
    } cases[] = {
        {0x000201A0, 1, "var2_1a0"}, {0xC00105DC, 1, "Pseudo_var1_5dc"}, {12, 2, "label_12"},
        {60003, 2, "label_60003"},   {3, 3, "proc_3"},                   {10000, 3, "main"},
        {60000, 3, "proc_oops_"},    {5002, 3, "pseudo_proc_2"},         {1, 4, "CODE_SEG_1"},
        {10002, 4, "DATA_SEG_2"},    {20003, 4, "STACK_SEG_3"},          {30004, 4, "EXTRA_SEG_4"},
        {40005, 4, "SEG_5"},
    };
    for (const Case& c : cases) EXPECT_EQ(prx::build_name(c.code, c.type), c.name) << c.code;
}

TEST(PrxData, HeadOfTheCFile) {
    // An empty listing is accepted, and the C file then consists of the head alone.
    const auto r = parse_listing("");
    ASSERT_EQ(r.status, 0);
    std::string lf;
    // Carriage returns are dropped so that the comparison and the widths below count line feeds
    // only.
    for (char ch : r.cfile)
        if (ch != '\r') lf += ch;
    EXPECT_EQ(lf, prxtest::c_head());
    // Every framed line is as wide as the frame.
    std::size_t at = 3;
    // The walk starts at offset 3 and steps past one line feed per row. If a line feed were
    // missing, `end` would be npos and the width check would fail.
    for (int row = 0; row < 7; ++row) {
        const std::size_t end = lf.find('\n', at);
        EXPECT_EQ(end - at, 76u) << row;
        at = end + 1;
    }
}

// The two definitions have another variable between them, so the check cannot rest on neighbouring
// lines alone. The message quotes the second definition, the line at which the run stopped.
TEST(PrxData, AVariableDefinedTwiceStopsTheRun) {
    const auto r = parse_listing("var1_10\tdb\t1\nvar1_12\tdb\t2\nvar1_10\tdb\t3\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message, "FATAL ERROR: variable defined twice:var1_10 in line:var1_10\tdb\t3 ");
}

// A number's digits are read in its base, the value kept to 32 bits; a
// hexadecimal digit in a decimal number, or a letter after a number, stops
// the run.
TEST(PrxData, NumbersAreReadInTheirBase) {
    // 123456789012 less 28 times 2^32 leaves 3197704724. The hexadecimal number on the next line
    // keeps its last eight digits, 567890ABh, which is 1450741931.
    EXPECT_NE(declarations("var1_10\tdd\t123456789012\n").find("Dword var1_10 = 3197704724l;"), std::string::npos);
    EXPECT_NE(declarations("var1_10\tdd\t1234567890ABh\n").find("Dword var1_10 = 1450741931l;"), std::string::npos);
    // The word in the message ends where the value ends, so `12x` is named without its comma,
    // while the quoted line is complete and followed by a blank.
    const struct {
        const char* line;
        const char* message;
    } refused[] = {
        {"var1_10\tdb\t1A\n", "FATAL ERROR: unrecognized word:1A in line:var1_10\tdb\t1A "},
        {"var1_10\tdb\t12x, 3\n", "FATAL ERROR: unrecognized word:12x in line:var1_10\tdb\t12x, 3 "},
    };
    for (const auto& c : refused) {
        const auto r = parse_listing(c.line);
        EXPECT_EQ(r.status, 1) << c.line;
        EXPECT_EQ(r.message, c.message);
    }
}

// dsx writes no nested dup: a few levels are read; a deep nest, or an inner
// dup too long for the value buffer, is refused rather than declared with
// the wrong size.
TEST(PrxData, NestedDupsAreReadOrRefused) {
    // The repeat counts multiply, so 3 times 2 gives 6 bytes.
    EXPECT_NE(declarations("var1_10\tdb\t3 dup (2 dup (7))\n").find("Byte var1_10 [ 6 ] = {"), std::string::npos);
    // Each level repeats only once, so the data stays a single byte and only the depth of 20000
    // can be the cause of the refusal.
    const std::string deep = "var1_10\tdb\t" + repeat("1 dup (", 20000) + "1" + repeat(")", 20000) + "\n";
    // The inner dup of 1500 words needs 3000 bytes, more than the value buffer holds. The same
    // length is accepted as an outermost dup, where it is written with `DUP_INIT`.
    struct Case {
        const char* what;
        std::string lines;
    } cases[] = {
        {"deep nest", deep},
        {"long inner dup", "var1_10\tdw\t2 dup (1500 dup (7))\n"},
        {"long inner dup in a list", "var1_10\tdw\t3 dup (1, 1500 dup (7))\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = parse_listing("DATA_SEG_1\tsegment para public\n" + c.lines + "DATA_SEG_1\tends\n");
        EXPECT_EQ(r.status, 1);
        // Only the start of the message is compared, because the rest quotes the listing line,
        // which is very long for the deep nest. The printed part is cut to 80 characters for the
        // same reason.
        EXPECT_EQ(r.message.rfind("FATAL ERROR: unrecognized word:dup in line:", 0), 0u) << r.message.substr(0, 80);
    }
}

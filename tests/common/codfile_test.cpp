// The intermediate files' byte layout: records and tables built in memory,
// checked byte by byte and read back.
#include <gtest/gtest.h>

#include <cstdio>

#include "common/codfile.h"
#include "support/testutil.h"

namespace {

using namespace kv::cod;
using kvtest::Bytes;
using kvtest::hex;

// Builds records and tables in memory, encodes them and compares the bytes with hex strings, then
// decodes them and compares the result with the start value. bytes_of turns the fixed-size
// encoding into the same type that hex yields, so the two can be compared; reg and proc_rec fill
// the common record shapes. The file tests write to a temporary directory and read back, including
// input that is cut short.
Bytes bytes_of(const Record_t& r) {
    const RecordBytes b = encode_record(r);
    return Bytes(b.begin(), b.end());
}

// The fields not set here keep defaults that encode as zero. reg(R_AX, SIZE_WORD) gives the
// bit-field word 0x0586: size 2, mode 1 shifted to 4, and register 11 shifted by seven to 0x580.
Operand_t reg(std::uint8_t r, std::uint8_t size) {
    Operand_t o;
    o.mode = MODE_REG;
    o.size = size;
    o.reg1 = r;
    return o;
}

Record_t proc_rec(std::uint16_t code, std::uint8_t size, std::uint32_t name) {
    Record_t r;
    r.code = code;
    r.proc = {size, name};
    return r;
}

TEST(CodRecord, ByteLayout) {
    Record_t mov;
    mov.code = I_MOV;
    mov.instr = {reg(R_AX, SIZE_WORD), reg(R_BX, SIZE_WORD)};

    // mov Word Ptr es:[bp+si-4],5
    Record_t store;
    store.code = I_MOV;
    store.instr[0].size = SIZE_WORD;
    store.instr[0].mode = MODE_INDIRECT;
    store.instr[0].seg_pref = SEG_ES;
    store.instr[0].reg1 = R_BP;
    store.instr[0].reg2 = R_SI;
    store.instr[0].set_offset(0xFFFC);
    store.instr[1].size = SIZE_BYTE;
    store.instr[1].set_offset(5);

    Record_t label;
    label.code = COD_LABEL;
    label.label = {2, 7, 3};

    Record_t var_operand;
    var_operand.code = I_INC;
    var_operand.instr[0].type = OPR_VAR;
    var_operand.instr[0].mode = MODE_DIRECT;
    var_operand.instr[0].size = SIZE_BYTE;
    // A name code uses the four bytes that hold the offset in other operands: segment 2 over
    // offset 1A0 gives 0x000201A0, stored as A0 01 02 00.
    var_operand.instr[0].name_code = var_name_code(2, 0x1A0);

    // jmp short $-4: the rel flag is bit 14 of the bit-field word.
    Record_t rel_jump;
    rel_jump.code = I_JMP;
    rel_jump.instr[0].size = SIZE_BYTE;
    rel_jump.instr[0].rel = true;
    rel_jump.instr[0].set_offset(0xFFFC);

    // Each string is one whole record of 15 bytes: the code, then 14 bytes of body. An
    // instruction's body is two operands of seven bytes: type, bit-field word, and four bytes of
    // offset or name code.
    struct Case {
        const char* what;
        Record_t rec;
        const char* bytes;
    } cases[] = {
        {"proc start", proc_rec(COD_PROCSTART, 2, 1), "67 02 01 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"mov ax,bx", mov, "01 00 86 05 00 00 00 00 00 06 06 00 00 00 00"},
        {"ret", [] { Record_t r; r.code = I_RET; return r; }(), "44 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"proc end", proc_rec(COD_PROCEND, 2, 1), "68 02 01 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"end start", proc_rec(COD_CODEND, 3, kUnknownCode), "69 03 60 EA 00 00 00 00 00 00 00 00 00 00 00"},
        // size 2, mode 3, seg ES (3), reg1 BP (15), reg2 SI (1): 0x1000|0x780|0x30|0xC|2
        {"es:[bp+si-4]", store, "01 00 BE 17 FC FF 00 00 00 01 00 05 00 00 00"},
        {"loop_loc_7", label, "66 02 07 00 00 00 03 00 00 00 00 00 00 00 00"},
        {"var2_1A0", var_operand, "13 01 09 00 A0 01 02 00 00 00 00 00 00 00 00"},
        {"short $-4", rel_jump, "45 00 01 40 FC FF 00 00 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bytes_of(c.rec), hex(c.bytes)) << c.what;
        RecordBytes b{};
        const Bytes want = hex(c.bytes);
        // Copies as many bytes as the string holds into an array of fixed size, so a new case must
        // not be longer than a record.
        std::copy(want.begin(), want.end(), b.begin());
        // Decoding starts from the expected bytes, not from the encoder's output, so an error that
        // both functions share can't cancel out.
        EXPECT_EQ(decode_record(b), c.rec) << c.what;
    }
}

// Two instructions are the same bytes exactly when every field agrees as
// far as the encoding keeps it: a field beyond its width in the bit-field
// word is cut as the file would cut it.
TEST(CodRecord, SameEncoding) {
    Record_t base;
    base.code = I_MOV;
    base.instr = {reg(R_BP, SIZE_WORD), reg(R_SP, SIZE_WORD)};
    // Each change is applied to a copy of base. Where a value overflows its bits, it is chosen to
    // match base after the cut: size 2 + 4 is 6, whose low two bits are 2 again, and segment 8
    // leaves 0 in three bits.
    const struct {
        const char* what;
        void (*change)(Record_t&);
        bool same;
    } cases[] = {
        {"itself", [](Record_t&) {}, true},
        {"code", [](Record_t& r) { r.code = I_ADD; }, false},
        {"code beyond its byte", [](Record_t& r) { r.code = I_MOV + 256; }, true},
        {"type", [](Record_t& r) { r.instr[1].type = OPR_VAR; }, false},
        {"size", [](Record_t& r) { r.instr[0].size = SIZE_BYTE; }, false},
        {"size beyond two bits", [](Record_t& r) { r.instr[0].size = SIZE_WORD + 4; }, true},
        {"mode", [](Record_t& r) { r.instr[1].mode = MODE_DIRECT; }, false},
        {"segment", [](Record_t& r) { r.instr[0].seg_pref = SEG_SS; }, false},
        {"segment beyond three bits", [](Record_t& r) { r.instr[0].seg_pref = 8; }, true},
        {"register", [](Record_t& r) { r.instr[1].reg1 = R_BX; }, false},
        {"register beyond five bits", [](Record_t& r) { r.instr[1].reg1 = R_SP + 32; }, true},
        {"index", [](Record_t& r) { r.instr[0].reg2 = 1; }, false},
        {"relative", [](Record_t& r) { r.instr[1].rel = true; }, false},
        {"name code", [](Record_t& r) { r.instr[1].name_code = 0x10000; }, false},
        {"another body", [](Record_t& r) { r.label.ref_num = 3; }, true},
    };
    for (const auto& c : cases) {
        Record_t other = base;
        c.change(other);
        EXPECT_EQ(same_encoding(base, other), c.same) << c.what;
        // Ties the direct comparison to its definition: it must agree with comparing the encoded
        // bytes, whatever the table says.
        EXPECT_EQ(same_encoding(base, other), encode_record(base) == encode_record(other)) << c.what;
    }
}

TEST(CodRecord, CommentSplitsIntoPaddedRecords) {
    const std::string text = "/* mov ax,1 ; load the count */\n";  // 32 characters
    const std::vector<Record_t> recs = comment_records(text);
    // A record has room for 14 characters, so 32 need three records: 14, 14 and 4.
    ASSERT_EQ(recs.size(), 3u);
    std::string joined;
    for (const Record_t& r : recs) {
        EXPECT_EQ(r.code, COD_COMMENT);
        joined.append(r.text.data(), r.text.size());
    }
    EXPECT_EQ(joined.substr(0, text.size()), text);
    EXPECT_EQ(joined.substr(text.size()), std::string(42 - text.size(), '\0'));
}

TEST(CodFile, RecordsRoundTripThroughAFile) {
    kvtest::TempDir dir;
    const std::string name = dir.file("p.cod");
    std::vector<Record_t> recs = {proc_rec(COD_PROCSTART, 3, 10000)};
    for (const Record_t& c : comment_records("/* hello */\n")) recs.push_back(c);
    Record_t jmp;
    jmp.code = I_JMP;
    jmp.instr[0] = {.type = OPR_LABEL, .size = SIZE_WORD, .mode = MODE_DIRECT, .name_code = 42};
    recs.push_back(jmp);
    recs.push_back(proc_rec(COD_PROCEND, 3, 10000));

    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (const Record_t& r : recs) ASSERT_TRUE(write_record(f, r));
    std::fputc(0x44, f);  // a record cut short
    std::fclose(f);

    f = std::fopen(name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // One record serves all the reads, so what an earlier read left in it must not show in a later
    // comparison.
    Record_t r;
    for (const Record_t& want : recs) {
        ASSERT_EQ(read_record(f, r), ReadStatus::Ok);
        EXPECT_EQ(r, want);
    }
    // The lone byte is reported as Short once and is used up by that, so the next read finds the
    // end.
    EXPECT_EQ(read_record(f, r), ReadStatus::Short);
    EXPECT_EQ(read_record(f, r), ReadStatus::End);
    std::fclose(f);
}

TEST(GlbFile, HeaderAndTables) {
    Glb_t one;
    one.procs.push_back({2, 0, 0});
    // The header is 10 bytes: 5A 5A as the magic, the procedure count as a word at byte 4 and the
    // variable count from byte 6. One procedure adds four bytes.
    EXPECT_EQ(encode_glb(one), hex("5A 5A 00 80 01 00 00 00 00 00 02 00 00 00"));
    EXPECT_EQ(encode_glb(Glb_t{}), hex("5A 5A 00 80 00 00 00 00 00 00"));

    Glb_t g;
    g.procs = {{2, 0, 0}, {3, 1, 0}, {3, 6, 0}};
    g.vars = {{var_name_code(1, 0x10), 2, true, false}, {kPseudoVarFlag | var_name_code(1, 0x20), 3, false, true}};
    const std::vector<std::uint8_t> bytes = encode_glb(g);
    // A variable takes five bytes: its name code, then a byte with the size in the low bits and
    // the two flags as 4 and 8. So 2 | 4 is 06 and 3 | 8 is 0B; C0 is the pseudo flag above
    // segment 1.
    EXPECT_EQ(Bytes(bytes.end() - 10, bytes.end()), hex("10 00 01 00 06 20 00 01 C0 0B"));

    kvtest::TempDir dir;
    const std::string name = dir.file("p.glb");
    kvtest::write_file(name, bytes);
    std::FILE* f = std::fopen(name.c_str(), "rb");
    Glb_t back;
    ASSERT_EQ(read_glb(f, back), GlbStatus::Ok);
    std::fclose(f);
    EXPECT_EQ(back.header.proc_number, 3);
    EXPECT_EQ(back.procs, g.procs);
    EXPECT_EQ(back.vars, g.vars);
}

TEST(GlbFile, BadInput) {
    // The magic is judged before the length: no bytes, or one of the two magic bytes, is BadMagic,
    // while a good magic with the header cut after four bytes is Short.
    struct Case {
        const char* bytes;
        GlbStatus want;
    } cases[] = {
        {"", GlbStatus::BadMagic},
        {"5A", GlbStatus::BadMagic},
        {"5B 5A 00 80 00 00 00 00 00 00", GlbStatus::BadMagic},
        {"5A 5A 00 80", GlbStatus::Short},
        {"5A 5A 00 80 02 00 00 00 00 00 02 00 00 00", GlbStatus::Short},      // one of two procedures
        {"5A 5A 00 80 00 00 01 00 00 00 10 00 01", GlbStatus::Short},         // a cut variable
    };
    kvtest::TempDir dir;
    for (const Case& c : cases) {
        const std::string name = dir.file("bad.glb");
        kvtest::write_file(name, hex(c.bytes));
        std::FILE* f = std::fopen(name.c_str(), "rb");
        Glb_t g;
        EXPECT_EQ(read_glb(f, g), c.want) << c.bytes;
        std::fclose(f);
    }
}

TEST(NameCodes, Classes) {
    EXPECT_EQ(var_name_code(2, 0x1A0), 0x000201A0u);
    EXPECT_TRUE(is_pseudo_var(kPseudoVarFlag | var_name_code(3, 0x10)));
    // Only the top bit is set here, 0x80000000; a pseudo variable needs both bits of 0xC0000000.
    EXPECT_FALSE(is_pseudo_var(var_name_code(0x8000, 0)));
    EXPECT_EQ(name_class_of(kMainCode), 1);
    EXPECT_EQ(name_class_of(kUnknownCode), 6);
    EXPECT_EQ(name_class_of(kPseudoProcBase + 3), 0);
    EXPECT_EQ(instr_code_name(I_LOOPNE), "I_LOOPNE");
    EXPECT_EQ(instr_code_name(COD_NOTHING), "COD_NOTHING");
    EXPECT_EQ(instr_code_name(200), "?");
}

}  // namespace

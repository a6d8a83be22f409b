// Every record code reaches a translator through the instruction table;
// this test lists the codes whose translator still writes the placeholder
// statement. Delete a code from the list when its translator is built: the
// list must end empty.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/trxrun.h"
#include "trx/trx.h"

namespace {

using namespace kv::cod;
using kvtest::imm;
using kvtest::instr;
using kvtest::named;
using kvtest::reg;

// A plausible record of each code, with what must follow it.
std::vector<Record_t> sample(unsigned code) {
    if ((code >= I_JZ && code <= I_LOOPNE) || code == I_JMP) return {kvtest::jump(code, 1), kvtest::label(1, 1), instr(I_NOP)};
    if (code >= I_REP && code <= I_REPNE) return {instr(code), instr(I_MOVSB)};
    switch (code) {
        case I_CALL: return {instr(code, named(OPR_PROC, 2, MODE_DIRECT))};
        case I_INT: return {instr(code, imm(0x21))};
        case I_LDS: case I_LES: return {instr(code, reg(R_SI), kvtest::mem(SIZE_DWORD, R_BX))};
        case I_MUL: case I_IMUL: case I_DIV: case I_IDIV: return {instr(code, reg(R_BX))};
        case COD_LABEL: return {kvtest::label(1, 1)};
        case COD_COMMENT: return kv::cod::comment_records("/* x */\n");
        default: break;
    }
    const auto& row = trx::Instr_tab()[code];
    if (row.arg_num == 2) return {instr(code, reg(R_AX), reg(R_BX))};
    if (row.arg_num == 1) return {instr(code, reg(R_AX))};
    return {instr(code)};
}

// Codes still written as "not translated yet", by the module that owns them.
const std::set<std::string> kStillPlaceholder = {
};

TEST(Translators, EveryFileCodeHasATranslator) {
    for (unsigned code = 0; code <= kLastFileCode; ++code)
        EXPECT_NE(trx::Instr_tab()[code].action, nullptr) << instr_code_name(code);
}

TEST(Translators, CodesStillWrittenAsPlaceholders) {
    std::set<std::string> placeholder;
    for (unsigned code = 0; code <= kLastFileCode; ++code) {
        const std::string text = kvtest::run_translator(sample(code));
        if (text.find(trx::kNotTranslated) != std::string::npos) placeholder.insert(std::string(instr_code_name(code)));
    }
    EXPECT_EQ(placeholder, kStillPlaceholder);
}

// No translator writes the placeholder any more; the placeholder itself
// still names its record.
TEST(Translators, PlaceholderNamesItsRecord) {
    kvtest::TempDir dir;
    const std::string out = dir.file("out.c");
    {
        trx::Trx t;
        ASSERT_TRUE(t.fp.open(out));
        Record_t r = instr(I_STC);
        trx::Not_translated(t, &r, &r + 1);
        t.fp.close();
    }
    EXPECT_EQ(kvtest::read_text(out), "/* not translated yet: I_STC */");
}

}  // namespace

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
    // trxtrnsf
    "I_MOV", "I_PUSH", "I_POP", "I_XCHG", "I_XLAT", "I_IN", "I_OUT", "I_LEA", "I_LDS", "I_LES", "I_LAHF",
    "I_SAHF", "I_PUSHF", "I_POPF",
    // trxarthm
    "I_ADD", "I_ADC", "I_AAA", "I_DAA", "I_INC", "I_SUB", "I_AAS", "I_DAS", "I_DEC", "I_NEG", "I_CMP", "I_MUL",
    "I_IMUL", "I_AAM", "I_SBB", "I_AAD", "I_DIV", "I_IDIV", "I_CBW", "I_CWD",
    // trxbit
    "I_NOT", "I_AND", "I_OR", "I_XOR", "I_TEST", "I_SAL", "I_SAR", "I_SHR", "I_ROL", "I_ROR", "I_RCL", "I_RCR",
    // trxstr
    "I_REP", "I_REPE", "I_REPNE", "I_MOVS", "I_MOVSB", "I_MOVSW", "I_CMPS", "I_CMPSB", "I_CMPSW", "I_SCAS",
    "I_SCASB", "I_SCASW", "I_LODS", "I_LODSB", "I_LODSW", "I_STOS", "I_STOSB", "I_STOSW",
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

TEST(Translators, PlaceholderNamesItsRecord) {
    EXPECT_EQ(kvtest::run_translator({instr(I_MOV, reg(R_AX), reg(R_BX))}), "/* not translated yet: I_MOV */");
}

}  // namespace

// Scanning helpers of the parser: the character classes, the mnemonic and
// directive table, words and hexadecimal numbers, and the splitting and
// coding of the names that dsx generates (variables, labels, procedures,
// segments). Used by the line driver, the operand parser and the data
// scanner.
#include <algorithm>
#include <array>

#include "prxparse/prxparse.h"

namespace prx {

using namespace kv::cod;

namespace {

// Several spellings may share one code, so the code alone can't tell which word the listing used:
// "JC", "JNAE" and "JB" all give I_JB, and "RET", "RETF" and "RETN" all give I_RET.
struct Mnemo {
    std::string_view text;
    std::uint16_t code;
};

// In alphabetical order.
constexpr Mnemo mnemo_tab[] = {
    {"AAA", I_AAA}, {"AAD", I_AAD}, {"AAM", I_AAM}, {"AAS", I_AAS},
    {"ADC", I_ADC}, {"ADD", I_ADD}, {"AND", I_AND}, {"ASSUME", COD_NOTHING},
    {"CALL", I_CALL}, {"CBW", I_CBW}, {"CLC", I_CLC}, {"CLD", I_CLD},
    {"CLI", I_CLI}, {"CMC", I_CMC}, {"CMP", I_CMP}, {"CMPS", I_CMPS},
    {"CMPSB", I_CMPSB}, {"CMPSW", I_CMPSW}, {"CWD", I_CWD}, {"DAA", I_DAA},
    {"DAS", I_DAS}, {"DB", COD_DB}, {"DD", COD_DD}, {"DEC", I_DEC},
    {"DIV", I_DIV}, {"DW", COD_DW}, {"END", COD_CODEND}, {"ENDP", COD_PROCEND},
    {"ENDS", COD_ENDS}, {"EQU", COD_NOTHING}, {"ESC", I_ESC}, {"EXTRN", COD_EXTRN},
    {"HLT", I_HLT}, {"IDIV", I_IDIV}, {"IMUL", I_IMUL}, {"IN", I_IN},
    {"INC", I_INC}, {"INCLUDE", COD_INCLUDE}, {"INT", I_INT}, {"INTO", I_INTO},
    {"IRET", I_IRET}, {"JA", I_JA}, {"JAE", I_JNB}, {"JB", I_JB},
    {"JBE", I_JBE}, {"JC", I_JB}, {"JCXZ", I_JCXZ}, {"JE", I_JZ},
    {"JG", I_JG}, {"JGE", I_JGE}, {"JL", I_JL}, {"JLE", I_JLE},
    {"JMP", I_JMP}, {"JNA", I_JBE}, {"JNAE", I_JB}, {"JNB", I_JNB},
    {"JNBE", I_JA}, {"JNC", I_JNB}, {"JNE", I_JNZ}, {"JNG", I_JLE},
    {"JNGE", I_JL}, {"JNL", I_JGE}, {"JNLE", I_JG}, {"JNO", I_JNO},
    {"JNP", I_JNP}, {"JNS", I_JNS}, {"JNZ", I_JNZ}, {"JO", I_JO},
    {"JP", I_JP}, {"JPE", I_JP}, {"JPO", I_JNP}, {"JS", I_JS},
    {"JZ", I_JZ}, {"LAHF", I_LAHF}, {"LDS", I_LDS}, {"LEA", I_LEA},
    {"LES", I_LES}, {"LOCK", I_LOCK}, {"LODS", I_LODS}, {"LODSB", I_LODSB},
    {"LODSW", I_LODSW}, {"LOOP", I_LOOP}, {"LOOPE", I_LOOPE}, {"LOOPNE", I_LOOPNE},
    {"LOOPNZ", I_LOOPNE}, {"LOOPZ", I_LOOPE}, {"MOV", I_MOV}, {"MOVS", I_MOVS},
    {"MOVSB", I_MOVSB}, {"MOVSW", I_MOVSW}, {"MUL", I_MUL}, {"NEG", I_NEG},
    {"NOP", I_NOP}, {"NOT", I_NOT}, {"OR", I_OR}, {"OUT", I_OUT},
    {"PAGE", COD_PAGE}, {"POP", I_POP}, {"POPF", I_POPF}, {"PROC", COD_PROCSTART},
    {"PUSH", I_PUSH}, {"PUSHF", I_PUSHF}, {"RCL", I_RCL}, {"RCR", I_RCR},
    {"REP", I_REP}, {"REPE", I_REPE}, {"REPNE", I_REPNE}, {"REPNZ", I_REPNE},
    {"REPZ", I_REPE}, {"RET", I_RET}, {"RETF", I_RET}, {"RETN", I_RET},
    {"ROL", I_ROL}, {"ROR", I_ROR}, {"SAHF", I_SAHF}, {"SAL", I_SAL},
    {"SAR", I_SAR}, {"SBB", I_SBB}, {"SCAS", I_SCAS}, {"SCASB", I_SCASB},
    {"SCASW", I_SCASW}, {"SEGMENT", COD_SEGMENT}, {"SHL", I_SAL}, {"SHR", I_SHR},
    {"STC", I_STC}, {"STD", I_STD}, {"STI", I_STI}, {"STOS", I_STOS},
    {"STOSB", I_STOSB}, {"STOSW", I_STOSW}, {"SUB", I_SUB}, {"SUBTTL", COD_SUBTTL},
    {"TEST", I_TEST}, {"TITLE", COD_TITLE}, {"WAIT", I_WAIT}, {"XCHG", I_XCHG},
    {"XLAT", I_XLAT}, {"XOR", I_XOR},
};
// Catches an entry lost or added by accident; change the count together with the table.
static_assert(std::size(mnemo_tab) == 138);

// The hexadecimal letters and H have classes of their own in tlex, so a test for CL_LETTER alone
// would miss them.
bool is_letter(unsigned char c) {
    const CharClass k = tlex(c);
    return k == CL_LETTER || k == CL_HEX || k == CL_H;
}
char upper(unsigned char c) { return ascii_upper(c); }

// Name codes count modulo 65536 where a sum is formed.
std::uint32_t low16(std::uint64_t v) { return static_cast<std::uint32_t>(v & 0xFFFFu); }

}  // namespace

std::string upper_text(std::string_view w) {
    std::string s(w);
    for (char& c : s) c = upper(static_cast<unsigned char>(c));
    return s;
}

// Every line of a listing looks its first word up here.
constexpr auto mnemo_index = make_word_index<512>(mnemo_tab);

// True means only that the word is in the table: "ASSUME" and "EQU" are found too, with
// COD_NOTHING as their code. On false, result keeps what the caller had in it.
bool search_mnemo(std::string_view mnemo, std::uint16_t& result) {
    const int at = mnemo_index.find(mnemo);
    if (at < 0) return false;
    result = mnemo_tab[at].code;
    return true;
}

// Returns the position just past the word, so the caller can go on from there: "  mov ax" gives
// "MOV" and 5. A line without letters gives an empty word and the line's length.
std::size_t scan_word(std::string_view line, std::string& word) {
    std::size_t i = 0;
    word.clear();
    while (i < line.size() && !is_letter(char_at(line, i))) ++i;
    while (i < line.size()) {
        const unsigned char c = char_at(line, i);
        // Digits and "_" continue a word but can't begin one, since the loop above passes over
        // them.
        if (!is_letter(c) && tlex(c) != CL_DIGIT && c != '_') break;
        word += upper(c);
        ++i;
    }
    return i;
}

// Passes over everything up to the first hexadecimal digit, and the letters A to F count as
// digits, so the scan has to start behind any word that contains them. "0Fh," gives 15 and
// position 3; with no digit at all, hex is 0 and the line's length is returned.
std::size_t scan_hex(std::string_view line, std::uint32_t& hex) {
    std::size_t i = 0;
    hex = 0;
    while (i < line.size() && !is_ascii_hex(char_at(line, i))) ++i;
    for (; i < line.size() && is_ascii_hex(char_at(line, i)); ++i) {
        const unsigned char c = char_at(line, i);
        // Unsigned arithmetic wraps, so of a longer number only the last eight digits count.
        hex = hex * 16 + hex_digit_value(c);
    }
    // The closing "h" is optional and is passed over so that it isn't taken for the start of the
    // next word. Here i may equal the line's length; char_at then gives 0.
    if (upper(char_at(line, i)) == 'H') ++i;
    return i;
}

// The parts are runs of the name: the letters it begins with; after them
// the digits of the number; the part after the first "_", or after the
// number when a letter follows it, up to the next "_".
NameViews name_views(std::string_view name) {
    NameViews n;
    // These tests need no check against the length, because char_at gives 0 past the end and 0 is
    // neither letter nor digit.
    const auto digit = [&](std::size_t i) { return tlex(char_at(name, i)) == CL_DIGIT; };
    const auto alnum = [&](std::size_t i) { return is_letter(char_at(name, i)) || digit(i); };
    std::size_t i = 0;
    while (is_letter(char_at(name, i))) ++i;
    n.first_name = name.substr(0, i);
    // "var12_3A" splits into "var", 12 and "3A"; "proc_7" has no number after its letters and goes
    // straight to the "_".
    if (i > 0 && digit(i)) {
        for (; digit(i); ++i) n.suffix = n.suffix * 10 + (char_at(name, i) - '0');
        if (!alnum(i) && char_at(name, i) != '_') return n;
    } else if (char_at(name, i) != '_') {
        return n;
    }
    // After a number the second part may follow without "_": "A1B" gives "A", 1 and "B".
    if (char_at(name, i) == '_') ++i;
    const std::size_t second = i;
    while (alnum(i)) ++i;
    n.second_name = name.substr(second, i - second);
    return n;
}

// The result is a base to which label_name_code adds the number, hence 0 for "LOC": the number
// itself becomes the code.
std::uint32_t label_name_class(std::string_view first_name) {
    if (iequals(first_name, "LOC")) return 0;
    if (iequals(first_name, "START")) return kMainCode;
    return kUnknownCode;
}

std::uint32_t proc_name_class(std::string_view second_name) {
    return iequals(second_name, "START") ? kMainCode : kUnknownCode;
}

// One character that is no digit makes the whole text 0, so "12A", "NOTFOUND" and "0" can't be
// told apart by the result.
std::uint32_t decimal_value(std::string_view text) {
    if (text.empty()) return 0;
    std::uint32_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return v;
}

// "proc_12" gives 12 and "proc_start" gives kMainCode. "proc_outofseg_3" has "outofseg" as its
// second part and so gives kUnknownCode, as in the operand scanner.
std::uint32_t proc_name_code(std::string_view name) {
    const NameViews n = name_views(name);
    if (!n.second_name.empty() && tlex(static_cast<unsigned char>(n.second_name[0])) == CL_DIGIT)
        return decimal_value(n.second_name);
    return proc_name_class(n.second_name);
}

LabelCode label_name_code(std::string_view name) {
    // "loc_12", nearly every label of a listing, at once: what the parts
    // below make of it.
    if (name.size() > 4 && name.starts_with("loc_")) {
        std::uint32_t v = 0;
        std::size_t i = 4;
        // v may wrap on a long number without harm: 65536 divides the range of v, so the low 16
        // bits stay right. "loc_65541" gives 5.
        for (; i < name.size() && tlex(static_cast<unsigned char>(name[i])) == CL_DIGIT; ++i) v = v * 10 + (name[i] - '0');
        if (i == name.size()) return {SIZE_WORD, low16(v)};
    }
    // Reached by other spellings such as "LOC_12", and by "loc_outofseg_3", whose second part is
    // no number and gives 0.
    NameViews n = name_views(name);
    // Drops "loop_", so "loop_loc_7" is coded as "loc_7". The length test is needed because substr
    // throws when it starts past the end, as it would for a bare "loop".
    if (iequals(n.first_name, "LOOP") && name.size() >= 5) n = name_views(name.substr(5));
    const std::uint8_t size = iequals(n.first_name, "LOC") ? SIZE_WORD : SIZE_DWORD;
    // The sum is formed in 64 bits and cut to 16 only afterwards.
    return {size, low16(std::uint64_t{label_name_class(n.first_name)} + decimal_value(n.second_name))};
}

// Writes base only on a match; segment_name_code relies on this to keep its default.
bool segment_kind_base(std::string_view kind, std::uint32_t& base) {
    static constexpr std::pair<std::string_view, std::uint32_t> kinds[] = {
        {"CODE", kSegmentBase[0]}, {"DATA", kSegmentBase[1]},
        {"STACK", kSegmentBase[2]}, {"EXTRA", kSegmentBase[3]},
    };
    for (const auto& [text, kind_base] : kinds) {
        if (!iequals(kind, text)) continue;
        base = kind_base;
        return true;
    }
    return false;
}

// "code_seg_3" gives kSegmentBase[0] + 3 and "seg_3" gives kPlainSegBase + 3. On false, code is
// left alone.
bool segment_name_code(std::string_view name, std::uint32_t& code) {
    std::string up;
    // The comparison with "SEG_" below is exact, so case is removed first.
    for (const char c : name) up += upper(static_cast<unsigned char>(c));
    std::string_view rest = up;
    std::uint32_t base = kPlainSegBase;
    // In "SEG_3" the part before "_" is no kind, so nothing is cut off and base stays as it is.
    const std::size_t under = rest.find('_');
    if (under != std::string_view::npos && segment_kind_base(rest.substr(0, under), base))
        rest.remove_prefix(under + 1);
    if (rest.substr(0, 4) != "SEG_") return false;
    rest.remove_prefix(4);
    // "SEG_NOTFOUND" names no table entry: 40000 alone.
    code = base + decimal_value(rest);
    return true;
}

}  // namespace prx

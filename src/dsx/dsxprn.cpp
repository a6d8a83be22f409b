// Data printing. In the last pass a data segment is walked from variable to
// variable (the iterator of the variable maps); each area is written line
// by line as its classification says: plain bytes and words, far pointers
// and segment words by name, strings, and dup runs; the part of an area
// that lies beyond the bytes of the file is reserved with "?". Stretches
// inside code segments are written the same way between two runs of code.
// Every line re-creates the bytes it covers, so the listing assembles back
// into the program. In the data pass the same stretches are only scanned
// for strings (dsxascii).
#include "dsx/dsxprn.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dsx/codloc.h"
#include "dsx/dsx.h"
#include "dsx/dsxascii.h"
#include "dsx/dsxdata.h"
#include "dsx/dsxscr.h"
#include "dsx/dsxtab.h"
#include "dsx/file.h"
#include "dsx/main.h"
#include "dsx/output.h"
#include "dsx/pass.h"
#include "dsx/reloc.h"

namespace dsx {

namespace {

bool is_lst() { return options.outformat == OUT_LST; }

std::uint16_t here() { return cur_addr.off(); }

std::uint16_t word_at(std::uint32_t off) {
    if (const std::uint8_t* p = data_bytes(off, 2)) return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    return static_cast<std::uint16_t>(data_byte(off) | (data_byte(off + 1) << 8));
}

void skip(std::uint32_t n) {
    cur_addr.set_off(static_cast<std::uint16_t>(cur_addr.off() + n));
    VarLen -= std::min(VarLen, n);
}

// A label, else a procedure, at seg:off that the listing defines.
struct CodeRef {
    std::uint16_t index = kNoIndex;
    bool proc = false;
    bool found() const { return index != kNoIndex; }
};

CodeRef find_code(std::uint16_t seg, std::uint16_t off) {
    if (const std::uint16_t l = lblfind1(seg, off); l != kNoIndex && (lbltab[l].flg & LBL_WRITTEN)) return {l, false};
    if (const std::uint16_t p = prcfind1(seg, off); p != kNoIndex && (prctab[p].flg & PRC_WRITTEN)) return {p, true};
    return {};
}

std::string code_ref_name(CodeRef r) { return r.proc ? procname(r.index) : labelname(r.index); }

void output_code_ref(CodeRef r) {
    if (r.proc)
        output_procname(r.index);
    else
        output_labelname(r.index);
}

// The name of a label, else of a procedure, at seg:off that the listing
// defines; empty when none.
std::string code_name(std::uint16_t seg, std::uint16_t off) {
    const CodeRef r = find_code(seg, off);
    return r.found() ? code_ref_name(r) : std::string();
}

// The name of a variable at seg:off of a data segment; empty when none.
std::string var_name(std::uint16_t seg, std::uint16_t off) {
    if (!IsDataSeg(seg) || !Var_Named(seg, off)) return {};
    return Make_name(1, seg, off);
}

// What one word of a dw line is written as: a segment's name (a relocated
// word), 0, a label or procedure, a variable, the target of a far pointer
// whose segment word follows (a label or procedure, or a variable), or a
// number. A segment word and a code address end the line.
enum class WordKind : std::uint8_t { Segment, Zero, Code, Var, FarCode, FarVar, Number };

struct WordItem {
    WordKind kind = WordKind::Number;
    std::uint16_t w = 0;  // the word
    std::uint16_t g = 0;  // the segment word after it, for a far pointer
    CodeRef code;
    bool ends() const {
        return kind == WordKind::Segment || kind == WordKind::Code || kind == WordKind::FarCode ||
               kind == WordKind::FarVar;
    }
};

WordItem word_item(std::uint16_t at) {
    const std::uint16_t seg = cur_addr.seg();
    WordItem item;
    item.w = word_at(at);
    if (IsReloc(at)) return item.kind = WordKind::Segment, item;
    if (item.w == 0) return item.kind = WordKind::Zero, item;
    if ((item.code = find_code(seg, item.w)).found()) return item.kind = WordKind::Code, item;
    if (Var_Named(seg, item.w)) return item.kind = WordKind::Var, item;
    const std::uint16_t at2 = static_cast<std::uint16_t>(at + 2);
    if (!IsReloc(at2)) return item;
    item.g = word_at(at2);
    if ((item.code = find_code(item.g, item.w)).found()) return item.kind = WordKind::FarCode, item;
    if (IsDataSeg(item.g) && Var_Named(item.g, item.w)) item.kind = WordKind::FarVar;
    return item;
}

void write_word_item(const WordItem& item) {
    switch (item.kind) {
        case WordKind::Segment: output_text(segvaluename(item.w)); break;
        case WordKind::Zero: output_text("0"); break;
        case WordKind::Code:
            output_text("offset ");
            output_code_ref(item.code);
            break;
        case WordKind::Var: output_text(Make_name(1, cur_addr.seg(), item.w)); break;
        case WordKind::FarCode:
        case WordKind::FarVar:
            output_text("offset ");
            output_text(segmentname(item.g));
            output_text(":");
            if (item.kind == WordKind::FarCode)
                output_code_ref(item.code);
            else
                output_text(Make_name(1, item.g, item.w));
            break;
        case WordKind::Number: output_hex(item.w); break;
    }
}

// The items of the dw line at the current address: up to the line's count,
// and not past an item that ends the line. The ".LST" hex column and the
// line's text read the same items, found once; print_line forgets them
// before every line.
struct WordLine {
    bool valid = false;
    num at;
    std::uint32_t field = 0;
    std::uint32_t n = 0;
    WordItem items[WordsNumber];
};
WordLine word_line;

const WordLine& line_words() {
    WordLine& l = word_line;
    if (l.valid && l.at.ul == cur_addr.ul && l.field == CrntFieldLen) return l;
    l.valid = true;
    l.at = cur_addr;
    l.field = CrntFieldLen;
    const std::uint32_t most = std::max<std::uint32_t>(1, std::min(WordsNumber, CrntFieldLen / 2));
    l.n = 0;
    while (l.n < most) {
        l.items[l.n] = word_item(static_cast<std::uint16_t>(here() + 2 * l.n));
        if (l.items[l.n++].ends()) break;
    }
    return l;
}

// Puts one text byte at p, a quote written twice; returns the end.
char* put_quoted_byte(char* p, std::uint8_t c) {
    *p++ = static_cast<char>(c);
    if (c == '\'') *p++ = '\'';
    return p;
}

// The quoted form of text bytes, a quote written twice.
std::string quoted(const std::uint8_t* p, std::size_t n) {
    std::string s = "'";
    for (std::size_t k = 0; k < n; ++k) {
        s += static_cast<char>(p[k]);
        if (p[k] == '\'') s += '\'';
    }
    s += '\'';
    return s;
}

// "XX " for each of n bytes, a piece of up to 16 of them at a time.
void hex_bytes(std::uint32_t from, std::uint32_t n) {
    char text[3 * 16 + 16];  // and room for the writer's widest fixed-size copy
    const std::uint8_t* in_segment = data_bytes(from, n);
    for (std::uint32_t k = 0; k < n;) {
        char* p = text;
        for (const std::uint32_t stop = std::min(n, k + 16); k < stop; ++k) {
            p = put_hex_byte(p, in_segment ? in_segment[k] : data_byte(from + k));
            *p++ = ' ';
        }
        output_text(std::string_view(text, static_cast<std::size_t>(p - text)));
    }
}

// "XXXX " for each of n words from the current address (n <= WordsNumber).
void hex_words(std::uint32_t n) {
    char text[5 * WordsNumber + 16];
    char* p = text;
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint16_t w = word_at(here() + 2 * k);
        p = put_hex_byte(put_hex_byte(p, static_cast<std::uint8_t>(w >> 8)), static_cast<std::uint8_t>(w));
        *p++ = ' ';
    }
    output_text(std::string_view(text, static_cast<std::size_t>(p - text)));
}

}  // namespace

// ---- The line printers ----------------------------------------------------------

void PrintByteVar() {
    const std::uint32_t n = std::max<std::uint32_t>(1, std::min(BytesNumber, CrntFieldLen));
    // "db\t" and the items, each a constant of a byte and ", ".
    char text[3 + BytesNumber * (kHexConstSize + 2)] = "db\t";
    char* p = text + 3;
    const std::uint8_t* in_segment = data_bytes(here(), n);
    for (std::uint32_t k = 0; k < n; ++k) {
        if (k) p = std::copy_n(", ", 2, p);
        p = put_hex_const(p, in_segment ? in_segment[k] : data_byte(here() + k));
    }
    output_text(std::string_view(text, static_cast<std::size_t>(p - text)));
    skip(n);
}

void PrintWordVar() {
    const WordLine& line = line_words();
    output_text("dw\t");
    for (std::uint32_t k = 0; k < line.n; ++k) {
        if (k) output_text(", ");
        write_word_item(line.items[k]);
        skip(2);
    }
}

void PrintDwordVar() {
    const std::uint16_t at = here();
    const std::uint16_t a = word_at(at), b = word_at(at + 2u);
    skip(4);
    if (!IsReloc(static_cast<std::uint16_t>(at + 2))) {
        char text[32] = "dd\t";  // room for the writer's widest fixed-size copy
        const char* end = put_hex_const(text + 3, static_cast<std::uint32_t>(b) << 16 | a);
        output_text(std::string_view(text, static_cast<std::size_t>(end - text)));
        return;
    }
    if (IsDataSeg(b)) {
        std::string name = var_name(b, a);
        if (name.empty()) name = code_name(b, a);
        if (!name.empty()) {
            output_text("dd\t");
            output_text(segmentname(b));
            output_text(":");
            output_text(name);
            return;
        }
    }
    output_text("dw\t");
    output_text(IsReloc(at) ? segvaluename(a) : hex_text(a));
    output_text(", ");
    output_text(segvaluename(b));
}

// A line holds 50 characters; a continuation line 51. A "$" ends its line
// once the line has seven characters (DOS texts end in "$").
void PrintStringVar() {
    // "db\t'", 51 characters each written twice at most, and "'".
    char text[4 + 2 * 51 + 1];
    std::memcpy(text, "db\t'", 4);
    char* p = text + 4;
    unsigned n = 0;
    std::uint8_t prev = 0;
    const std::uint8_t* in_segment = data_bytes(here(), StrLen);
    for (std::uint32_t k = 0; k < StrLen; ++k) {
        const std::uint8_t c = in_segment ? in_segment[k] : data_byte(here() + k);
        if (n == 50 || (prev == '$' && n >= 7)) {
            *p++ = '\'';
            output_text(std::string_view(text, static_cast<std::size_t>(p - text)));
            outputnl();
            seekcodefield();
            p = text + 4;
            n = 0;
        } else {
            ++n;
        }
        p = put_quoted_byte(p, c);
        prev = c;
    }
    *p++ = '\'';
    output_text(std::string_view(text, static_cast<std::size_t>(p - text)));
    skip(StrLen);
}

void PrintByteArrayVar() {
    output("db\t%u dup (%s)", DupNmbr, hex_text(InitNmbr));
    skip(DupNmbr);
}

void PrintWordArrayVar() {
    output("dw\t%u dup (%s)", DupNmbr, hex_text(InitNmbr));
    skip(2 * DupNmbr);
}

void PrintStringArrayVar() {
    output("db\t%u dup (", DupNmbr);
    for (std::size_t from = 0; from < SubStrLen;) {
        const StrPiece piece = is_str(SubStr.data(), SubStrLen, from);
        if (from) output_text(", ");
        if (piece.quoted) {
            output_text(quoted(SubStr.data() + from, piece.len));
        } else {
            std::string nums;
            for (std::size_t k = 0; k < piece.len; ++k) nums += kv::format(k ? ", %u" : "%u", SubStr[from + k]);
            output_text(nums);
        }
        from += piece.len;
    }
    output_text(")");
    skip(DupNmbr * SubStrLen);
}

void PrintByteSeqArrayVar() { PrintStringArrayVar(); }

void PrintVarArea() {
    switch (DataClass) {
        case DC_BYTE: PrintByteVar(); break;
        case DC_WORD: PrintWordVar(); break;
        case DC_DWORD: PrintDwordVar(); break;
        case DC_STRING: PrintStringVar(); break;
        case DC_BYTE_RUN: PrintByteArrayVar(); break;
        case DC_WORD_RUN: PrintWordArrayVar(); break;
        case DC_TEXT_PATTERN: PrintStringArrayVar(); break;
        case DC_BYTE_PATTERN: PrintByteSeqArrayVar(); break;
        default: fatal(0, " Bad DataClass in PrintVarArea ");
    }
}

// ---- The hex column (".LST") -----------------------------------------------------

void PrintByteArea() { hex_bytes(here(), std::min(BytesNumber, CrntFieldLen)); }

void PrintWordArea() { hex_words(line_words().n); }

// A doubleword as its two words, the offset word first, as in memory.
void PrintDwordArea() { hex_words(2); }

void PrintStringArea() { hex_bytes(here(), std::min(BytesNumber, StrLen)); }

void PrintByteArrayArea() {
    output_word(static_cast<std::uint16_t>(DupNmbr));
    output_text("[");
    if (DataClass == DC_WORD_RUN)
        output_word(InitNmbr);
    else
        output_byte(static_cast<std::uint8_t>(InitNmbr));
    output_text("] ");
}

void PrintStringArrayArea() {
    output_word(static_cast<std::uint16_t>(DupNmbr));
    output_text("[");
    for (std::uint32_t k = 0; k < SubStrLen; ++k) {
        if (k) output_text(" ");
        output_byte(SubStr[k]);
    }
    output_text("] ");
}

void PrintByteSeqArrayArea() { PrintStringArrayArea(); }

void PrintDataArea() {
    if (!is_lst()) return;
    switch (DataClass) {
        case DC_BYTE: PrintByteArea(); break;
        case DC_WORD: PrintWordArea(); break;
        case DC_DWORD: PrintDwordArea(); break;
        case DC_STRING: PrintStringArea(); break;
        case DC_BYTE_RUN:
        case DC_WORD_RUN: PrintByteArrayArea(); break;
        case DC_TEXT_PATTERN: PrintStringArrayArea(); break;
        case DC_BYTE_PATTERN: PrintByteSeqArrayArea(); break;
        default: fatal(0, " Bad DataClass in PrintDataArea, %u ", DataClass);
    }
}

// The bytes of a string beyond the first six, six to a line, each line with
// its address; the string's db lines stand before them.
void PrintDataRemainder() {
    if (!is_lst()) return;
    for (std::uint32_t k = BytesNumber; k < StrLen; k += BytesNumber) {
        outputnl();
        const std::uint32_t at = TmpIP + k;
        outputaddr(num::make(cur_addr.seg(), static_cast<std::uint16_t>(at)));
        hex_bytes(at, std::min(BytesNumber, StrLen - k));
    }
}

// Elements of an uninitialised area: words when it is a word area of even
// length, else bytes.
namespace {

bool qwest_words(std::uint32_t len, std::uint8_t size) { return size != VAR_BYTE && len % 2 == 0; }

}  // namespace

void PrintQwestArea(std::uint32_t len, std::uint8_t size) {
    if (!is_lst()) return;
    if (len == 1 || (len == 2 && size == VAR_WORD)) {
        output_text("?? ");
        return;
    }
    output_word(static_cast<std::uint16_t>(qwest_words(len, size) ? len / 2 : len));
    output_text("[ ?? ] ");
}

void PrintQwestVar(std::uint32_t len, std::uint8_t size) {
    if (len == 2 && size == VAR_WORD)
        output_text("dw\t?");
    else if (len == 1 && size == VAR_BYTE)
        output_text("db\t?");
    else if (!qwest_words(len, size))
        output("db\t%u dup (?)", len);
    else
        output("dw\t%u dup (?)", len / 2);
}

// ---- Areas ------------------------------------------------------------------------

namespace {

// Only a name that something in the listing uses is written.
void write_name(int name_flag, std::uint16_t loc) {
    if (!name_flag || !Var_Named(cur_addr.seg(), loc)) return;
    seeklablfield();
    output_text(Make_name(1, cur_addr.seg(), loc));
}

// An area, or the part of one, that holds no bytes from the file.
void print_unset(int name_flag, std::uint16_t loc, std::uint32_t len, std::uint8_t size) {
    ipseek(loc, 0);
    PrintAddress();
    PrintQwestArea(len, size);
    write_name(name_flag, loc);
    seekcodefield();
    PrintQwestVar(len, size);
    cur_addr.set_off(static_cast<std::uint16_t>(loc + len));
    outputnl();
}

// A word of a near jump table (Set_Table_Words) is a code address: it is
// written on a line of its own, so that a run of equal entries or bytes
// that look like text do not hide the label it names.
bool table_word_here() {
    const std::uint16_t at = here();
    return VarLen >= 2 && Table_Word(cur_addr.seg(), at) && Table_Word(cur_addr.seg(), at + 1u) && !IsReloc(at);
}

// The bytes of a pointer table from the current address, at most a line.
std::uint32_t pointer_bytes_here() {
    const std::uint16_t seg = cur_addr.seg(), at = here();
    std::uint32_t n = 0;
    while (n + 2 <= std::min<std::uint32_t>(VarLen, 2 * WordsNumber) && Pointer_Word(seg, at + n) &&
           Pointer_Word(seg, at + n + 1u))
        n += 2;
    return n;
}

// One classified line at the current address.
void print_line(int name_flag, std::uint16_t loc, std::uint8_t size) {
    word_line.valid = false;
    DataClass = size;
    PrintAddress();
    if (table_word_here()) {
        DataClass = DC_WORD;
        CrntFieldLen = 2;
    } else if (const std::uint32_t n = pointer_bytes_here(); n > 0) {
        DataClass = DC_WORD;
        CrntFieldLen = n;
    } else {
        SetDataClass();
    }
    TmpIP = here();
    PrintDataArea();
    write_name(name_flag, loc);
    seekcodefield();
    PrintVarArea();
    if (DataClass == DC_STRING) PrintDataRemainder();
}

}  // namespace

void PrintVariable(int name_flag, std::uint16_t loc, std::uint32_t len, std::uint8_t size) {
    Put_relat_len();
    if (size == VAR_AREA) {
        size = VAR_WORD;
        name_flag = 0;
    }
    if (len == 0) return;
    if (loc >= DataOutside || DataOutside == 0) {
        print_unset(name_flag, loc, len, size);
        return;
    }
    const std::uint32_t in_file = std::min(len, DataOutside - loc);
    ipseek(loc, 0);
    VarLen = in_file;
    print_line(name_flag, loc, size);
    while (VarLen > 0) {
        outputnl();
        Put_relat_len();
        print_line(0, loc, size);
    }
    if (in_file == len) return;
    outputnl();
    print_unset(0, static_cast<std::uint16_t>(loc + in_file), len - in_file, size);
}

// ---- Segments and stretches ---------------------------------------------------------

void SetRelocations(std::uint16_t seg_addrs, std::uint16_t start, std::uint32_t sz) {
    const std::uint32_t base = num::make(seg_addrs, 0).linear();
    const std::uint32_t from = base + start, to = from + sz;
    auto it = std::lower_bound(reloctab.begin(), reloctab.end(), from,
                               [](const Reloctab& r, std::uint32_t key) { return r.addr.linear() < key; });
    for (; it != reloctab.end() && it->addr.linear() < to; ++it) {
        const std::uint32_t i = it->addr.linear() - base;
        // A far pointer: the offset word before the segment word, when the
        // pair points at a variable, label or procedure of a data segment.
        const bool has_prev = i >= start + 2u;
        const std::uint16_t prev = static_cast<std::uint16_t>(i - 2);
        if (!(has_prev && Is_Var(prev)) && !Is_Var(i)) {
            const std::uint16_t g = readword(seg_addrs, static_cast<std::uint16_t>(i));
            const std::uint16_t h = has_prev ? readword(seg_addrs, prev) : 0;
            if (has_prev && IsDataSeg(g) && (Is_Var_Seg(g, h) || find_code(g, h).found())) {
                Set_Var(prev, VAR_DWORD);
                continue;
            }
        }
        if (!(has_prev && Is_Var(prev) == VAR_DWORD) && !Is_Var(i)) Set_Var(static_cast<std::uint16_t>(i), VAR_WORD);
    }
}

void SetRelocVar(std::uint16_t seg_addrs) {
    SetDataSeg(seg_addrs);
    SetRelocations(seg_addrs, 0, SegSize(seg_addrs));
}

namespace {

// The next area the variable iterator gives.
struct Area {
    std::uint16_t loc = 0;
    std::uint8_t type = 0;
    std::uint32_t len = 0;
    int status = NV_END;
};

Area next_area() {
    Area a;
    a.status = Next_Var(a.loc, a.type, a.len);
    return a;
}

void print_data_segment(std::uint16_t seg) {
    SetDataSeg(seg);
    Set_Next_Var(here());  // the segment's first own offset (segopen)
    for (;;) {
        const Area a = next_area();
        if (a.status == NV_END) return;
        if (a.status != NV_AREA && a.status != NV_WHOLE)
            fatal(0, "Unexpected return in %s line %d", __FILE_NAME__, __LINE__);
        outputnl();
        if (here() < a.loc) {
            PrintVariable(0, here(), a.loc - here(), VAR_WORD);
            outputnl();
        }
        PrintVariable(1, a.loc, a.len, a.type);
        if (a.status == NV_WHOLE) return;
    }
}

void print_stack_segment(std::uint16_t seg) {
    outputnl();
    CrntDataSize = SegSize(seg);
    DataOutside = DataEnd(seg);
    PrintVariable(0, here(), SegSize(seg) - here(), VAR_BYTE);
}

}  // namespace

namespace {

// The data pass's string marking over [start, last] (last inclusive, as
// AsciiVarsSet takes it), leaving out the words of jump tables.
void mark_strings(std::uint32_t start, std::uint32_t last) {
    const std::uint16_t seg = segcurr();
    std::uint32_t from = start;
    for (std::uint32_t at = Next_Table_Word(seg, start, last); at <= last; at = Next_Table_Word(seg, at + 1, last)) {
        if (at > from) AsciiVarsSet(from, at - 1);
        from = at + 1;
    }
    if (from <= last) AsciiVarsSet(from, last);
}

}  // namespace

void PrintDataSeg(std::uint16_t seg_num) {
    Put_relat_len();
    const bool data = IsDataSeg(seg_num);
    if (is_data_pass()) {
        if (data) mark_strings(here(), DataEnd(seg_num));
        return;
    }
    if (!is_last_pass()) return;
    if (data)
        print_data_segment(seg_num);
    else
        print_stack_segment(seg_num);
    outputnl();
}

namespace {

// The areas of the stretch [start, start + count), the iterator's limit set
// to the stretch's end.
void print_stretch(std::uint16_t start, std::uint16_t count) {
    bool first = true;
    for (;;) {
        const Area a = next_area();
        if (a.status == NV_END) return;
        if (a.status == NV_WHOLE) {
            outputnl();
            PrintVariable(1, start, count, VAR_AREA);
            return;
        }
        if (a.status != NV_AREA) fatal(0, "Unexpected return by Next_Var");
        if (first && a.loc != start) {
            outputnl();
            PrintVariable(1, start, static_cast<std::uint32_t>(a.loc - start), VAR_AREA);
        }
        first = false;
        outputnl();
        PrintVariable(1, a.loc, a.len, a.type);
    }
}

}  // namespace

namespace {

// The NOP byte an assembler leaves after a JMP it made short, at the
// address the jump ends: the listing writes the instruction it is.
bool jump_filler(std::uint16_t start) {
    const Asmcmd& a = *asmcmd_ptr;
    if (readbyte(segcurr(), start) != 0x90 || Var_Named(segcurr(), start)) return false;
    return a.cmd == CMD_JMP && a.operand[0].mode == OP_SHORT_LBL && cur_addr.off() == start;
}

void print_filler(std::uint16_t start) {
    const num at = num::make(segcurr(), start);
    outputaddr(at);
    outputx(at, "x ");
    seekcodefield();
    output_text("nop");
    outputnl();
}

}  // namespace

void outputdb(std::uint16_t start, std::uint16_t count) {
    if (count == 0) return;
    if (is_last_pass() && jump_filler(start)) {
        print_filler(start);
        return outputdb(static_cast<std::uint16_t>(start + 1), static_cast<std::uint16_t>(count - 1));
    }
    const std::uint32_t stop = start + static_cast<std::uint32_t>(count);
    if (is_data_pass()) {
        mark_strings(start, stop);
        return;
    }
    if (!is_last_pass()) return;
    const std::uint16_t seg = segcurr();
    const num entry = cur_addr;
    // The data pass scanned the stretches of its own decoding, which may
    // have begun inside a text; the strings start where this stretch's
    // texts begin.
    Clear_Text_Marks(seg, start, stop);
    mark_strings(start, stop);
    SetDataSeg(seg);
    Set_Next_Var(start);
    ipseek(start, 0);
    SetRelocations(seg, start, count);
    const std::uint32_t saved = CrntDataSize;
    CrntDataSize = stop;
    print_stretch(start, count);
    outputnl();
    CrntDataSize = saved;
    cur_addr = entry;
}

}  // namespace dsx

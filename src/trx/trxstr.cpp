// Translators of the string instructions and their repeat prefixes: movs,
// cmps, scas, lods, stos in byte and word form, rep, repe, repne. Reads the
// records and the register tables of propagation; writes C text through Put.
//
// The pointers step as the CPU steps them: down when DirFlg is set (std),
// up when it is clear. The destination is ES:DI; the source is si (DS
// implied) unless the instruction names another segment for it. A repeat
// loop leaves CX at 0 and, in a search, DI (and SI) past the element that
// ended it, as the CPU does.
#include "trx/trxstr.h"

#include <cctype>
#include <string_view>

#include "trx/trx.h"

namespace trx {

using namespace kv::cod;

namespace {

bool is_string_code(unsigned code) { return code >= I_MOVS && code <= I_STOSW; }

// The segment named for the source, from the operand that addresses SI
// (prxparse gives lods its one operand, movs and cmps two); "" for none
// or DS.
std::string source_seg(const Record_t* r) {
    static const char* const kSegs[] = {"", "", "cs", "es", "ss", "", "", ""};
    for (const auto& o : r->instr)
        if (o.mode == MODE_INDIRECT && (o.reg1 == R_SI || o.reg2 == R_SI)) return kSegs[o.seg_pref & 7];
    for (const auto& o : r->instr)
        if (o.seg_pref != SEG_NONE && o.seg_pref != SEG_ES) return kSegs[o.seg_pref & 7];
    return "";
}

bool is_byte(const Record_t* r) { return r->instr[0].size == SIZE_BYTE; }

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Writes a statement text; in a function that keeps SI or DI in a register
// variable the text names that variable ("reg1", "reg2") in their place.
void put_str(Trx& t, const std::string& s) {
    const bool si = t.Cur_proc.is_SI_local, di = t.Cur_proc.is_DI_local;
    if (!si && !di) {
        Put_text(t, s);
        return;
    }
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool word = (i == 0 || !is_name_char(s[i - 1])) && (i + 2 >= s.size() || !is_name_char(s[i + 2]));
        const std::string_view two = std::string_view(s).substr(i, 2);
        if (word && ((si && two == "si") || (di && two == "di"))) {
            out += Make_name(t, NT_REG, two == "si" ? 1 : 2);
            ++i;
        } else {
            out += s[i];
        }
    }
    Put_text(t, out);
}

Rec text(Trx& t, Rec r, const std::string& s) {
    put_str(t, s);
    return R_next(r);
}

// Two lines of one statement.
Rec two_lines(Trx& t, Rec r, const std::string& first, const std::string& second) {
    put_str(t, first);
    Put_new_line(t);
    put_str(t, second);
    return R_next(r);
}

// The string instruction that a prefix repeats: the next record that is
// not deleted or a comment, inside the block.
Rec repeated(Trx& t, Rec r, Rec e) {
    Rec s = R_ptr(t, r, 1);
    if (s >= e || !is_string_code(s->code)) Fail(t, "Bad \"REP\" prefix");
    return s;
}

enum class Kind { ByteScan, WordScan, ByteCmp, WordCmp, Other };

Kind search_kind(const Record_t* s) {
    switch (s->code) {
        case I_SCASB: return Kind::ByteScan;
        case I_SCASW: return Kind::WordScan;
        case I_SCAS: return is_byte(s) ? Kind::ByteScan : Kind::WordScan;
        case I_CMPSB: return Kind::ByteCmp;
        case I_CMPSW: return Kind::WordCmp;
        case I_CMPS: return is_byte(s) ? Kind::ByteCmp : Kind::WordCmp;
        default: return Kind::Other;
    }
}

// The loop that repeats a string instruction that sets no flags.
Rec repeat_loop(Trx& t, Rec r, Rec e, const char* head) {
    Rec s = repeated(t, r, e);
    Put(t, "%s", head);
    ++t.Level;
    Put_new_line(t);
    Rec next = St_simple(t, s, e);
    Put(t, ";");
    --t.Level;
    Put_new_line(t);
    Put(t, "}");
    return next;
}

// The element comparison of a search and the pointer step after it.
std::string search_test(const Record_t* s, Kind k, bool equal) {
    const char* op = equal ? "==" : "!=";
    const std::string seg = source_seg(s);
    const std::string src = seg.empty() ? "*si" : "*MK_FP( " + seg + " , si )";
    const std::string wsrc = seg.empty() ? "*(int *)si" : "*(int *)MK_FP( " + seg + " , si )";
    switch (k) {
        case Kind::ByteScan: return kv::format("*MK_FP( es ,di ) %s al", op);
        case Kind::WordScan: return kv::format("*(int *)MK_FP( es ,di ) %s ax", op);
        case Kind::ByteCmp: return kv::format("*MK_FP( es ,di ) %s %s", op, src);
        default: return kv::format("*(int *)MK_FP( es ,di ) %s %s", op, wsrc);
    }
}

const char* search_step(Kind k) {
    switch (k) {
        case Kind::ByteScan: return "DirFlg ? di-- :di++";
        case Kind::WordScan: return "DirFlg ? di-=2 :di+=2";
        case Kind::ByteCmp: return "DirFlg ? (si-- ,di--) :(si++ ,di++)";
        default: return "DirFlg ? (si-=2 ,di-=2) :(si+=2 ,di+=2)";
    }
}

// repe / repne with a scan or compare: each turn counts CX down, compares
// one element and steps past it; the loop ends on CX 0 or on the first
// element that is unequal (repe) or equal (repne).
Rec search_loop(Trx& t, Rec s, Kind k, bool repne) {
    Put(t, "for( ; cx; )  {");
    ++t.Level;
    Put_new_line(t);
    Put(t, "cx--;");
    Put_new_line(t);
    put_str(t, kv::format("tmp = %s, %s;", search_test(s, k, repne), search_step(k)));
    Put_new_line(t);
    Put(t, "if( tmp )");
    ++t.Level;
    Put_new_line(t);
    Put(t, "break;");
    t.Level -= 2;
    Put_new_line(t);
    Put(t, "}");
    return R_next(s);
}

Rec repeat_search(Trx& t, Rec r, Rec e, bool repne) {
    Rec s = repeated(t, r, e);
    const Kind k = search_kind(s);
    if (k == Kind::Other) return repeat_loop(t, r, e, "for( ; cx; cx-- )  {");
    return search_loop(t, s, k, repne);
}

}  // namespace

// A rep before a scan or compare repeats while equal, as the CPU takes it.
Rec I_rep(Trx& t, Rec r, Rec e) {
    Rec s = repeated(t, r, e);
    if (search_kind(s) != Kind::Other) return search_loop(t, s, search_kind(s), false);
    return repeat_loop(t, r, e, "for( ; cx; cx-- )  {  ");
}

Rec I_repe(Trx& t, Rec r, Rec e) { return repeat_search(t, r, e, false); }
Rec I_repne(Trx& t, Rec r, Rec e) { return repeat_search(t, r, e, true); }

Rec I_movs(Trx& t, Rec r, Rec e) { return is_byte(r) ? I_movsb(t, r, e) : I_movsw(t, r, e); }
Rec I_cmps(Trx& t, Rec r, Rec e) { return is_byte(r) ? I_cmpsb(t, r, e) : I_cmpsw(t, r, e); }
Rec I_scas(Trx& t, Rec r, Rec e) { return is_byte(r) ? I_scasb(t, r, e) : I_scasw(t, r, e); }
Rec I_lods(Trx& t, Rec r, Rec e) { return is_byte(r) ? I_lodsb(t, r, e) : I_lodsw(t, r, e); }
Rec I_stos(Trx& t, Rec r, Rec e) { return is_byte(r) ? I_stosb(t, r, e) : I_stosw(t, r, e); }

Rec I_movsb(Trx& t, Rec r, Rec) {
    const std::string seg = source_seg(r);
    const std::string dst = "*MK_FP( es , DirFlg ? di-- : di++ ) = ";
    if (seg.empty()) return text(t, r, dst + "DirFlg ?  *si-- : *si++");
    return text(t, r, dst + "*MK_FP( " + seg + ", DirFlg ? si-- : si++ )");
}

Rec I_movsw(Trx& t, Rec r, Rec) {
    const std::string seg = source_seg(r);
    const std::string step = "DirFlg ? (di-=2, si-=2) : (di+=2, si+=2)";
    if (seg.empty()) return two_lines(t, r, "*(int *)MK_FP(es, di) = *(int *)si,", step);
    return two_lines(t, r, "*(int *)MK_FP( es ,di ) = *(int *)MK_FP( " + seg + " , si ),", step);
}

// A hidden value of SI is written before the load that reads it.
Rec I_lodsb(Trx& t, Rec r, Rec) {
    const RM_Table_t& si = t.rgp.RM_Table_Old[R_SI];
    if (si.def && si.hide) {
        Put_Reg(t, R_SI, true);
        Put(t, "   /*RGP : initial value of SI before label */");
        Put_new_line(t);
    }
    const std::string seg = source_seg(r);
    if (seg.empty()) return text(t, r, "al = DirFlg ? *si-- : *si++");
    return text(t, r, "al = *MK_FP( " + seg + " , DirFlg ? si-- :si++ )");
}

Rec I_lodsw(Trx& t, Rec r, Rec) {
    const std::string seg = source_seg(r);
    const std::string src = seg.empty() ? "*(int *)si" : "*(int *)MK_FP( " + seg + " , si )";
    return two_lines(t, r, "ax = " + src + ",", "si +=DirFlg ? -2:2 ");
}

Rec I_stosb(Trx& t, Rec r, Rec) {
    put_str(t, "*MK_FP( es , DirFlg ? di-- : di++) = ");
    Put_Reg_Val_Or(t, R_AL, Known_new(t, R_AL), "al");
    return R_next(r);
}

Rec I_stosw(Trx& t, Rec r, Rec) { return two_lines(t, r, "*(int *)MK_FP( es , di ) = ax,", "di +=DirFlg ? -2:2 "); }

Rec I_cmpsb(Trx& t, Rec r, Rec) {
    const std::string seg = source_seg(r);
    const std::string dst = "*MK_FP( es , DirFlg ? di-- : di++ ) == ";
    if (seg.empty()) return text(t, r, dst + "(DirFlg ? *si-- : *si++)");
    return text(t, r, dst + "*MK_FP( " + seg + " , DirFlg ? si-- : si++ )");
}

// Both pointers are saved, stepped, then the saved places compared.
Rec I_cmpsw(Trx& t, Rec r, Rec) {
    const std::string seg = source_seg(r);
    put_str(t, "tmp1 =di ,di +=DirFlg ? -2:2,");
    Put_new_line(t);
    put_str(t, "tmp = si ,si +=DirFlg ? -2:2 ,");
    Put_new_line(t);
    if (seg.empty()) return text(t, r, "*( Word *)MK_FP( es , tmp1 ) == *(int *)tmp");
    return text(t, r, "*(int *)MK_FP( es , tmp1 ) == *(int *)MK_FP( " + seg + " , tmp )");
}

Rec I_scasb(Trx& t, Rec r, Rec) { return text(t, r, "*MK_FP( es , DirFlg ? di-- : di++ ) == al"); }

Rec I_scasw(Trx& t, Rec r, Rec) {
    return two_lines(t, r, "tmp = di, di += DirFlg ? -2 : 2,", "*(int *)MK_FP( es , tmp ) == ax");
}

}  // namespace trx

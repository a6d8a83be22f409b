// The location list: the label and procedure tables merged, through one
// cursor each, into the ordered stream of code locations ahead of the
// decoding position; and the list of definitions made by the current
// straight run of decoding.
#include "dsx/loc.h"

#include "dsx/codloc.h"
#include "dsx/dsx.h"
#include "dsx/dsxprn.h"
#include "dsx/dsxscr.h"
#include "dsx/dsxtab.h"
#include "dsx/file.h"
#include "dsx/main.h"
#include "dsx/output.h"
#include "dsx/pass.h"

namespace dsx {

Location locnext;
Codestat code_status = 0;
num entrypoint;
std::uint8_t locfound = 0;

namespace {

struct loc_list {
    num loc;
    std::uint8_t flg = 0;
};

loc_list recent_loc_list[kRecentLocs];
int Top = 0;  // index of the last used entry
bool entry_declared = false;
bool ready = false;

}  // namespace

void loc_reset() {
    locnext = Location{};
    code_status = 0;
    entrypoint = num{};
    locfound = 0;
    for (auto& e : recent_loc_list) e = loc_list{};
    Top = 0;
    entry_declared = false;
    ready = false;
}

void locinit(unsigned maxl, unsigned maxp, unsigned maxs) {
    codloc_init(maxl, maxp);
    seginit(maxs);
    ready = true;
    locnext = Location{};
    locgetnext(0);
}

bool loc_ready() { return ready; }

void locentry(std::uint16_t seg, std::uint16_t off) {
    if (entry_declared) fatal(0, "At 'locentry(%Np, %Np)' - called twice", seg, off);
    entry_declared = true;
    entrypoint = num::make(seg, off);
    lbldef(seg, off, LBL_START, 3);
    prcdef(seg, off, PRC_START, 3);
}

Locflg locgetnext(int inc) {
    if (inc) {
        if (locnext.typ == LOC_NONE) return LOC_NONE;
        if (locnext.typ == LOC_LABEL) ++lblinfo.next;
        if (locnext.typ == LOC_PROC) ++prcinfo.next;
    }
    const Lbltab& l = lbltab[lblinfo.next];
    const Prctab& p = prctab[prcinfo.next];
    if (l.n < p.n) {
        locnext = Location{LOC_LABEL, l.stat, l.n};
    } else if (p.n == kEndMarker) {
        locnext.typ = LOC_NONE;
        return LOC_NONE;
    } else {
        locnext = Location{LOC_PROC, p.stat, p.n};
    }
    if (locnext.p.seg() != cur_addr.seg() || locnext.p.off() > cur_seg.s.top) {
        locnext.typ = LOC_NONE;
        return LOC_NONE;
    }
    return locnext.typ;
}

void locgetfirst(std::uint16_t seg, std::uint16_t off) {
    const num at = num::make(seg, off);
    while (lbltab[lblinfo.next].n < at) ++lblinfo.next;
    while (prctab[prcinfo.next].n < at) ++prcinfo.next;
    locgetnext(0);
}

namespace {

bool next_is_start_proc() { return (prctab[prcinfo.next].flg & PRC_START) != 0; }
bool past_open_proc() { return cur_prc.cont == 0 && cur_addr.off() > cur_prc.max; }
// No procedure is open, the next one is the entry, or the open one has no
// jump pending beyond this point.
bool closing_is_due() { return cur_prc.noproc || next_is_start_proc() || past_open_proc(); }

void no_open_proc() {
    cur_prc.noproc = 1;
    cur_prc.cont = 0;
}

// The bytes from `from` up to the next location are data.
void gap(std::uint16_t from) {
    if (is_data_pass() || is_last_pass()) outputdb(from, static_cast<std::uint16_t>(locnext.p.off() - from));
    cur_addr.set_off(locnext.p.off());
}

void label_line() {
    if (is_data_pass() || is_last_pass()) lbltab[lblinfo.next].flg |= LBL_WRITTEN;
    if (is_last_pass()) outputl(static_cast<std::uint16_t>(lblinfo.next));
}

void bad_next(const char* where) {
    fatal(0, "At %s():next-typ=%d. %d,'%s'", where, locnext.typ, __LINE__, __FILE_NAME__);
}

void brk_start() {
    gap(cur_addr.off());
    if (locnext.typ == LOC_LABEL) {
        label_line();
        no_open_proc();
    } else if (locnext.typ == LOC_PROC) {
        prcopen();
    } else {
        fatal(0, "brk_start() %d,'%s'", __LINE__, __FILE_NAME__);
    }
}

void brk_jmp() {
    if (locnext.typ == LOC_LABEL) {
        gap(cur_addr.off());
        label_line();
    } else if (locnext.typ == LOC_PROC) {
        const bool due = closing_is_due();
        if (due) prcclose();
        gap(cur_addr.off());
        if (due)
            prcopen();
        else
            prc_extern_entry(cur_addr.off());
    } else {
        bad_next("brk_jmp");
    }
}

void brk_ret_exit() {
    if (locnext.typ == LOC_LABEL) {
        if (next_is_start_proc() || past_open_proc()) prcclose();
        gap(cur_addr.off());
        label_line();
    } else if (locnext.typ == LOC_PROC) {
        prcclose();
        gap(cur_addr.off());
        prcopen();
    } else {
        bad_next("brk_ret_exit");
    }
}

// After an invalid instruction or a variable: the data starts where the
// failed instruction started.
void brk_err_or_var() {
    if (locnext.typ == LOC_PROC) prcclose();
    gap(asmcmd_ptr->adr.off());
    if (locnext.typ == LOC_PROC)
        prcopen();
    else
        label_line();
}

}  // namespace

int loccheck() {
    if (locnext.typ == LOC_NONE || cur_addr != locnext.p) return 0;
    if (locnext.typ == LOC_LABEL) {
        label_line();
    } else if (cur_prc.noproc) {
        code_status = locnext.stat;
        prcclose();
        prcopen();
    } else if (cmd_half_brk(last_asmcmd()) && (next_is_start_proc() || past_open_proc())) {
        code_status = locnext.stat;
        prcclose();
        prcopen();
    } else {
        prc_extern_entry(cur_addr.off());
    }
    recent_loc_reset(locnext.p.seg(), locnext.p.off(), locnext.typ);
    if (locnext.stat > code_status) code_status = locnext.stat;
    locgetnext(1);
    return 1;
}

bool locafterbreak(std::uint16_t brk_flag) {
    if (options.pass == 1) {
        code_status = 0;
        return true;
    }
    if (!is_last_pass()) {
        if (brk_flag == BRK_RET) cur_prc.new_ |= PRC_RET_NEAR;
        if (brk_flag == BRK_FRET) cur_prc.new_ |= PRC_RET_FAR;
    }
    if (locnext.typ == LOC_NONE) {
        if (brk_flag == BRK_START)
            no_open_proc();
        else
            prcclose();
        // The bytes of a failed instruction are data too, not lost.
        if (brk_flag == BRK_ERR || brk_flag == BRK_VAR) cur_addr = asmcmd_ptr->adr;
        return false;
    }
    code_status = locnext.stat;
    switch (brk_flag) {
        case BRK_START: brk_start(); break;
        case BRK_JMP: case BRK_JMPTAB: brk_jmp(); break;
        case BRK_RET: case BRK_FRET: case BRK_EXIT: case BRK_IRET: case BRK_END: brk_ret_exit(); break;
        case BRK_ERR: case BRK_VAR: brk_err_or_var(); break;
        default: fatal(0, "At locafterbreak(%d): %d,'%s'", brk_flag, __LINE__, __FILE_NAME__);
    }
    recent_loc_reset(locnext.p.seg(), locnext.p.off(), locnext.typ);
    locgetnext(1);
    reset_asmcmd();
    return true;
}

namespace {

template <class T, class Good>
void locresetlst(std::vector<T>& tab, std::uint16_t& total, Good fgood) {
    std::size_t keep = 0;
    for (std::size_t i = 0; i < tab.size(); ++i) {
        const bool marker = i + 1 == tab.size();
        if (marker || fgood(tab[i])) tab[keep++] = tab[i];
    }
    tab.resize(keep);
    total = static_cast<std::uint16_t>(keep);
}

}  // namespace

void locreset() {
    if (is_data_pass()) {
        locresetlst(lbltab, lblinfo.total, lblgood1);
        locresetlst(prctab, prcinfo.total, prcgood1);
    } else if (!is_last_pass()) {
        locresetlst(lbltab, lblinfo.total, lblgood);
        locresetlst(prctab, prcinfo.total, prcgood);
    }
    lblinfo.next = prcinfo.next = 0;
    seginfo.next = 0;
}

std::uint16_t loc_next(std::uint16_t seg, std::uint16_t off) {
    const std::uint16_t infile = SegEnd(seg);
    const std::uint16_t l = lblnext(seg, off), p = prcnext(seg, off);
    const std::uint16_t nearest = l < p ? l : p;
    if (nearest != 0xFFFF && nearest < infile) return nearest;
    return infile > off ? static_cast<std::uint16_t>(infile - 1) : off;
}

// An earlier pass decodes straight on through the bytes after a flow
// break, so the words of a jump table that follows its jump are taken as
// instructions, and their "jumps" leave labels inside the table. Such a
// label was referenced from the table's words before it only; a location
// that any other instruction referenced (the code after the table, reached
// by the bounds check or from further on) still ends the table.
std::uint16_t loc_next_in_table(std::uint16_t seg, std::uint16_t table, std::uint16_t off) {
    const std::uint16_t infile = SegEnd(seg);
    std::uint16_t from = off;
    for (;;) {
        const std::uint16_t l = lblnext(seg, from), p = prcnext(seg, from);
        const std::uint16_t nearest = l < p ? l : p;
        if (nearest == 0xFFFF || nearest >= infile) break;
        if (!loc_refs_within(seg, nearest, num::make(seg, table), num::make(seg, nearest))) return nearest;
        from = static_cast<std::uint16_t>(nearest + 1);
    }
    return infile > off ? static_cast<std::uint16_t>(infile - 1) : off;
}

const char* _brkname_(std::uint16_t kind) {
    static const char* const names[] = {"No-break", "BRK_START", "BRK_JMP", "BRK_RET",
                                        "BRK_FRET", "BRK_EXIT",  "BRK_IRET", "BRK_JMPTAB"};
    return kind < 8 ? names[kind] : "??BRK??";
}

void recent_loc_reset(std::uint16_t seg, std::uint16_t off, std::uint8_t flg) {
    recent_loc_list[0] = loc_list{num::make(seg, off), flg};
    Top = 0;
}

void recent_loc_push(std::uint16_t seg, std::uint16_t off, std::uint8_t flg) {
    if (Top >= kRecentLocs - 1) return;
    recent_loc_list[++Top] = loc_list{num::make(seg, off), flg};
}

}  // namespace dsx

namespace dsx {

void recent_loc_del() {
    for (; Top >= 1; --Top) {
        const loc_list& e = recent_loc_list[Top];
        if (e.flg == LOC_LABEL)
            lblundef(e.loc.seg(), e.loc.off());
        else if (e.flg == LOC_PROC)
            prcundef(e.loc.seg(), e.loc.off());
        else
            fatal(0, " flag = %d at %s,%d", e.flg, __FILE_NAME__, __LINE__);
    }
    Top = 0;
}

}  // namespace dsx

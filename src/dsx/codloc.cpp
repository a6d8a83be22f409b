// The label and procedure tables: definitions at their sorted places, with
// status and reference count, the cursor kept consistent with the walk, and
// the names the listing gives them.
#include "dsx/codloc.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "common/console.h"
#include "dsx/dsx.h"
#include "dsx/dsxscr.h"
#include "dsx/dsxtab.h"
#include "dsx/eval.h"
#include "dsx/file.h"
#include "dsx/loc.h"
#include "dsx/main.h"
#include "dsx/ops.h"
#include "dsx/output.h"
#include "dsx/pass.h"

namespace dsx {

std::vector<Lbltab> lbltab;
std::vector<Prctab> prctab;
TabInfo lblinfo;
TabInfo prcinfo;
curproc cur_prc;
std::uint16_t Proc_flag = 1;

namespace {

bool ready = false;

template <class T>
num key_of(const T& e) {
    return e.n;
}

// After an insertion at `pos`: an entry inserted before the cursor's entry
// moves the cursor up; one that is not behind the decoding position becomes
// the cursor's entry, so that it is taken in the same pass.
void after_insert(TabInfo& info, std::size_t pos, num key) {
    if (pos > info.next) return;
    ++info.next;
    if (key >= cur_addr) {
        info.next = pos;
        locgetnext(0);
    }
}

// A bit, by a hash of the address, for every address a table has held
// since the run began: a lookup whose bit is clear finds nothing without
// searching (most of the listing's questions whether a procedure lies at an
// address find none). Entries taken out leave their bits, which only send a
// lookup on to the search.
using KeyFilter = std::array<std::uint64_t, 512>;
KeyFilter lbl_held{}, prc_held{};

std::uint32_t filter_bit(num key) { return (key.ul * 0x9E3779B1u) >> 17; }
void note_held(KeyFilter& f, num key) { f[filter_bit(key) / 64] |= std::uint64_t{1} << (filter_bit(key) % 64); }
bool maybe_held(const KeyFilter& f, num key) { return (f[filter_bit(key) / 64] >> (filter_bit(key) % 64)) & 1u; }

std::size_t lblins(num key, std::size_t pos) {
    if (!tab_room(lblinfo.max, lblinfo.total))
        fatal_1(0, " Too many labels [%d>=%d], Addr = %Fp\n", lblinfo.total, lblinfo.max, key.ul);
    Lbltab e;
    e.n = key;
    lbltab.insert(lbltab.begin() + static_cast<std::ptrdiff_t>(pos), e);
    note_held(lbl_held, key);
    ++lblinfo.total;
    after_insert(lblinfo, pos, key);
    return pos;
}

std::size_t prcins(num key, std::size_t pos) {
    if (!tab_room(prcinfo.max, prcinfo.total))
        fatal_1(0, " Too many procs [%d>=%d], Addr = %Fp\n", prcinfo.total, prcinfo.max, key.ul);
    Prctab e;
    e.n = key;
    e.end = key.off();
    prctab.insert(prctab.begin() + static_cast<std::ptrdiff_t>(pos), e);
    note_held(prc_held, key);
    ++prcinfo.total;
    after_insert(prcinfo, pos, key);
    return pos;
}

// For each table, the index at which an address was last found or placed,
// by a hash of the address: most jumps and calls name a place named before.
// A hint is only taken when the entry there still holds the address (every
// address is in a table once), so one that an insertion or a removal moved
// since is harmless.
using Hints = std::array<std::uint16_t, 256>;
Hints lbl_hint{}, prc_hint{};

// What `search` gives for key (an index, or kNoEntry; with locfound), asked
// first of the hint.
template <class T, class Search>
std::size_t hinted(const std::vector<T>& tab, Hints& hints, num key, Search search) {
    std::uint16_t& hint = hints[(key.ul * 0x9E3779B1u) >> 24];
    if (hint < tab.size() && tab[hint].n == key) {
        locfound = 1;
        return hint;
    }
    const std::size_t i = search();
    if (i != kNoEntry) hint = static_cast<std::uint16_t>(i);
    return i;
}

// The index of the entry at key in tab, or 0xFFFF: the filter of the
// addresses tab has held answers most misses, the hint most hits.
template <class T>
std::uint16_t find_in(const std::vector<T>& tab, const KeyFilter& held, Hints& hints, num key) {
    if (!maybe_held(held, key)) {
        locfound = 0;
        return 0xFFFF;
    }
    const std::size_t i =
        hinted(tab, hints, key, [&tab, key] { return locbsearch(key, tab.data(), tab.size(), key_of<T>, nullfun); });
    return i == kNoEntry ? 0xFFFF : static_cast<std::uint16_t>(i);
}

// A definition whose target lies in another segment marks that segment as
// code, and the current segment too when the target segment is known.
void mark_code_segments(std::uint16_t seg) {
    if (seg == cur_addr.seg()) return;
    if (segsettyp(seg, SEG_CODE)) segsettyp(segcurr(), SEG_CODE);
}

// The status window's current procedure. Nobody reads a headless screen,
// and every call and far jump of every pass comes here: the name is made
// and drawn only where it can be seen.
void show_procedure(std::uint16_t index) {
    if (kv::console_kind() == kv::ConsoleKind::Headless) return;
    if (Proc_flag) {
        kv::con_puts_at(25, 14, "Current procedure  :");
        Proc_flag = 0;
    }
    kv::con_puts_at(46, 14, "            ");
    kv::con_puts_at(46, 14, procname(index));
}

// Records the instruction that makes a definition: the one being decoded
// (or, for a jump table's entries and the interrupt marks, examined). The
// loader's definition of the entry point comes from no instruction.
void add_source(RefSpan& refs) {
    if (options.pass == 0) {
        refs.add(num{});
        refs.add(kEndMarker);
        return;
    }
    refs.add(asmcmd_ptr->adr);
}

// The number in a name: the table position, the entry point's own entries
// taking no number.
unsigned name_number(std::uint16_t index, num addr) { return (addr > entrypoint ? index - 1u : index) + 1u; }

}  // namespace

void codloc_reset() {
    lbltab.clear();
    prctab.clear();
    lblinfo = prcinfo = TabInfo{};
    lbl_hint.fill(0);
    prc_hint.fill(0);
    lbl_held.fill(0);
    prc_held.fill(0);
    cur_prc = curproc{};
    Proc_flag = 1;
    ready = false;
}

void codloc_init(unsigned maxl, unsigned maxp) {
    Lbltab lend;
    lend.n = kEndMarker;
    Prctab pend;
    pend.n = kEndMarker;
    lbltab.assign(1, lend);
    prctab.assign(1, pend);
    note_held(lbl_held, kEndMarker);
    note_held(prc_held, kEndMarker);
    lbltab.reserve(maxl);
    prctab.reserve(maxp);
    lblinfo = TabInfo{static_cast<std::uint16_t>(maxl), 1, 0};
    prcinfo = TabInfo{static_cast<std::uint16_t>(maxp), 1, 0};
    ready = true;
}

// FFFF:FFFF is the tables' end marker: a target there (only a hostile far
// jump or call names it) is not recorded, so that the marker stays unique.
namespace {
Lbltab unrecorded_label;
Prctab unrecorded_proc;
}  // namespace

Lbltab* lbldef(std::uint16_t seg, std::uint16_t off, Lblflg flags, std::uint8_t stat) {
    if (!ready) fatal(0, "At lbldef %d '%s'", __LINE__, __FILE_NAME__);
    const num key = num::make(seg, off);
    if (key == kEndMarker) return &(unrecorded_label = Lbltab{});
    // Most labels are the targets of short jumps, next to the cursor.
    const std::size_t i = hinted(lbltab, lbl_hint, key, [key] {
        return locbsearch_near(key, lbltab.data(), lbltab.size(), lblinfo.next, key_of<Lbltab>, lblins);
    });
    Lbltab& l = lbltab[i];
    l.flg |= flags;
    ++l.nref;
    if (stat > l.stat) l.stat = stat;
    add_source(l.refs);
    loc_note_ref(key, LOC_LABEL);
    if (locnext.typ == LOC_LABEL && locnext.p == key) locnext.stat = l.stat;
    recent_loc_push(seg, off, LOC_LABEL);
    if (!(flags & LBL_FAR_RELOC)) mark_code_segments(seg);
    return &l;
}

Prctab* prcdef(std::uint16_t seg, std::uint16_t off, Prcflg flags, std::uint8_t stat) {
    if (!ready) fatal(0, "At prcdef %d '%s'", __LINE__, __FILE_NAME__);
    const num key = num::make(seg, off);
    if (key == kEndMarker) return &(unrecorded_proc = Prctab{});
    const std::size_t i =
        hinted(prctab, prc_hint, key, [key] { return locbsearch(key, prctab.data(), prctab.size(), key_of<Prctab>, prcins); });
    Prctab& p = prctab[i];
    p.flg |= flags;
    ++p.nref;
    if (stat > p.stat) p.stat = stat;
    add_source(p.refs);
    loc_note_ref(key, LOC_PROC);
    if (locnext.typ == LOC_PROC && locnext.p == key) locnext.stat = p.stat;
    recent_loc_push(seg, off, LOC_PROC);
    check_kbd();
    show_procedure(static_cast<std::uint16_t>(i));
    Put_relat_len();
    if (!(flags & PRC_ABS)) mark_code_segments(seg);
    return &prctab[i];
}

Lbltab* lblfind(std::uint16_t seg, std::uint16_t off) {
    const std::uint16_t i = lblfind1(seg, off);
    return i == 0xFFFF ? nullptr : &lbltab[i];
}

Prctab* prcfind(std::uint16_t seg, std::uint16_t off) {
    const std::uint16_t i = prcfind1(seg, off);
    return i == 0xFFFF ? nullptr : &prctab[i];
}

std::uint16_t lblfind1(std::uint16_t seg, std::uint16_t off) {
    if (!ready) fatal(0, "At lblfind %d '%s'", __LINE__, __FILE_NAME__);
    return find_in(lbltab, lbl_held, lbl_hint, num::make(seg, off));
}

std::uint16_t lblfind1_near(std::uint16_t seg, std::uint16_t off) {
    const num key = num::make(seg, off);
    if (!maybe_held(lbl_held, key)) {
        locfound = 0;
        return 0xFFFF;
    }
    const std::size_t i = locbsearch_near(key, lbltab.data(), lbltab.size(), lblinfo.next, key_of<Lbltab>, nullfun);
    return i == kNoEntry ? 0xFFFF : static_cast<std::uint16_t>(i);
}

std::uint16_t prcfind1(std::uint16_t seg, std::uint16_t off) {
    if (!ready) fatal(0, "At prcfind %d '%s'", __LINE__, __FILE_NAME__);
    return find_in(prctab, prc_held, prc_hint, num::make(seg, off));
}

namespace {

// Removes entry `pos`; the cursor keeps pointing at the same following entry.
template <class T>
void remove_entry(std::vector<T>& tab, TabInfo& info, std::size_t pos) {
    const num addr = tab[pos].n;
    tab.erase(tab.begin() + static_cast<std::ptrdiff_t>(pos));
    --info.total;
    if (pos < info.next) --info.next;
    if (addr == locnext.p) locgetnext(0);
}

// One definition taken back; an entry left with at most one is removed,
// except the entry point's.
template <class T>
void undef(std::vector<T>& tab, TabInfo& info, std::uint16_t index, bool is_entry) {
    if (index == 0xFFFF || index + 1u >= tab.size()) return;  // absent, or the end marker
    T& e = tab[index];
    if (--e.nref > 1) return;
    if (is_entry) {
        if (e.nref < 0) e.nref = 0;
        return;
    }
    remove_entry(tab, info, index);
}

template <class T>
std::uint16_t next_offset(const std::vector<T>& tab, std::uint16_t seg, std::uint16_t off) {
    const std::size_t i = locbsearch(num::make(seg, off), tab.data(), tab.size(), key_of<T>,
                                     [](num, std::size_t pos) { return pos; });
    return tab[i].n.seg() == seg && tab[i].n != kEndMarker ? tab[i].n.off() : 0xFFFF;
}

}  // namespace

void lblundef(std::uint16_t seg, std::uint16_t off) {
    if (!ready) fatal(0, "At lblundef %d '%s'", __LINE__, __FILE_NAME__);
    const std::uint16_t i = lblfind1(seg, off);
    if (i != 0xFFFF) loc_unnote_ref(num::make(seg, off), LOC_LABEL);
    undef(lbltab, lblinfo, i, i != 0xFFFF && (lbltab[i].flg & LBL_START));
}

void prcundef(std::uint16_t seg, std::uint16_t off) {
    if (!ready) fatal(0, "At prcundef %d '%s'", __LINE__, __FILE_NAME__);
    const std::uint16_t i = prcfind1(seg, off);
    if (i != 0xFFFF) loc_unnote_ref(num::make(seg, off), LOC_PROC);
    undef(prctab, prcinfo, i, i != 0xFFFF && (prctab[i].flg & PRC_START));
}

bool loc_refs_within(std::uint16_t seg, std::uint16_t off, num from, num to) {
    const std::uint16_t l = lblfind1(seg, off), p = prcfind1(seg, off);
    if (l == 0xFFFF && p == 0xFFFF) return false;
    if (l != 0xFFFF && !lbltab[l].refs.within(from, to)) return false;
    return p == 0xFFFF || prctab[p].refs.within(from, to);
}

namespace {

// The index of the last entry at or before key, or kNoEntry.
template <class T>
std::size_t at_or_before(const std::vector<T>& tab, num key) {
    const std::size_t i = locbsearch(key, tab.data(), tab.size(), key_of<T>, [](num, std::size_t pos) { return pos; });
    if (locfound) return i;
    return i == 0 ? kNoEntry : i - 1;
}

}  // namespace

bool loc_confirmed_before(std::uint16_t seg, std::uint16_t off) {
    const num key = num::make(seg, off);
    const std::size_t l = at_or_before(lbltab, key), p = at_or_before(prctab, key);
    const bool has_l = l != kNoEntry && lbltab[l].n.seg() == seg;
    const bool has_p = p != kNoEntry && prctab[p].n.seg() == seg;
    const auto label_ok = [&] { return lbltab[l].nref > 0 || (lbltab[l].flg & LBL_START); };
    const auto proc_ok = [&] { return prctab[p].nref > 0 || (prctab[p].flg & PRC_START); };
    if (has_l && has_p) {
        if (lbltab[l].n > prctab[p].n) return label_ok();
        if (prctab[p].n > lbltab[l].n) return proc_ok();
        return label_ok() || proc_ok();
    }
    if (has_l) return label_ok();
    return has_p && proc_ok();
}

namespace {

template <class T, class Keep>
void takeback_within(std::vector<T>& tab, TabInfo& info, num from, num to, Keep keep) {
    // The end marker is above every address: the search stops before it.
    std::size_t i = locbsearch(from, tab.data(), tab.size(), key_of<T>, [](num, std::size_t pos) { return pos; });
    while (i + 1 < tab.size() && tab[i].n < to) {
        if (tab[i].n > from && tab[i].refs.within(from, to) && !keep(tab[i].n))
            remove_entry(tab, info, i);
        else
            ++i;
    }
}

}  // namespace

void loc_takeback_within(num from, num to) {
    if (!ready) fatal(0, "At loc_takeback_within %d '%s'", __LINE__, __FILE_NAME__);
    takeback_within(lbltab, lblinfo, from, to, [](num) { return false; });
    // The open procedure stays (a table behind the walk, inside the
    // procedure that reads it): its closing looks its entries up.
    takeback_within(prctab, prcinfo, from, to,
                    [](num at) { return !cur_prc.noproc && (at == cur_prc.cur || at == cur_prc.base); });
}

std::uint16_t lblnext(std::uint16_t seg, std::uint16_t off) { return next_offset(lbltab, seg, off); }
std::uint16_t prcnext(std::uint16_t seg, std::uint16_t off) { return next_offset(prctab, seg, off); }

std::uint16_t labelref(std::uint16_t index) {
    return index == 0xFFFF || index >= lbltab.size() ? 0xFFFF : static_cast<std::uint16_t>(lbltab[index].nref);
}

namespace {

// "name equ $-k" at the segment's end, k bytes after the location.
void output_equ_back(const std::string& name, std::uint16_t off, std::uint16_t end) {
    outputaddr(num::make(segcurr(), off));
    seeklablfield();
    output_text(name);
    seekcodefield();
    output_text("equ");
    seekargsfield();
    output("$-%s", getnum(static_cast<std::uint16_t>(end + 1u - off)));
    outputnl();
}

template <class T, class Flag, class Name>
void equ_unwritten(const std::vector<T>& tab, Flag written, Name name, std::uint16_t seg, std::uint16_t start,
                   std::uint16_t end) {
    const std::size_t from = locbsearch(num::make(seg, start), tab.data(), tab.size(), key_of<T>,
                                        [](num, std::size_t pos) { return pos; });
    for (std::size_t i = from; i + 1 < tab.size() && tab[i].n.seg() == seg && tab[i].n.off() <= end; ++i)
        if (!(tab[i].flg & written)) output_equ_back(name(static_cast<std::uint16_t>(i)), tab[i].n.off(), end);
}

}  // namespace

void output_unwritten_locations(std::uint16_t seg, std::uint16_t start, std::uint16_t end) {
    equ_unwritten(lbltab, LBL_WRITTEN, labelname, seg, start, end);
    equ_unwritten(prctab, PRC_WRITTEN, procname, seg, start, end);
}

void prcopen() {
    const std::uint16_t index = static_cast<std::uint16_t>(prcinfo.next);
    const Prctab& p = prctab[index];
    cur_prc.base = cur_prc.cur = p.n;
    cur_prc.flg = p.flg;
    cur_prc.noproc = cur_prc.cont = 0;
    cur_prc.num_ = index;
    cur_prc.max = cur_prc.new_ = 0;
    cur_prc.dsin = p.ds_in;
    if (is_data_pass() || is_last_pass()) prctab[index].flg |= PRC_WRITTEN;
    if (!is_last_pass()) {
        if (p.flg & PRC_EXTERN) handler_entry(p.n);
        return;
    }
    check_kbd();
    show_procedure(index);  // the entry at cur_prc.cur
    Put_relat_len();
    if (p.flg & PRC_START) output_entrypoint();
    output_prc_head(index, prcsizetext(p.flg));
    if (p.flg & PRC_EXTERN) handler_entry(p.n);
}

void prcclose() {
    if (!cur_prc.noproc) {
        if (is_last_pass()) {
            output_prc_end(cur_prc.num_);
        } else if (Prctab* at_cur = prcfind(cur_prc.cur.seg(), cur_prc.cur.off())) {
            if (Prctab* at_base = prcfind(cur_prc.base.seg(), cur_prc.base.off())) at_base->flg |= cur_prc.new_;
            if (options.pass != 1) at_cur->end = cur_addr.off();
        }
    }
    cur_prc.noproc = 1;
    cur_prc.cont = 0;
}

void prc_extern_entry(std::uint16_t off) {
    if (is_data_pass() || is_last_pass()) prctab[prcinfo.next].flg |= PRC_WRITTEN;
    if (is_last_pass()) output_ext_prc(static_cast<std::uint16_t>(prcinfo.next));
    if (options.pass == 1) return;
    Prctab* at_cur = prcfind(cur_prc.cur.seg(), cur_prc.cur.off());
    if (!at_cur) fatal(0, "At prc_extern_entry(): addr=%Fp", cur_prc.cur.ul);
    at_cur->end = off;
    cur_prc.cur = prctab[prcinfo.next].n;
    cur_prc.cont = 0;
}

int prcgetsize(Prcflg flags) {
    const bool rn = flags & PRC_RET_NEAR, rf = flags & PRC_RET_FAR;
    const bool cn = flags & PRC_CALL_NEAR, cf = flags & PRC_CALL_FAR;
    const int near_or_start = (flags & PRC_START) ? 2 : 1;
    if (rf && !rn) return 2;
    if (rn && !rf) return near_or_start;
    if (rn && rf && !cn && !cf) return 0;
    // No returns, or both kinds: the calls decide.
    if (cn && cf) return 0;
    if (cf) return 2;
    return near_or_start;
}

const char* prcsizetext(Prcflg flags) {
    static const char* const texts[] = {"", "near", "far"};
    return texts[prcgetsize(flags)];
}

int lblgood(Lbltab& l) {
    l.flg &= LBL_START;
    if (l.nref != 0) {
        l.nref = 0;
        return 1;
    }
    return (l.flg & LBL_START) != 0;
}

int lblgood1(Lbltab& l) { return l.nref != 0 || (l.flg & LBL_START); }

int prcgood(Prctab& p) {
    p.flg &= 0xF01;
    if (p.nref != 0) {
        p.nref = 0;
        return 1;
    }
    return (p.flg & PRC_START) != 0;
}

int prcgood1(Prctab& p) { return p.nref != 0 || (p.flg & PRC_START); }

void prcafterjmp(std::uint16_t target) {
    if (cur_prc.noproc || options.pass == 1) return;
    const Prctab& next = prctab[prcinfo.next];
    if (next.n != kEndMarker && next.n.seg() == cur_addr.seg() && next.n.off() <= target) {
        if (next.end > target) cur_prc.cont = 1;
        return;
    }
    if (target > cur_prc.max) cur_prc.max = target;
}

namespace {

// A prefix and a decimal number at p: the listing writes a name for every
// label line and every jump or call.
char* put_numbered(char* p, std::string_view prefix, unsigned number) {
    std::memcpy(p, prefix.data(), prefix.size());
    return std::to_chars(p + prefix.size(), p + kNameSize, number).ptr;
}

}  // namespace

char* put_labelname(char* p, std::uint16_t index) {
    if (index == 0xFFFF || index >= lbltab.size()) return put_view(p, "loc_notfound");
    const Lbltab& l = lbltab[index];
    if (l.flg & LBL_START) return put_view(p, "start");
    const std::string_view prefix = (l.flg & LBL_OUTOFSEG) ? "loc_outofseg_" : (l.flg & LBL_LOOP) ? "loop_loc_" : "loc_";
    return put_numbered(p, prefix, name_number(index, l.n));
}

char* put_procname(char* p, std::uint16_t index) {
    if (index == 0xFFFF || index >= prctab.size()) return put_view(p, "loc_notfound");
    const Prctab& pr = prctab[index];
    if (pr.flg & PRC_START) return put_view(p, "proc_start");
    return put_numbered(p, (pr.flg & PRC_OUT) ? "proc_outofseg_" : "proc_", name_number(index, pr.n));
}

std::string labelname(std::uint16_t index) {
    char text[kNameSize];
    return std::string(text, put_labelname(text, index));
}

std::string procname(std::uint16_t index) {
    char text[kNameSize];
    return std::string(text, put_procname(text, index));
}

}  // namespace dsx

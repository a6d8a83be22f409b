// The location list: the label and procedure tables merged, through one
// cursor each, into the ordered stream of code locations ahead of the
// decoding position; and the list of definitions made by the current
// straight run of decoding.
#include "dsx/loc.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

#include "dsx/codloc.h"
#include "dsx/dsxascii.h"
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
// Where the walk went on after the last flow break: the straight run of
// decoding since then starts there.
num resume_at;
int Top = 0;  // index of the last used entry
bool entry_declared = false;

// The definitions a middle pass made, for loc_drop_unreached. A run is one
// straight stretch of decoding, from the location the walk resumed at after
// a flow break up to the next break; the walk only moves forward, so the
// runs of a pass are disjoint and in address order, and so are the
// definitions inside a run.
// Twelve bytes: a pass makes thousands. The runs of a segment start at
// distinct offsets, so a pass has fewer than 5461 * 65536 of them, and the
// run's index fits in 30 bits beside the kind's two.
class RefEdge {
public:
    RefEdge(num target_, num at_, std::size_t run, Locflg kind)
        : target(target_), at(at_), run_kind_(static_cast<std::uint32_t>(run << 2) | kind) {}
    num target;
    num at;  // the defining instruction
    std::uint32_t run() const { return run_kind_ >> 2; }
    Locflg kind() const { return static_cast<Locflg>(run_kind_ & 3); }

private:
    std::uint32_t run_kind_;
};
struct Run {
    num from;
    num end;            // one past the last byte decoded
    bool data = false;  // its bytes read as text or zeros (reads_as_data)
};
std::vector<RefEdge> pass_refs;
std::vector<Run> pass_runs;
bool run_open = false;  // pass_runs.back() is the run being decoded
// The definitions pass 1 made: the middle passes, which decode about as
// much, take room for that many records at once rather than growing the
// list by doubling (a copy and fresh pages at every step).
std::size_t first_pass_defs = 0;
unsigned data_pass_repeats = 0;
// A data pass that took locations back runs again, at most this often.
constexpr unsigned kMaxDataPassRepeats = 4;

}  // namespace

void loc_reset() {
    resume_at = num{};
    locnext = Location{};
    code_status = 0;
    entrypoint = num{};
    locfound = 0;
    for (auto& e : recent_loc_list) e = loc_list{};
    Top = 0;
    entry_declared = false;
    pass_refs.clear();
    pass_runs.clear();
    run_open = false;
    first_pass_defs = 0;
    data_pass_repeats = 0;
}

void locinit(unsigned maxl, unsigned maxp, unsigned maxs) {
    codloc_init(maxl, maxp);
    seginit(maxs);
    locnext = Location{};
    locgetnext(0);
}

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

namespace {

bool records_runs() { return options.pass >= 2 && !is_last_pass(); }

void end_run(num at) {
    if (run_open && at > pass_runs.back().end) pass_runs.back().end = at;
    run_open = false;
}

void begin_run(num at) {
    if (!records_runs()) return;
    pass_runs.push_back(Run{at, at});
    run_open = true;
}

}  // namespace

bool locafterbreak(std::uint16_t brk_flag) {
    if (options.pass == 1) {
        code_status = 0;
        return true;
    }
    end_run(brk_flag == BRK_ERR || brk_flag == BRK_VAR ? asmcmd_ptr->adr : cur_addr);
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
    begin_run(locnext.p);
    resume_at = locnext.p;
    locgetnext(1);
    reset_asmcmd();
    return true;
}

bool in_current_run(num at) {
    return at.seg() == cur_addr.seg() && resume_at.seg() == cur_addr.seg() && at.off() >= resume_at.off() &&
           at.off() < cur_addr.off();
}

namespace {

// Tests every entry but the end marker once, in table order (a test may
// update the entry, or count its calls); entries are moved only after the
// first one dropped.
template <class T, class Good>
void locresetlst(std::vector<T>& tab, std::uint16_t& total, Good fgood) {
    const std::size_t n = tab.size();
    std::size_t i = 0;
    while (i + 1 < n && fgood(tab[i])) ++i;
    std::size_t keep = i;
    if (i + 1 < n) ++i;  // tab[i] is dropped
    for (; i < n; ++i) {
        const bool marker = i + 1 == n;
        if (marker || fgood(tab[i])) tab[keep++] = tab[i];
    }
    tab.resize(keep);
    total = static_cast<std::uint16_t>(keep);
}

}  // namespace

namespace {

// 1 for a byte that is text or zero, by byte value: the runs are counted
// without a branch on every byte.
const std::array<std::uint8_t, 256> kTextOrZero = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned b = 0; b < t.size(); ++b) t[b] = b == 0 || is_char(static_cast<std::uint8_t>(b));
    return t;
}();

// Whether the bytes a run decoded read as text or zero fill rather than as
// code: all of them in a short run, nine in ten in a longer one. Real code
// has many bytes above 7Eh (ModR/M bytes, MOV, CALL, JMP and the
// immediates of addresses), text and buffers have none. Nine in ten of n
// bytes are data when at most n / 10 are not; the count of those only
// grows, and is looked at after every block of eight bytes, so that a run
// of code, nearly every run, is given up after its first few bytes.
bool reads_as_data(const Run& r) {
    constexpr std::uint32_t kBlock = 8;
    const std::uint16_t seg = r.from.seg();
    const std::uint32_t from = r.from.off();
    const std::uint32_t to = r.end.seg() == seg && r.end.off() > from ? r.end.off() : from + 1u;
    const std::uint32_t n = to - from;
    const std::uint32_t allowed = n < 8 ? 0 : n / 10;
    // As readbyte reads them: offset FFFFh gives 0, which is data.
    const std::uint8_t* base = mem_at(num::make(seg, 0));
    const std::uint32_t end = std::min<std::uint32_t>(to, 0xFFFF);
    std::uint32_t misses = 0;
    for (std::uint32_t a = from; a < end;) {
        const std::uint32_t block_end = std::min(end, a + kBlock);
        for (; a < block_end; ++a) misses += 1u - kTextOrZero[base[a]];
        if (misses > allowed) return false;
    }
    return true;
}

template <class T>
const T* entry_at(const std::vector<T>& tab, num addr) {
    const std::size_t i = locbsearch(addr, tab.data(), tab.size(), [](const T& e) { return e.n; }, nullfun);
    return i == kNoEntry ? nullptr : &tab[i];
}

// Classifies the pass's runs; returns how many starts of runs that read as
// data the counts will not keep: the walk decoded bytes that the listing
// shows as data.
std::size_t classify_runs() {
    std::size_t dropped = 0;
    for (Run& r : pass_runs) {
        r.data = reads_as_data(r);
        if (!r.data) continue;
        const Lbltab* l = entry_at(lbltab, r.from);
        const Prctab* p = entry_at(prctab, r.from);
        dropped += (l && !l->nref && !(l->flg & LBL_START)) + (p && !p->nref && !(p->flg & PRC_START));
    }
    return dropped;
}

}  // namespace

bool locreset() {
    bool again = false;
    if (options.pass == 1) {
        locresetlst(lbltab, lblinfo.total, lblgood);
        locresetlst(prctab, prcinfo.total, prcgood);
        if (!is_last_pass()) {
            pass_refs.reserve(first_pass_defs);
            pass_runs.reserve(lbltab.size() + prctab.size());
        }
    } else if (!is_last_pass()) {
        const std::size_t walked_data = classify_runs();
        const bool data_pass = is_data_pass();
        locresetlst(lbltab, lblinfo.total, data_pass ? lblgood1 : lblgood);
        locresetlst(prctab, prcinfo.total, data_pass ? prcgood1 : prcgood);
        const std::size_t dropped = loc_drop_unreached();
        if (data_pass && walked_data + dropped != 0 && data_pass_repeats < kMaxDataPassRepeats) {
            // The data pass decoded bytes that are data: its variable marks
            // and string starts are partly wrong. It starts over as a middle
            // pass would, with fresh counts.
            ++data_pass_repeats;
            locresetlst(lbltab, lblinfo.total, lblgood);
            locresetlst(prctab, prcinfo.total, prcgood);
            again = true;
        }
    }
    pass_refs.clear();
    pass_runs.clear();
    run_open = false;
    lblinfo.next = prcinfo.next = 0;
    seginfo.next = 0;
    return again;
}

void loc_note_ref(num key, Locflg kind) {
    if (options.pass == 1) ++first_pass_defs;
    if (!records_runs() || !run_open) return;
    Run& r = pass_runs.back();
    if (cur_addr > r.end) r.end = cur_addr;
    pass_refs.emplace_back(key, asmcmd_ptr->adr, pass_runs.size() - 1, kind);
}

void loc_unnote_ref(num key, Locflg kind) {
    if (!records_runs()) return;
    for (std::size_t i = pass_refs.size(); i-- > 0;) {
        if (pass_refs[i].target == key && pass_refs[i].kind() == kind) {
            pass_refs.erase(pass_refs.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

namespace {

// One label or procedure during loc_drop_unreached.
struct Reach {
    num addr;
    Locflg kind = LOC_NONE;
    bool keep = false;  // the entry point's: never taken back
    bool alive = true;
    bool referenced = false;  // some definition of this pass names it
    unsigned live = 0;        // definitions from runs the walk still reaches
};

// The locations of both tables in address order, and where each table's
// entries went.
struct Locations {
    std::vector<Reach> locs;
    std::vector<std::size_t> of_label, of_proc;  // by table index
};

// Both tables are ordered by address (they are searched by bisection), so
// merging them gives the order by address, a label before a procedure at
// the same address.
Locations collect_locations() {
    const std::size_t nl = lbltab.empty() ? 0 : lbltab.size() - 1;
    const std::size_t np = prctab.empty() ? 0 : prctab.size() - 1;
    Locations l;
    l.locs.reserve(nl + np);
    l.of_label.reserve(nl);
    l.of_proc.reserve(np);
    std::size_t i = 0, j = 0;
    while (i < nl || j < np) {
        if (j == np || (i < nl && !(prctab[j].n < lbltab[i].n))) {
            l.of_label.push_back(l.locs.size());
            l.locs.push_back(Reach{lbltab[i].n, LOC_LABEL, (lbltab[i].flg & LBL_START) != 0});
            ++i;
        } else {
            l.of_proc.push_back(l.locs.size());
            l.locs.push_back(Reach{prctab[j].n, LOC_PROC, (prctab[j].flg & PRC_START) != 0});
            ++j;
        }
    }
    return l;
}

// The index in l.locs of the label or procedure at addr, or kNoEntry. The
// definitions come in the order of the walk, and most name a place near the
// one before: each table's search starts where its last one ended.
struct ReachFinder {
    const Locations& l;
    std::size_t label_hint = 0, proc_hint = 0;

    std::size_t operator()(num addr, Locflg kind) {
        const auto find = [addr](const auto& tab, const std::vector<std::size_t>& of, std::size_t& hint) {
            using T = typename std::remove_cvref_t<decltype(tab)>::value_type;
            const std::size_t i =
                locbsearch_near(addr, tab.data(), tab.size(), hint, [](const T& e) { return e.n; }, nullfun);
            if (i != kNoEntry) hint = i;
            return i < of.size() ? of[i] : kNoEntry;  // the end marker is no location
        };
        return kind == LOC_LABEL ? find(lbltab, l.of_label, label_hint) : find(prctab, l.of_proc, proc_hint);
    }
};

// The first live location of a run at or after index `from`, or kNoEntry.
std::size_t first_alive(const std::vector<Reach>& locs, std::size_t from, const Run& run) {
    for (std::size_t i = from; i < locs.size() && locs[i].addr < run.end; ++i)
        if (locs[i].alive && locs[i].addr.seg() == run.from.seg()) return i;
    return kNoEntry;
}

std::size_t first_at_or_after(const std::vector<Reach>& locs, num addr) {
    return static_cast<std::size_t>(
        std::lower_bound(locs.begin(), locs.end(), addr, [](const Reach& r, num a) { return r.addr < a; }) -
        locs.begin());
}

// locresetlst tests the entries in table order, the end marker not.
template <class T>
void remove_dead(std::vector<T>& tab, std::uint16_t& total, const std::vector<Reach>& locs,
                 const std::vector<std::size_t>& of) {
    std::size_t i = 0;
    locresetlst(tab, total, [&](const T&) { return locs[of[i++]].alive; });
}

}  // namespace

// A definition is reached when a live location lies in its run at or before
// it: the walk that starts there decodes the defining instruction again.
// A run the walk no longer reaches is data in the listing; when its bytes
// read as text or zeros, the labels and procedures only it defined are taken
// back (a jump decoded from a message names the middle of the next one), and
// taking them back can leave further definitions unreached, so the removal
// runs to a fixed point. A run that reads as code keeps what it defined: real
// code that only an address kept in data reaches is found that way.
// Locations this pass did not define at all are left to the reference counts.
std::size_t loc_drop_unreached() {
    // Every definition of a run that reads as code is reached: with no run
    // that reads as data, no location loses its last one.
    if (std::none_of(pass_runs.begin(), pass_runs.end(), [](const Run& r) { return r.data; })) return 0;
    Locations all = collect_locations();
    std::vector<Reach>& locs = all.locs;
    std::vector<std::size_t> target(pass_refs.size()), run_first(pass_runs.size());
    // The runs come in address order: the first location of each is found
    // walking on from the last one's.
    std::size_t at = 0;
    for (std::size_t r = 0; r < pass_runs.size(); ++r) {
        const num from = pass_runs[r].from;
        if (r > 0 && from < pass_runs[r - 1].from) at = first_at_or_after(locs, from);
        while (at < locs.size() && locs[at].addr < from) ++at;
        run_first[r] = first_alive(locs, at, pass_runs[r]);
    }
    const auto reached = [&](const RefEdge& e) {
        const std::size_t f = run_first[e.run()];
        return !pass_runs[e.run()].data || (f != kNoEntry && locs[f].addr <= e.at);
    };
    ReachFinder find_reach{all};
    for (std::size_t i = 0; i < pass_refs.size(); ++i) {
        target[i] = find_reach(pass_refs[i].target, pass_refs[i].kind());
        if (target[i] == kNoEntry) continue;
        locs[target[i]].referenced = true;
        if (reached(pass_refs[i])) ++locs[target[i]].live;
    }
    // The definitions of run r are pass_refs[edges[r]] up to edges[r + 1].
    std::vector<std::size_t> edges(pass_runs.size() + 1, pass_refs.size());
    for (std::size_t i = pass_refs.size(); i-- > 0;) edges[pass_refs[i].run()] = i;
    for (std::size_t r = pass_runs.size(); r-- > 0;) edges[r] = std::min(edges[r], edges[r + 1]);
    std::vector<std::size_t> work;
    for (std::size_t i = 0; i < locs.size(); ++i)
        if (locs[i].referenced && locs[i].live == 0 && !locs[i].keep) work.push_back(i);
    std::size_t removed = 0;
    while (!work.empty()) {
        const std::size_t x = work.back();
        work.pop_back();
        if (!locs[x].alive) continue;
        locs[x].alive = false;
        ++removed;
        const auto run = std::upper_bound(pass_runs.begin(), pass_runs.end(), locs[x].addr,
                                          [](num a, const Run& r) { return a < r.from; });
        if (run == pass_runs.begin()) continue;
        const std::size_t r = static_cast<std::size_t>(run - pass_runs.begin()) - 1;
        if (run_first[r] != x || !pass_runs[r].data) continue;
        // The run's definitions between x and its next live location lose x.
        const std::size_t was = x;
        run_first[r] = first_alive(locs, x + 1, pass_runs[r]);
        for (std::size_t i = edges[r]; i < edges[r + 1]; ++i) {
            const RefEdge& e = pass_refs[i];
            if (target[i] == kNoEntry || e.at < locs[was].addr) continue;
            if (run_first[r] != kNoEntry && locs[run_first[r]].addr <= e.at) continue;
            Reach& t = locs[target[i]];
            if (--t.live == 0 && t.alive && !t.keep) work.push_back(target[i]);
        }
    }
    if (removed) {
        remove_dead(lbltab, lblinfo.total, locs, all.of_label);
        remove_dead(prctab, prcinfo.total, locs, all.of_proc);
    }
    return removed;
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

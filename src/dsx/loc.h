// The location list: the label and procedure tables merged into one ordered
// stream of code locations, with the shared binary search of all sorted
// tables and the recent-definitions list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "dsx/num.h"

namespace dsx {

using Locflg = std::uint8_t;
enum : Locflg { LOC_NONE = 0, LOC_LABEL = 1, LOC_PROC = 2 };
using Codestat = std::uint8_t;

struct Location {
    Locflg typ = LOC_NONE;
    std::uint8_t stat = 0;
    num p;
};

extern Location locnext;
extern Codestat code_status;
extern num entrypoint;
extern std::uint8_t locfound;

constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

// The first index in [first, last) of a table sorted by address whose key
// is not below `key`, or last. The halving takes no branch on the
// comparison (a conditional move): the walk's lookups land anywhere in the
// table, and a mispredicted step costs more than the step.
template <class Entry, class KeyOf>
std::size_t loc_lower_bound(num key, const Entry* tab, std::size_t first, std::size_t last, KeyOf key_of) {
    if (last <= first) return first;
    const Entry* base = tab + first;
    for (std::size_t len = last - first; len > 1;) {
        const std::size_t half = len / 2;
        base = key_of(base[half]).ul < key.ul ? base + half : base;
        len -= half;
    }
    return static_cast<std::size_t>(base - tab) + (key_of(*base).ul < key.ul);
}

// The end of both searches below: the entry at `pos` when it holds the key
// (locfound = 1), else locfound = 0 and ins(key, pos).
template <class Entry, class KeyOf, class Ins>
std::size_t loc_found_or(num key, const Entry* tab, std::size_t nelem, std::size_t pos, KeyOf key_of, Ins ins) {
    if (pos < nelem && key_of(tab[pos]) == key) {
        locfound = 1;
        return pos;
    }
    locfound = 0;
    return ins(key, pos);
}

// Binary search of a table sorted by address for `key` (every table holds
// an address once). On a match returns the entry's index (locfound = 1);
// otherwise locfound = 0 and the result of `ins(key, position)` is returned,
// the position being where the key belongs.
template <class Entry, class KeyOf, class Ins>
std::size_t locbsearch(num key, const Entry* tab, std::size_t nelem, KeyOf key_of, Ins ins) {
    return loc_found_or(key, tab, nelem, loc_lower_bound(key, tab, 0, nelem, key_of), key_of, ins);
}

// locbsearch that starts from the entry at `hint` (the table's cursor) and
// widens its reach in doubling steps until the key is bracketed, then
// halves inside: the same answer, in a few steps for a key near the cursor
// (the target of a short jump). Used where most keys lie near the walk.
template <class Entry, class KeyOf, class Ins>
std::size_t locbsearch_near(num key, const Entry* tab, std::size_t nelem, std::size_t hint, KeyOf key_of, Ins ins) {
    if (nelem == 0) return locbsearch(key, tab, nelem, key_of, ins);
    if (hint >= nelem) hint = nelem - 1;
    // The position sought lies in [first, last]; tab[last] >= key or last == nelem.
    std::size_t first = 0, last = nelem;
    if (key_of(tab[hint]).ul < key.ul) {
        first = hint + 1;
        for (std::size_t step = 1;; step *= 2) {
            const std::size_t probe = hint + step;
            if (probe >= nelem) break;
            if (key_of(tab[probe]).ul >= key.ul) {
                last = probe;
                break;
            }
            first = probe + 1;
        }
    } else {
        last = hint;
        for (std::size_t step = 1; step <= hint; step *= 2) {
            const std::size_t probe = hint - step;
            if (key_of(tab[probe]).ul < key.ul) {
                first = probe + 1;
                break;
            }
            last = probe;
        }
    }
    return loc_found_or(key, tab, nelem, loc_lower_bound(key, tab, first, last, key_of), key_of, ins);
}

// A table's capacity starts at its option's figure (a memory budget on DOS)
// and doubles whenever a program needs more, up to kTableCeiling entries, so
// that every index stays below 0xFFFF, the index of no entry. False when the
// table is full at the ceiling.
constexpr unsigned kTableCeiling = 0xFFFF;
inline bool tab_room(std::uint16_t& max, std::uint16_t total) {
    if (total < max) return true;
    if (max >= kTableCeiling) return false;
    max = static_cast<std::uint16_t>(std::min(kTableCeiling, max * 2u));
    return true;
}

// The insert function of a pure search.
inline std::size_t nullfun(num, std::size_t) { return kNoEntry; }

// Flow-break kinds.
enum : std::uint16_t {
    BRK_NONE = 0, BRK_START = 1, BRK_JMP = 2, BRK_RET = 3, BRK_FRET = 4, BRK_EXIT = 5, BRK_IRET = 6,
    BRK_JMPTAB = 7, BRK_END = 8, BRK_ERR = 9, BRK_CALLTAB = 10, BRK_VAR = 11,
};

void loc_reset();
void locinit(unsigned maxl, unsigned maxp, unsigned maxs);
void locentry(std::uint16_t seg, std::uint16_t off);
Locflg locgetnext(int inc);
void locgetfirst(std::uint16_t seg, std::uint16_t off);
int loccheck();
// False when the segment has no further location: its code is done (the
// pass driver's recovery code 6).
bool locafterbreak(std::uint16_t brk_flag);
// Prunes the tables after a pass. True when the data pass must run again:
// its pruning took back locations that only code it no longer reaches
// referenced, so its variable marks came partly from data.
bool locreset();
// Records, in a middle pass, the definition of the location `key` of kind
// `kind` by the instruction being decoded; undone by loc_unnote_ref.
void loc_note_ref(num key, Locflg kind);
void loc_unnote_ref(num key, Locflg kind);
// Takes back every label and procedure whose definitions in this pass all
// came from runs of decoding that the walk no longer reaches (see loc.cpp);
// returns how many it removed.
std::size_t loc_drop_unreached();
std::uint16_t loc_next(std::uint16_t seg, std::uint16_t off);
// As loc_next for the entry at `off` of the jump table that starts at
// `table`, skipping every location that only instructions decoded from the
// table's own words before it (table <= address < location) referenced.
std::uint16_t loc_next_in_table(std::uint16_t seg, std::uint16_t table, std::uint16_t off);
const char* _brkname_(std::uint16_t kind);
// Looks for a jump table behind an indirect jump or call.
void setjmptab();

// The recent-definitions list.
constexpr int kRecentLocs = 50;
void recent_loc_reset(std::uint16_t seg, std::uint16_t off, std::uint8_t flg);
// Whether an instruction at `at` was decoded in the straight run since the
// last flow break (so that a register value it set reaches cur_addr).
bool in_current_run(num at);
void recent_loc_push(std::uint16_t seg, std::uint16_t off, std::uint8_t flg);
void recent_loc_del();

}  // namespace dsx

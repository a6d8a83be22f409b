// The label and procedure tables, sorted by address with an end marker at
// FFFF:FFFF, and the state of the open procedure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dsx/num.h"

namespace dsx {

using Lblflg = std::uint8_t;
enum : Lblflg { LBL_START = 0x04, LBL_FAR_RELOC = 0x10, LBL_OUTOFSEG = 0x20, LBL_LOOP = 0x40 };
// Set in the data pass on a label whose line the walk reached, so that the
// last pass knows which names its listing defines (a label inside a decoded
// instruction is never written).
constexpr Lblflg LBL_WRITTEN = 0x80;

using Prcflg = std::uint16_t;
enum : Prcflg {
    PRC_START = 0x01,
    PRC_ABS = 0x02,
    PRC_OUT = 0x04,
    PRC_CALL_FAR = 0x08,
    PRC_CALL_NEAR = 0x10,
    PRC_RET_FAR = 0x20,
    PRC_RET_NEAR = 0x40,
    PRC_EXTERN = 0x80,
    PRC_WRITTEN = 0x1000,  // as LBL_WRITTEN, for a procedure's head or entry line
};

// The addresses of the instructions that referenced an entry, over all
// passes since it was made: the lowest and the highest (a definition made
// by no instruction, the entry point's, spans every address). A jump table
// tells from them the entries that only the decoding of its own words made.
struct RefSpan {
    num lo = kEndMarker;
    num hi;
    void add(num from) {
        if (from < lo) lo = from;
        if (from > hi) hi = from;
    }
    // Every referencing instruction lies at from <= address < to.
    bool within(num from, num to) const { return lo <= hi && from <= lo && hi < to; }
};

struct Lbltab {
    Lblflg flg = 0;
    std::uint8_t stat = 0;
    std::int16_t nref = 0;
    num n;
    RefSpan refs;
};

struct Prctab {
    Prcflg flg = 0;
    std::uint8_t stat = 0;
    std::int16_t nref = 0;
    std::uint16_t end = 0;
    num n;
    std::uint16_t ds_in = 0;
    std::uint16_t ds_out = 0;
    RefSpan refs;
};

struct TabInfo {
    std::uint16_t max = 0;
    std::uint16_t total = 0;
    std::size_t next = 0;  // the cursor: index of the entry ahead of the walk
};

struct curproc {
    std::uint8_t noproc = 0;
    std::uint8_t cont = 0;
    std::uint16_t flg = 0;
    std::uint16_t new_ = 0;  // the RET-NEAR and RET-FAR bits collected ("new")
    std::uint16_t num_ = 0;  // table index of the open procedure ("num")
    std::uint16_t max = 0;
    num base;
    num cur;
    std::uint16_t dsin = 0;
};

extern std::vector<Lbltab> lbltab;
extern std::vector<Prctab> prctab;
extern TabInfo lblinfo;
extern TabInfo prcinfo;
extern curproc cur_prc;
extern std::uint16_t Proc_flag;

void codloc_reset();
// Allocates both tables with their end markers (from locinit).
void codloc_init(unsigned maxl, unsigned maxp);

Lbltab* lbldef(std::uint16_t seg, std::uint16_t off, Lblflg flags, std::uint8_t stat);
Prctab* prcdef(std::uint16_t seg, std::uint16_t off, Prcflg flags, std::uint8_t stat);
Lbltab* lblfind(std::uint16_t seg, std::uint16_t off);
Prctab* prcfind(std::uint16_t seg, std::uint16_t off);
std::uint16_t lblfind1(std::uint16_t seg, std::uint16_t off);
std::uint16_t prcfind1(std::uint16_t seg, std::uint16_t off);
// lblfind1 for an address near the walk (a jump's target): the search
// starts at the table's cursor.
std::uint16_t lblfind1_near(std::uint16_t seg, std::uint16_t off);
// Taking back one definition.
void lblundef(std::uint16_t seg, std::uint16_t off);
void prcundef(std::uint16_t seg, std::uint16_t off);
// Whether there is a label or a procedure at seg:off and every one there
// was referenced only by instructions at addresses from <= a < to.
bool loc_refs_within(std::uint16_t seg, std::uint16_t off, num from, num to);
// Whether the nearest label or procedure at or before seg:off, in seg, has
// been referenced in this pass already or is the entry point's: a run of
// code through seg:off began at a location this pass has reached, not at
// one that only an earlier pass's decoding made.
bool loc_confirmed_before(std::uint16_t seg, std::uint16_t off);
// Removes every label and procedure at an address from < a < to whose
// referencing instructions all lie at from <= address < to (a jump table's
// words at from..to, which an earlier pass decoded as instructions).
void loc_takeback_within(num from, num to);
std::uint16_t lblnext(std::uint16_t seg, std::uint16_t off);
std::uint16_t prcnext(std::uint16_t seg, std::uint16_t off);
std::uint16_t labelref(std::uint16_t index);
// Last pass, at a segment's end: every label and procedure of the segment
// whose line the listing has not written (inside an instruction or a data
// area that was listed whole) is defined as "name equ $-k", so that the
// entry point and far references to it name an address the assembler knows.
void output_unwritten_locations(std::uint16_t seg, std::uint16_t start, std::uint16_t end);

// The open procedure.
void prcopen();
void prcclose();
void prc_extern_entry(std::uint16_t off);
// Tells the open procedure the target offset of a jump from it.
void prcafterjmp(std::uint16_t target);
// 1 near, 2 far, 0 neither.
int prcgetsize(Prcflg flags);
const char* prcsizetext(Prcflg flags);

// Pruning tests: keep (1) or drop (0) an entry after a pass.
int lblgood(Lbltab& l);
int lblgood1(Lbltab& l);
int prcgood(Prctab& p);
int prcgood1(Prctab& p);
std::string labelname(std::uint16_t index);
std::string procname(std::uint16_t index);
// The same names at p, which has room for kNameSize characters; return the
// end.
constexpr std::size_t kNameSize = 32;
char* put_labelname(char* p, std::uint16_t index);
char* put_procname(char* p, std::uint16_t index);

}  // namespace dsx

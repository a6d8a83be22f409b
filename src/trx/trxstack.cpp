// Stack frames, the slot map and the argument and local lists (see
// trxstack.h).
#include "trx/trxstack.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "trx/trx.h"

namespace trx {

using namespace kv::cod;

namespace {

bool same_bytes(const Record_t& a, const Record_t& b) { return same_encoding(a, b); }

// The first record of each pattern of a frame's start (push bp, mov bp,sp,
// push si, push di, sub sp,n), searched from the procedure's start up to
// its first label, in one walk: the patterns differ, so deleting the record
// of one never moves where another is.
struct Frame_start {
    Rec push_bp = nullptr, mov_bp = nullptr, push_si = nullptr, push_di = nullptr, sub_sp = nullptr;
};

void first_match(Rec& at, Rec r, bool match) {
    if (!at && match) at = r;
}

Frame_start find_frame_start(Trx& t) {
    Frame_start f;
    for (Rec r = t.Cur_proc.start; r && r < t.Cur_proc.last && r->code != COD_LABEL; r = R_ptr(t, r, 1)) {
        switch (r->code) {
            case I_PUSH:
                first_match(f.push_bp, r, same_bytes(*r, t.R_push_bp));
                first_match(f.push_si, r, same_bytes(*r, t.R_push_si));
                first_match(f.push_di, r, same_bytes(*r, t.R_push_di));
                break;
            case I_MOV: first_match(f.mov_bp, r, same_bytes(*r, t.R_mov_bp_sp)); break;
            case I_SUB: first_match(f.sub_sp, r, r->instr[0].mode == MODE_REG && r->instr[0].reg1 == R_SP); break;
            default: break;
        }
    }
    return f;
}

// The last record of each pattern of a frame's end (pop di, pop si,
// mov sp,bp, pop bp) after the procedure's last label, in one walk: the
// patterns differ, and a deleted record is empty, which a walk for another
// pattern would pass over, so each is what a walk of its own after the
// deletions before it would find.
std::array<Rec, 4> frame_end(Trx& t) {
    const std::array<const Record_t*, 4> patterns = {&t.R_pop_di, &t.R_pop_si, &t.R_mov_sp_bp, &t.R_pop_bp};
    std::array<Rec, 4> found{};
    const Rec begin = t.Cur_proc.start;
    for (Rec r = R_ptr_back(t, t.Cur_proc.last, 1); r >= begin && r->code != COD_LABEL && r->code != COD_PROCSTART;
         r = R_ptr_back(t, r, 1)) {
        for (std::size_t k = 0; k < patterns.size(); ++k)
            if (!found[k] && same_bytes(*r, *patterns[k])) found[k] = r;
        if (r == begin) break;
    }
    return found;
}

}  // namespace

void Chk_stk_frame(Trx& t) {
    Proc_t& p = t.Cur_proc;
    const Frame_start f = find_frame_start(t);
    if (f.push_bp && f.mov_bp) {
        p.stack_frame = 1;
        R_delete(t, f.push_bp);
        R_delete(t, f.mov_bp);
    }
    if (t.Pass == 0) return;
    if (f.push_si) {
        p.is_SI_local = 1;
        R_delete(t, f.push_si);
    }
    if (f.push_di) {
        p.is_DI_local = 1;
        R_delete(t, f.push_di);
    }
    if (f.sub_sp) R_delete(t, f.sub_sp);
    for (Rec r : frame_end(t)) if (r) R_delete(t, r);
    Rec before_end = R_ptr_back(t, p.last, 1);
    if (before_end->code == I_RET) R_delete(t, before_end);
}

// --- The slot map -------------------------------------------------------

bool Is_bp_slot(const Operand_t& o) {
    return o.size != SIZE_NONE && o.mode == MODE_INDIRECT && o.reg1 == R_BP &&
           (o.seg_pref == SEG_NONE || o.seg_pref == SEG_SS);
}

// Only the first Stk_crnt entries are read; a new entry is set in full.
void Stk_clear(Trx& t) { t.Stk_crnt = 0; }

void Stk_mark(Trx& t, std::int16_t offset, unsigned size, bool is_ptr) {
    auto* end = t.Stk_map.data() + t.Stk_crnt;
    auto* s = std::find_if(t.Stk_map.data(), end, [&](const Stack_map_t& e) { return e.offset == offset; });
    if (s == end) {
        if (t.Stk_crnt == kStkMapSize) Fail(t, "Too many stack items");
        *s = Stack_map_t{};
        s->offset = offset;
        ++t.Stk_crnt;
    }
    if (is_ptr) s->is_ptr = true;
    if (size == SIZE_BYTE) s->was_byte = true;
    if (size == SIZE_WORD) s->was_word = true;
    if (size == SIZE_DWORD) s->was_dword = true;
}

unsigned Stk_max_size(Trx& t, const Stack_map_t& s) {
    if (s.was_dword) return SIZE_DWORD;
    if (s.was_word) return SIZE_WORD;
    if (s.was_byte) return SIZE_BYTE;
    Internal(t, "Error in record type %s %d", "TRXSTACK", __LINE__);
}

namespace {

// Arguments: the gap to the next argument decides the type.
void P_build_args(Trx& t, Stack_map_t* first, Stack_map_t* end) {
    for (Stack_map_t* p = first; p < end; ++p) {
        if (p + 1 == end) {
            p->size = static_cast<std::uint8_t>(Stk_max_size(t, *p));
            break;
        }
        const unsigned d = static_cast<std::uint16_t>(p[1].offset - p->offset);
        if (d > 4) {
            Report(t, "struct/array passed by value ");
            p->size = SIZE_BYTE;
            p->dim = static_cast<std::uint16_t>(d);
        } else if (d == 2) {
            p->size = Stk_max_size(t, *p) == SIZE_BYTE ? SIZE_BYTE : SIZE_WORD;
        } else {
            p->size = d == 1 ? SIZE_BYTE : SIZE_DWORD;
        }
    }
}

// Locals, deepest first: the gap to the next slot decides the type.
void P_build_locvars(Trx& t, Stack_map_t* first, Stack_map_t* end) {
    for (Stack_map_t* q = first; q < end; ++q) {
        const unsigned max = Stk_max_size(t, *q);
        if (q + 1 == end) {
            q->size = static_cast<std::uint8_t>(max);
            const unsigned dist = static_cast<unsigned>(std::abs(q->offset));
            if (dist != q->size) {
                q->size = SIZE_BYTE;
                q->dim = static_cast<std::uint16_t>(dist);
            }
            break;
        }
        const int g = q[1].offset - q->offset;
        const int width = max == SIZE_DWORD ? 4 : static_cast<int>(max);
        if (width <= g)
            q->size = static_cast<std::uint8_t>(max);
        else
            q->size = g == 1 ? SIZE_BYTE : SIZE_WORD;
        // A gap of 4 after a slot read as a word is a long; after a slot
        // read only as bytes it is a char array.
        if (g > q->size) {
            if (g == 4 && max != SIZE_BYTE) {
                q->size = SIZE_DWORD;
            } else {
                q->size = SIZE_BYTE;
                q->dim = static_cast<std::uint16_t>(g);
            }
        }
    }
}

void P_make_arg(Prm_t& to, const Stack_map_t& s) {
    to.size = s.size;
    to.ptr_flag = s.is_ptr;
    to.dim = s.dim;
    to.offset = s.offset;
}

void Make_prototype(Trx& t, Stack_map_t* first, Stack_map_t* end) {
    unsigned nargs = 0, nlocs = 0;
    for (Stack_map_t* s = first; s < end; ++s) {
        if (s->offset <= 0) {
            if (nlocs == kParamCount - 1) Fail(t, "Too many local variables");
            P_make_arg(t.Cur_proc.locvars_list[nlocs++], *s);
        } else {
            if (nargs == kParamCount - 1) Fail(t, "Too many arguments");
            P_make_arg(t.Cur_proc.arg_list[nargs++], *s);
        }
    }
}

}  // namespace

void P_build_arglist(Trx& t) {
    if (t.Stk_crnt == 0) return;
    Stack_map_t* first = t.Stk_map.data();
    Stack_map_t* end = first + t.Stk_crnt;
    std::sort(first, end, [](const Stack_map_t& a, const Stack_map_t& b) { return a.offset < b.offset; });
    Stack_map_t* args = std::find_if(first, end, [](const Stack_map_t& s) { return s.offset > 0; });
    P_build_args(t, args, end);
    P_build_locvars(t, first, args);
    Make_prototype(t, first, end);
}

// --- Lookups --------------------------------------------------------------

Prm_t* P_find(Prm_t* list, std::int16_t offset) {
    for (unsigned i = 0; i < kParamCount && list[i].size; ++i)
        if (list[i].offset == offset) return &list[i];
    return nullptr;
}

Prm_t* Get_stk_item(Trx& t, std::int16_t offset) {
    return P_find(offset > 0 ? t.Cur_proc.arg_list.data() : t.Cur_proc.locvars_list.data(), offset);
}

unsigned Get_stack_num(Trx& t, std::int16_t offset) {
    const Prm_t* p = Get_stk_item(t, offset);
    if (!p) Internal(t, "No offset in stack %s %d", "TRXSTACK", __LINE__);
    const Prm_t* list = offset > 0 ? t.Cur_proc.arg_list.data() : t.Cur_proc.locvars_list.data();
    return static_cast<unsigned>(p - list);
}

}  // namespace trx

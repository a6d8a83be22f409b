// Jump tables behind indirect jumps and calls. Called by the pass driver on
// every pass but the last, right after an instruction with the flow break
// of an indirect JMP or CALL was decoded and evaluated. Reads the current
// Asmcmd and the loaded image; defines labels and procedures (codloc.h).
#include "dsx/jmptab.h"

#include "dsx/codloc.h"
#include "dsx/dsx.h"
#include "dsx/dsxdata.h"
#include "dsx/dsxtab.h"
#include "dsx/file.h"
#include "dsx/loc.h"
#include "dsx/main.h"
#include "dsx/reloc.h"

namespace dsx {

namespace {

// The table's offset by the operand's form, or false when it cannot be
// placed: through registers the effective address needs all of them
// certain, but with a 16-bit displacement the registers are taken as the
// index into a table that starts at the displacement.
bool table_offset(const operand& o, std::uint16_t& off) {
    const mem& m = o.op.mem;
    if (o.mode == OP_DIRECT) {
        off = m.disp.off();
        return true;
    }
    if ((m.flg & MF_DISP) && !(m.flg & MF_DISP8)) {
        off = m.disp.off();
        return true;
    }
    if (m.ind_reg_prob != 1) return false;
    off = m.eff_addr.off();
    if (m.flg & MF_DISP8) off = static_cast<std::uint16_t>(off - 2);
    return true;
}

using Definer = void (*)(std::uint16_t seg, std::uint16_t off, std::uint8_t stat);
void def_label(std::uint16_t seg, std::uint16_t off, std::uint8_t stat) { lbldef(seg, off, 0, stat); }
void def_proc(std::uint16_t seg, std::uint16_t off, std::uint8_t stat) { prcdef(seg, off, 0, stat); }

// A far entry's segment word must be a relocated word where the program has
// relocations at all (an EXE); a COM program has none, and there the
// segment table alone decides.
bool far_segment_ok(std::uint16_t seg, std::uint32_t at, std::uint16_t target_seg) {
    if (!IsDataSeg(target_seg)) return false;
    if (options.ftype == FT_COM) return true;
    return relocfind1(seg, static_cast<std::uint16_t>(at + 2)) != kNoIndex;
}

std::uint16_t near_entry(std::uint16_t seg, std::uint32_t at, std::uint8_t size) {
    const auto o = static_cast<std::uint16_t>(at);
    if (size == 1) return static_cast<std::uint16_t>(static_cast<std::int8_t>(readbyte(seg, o)));
    return readword(seg, o);
}

}  // namespace

void setjmptab() {
    const Asmcmd& a = *asmcmd_ptr;
    const operand& o = a.operand[0];
    if (o.mode != OP_INDEX && o.mode != OP_DIRECT) return;
    const mem& m = o.op.mem;
    const std::uint16_t seg = m.eff_addr.seg();
    if (m.eff_seg_prob != 1 || !IsDataSeg(seg)) return;
    std::uint16_t off = 0;
    if (!table_offset(o, off)) return;
    set_jmp_tab(seg, off, a.cmd, OperandSize(a.size));
}

void set_jmp_tab(std::uint16_t seg, std::uint16_t off, std::int16_t cmd, std::uint8_t size) {
    const Definer define = cmd == CMD_JMP ? def_label : def_proc;
    const std::uint8_t stat = code_status ? static_cast<std::uint8_t>(code_status - 1) : 0;
    const std::uint16_t code_seg = asmcmd_ptr->adr.seg();
    const std::uint16_t code_top = seg_top(code_seg);
    // at is 32-bit and only grows: the walk ends within the segment. It
    // ends on the first offset that is not the table's.
    std::uint32_t at = off;
    for (; at + size - 1 <= 0xFFFF && at < loc_next_in_table(seg, off, static_cast<std::uint16_t>(at)); at += size) {
        if (size == 4) {
            const auto o = static_cast<std::uint16_t>(at);
            const std::uint16_t target_off = readword(seg, o);
            const std::uint16_t target_seg = readword(seg, static_cast<std::uint16_t>(o + 2));
            if (!far_segment_ok(seg, at, target_seg)) break;
            define(target_seg, target_off, stat);
            continue;
        }
        const std::uint16_t target = near_entry(seg, at, size);
        if (target == 0 || target >= code_top) break;
        define(code_seg, target, stat);
    }
    // The labels and procedures inside the table that only the decoding of
    // its words made are taken back: the walk must not decode the table.
    if (at == off) return;
    const num end{(static_cast<std::uint32_t>(seg) << 16) + at};  // FFFF:FFFF + 1 wraps: nothing goes
    loc_takeback_within(num::make(seg, off), end);
    // The listing writes the words of a near table as code addresses.
    if (size == 2 && is_data_pass()) Set_Table_Words(seg, off, at);
}

}  // namespace dsx

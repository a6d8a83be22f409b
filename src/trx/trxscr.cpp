// The translator's status window and progress text (see trxscr.h).
#include "trx/trxscr.h"

#include <cstdio>
#include <string>

#include "common/console.h"
#include "common/status.h"
#include "trx/trx.h"

namespace trx {

void Scr_open(Trx&) {
    kv::Draw_box(kv::Program::Trx);
    kv::con_lowvideo();
    kv::con_puts_at(5, 25, " Press ESC to break ");
    kv::con_highvideo();
    kv::con_flush();
}

void Scr_fixed_fields(Trx& t) {
    // The pass cell starts as "1"; Scr_pass later overwrites the same cell at (39, 11).
    kv::con_puts_at(39, 10, "CVT");
    kv::con_puts_at(39, 11, "1");
    kv::con_puts_at(48, 13, kv::format("%4d", t.Header.proc_number));
    kv::con_puts_at(48, 14, kv::format("%4d", t.Header.var_number));
    kv::con_flush();
}

void Scr_pass(Trx& t, int pass, bool header) {
    if (t.Opt_environment) {
        kv::con_puts_at(39, 11, kv::format("%d", pass));
        kv::con_flush();
    } else if (header) {
        // Marks still pending belong to the previous pass, so they must go out before the new
        // heading.
        Scr_progress_flush(t);
        std::fputs(pass == 1 ? "\n Pass 1 : " : kv::format("\n\n Pass %d : ", pass).c_str(), stderr);
    }
}

void Scr_action(Trx& t, std::string_view text) {
    if (!t.Opt_environment) return;
    kv::con_puts_at(20, 17, text);
    kv::con_flush();
}

void Scr_construction(Trx& t, std::string_view text) { Scr_action(t, text); }

void Scr_progress(Trx& t) {
    if (t.Opt_environment) {
        // Blanks 15 columns first, or a shorter name would leave the tail of the previous one
        // showing.
        kv::con_puts_at(43, 16, std::string(15, ' '));
        kv::con_puts_at(43, 16, t.Cur_proc.name);
        kv::con_puts_at(50, 18, kv::format("%u", t.proc_num));
        kv::con_flush();
    } else {
        ++t.scr.progress_pending;
        // Marks counted 10 and 30 ms after the last write wait; one at 60 ms writes "+++". Nothing
        // else triggers a write here, so the last marks need an explicit flush.
        if (std::chrono::steady_clock::now() - t.scr.progress_shown >= kProgressGap) Scr_progress_flush(t);
    }
    ++t.proc_num;
}

void Scr_progress_flush(Trx& t) {
    // An empty flush leaves progress_shown alone, so it does not restart the gap.
    if (t.scr.progress_pending == 0) return;
    const std::string marks(t.scr.progress_pending, '+');
    std::fwrite(marks.data(), 1, marks.size(), stderr);
    std::fflush(stderr);
    t.scr.progress_pending = 0;
    t.scr.progress_shown = std::chrono::steady_clock::now();
}

void Scr_clear_count(Trx& t) {
    // Blanks six columns on screen only; proc_num keeps its value.
    if (t.Opt_environment) kv::con_puts_at(50, 18, "      ");
}

void Check_esc(Trx& t) {
    if (kv::kbd_poll() == kv::key::Esc) Finish(t, 1);
}

}  // namespace trx

// The translator's status window (with -e) and its progress text on
// standard error (without): the box, the fixed fields, the pass, the
// current action, procedure and count, the construction being recognised.
#pragma once

#include <chrono>
#include <string_view>

#include "trx/trxtypes.h"

namespace trx {

// The "+" of procedures done, on standard error: gathered and written at
// most every kProgressGap, one write for them all, rather than a write
// per procedure.
struct Scr_state {
    unsigned progress_pending = 0;
    std::chrono::steady_clock::time_point progress_shown{};
};
constexpr std::chrono::milliseconds kProgressGap{50};

// Draws the box and the " Press ESC to break " prompt.
void Scr_open(Trx& t);
// Phase, pass 1 and the two totals.
void Scr_fixed_fields(Trx& t);
// Start of a pass (pass 1 with its header only with -a).
void Scr_pass(Trx& t, int pass, bool header);
// "Current action ..." text at (20, 17), written over the row's label.
void Scr_action(Trx& t, std::string_view text);
// One procedure done: its name and the count, or "+" on standard error.
void Scr_progress(Trx& t);
// Writes the "+" gathered so far: before anything else goes to standard
// error, and at the end of the run.
void Scr_progress_flush(Trx& t);
// Clears the processed-count field.
void Scr_clear_count(Trx& t);
// "Current construction : ..." at (20, 17), with -e only.
void Scr_construction(Trx& t, std::string_view text);
// Between units of work: ESC ends the run (Finish 1); other keys are dropped.
void Check_esc(Trx& t);

constexpr std::string_view kActReading = "Current action       : READING          ";
constexpr std::string_view kActArgs = "Current action: ARGS IDENTIFICATION  ";
constexpr std::string_view kActBreak = "ESC pressed          : BREAK executed   ";

}  // namespace trx

// The batch programs' console layer: the screen frame, the progress box of
// each program, the message line, the fatal-error end of a run and the ESC
// break. Each program draws its own box with its own texts; the positions of
// the progress fields are the programs' own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/hostexit.h"
#include "common/msgfmt.h"

namespace kv {

enum class Program { Dsx, Prx, Trx };

// The title shown in the frame.
constexpr std::string_view kFrameTitle = " KORVEX Version 1.0 ";

// Rows of the 25-row screen frame as CP437 text (row 1 first). Rows not
// listed here are the program's own (the prompt below the frame).
std::vector<std::string> frame_rows();
// The 14 rows of 47 CP437 characters of a program's progress box.
std::vector<std::string> box_rows(Program program);

// Draws the whole screen frame in low intensity.
void Draw_frame();
// Draws the program's progress box at (15, 7)..(61, 20) in low intensity,
// then restores high intensity.
void Draw_box(Program program);

// The message line: blanks rows 23 and 24 from column 2, writes `label` from
// (2, 23) ('\n' in it moves to column 2 of the next row), then `text` in low
// intensity, then returns to high intensity.
void Msg_print(std::string_view label, std::string_view text);

// Shows a fatal message, waits for one key (an extended key counts once;
// headless, no wait) and ends the program with status 1. `bell` sounds the
// beep first.
[[noreturn]] void fatal_report(std::string_view label, const std::string& message, bool bell);

// Between units of work: ends the program with status 1 on ESC; any other
// key is dropped. Inline: the batch programs call it once per instruction.
inline void check_kbd() {
    if (kbd_poll() == key::Esc) end_program(1);
}

// A short tone: the terminal bell.
void beep();

// The Ctrl-Break handler's job: Ctrl-Break and Ctrl-C do not stop a run on
// the terminal (ESC does); headless they keep their default.
void Dummy();

}  // namespace kv

// Ending a program: routines that "end the program" (fatal errors, ESC, the
// usage text) throw ProgramExit, which the program's main catches after the
// screen has been given back. Tests catch it in-process.
#pragma once

#include <string>

namespace kv {

struct ProgramExit {
    int status = 0;
    // What the user must still see once the screen is given back (a fatal
    // message); empty for a silent end.
    std::string message;
};

[[noreturn]] inline void end_program(int status, std::string message = {}) {
    throw ProgramExit{status, std::move(message)};
}

}  // namespace kv

// Shared set-up of the shell's tests: a session on the memory console whose
// child programs are recorded instead of started.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kvshell/kvshell.h"

namespace kvshelltest {

struct Call {
    kvshell::ChildKind kind;
    std::vector<std::string> argv;
};

class ShellTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Queues the keys; a text stands for its characters.
    void keys(const std::vector<int>& codes);
    void type(const std::string& text);
    // Paints the main screen and runs the main menu from `crnt` over the
    // queued keys; true when it ended on Esc, false when the keys ran out
    // (the screen then stands as it was at that moment).
    bool run_menu(int crnt = 0);
    // Runs f; true when it ran out of keys (the screen is frozen there).
    bool ran_out(const std::function<void()>& f);

    std::string row(int r, int col = 1, int len = 80) const { return kv::con_row_text(r, col, len); }
    // The text of a field of the main menu as it stands on the screen.
    std::string field_on_screen(int entry) const;

    kvshell::Shell sh;
    std::vector<Call> calls;
    // What the next recorded children return, in order; afterwards success.
    std::vector<kvshell::ChildResult> results;
    // Run for each recorded child (a stand-in for what the program does).
    std::function<void(const Call&)> on_call;
};

}  // namespace kvshelltest

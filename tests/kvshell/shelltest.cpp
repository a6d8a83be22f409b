/*
 * Runs the shell's menus without a terminal or real programs: keys come from a queue, the screen
 * is memory, and children are recorded and answered from a list. An empty queue ends a wait for a
 * key with an exit of status 1, so a test can stop the shell in mid-screen and examine it.
 */
#include "shelltest.h"

#include "common/hostexit.h"

namespace kvshelltest {

void ShellTest::SetUp() {
    kv::console_open(kv::ConsoleKind::Memory, false);
    sh.run_child = [this](kvshell::ChildKind kind, const std::vector<std::string>& argv) {
        calls.push_back({kind, argv});
        // The hook sees the call before its result is chosen, so it can create files or queue
        // results.
        if (on_call) on_call(calls.back());
        // With no results queued, children succeed silently.
        if (results.empty()) return kvshell::ChildResult{true, 0, {}};
        kvshell::ChildResult r = results.front();
        results.erase(results.begin());
        return r;
    };
}

void ShellTest::TearDown() { kv::console_close(); }

void ShellTest::keys(const std::vector<int>& codes) { kv::mem_push_keys(codes); }

void ShellTest::type(const std::string& text) {
    std::vector<int> codes;
    // Through unsigned char, so that bytes above 127 do not become negative codes.
    for (char c : text) codes.push_back(static_cast<unsigned char>(c));
    keys(codes);
}

bool ShellTest::ran_out(const std::function<void()>& f) {
    try {
        f();
    } catch (const kv::ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
        return true;
    }
    return false;
}

bool ShellTest::run_menu(int crnt) {
    kv::con_clrscr();
    kvshell::Draw_main_screen();
    return !ran_out([&] { kvshell::Menu(sh, sh.Main_menu, crnt); });
}

std::string ShellTest::field_on_screen(int entry) const {
    const kvshell::MN_entry& e = sh.Main_menu[static_cast<std::size_t>(entry)];
    std::string text = kv::con_row_text(e.start_y, e.start_x, e.len);
    return text.substr(0, kvshell::strlast(text));
}

}  // namespace kvshelltest

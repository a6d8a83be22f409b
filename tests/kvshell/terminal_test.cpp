// kvshell in a real terminal under tmux: the menu comes up on the alternate
// screen, F10 runs the real phases from the build on a sample program, F9
// opens the user's shell and "exit" comes back, ESC gives the terminal back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/testutil.h"

namespace {

using kvtest::TempDir;

// The text goes in as it stands, so it must hold no single quote itself: one would end the quoting
// early.
std::string sh_quote(const std::string& s) { return "'" + s + "'"; }

bool have(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

// Each object runs a tmux server of its own on a socket named after the process id, which keeps
// the user's sessions out of reach. Two objects alive at once in one process would share that
// socket, so a test holds one at a time.
class Tmux {
public:
    Tmux(const std::string& command) : socket_("kvshell-" + std::to_string(::getpid())) {
        ok_ = tmux({"new-session", "-d", "-x", "80", "-y", "25", "-s", "t", command}).status == 0;
    }
    // Ending the server also ends the session, including the "sleep 30" that may still be running
    // in it.
    ~Tmux() { tmux({"kill-server"}); }
    bool ok() const { return ok_; }
    // Captures the visible pane as plain text, so whichever screen is current, main or alternate,
    // is the one returned.
    std::string screen() { return tmux({"capture-pane", "-p", "-t", "t"}).out; }
    // tmux takes each element either as a key name ("F9", "Enter", "DC" for Delete) or, when it is
    // none, as characters to type. That is why "hello" and "Enter" are separate elements.
    void keys(const std::vector<std::string>& k) {
        std::vector<std::string> args = {"send-keys", "-t", "t"};
        args.insert(args.end(), k.begin(), k.end());
        tmux(args);
    }
    // Everything the programs write to the terminal from now on.
    void log_to(const std::string& file) { tmux({"pipe-pane", "-t", "t", "cat >> " + sh_quote(file)}); }
    // Waits until the screen passes `done`; returns the screen.
    std::string wait_until(const std::function<bool(const std::string&)>& done) {
        std::string s;
        for (int i = 0; i < 600; ++i) {  // up to 15 s on a loaded machine
            s = screen();
            if (done(s)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        // Running out of time is no failure here: the last screen comes back as it is, and the
        // caller has to check it for what it waited for.
        return s;
    }
    std::string wait_for(const std::string& text) {
        return wait_until([&](const std::string& s) { return s.find(text) != std::string::npos; });
    }

private:
    kvtest::RunResult tmux(std::vector<std::string> args) {
        // These are options of tmux itself and must stand before its command. -u keeps the box
        // characters as UTF-8, -L picks the private socket, and /dev/null as configuration keeps
        // the user's settings out.
        args.insert(args.begin(), {"-u", "-L", socket_, "-f", "/dev/null"});
        return kvtest::run("tmux", args);
    }
    std::string socket_;
    bool ok_ = false;
};

// BEFORE-MARK is echoed before kvshell starts, so it marks the main screen. The inner sh expands
// $? after kvshell ends, and the sleep keeps the pane open long enough to read the EXIT line.
// `args` is joined straight to the program path, so anything but an empty text must begin with a
// space.
std::string session_command(const TempDir& dir, const std::string& args) {
    return "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color SHELL=/bin/sh PS1='$ ' sh -c " +
           sh_quote("cd " + dir.path().string() + " && echo BEFORE-MARK && " + kvtest::program_path("kvshell") +
                    args + "; echo EXIT=$?; sleep 30");
}

std::vector<std::string> repeat(const std::string& k, int n) { return std::vector<std::string>(static_cast<std::size_t>(n), k); }

TEST(KvshellTerminal, ShellAndEscGiveTheTerminalBack) {
    if (kvtest::run("tmux", {"-V"}).status != 0) GTEST_SKIP() << "tmux not available";
    TempDir dir;
    // Declared after `dir`, so it is destroyed first: the session has ended before its working
    // directory goes.
    Tmux t(session_command(dir, ""));
    ASSERT_TRUE(t.ok());
    const std::string menu = t.wait_for("Message window");
    EXPECT_TRUE(have(menu, "╣ KORVEX Version 1.0 ╠")) << menu;
    EXPECT_TRUE(have(menu, "Input     file name     :")) << menu;
    EXPECT_FALSE(have(menu, "BEFORE-MARK")) << "drawn on the alternate screen";

    t.keys({"F9"});
    const std::string shell = t.wait_for("type 'exit' to return");
    EXPECT_TRUE(have(shell, "BEFORE-MARK")) << "the shell runs on the main screen\n" << shell;
    // The typed line shows $((6*7)), not 42, so finding IN-SHELL-42 proves that a shell evaluated
    // it and not merely that the keys were echoed.
    t.keys({"echo IN-SHELL-$((6*7))", "Enter"});
    EXPECT_TRUE(have(t.wait_for("IN-SHELL-42"), "IN-SHELL-42"));
    t.keys({"exit", "Enter"});
    const std::string back = t.wait_for("Input     file name");
    EXPECT_TRUE(have(back, "Message window")) << back;
    EXPECT_FALSE(have(back, "IN-SHELL-42")) << back;

    t.keys({"Escape"});
    const std::string after = t.wait_for("EXIT=");
    EXPECT_TRUE(have(after, "EXIT=0")) << after;
    EXPECT_TRUE(have(after, "BEFORE-MARK")) << after;
    EXPECT_FALSE(have(after, "KORVEX Version")) << after;
}

TEST(KvshellTerminal, GoRunsThePhasesOnASampleProgram) {
    if (kvtest::run("tmux", {"-V"}).status != 0) GTEST_SKIP() << "tmux not available";
    for (const char* phase : {"dsx", "prxparse", "trx"})
        ASSERT_TRUE(std::filesystem::exists(kvtest::program_path(phase))) << phase << " is not built";
    TempDir dir;
    std::filesystem::copy_file(kvtest::source_path("examples/hello.com"), dir.file("hello.com"));
    Tmux t(session_command(dir, ""));
    ASSERT_TRUE(t.ok());
    t.wait_for("Message window");
    // A phase's box may come and go between two captures of the screen. The log keeps all output
    // from here on, so the checks for the boxes below do not depend on timing.
    t.log_to(dir.file("terminal.log"));
    // The input name is completed; the assembler and C names are typed over
    // the proposed ones.
    t.keys({"hello", "Enter", "Down"});
    t.keys(repeat("DC", 12));
    t.keys({"listing.asm", "Down"});
    t.keys(repeat("DC", 12));
    t.keys({"out.c", "Enter"});
    const std::string filled = t.wait_for("out.c");
    EXPECT_TRUE(have(filled, "hello.COM")) << filled;
    EXPECT_TRUE(have(filled, "listing.asm")) << filled;
    t.keys({"F10"});
    // The menu comes back whole once the last phase has ended.
    t.wait_for("DISASSEMBLING");
    // The wait for DISASSEMBLING has to come first, because the menu as it stood before F10
    // already meets this condition. Both box titles must be gone as well, since the Go! text alone
    // does not show that the phases have ended.
    const std::string back = t.wait_until([](const std::string& s) {
        return have(s, "Go!  (F10)") && !have(s, "DISASSEMBLING") && !have(s, "DECOMPILATION");
    });
    EXPECT_TRUE(have(back, "Go!  (F10)")) << back;
    EXPECT_TRUE(have(back, "only a disassembler")) << "the help of the current field is back\n" << back;
    EXPECT_FALSE(have(back, "ERROR")) << back;
    EXPECT_TRUE(std::filesystem::exists(dir.file("listing.asm")));
    ASSERT_TRUE(std::filesystem::exists(dir.file("out.c")));
    EXPECT_GT(std::filesystem::file_size(dir.file("out.c")), 0u);
    // The phases drew their boxes over the shell's screen meanwhile.
    const std::string log = kvtest::read_text(dir.file("terminal.log"));
    EXPECT_TRUE(have(log, "DISASSEMBLING")) << "dsx's box";
    EXPECT_TRUE(have(log, "DECOMPILATION")) << "the parser's and translator's boxes";
    t.keys({"Escape"});
    EXPECT_TRUE(have(t.wait_for("EXIT="), "EXIT=0"));
}

TEST(KvshellTerminal, WithoutATerminalItSaysSo) {
    // Started directly instead of inside tmux, so the refusal is read from the error output and
    // the exit status.
    const auto r = kvtest::run(kvtest::program_path("kvshell"), {});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(have(r.err, "kvshell: needs a terminal")) << r.err;
}

}  // namespace

// dsx run as a program: headless failures with their messages and exit
// status, and a real terminal session under tmux.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>

#include "support/testutil.h"

namespace {

using kvtest::Bytes;
using kvtest::MzImage;
using kvtest::TempDir;

struct FailCase {
    const char* name;
    Bytes file;                // saved as prog.exe; empty: no file at all
    std::string message;       // "%s" stands for the input name
};

Bytes mz_with(std::function<void(MzImage&)> edit) {
    MzImage mz;
    mz.image = Bytes(64, 0x90);
    edit(mz);
    return kvtest::build_mz(mz);
}

Bytes truncated(Bytes b, std::size_t n) {
    b.resize(n);
    return b;
}

std::string fill_name(std::string text, const std::string& name) {
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    return text;
}

TEST(DsxRun, HeadlessFailures) {
    const Bytes many_relocs = mz_with([](MzImage& mz) {
        mz.relocs.assign(13108, {0, 0});
        mz.hsize = static_cast<std::uint16_t>((28 + 4 * 13108 + 15) / 16);
    });
    // The header claims more pages than the file holds.
    Bytes short_image = mz_with([](MzImage&) {});
    short_image[4] = 3;  // three pages
    const long claimed = 2 * 512 + 0x60 - 32;
    // A table of two relocation entries that starts at the last 4 bytes of the file.
    Bytes reloc_past_end = mz_with([](MzImage&) {});
    reloc_past_end[6] = 2;                                          // resize
    reloc_past_end[24] = static_cast<std::uint8_t>(reloc_past_end.size() - 4);  // retab
    const std::vector<FailCase> cases = {
        {"missing input", {}, "FATAL ERROR: Can't open '%s'"},
        {"header of 27 bytes", truncated(mz_with([](MzImage&) {}), 27), "INTERNAL ERROR: Can't read header"},
        {"image shorter than the header claims", short_image,
         "INTERNAL ERROR: Read error from '%s' (64 != " + std::to_string(claimed) + ")"},
        {"relocation table past the end", reloc_past_end, "INTERNAL ERROR: Error reading relocation table (1)"},
        {"too many relocations", many_relocs, "FATAL ERROR: To many rellocations (13108 > 13107)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string in = dir.file("prog.exe");
        if (!c.file.empty()) kvtest::write_file(in, c.file);
        const auto r = kvtest::run(kvtest::program_path("dsx"), {"-o", dir.file("out.lst"), in});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, fill_name(c.message, in) + "\n");
        EXPECT_EQ(r.out, "");
    }
}

// DOS loads an EXE whose file ends inside the header's last page: the bytes
// missing are listed as bytes beyond the file, and the message line says so.
// A shortfall of a whole page is still a read error.
TEST(DsxRun, FileEndingInsideItsLastPage) {
    MzImage mz;
    mz.image = {0xB8, 0x00, 0x4C, 0xCD, 0x21};
    mz.image.resize(1000, 'A');  // text after the code: 1032 bytes, three pages
    const Bytes whole = kvtest::build_mz(mz);
    struct Case {
        std::size_t missing;
        int status;
    };
    for (const Case c : {Case{3, 0}, Case{511, 0}, Case{512, 1}}) {
        SCOPED_TRACE(c.missing);
        TempDir dir;
        const std::string in = dir.file("prog.exe");
        kvtest::write_file(in, Bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(c.missing)));
        const auto r = kvtest::run(kvtest::program_path("dsx"), {"-a", "-o", dir.file("out.asm"), in});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status != 0) {
            EXPECT_TRUE(r.err.starts_with("INTERNAL ERROR: Read error from")) << r.err;
            continue;
        }
        EXPECT_EQ(r.err, "MESSAGE : '" + in + "' ends " + std::to_string(c.missing) +
                             " bytes before its image length; loaded as DOS loads it\n");
        const std::string listing = kvtest::read_text(dir.file("out.asm"));
        EXPECT_NE(listing.find("\t\tdb\t" + std::to_string(c.missing) + " dup (?)\r\n"), std::string::npos) << listing;
    }
}

TEST(DsxRun, HeadlessSuccessAndRefusedCommandLine) {
    TempDir dir;
    kvtest::write_file(dir.file("prog.com"), {0xB8, 0x00, 0x4C, 0xCD, 0x21});
    const auto ok = kvtest::run(kvtest::program_path("dsx"), {"-o", dir.file("out.asm"), "-a", dir.file("PROG.COM")});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.err, "");
    EXPECT_TRUE(std::filesystem::exists(dir.file("out.asm")));
    // A command line refused: the usage text, and no output file.
    const auto bad = kvtest::run(kvtest::program_path("dsx"), {"-p2", "-o", dir.file("never.lst"), dir.file("prog.com")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.starts_with("Usage:\n''dsx [-u processor]")) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("never.lst")));
}

// A listing the host does not take is an error of the run, not a success
// with a listing lost; one whose file cannot be made goes to standard output.
TEST(DsxRun, AListingTheHostRefuses) {
    TempDir dir;
    kvtest::write_file(dir.file("prog.com"), {0xB8, 0x00, 0x4C, 0xCD, 0x21});
    if (std::filesystem::exists("/dev/full")) {
        const auto full = kvtest::run(kvtest::program_path("dsx"), {"-a", "-o", "/dev/full", dir.file("prog.com")});
        EXPECT_EQ(full.status, 1);
        EXPECT_TRUE(full.err.starts_with("INTERNAL ERROR: Disk full")) << full.err;
    }
    const auto no_dir =
        kvtest::run(kvtest::program_path("dsx"), {"-a", "-o", dir.file("none/out.asm"), dir.file("prog.com")});
    EXPECT_EQ(no_dir.status, 0);
    EXPECT_NE(no_dir.out.find("\t\tPAGE    60,132\r\n"), std::string::npos) << no_dir.out;
    EXPECT_NE(no_dir.out.find("end\tstart\r\n"), std::string::npos) << no_dir.out;
}

// ---- A real terminal under tmux ------------------------------------------

std::string sh_quote(const std::string& s) { return "'" + s + "'"; }

class Tmux {
public:
    explicit Tmux(const std::string& command) : socket_("kvtest-" + std::to_string(::getpid())) {
        ok_ = tmux({"new-session", "-d", "-x", "80", "-y", "25", "-s", "t", command}).status == 0;
    }
    ~Tmux() { tmux({"kill-server"}); }
    bool ok() const { return ok_; }
    std::string screen() { return tmux({"capture-pane", "-p", "-t", "t"}).out; }
    void keys(const std::string& k) { tmux({"send-keys", "-t", "t", k}); }
    // Waits until the screen shows `text`; returns the screen.
    std::string wait_for(const std::string& text) {
        std::string s;
        for (int i = 0; i < 600; ++i) {  // up to 15 s on a loaded machine
            s = screen();
            if (s.find(text) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return s;
    }

private:
    kvtest::RunResult tmux(std::vector<std::string> args) {
        args.insert(args.begin(), {"-u", "-L", socket_, "-f", "/dev/null"});
        return kvtest::run("tmux", args);
    }
    std::string socket_;
    bool ok_ = false;
};

TEST(DsxRun, RealTerminal) {
    if (kvtest::run("tmux", {"-V"}).status != 0) GTEST_SKIP() << "tmux not available";
    TempDir dir;
    const std::string cmd = "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color sh -c " +
                            sh_quote("echo BEFORE-MARK; " + kvtest::program_path("dsx") + " -o " + dir.file("o.lst") +
                                     " " + dir.file("none.exe") + "; echo EXIT=$?; sleep 30");
    Tmux t(cmd);
    ASSERT_TRUE(t.ok());
    // The fatal error waits for a key with the frame, the box and the message shown.
    const std::string during = t.wait_for("FATAL ERROR");
    EXPECT_NE(during.find("╣ KORVEX Version 1.0 ╠"), std::string::npos) << during;
    EXPECT_NE(during.find("│DISASSEMBLING │"), std::string::npos) << during;
    EXPECT_NE(during.find("Phase :DSX"), std::string::npos) << during;
    EXPECT_NE(during.find("Press ESC to break"), std::string::npos) << during;
    EXPECT_EQ(during.find("BEFORE-MARK"), std::string::npos) << "drawn on the alternate screen";
    t.keys("x");
    // The shell's screen comes back, with the message kept on standard error.
    const std::string after = t.wait_for("EXIT=");
    EXPECT_NE(after.find("BEFORE-MARK"), std::string::npos) << after;
    EXPECT_NE(after.find("FATAL ERROR: Can't open '" + dir.file("none.exe") + "'"), std::string::npos) << after;
    EXPECT_NE(after.find("EXIT=1"), std::string::npos) << after;
    EXPECT_EQ(after.find("KORVEX Version"), std::string::npos) << after;
}

}  // namespace

// What the shell's entries do, on the memory console with the children
// recorded: name completion, the phases' argument vectors and their order,
// the made-up listing, the editor call, the error texts and the
// retry-or-abort prompt; and real child programs started by the host layer.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "common/hostexit.h"
#include "shelltest.h"
#include "support/testutil.h"

namespace {

using namespace kvshell;
using kvshelltest::ShellTest;
using kvtest::TempDir;
namespace key = kv::key;
using Args = std::vector<std::string>;

bool exists(const std::string& p) { return std::filesystem::exists(p); }

// Each test gets its own scratch directory, so names built with f() never meet files of another
// test. Children are not started here: the base fixture records their words in calls and answers
// from results.
class ActionsTest : public ShellTest {
protected:
    TempDir dir;
    std::string f(const std::string& name) const { return dir.file(name); }
    // Fills the field directly, past the editor and the entry's action, so a test can call one
    // action alone and see what that action itself does to the name.
    void set(MN_text_entry& field, const std::string& text) { set_field(field, text, 41); }
    // Drops the kind of each call and keeps the words. Comparing the whole list checks the number
    // and the order of the phases as well as their arguments.
    std::vector<Args> argvs() const {
        std::vector<Args> v;
        for (const auto& c : calls) v.push_back(c.argv);
        return v;
    }
    // dsx's stand-in writes the listing it was asked for.
    void listing_is_written() {
        // The recorder runs this before it hands back the child's result, so the file is there
        // when the action goes on. The name is taken from the end of dsx's words: "... -o LISTING
        // INPUT" puts the listing second to last.
        on_call = [](const kvshelltest::Call& c) {
            if (c.argv[0] == "dsx") kvtest::write_text(c.argv[c.argv.size() - 2], "; listing\n");
        };
    }
};

// Enter ends the edit and runs the input action; Esc then leaves the menu, which is why run_menu
// has to return true.
TEST_F(ActionsTest, InputNameIsCompletedAndNamesTheOutputs) {
    kvtest::write_file(f("prog.com"), {0xC3});
    type(f("prog"));
    keys({key::Enter, key::Esc});
    ASSERT_TRUE(run_menu(0));
    // The file on disk is prog.com, but the field gets the upper-case extension: the lookup
    // accepts a file whose extension differs in case.
    EXPECT_EQ(field_name(sh.input_file), f("prog.COM"));
    EXPECT_EQ(field_name(sh.asm_file), f("prog.ASM"));
    EXPECT_EQ(field_name(sh.C_file), f("prog.R"));
    // The probes for creatability leave nothing behind.
    EXPECT_FALSE(exists(f("prog.ASM")));
    EXPECT_FALSE(exists(f("prog.R")));
    // Completing names is work for the shell alone and starts no child.
    EXPECT_TRUE(calls.empty());
}

// The dot in "dir.d" must not pass for the start of an extension; otherwise "dir.d/prog" would
// count as complete and get no ".EXE".
TEST_F(ActionsTest, NamesWithDotsInDirectoriesAndExistingFilesAreKept) {
    std::filesystem::create_directory(f("dir.d"));
    kvtest::write_file(f("dir.d/prog.EXE"), {0x4D, 0x5A});
    kvtest::write_text(f("dir.d/prog.R"), "mine");
    set(sh.input_file, f("dir.d/prog"));
    // The check actions return 1 when the name may stand.
    EXPECT_EQ(Act_input(sh), 1);
    EXPECT_EQ(field_name(sh.input_file), f("dir.d/prog.EXE"));
    EXPECT_EQ(field_name(sh.asm_file), f("dir.d/prog.ASM"));
    // The probe for creatability also meets files that exist. It must neither truncate nor remove
    // them, so the old text has to be there afterwards.
    EXPECT_EQ(kvtest::read_text(f("dir.d/prog.R")), "mine");
}

// No file is created for these names: Go passes them on as they stand in the fields. With the C
// field blank, dsx is the single phase.
TEST_F(ActionsTest, DefaultsGiveDsxItsWords) {
    set(sh.input_file, "prog.exe");
    set(sh.asm_file, "PROG.ASM");
    EXPECT_EQ(Act_go(sh), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, ChildKind::Phase);
    // The four numbers are the defaults of the dialog's number fields, passes being 4. The output
    // follows "-o" and the input comes last, an order that listing_is_written() relies on.
    EXPECT_EQ(calls[0].argv, (Args{"dsx", "-p4", "-l5957", "-r4095", "-s5461", "-e", "-a", "-o", "PROG.ASM", "prog.exe"}));
}

// A name that begins with "-" reaches the phase as a file, not an option.
TEST_F(ActionsTest, NamesBeginningWithADashAreNotOptions) {
    set(sh.input_file, "-t.exe");
    set(sh.asm_file, "-d.ASM");
    EXPECT_EQ(Act_go(sh), 1);
    ASSERT_EQ(calls.size(), 1u);
    // "./-d.ASM" names the same file as "-d.ASM" but no longer starts with a dash, so an option
    // parser takes it as a file name.
    EXPECT_EQ(calls[0].argv, (Args{"dsx", "-p4", "-l5957", "-r4095", "-s5461", "-e", "-a", "-o", "./-d.ASM", "./-t.exe"}));
}

// With the assembler field blank and a C file wanted, the listing is a mere go-between: its name
// is made from the input's, "my prog.exe" giving "my prog.ASM", and it goes away after the last
// phase. The blank in the name must stay inside one argument.
TEST_F(ActionsTest, GoRunsThreePhasesAndDeletesAMadeUpListing) {
    kvtest::write_file(f("my prog.exe"), {0x4D, 0x5A});
    // Without a listing on disk the check that it was deleted would pass for nothing.
    listing_is_written();
    set(sh.input_file, f("my prog.exe"));
    set(sh.C_file, f("out.R"));
    sh.passes.val = 6;
    // Position 0 of this toggle adds "-a" to trx's words; dsx's own "-a" follows the output format
    // instead.
    sh.arg.crnt = 0;  // "ON "
    Act_go(sh);
    EXPECT_EQ(argvs(), (std::vector<Args>{
                           {"dsx", "-p6", "-l5957", "-r4095", "-s5461", "-e", "-a", "-o", f("my prog.ASM"), f("my prog.exe")},
                           {"prxparse", "-e", f("my prog"), f("out.R")},
                           {"trx", "-e", "-a", f("my prog"), f("out.R")},
                       }));
    EXPECT_FALSE(exists(f("my prog.ASM")));
    // The made-up name must not stay behind in the field or on the screen, or the next Go would
    // take it for a name the user chose.
    EXPECT_EQ(field_name(sh.asm_file), "");
    EXPECT_EQ(field_on_screen(1), "");
}

// With a listing named and no input file, the run starts at the parser. The listing is the user's
// own file, so it outlives the run.
TEST_F(ActionsTest, TranslatorGetsNoArgumentOptionWhileItShowsOff) {
    kvtest::write_text(f("x.asm"), "; listing\n");
    set(sh.asm_file, f("x.asm"));
    set(sh.C_file, f("x.c"));
    Act_go(sh);
    EXPECT_EQ(argvs(), (std::vector<Args>{{"prxparse", "-e", f("x"), f("x.c")}, {"trx", "-e", f("x"), f("x.c")}}));
    EXPECT_TRUE(exists(f("x.asm")));
}

// Here the listing is the result of the run and not a go-between, so the file stays and its
// made-up name is written into the field.
TEST_F(ActionsTest, BlankCFieldRunsDsxAloneAndKeepsTheListing) {
    kvtest::write_file(f("p.exe"), {0x4D, 0x5A});
    listing_is_written();
    set(sh.input_file, f("p.exe"));
    Act_go(sh);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(exists(f("p.ASM")));
    EXPECT_EQ(field_name(sh.asm_file), f("p.ASM"));
    // A later Go with that name in the field keeps the file.
    set(sh.C_file, f("p.R"));
    Act_go(sh);
    EXPECT_TRUE(exists(f("p.ASM")));
    // One call from the first Go and three from the second: dsx, prxparse and trx.
    EXPECT_EQ(calls.size(), 4u);
}

// p.asm and p.ASM count as the same name although the disk may hold both. The first choice is
// therefore taken, and the shell moves on to p-1.ASM.
TEST_F(ActionsTest, MadeUpListingNeverTakesAnExistingFile) {
    kvtest::write_file(f("p.exe"), {0x4D, 0x5A});
    kvtest::write_text(f("p.asm"), "the user's own");
    listing_is_written();
    set(sh.input_file, f("p.exe"));
    set(sh.C_file, f("p.R"));
    Act_go(sh);
    // Word 8 follows "-o", which is word 7 of dsx's arguments; the parser gets the same name
    // without its extension as word 2.
    EXPECT_EQ(calls[0].argv[8], f("p-1.ASM"));
    EXPECT_EQ(calls[1].argv[2], f("p-1"));
    EXPECT_EQ(kvtest::read_text(f("p.asm")), "the user's own");
    EXPECT_FALSE(exists(f("p-1.ASM")));
}

TEST_F(ActionsTest, ListFormatRunsDsxAloneOrIsRefused) {
    // Position 1 is the .LST format. It takes "-a" away from dsx's words.
    sh.frmt.crnt = 1;
    set(sh.input_file, "p.exe");
    set(sh.asm_file, "p.lst");
    Act_go(sh);
    EXPECT_EQ(argvs(), (std::vector<Args>{{"dsx", "-p4", "-l5957", "-r4095", "-s5461", "-e", "-o", "p.lst", "p.exe"}}));

    calls.clear();
    set(sh.C_file, "p.R");
    // The error waits for a key and none is queued, so the run ends there with the message still
    // on the screen to be read.
    EXPECT_TRUE(ran_out([&] { Act_go(sh); }));
    EXPECT_EQ(row(23, 2, 47), "ERROR :  Pseudo_C file can't be created out of ");
    EXPECT_EQ(row(24, 2, 56), " .LST disassembler output. Change to .ASM output format.");
    // The refusal comes before the first phase: not even the listing is made.
    EXPECT_TRUE(calls.empty());
}

TEST_F(ActionsTest, FailedPhaseStopsTheRunAndShowsItsMessage) {
    set(sh.input_file, "p.exe");
    set(sh.C_file, "p.R");
    // dsx starts but ends with status 1. A nonzero status stops the run just as a failed start
    // would, and the child's last message becomes the error text.
    results = {{true, 1, "FATAL ERROR: Can't open 'p.exe'"}};
    EXPECT_TRUE(ran_out([&] { Act_go(sh); }));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(row(23, 2, 39), "ERROR : FATAL ERROR: Can't open 'p.exe'");

    // A break with ESC says nothing; the parser's failure stops the translator.
    kv::console_open(kv::ConsoleKind::Memory, false);
    calls.clear();
    set(sh.asm_file, "q.ASM");
    // dsx succeeds and prxparse fails without a message. Go returns without waiting for a key; a
    // prompt here would run out of keys and throw out of the test.
    results = {{true, 0, {}}, {true, 1, {}}};
    Act_go(sh);
    EXPECT_EQ(argvs().size(), 2u);
    EXPECT_EQ(row(23, 2, 7), "       ");
}

// One error to provoke: act fills a field and calls the action, and row23 is the start of the
// message window's first line.
struct ErrorCase {
    const char* name;
    std::function<void()> act;
    std::string row23;
};

// The fields keep their values from one case to the next, so the order counts: "no input file"
// must come before a case that names a listing. The last case must stay last too, because its
// second line is checked after the loop.
TEST_F(ActionsTest, ErrorTexts) {
    const ErrorCase cases[] = {
        {"input not found",
         [this] { set(sh.input_file, f("none")); Act_input(sh); },
         "ERROR :  input file is not found"},
        {"no input file",
         [this] { set(sh.input_file, ""); Act_go(sh); },
         "ERROR :  No input file specified"},
        {"assembler name not creatable",
         [this] { set(sh.asm_file, f("no/x")); Act_chk_asm_name(sh); },
         "ERROR :  ASSEMBLER file can not be created"},
        {"C name not creatable",
         [this] { set(sh.C_file, f("no/x")); Act_chk_C_name(sh); },
         "ERROR :  Pseudo-C file can not be created."},
    };
    for (const ErrorCase& c : cases) {
        // A fresh console removes the message of the case before, which could otherwise satisfy
        // this one.
        kv::console_open(kv::ConsoleKind::Memory, false);
        EXPECT_TRUE(ran_out([&] { c.act(); })) << c.name;
        EXPECT_EQ(row(23, 2, static_cast<int>(c.row23.size())), c.row23) << c.name;
        EXPECT_EQ(row(25, 5, 27), " Press any key to continue ") << c.name;
    }
    // The creation failures name the file and the system's reason.
    const std::string reason = " " + f("no/x.R") + ": No such file or directory";
    // The directory "no" does not exist, hence the reason. The name shown is the completed one,
    // with ".R" added to "no/x".
    EXPECT_EQ(row(24, 2, static_cast<int>(reason.size())), reason);
}

TEST_F(ActionsTest, OptionalOutputFieldsMayBeLeftBlank) {
    EXPECT_EQ(Act_chk_asm_name(sh), 1);
    EXPECT_EQ(Act_chk_C_name(sh), 1);
    // A blank name must not be completed, or the field would hold a bare ".R" and Go would run all
    // the phases.
    EXPECT_EQ(field_name(sh.C_file), "");
    set(sh.C_file, " lead");
    // A name that starts with a blank gives 0. No key is queued, so this also shows that the
    // action does not wait for one.
    EXPECT_EQ(Act_chk_C_name(sh), 0);
}

// What counts is whether the program started, not its status: an editor that ends with status 3
// has run and must not be run a second time.
TEST_F(ActionsTest, EditorCallFallsBackToTheInterpreterOnlyWhenNotStarted) {
    set(sh.DOS_call, "vi  prog.R");
    keys({key::Enter});
    results = {{true, 3, {}}};
    EXPECT_EQ(Act_dos_call(sh), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, ChildKind::Command);
    // The line is split at runs of blanks, so the two blanks in the command leave no empty
    // argument.
    EXPECT_EQ(calls[0].argv, (Args{"vi", "prog.R"}));

    calls.clear();
    keys({key::Enter});
    results = {{false, -1, {}}};
    EXPECT_EQ(Act_dos_call(sh), 1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].kind, ChildKind::Interpreter);
    // The interpreter gets the line as it was typed, both blanks included, as one argument after
    // "-c".
    EXPECT_EQ(calls[1].argv, (Args{interpreter(), "-c", "vi  prog.R"}));

    calls.clear();
    keys({key::Enter});
    // The direct start and the interpreter both fail, and the error then waits for a key that is
    // not there.
    results = {{false, -1, {}}, {false, -1, {}}};
    EXPECT_TRUE(ran_out([&] { Act_dos_call(sh); }));
    EXPECT_EQ(row(23, 2, 40), "ERROR : Can't execute command vi  prog.R");

    // A key other than Enter goes back to the menu and runs nothing.
    kv::console_open(kv::ConsoleKind::Memory, false);
    calls.clear();
    keys({key::Down});
    EXPECT_EQ(Act_dos_call(sh), 1);
    EXPECT_TRUE(calls.empty());
    // The action had to read the key to see that it was not Enter. It puts the key back, so the
    // menu still moves down.
    EXPECT_EQ(Get_key(sh), key::Down);
}

// Quotes, redirections and pipes are the interpreter's syntax: split at
// blanks they would reach the program as its arguments.
TEST_F(ActionsTest, EditorCallWithShellSyntaxGoesToTheInterpreter) {
    for (const char* command : {"vi \"my prog.R\"", "cat prog.R > copy.R", "grep x prog.R | less"}) {
        SCOPED_TRACE(command);
        calls.clear();
        set(sh.DOS_call, command);
        keys({key::Enter});
        results = {{true, 0, {}}};
        EXPECT_EQ(Act_dos_call(sh), 1);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].kind, ChildKind::Interpreter);
        // One call, and the command is unsplit: there is no attempt to start it directly first.
        EXPECT_EQ(calls[0].argv, (Args{interpreter(), "-c", command}));
    }
}

TEST_F(ActionsTest, ShellKeyStartsTheInterpreter) {
    keys({key::F9, key::Esc});
    ASSERT_TRUE(run_menu(0));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, ChildKind::Interpreter);
    // Without "-c" the interpreter runs interactively until the user leaves it.
    EXPECT_EQ(calls[0].argv, (Args{interpreter()}));
}

TEST_F(ActionsTest, DeviceErrorsAskToRetryOrAbort) {
    int tries = 0;
    auto op = [&] {
        // with_retry judges a failure by errno, so each failing try has to set it afresh.
        errno = EIO;
        return ++tries < 3 ? -1 : 7;
    };
    // The prompt, seen while it waits.
    EXPECT_TRUE(ran_out([&] { with_retry(sh, true, "a.ASM", op); }));
    EXPECT_EQ(row(23, 2, 58), "CRITICAL ERROR :  Write error on a.ASM: Input/output error");
    EXPECT_EQ(row(25, 5, 26), " Press (R)etry or (A)bort ");
    // Other keys answer nothing; R and r retry.
    tries = 0;
    // The first try fails, 'x' is passed over, 'R' brings the second failure and 'r' the third
    // try, which returns 7.
    keys({'x', 'R', 'r'});
    EXPECT_EQ(with_retry(sh, true, "a.ASM", op), 7);
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(row(23, 2, 76), std::string(76, ' '));
    // The prompt is 26 characters wide and the usual text 20, so six characters of the frame must
    // be drawn again behind it.
    EXPECT_EQ(row(25, 5, 26), " Press ESC to break \xCD\xCD\xCD\xCD\xCD\xCD");

    tries = 0;
    keys({'a'});
    // Abort hands the caller the failed result with errno intact, although the prompt used the
    // console in between.
    EXPECT_EQ(with_retry(sh, false, "b.R", [&] { ++tries; errno = ENOMEDIUM; return -1; }), -1);
    EXPECT_EQ(errno, ENOMEDIUM);
    EXPECT_EQ(tries, 1);
    // Ordinary failures are not device errors: no prompt.
    EXPECT_EQ(with_retry(sh, true, "c", [] { errno = ENOENT; return -1; }), -1);
    EXPECT_EQ(critical_message(ENXIO, false, "d.exe"), " Not ready error reading d.exe: No such device or address");
}

TEST_F(ActionsTest, SessionTakesTheInputFromTheCommandLineAndClearsAtTheEnd) {
    kvtest::write_file(f("s.exe"), {0x4D, 0x5A});
    keys({key::Esc});
    // The argument goes through the same completion as a typed name: "s" finds s.exe, and the
    // listing's name follows from it.
    EXPECT_EQ(kvshell_session(sh, {"kvshell", f("s")}), 0);
    EXPECT_EQ(field_name(sh.asm_file), f("s.ASM"));
    EXPECT_EQ(row(4), std::string(80, ' '));
    // Without keys to come the session ends with status 1.
    kv::console_open(kv::ConsoleKind::Memory, false);
    // The session turns the exit raised by the empty key queue into its return value; nothing is
    // thrown to the caller.
    EXPECT_EQ(kvshell_session(sh, {"kvshell"}), 1);
}

// ---- Real children --------------------------------------------------------------

void script(const std::string& path, const std::string& body) {
    // The first line lets the system start the file as a program, which also needs the execute
    // permission set below.
    kvtest::write_text(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
}

// The directories are searched in the given order: dsx is in both and the first wins, while vi is
// found in the second. A name that nothing matches gives an empty string, and one with a slash is
// used as it is, even with no directories to search.
TEST(KvshellExec, PhasesComeFromTheShellsDirectoryFirst) {
    TempDir own, other;
    script(own.file("dsx"), "exit 0");
    script(other.file("dsx"), "exit 0");
    script(other.file("vi"), "exit 0");
    EXPECT_EQ(find_program("dsx", {own.path().string(), other.path().string()}), own.file("dsx"));
    EXPECT_EQ(find_program("vi", {own.path().string(), other.path().string()}), other.file("vi"));
    EXPECT_EQ(find_program("nothing-like-it", {own.path().string()}), "");
    EXPECT_EQ(find_program(other.file("vi"), {}), other.file("vi"));
}

TEST(KvshellExec, PhaseRunsWithItsWordsAndItsLastMessageIsKept) {
    kv::console_open(kv::ConsoleKind::Memory, false);
    TempDir own;
    script(own.file("dsx"), "printf '%s|' \"$@\" > \"$(dirname \"$0\")/args\"\necho progress >&2\necho 'FATAL ERROR: bad' >&2\nexit 3");
    Shell sh;
    sh.own_dir = own.path().string();
    const ChildResult r = Execute(sh, ChildKind::Phase, {"dsx", "-o", "a b.ASM", "a b.exe"});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.message, "FATAL ERROR: bad");
    EXPECT_EQ(kvtest::read_text(own.file("args")), "-o|a b.ASM|a b.exe|");
    // A program that cannot be found is told apart from one that fails: started is false, and the
    // message comes from the shell itself.
    const ChildResult missing = Execute(sh, ChildKind::Phase, {"no-such-phase-here"});
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.message, "Can't start no-such-phase-here: not found");
    kv::console_close();
}

TEST(KvshellExec, InterpreterIsComspecThenShellThenBinSh) {
    const char* keep_comspec = std::getenv("COMSPEC");
    const char* keep_shell = std::getenv("SHELL");
    // The values are copied because the pointers from getenv may no longer hold after setenv or
    // unsetenv.
    const std::string saved_comspec = keep_comspec ? keep_comspec : "", saved_shell = keep_shell ? keep_shell : "";
    ::setenv("COMSPEC", "/bin/dash", 1);
    ::setenv("SHELL", "/bin/bash", 1);
    EXPECT_EQ(interpreter(), "/bin/dash");
    ::unsetenv("COMSPEC");
    EXPECT_EQ(interpreter(), "/bin/bash");
    ::unsetenv("SHELL");
    EXPECT_EQ(interpreter(), "/bin/sh");
    // Both variables are unset at this point, so one that was not set before the test needs no
    // restoring.
    if (keep_comspec) ::setenv("COMSPEC", saved_comspec.c_str(), 1);
    if (keep_shell) ::setenv("SHELL", saved_shell.c_str(), 1);
}

}  // namespace

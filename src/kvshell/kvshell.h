// The front-end shell: one full-screen form in which the user names the
// files, sets the phases' options and starts dsx, prxparse and trx.
//
// kvmenu.cpp is the form machinery (entries, the menu loop, the field
// editor, the screens and help pages); kvact.cpp is what the entries do
// (name completion, the phases' argument vectors, Go, errors, the
// retry-or-abort prompt); kvexec.cpp starts child programs on the host.
// All state of one session lives in one Shell record that the modules are
// handed, so a test can run many sessions in one process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/console.h"

namespace kvshell {

using Key_t = int;

// --- Entries ------------------------------------------------------------------

enum Entry_type : std::int16_t { ENTRY_TOGGLE = 0, ENTRY_NUMBER = 1, ENTRY_TEXT = 2, ENTRY_ACTION = 3 };

// A text field. The text is kept whole: a name longer than the field
// scrolls in it while it is edited.
struct MN_text_entry {
    const char* char_set = nullptr;  // allowed characters; null: every printable one
    std::string text;                // at least the field's width, blank-padded
};

struct MN_number_entry {
    std::uint16_t min = 0, max = 0, val = 0;
};

struct MN_toggle_entry {
    std::uint16_t crnt = 0;
    const char* val_first = "";  // shown when crnt is 0
    const char* val_scnd = "";   // shown when crnt is 1
};

using MN_action_entry = const char*;  // the item's label

struct Shell;
// An entry's action: non-zero accepts, 0 keeps the cursor on the field.
using Action = int (*)(Shell&);

struct MN_entry {
    Entry_type tag;
    std::int16_t start_x, start_y, len;
    const char* help;  // "\n" starts its second line
    Action action;
    std::variant<MN_toggle_entry*, MN_number_entry*, MN_text_entry*, MN_action_entry> entry;
};

// --- Children -------------------------------------------------------------------

// How a child program is looked up and what it gets of the terminal.
enum class ChildKind {
    Phase,        // dsx, prxparse, trx: the shell's own directory, then PATH
    Command,      // the user's editor call: PATH
    Interpreter,  // the command interpreter, interactive or with "-c"
};

struct ChildResult {
    bool started = false;  // false: the program could not be started at all
    int status = -1;       // exit status (128 + signal when killed)
    std::string message;   // a phase's last line on its error stream
};

// Runs one child and waits for it. The shell's default starts real
// programs (kvexec.cpp); tests put their own in its place.
using ChildRunner = std::function<ChildResult(ChildKind, const std::vector<std::string>& argv)>;

// --- The session ------------------------------------------------------------

struct Shell {
    Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Field records of the main menu and the two dialogs.
    MN_text_entry input_file, asm_file, C_file, DOS_call;
    MN_number_entry passes{3, 99, 4}, labels{50, 5957, 5957}, procs{50, 4095, 4095}, segs{50, 5461, 5461};
    MN_toggle_entry frmt{0, ".ASM", ".LST"};
    MN_toggle_entry arg{1, "ON ", "OFF"};
    MN_text_entry text;  // the listing header (not passed on)

    std::vector<MN_entry> Main_menu, Assembler_options, TRX_options;

    int Ins_mode = 1;                 // 1 insert, 0 overwrite
    Key_t buf = 0;                    // the key push-back
    int flag = 0;
    int Delete_asm = 0;               // the assembler name was made up by this Go
    kv::ScreenRect Buffer;            // under the phases' status box
    std::string first_name;           // the assembler file's base name

    ChildRunner run_child;
    std::string own_dir;              // where kvshell itself lives
};

// --- Form machinery (kvmenu.cpp) ----------------------------------------------

int Menu(Shell& sh, std::vector<MN_entry>& menu, int crnt);
void Show_entry(Shell& sh, const MN_entry& e, int rvrs_flag, int help_flag);
Key_t Input_entry(Shell& sh, const MN_entry& e);
// The field editor over `text` in a field of `len` cells at (x, y). A
// `fixed` field holds exactly `len` characters (the number fields); the
// others grow and scroll.
Key_t Edit(Shell& sh, std::string& text, int x, int y, int len, const char* valid_char_set, bool fixed);

Key_t Get_key(Shell& sh);
void Clr_key(Shell& sh);
void Unget_key(Shell& sh, Key_t k);

std::size_t strlast(std::string_view str);
void Set_cursor(int n);
void Draw_help(int page_num);
void Draw_main_screen();

// The screens' texts, for drawing and for tests.
std::vector<std::string> main_screen_rows();
std::vector<std::string> disasm_dialog_rows();
std::vector<std::string> trx_dialog_rows();
std::vector<std::string> help_page_rows(int page_num);

int Act_help(Shell& sh);
int Act_disasm(Shell& sh);
int Act_trx(Shell& sh);

// --- Actions (kvact.cpp) ---------------------------------------------------------

int Act_input(Shell& sh);
int Act_chk_asm_name(Shell& sh);
int Act_chk_C_name(Shell& sh);
int Act_dos_call(Shell& sh);
int Act_DOS_exit(Shell& sh);
int Act_go(Shell& sh);

int Run_DSX(Shell& sh);
int Run_CVT(Shell& sh);
// The phases' argument vectors as the fields and options stand.
std::vector<std::string> dsx_args(const Shell& sh);
std::vector<std::string> prxparse_args(const Shell& sh);
std::vector<std::string> trx_args(const Shell& sh);

// The field's text without its trailing blanks.
std::string field_name(const MN_text_entry& f);
void set_field(MN_text_entry& f, std::string_view text, int len);
bool Valid_name(Shell& sh, MN_text_entry& f, const char* dflt_ext, int len, int chk_flag, std::string* why);
int Created(Shell& sh, const std::string& name, std::string* why);

void Error(Shell& sh, std::string_view msg);
// The retry-or-abort prompt: 1 retry, 0 give up.
int CrtlError(Shell& sh, std::string_view msg);
// Runs a file operation (a system call returning -1 with errno on failure);
// a device error (I/O error, full or read-only file system, no medium) asks
// to retry or give up. `writing` and `name` go into the prompt.
int with_retry(Shell& sh, bool writing, const std::string& name, const std::function<int()>& op);
// The prompt's text for a device error.
std::string critical_message(int err, bool writing, const std::string& name);

// --- Children (kvexec.cpp) ----------------------------------------------------------

// Runs one child program with the terminal lent to it (an editor or a
// shell gets the main screen; a phase draws over the shell's screen), and
// takes the terminal back afterwards.
ChildResult Execute(Shell& sh, ChildKind kind, const std::vector<std::string>& argv);
// The command interpreter: COMSPEC, else SHELL, else /bin/sh.
std::string interpreter();
// The executable `name` would run as: a name with "/" as it is; else the
// first of `dirs` that holds it executable; empty when none.
std::string find_program(const std::string& name, const std::vector<std::string>& dirs);
// The directory of the running kvshell executable.
std::string own_directory();
// Starts real programs.
ChildResult run_real_child(const Shell& sh, ChildKind kind, const std::vector<std::string>& argv);

// --- The program (kvshell.cpp) -------------------------------------------------------

// One session on the console already open: start-up, the main menu, the
// end. Returns the exit status.
int kvshell_session(Shell& sh, const std::vector<std::string>& args);
int kvshell_main(int argc, char** argv);

}  // namespace kvshell

// The shell program: the session record with its menu tables, the start-up
// (the main screen, an input name from the command line) and the end (the
// screen cleared and the terminal given back).
#include "kvshell/kvshell.h"

#include <iostream>

#include "common/hostexit.h"

namespace kvshell {

namespace {

// Matches the width 41 of the four text entries in Main_menu. set_field pads the text to it, and a
// field's text must be at least as long as its entry is wide, so change both together.
constexpr int kNameLen = 41;

}  // namespace

// The menu tables keep pointers to this object's own fields, and run_child captures this. A copy
// would still edit and run the original, hence the deleted copy operations.
Shell::Shell() : own_dir(own_directory()) {
    for (MN_text_entry* f : {&input_file, &asm_file, &C_file, &DOS_call}) set_field(*f, "", kNameLen);
    // 29 is the width of this field's entry in Assembler_options.
    set_field(text, "DEFAULT", 29);
    run_child = [this](ChildKind kind, const std::vector<std::string>& argv) { return run_real_child(*this, kind, argv); };

    // kind, column, row, width, help, action, record
    Main_menu = {
        {ENTRY_TEXT, 35, 4, 41, " Enter the name of the input file. \n The default extensions are \".EXE\" and \".COM\"",
         Act_input, &input_file},
        {ENTRY_TEXT, 35, 6, 41, " This field is optional. If the name is absent, an assembler file\n created by DSX is deleted.",
         Act_chk_asm_name, &asm_file},
        {ENTRY_TEXT, 35, 8, 41, " This field is optional. If the name is absent, only a disassembler\n file will be created.",
         Act_chk_C_name, &C_file},
        {ENTRY_TEXT, 35, 10, 41,
         " This is a \"window\" to DOS, which enables to enter a DOS command.\n Use for editor call to examine/change results.",
         Act_dos_call, &DOS_call},
        {ENTRY_ACTION, 27, 12, 20, " Watch/set disassembler options.", Act_disasm, "Disassembler options"},
        {ENTRY_ACTION, 27, 14, 22, " Watch/set cvt-translator options.", Act_trx, "Cvt-translator options"},
        {ENTRY_ACTION, 33, 16, 4, " System help.", Act_help, "Help"},
        {ENTRY_ACTION, 30, 18, 8, " OS Shell. Press 'EXIT' to return", Act_DOS_exit, "OS shell"},
        {ENTRY_ACTION, 33, 20, 3, " Start processing.", Act_go, "Go!"},
    };
    Assembler_options = {
        {ENTRY_NUMBER, 60, 10, 2, " Define the number of passes over the input file.\n Usualy, 3-8 passes are enought.",
         nullptr, &passes},
        {ENTRY_NUMBER, 60, 12, 4, " Define the maximum number of labels in the input program.", nullptr, &labels},
        {ENTRY_NUMBER, 60, 14, 4, " Define the maximum number of procedures in the input program.", nullptr, &procs},
        {ENTRY_NUMBER, 60, 16, 4, " Define the maximum number of segments in the input program.", nullptr, &segs},
        {ENTRY_TOGGLE, 60, 18, 4, " Press ENTER to change the output format [.ASM/.LST]\n", nullptr, &frmt},
        {ENTRY_TEXT, 27, 20, 29, " Enter the header of the output file.\n Sorry, not implemented yet.", nullptr, &text},
    };
    // The record starts with crnt 1, which selects val_scnd, so the entry first shows "OFF"; crnt
    // 0 shows "ON ".
    TRX_options = {
        {ENTRY_TOGGLE, 53, 14, 2, " Press ENTER to change the output format [OFF/ON]\n", nullptr, &arg},
    };
}

// The session ends when Menu returns, with status 0, or when a ProgramExit is thrown from any
// depth, with the status it carries. Both ways run the same screen cleanup.
int kvshell_session(Shell& sh, const std::vector<std::string>& args) {
    int status = 0;
    try {
        kv::install_break_rule();
        kv::con_watch_resize();
        kv::con_reverse(false);
        kv::con_clrscr();
        Draw_main_screen();
        // args[0] is the program's own name; an empty first argument counts as none.
        if (args.size() > 1 && !args[1].empty()) {
            set_field(sh.input_file, args[1], kNameLen);
            // Draw_main_screen is not handed the session, so the name just stored has to be drawn
            // here. Act_input's result is dropped: the menu opens on the first entry either way.
            Show_entry(sh, sh.Main_menu[0], 0, 0);
            Act_input(sh);
        }
        Menu(sh, sh.Main_menu, 0);
    } catch (const kv::ProgramExit& e) {
        status = e.status;
    }
    // A ProgramExit may arrive while reverse video is on, so the attributes are reset before the
    // screen is cleared.
    kv::con_reverse(false);
    kv::con_lowvideo();
    kv::con_clrscr();
    kv::con_flush();
    return status;
}

int kvshell_main(int argc, char** argv) {
    if (kv::console_pick() != kv::ConsoleKind::Terminal) {
        std::cerr << "kvshell: needs a terminal (standard input and output); the phases dsx, prxparse and trx "
                     "run without one\n";
        return 1;
    }
    kv::console_open(kv::ConsoleKind::Terminal, true);
    // Opening can leave another kind than the one asked for, so the kind is checked again. The
    // console is closed before the message is written.
    if (kv::console_kind() != kv::ConsoleKind::Terminal) {
        kv::console_close();
        std::cerr << "kvshell: the terminal cannot be driven (check TERM)\n";
        return 1;
    }
    int status = 0;
    {
        // The inner block destroys the session before the console closes.
        Shell sh;
        status = kvshell_session(sh, std::vector<std::string>(argv, argv + argc));
    }
    kv::console_close();
    return status;
}

}  // namespace kvshell

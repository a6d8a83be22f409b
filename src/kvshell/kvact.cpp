// What the shell's entries do: completing and checking the file names of
// the main menu, the editor call and the command shell, Go with the three
// phases' argument vectors, the error window and the retry-or-abort prompt
// for failed file operations. Reads the Shell record's fields and options;
// writes the fields, the message window and, through Execute, runs the
// phases.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/hostfile.h"
#include "common/msgfmt.h"
#include "kvshell/kvshell.h"

namespace kvshell {

namespace {

constexpr int kNameLen = 41;  // width of the four text fields
constexpr int kEntryAsm = 1, kEntryC = 2;
constexpr unsigned char kFrameH = 0xCD;

bool blank(const MN_text_entry& f) { return strlast(f.text) == 0; }

// Where the last path component starts.
std::size_t name_start(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

bool has_extension(const std::string& path) { return path.find('.', name_start(path)) != std::string::npos; }

// The name without the extension of its last component.
std::string base_of(const std::string& path) {
    const auto dot = path.find_last_of('.');
    return dot == std::string::npos || dot < name_start(path) ? path : path.substr(0, dot);
}

bool file_exists(const std::string& name) { return !kv::resolve_existing(name).empty(); }

// True when the directory holds the name in any case: a listing made up
// next to one differing only in case would make the case-blind opens of
// the later phases ambiguous.
bool name_taken(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) return true;
    const std::size_t start = name_start(name);
    const std::string dir = start == 0 ? "." : name.substr(0, start);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return false;
    bool taken = false;
    while (const dirent* e = ::readdir(d))
        if (::strcasecmp(e->d_name, name.c_str() + start) == 0) taken = true;
    ::closedir(d);
    return taken;
}

// The assembler name Go makes up from the input name. A file of that name
// is the user's and is neither overwritten nor deleted: the next free name
// base-1.ASM, base-2.ASM, ... is taken instead.
std::string made_up_asm_name(const std::string& base) {
    std::string name = base + ".ASM";
    for (int i = 1; name_taken(name); ++i) name = kv::format("%s-%d.ASM", base, i);
    return name;
}

const MN_entry& main_entry(Shell& sh, int i) { return sh.Main_menu[static_cast<std::size_t>(i)]; }

void show_field(Shell& sh, int i) { Show_entry(sh, main_entry(sh, i), 0, 0); }

void blank_field(Shell& sh, MN_text_entry& f, int i) {
    set_field(f, "", kNameLen);
    show_field(sh, i);
}

const std::string kBlankRow(76, ' ');

void blank_message_rows() {
    kv::con_reverse(false);
    kv::con_highvideo();
    kv::con_puts_at(2, 23, kBlankRow);
    kv::con_puts_at(2, 24, kBlankRow);
}

// Writes a label and a message on the two message rows: the label in high
// intensity, the message in low; "\n" and the frame's right side move on to
// row 24, and what does not fit there is cut.
void message_rows(std::string_view label, std::string_view msg) {
    blank_message_rows();
    int col = 2, row = 23;
    auto put = [&](char c) {
        if (c == '\n' || col > 77) {
            ++row;
            col = 2;
            if (c == '\n') return;
        }
        if (row > 24) return;
        kv::con_gotoxy(col++, row);
        kv::con_putch(static_cast<std::uint8_t>(c));
    };
    for (char c : label) put(c);
    kv::con_lowvideo();
    for (char c : msg) put(c);
    kv::con_highvideo();
}

void bottom_prompt(std::string_view text, std::size_t frame_chars) {
    kv::con_lowvideo();
    kv::con_puts_at(5, 25, std::string(text) + std::string(frame_chars, static_cast<char>(kFrameH)));
    kv::con_highvideo();
}

void restore_cursor_shape(const Shell& sh) { Set_cursor(sh.Ins_mode ? 4 : 1); }

std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while ((i = text.find_first_not_of(' ', i)) != std::string::npos) {
        const std::size_t end = std::min(text.find(' ', i), text.size());
        words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

bool succeeded(const ChildResult& r) { return r.started && r.status == 0; }

// A phase that failed: what it wrote on its error stream, or why it could
// not be started, stays readable in the message window. A break with ESC
// says nothing.
void report_phase(Shell& sh, const ChildResult& r) {
    if (!succeeded(r) && !r.message.empty()) Error(sh, r.message);
}

// The C name handed to both later phases: the field's name, with ".r" when
// it has no extension.
std::string c_name(const Shell& sh) {
    std::string name = field_name(sh.C_file);
    if (!name.empty() && !has_extension(name)) name += ".r";
    return name;
}

// Fills an output field from the input's base name when that file exists
// or can be created; blanks it otherwise, saying why.
void complete_output(Shell& sh, MN_text_entry& f, int i, const std::string& name) {
    std::string why;
    set_field(f, name, kNameLen);
    if (!Created(sh, name, &why)) {
        set_field(f, "", kNameLen);
        Error(sh, " " + why);
    }
    show_field(sh, i);
}

int check_output(Shell& sh, MN_text_entry& f, int i, const char* ext, std::string_view refusal) {
    std::string why;
    if (Valid_name(sh, f, ext, kNameLen, 0, &why)) {
        show_field(sh, i);
        return 1;
    }
    Error(sh, std::string(refusal) + "\n " + why);
    blank_field(sh, f, i);
    return 0;
}

bool device_error(int err) {
    switch (err) {
        case EIO: case ENOSPC: case EROFS: case EDQUOT: case ENXIO: case ENODEV: case ENOMEDIUM: return true;
        default: return false;
    }
}

void delete_listing(Shell& sh) {
    const std::string name = field_name(sh.asm_file);
    if (with_retry(sh, true, name, [&] { return ::unlink(name.c_str()); }) != 0 && errno != ENOENT)
        Error(sh, "Can't unlink " + name + "\n " + std::strerror(errno));
}

}  // namespace

// --- Fields -----------------------------------------------------------------------

std::string field_name(const MN_text_entry& f) { return f.text.substr(0, strlast(f.text)); }

void set_field(MN_text_entry& f, std::string_view text, int len) {
    f.text = std::string(text);
    if (f.text.size() < static_cast<std::size_t>(len)) f.text.resize(static_cast<std::size_t>(len), ' ');
}

bool Valid_name(Shell& sh, MN_text_entry& f, const char* dflt_ext, int len, int chk_flag, std::string* why) {
    std::string name = field_name(f);
    if (!has_extension(name)) name += dflt_ext;
    set_field(f, name, len);
    if (chk_flag == 1) return file_exists(name);
    return Created(sh, name, why) == 1;
}

int Created(Shell& sh, const std::string& name, std::string* why) {
    if (file_exists(name)) return 1;
    const int fd = with_retry(sh, true, name, [&] { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    if (fd < 0) {
        if (errno == EEXIST) return 1;  // made meanwhile by someone else: it exists
        if (why) *why = name + ": " + std::strerror(errno);
        return 0;
    }
    if (::close(fd) != 0) Error(sh, "Can't close " + name + "\n " + std::strerror(errno));
    if (with_retry(sh, true, name, [&] { return ::unlink(name.c_str()); }) != 0)
        Error(sh, "Can't unlink " + name + "\n " + std::strerror(errno));
    return 1;
}

// --- Main menu actions ------------------------------------------------------------------

int Act_input(Shell& sh) {
    MN_text_entry& f = sh.input_file;
    if (f.text.empty() || f.text[0] == ' ') return 0;
    const std::string name = field_name(f);
    std::string found;
    if (has_extension(name)) {
        if (file_exists(name)) found = name;
    } else {
        for (const char* ext : {".EXE", ".COM"})
            if (found.empty() && file_exists(name + ext)) found = name + ext;
    }
    if (found.empty()) {
        Error(sh, " input file is not found");
        set_field(f, "", kNameLen);
        return 0;
    }
    set_field(f, found, kNameLen);
    const std::string base = base_of(found);
    complete_output(sh, sh.asm_file, kEntryAsm, base + ".ASM");
    complete_output(sh, sh.C_file, kEntryC, base + ".R");
    return 1;
}

// Both output names are optional: an all-blank field is accepted as it is.
int Act_chk_asm_name(Shell& sh) {
    if (blank(sh.asm_file)) return 1;
    if (sh.asm_file.text[0] == ' ') return 0;
    return check_output(sh, sh.asm_file, kEntryAsm, ".ASM", " ASSEMBLER file can not be created");
}

int Act_chk_C_name(Shell& sh) {
    if (blank(sh.C_file)) return 1;
    if (sh.C_file.text[0] == ' ') return 0;
    return check_output(sh, sh.C_file, kEntryC, ".R", " Pseudo-C file can not be created.");
}

int Act_dos_call(Shell& sh) {
    const Key_t k = Get_key(sh);
    if (k != kv::key::Enter) {
        Unget_key(sh, k);
        return 1;
    }
    const std::string command = field_name(sh.DOS_call);
    if (command.empty()) return 1;
    // The interpreter runs the text only when it names no program that can
    // be started: a command that ran and failed is not run twice. Text with
    // the interpreter's own syntax (quotes, redirection, pipes, variables)
    // means nothing split at blanks, so it goes to the interpreter at once.
    const bool shell_syntax = command.find_first_of("'\"\\<>|&;$`*?()") != std::string::npos;
    if (!shell_syntax && Execute(sh, ChildKind::Command, split_words(command)).started) return 1;
    if (Execute(sh, ChildKind::Interpreter, {interpreter(), "-c", command}).started) return 1;
    Error(sh, "Can't execute command " + command);
    return 0;
}

int Act_DOS_exit(Shell& sh) {
    if (Execute(sh, ChildKind::Interpreter, {interpreter()}).started) return 1;
    Error(sh, "Can't execute command " + interpreter());
    return 0;
}

int Act_go(Shell& sh) {
    sh.Delete_asm = 0;
    if (blank(sh.input_file)) {
        if (blank(sh.asm_file) || !Valid_name(sh, sh.asm_file, ".ASM", kNameLen, 1, nullptr)) {
            Error(sh, " No input file specified");
            return 1;
        }
        show_field(sh, kEntryAsm);
        Run_CVT(sh);
        return 1;
    }
    if (blank(sh.asm_file)) {
        set_field(sh.asm_file, made_up_asm_name(base_of(field_name(sh.input_file))), kNameLen);
        show_field(sh, kEntryAsm);
        sh.Delete_asm = 1;
    }
    if (sh.frmt.crnt == 1 && !blank(sh.C_file)) {
        Error(sh, " Pseudo_C file can't be created out of \n .LST disassembler output. Change to .ASM output format.");
        if (sh.Delete_asm) blank_field(sh, sh.asm_file, kEntryAsm);
        return 1;
    }
    if (Run_DSX(sh) != 0) {
        if (sh.Delete_asm) blank_field(sh, sh.asm_file, kEntryAsm);
        return 1;
    }
    if (blank(sh.C_file)) return 1;
    Run_CVT(sh);
    if (sh.Delete_asm) {
        delete_listing(sh);
        blank_field(sh, sh.asm_file, kEntryAsm);
    }
    return 1;
}

// --- The phases ---------------------------------------------------------------------

namespace {

// A file name as a phase's argument: one that begins with "-" would be
// read as an option, so it is named through the current directory.
std::string file_arg(const std::string& name) { return !name.empty() && name[0] == '-' ? "./" + name : name; }

}  // namespace

std::vector<std::string> dsx_args(const Shell& sh) {
    std::vector<std::string> argv = {
        "dsx",
        kv::format("-p%u", sh.passes.val),
        kv::format("-l%u", sh.labels.val),
        kv::format("-r%u", sh.procs.val),
        kv::format("-s%u", sh.segs.val),
        "-e",
    };
    if (sh.frmt.crnt == 0) argv.push_back("-a");
    argv.insert(argv.end(), {"-o", file_arg(field_name(sh.asm_file)), file_arg(field_name(sh.input_file))});
    return argv;
}

std::vector<std::string> prxparse_args(const Shell& sh) {
    std::vector<std::string> argv = {"prxparse", "-e", file_arg(sh.first_name)};
    if (!blank(sh.C_file)) argv.push_back(file_arg(c_name(sh)));
    return argv;
}

std::vector<std::string> trx_args(const Shell& sh) {
    std::vector<std::string> argv = {"trx", "-e"};
    if (sh.arg.crnt == 0) argv.push_back("-a");  // the toggle shows "ON "
    argv.push_back(file_arg(sh.first_name));
    if (!blank(sh.C_file)) argv.push_back(file_arg(c_name(sh)));
    return argv;
}

int Run_DSX(Shell& sh) {
    const std::vector<std::string> argv = dsx_args(sh);
    sh.Buffer = kv::con_save(15, 7, 63, 21);
    blank_message_rows();
    Set_cursor(0);
    const ChildResult r = Execute(sh, ChildKind::Phase, argv);
    if (!succeeded(r) || blank(sh.C_file)) kv::con_restore(sh.Buffer);
    restore_cursor_shape(sh);
    report_phase(sh, r);
    return succeeded(r) ? 0 : -1;
}

int Run_CVT(Shell& sh) {
    if (blank(sh.input_file)) sh.Buffer = kv::con_save(15, 7, 63, 21);
    blank_message_rows();
    Set_cursor(0);
    sh.first_name = base_of(field_name(sh.asm_file));
    ChildResult r = Execute(sh, ChildKind::Phase, prxparse_args(sh));
    if (succeeded(r)) r = Execute(sh, ChildKind::Phase, trx_args(sh));
    kv::con_restore(sh.Buffer);
    restore_cursor_shape(sh);
    report_phase(sh, r);
    return succeeded(r) ? 0 : -1;
}

// --- Errors ---------------------------------------------------------------------------

void Error(Shell& sh, std::string_view msg) {
    message_rows("ERROR : ", msg);
    bottom_prompt(" Press any key to continue ", 0);
    Clr_key(sh);
    Get_key(sh);
    blank_message_rows();
    bottom_prompt(" Press ESC to break ", 7);
}

int CrtlError(Shell& sh, std::string_view msg) {
    message_rows("CRITICAL ERROR : ", msg);
    bottom_prompt(" Press (R)etry or (A)bort ", 0);
    // Keys typed before the prompt appeared answer nothing.
    if (kv::console_kind() == kv::ConsoleKind::Terminal)
        while (kv::kbd_hit()) kv::kbd_get();
    Clr_key(sh);
    int answer = -1;
    while (answer < 0) {
        const Key_t k = Get_key(sh);
        if (k == 'R' || k == 'r') answer = 1;
        if (k == 'A' || k == 'a') answer = 0;
    }
    blank_message_rows();
    bottom_prompt(" Press ESC to break ", 6);
    return answer;
}

std::string critical_message(int err, bool writing, const std::string& name) {
    const bool not_ready = err == ENXIO || err == ENODEV || err == ENOMEDIUM;
    const std::string head = not_ready ? kv::format(" Not ready error %s %s", writing ? "writing" : "reading", name)
                                       : kv::format(" %s error on %s", writing ? "Write" : "Read", name);
    return head + ": " + std::strerror(err);
}

int with_retry(Shell& sh, bool writing, const std::string& name, const std::function<int()>& op) {
    for (;;) {
        const int r = op();
        if (r >= 0) return r;
        const int err = errno;
        if (!device_error(err) || CrtlError(sh, critical_message(err, writing, name)) == 0) {
            errno = err;
            return -1;
        }
    }
}

}  // namespace kvshell

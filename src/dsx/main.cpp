// The disassembler's frame: the command line into the options record, and
// the run sequence (load the image, run the passes, leave).
#include "dsx/main.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/console.h"
#include "common/hostexit.h"
#include "common/hostfile.h"
#include "dsx/codloc.h"
#include "dsx/dsx.h"
#include "dsx/dsxascii.h"
#include "dsx/dsxdata.h"
#include "dsx/dsxintr.h"
#include "dsx/eval.h"
#include "dsx/exepack.h"
#include "dsx/dsxscr.h"
#include "dsx/dsxtab.h"
#include "dsx/file.h"
#include "dsx/jmptab.h"
#include "dsx/loc.h"
#include "dsx/output.h"
#include "dsx/pass.h"
#include "dsx/reloc.h"

namespace dsx {

// Shared by the whole run: getoptions fills it, and run_passes then writes pass before each pass,
// which is_data_pass and is_last_pass compare with npass.
Options options;
std::string program;
int Interface = 0;

namespace {

// The BIOS model byte the host reports: an AT-class machine.
constexpr std::uint8_t kHostModelByte = 0xFC;

constexpr unsigned kMaxHeaderLen = 20;

// The decimal number at the start of `text`, saturated so that no value as
// written wraps into the range of a check.
unsigned long long leading_number(const char* text) {
    unsigned long long n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        n = n * 10 + static_cast<unsigned>(*text - '0');
        // Clamping after every digit keeps n within 32 bits, so the next n * 10 + 9 cannot
        // overflow 64 bits. Text with no leading digit gives 0.
        if (n > 0xFFFFFFFFull) n = 0xFFFFFFFFull;
    }
    return n;
}

// The word after an option that takes one; `missing` when there is none.
// The -h header as the page titles carry it: cut to its length, and a line
// break in it (which would break the page layout) written as a space.
std::string page_title(const char* text) {
    std::string title = std::string(text).substr(0, kMaxHeaderLen);
    for (char& c : title)
        if (c == '\n' || c == '\r') c = ' ';
    return title;
}

// Moves i onto the word it takes, so the loop in getoptions, which adds one, resumes at the word
// after it. helpexit does not return, which keeps the read below inside argv.
const char* option_word(int argc, const char* const* argv, int& i, const char* missing) {
    if (i + 1 >= argc) helpexit(missing);
    return argv[++i];
}

// Held wider than the option fields so that checknum sees the number as typed. Cut to 16 bits
// first, -l70000 would become 4464 and pass the label check.
struct Numbers {
    unsigned long long npass = kDefPasses, nlabels = kMaxLabels, nprocs = kMaxProcs, nsegs = kMaxSegs;
};

// Counts are read from the same word as their letter (-p5), while -h, -o and -u take the next
// word. A count typed apart, as in -p 5, therefore reads as 0 and is refused by checknum. A lone
// "-" has the terminator as its letter and ends in the default case.
void take_option(int argc, const char* const* argv, int& i, Numbers& n) {
    const char* word = argv[i];
    const char letter = word[1];
    // A digit straight after the dash is an assembler version, so the whole rest of the word is
    // passed on, dot included.
    if (std::isdigit(static_cast<unsigned char>(letter))) {
        options.asm_ver = get_masm_ver(word + 1);
        return;
    }
    switch (letter) {
        case 'a': options.outformat = OUT_ASM; break;
        case 't': options.outformat = OUT_LST; break;
        // Undoes the 1 that getoptions stores before it reads the options.
        case 'e': Interface = 0; break;
        case 'h': options.header = page_title(option_word(argc, argv, i, "\aHeader nissing in -h option\n")); break;
        case 'o': options.outfname = option_word(argc, argv, i, "\aOutput file-name missing\n"); break;
        case 'u': options.up = static_cast<std::uint16_t>(std::atoi(option_word(argc, argv, i, "\aProcessor No missing at -u option\n"))); break;
        case 'p': n.npass = leading_number(word + 2); break;
        case 'l': n.nlabels = leading_number(word + 2); break;
        case 'r': n.nprocs = leading_number(word + 2); break;
        case 's': n.nsegs = leading_number(word + 2); break;
        case 'k': options.keep_packed = true; break;
        case 'z': break;
        default: helpexit(kv::format("\aBad option '%s'\n", word));
    }
}

// The input type by the extension of the name, case-blind.
std::uint8_t type_of(const std::string& name) {
    // Every extension other than .com and .sys, or none at all, counts as EXE.
    const auto dot = name.find_last_of('.');
    const char* ext = dot == std::string::npos ? "" : name.c_str() + dot;
    if (strcasecmp(ext, ".com") == 0) return FT_COM;
    if (strcasecmp(ext, ".sys") == 0) return FT_SYS;
    return FT_EXE;
}

// True when the last component of `path` has an extension.
bool has_extension(const std::string& path) {
    const auto sep = path.find_last_of("/\\");
    // The search starts after the last separator so that dots in directory names do not count:
    // "../prog" has no extension and gets .exe added.
    return path.find('.', sep == std::string::npos ? 0 : sep + 1) != std::string::npos;
}

void usage() {
    std::string u = kv::format(
        "Usage:\n''%s [-u processor] [-#[.#]] [-p#] [-l#] [-r#] [-s#] [-h header] [-t] [-a] [-k] [-o out-file] file''",
        program);
    u += "\n\n";
    u += kv::format("-p#.......... Number of passes (e.g. -p5)   minimum:%d default:%d\n", kMinPasses, kDefPasses);
    u += kv::format("-l#.......... Number of labels (e.g. -l500) maximum:%d default:%d\n", kMaxLabels, kMaxLabels);
    u += kv::format("-r#.......... Number of procs  (e.g. -p500) maximum:%d default:%d\n", kMaxProcs, kMaxProcs);
    u += kv::format("-s#.......... Number of segments (e.g. -p500) maximum:%d default:%d\n", kMaxSegs, kMaxSegs);
    u += "-h header.... Header (e.g. -h \"header 1\")\n";
    u += "-o file-name. Output file-name (e.g. -h file)\n";
    u += "-e .......... With interface.\n ";
    u += "-t........... Output format - .LST\n";
    u += "-a........... Output format - .ASM\n";
    u += kv::format("              Default output format:%s\n", "Lst");
    u += "-k........... Keep an EXEPACK-packed file packed (list its stub)\n";
    u += "file......... Input file name\n";
    kv::put_stderr(u);
}

}  // namespace

// The result is major x 100 + minor. "5.10" gives 5 * 100 + 10 = 510. Without a dot, a number from
// 100 up is taken as already scaled, so "510" also gives 510, while "5" gives 500.
std::uint16_t get_masm_ver(const char* text) {
    if (const char* dot = std::strchr(text, '.')) {
        const auto major = leading_number(text), minor = leading_number(dot + 1);
        return static_cast<std::uint16_t>(major * 100 + minor);
    }
    const auto n = leading_number(text);
    return static_cast<std::uint16_t>(n >= 100 ? n : n * 100);
}

// Both bounds are allowed values. A number outside them ends the run with the usage text alone, as
// no message is passed.
void checknum(unsigned long long number, unsigned min, unsigned max, const char* /*name*/) {
    if (number < min || number > max) helpexit();
}

std::string skeeppath(const std::string& path) {
    const auto sep = path.find_last_of("/\\");
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    // Cuts at the first dot, not the last: "bin/dsx.v2.exe" becomes "dsx".
    return name.substr(0, name.find('.'));
}

void helpexit(const std::string& message) {
    kv::put_stderr(message);
    usage();
    kv::end_program(1);
}

std::uint16_t getprocessor() { return kHostModelByte == 0xFC ? 286 : 86; }

void getoptions(int argc, const char* const* argv) {
    // Set before any option is read, because usage prints it when an option is refused.
    program = skeeppath(argc > 0 ? argv[0] : "dsx");
    options = Options{};
    Interface = 1;
    options.up = getprocessor();
    Numbers n;
    int i = 1;
    // Stops at the first word without a dash, so options must come before the file name.
    for (; i < argc && argv[i][0] == '-'; ++i) take_option(argc, argv, i, n);
    // The ranges must be checked before the casts below, which would otherwise drop high bits
    // unnoticed.
    checknum(n.nlabels, 1, kMaxLabels, "labels");
    checknum(n.nprocs, 1, kMaxProcs, "procs");
    checknum(n.nsegs, 1, kMaxSegs, "segments");
    checknum(n.npass, kMinPasses, kMaxPasses, "passes");
    options.nlabels = static_cast<std::uint16_t>(n.nlabels);
    options.nprocs = static_cast<std::uint16_t>(n.nprocs);
    options.nsegs = static_cast<std::uint16_t>(n.nsegs);
    options.npass = static_cast<std::uint8_t>(n.npass);
    options.pass = 0;
    // Exactly one word must remain, and -o must have named an output file. An option placed after
    // the input name makes the count 2 and fails here.
    if (argc - i != 1 || options.outfname.empty()) helpexit("\aFile missing\n");
    options.fname = argv[i];
    if (!has_extension(options.fname)) options.fname += ".exe";
    // Must follow the line that adds .exe, since the type is read from the completed name.
    options.ftype = type_of(options.fname);
    set_out_file(options.outfname);
}

void beforepass(int passno) {
    kv::con_puts_at(49, 16, "0  (%)");
    kv::con_puts_at(46, 14, "            ");
    kv::con_puts_at(46, 13, "            ");
    kv::con_puts_at(38, 11, kv::format("%d", passno));
    if (is_last_pass()) {
        const std::string blanks(76, ' ');
        kv::con_puts_at(2, 23, blanks);
        kv::con_puts_at(2, 24, blanks);
    }
}

bool afterpass() { return locreset(); }

// dsx_run calls this first, so that a second run in the same process starts without tables or
// options left by the one before.
void dsx_reset() {
    options = Options{};
    program.clear();
    Interface = 0;
    file_reset();
    reloc_reset();
    dsxtab_reset();
    codloc_reset();
    loc_reset();
    output_reset();
    pass_reset();
    decoder_reset();
    eval_reset();
    dsxdata_reset();
    dsxascii_reset();
    intr_reset();
    exepack_reset();
    jmptab_reset();
}

namespace {

void draw_screen() {
    kv::con_lowvideo();
    if (Interface == 1) kv::Draw_frame();
    kv::Draw_box(kv::Program::Dsx);
    kv::con_lowvideo();
    kv::con_puts_at(5, 25, "Press ESC to break ");
    kv::con_highvideo();
    kv::con_flush();
}

// The data pass runs again with fresh variable maps and constants.
bool restart_data_pass() {
    dsxdata_reset();
    return true;
}

void run_passes() {
    // The counter is wider than options.pass on purpose: with npass at 255, an 8-bit counter would
    // wrap to 0 and the loop would not end.
    for (unsigned p = 1; p <= options.npass; ++p) {
        options.pass = static_cast<std::uint8_t>(p);
        // Stands outside the inner loop, so output is started once, before the last pass begins.
        // With npass 3, pass 2 is the data pass and pass 3 writes.
        if (is_last_pass()) {
            kv::con_puts_at(31, 19, "Writing to file! ");
            startoutput();
        }
        do {
            beforepass(static_cast<int>(p));
            // A repeat keeps the same pass number. afterpass prunes after every run of a pass, and
            // only when it asks for another does restart_data_pass clear the data state; that
            // function returns true just to keep the loop going.
            pass();
        } while (afterpass() && restart_data_pass());
    }
}

// The run after the command line: load, the passes, leave.
void run_loaded(bool open_console) {
    if (open_console) kv::console_open(kv::console_pick(), Interface == 1);
    kv::Dummy();
    draw_screen();
    readfile();
    run_passes();
    // Reached only when the passes finish. A run ended by ProgramExit is closed by
    // output_close_early in dsx_run instead.
    output_close();
    if (Interface == 1) kv::con_clrscr();
}

}  // namespace

int dsx_run(const std::vector<std::string>& args, bool open_console) {
    dsx_reset();
    std::vector<const char*> argv;
    // The pointers refer into args, which the caller keeps alive and unchanged for the whole call.
    for (const auto& a : args) argv.push_back(a.c_str());
    int status = 0;
    try {
        getoptions(static_cast<int>(argv.size()), argv.data());
        run_loaded(open_console);
    } catch (const kv::ProgramExit& e) {
        status = e.status;
        output_close_early();
        // Asked before console_close, while the console is still the one the run used. The message
        // goes to stderr only after the close, with its trailing newlines reduced to one.
        const bool shown_on_terminal = open_console && kv::console_kind() == kv::ConsoleKind::Terminal;
        if (open_console) kv::console_close();
        std::string message = e.message;
        while (!message.empty() && message.back() == '\n') message.pop_back();
        if (shown_on_terminal && !message.empty()) kv::put_stderr(message + '\n');
    }
    if (open_console) kv::console_close();
    fpout.attach(stdout);
    return status;
}

int dsx_main(int argc, char** argv) { return dsx_run(std::vector<std::string>(argv, argv + argc)); }

}  // namespace dsx

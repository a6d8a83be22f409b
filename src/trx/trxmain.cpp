// The translator's frame (see trxmain.h): command line, names, .GLB
// tables, the run, the error routines, Put/PutNL and the page headers.
#include "trx/trxmain.h"

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <filesystem>


#include "common/console.h"
#include "common/hostclock.h"
#include "common/hostexit.h"
#include "common/hostfile.h"
#include "common/status.h"
#include "trx/trx.h"
#include "trx/trxscr.h"

namespace trx {

using namespace kv::cod;

Trx::~Trx() {
    if (inp_f) std::fclose(inp_f);
}

namespace {

constexpr const char* kUsageLines[] = {
    "Usage: [path] trx [options] <input_file> [<output_file>]",
    "-p .......... Include paging",
    "-e .......... With interface.",
    "-d .......... Delete PRXparse results",
    "-? .......... Print tracing information",
    "-a .......... Process function call args",
};

// Lines end a page header; the header follows the 56th line end.
constexpr unsigned kPageLines = 55;
// Fail and Fail_1 leave room for the suffix they add.
constexpr std::size_t kFailMsgLimit = 236;

[[noreturn]] void print_parm() {
    std::string text = "\n";
    for (const char* line : kUsageLines) text += std::string(line) + "\n";
    std::fputs(text.c_str(), stderr);
    kv::end_program(1);
}

std::string limited(const std::string& msg, std::size_t limit) {
    return msg.size() >= limit ? std::string(kv::kTooLongMessage) : msg;
}

void to_stderr(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// Shows a message on the message line (-e) or standard error.
void show(Trx& t, std::string_view label, const std::string& stderr_text, const std::string& msg) {
    Scr_progress_flush(t);
    if (t.Opt_environment)
        kv::Msg_print(label, msg);
    else
        to_stderr(stderr_text);
}

// "-x" and the DOS form "/x". A word that starts with "/" but is a path
// (one with a further "/", or a name that exists) is a name.
bool is_option(const std::string& a) {
    if (a.empty()) return false;
    if (a[0] == '-') return true;
    if (a[0] != '/') return false;
    if (a.find('/', 1) != std::string::npos) return false;
    return kv::resolve_existing(a).empty() && kv::resolve_existing(a + ".COD").empty();
}

void set_option(Trx& t, const std::string& arg) {
    switch (arg.size() > 1 ? arg[1] : '\0') {
        case '?': t.Opt_debug = 1; break;
        case 'a': case 'A': t.Opt_func_args = 1; break;
        case 'd': case 'D': t.Opt_delete = 0; break;
        case 'e': case 'E': t.Opt_environment = 1; break;
        case 'p': case 'P': t.Opt_paging = 1; break;
        default: Report(t, "Unknown command line option \"%s\" ignored", arg);
    }
}

void remove_file(const std::string& name) {
    const std::string found = kv::resolve_existing(name);
    if (!found.empty()) std::remove(found.c_str());
}

// Files still open are closed before anything is deleted.
void close_files(Trx& t) {
    if (t.inp_f) {
        std::fclose(t.inp_f);
        t.inp_f = nullptr;
    }
    t.fp.close();
}

// The translator's own name for the banner line and the usage message.
std::string base_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

void Get_options(Trx& t, const std::vector<std::string>& args) {
    if (args.size() <= 1) print_parm();
    t.program = base_name(args[0]);
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (is_option(a))
            set_option(t, a);
        else if (t.inp_name.empty())
            t.inp_name = a;
        else if (t.out_name.empty())
            t.out_name = a;
        else
            Report(t, "Extra parameter \"%s\" ignored\n", a);
    }
}

std::string C_file_name(const std::string& out) {
    const std::string name = base_name(out);
    return name.find('.') != std::string::npos ? out : out + ".R";
}

void Fill_tables(Trx& t) {
    std::FILE* f = kv::open_existing(t.Tab_name, "rb");
    if (!f) Fatal(t, "Can't open file \"%s\"", t.Tab_name);
    Glb_t g;
    const GlbStatus st = read_glb(f, g);
    if (st == GlbStatus::BadMagic) {
        std::fclose(f);
        Fatal(t, "Bad magic number in file %s", t.Tab_name);
    }
    if (st == GlbStatus::Short) {
        std::fclose(f);
        Fatal(t, " Bad read ");
    }
    t.Header = g.header;
    t.Proc_table = std::move(g.procs);
    t.Var_table = std::move(g.vars);
    // The file keeps the table in name-code order; a damaged one is put in
    // order so that the lookups by code stay right.
    std::sort(t.Var_table.begin(), t.Var_table.end(),
              [](const Var_dscr_t& a, const Var_dscr_t& b) { return a.name < b.name; });
    if (std::fclose(f) != 0) Fatal(t, "Can't close %s ", t.Tab_name);
}

namespace {

// Closes the files and deletes those the end of the run gives up.
void end_files(Trx& t, int status) {
    Scr_progress_flush(t);
    close_files(t);
    if (!t.Opt_delete) {
        remove_file(t.Tab_name);
        remove_file(t.Inp_name);
    }
    if (status == 1 && t.Opt_environment) kv::con_puts_at(20, 17, kActBreak);
    if ((status == 1 || status == -1) && !t.C_name.empty()) remove_file(t.C_name);
    if (!t.Opt_environment && status == 0) to_stderr("\n");
}

// Finish's work; a fatal end also hands its message on, for the terminal.
[[noreturn]] void end_run(Trx& t, int status, std::string message) {
    end_files(t, status);
    kv::end_program(status == -1 ? 255 : status, std::move(message));
}

}  // namespace

void Finish(Trx& t, int status) { end_run(t, status, {}); }

std::string month2str(int month) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return month >= 1 && month <= 12 ? kMonths[month - 1] : "??mon??";
}

void startoutput(Trx& t) {
    const std::tm now = kv::host_now();
    const int day = now.tm_mday, hour = now.tm_hour, min = now.tm_min;
    t.the_date = kv::format("%s%d-%s-%d", day < 10 ? "0" : "", day, month2str(now.tm_mon + 1),
                            now.tm_year + 1900);
    const int h12 = hour > 12 ? hour - 12 : hour;
    t.the_time = kv::format("%s%d:%s%d %s", h12 < 10 ? "0" : "", h12, min < 10 ? "0" : "", min,
                            hour >= 12 ? "pm" : "am");
}

std::vector<Var_dscr_t>::const_iterator Var_after(const Trx& t, std::uint32_t name) {
    return std::upper_bound(t.Var_table.begin(), t.Var_table.end(), name,
                            [](std::uint32_t n, const Var_dscr_t& v) { return n < v.name; });
}

const Var_dscr_t& Var_find(const Trx& t, std::uint32_t name) {
    static const Var_dscr_t kVarNotFound{0, 1, false, false};
    const auto at = Var_after(t, name);
    if (at != t.Var_table.begin() && std::prev(at)->name == name) return *std::prev(at);
    return kVarNotFound;
}

// --- Output -------------------------------------------------------------

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;

// Whether one of the eight bytes of w is zero.
constexpr bool has_zero_byte(std::uint64_t w) { return ((w - kOnes) & ~w & kHighs) != 0; }

template <bool nul>
bool stops(char c) { return c == '\n' || (nul && c == '\0'); }

template <bool nul>
bool word_stops(const char* c) {
    std::uint64_t w;
    std::memcpy(&w, c, sizeof w);
    return has_zero_byte(w ^ (kOnes * '\n')) || (nul && has_zero_byte(w));
}

// Whether the 1 to 7 characters of [c, end) hold no stop: two words of
// four that may overlap, or for fewer the first, middle and last
// character, with no branch on each character.
template <bool nul>
bool tail_clear(const char* c, const char* end) {
    const auto n = static_cast<std::size_t>(end - c);
    if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, c, 4);
        std::memcpy(&b, end - 4, 4);
        const std::uint64_t w = (std::uint64_t{a} << 32) | b;
        return !has_zero_byte(w ^ (kOnes * '\n')) && !(nul && has_zero_byte(w));
    }
    return !stops<nul>(c[0]) && !stops<nul>(c[n / 2]) && !stops<nul>(c[n - 1]);
}

// The first '\n' of [c, end), or end: eight characters at a time. With
// `nul`, a zero character stops the search too.
template <bool nul>
const char* line_end(const char* c, const char* end) {
    for (; end - c >= 8; c += 8)
        if (word_stops<nul>(c)) break;
    if (end - c < 8 && (c == end || tail_clear<nul>(c, end))) return end;
    while (c < end && !stops<nul>(*c)) ++c;
    return c;
}

// Puts `text` into the writer, its '\n' as line ends, without a search
// call per piece: the text comes in pieces of a few characters. With
// `nul`, the text ends at its first zero character, as "%s" takes it.
// Returns the characters of the text put.
// A piece of no characters puts nothing: many formats have empty pieces
// ("%s = %s%s") and many texts are empty.
void put_some(kv::TextWriter& w, std::string_view text) {
    if (!text.empty()) w.put(text);
}

template <bool nul>
std::size_t put_piece(kv::TextWriter& w, std::string_view text) {
    const char* from = text.data();
    const char* const begin = from;
    const char* const end = from + text.size();
    const char* c = line_end<nul>(from, end);
    for (; c < end && *c == '\n'; c = line_end<nul>(from, end)) {
        w.put(std::string_view(from, static_cast<std::size_t>(c - from)));
        w.put_line_end();
        from = c + 1;
    }
    put_some(w, std::string_view(from, static_cast<std::size_t>(c - from)));
    return static_cast<std::size_t>(c - begin);
}

// What TextWriter::write does.
bool write_text(kv::TextWriter& w, std::string_view text) {
    if (!w.is_open()) return false;
    put_piece<false>(w, text);
    return w.commit();
}

// A piece of the format: searched for line ends only when it has any.
void put_literal(kv::TextWriter& w, std::string_view text, bool line_ends) {
    if (line_ends)
        put_piece<false>(w, text);
    else
        put_some(w, text);
}

// The characters that the format gives, each text up to its first zero.
std::size_t texts_length(const Put_format& fmt, const std::string_view* texts) {
    std::size_t length = fmt.text.size() - 2 * fmt.texts;
    for (std::size_t k = 0; k < fmt.texts; ++k) length += std::min(texts[k].find('\0'), texts[k].size());
    return length;
}

// A short write fails the procedure, once.
void check_written(Trx& t, bool ok) {
    if (ok || t.in_write_fail) return;
    t.in_write_fail = true;
    Fail(t, "Write error");
}

}  // namespace

int Put_text(Trx& t, std::string_view text) {
    t.Put_count += text.size();
    check_written(t, write_text(t.fp, text));
    return static_cast<int>(text.size());
}

// Put_text, with the format's line ends known: a format without any goes
// to the writer unsearched.
int Put(Trx& t, const Put_format& fmt) {
    kv::TextWriter& w = t.fp;
    t.Put_count += fmt.text.size();
    if (w.is_open()) put_literal(w, fmt.text, fmt.line_end);
    check_written(t, w.is_open() && w.commit());
    return static_cast<int>(fmt.text.size());
}

// The pieces go straight into the writer, without a text put together
// first.
int Put_texts(Trx& t, const Put_format& fmt, const std::string_view* texts) {
    kv::TextWriter& w = t.fp;
    if (!w.is_open()) {
        const std::size_t length = texts_length(fmt, texts);
        t.Put_count += length;
        check_written(t, false);
        return static_cast<int>(length);
    }
    const std::string_view text = fmt.text;
    std::size_t length = text.size() - 2 * fmt.texts, from = 0;
    for (std::size_t k = 0; k < fmt.texts; ++k) {
        put_literal(w, text.substr(from, fmt.at[k] - from), fmt.line_end);
        length += put_piece<true>(w, texts[k]);
        from = fmt.at[k] + 2;
    }
    put_literal(w, text.substr(from), fmt.line_end);
    t.Put_count += length;
    check_written(t, w.commit());
    return static_cast<int>(length);
}

namespace {

void page_header(Trx& t) {
    Put(t, " Page %d     %s %s", t.curpagenum, t.the_date, t.the_time);
    Put_text(t, "\n\n");
}

}  // namespace

void PutNL(Trx& t) {
    ++t.Put_count;
    const bool open = t.fp.is_open();
    if (open) t.fp.put_line_end();
    check_written(t, open && t.fp.commit());
    if (!t.Opt_paging) return;
    if (t.curpagenum == 0 && t.Begin) {
        t.Begin = 0;
        ++t.Lin_Num;
        t.curpagenum = 1;
        page_header(t);
    } else if (++t.Lin_Num > kPageLines) {
        ++t.curpagenum;
        page_header(t);
        t.Lin_Num = 0;
    }
}

void Put_new_line(Trx& t) {
    PutNL(t);
    if (t.Level <= 0) return;
    const auto tabs = static_cast<std::size_t>(t.Level);
    t.Put_count += tabs;
    const bool open = t.fp.is_open();
    if (open) t.fp.put_run('\t', tabs);
    check_written(t, open && t.fp.commit());
}

// --- Errors -------------------------------------------------------------

namespace {

void failure_comment(Trx& t, std::string_view what, const std::string& text) {
    Put(t, "\n\t/*\n\t * Here %s occured : %s\n\t * Skip to next procedure\n\t */\n\n", std::string(what), text);
}

}  // namespace

void Fatal_msg(Trx& t, const std::string& raw) {
    const std::string msg = limited(raw, kv::kMsgBufSize);
    show(t, "FATAL ERROR: ", "\nFATAL ERROR:" + msg + "\n", msg);
    // On a terminal the message line goes with the screen: it is shown again
    // on standard error once the screen is given back.
    end_run(t, -1, t.Opt_environment ? "FATAL ERROR: " + msg : std::string());
}

void Internal_msg(Trx& t, const std::string& raw) {
    if (t.Quiet) throw Proc_abort{};
    const std::string msg = limited(raw, kv::kMsgBufSize);
    failure_comment(t, "INTERNAL ERROR", msg);
    show(t, "INTERNAL ERROR : ", "\nINTERNAL ERROR:" + msg, msg);
    throw Proc_abort{};
}

void Fail_msg(Trx& t, const std::string& raw) {
    if (t.Quiet) throw Proc_abort{};
    const std::string msg = limited(raw, kFailMsgLimit);
    const std::string ext = msg + " in proc '" + t.Cur_proc.name + "'";
    failure_comment(t, "FAIL", ext);
    show(t, "FAIL :", "\nFAIL in procedure '" + t.Cur_proc.name + "': " + ext, ext);
    throw Proc_abort{};
}

void Fail_1_msg(Trx& t, const std::string& raw) {
    if (t.Quiet) throw Proc_abort{};
    const std::string msg = limited(raw, kFailMsgLimit);
    failure_comment(t, "FAIL", msg);
    show(t, "FAIL :", "\nFAIL in procedure '" + t.Cur_proc.name + "': " + msg, msg);
    throw Proc_abort{};
}

void Report_msg(Trx& t, const std::string& raw) {
    if (t.Quiet) return;
    const std::string msg = limited(raw, kv::kMsgBufSize);
    show(t, "MESSAGE : ", "\n" + msg, msg);
}

// --- The run ------------------------------------------------------------

namespace {

void make_names(Trx& t) {
    if (t.out_name.empty()) t.out_name = t.inp_name;
    t.Inp_name = t.inp_name + ".COD";
    t.C_name = C_file_name(t.out_name);
    t.Tab_name = t.inp_name + ".GLB";
}

void run(Trx& t, const std::vector<std::string>& args, bool open_console) {
    Get_options(t, args);
    if (open_console)
        kv::console_open(t.Opt_environment ? kv::console_pick() : kv::ConsoleKind::Headless, false);
    kv::Dummy();
    if (t.inp_name.empty()) Fatal(t, "Usage: %s [options] <input_file> [<output_file>]\n", t.program);
    if (!t.Opt_environment) to_stderr("\n\nCVT-TRANSLATOR       Version 0.2\nKORVEX pseudo-C code restoration\n");
    make_names(t);
    startoutput(t);
    if (t.Opt_environment) Scr_open(t);
    Fill_tables(t);
    if (t.Opt_environment) Scr_fixed_fields(t);
    Process_code(t);
    // A run that succeeds returns: only the ends that stop it early unwind.
    end_files(t, 0);
}

}  // namespace

namespace {

// A failure outside any procedure (a write of the code section's head) has
// no next procedure to go on with: it ends the run as a fatal error does.
void run_guarded(Trx& t, const std::vector<std::string>& args, bool open_console) {
    try {
        run(t, args, open_console);
    } catch (const Proc_abort&) {
        Fatal(t, "Translation stopped outside a procedure");
    }
}

}  // namespace

int trx_run(const std::vector<std::string>& args, bool open_console) {
    Trx t;
    int status = 0;
    try {
        run_guarded(t, args, open_console);
    } catch (const kv::ProgramExit& e) {
        Scr_progress_flush(t);
        status = e.status;
        const bool on_terminal = open_console && kv::console_kind() == kv::ConsoleKind::Terminal;
        if (open_console) kv::console_close();
        if (on_terminal && !e.message.empty()) kv::put_stderr(e.message + '\n');
    }
    if (open_console) kv::console_close();
    return status;
}

int trx_main(int argc, char** argv) { return trx_run(std::vector<std::string>(argv, argv + argc)); }

}  // namespace trx

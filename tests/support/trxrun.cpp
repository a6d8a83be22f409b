/*
 * Builds .COD records in memory and puts them through the translator in-process at three depths.
 * run_trx writes the input files, runs the whole of trx and reads back its C file; translate wraps
 * one body in a procedure for run_trx and cuts out the function's text; run_translator skips the
 * files, fills a Trx by hand and calls a single table action. Standard error is taken with
 * googletest's capture, which cannot be nested, so callers must not have a capture of their own
 * running.
 */
#include "support/trxrun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "trx/trx.h"

namespace kvtest {

using namespace kv::cod;

Operand_t reg(std::uint8_t r, std::uint8_t size) { return Operand_t{.type = OPR_PLAIN, .size = size, .mode = MODE_REG, .reg1 = r}; }

// The value is cut to 16 bits and stored without its sign: -1 becomes 0xFFFF. `size` describes the
// operand and does not narrow the value, so a byte-sized -1 is 0xFFFF as well.
Operand_t imm(std::int32_t value, std::uint8_t size) {
    return Operand_t{.type = OPR_PLAIN, .size = size, .mode = MODE_IMM, .name_code = static_cast<std::uint16_t>(value)};
}

// The displacement is kept as a 16-bit pattern, so [bp-2] holds 0xFFFE in name_code.
Operand_t mem(std::uint8_t size, std::uint8_t reg1, std::uint8_t reg2, std::int32_t disp, std::uint8_t seg) {
    return Operand_t{.type = OPR_PLAIN, .size = size, .mode = MODE_INDIRECT, .seg_pref = seg, .reg1 = reg1, .reg2 = reg2,
                     .name_code = static_cast<std::uint16_t>(disp)};
}

Operand_t bp(std::int32_t disp, std::uint8_t size, std::uint8_t reg2) { return mem(size, R_BP, reg2, disp); }

Operand_t named(std::uint8_t type, std::uint32_t code, std::uint8_t mode, std::uint8_t size) {
    return Operand_t{.type = type, .size = size, .mode = mode, .name_code = code};
}

Operand_t direct(std::uint16_t address, std::uint8_t size, std::uint8_t seg) {
    return Operand_t{.type = OPR_PLAIN, .size = size, .mode = MODE_DIRECT, .seg_pref = seg, .name_code = address};
}

Record_t instr(unsigned code, Operand_t a, Operand_t b) {
    Record_t r;
    r.code = static_cast<std::uint16_t>(code);
    r.instr = {a, b};
    return r;
}

namespace {

// The record's initializer takes the size before the name, the reverse of the parameter order
// here.
Record_t proc_record(unsigned code, std::uint32_t name, std::uint8_t size) {
    Record_t r;
    r.code = static_cast<std::uint16_t>(code);
    r.proc = {size, name};
    return r;
}

// Drops a CR that stands directly before an LF and keeps a lone one. "a\r\nb\n" becomes "a\nb\n"
// with all_crlf false; text without line ends leaves it true.
std::string crlf_to_lf(const std::string& s, bool& all_crlf) {
    std::string out;
    all_crlf = true;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) all_crlf = false;
        out += s[i];
    }
    return out;
}

}  // namespace

Record_t proc_start(std::uint32_t name, std::uint8_t size) { return proc_record(COD_PROCSTART, name, size); }
Record_t proc_end(std::uint32_t name, std::uint8_t size) { return proc_record(COD_PROCEND, name, size); }
Record_t code_end() { return proc_record(COD_CODEND, kUnknownCode, SIZE_DWORD); }

Record_t label(std::uint32_t name, std::uint16_t ref_num, std::uint8_t size) {
    Record_t r;
    r.code = COD_LABEL;
    r.label = {size, name, ref_num};
    return r;
}

Record_t jump(unsigned code, std::uint32_t target_label) {
    return instr(code, named(OPR_LABEL, target_label, MODE_DIRECT, SIZE_WORD));
}

std::vector<Record_t> procedure(std::uint32_t name, const std::vector<Record_t>& body, std::uint8_t size) {
    std::vector<Record_t> v{proc_start(name, size)};
    v.insert(v.end(), body.begin(), body.end());
    v.push_back(proc_end(name, size));
    return v;
}

std::vector<Record_t> overflowing_procedure(std::uint32_t name) {
    std::vector<Record_t> body;
    // The `<=` is what makes one label too many: the numbers run from 0 up to and including
    // kLblTabSize.
    for (std::uint32_t i = 0; i <= trx::kLblTabSize; ++i) body.push_back(label(i, 1));
    return procedure(name, body);
}

TrxResult run_trx(const TempDir& dir, const TrxFiles& files, const std::vector<std::string>& options,
                  const std::vector<std::string>& names, const std::vector<std::string>& env) {
    const std::string base = dir.file("prog");
    std::FILE* cod = std::fopen((base + ".cod").c_str(), "wb");
    for (const auto& r : files.records) write_record(cod, r);
    std::fclose(cod);
    std::FILE* glb = std::fopen((base + ".glb").c_str(), "wb");
    write_glb(glb, files.glb);
    std::fclose(glb);
    // An empty c_head must write no file at all, since a missing C file is a case of its own for
    // trx.
    if (!files.c_head.empty()) {
        std::string head;
        // The head gets CR LF line ends like the rest of the file; a bare LF from here would make
        // the `crlf` result false whatever trx wrote.
        for (char c : files.c_head) head += c == '\n' ? std::string("\r\n") : std::string(1, c);
        write_text(base + ".R", head);
    }

    std::vector<std::string> args{"trx"};
    args.insert(args.end(), options.begin(), options.end());
    // The word "prog" stands for the files written above. Other words become paths in `dir`, and a
    // second one names the C file, which is looked up below.
    for (const auto& n : names) args.push_back(n == "prog" ? base : dir.file(n));
    TrxResult res;
    for (const auto& e : env) {
        // The split is at the first '=', so a value may contain more of them. The variables are
        // set in the test process itself because trx runs inside it.
        const auto eq = e.find('=');
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    testing::internal::CaptureStderr();
    res.status = trx::trx_run(args, false);
    for (const auto& e : env) unsetenv(e.substr(0, e.find('=')).c_str());
    res.err = testing::internal::GetCapturedStderr();
    std::string c_file = base + ".R";
    // Uses trx's own naming function, so the file read is the one it derives from the second name.
    if (names.size() > 1) c_file = trx::C_file_name(dir.file(names[1]));
    // Opening the file first tells a missing one apart: c_text then stays empty and crlf keeps its
    // default of true.
    if (std::FILE* f = std::fopen(c_file.c_str(), "rb")) {
        std::fclose(f);
        res.c_text = crlf_to_lf(read_text(c_file), res.crlf);
    }
    return res;
}

std::string translate(const std::vector<Record_t>& body, const std::vector<std::string>& options,
                      const std::vector<Var_dscr_t>& vars) {
    TempDir dir;
    TrxFiles files;
    files.records = procedure(1, body);
    files.records.push_back(code_end());
    files.glb.procs = {Proc_dscr_t{2, 0, 0}};
    files.glb.vars = vars;
    // Without a head there is no C file beforehand, so the text read back comes from trx alone.
    files.c_head.clear();
    const TrxResult res = run_trx(dir, files, options);
    const std::string banner = "/*======== Code section prepared by KORVEX code restoration utility =======*/\n\n";
    auto at = res.c_text.find(banner);
    // Without the banner the whole text is returned, so a failed comparison shows what was
    // written. The status and standard error of the run are not passed on.
    if (at == std::string::npos) return res.c_text;
    at += banner.size();
    // The declarations stand between the banner and the first function.
    const auto head = res.c_text.find("\n\n/*****", at);
    // The result starts with the two line ends before the function's comment, or right after the
    // banner if no such comment is found.
    return res.c_text.substr(head == std::string::npos ? at : head);
}

std::string run_translator(const std::vector<Record_t>& records) { return run_translator(records, {}); }

std::string run_translator(const std::vector<Record_t>& records, const std::function<void(trx::Trx&)>& setup) {
    TempDir dir;
    const std::string out = dir.file("out.c");
    trx::Trx t;
    t.fp.open(out);
    // The buffer holds the start record at 0, the given records from 1 and the end record at n;
    // three records fill 1 to 3 and put the end at 4. The list must not be empty and must fit the
    // buffer with these two added.
    t.R_buffer[0] = proc_start(1);
    std::size_t n = 1;
    for (const auto& r : records) t.R_buffer[n++] = r;
    t.R_buffer[n] = proc_end(1);
    t.Cur_proc.name = "proc_1";
    t.Cur_proc.size = SIZE_WORD;
    t.Cur_proc.start = &t.R_buffer[1];
    t.Cur_proc.last = &t.R_buffer[n];
    t.Cur_proc.stack_frame = 1;
    t.Cur_proc.arg_list[0] = trx::Prm_t{SIZE_WORD, 0, 0, 4};
    t.Cur_proc.locvars_list[0] = trx::Prm_t{SIZE_WORD, 0, 0, -2};
    t.Level = 1;
    // Runs after the defaults, so it can replace them, and before R_init and the translator.
    if (setup) setup(t);
    testing::internal::CaptureStderr();
    try {
        trx::R_init(t);
        // The first record's code picks the table row. The action gets that record and the closing
        // one, so it can look ahead at the records between. If it gives up with Proc_abort, the
        // text written so far is still returned.
        trx::Instr_row(t, records.at(0).code).action(t, &t.R_buffer[1], &t.R_buffer[n]);
    } catch (const trx::Proc_abort&) {
    }
    testing::internal::GetCapturedStderr();
    // The file must be closed before it is read back, or buffered text could be missing.
    t.fp.close();
    bool crlf = true;
    return crlf_to_lf(read_text(out), crlf);
}

}  // namespace kvtest

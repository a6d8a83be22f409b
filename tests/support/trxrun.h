// Translator test helpers: records built field by field, .COD/.GLB files
// written with the shared writer, trx run in-process on them, and one
// translator called alone on one record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/codfile.h"
#include "support/testutil.h"

namespace trx {
struct Trx;
}

namespace kvtest {

using kv::cod::Operand_t;
using kv::cod::Record_t;

// Operands.
Operand_t reg(std::uint8_t r, std::uint8_t size = kv::cod::SIZE_WORD);
Operand_t imm(std::int32_t value, std::uint8_t size = kv::cod::SIZE_BYTE);
// Indirect memory: [reg1 + reg2 + disp] with an optional segment prefix.
Operand_t mem(std::uint8_t size, std::uint8_t reg1, std::uint8_t reg2 = 0, std::int32_t disp = 0,
              std::uint8_t seg = kv::cod::SEG_NONE);
// A BP slot [bp + disp].
Operand_t bp(std::int32_t disp, std::uint8_t size = kv::cod::SIZE_WORD, std::uint8_t reg2 = 0);
// A named operand (variable, label, procedure, segment) in a mode.
Operand_t named(std::uint8_t type, std::uint32_t code, std::uint8_t mode, std::uint8_t size = kv::cod::SIZE_WORD);
// Direct memory at a plain address.
Operand_t direct(std::uint16_t address, std::uint8_t size, std::uint8_t seg = kv::cod::SEG_NONE);

// Records.
Record_t instr(unsigned code, Operand_t a = {}, Operand_t b = {});
Record_t proc_start(std::uint32_t name, std::uint8_t size = kv::cod::SIZE_WORD);
Record_t proc_end(std::uint32_t name, std::uint8_t size = kv::cod::SIZE_WORD);
Record_t code_end();
Record_t label(std::uint32_t name, std::uint16_t ref_num, std::uint8_t size = 2);
Record_t jump(unsigned code, std::uint32_t target_label);

// start + body + end.
std::vector<Record_t> procedure(std::uint32_t name, const std::vector<Record_t>& body,
                                std::uint8_t size = kv::cod::SIZE_WORD);
// A procedure with one label more than trx's label table holds: its
// translation fails with "Labels table overflow".
std::vector<Record_t> overflowing_procedure(std::uint32_t name);

struct TrxFiles {
    std::vector<Record_t> records;  // the .COD stream (end it with code_end())
    kv::cod::Glb_t glb;             // header counts follow the tables
    std::string c_head = "/* data */\n";  // what prxparse wrote before; empty: no C file
};

struct TrxResult {
    int status = -1;
    std::string c_text;  // the whole C file, line ends as '\n'; empty when missing
    bool crlf = true;    // every line end of the file was CR LF
    std::string err;     // standard error
};

// Writes prog.cod, prog.glb and prog.R in `dir` and runs trx with
// `options` and the words `names` (default: "prog").
// `env` entries ("NAME=value") are set for the run and removed after it.
TrxResult run_trx(const TempDir& dir, const TrxFiles& files, const std::vector<std::string>& options = {},
                  const std::vector<std::string>& names = {"prog"}, const std::vector<std::string>& env = {});

// One procedure (records `body`) through trx; returns the C text from its
// function head on (after the code-section banner and the declarations).
std::string translate(const std::vector<Record_t>& body, const std::vector<std::string>& options = {},
                      const std::vector<kv::cod::Var_dscr_t>& vars = {});

// The table's translator of the first record called alone on it; the
// other records follow it in the procedure. The procedure has a frame:
// [bp+4] is int arg0, [bp-2] int loc0. Returns what the translator wrote.
std::string run_translator(const std::vector<Record_t>& records);
// The same, with the run state prepared by `setup` first (options, the
// register tables, the call-argument stack).
std::string run_translator(const std::vector<Record_t>& records, const std::function<void(trx::Trx&)>& setup);

}  // namespace kvtest

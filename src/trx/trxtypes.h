// Basic types of the translator that every module header needs: the run
// state (defined in trx.h), record pointers into the procedure buffer, and
// the signature of an instruction translator.
#pragma once

#include <array>
#include <cstdint>

#include "common/codfile.h"

namespace trx {

struct Trx;

// A record of the procedure buffer; null means "none". Records are compared
// by their position in the buffer.
using Rec = kv::cod::Record_t*;

// An instruction translator: writes the C text of record `r` (without the
// line start and the closing ";", which the statement loop writes) and
// returns the record at which translation goes on; `e` is the end of the
// block being written.
using Instr_func = Rec (*)(Trx& t, Rec r, Rec e);

constexpr unsigned kParamCount = 30;  // list slots; the last ends the list

// One argument or local: size 1 char, 2 int, 3 long; dim 0 scalar.
struct Prm_t {
    std::uint8_t size = 0;
    std::uint8_t ptr_flag = 0;
    std::uint16_t dim = 0;
    std::int16_t offset = 0;
};
// A list ends at the first element whose size is 0.
using Param_t = std::array<Prm_t, kParamCount>;

// A procedure as the head of the code section declares it, so that a call
// may come before the definition: its name, near or far, its arguments
// (arg_count entries of Trx::Decl_args from args_at, a list's entries up to
// its end: most procedures have a few).
struct Proc_decl_t {
    std::uint32_t name_code = 0;
    std::uint8_t size = 0;  // 2 near, 3 far
    std::uint8_t arg_count = 0;
    std::uint32_t args_at = 0;
};

// Thrown by Internal, Fail and Fail_1 once the failure comment is written:
// the procedure loop catches it and goes on with the next procedure.
struct Proc_abort {};

}  // namespace trx

// .COD files that no prxparse writes: the translator stops with its
// message instead of reading past its tables.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/trxrun.h"

namespace {

using namespace kv::cod;

TEST(BadInput, RegisterCodeBeyondTheRegistersStopsTheRun) {
    // The field has 5 bits; the register codes end at 20 (SP).
    for (const unsigned code : {21u, 28u, 31u}) {
        SCOPED_TRACE(code);
        Record_t mov = kvtest::instr(I_MOV, kvtest::reg(R_AX), kvtest::reg(R_BX));
        mov.instr[1].reg1 = static_cast<std::uint8_t>(code);
        kvtest::TempDir dir;
        kvtest::TrxFiles f;
        f.records = kvtest::procedure(1, {mov});
        f.records.push_back(kvtest::code_end());
        f.glb.procs = {Proc_dscr_t{2, 0, 0}};
        const auto res = kvtest::run_trx(dir, f);
        EXPECT_EQ(res.status, 255);
        EXPECT_NE(res.err.find("FATAL ERROR:Bad record in file \""), std::string::npos) << res.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("prog.R")));
    }
}

}  // namespace

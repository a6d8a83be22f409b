// trx as a user runs it: the command line, the file names, the .GLB check,
// the page layout, the failure of one procedure, the function heads.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/trxrun.h"
#include "trx/trx.h"

namespace {

using namespace kv::cod;
using kvtest::instr;
using kvtest::reg;
using kvtest::TempDir;
using kvtest::TrxFiles;

TrxFiles one_procedure(const std::vector<Record_t>& body) {
    TrxFiles f;
    f.records = kvtest::procedure(1, body);
    f.records.push_back(kvtest::code_end());
    f.glb.procs = {Proc_dscr_t{2, 0, 0}};
    return f;
}

TEST(Driver, NoArgumentsPrintsUsage) {
    testing::internal::CaptureStderr();
    const int status = trx::trx_run({"trx"}, false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err,
              "\nUsage: [path] trx [options] <input_file> [<output_file>]\n-p .......... Include paging\n"
              "-e .......... With interface.\n-d .......... Delete PRXparse results\n"
              "-? .......... Print tracing information\n-a .......... Process function call args\n");
}

TEST(Driver, OptionsWithoutInputEndFatally) {
    testing::internal::CaptureStderr();
    const int status = trx::trx_run({"trx", "-p", "/h"}, false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 255);
    EXPECT_NE(err.find("Unknown command line option \"/h\" ignored"), std::string::npos);
    EXPECT_NE(err.find("FATAL ERROR:Usage: trx [options] <input_file> [<output_file>]"), std::string::npos);
}

TEST(Driver, CodeEndOnlyWritesTheBanner) {
    TempDir dir;
    TrxFiles f;
    f.records = {kvtest::code_end()};
    const auto res = kvtest::run_trx(dir, f);
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(res.c_text,
              "/* data */\n\n\n/*======== Code section prepared by KORVEX code restoration utility =======*/\n\n");
    EXPECT_TRUE(res.crlf);
}

TEST(Driver, BadMagicDeletesTheOutput) {
    TempDir dir;
    TrxFiles f = one_procedure({});
    f.glb.header.magic_number = 0x1234;
    const auto res = kvtest::run_trx(dir, f);
    EXPECT_EQ(res.status, 255);
    EXPECT_NE(res.err.find("FATAL ERROR:Bad magic number in file "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("prog.R")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("prog.cod")));
}

TEST(Driver, FunctionHeadOfAnEmptyProcedure) {
    EXPECT_EQ(kvtest::translate({}),
              "\n\n/****************************************************************************/\n"
              "\t\tnear proc_1()\n"
              "/****************************************************************************/\n"
              "{\n;\n}");
}

}  // namespace

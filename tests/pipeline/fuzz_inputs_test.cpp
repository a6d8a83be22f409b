// The inputs the fuzz targets found worth keeping (tests/fixtures/fuzz/
// prxparse: listing texts; tests/fixtures/fuzz/trx: the .GLB length word,
// the .GLB and the .COD bytes, as fuzz/trx_fuzz.cpp reads them), run the
// way the targets run them. prxparse ends with 0 or 1, and a C file it
// accepted compiles with KORVEX.H; trx ends with 0, 1 or 255, and leaves
// its C file exactly when it succeeded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "prxparse/prxparse.h"
#include "support/testutil.h"
#include "trx/trxmain.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> inputs(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(kvtest::source_path("tests/fixtures/fuzz/" + folder)))
        if (e.is_regular_file()) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FuzzInputs, ListingsForPrxparse) {
    const auto files = inputs("prxparse");
    ASSERT_FALSE(files.empty());
    const std::string gxx = kvtest::tool_path("KV_GXX");
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        kvtest::TempDir dir;
        kvtest::write_file(dir.file("t.ASM"), kvtest::read_file(f));
        std::string message;
        const int status = prx::prx_run({"prxparse", dir.file("t"), dir.file("t.r")}, true, &message);
        ASSERT_TRUE(status == 0 || status == 1) << status;
        if (status != 0 || gxx.empty()) continue;
        const kvtest::RunResult cc = kvtest::run(
            gxx, {"-std=c++17", "-fsyntax-only", "-x", "c++", "-I", kvtest::source_path("include"), dir.file("t.r")});
        EXPECT_EQ(cc.status, 0) << cc.err;
    }
}

TEST(FuzzInputs, IntermediateFilesForTrx) {
    const auto files = inputs("trx");
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        const kvtest::Bytes in = kvtest::read_file(f);
        ASSERT_GE(in.size(), 2u);
        const unsigned word = in[0] | in[1] << 8;
        const std::size_t glb_len = std::min<std::size_t>(word & 0x7FFF, in.size() - 2);
        kvtest::TempDir dir;
        kvtest::write_file(dir.file("t.glb"), kvtest::Bytes(in.begin() + 2, in.begin() + 2 + static_cast<long>(glb_len)));
        kvtest::write_file(dir.file("t.cod"), kvtest::Bytes(in.begin() + 2 + static_cast<long>(glb_len), in.end()));
        kvtest::write_text(dir.file("t.r"), "/* data */\r\n");
        const int status = (word & 0x8000) ? trx::trx_run({"trx", "-a", dir.file("t")}) : trx::trx_run({"trx", dir.file("t")});
        ASSERT_TRUE(status == 0 || status == 1 || status == 255) << status;
        EXPECT_EQ(fs::exists(dir.file("t.r")), status == 0);
    }
}

}  // namespace

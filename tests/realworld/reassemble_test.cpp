// Every listing re-assembles to the program it came from: the bundled
// examples (as they are and packed), the assembler fixtures and the real DOS
// programs under KV_DOS_PROGRAMS go through dsx -a and the assembler named
// by KV_MASM, and the new load image must have the original's size (a
// packed program's: its unpacked image's). The share of equal bytes is
// reported for each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dsx/exepack.h"
#include "realworld/reassembly.h"
#include "support/exepacker.h"

namespace {

namespace fs = std::filesystem;
using kvtest::TempDir;

// The image a packed program's listing must re-assemble to: the one its
// stub unpacks (as the loader unpacks it); empty for a program not packed.
kvtest::Bytes unpacked_image(const kvtest::Bytes& file) {
    const kvtest::Bytes image = kvtest::load_image(file);
    if (image.size() == file.size()) return {};  // a COM
    const auto cs = static_cast<std::uint16_t>(file[22] | (file[23] << 8));
    dsx::Unpacked u;
    const auto room = dsx::kSpaceSize - dsx::kFirstAllocPara * 16u;
    if (dsx::exepack_unpack(image, cs, room, u) != dsx::ExepackResult::Unpacked) return {};
    return u.image;
}

bool is_program(const fs::path& p) {
    std::string ext = p.extension().string();
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext == ".COM" || ext == ".EXE";
}

// Programs whose listings do not re-assemble to their size yet, with what
// is still wrong: they are reported, not failed, until dsx handles them.
// None at present: every program re-assembles to its size.
const std::map<std::string, std::string> kKnownFaults = {};

// One row of the report, and the failures of a program that does not
// re-assemble to its size.
void check(const std::string& name, const std::string& program, const kvtest::Bytes* image = nullptr) {
    TempDir dir;
    const auto r = kvtest::reassemble(program, dir, image);
    std::printf("%-24s dsx %d/%d  assembles %-3s  same size %-3s  %5.1f%% equal bytes\n", name.c_str(), r.asm_status,
                r.lst_status, r.assembled ? "yes" : "no", r.same_size ? "yes" : "no", 100 * r.equal);
    std::fflush(stdout);
    if (const auto f = kKnownFaults.find(name); f != kKnownFaults.end() && !(r.assembled && r.same_size)) {
        std::printf("%-24s known fault: %s\n", "", f->second.c_str());
        return;
    }
    SCOPED_TRACE(name);
    EXPECT_EQ(r.asm_status, 0) << r.log;
    EXPECT_EQ(r.lst_status, 0) << r.log;
    EXPECT_TRUE(r.assembled) << r.log.substr(0, 4000);
    EXPECT_TRUE(r.same_size) << r.log;
}

TEST(Reassembly, DosPrograms) {
    if (kvtest::masm_path().empty()) GTEST_SKIP() << "KV_MASM not set: no assembler to re-assemble with";
    const char* root = std::getenv("KV_DOS_PROGRAMS");
    if (!root || !*root || !fs::is_directory(root)) GTEST_SKIP() << "KV_DOS_PROGRAMS not set: no real DOS programs";
    std::vector<fs::path> programs;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && is_program(e.path())) programs.push_back(e.path());
    std::sort(programs.begin(), programs.end());
    ASSERT_FALSE(programs.empty()) << root;
    for (const auto& p : programs) {
        const std::string name = fs::relative(p, root).string();
        const kvtest::Bytes unpacked = unpacked_image(kvtest::read_file(p.string()));
        check(name, p.string(), unpacked.empty() ? nullptr : &unpacked);
    }
}

TEST(Reassembly, BundledExamples) {
    if (kvtest::masm_path().empty()) GTEST_SKIP() << "KV_MASM not set: no assembler to re-assemble with";
    for (const auto& e : fs::directory_iterator(kvtest::source_path("examples")))
        if (is_program(e.path())) check("examples/" + e.path().filename().string(), e.path().string());
}

// The bundled EXE examples packed by the tests' packer: the listing of the
// packed file re-assembles to the original image (padded to paragraphs, as
// the stub unpacks it).
TEST(Reassembly, PackedExamples) {
    if (kvtest::masm_path().empty()) GTEST_SKIP() << "KV_MASM not set: no assembler to re-assemble with";
    for (const auto& e : fs::directory_iterator(kvtest::source_path("examples"))) {
        if (e.path().extension() != ".exe") continue;
        const kvtest::Bytes original = kvtest::read_file(e.path().string());
        const kvtest::Bytes image = kvtest::padded_to_paragraph(kvtest::parse_mz(original)).image;
        TempDir dir;
        const std::string packed = dir.file("packed.exe");
        kvtest::write_file(packed, kvtest::exepack_pack(original));
        check("packed examples/" + e.path().filename().string(), packed, &image);
    }
}

// The assembler fixtures of tests/fixtures, built by fasm (an MZ program) or
// nasm (a COM).
TEST(Reassembly, AssemblerFixtures) {
    if (kvtest::masm_path().empty()) GTEST_SKIP() << "KV_MASM not set: no assembler to re-assemble with";
    for (const auto& e : fs::directory_iterator(kvtest::source_path("tests/fixtures"))) {
        if (e.path().extension() != ".asm") continue;
        const std::string source = kvtest::read_text(e.path().string());
        const bool mz = source.find("format MZ") != std::string::npos;
        const char* tool = mz ? "KV_FASM" : "KV_NASM";
        if (kvtest::tool_path(tool).empty()) GTEST_SKIP() << tool << " not available";
        TempDir dir;
        const std::string out = dir.file(e.path().stem().string() + (mz ? ".exe" : ".com"));
        ASSERT_TRUE(kvtest::assemble(tool, source, out)) << e.path();
        check("fixtures/" + e.path().filename().string(), out);
    }
}

}  // namespace

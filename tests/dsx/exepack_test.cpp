// EXEPACK-packed programs: dsx lists the program the stub would unpack, the
// same listing as the unpacked original's but for the head line; corrupt
// packed files end with the stub's message; -k lists the file as it is.
// Also the tables that grow for large programs, and the inputs the
// unpacker's fuzz target kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "dsx/dsxtest.h"
#include "dsx/exepack.h"
#include "support/exepacker.h"

namespace {

using kvtest::Bytes;
using kvtest::MzImage;
using kvtest::TempDir;
using Lines = std::vector<std::string>;

Lines lines_of(const std::string& text) {
    Lines out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// The listing of `file` (saved as prog.exe) in one format, status checked.
std::string list(const TempDir& dir, const Bytes& file, bool asm_format, const std::vector<std::string>& extra = {}) {
    kvtest::write_file(dir.file("prog.exe"), file);
    std::vector<std::string> args = extra;
    if (asm_format) args.push_back("-a");
    args.insert(args.end(), {"-o", dir.file("out"), dir.file("prog.exe")});
    const auto r = kvtest::run_dsx(args);
    EXPECT_EQ(r.status, 0) << r.err << kv::con_row_text(23, 2, 76);
    return kvtest::read_text(dir.file("out"));
}

// The line that carries "PAGE    60,132": the head line.
std::size_t head_index(const Lines& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("PAGE    60,132") != std::string::npos) return i;
    return lines.size();
}

std::string note(std::size_t packed, std::size_t unpacked) {
    return "; EXEPACK-packed program, unpacked from " + std::to_string(packed) + " to " + std::to_string(unpacked) +
           " bytes";
}

std::size_t image_len(const Bytes& file) { return kvtest::parse_mz(file).image.size(); }

// A program of more than 64 KB whose far jump lands beyond the first 64 KB,
// through a relocated word there: relocations in two frames, zero runs
// longer than one command's count.
Bytes large_program() {
    MzImage mz;
    mz.image = Bytes(0x11020, 0);
    const Bytes entry = kvtest::hex("EA 00 00 00 10 90 90 90");  // jmp far 1000:0000
    std::copy(entry.begin(), entry.end(), mz.image.begin());
    const Bytes far_code = kvtest::hex("B8 34 12 8E D8 A1 10 00 B8 00 4C CD 21 90 90 90 00 00 FF FF");
    std::copy(far_code.begin(), far_code.end(), mz.image.begin() + 0x10000);
    mz.image[0x10010] = 0x00, mz.image[0x10011] = 0x10;  // a word holding segment 1000h
    mz.relocs = {{3, 0}, {0x10, 0x1000}};
    mz.minpara = 0x10;
    return kvtest::build_mz(mz);
}

struct Fixture {
    const char* name;
    std::function<Bytes()> file;
};

const Fixture kFixtures[] = {
    {"menu", [] { return kvtest::read_file(kvtest::source_path("examples/menu.exe")); }},
    {"multiseg", [] { return kvtest::read_file(kvtest::source_path("examples/multiseg.exe")); }},
    {"large", large_program},
};

const struct {
    const char* name;
    kvtest::PackOptions opt;
} kForms[] = {
    {"18-byte header", {}},
    {"16-byte header", {true, 0}},
    {"skip length 3", {false, 2}},
};

class DsxExepack : public testing::Test {
protected:
    void SetUp() override { ::setenv("SOURCE_DATE_EPOCH", "631152000", 1); }
    void TearDown() override { ::unsetenv("SOURCE_DATE_EPOCH"); }
};

TEST_F(DsxExepack, PackedFixtureListsAsItsUnpackedOriginal) {
    for (const auto& fx : kFixtures) {
        const Bytes original = fx.file();
        const Bytes reference = kvtest::build_mz(kvtest::padded_to_paragraph(kvtest::parse_mz(original)));
        for (const auto& form : kForms) {
            const Bytes packed = kvtest::exepack_pack(original, form.opt);
            for (bool asm_format : {true, false}) {
                SCOPED_TRACE(std::string(fx.name) + ", " + form.name + (asm_format ? ", .ASM" : ", .LST"));
                TempDir dir;
                Lines want = lines_of(list(dir, reference, asm_format));
                Lines got = lines_of(list(dir, packed, asm_format));
                ASSERT_EQ(got.size(), want.size());
                const std::size_t head = head_index(got);
                ASSERT_LT(head, got.size());
                EXPECT_TRUE(got[head].starts_with(want[head])) << got[head];
                EXPECT_TRUE(got[head].ends_with(note(image_len(packed), image_len(reference)))) << got[head];
                got.erase(got.begin() + static_cast<std::ptrdiff_t>(head));
                want.erase(want.begin() + static_cast<std::ptrdiff_t>(head));
                EXPECT_EQ(got, want);
            }
        }
    }
}

TEST_F(DsxExepack, KeepOptionListsTheFileAsItIs) {
    TempDir dir;
    const Bytes packed = kvtest::exepack_pack(kvtest::read_file(kvtest::source_path("examples/multiseg.exe")));
    const std::string kept = list(dir, packed, true, {"-k"});
    EXPECT_EQ(kept.find("EXEPACK-packed"), std::string::npos);
    EXPECT_NE(kept.find("'Packed file is corrupt'"), std::string::npos);
    EXPECT_NE(list(dir, packed, true).find(note(image_len(packed), 96)), std::string::npos);
}

// A small program packed: a fill, a copy and a fill, the lowest (the last
// command) at the image's start. Its load image starts at file offset 32.
Bytes small() {
    MzImage mz;
    mz.image = Bytes(16, 0);
    for (std::uint8_t b : kvtest::hex("B8 00 4C CD 21")) mz.image.push_back(b);
    mz.image.resize(48, 0x90);
    mz.ip = 16;
    mz.relocs = {{17, 0}};
    return kvtest::exepack_pack(kvtest::build_mz(mz));
}

std::size_t header_at(const Bytes& packed) { return 32 + 16u * kvtest::parse_mz(packed).cs; }

void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

// The offset of the first relocation count, after the stub's message.
std::size_t table_at(const Bytes& packed) {
    const std::string text(packed.begin(), packed.end());
    return text.find("Packed file is corrupt") + 22;
}

TEST_F(DsxExepack, CorruptPackedFiles) {
    const struct {
        const char* name;
        std::function<void(Bytes&)> edit;
    } cases[] = {
        {"packed size past the end of the file", [](Bytes& b) { put16(b, header_at(b) + 6, 0x4000); }},
        {"packed size ending inside the message", [](Bytes& b) { put16(b, header_at(b) + 6, 20); }},
        {"skip length 0", [](Bytes& b) { put16(b, header_at(b) + 14, 0); }},
        {"skip length below the image", [](Bytes& b) { put16(b, header_at(b) + 14, 0x100); }},
        {"unpacked length beyond real-mode memory", [](Bytes& b) { put16(b, header_at(b) + 12, 0xFFFF); }},
        {"unpacked length 0", [](Bytes& b) { put16(b, header_at(b) + 12, 0); }},
        // The unpacked length one paragraph: the commands write below its start.
        {"fill or copy count past the output's start", [](Bytes& b) { put16(b, header_at(b) + 12, 1); }},
        {"copy count past the input's start", [](Bytes& b) {
             // The top command of the packed data, just below the 0FFh filler.
             std::size_t at = header_at(b);
             while (b[at - 1] == 0xFF) --at;
             b[at - 1] = 0xB2;
             put16(b, at - 3, 0xFFF0);
         }},
        {"unknown command", [](Bytes& b) {
             std::size_t at = header_at(b);
             while (b[at - 1] == 0xFF) --at;
             b[at - 1] = 0xB4;
         }},
        {"no last command", [](Bytes& b) {
             for (std::size_t at = 32; at < header_at(b); ++at)
                 if ((b[at] & 0xFC) == 0xB0) b[at] &= 0xFE;
         }},
        {"relocation count past the table", [](Bytes& b) { put16(b, table_at(b), 0x7FFF); }},
        {"file ending inside its last page, in the relocation table", [](Bytes& b) { b.resize(table_at(b) + 10); }},
        {"relocation table past the end of the file", [](Bytes& b) {
             b.resize(table_at(b) + 10);
             put16(b, 2, static_cast<std::uint16_t>(b.size() % 512));
             put16(b, 4, static_cast<std::uint16_t>((b.size() + 511) / 512));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Bytes b = small();
        c.edit(b);
        kvtest::write_file(dir.file("prog.exe"), b);
        const auto r = kvtest::run_dsx({"-o", dir.file("out"), dir.file("prog.exe")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(kv::con_row_text(23, 2, 76).find("FATAL ERROR: Packed file is corrupt"), 0u)
            << kv::con_row_text(23, 2, 76);
    }
}

TEST_F(DsxExepack, NotPackedWithoutHeaderAndMessage) {
    const struct {
        const char* name;
        std::function<void(Bytes&)> edit;
    } cases[] = {
        {"signature without the stub's message", [](Bytes& b) { b[table_at(b) - 1] = '!'; }},
        {"message without the signature", [](Bytes& b) { b[header_at(b) + 16] = 'X'; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Bytes b = small();
        c.edit(b);
        const std::string text = list(dir, b, true);
        EXPECT_EQ(text.find("EXEPACK-packed"), std::string::npos);
    }
}

// The shared packed program, when the real programs are at hand.
TEST_F(DsxExepack, RealPackedProgramIsListedWhole) {
    const char* dir_env = std::getenv("KV_DOS_PROGRAMS");
    if (!dir_env || !*dir_env) GTEST_SKIP() << "KV_DOS_PROGRAMS not set: the real DOS programs are not tested";
    TempDir dir;
    const Bytes packed = kvtest::read_file(std::string(dir_env) + "/v4.0/EXEPACK.EXE");
    const std::string text = list(dir, packed, true);
    EXPECT_NE(text.find(note(14291, 14800)), std::string::npos);
    // The program's own texts, which the packed file holds only compressed.
    EXPECT_NE(text.find("floating point not loaded"), std::string::npos);
    EXPECT_GT(lines_of(text).size(), 5000u);
}

}  // namespace

namespace {

// More labels, procedures and segments than the options' figures: the
// tables grow, and the program is listed whole.
TEST(DsxTables, GrowPastTheirFigures) {
    constexpr unsigned kJumps = 7000, kCalls = 4200, kSegs = 5600;
    MzImage mz;
    for (unsigned i = 0; i < kJumps; ++i) mz.image.insert(mz.image.end(), {0xEB, 0x00});        // jmp $+2
    for (unsigned i = 0; i < kCalls; ++i) mz.image.insert(mz.image.end(), {0xE8, 0x00, 0x00});  // call $+3
    for (std::uint8_t b : kvtest::hex("B8 00 4C CD 21")) mz.image.push_back(b);
    // Words naming segments above the image, one relocation each.
    for (unsigned i = 0; i < kSegs; ++i) {
        mz.relocs.emplace_back(static_cast<std::uint16_t>(mz.image.size()), 0);
        mz.image.push_back(static_cast<std::uint8_t>(i));
        mz.image.push_back(static_cast<std::uint8_t>(0x10 + (i >> 8)));
    }
    TempDir dir;
    kvtest::write_file(dir.file("big.exe"), kvtest::build_mz(mz));
    const auto r = kvtest::run_dsx({"-a", "-l100", "-o", dir.file("big.asm"), dir.file("big.exe")});
    ASSERT_EQ(r.status, 0) << kv::con_row_text(23, 2, 76);
    const std::string text = kvtest::read_text(dir.file("big.asm"));
    for (const std::string& name : {"loc_" + std::to_string(kJumps), "proc_" + std::to_string(kCalls),
                                   "SEG_" + std::to_string(kSegs + 1)})
        EXPECT_NE(text.find("\n" + name), std::string::npos) << name;
}

}  // namespace

namespace {

// The inputs the unpacker's fuzz target kept (tests/fixtures/fuzz/exepack:
// CS, then a load image), each made into an MZ file with that CS: dsx ends
// with the stub's message exactly where the unpacker finds the data corrupt,
// and an unpacked program's listing says it was unpacked.
TEST(DsxExepackFuzz, KeptInputs) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (const auto& e : fs::directory_iterator(kvtest::source_path("tests/fixtures/fuzz/exepack")))
        inputs.push_back(e.path());
    ASSERT_FALSE(inputs.empty());
    for (const auto& path : inputs) {
        SCOPED_TRACE(path.filename().string());
        const Bytes data = kvtest::read_file(path.string());
        if (data.size() < 2) continue;
        MzImage mz;
        mz.cs = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
        mz.image.assign(data.begin() + 2, data.end());
        if (mz.image.empty()) mz.image.push_back(0x90);
        dsx::Unpacked u;
        const auto result = dsx::exepack_unpack(mz.image, mz.cs, dsx::kSpaceSize - dsx::kFirstAllocPara * 16u, u);
        TempDir dir;
        kvtest::write_file(dir.file("f.exe"), kvtest::build_mz(mz));
        const auto r = kvtest::run_dsx({"-a", "-o", dir.file("f.asm"), dir.file("f.exe")});
        const std::string message = kv::con_row_text(23, 2, 76);
        if (result == dsx::ExepackResult::Corrupt) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(message.find("FATAL ERROR: Packed file is corrupt"), 0u) << message;
            continue;
        }
        ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status;
        EXPECT_EQ(message.find("Packed file is corrupt"), std::string::npos) << message;
        if (r.status == 0) {
            EXPECT_EQ(kvtest::read_text(dir.file("f.asm")).find("EXEPACK-packed") != std::string::npos,
                      result == dsx::ExepackResult::Unpacked);
        }
    }
}

}  // namespace

// Executables built to confuse: every one ends with status 0 or with a
// message and status 1, within a bounded time and without a sanitizer
// report, in both listing formats.
#include <gtest/gtest.h>

#include <functional>

#include "support/testutil.h"

namespace {

using kvtest::Bytes;
using kvtest::MzImage;

struct HostileCase {
    const char* name;
    std::function<Bytes()> file;
    int status;
    const char* message;  // what standard error starts with ("" for nothing)
};

// Starts from a small well-formed program, 63 NOPs and a RET at offset 63, so each case differs
// from it only in what its edit changes. The edit runs before the file is built; a header field
// that must contradict the file is patched into the finished bytes with put16 instead.
Bytes mz(std::function<void(MzImage&)> edit) {
    MzImage m;
    m.image = Bytes(64, 0x90);
    m.image.back() = 0xC3;
    edit(m);
    return kvtest::build_mz(m);
}

// Stores low byte first, as MZ header words are: 0x400 becomes 00 04. The index is unchecked, so
// at + 1 must lie inside b.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::vector<HostileCase> cases() {
    return {
        {"more relocations than the file holds", [] {
             Bytes b = mz([](MzImage&) {});
             // Offset 6 is the relocation count; 100 entries of 4 bytes would run to offset 428.
             put16(b, 6, 100);  // resize: 100 entries from offset 28 on
             return b;
         }, 1, "INTERNAL ERROR: Error reading relocation table ("},
        {"relocations outside the image", [] {
             // Pairs are offset, then segment: the first is 5000:FFFF, linear 0x5FFFF, far past
             // the 64-byte image.
             return mz([](MzImage& m) { m.relocs = {{0xFFFF, 0x5000}, {0xFFFF, 0xFFFF}, {0, 0xF000}}; });
         }, 0, ""},
        {"header size beyond the file", [] {
             Bytes b = mz([](MzImage&) {});
             // Offset 8 counts 16-byte paragraphs, so the header claims 16384 bytes.
             put16(b, 8, 0x400);
             return b;
         }, 1, "INTERNAL ERROR: Can't read header"},
        {"header claiming 0 pages", [] {
             Bytes b = mz([](MzImage&) {});
             put16(b, 4, 0);
             return b;
         }, 1, "INTERNAL ERROR: Can't read header"},
        {"cs:ip outside the image", [] { return mz([](MzImage& m) { m.cs = 0x8000, m.ip = 0xFFF0; }); }, 0, ""},
        {"ss:sp outside the image", [] { return mz([](MzImage& m) { m.ss = 0xF000, m.sp = 0xFFFE; }); }, 0, ""},
        {"minpara and maxpara beyond the address space", [] {
             // The relocated word is the two NOPs at the image's start, so it names segment 9090h
             // before relocation.
             return mz([](MzImage& m) { m.minpara = 0xFFFF, m.maxpara = 0xFFFF; m.relocs = {{0, 0}}; });
         }, 0, ""},
        {"overlapping segments", [] {
             return mz([](MzImage& m) {
                 m.image[0] = 0x01, m.image[1] = 0x00;  // segment +1 paragraph
                 m.image[2] = 0x02, m.image[3] = 0x00;  // +2
                 // The third entry is linear 0x22, a word of NOPs still inside the image.
                 m.relocs = {{0, 0}, {2, 0}, {0x12, 1}};
             });
         }, 0, ""},
        {"entry point on the last byte", [] { return mz([](MzImage& m) { m.ip = 63; }); }, 0, ""},
        {"entry point on a far call to FFFF:FFFF",
         [] { return kvtest::read_file(kvtest::source_path("tests/fixtures/fuzz/far-call-to-end-marker.bin")); },
         0, ""},
    };
}

TEST(DsxHostile, HeadersAndImages) {
    for (const auto& c : cases()) {
        kvtest::TempDir dir;
        const std::string in = dir.file("h.exe");
        kvtest::write_file(in, c.file());
        for (const char* format : {"-a", "-t"}) {
            SCOPED_TRACE(std::string(c.name) + " " + format);
            // On expiry timeout exits with 124, which matches neither expected status, so a hang
            // fails the case.
            const auto r = kvtest::run("timeout", {"60", kvtest::program_path("dsx"), format, "-o", dir.file("o"), in});
            EXPECT_EQ(r.status, c.status) << r.err;
            EXPECT_TRUE(r.err.starts_with(c.message)) << r.err;
            // The undefined behaviour sanitizer can report and let the program go on, leaving the
            // status as expected; only the text shows it.
            EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        }
    }
}

}  // namespace

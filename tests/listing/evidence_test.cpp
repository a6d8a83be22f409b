// What a reader must be able to trust in a listing: code only where the
// program runs code, messages as whole strings, names where the program
// uses addresses. Each case is a small COM program of ours (nasm) and the
// fragments of its .ASM listing that must and must not appear.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dsx/dsxtest.h"
#include "listing/listing_check.h"

namespace {

using kvtest::TempDir;

struct EvidenceCase {
    const char* name;
    const char* source;                // nasm, assembled as a flat COM
    std::vector<std::string> present;  // fragments of the .ASM listing
    std::vector<std::string> absent;
};

std::vector<EvidenceCase> cases() {
    return {
        // Decoding on after the exit, the first pass reads "r$" of
        // "No paper$" as jb $+24h into "Incorrect DOS version"; nothing that
        // the listing shows as code reaches there, so every message is one
        // string and the zero buffer one dup line.
        {"no code invented from text",
         "org 100h\n"
         "start: mov dx, msg\n mov ah, 9\n int 21h\n mov ax, 4C00h\n int 21h\n"
         "msg: db 'Bad call format$Seek$Non-DOS disk$Sector not found$No paper$Write fault$'\n"
         " db 'Read fault$Disk$Incorrect DOS version', 0Dh, 0Ah, '$'\n"
         "buf: times 40 db 0\n",
         {"db\t'No paper$'", "db\t'Read fault$'", "db\t'Incorrect DOS version'", "db\t40 dup (0)"},
         {"loc_", "\tje\t", "inc\tSP", "add\tByte Ptr [BX+SI],AL"}},
    };
}

std::string asm_listing(const std::string& com, const TempDir& dir) {
    const std::string out = dir.file("out.ASM");
    const auto r = kvtest::run_dsx({"-a", "-o", out, com});
    EXPECT_EQ(r.status, 0) << r.err;
    return kvtest::read_text(out);
}

TEST(Evidence, ListingsShowWhatTheProgramDoes) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string com = dir.file("t.com");
        if (!kvtest::assemble("KV_NASM", c.source, com)) GTEST_SKIP() << "KV_NASM not available";
        const std::string text = asm_listing(com, dir);
        for (const auto& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
        for (const auto& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
        const auto problems = kvtest::asm_listing_problems(text);
        EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems) << "\n" << text;
    }
}

}  // namespace

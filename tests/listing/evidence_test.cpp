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
        // A banner that nothing addresses is written without a name; the
        // messages of a table are named by its words, the one passed in DX
        // by the immediate.
        {"names only where something names them",
         "org 100h\n"
         "start: jmp go\nbanner: db 'Vers 1.50'\n"
         "go: mov bx, 2\n mov dx, [bx+tab]\n mov ah, 9\n int 21h\n"
         " mov dx, bye\n call print\n mov ax, 4C00h\n int 21h\n"
         "print: mov ah, 9\n int 21h\n ret\n"
         "tab: dw m1, m2, m3\nm1: db 'Write protect$'\nm2: db 'Bad unit$'\nm3: db 'Not ready$'\nbye: db 'Bye$'\n",
         {"\t\tdb\t'Vers 1.50'", "\tdw\tvar1_12c, var1_13a, var1_143", "var1_12c\tdb\t'Write protect$'",
          "var1_13a\tdb\t'Bad unit$'", "var1_143\tdb\t'Not ready$'", "mov\tDX,offset var1_14d", "var1_14d\tdb\t'Bye$'"},
         {"var1_102"}},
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

// What register tracking puts into the listing: the assumption lines of a
// segment and the assumption block after an instruction that changes one,
// the end of a run of code at a certain DOS program end, and the handler
// procedure of a "set interrupt vector" call. Small programs assembled at
// test time, run through dsx, and the lines a user sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dsx/dsxtest.h"
#include "listing/listing_check.h"

namespace {

using kvtest::TempDir;

struct Program {
    const char* name;
    const char* tool;  // KV_NASM (COM) or KV_FASM (EXE)
    const char* source;
    std::vector<std::string> present;  // fragments of the ".ASM" listing
    std::vector<std::string> absent;
};

// The block written after an instruction that changed the assumption of a
// segment register.
std::string block(const std::string& assumption) {
    return "\r\n\r\n;" + std::string(79, '\xDF') + "\r\n\t\tassume  " + assumption + "\r\n;" +
           std::string(79, '\xDC') + "\r\n\r\n";
}

std::vector<Program> programs() {
    return {
        {"DS from a relocated word", "KV_FASM",
         "format MZ\nentry code:start\nstack 100h\nsegment code\n"
         "start: mov ax, dat\n mov ds, ax\n mov ax, 4C00h\n int 21h\n"
         "segment dat\n db 'text'\n",
         {"\t\tassume  CS:CODE_SEG_1, DS:nothing, SS:STACK_SEG_3, ES:nothing\r\n",
          "\t\tmov\tDS,AX" + block("DS:DATA_SEG_2"), "DATA_SEG_2\tsegment para public\r\n"},
         {"\tSEG_2"}},
        {"ES from a relocated word", "KV_FASM",
         "format MZ\nentry code:start\nstack 100h\nsegment code\n"
         "start: mov ax, dat\n mov es, ax\n mov ax, 4C00h\n int 21h\n"
         "segment dat\n db 'text'\n",
         {"\t\tmov\tES,AX" + block("ES:SEG_2"), "SEG_2\t\tsegment para public\r\n"},
         {"DATA_SEG_2"}},
        // DS from memory is uncertain: "nothing" after a segment, and no
        // block at all while DS is "nothing" already.
        {"DS from memory", "KV_FASM",
         "format MZ\nentry code:start\nstack 100h\nsegment code\n"
         "start: mov ds, [cs:0]\n mov ax, dat\n mov ds, ax\n mov ds, [cs:0]\n mov ax, 4C00h\n int 21h\n"
         "segment dat\n db 'text'\n",
         {"\t\tmov\tAX,DATA_SEG_2\r\n\t\tmov\tDS,AX" + block("DS:DATA_SEG_2"), block("DS:nothing")},
         {"\r\n\r\n\t\tmov\tAX,DATA_SEG_2"}},
        {"push cs, pop ds", "KV_FASM",
         "format MZ\nentry code:start\nstack 100h\nsegment code\n"
         "start: push cs\n pop ds\n mov ax, 4C00h\n int 21h\n",
         {"\t\tpop\tDS" + block("DS:CODE_SEG_1")},
         {"DATA_SEG_1"}},
        // A COM program: all four registers hold its segment.
        {"INT 21h with AH 4Ch certain", "KV_NASM",
         "org 100h\n mov ah, 4Ch\n int 21h\n nop\n nop\n ret\n",
         {"\t\tassume  CS:CODE_SEG_1, DS:CODE_SEG_1, SS:CODE_SEG_1, ES:CODE_SEG_1\r\n",
          "\t\tint\t21h\t\t\t; DOS func ( ah ) = 4Ch\r\n\t\t\t\t\t\t; Terminate process\r\n"
          "\t\t\t\t\t\t;\x18" "AL-ret code\r\nproc_start\tendp\r\n",
          "\t\tdb\t90h"},
         {"\tnop", "\tretn"}},
        {"INT 21h with AH 4Ch uncertain", "KV_NASM",
         "org 100h\n mov ah, [val]\n int 21h\n nop\n ret\nval: db 4Ch\n",
         {"\t\tint\t21h\r\n\t\tnop", "\t\tretn\r\n"},
         {}},
        {"INT 21h with AH 25h", "KV_NASM",
         "org 100h\n mov ax, 2509h\n mov dx, handler\n int 21h\n mov ax, 4C00h\n int 21h\n"
         "handler: iret\n",
         {"proc_1\t\tproc\t", "\t\tiret\r\nproc_1\t\tendp\r\n"},
         {"0CFh"}},
    };
}

TEST(EvalListing, AssumptionsAndFlowInTheListing) {
    for (const auto& p : programs()) {
        SCOPED_TRACE(p.name);
        TempDir dir;
        const std::string prog = dir.file(std::string("t.") + (std::string(p.tool) == "KV_NASM" ? "com" : "exe"));
        if (!kvtest::assemble(p.tool, p.source, prog)) GTEST_SKIP() << p.tool << " not available";
        const std::string out = dir.file("t.asm");
        ::setenv("SOURCE_DATE_EPOCH", "631152000", 1);
        const auto r = kvtest::run_dsx({"-a", "-o", out, prog});
        ::unsetenv("SOURCE_DATE_EPOCH");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = kvtest::read_text(out);
        for (const auto& s : p.present) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        for (const auto& s : p.absent) EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
        const auto problems = kvtest::asm_listing_problems(text);
        EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems) << "\n" << text;
    }
}

}  // namespace

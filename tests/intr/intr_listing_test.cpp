// What the interrupt annotation, the jump tables and the sure-constant
// detection put into the listing: the comment lines of DOS and BIOS calls,
// the variables, procedures and labels their register conventions define,
// code found only through a table of addresses, and numbers that are not
// written as offsets although a variable lies at their value.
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
    std::string source;
    std::vector<std::string> present;  // fragments of the ".ASM" listing
    std::vector<std::string> absent;
};

// The comment field of the lines after an instruction's first.
const std::string kMore = "\r\n\t\t\t\t\t\t";
const std::string kUp = "\x18", kDown = "\x19";

std::string run_listing(const Program& p) {
    TempDir dir;
    const bool com = std::string(p.tool) == "KV_NASM";
    const std::string prog = dir.file(com ? "t.com" : "t.exe");
    if (!kvtest::assemble(p.tool, p.source, prog)) return {};
    const std::string out = dir.file("t.asm");
    ::setenv("SOURCE_DATE_EPOCH", "631152000", 1);
    const auto r = kvtest::run_dsx({"-a", "-o", out, prog});
    ::unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(r.status, 0) << r.err;
    return kvtest::read_text(out);
}

void check(const std::vector<Program>& programs) {
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        const std::string text = run_listing(p);
        if (text.empty()) GTEST_SKIP() << p.tool << " not available";
        for (const auto& s : p.present) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        for (const auto& s : p.absent) EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
        const auto problems = kvtest::asm_listing_problems(text);
        EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems) << "\n" << text;
    }
}

// COM programs: DS and ES hold the program's one segment.
std::vector<Program> interrupt_programs() {
    return {
        // AH comes from MOV AX,0900h: the MOV is a sure constant, so 900h
        // stays a number although a variable lies there (the same value in
        // CX, which no service reads, is written as an offset).
        {"display string", "KV_NASM",
         "org 100h\n mov ax, 0900h\n mov dx, msg\n int 21h\n mov cx, 0900h\n mov [900h], al\n"
         " mov ax, 4C00h\n int 21h\nmsg: db 'Hello$'\n times 900h-($-$$) db 0\n",
         {"\t\tmov\tAX,900h\r\n\t\tmov\tDX,offset var1_113\r\n\t\tint\t21h\t\t\t; DOS func ( ah ) = 9" + kMore +
              "; Display string" + kMore + ";" + kUp + "DS:DX-output string\r\n",
          "\t\tmov\tCX,offset var1_900\r\n", "var1_113\tdb\t'Hello$'"},
         {}},
        // Writing names what is written, not what is read.
        {"write to a handle", "KV_NASM",
         "org 100h\n mov ah, 40h\n mov bx, 1\n mov cx, 5\n mov dx, msg\n int 21h\n mov ax, 4C00h\n int 21h\n"
         "msg: db 'Hello'\n",
         {"; Write to file or device" + kMore + ";" + kUp + "BX-file handle" + kMore +
          "; CX-bytes to write  DS:DX-data" + kMore + ";" + kDown + "if CF=0 AX-bytes written"},
         {"bytes to read"}},
        {"AH unknown", "KV_NASM",
         "org 100h\n mov ah, [val]\n int 21h\n mov ax, 4C00h\n int 21h\nval: db 9\n",
         {"\t\tint\t21h\r\n\t\tmov\tAX,4C00h\r\n"},
         {"func ( ah ) = 0FFFFh"}},
        {"set interrupt vector", "KV_NASM",
         "org 100h\n mov ax, 2509h\n mov dx, handler\n int 21h\n mov ax, 4C00h\n int 21h\nhandler: iret\n",
         {"\t\tmov\tDX,offset proc_1\r\n\t\tint\t21h\t\t\t; DOS func ( ah ) = 25h" + kMore +
              "; Set interrupt vector" + kMore + ";" + kUp + "AL-intrpt number" + kMore + "; DS:DX-intrpt handler\r\n",
          // Nothing is known of DS at the handler's entry.
          "proc_1\t\tproc\tnear\r\n\r\n;", "\t\tassume  DS:nothing\r\n;", "\r\n\r\n\t\tiret\r\n"},
         {}},
        {"BIOS services", "KV_NASM",
         "org 100h\n mov ah, 0Eh\n mov al, 'x'\n int 10h\n mov ah, 20h\n int 10h\n mov ah, [val]\n int 10h\n"
         " int 28h\n int 5\n int 11h\n mov ax, 4C00h\n int 21h\nval: db 0\n",
         {"\t\tint\t10h\t\t\t; BIOS Service func ( ah ) = 0Eh" + kMore + "; Write char as TTY" + kMore + ";" + kUp +
              "AL-char BH-page BL-color\r\n",
          "\t\tint\t10h\t\t\t; BIOS Service func ( ah ) = 20h" + kMore + "; Screen function\r\n",
          "\t\tint\t10h\t\t\t; BIOS Service func ( ah ) = 0FFFFh" + kMore + "; Screen function\r\n",
          "\t\tint\t28h\r\n\t\tint\t5\t\t\t; Print screen" + kMore + ";" + kDown + "Status at 0050:0000\r\n",
          "\t\tint\t11h\t\t\t; Get equipment list" + kMore + ";" + kDown + "AX-equipment bit list\r\n"},
         {"BIOS Service func ( ah ) = 0FFFFh" + kMore + "; Write"}},
        {"BIOS sub-function", "KV_NASM",
         "org 100h\n mov ax, 1301h\n int 10h\n mov ax, 1307h\n int 10h\n mov ax, 4C00h\n int 21h\n",
         {"; BIOS Service func ( ah ) = 13h" + kMore + "; Write string; move cursor" + kMore + ";" + kUp +
              "BH-page BL-attr CX-length" + kMore + "; DH-row DL-clmn ES:BP-string\r\n\t\tmov\tAX,1307h\r\n\t\tint\t10h"
              "\t\t\t; BIOS Service func ( ah ) = 13h" + kMore + "; Write string\r\n"},
         {}},
        // The resident part ends at code reached only by falling through:
        // nothing but the INT 27h makes it a label.
        {"terminate and stay resident", "KV_NASM",
         "org 100h\n jmp init\nhandler: iret\ninit: mov ax, 2509h\n mov dx, handler\n int 21h\n nop\n"
         "resident: mov dx, resident\n int 27h\n",
         {"loc_2:\t\t; N-Ref=1\r\n\t\tmov\tDX,offset loc_2\r\n\t\tint\t27h\t\t\t; Terminate and stay resident" +
          kMore + ";" + kUp + "DX-offset of non-resident part\r\n"},
         {}},
        // The end of the resident part is an address: where the walk went
        // past it as data (the transient part's bytes before the
        // installing code), a variable names it and the bytes stay data.
        {"resident part ending at data", "KV_NASM",
         "org 100h\n jmp init\nhandler: iret\nresident_end:\n db 1, 2, 3, 0FEh\ninit: mov ax, 2509h\n"
         " mov dx, handler\n int 21h\n mov dx, resident_end\n int 27h\n",
         {"proc_1\t\tendp\r\n\r\n\r\n\r\nvar1_103\tdb\t1, 2, 3, 0FEh\r\nloc_1:",
          "\t\tmov\tDX,offset var1_103\r\n\t\tint\t27h\t\t\t; Terminate and stay resident"},
         {"loc_2", "add\t"}},
        // Ahead of the walk the data pass cannot tell code from data yet: no
        // label is made there (it would have the bytes decoded as code), and
        // the number stays a number.
        {"resident part ending after the INT 27h", "KV_NASM",
         "org 100h\n jmp init\nhandler: iret\ninit: mov ax, 2509h\n mov dx, handler\n int 21h\n"
         " mov dx, tail\n int 27h\ntail: db 1, 2, 3, 0FEh\n",
         {"\t\tmov\tDX,110h\r\n\t\tint\t27h\t\t\t; Terminate and stay resident", "\t\tdw\t201h, 0FE03h\r\n"},
         {"loc_2", "add\t"}},
        {"multiplex with AL known", "KV_NASM",
         "org 100h\n mov ax, 1601h\n mov dx, packet\n int 2Fh\n mov ax, 4C00h\n int 21h\npacket: db 'pkt'\n",
         {"\t\tmov\tDX,offset var1_", "\t\tint\t2Fh\t\t\t; Multiplex Interrupt" + kMore + ";" + kUp + "AL-func code" +
                                        kMore + "; DS:DX-submit packet\r\n"},
         {}},
    };
}

TEST(IntrListing, DosAndBiosCallsAreExplained) { check(interrupt_programs()); }

// An EXE whose DS holds its data segment, with a variable at offset 5.
std::string exe_with_data(const std::string& code) {
    return "format MZ\nentry code:start\nstack 100h\nsegment code\nstart: mov ax, dat\n mov ds, ax\n" + code +
           " mov ax, 4C00h\n int 21h\nsegment dat\n db 0, 0, 0, 0, 0\nfive: dw 0\n";
}

std::vector<Program> constant_programs() {
    return {
        {"port number and stack arithmetic", "KV_NASM",
         "org 100h\n mov ax, [3F8h]\n mov dx, 3F8h\n out dx, al\n mov si, 3F8h\n add sp, 6\n"
         " db 81h, 0C4h\n dw 3F8h\n mov ax, 4C00h\n int 21h\n times 400h-($-$$) db 0\n",
         {"\t\tmov\tDX,3F8h\r\n\t\tout\tDX,AL", "\t\tmov\tSI,offset var1_3f8\r\n", "\t\tadd\tSP,+6\r\n",
          "\t\tadd\tSP,3F8h\r\n"},
         {"DX,offset"}},
        // CMP AX,5 is a number in both encodings, though a variable lies
        // at 5: a comparison on AX takes numbers; on BX, an address.
        {"cmp in both encodings", "KV_FASM",
         exe_with_data(" mov ax, [five]\n cmp ax, 5\n db 3Dh\n dw 5\n db 81h, 0FBh\n dw 5\n"),
         {"\t\tcmp\tAX,+5\r\n\t\tcmp\tAX,5\r\n\t\tcmp\tBX,offset var2_5\r\n"},
         {"AX,offset"}},
        {"movsb with both pointers known", "KV_NASM",
         "org 100h\n mov si, src\n mov di, dst\n movsb\n mov ax, 4C00h\n int 21h\nsrc: db 'ab'\ndst: db 'cd'\n",
         {"\t\tmov\tSI,offset var1_10c\r\n\t\tmov\tDI,offset var1_10e\r\n"},
         {}},
        {"movsb with DI unknown", "KV_NASM",
         "org 100h\n mov si, src\n mov di, [ptr]\n movsb\n mov ax, 4C00h\n int 21h\nsrc: db 'ab'\ndst: db 'cd'\n"
         "ptr: dw dst\n",
         {"\t\tmov\tSI,offset var1_10d\r\n"},
         {"var1_10f"}},
    };
}

TEST(IntrListing, NumbersAreToldFromOffsets) { check(constant_programs()); }

// A switch: BX from memory indexes a word table in the data segment.
std::string switch_exe(const std::string& ds_setup, const std::string& table) {
    return "format MZ\nentry code:start\nstack 100h\nsegment code\nstart: " + ds_setup +
           "\n mov bx, [count]\n shl bx, 1\n jmp word [bx+table]\n"
           "case0: mov ax, 4C00h\n int 21h\ncase1: mov ax, 4C01h\n int 21h\n"
           "case2: mov ax, 4C02h\n int 21h\nafter: mov ax, 4C03h\n int 21h\n"
           "segment dat\ncount: dw 1\n times 200h db 0\ntable: dw " + table + "\nmsg: db 'tail'\n";
}

const std::string kDsCertain = "mov ax, dat\n mov ds, ax";

// A far call through a table of pointers into a second code segment.
std::string far_table_exe(const std::string& table) {
    return "format MZ\nentry code:start\nstack 100h\nsegment code\nstart: mov ax, dat\n mov ds, ax\n"
           " mov bx, [count]\n call dword [bx+ftable]\n mov ax, 4C00h\n int 21h\n"
           "segment code2\np1: retf\np2: retf\np3: retf\n"
           "segment dat\ncount: dw 1\n times 200h db 0\nftable: dw " + table + "\nmsg: db 'tail'\n";
}

std::vector<Program> table_programs() {
    const std::string case0 = "loc_1:\t\t; N-Ref=1\r\n\t\tmov\tAX,4C00h\r\n";
    const std::string case2 = "loc_3:\t\t; N-Ref=1\r\n\t\tmov\tAX,4C02h\r\n";
    return {
        {"word table, DS certain, ended by a zero", "KV_FASM", switch_exe(kDsCertain, "case0, case1, case2, 0, after"),
         {"\t\tjmp\tWord Ptr var2_202[BX]\r\n" + case0, case2, "loc_2:\t\t; N-Ref=1\r\n\t\tmov\tAX,4C01h\r\n"},
         {"loc_4", "mov\tAX,4C03h"}},
        {"word table ended by an entry beyond the code", "KV_FASM",
         switch_exe(kDsCertain, "case0, case1, 0FFF0h, case2"),
         {case0, "loc_2:"},
         {"loc_3", "mov\tAX,4C02h"}},
        {"word table, DS uncertain", "KV_FASM", switch_exe("mov ds, [cs:0]", "case0, case1, case2, 0, after"),
         {"\t\tjmp\tWord Ptr data_202[BX]\r\n"},
         {"loc_1", "mov\tAX,4C00h"}},
        // The third entry's segment word equals the second code segment
        // but is not relocated: the table ends there.
        {"far call table", "KV_FASM", far_table_exe("p1, code2, p2, code2, p3, 1234h, p3, code2"),
         {"proc_1\t\tproc\tfar\r\n\t\tretf", "proc_2\t\tproc\tfar\r\n\t\tretf", "\tdd\tCODE_SEG_2:proc_1\r\n"},
         {"proc_3"}},
        {"far entry without relocation", "KV_FASM", far_table_exe("p1, code2, p2, 1012h, p3, code2"),
         {"proc_1\t\tproc\tfar\r\n", "\tdd\tCODE_SEG_2:proc_1\r\n"},
         {"proc_2", "proc_3"}},
        {"jump through a register", "KV_NASM",
         "org 100h\n mov bx, target\n jmp bx\n dw target\ntarget: mov ax, 4C00h\n int 21h\n",
         {"\t\tjmp\tBX\r\n"},
         {"loc_1", "mov\tAX,4C00h"}},
        // A switch table right after its jump, whose words (277h: "ja +2")
        // pass 1 decodes as jumps to labels inside the table: those labels
        // neither end the table nor are decoded as code, while the label
        // after the table (also the target of one of those "jumps") ends
        // it. The run of equal entries is written one entry to a line.
        {"table whose words decode as jumps into it", "KV_NASM",
         "org 100h\n mov bx, [val]\n cmp bx, 5\n ja after\n shl bx, 1\n jmp [cs:table+bx]\n"
         "table: dw case1, case1, case1, case1, case1, case1\nafter: mov ax, 4C00h\n int 21h\nval: dw 0\n"
         " times 277h-100h-($-$$) db 0\ncase1: mov ax, 4C01h\n int 21h\n",
         {"\t\tjmp\tWord Ptr CS:var1_110[BX]\r\n\r\nvar1_110\tdw\toffset loc_2\r\n\t\tdw\toffset loc_2\r\n"
          "\t\tdw\toffset loc_2\r\n\t\tdw\toffset loc_2\r\n\t\tdw\toffset loc_2\r\n\t\tdw\toffset loc_2\r\n"
          "loc_1:\t\t; N-Ref=1\r\n\t\tmov\tAX,4C00h\r\n",
          "loc_2:\t\t; N-Ref=6\r\n\t\tmov\tAX,4C01h\r\n"},
         {"loc_3", "dup (277h)", "jnbe\t$"}},
        // The code right after a table, reached only from further on (no
        // bounds check), still ends it, though its first word would pass
        // for an entry.
        {"table ended by a label reached from further on", "KV_NASM",
         "org 100h\n mov bx, [val]\n shl bx, 1\n jmp [cs:table+bx]\ntable: dw case1, case1\n"
         "after: mov ax, 4C00h\n int 21h\nval: dw 0\n times 277h-100h-($-$$) db 0\ncase1: mov dx, 1\n jmp after\n",
         {"var1_10b\tdw\toffset loc_2\r\n\t\tdw\toffset loc_2\r\nloc_1:\t\t; N-Ref=1\r\n\t\tmov\tAX,4C00h\r\n",
          "loc_2:\t\t; N-Ref=2\r\n\t\tmov\tDX,1\r\n\t\tjmp\tloc_1\r\n"},
         {"loc_3"}},
        // A table at the very end of the segment's bytes: the reading stops
        // there.
        {"table at the end of the file", "KV_NASM",
         "org 100h\n mov bx, [val]\n jmp word [bx+table]\nval: dw 0\ncase0: mov ax, 4C00h\n int 21h\n"
         "table: dw case0, case0\n db 90h\n",
         {"loc_1:\t\t; N-Ref=", "\t\tmov\tAX,4C00h\r\n"},
         {}},
    };
}

TEST(IntrListing, CodeReachedThroughJumpTables) { check(table_programs()); }

}  // namespace

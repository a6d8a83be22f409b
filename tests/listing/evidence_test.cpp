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
        // A byte MOV into DL says nothing of the word loaded into DX before
        // it: the address passed to function 9 stays an offset.
        {"a byte move does not make the register's old value a number",
         "org 100h\n"
         "start: mov dx, msg\n mov ah, 9\n int 21h\n mov dl, [drive]\n mov ah, 0Eh\n int 21h\n"
         " mov ax, 4C00h\n int 21h\n"
         "drive: db 0\nmsg: db 'Hello$'\n",
         {"mov\tDX,offset var1_"},
         {"mov\tDX,1"}},
        // Nor does a byte store of DL in code that a jump reaches: the DX
        // loaded before the jump away is not the DX there.
        {"a value from before a jump away is not traced",
         "org 100h\nstart: mov ah, 30h\n int 21h\n cmp al, 2\n jnl ok\n mov dx, msg\n jmp short show\n"
         "ok: mov ax, 3700h\n int 21h\n mov [sw], dl\n mov ax, 4C00h\n int 21h\n"
         "show: mov ah, 9\n int 21h\n mov ax, 4C01h\n int 21h\nsw: db 0\nmsg: db 'Incorrect DOS version$'\n",
         {"mov\tDX,offset var1_125"},
         {"mov\tDX,125h"}},
        // Code that only addresses kept in data reach: a handler installed
        // with DS lost, the far return address it pushes after CS, and the
        // functions of a table that a loop calls one by one (zero words are
        // holes; the data addresses after its last entry are no code).
        {"code reached through addresses in data",
         "org 100h\n"
         "start: mov ax, 3524h\n"
         " int 21h\n"
         " mov [old], bx\n"
         " mov [old+2], es\n"
         " mov ds, [saved]\n"
         " mov dx, handler\n"
         " mov ax, 2524h\n"
         " int 21h\n"
         " push cs\n"
         " pop ds\n"
         " mov si, table\n"
         "walk: mov bx, [si]\n"
         " test bx, bx\n"
         " je skip\n"
         " call bx\n"
         "skip: inc si\n"
         " inc si\n"
         " jmp walk\n"
         "old: dw 0, 0\n"
         "saved: dw 0\n"
         "retp: dw stub\n"
         "table: dw first, 0, second, finish\n"
         " dw msg1, msg2\n"
         "msg1: db 'one', 0FFh, 0FEh\n"
         "handler: pushf\n"
         " push cs\n"
         " push word [cs:retp]\n"
         " push word [cs:old+2]\n"
         " push word [cs:old]\n"
         " retf\n"
         "msg2: db 'two', 0FFh, 0FEh\n"
         "stub: cmp al, 2\n"
         " jne back\n"
         " int 20h\n"
         "back: iret\n"
         " db 'three', 0FFh, 0FEh\n"
         "first: mov ah, 2\n"
         " mov dl, 'A'\n"
         " int 21h\n"
         " ret\n"
         " db 'four', 0FFh, 0FEh\n"
         "second: mov ah, 2\n"
         " mov dl, 'B'\n"
         " int 21h\n"
         " ret\n"
         " db 'five', 0FFh, 0FEh\n"
         "finish: pop bx\n"
         " mov ax, 4C00h\n"
         " int 21h\n",
         {"mov\tDX,offset proc_1", "proc_1\t\tproc\tfar", "var1_130\tdw\toffset proc_2", "proc_2\t\tproc\tnear",
          "\tcmp\tAL,2", "var1_132\tdw\toffset proc_3", "\tdw\toffset proc_4", "\tdw\toffset proc_5",
          "mov\tDL,42h", "\tdw\tvar1_13e, var1_155", "var1_13e\tdb\t'one'", "var1_155\tdb\t'two'"},
         {"mov\tDX,143h", "\tje\t$", "proc_6"}},
        // A far pointer stored word by word and loaded whole is one dd,
        // its second word written from its name.
        {"a variable declared by its widest use",
         "org 100h\n"
         "start: mov ax, 3523h\n int 21h\n mov [old], bx\n mov [old+2], es\n push ds\n lds dx, [old]\n"
         " mov ax, 2523h\n int 21h\n pop ds\n mov ax, 4C00h\n int 21h\nold: dd 0\n",
         {"mov\tWord Ptr var1_11d,BX", "mov\tWord Ptr var1_11d+2,ES", "lds\tDX,Dword Ptr var1_11d", "var1_11d\tdd\t0"},
         {"var1_11f"}},
        // A COM program is one segment: with DS lost its addresses are still
        // its variables (written with DS), and the immediates that SI and BX
        // then address through are offsets; a compare or a carry on AX or DX
        // takes a number.
        {"addresses as names, numbers as numbers",
         "org 100h\n"
         "start: mov ds, [saved]\n mov al, [flag]\n mov si, msg\n lodsb\n mov bx, table\n mov al, [bx]\n"
         " push cs\n pop ds\n mov [flag], al\n cmp ax, flag\n adc dx, flag\n mov ax, 4C00h\n int 21h\n"
         "saved: dw 0\nflag: db 0\nmsg: db 'Hi', 0\ntable: db 1, 2, 3\n",
         {"mov\tAL,Byte Ptr DS:var1_123", "mov\tSI,offset var1_124", "mov\tBX,offset var1_127", "cmp\tAX,123h",
          "adc\tDX,123h", "var1_127\tdb\t1, 2, 3"},
         {"data_123", "offset var1_123"}},
        // That frame is a guess: an address in it that is the program's code
        // does not end the decoding after a call.
        {"a guessed address in code is no variable",
         "org 100h\nstart: mov ds, [saved]\n mov al, [after]\n push cs\n pop ds\n call sub\n"
         "after: mov ax, 4C00h\n int 21h\nsub: ret\nsaved: dw 0\n",
         {"call\tnear ptr proc_1\r\n\t\tmov\tAX,4C00h"},
         {"db\t0B8h"}},
        // nor does a guessed address that nothing names cut a message.
        {"a guess does not cut a message",
         "org 100h\nstart: mov ds, [saved]\n mov bx, msg\n inc bx\n inc bx\n mov al, [bx]\n push cs\n pop ds\n"
         " mov dx, msg\n mov ah, 9\n int 21h\n mov ax, 4C00h\n int 21h\nsaved: dw 0\nmsg: db 'Error in file$'\n",
         {"db\t'Error in file$'"},
         {"db\t'Er'"}},
        // The NOP an assembler leaves after a jump it made short is an
        // instruction, not a byte of data.
        {"jump filler",
         "org 100h\nstart: mov cx, 3\n jmp short go\n nop\nback: dec cx\ngo: jnz back\n mov ax, 4C00h\n int 21h\n",
         {"\tjmp\tshort loc_2\r\n\t\tnop\r\nloc_1:"},
         {"db\t90h"}},
        {"jump filler before data",
         "org 100h\nstart: jmp short go\n nop\n db 'Vers 1.00'\ngo: mov ax, 4C00h\n int 21h\n",
         {"\t\tnop\r\n", "\t\tdb\t'Vers 1.00'\r\n"},
         {"db\t90h"}},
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

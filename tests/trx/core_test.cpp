// The translator's own stages on records built field by field: names and
// declarations, frames and argument lists, operand texts, register
// questions, paging, labels and the recovery from a failed procedure.
#include <gtest/gtest.h>

#include <functional>

#include "support/trxrun.h"
#include "trx/trx.h"

namespace {

using namespace kv::cod;
using kvtest::bp;
using kvtest::direct;
using kvtest::imm;
using kvtest::instr;
using kvtest::mem;
using kvtest::named;
using kvtest::reg;

// --- Names and declarations ---------------------------------------------------

TEST(Names, MakeName) {
    // The context stays as constructed, with no variable or procedure table filled in, so these
    // names come from the kind and the code alone.
    trx::Trx t;
    // A variable's code is read in halves: in 0x80000010 the upper 16 bits, 0x8000, are -32768 as
    // a signed number and the lower ones are 0x10, which gives var-32768_10. In 0x000201A0 the
    // halves are 2 and 0x1A0, hence var2_1a0.
    const struct {
        // The same code reads differently by kind: 0 is proc_0 as a procedure and var0_0 as a
        // variable.
        int type;
        // Segment codes fall into bands of 10000 that choose the prefix, and the remainder is the
        // number printed: 3 is CODE_SEG_3, 10002 is DATA_SEG_2, 29999 is STACK_SEG_9999 and 30000
        // starts again at EXTRA_SEG_0. The rows at 29999, 30000 and 39999 hold the edges of the
        // bands. Procedure codes have single exceptions instead: 10000 is main and 60000 is
        // proc_oops_, while 60001 is an ordinary name again.
        std::uint32_t code;
        const char* name;
    } rows[] = {
        {trx::NT_PROC, 10000, "main"},           {trx::NT_PROC, 60000, "proc_oops_"},
        {trx::NT_PROC, 5001, "pseudo_proc_1"},   {trx::NT_PROC, 4999, "proc_4999"},
        {trx::NT_PROC, 60001, "proc_60001"},     {trx::NT_SEG, 29999, "STACK_SEG_9999"},
        {trx::NT_SEG, 30000, "EXTRA_SEG_0"},     {trx::NT_SEG, 39999, "EXTRA_SEG_9999"},
        {trx::NT_SEG, 40003, "SEG_3"},     {trx::NT_SEG, 3, "CODE_SEG_3"},
        {trx::NT_SEG, 10002, "DATA_SEG_2"},      {trx::NT_VAR, 0x000201A0, "var2_1a0"},
        {trx::NT_LABEL, 7, "label_7"},           {trx::NT_REG, 2, "reg2"},
        // The segment as a signed number, the offset in hex without zeros.
        {trx::NT_VAR, 0x00000000, "var0_0"},     {trx::NT_VAR, 0xFFFFFFFF, "var-1_ffff"},
        {trx::NT_VAR, 0x80000010, "var-32768_10"}, {trx::NT_VAR, 0x7FFF0A00, "var32767_a00"},
        {trx::NT_LABEL, 4294967295u, "label_4294967295"}, {trx::NT_PROC, 0, "proc_0"},
    };
    for (const auto& r : rows) EXPECT_EQ(trx::Make_name(t, r.type, r.code), r.name) << r.code;
}

// Function heads: the frame code is removed and the BP slots declared.
TEST(Frames, HeadsFromTheSlotsTouched) {
    // After these two records BP points at the saved BP, with the near return address at 2. The
    // first argument therefore lies at bp(4), and locals have negative offsets.
    const std::vector<Record_t> entry = {instr(I_PUSH, reg(R_BP)), instr(I_MOV, reg(R_BP), reg(R_SP))};
    // The exit undoes the entry in reverse: SP is taken back from BP, which drops the locals,
    // before the caller's BP is popped.
    const std::vector<Record_t> exit = {instr(I_MOV, reg(R_SP), reg(R_BP)), instr(I_POP, reg(R_BP)), instr(I_RET)};
    // Sizes come from the distance between the slots touched. With bp(4) and bp(14) used, the
    // first argument fills 14 - 4 = 10 bytes and becomes char arg0[10]. A byte at -6 followed by a
    // word at -2 gives loc0[4]. The last local reaches up to the saved BP, so a dword at -4 is
    // four bytes. The row with 0x104 and 4 needs the full difference, 256, whose low byte is 0.
    const struct {
        const char* name;
        std::vector<Record_t> body;
        const char* head;   // the line after the first row of stars
        const char* decls;  // the lines between "{" and the body
    } rows[] = {
        {"two ints", {instr(I_MOV, reg(R_AX), bp(4)), instr(I_ADD, reg(R_AX), bp(6))}, "\t\tvoid near proc_1(int   arg0,\tint   arg1)", ""},
        {"long", {instr(I_MOV, reg(R_AX), bp(4, SIZE_DWORD))}, "\t\tvoid near proc_1(long   arg0)", ""},
        {"char then int", {instr(I_MOV, reg(R_AL, SIZE_BYTE), bp(4, SIZE_BYTE)), instr(I_MOV, reg(R_AX), bp(6))},
         "\t\tvoid near proc_1(char   arg0,\tint   arg1)", ""},
        // lea takes the address of the slot: it is no pointer.
        {"address taken", {instr(I_LEA, reg(R_AX), bp(4, SIZE_BYTE))}, "\t\tvoid near proc_1(char   arg0)", ""},
        {"far pointer", {instr(I_LDS, reg(R_SI), bp(4, SIZE_DWORD)), instr(I_MOV, reg(R_AX), bp(8))},
         "\t\tvoid near proc_1(char  far  *arg0,\tint   arg1)", ""},
        {"int local", {instr(I_SUB, reg(R_SP), imm(2)), instr(I_MOV, bp(-2), reg(R_AX))}, "\t\tvoid near proc_1()",
         "\nint   loc0;"},
        {"char array local", {instr(I_MOV, bp(-6, SIZE_BYTE), imm(1)), instr(I_MOV, bp(-2), reg(R_AX))},
         "\t\tvoid near proc_1()", "\nchar   loc0[4];\nint   loc1;"},
        {"local address taken", {instr(I_LEA, reg(R_AX), bp(-2))}, "\t\tvoid near proc_1()", "\nint   loc0;"},
        {"last dword local", {instr(I_MOV, reg(R_AX), bp(-4, SIZE_DWORD))}, "\t\tvoid near proc_1()", "\nchar   loc0[4];"},
        {"struct by value", {instr(I_MOV, reg(R_AX), bp(4)), instr(I_MOV, reg(R_AX), bp(14))},
         "\t\tvoid near proc_1(char   arg0[10],\tint   arg1)", ""},
        {"offsets 256 apart", {instr(I_MOV, reg(R_AX), bp(4)), instr(I_MOV, reg(R_AX), bp(0x104))},
         "\t\tvoid near proc_1(char   arg0[256],\tint   arg1)", ""},
    };
    // The body under test is wrapped in the same entry and exit for each row, so a difference in
    // the head or in the declarations comes from the slots the body touches.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Record_t> body = entry;
        body.insert(body.end(), row.body.begin(), row.body.end());
        body.insert(body.end(), exit.begin(), exit.end());
        const std::string c = kvtest::translate(body);
        const std::string stars(76, '*');
        // The 79 skips the whole row of stars: a slash, 76 stars, a slash and the line end. The
        // head then runs to the next line end.
        const auto head = c.find("/" + stars + "/\n") + 79;
        EXPECT_EQ(c.substr(head, c.find('\n', head) - head), row.head);
        // The 2 steps over the line end and the brace. Declarations begin with a line end of their
        // own and stop at an empty line, so a function without any has the two line ends right
        // after the brace and gives an empty string here.
        const auto brace = c.find("\n{") + 2;
        const std::string decls = c.substr(brace, c.find("\n\n", brace) - brace);
        EXPECT_EQ(decls, row.decls);
        EXPECT_EQ(c.find("I_PUSH"), std::string::npos) << "frame code removed:\n" << c;
        EXPECT_EQ(c.find("I_RET"), std::string::npos) << c;
    }
}

TEST(Frames, RegisterVariablesAndNoFrame) {
    // SI and DI are saved at the start and restored in the opposite order, the pattern of a
    // function that keeps register variables. There is no push bp or mov bp,sp in front of them.
    const std::string c = kvtest::translate(
        {instr(I_PUSH, reg(R_SI)), instr(I_PUSH, reg(R_DI)), instr(I_MOV, reg(R_AX), bp(4)), instr(I_POP, reg(R_DI)),
         instr(I_POP, reg(R_SI))});
    // SI is given the name reg1 and DI the name reg2, and both declarations start from the
    // register's value on entry.
    EXPECT_NE(c.find("{\nReg reg1 = si;\nReg reg2 = di;\n"), std::string::npos) << c;
    // The body does read bp(4), but without the entry code BP holds no known frame, so the offset
    // cannot be taken as an argument.
    EXPECT_NE(c.find("\t\tvoid near proc_1()"), std::string::npos) << "no frame, no arguments:\n" << c;
}

// --- Operand texts ------------------------------------------------------------

struct OprCase {
    const char* name;
    Record_t r;
    // Index of the operand in the record: 0 is the destination of a two-operand instruction, 1 its
    // source.
    unsigned i;
    // True asks for the address of the operand, as lea needs it, instead of its value: bp(4) gives
    // &arg0 rather than arg0. An array local is already an address, so loc0 comes out without the
    // ampersand.
    bool addr;
    const char* text;
    // Fills the parts of the context that the row depends on. It stays null where the text follows
    // from the record alone.
    std::function<void(trx::Trx&)> setup = nullptr;
};

// Builds by hand the frame that the head analysis would leave: a word argument at 4, a byte
// argument at 6, and below BP a byte array of 10 at -12, which ends at -2 where the word local
// begins. Without stack_frame set, a BP operand prints as an ordinary base register, as the row
// "bp without frame" shows with bp[0x2A].
void frame(trx::Trx& t) {
    t.Cur_proc.stack_frame = 1;
    t.Cur_proc.arg_list[0] = trx::Prm_t{SIZE_WORD, 0, 0, 4};
    t.Cur_proc.arg_list[1] = trx::Prm_t{SIZE_BYTE, 0, 0, 6};
    t.Cur_proc.locvars_list[0] = trx::Prm_t{SIZE_BYTE, 0, 10, -12};
    t.Cur_proc.locvars_list[1] = trx::Prm_t{SIZE_WORD, 0, 0, -2};
}

// The first flag marks an array, whose name is already an address, and the second a pointer. The
// gaps between the codes matter: 0x10022, 0x1002C and 0x10032 have no entry, and each is written
// from the entry just below it plus 2 bytes.
void vars(trx::Trx& t) {
    // In name-code order, as the .GLB file keeps it.
    t.Var_table = {Var_dscr_t{0x10010, SIZE_BYTE, false, false}, Var_dscr_t{0x10020, SIZE_WORD, true, false},
                   Var_dscr_t{0x1002A, SIZE_WORD, true, false}, Var_dscr_t{0x10030, SIZE_BYTE, false, true}};
}

// The registers are filled in after named has built the operand. A register of 0 means that there
// is none, so a lone index is passed as r1 0 with the index in r2.
Operand_t var(std::uint32_t code, std::uint8_t mode, std::uint8_t size, std::uint8_t r1 = 0, std::uint8_t r2 = 0) {
    Operand_t o = named(OPR_VAR, code, mode, size);
    o.reg1 = r1;
    o.reg2 = r2;
    return o;
}

// Registers are treated as byte pointers: a byte access needs no cast (*si, bx[0x10]), while a
// word access takes the address and casts it, as in *( Word *)&bx[si + 2]. A size that differs
// from the declared one also goes through a cast of the address. With an ES override the address
// is built by MK_FP, where the displacement is added to the offset rather than used as an index.
// Small numbers such as 5 and 8 print in decimal, 16 and 26 in hex.
TEST(Operands, Texts) {
    const Record_t mov_ax = instr(I_MOV, reg(R_AX), reg(R_BX));
    const OprCase rows[] = {
        {"register", mov_ax, 0, false, "ax"},
        {"immediate", instr(I_MOV, reg(R_AX), imm(26)), 1, false, "0x1A"},
        {"small immediate", instr(I_MOV, reg(R_AX), imm(5)), 1, false, "5"},
        {"negative", instr(I_MOV, reg(R_AX), imm(-16)), 1, false, " - 0x10"},
        {"procedure", instr(I_CALL, named(OPR_PROC, 5, MODE_IMM)), 0, false, "proc_5"},
        {"label address", instr(I_MOV, reg(R_AX), named(OPR_LABEL, 3, MODE_IMM)), 1, false, "&label_3"},
        {"label address compared", instr(I_CMP, reg(R_AX), named(OPR_LABEL, 3, MODE_IMM)), 1, false,
         "Code_handle(&label_3)"},
        {"segment", instr(I_MOV, reg(R_AX), named(OPR_SEGMENT, 10001, MODE_IMM)), 1, false, "DATA_SEG_1"},
        {"direct word", instr(I_MOV, reg(R_AX), direct(0x1234, SIZE_WORD)), 1, false, "*(Word * )0x1234"},
        {"direct small", instr(I_MOV, reg(R_AX), direct(8, SIZE_WORD)), 1, false, "*(Word * )8"},
        {"direct byte es", instr(I_MOV, reg(R_AL), direct(0x40, SIZE_BYTE, SEG_ES)), 1, false, "*MK_FP( es , 0x40 )"},
        {"direct word var", instr(I_MOV, reg(R_AX), var(0x10010, MODE_DIRECT, SIZE_BYTE)), 1, false, "var1_10", vars},
        {"byte var as word", instr(I_MOV, reg(R_AX), var(0x10010, MODE_DIRECT, SIZE_WORD)), 1, false,
         "*(Word *)&var1_10", vars},
        {"word array as dword", instr(I_MOV, reg(R_AX), var(0x10020, MODE_DIRECT, SIZE_DWORD)), 1, false,
         "*(Dword *)var1_20", vars},
        {"array element", instr(I_MOV, reg(R_AX), var(0x10020, MODE_DIRECT, SIZE_WORD)), 1, false, "*var1_20", vars},
        // A listing's var1_20+2 inside a declared array names no variable of its own.
        {"word inside a variable", instr(I_MOV, reg(R_AX), var(0x10022, MODE_DIRECT, SIZE_WORD)), 1, false,
         "*(Word *)((Byte *)&var1_20 + 2)", vars},
        {"byte inside a variable", instr(I_MOV, reg(R_AL), var(0x10032, MODE_DIRECT, SIZE_BYTE)), 1, false,
         "*((Byte *)&var1_30 + 2)", vars},
        {"address inside a variable", instr(I_LEA, reg(R_AX), var(0x1002C, MODE_DIRECT, SIZE_WORD)), 1, true,
         "((Byte *)&var1_2a + 2)", vars},
        {"variable address", instr(I_LEA, reg(R_AX), var(0x10010, MODE_DIRECT, SIZE_WORD)), 1, true, " &var1_10", vars},
        {"byte through si", instr(I_MOV, reg(R_AL), mem(SIZE_BYTE, R_SI)), 1, false, "*si"},
        {"word through si", instr(I_MOV, reg(R_AX), mem(SIZE_WORD, R_SI)), 1, false, "*( Word *)si"},
        {"word bx si 2", instr(I_MOV, reg(R_AX), mem(SIZE_WORD, R_BX, R_SI, 2)), 1, false, "*( Word *)&bx[si + 2]"},
        {"byte bx 16", instr(I_MOV, reg(R_AL), mem(SIZE_BYTE, R_BX, 0, 16)), 1, false, "bx[0x10]"},
        {"bx si minus 4", instr(I_MOV, reg(R_AL), mem(SIZE_BYTE, R_BX, R_SI, -4)), 1, false, "bx[si - 4]"},
        {"bp without frame", instr(I_MOV, reg(R_AL), mem(SIZE_BYTE, R_BP, 0, 0x2A)), 1, false, "bp[0x2A]"},
        {"plain address", instr(I_MOV, reg(R_AX), mem(SIZE_WORD, 0, 0, 0x34)), 1, false, "*( Word *)0x34"},
        {"plain byte address", instr(I_MOV, reg(R_DL), mem(SIZE_BYTE, 0, 0, 0x846, SEG_DS)), 1, false, "*(Byte *)0x846"},
        {"plain address taken", instr(I_LEA, reg(R_AX), mem(SIZE_BYTE, 0, 0, 0x846)), 1, true, "0x846"},
        {"word array by bx", instr(I_MOV, reg(R_AX), var(0x1002A, MODE_INDIRECT, SIZE_WORD, R_BX)), 1, false,
         "*(Word *)&((Byte *)var1_2a)[bx]", vars},
        {"array bx si", instr(I_MOV, reg(R_AL), var(0x1002A, MODE_INDIRECT, SIZE_BYTE, R_BX, R_SI)), 1, false,
         "((Byte *)var1_2a)[bx + si]", vars},
        {"scalar var by si", instr(I_MOV, reg(R_AL), var(0x10010, MODE_INDIRECT, SIZE_BYTE, 0, R_SI)), 1, false,
         "((Byte *)&var1_10)[si]", vars},
        {"pointer var by bx", instr(I_MOV, reg(R_AX), var(0x10030, MODE_INDIRECT, SIZE_WORD, R_BX)), 1, false,
         "*(Word *)&((Byte *)&var1_30)[bx]", vars},
        {"es word", instr(I_MOV, reg(R_AX), mem(SIZE_WORD, R_BX, R_SI, 0x10, SEG_ES)), 1, false,
         "*( Word *)MK_FP(es , bx + si + 0x10)"},
        {"es negative", instr(I_MOV, reg(R_AL), mem(SIZE_BYTE, R_DI, 0, -4, SEG_ES)), 1, false, "*MK_FP(es , di +  - 4)"},
        {"es address", instr(I_LES, reg(R_AX), mem(SIZE_DWORD, R_BX, 0, 0, SEG_ES)), 1, true, "( Dword *)MK_FP(es , bx)"},
        {"int arg", instr(I_MOV, reg(R_AX), bp(4)), 1, false, "arg0", frame},
        {"int arg as dword", instr(I_MOV, reg(R_AX), bp(4, SIZE_DWORD)), 1, false, "*(Dword *)&arg0", frame},
        {"arg address", instr(I_LEA, reg(R_AX), bp(4)), 1, true, "&arg0", frame},
        {"char arg as word", instr(I_MOV, reg(R_AX), bp(6)), 1, false, "*(Word *)&arg1", frame},
        {"char array local", instr(I_MOV, reg(R_AX), bp(-12)), 1, false, "*( Word *)loc0", frame},
        {"char array address", instr(I_LEA, reg(R_AX), bp(-12)), 1, true, "loc0", frame},
        {"scalar local by si", instr(I_MOV, reg(R_AL), bp(-2, SIZE_BYTE, R_SI)), 1, false, "((Byte *)&loc1)[si]", frame},
        {"char array by si", instr(I_MOV, reg(R_AX), bp(-12, SIZE_WORD, R_SI)), 1, false, "*( Word *)&loc0[si]", frame},
        {"register variable", instr(I_MOV, reg(R_AX), mem(SIZE_WORD, R_SI)), 1, false, "*( Word *)reg1",
         [](trx::Trx& t) { t.Cur_proc.is_SI_local = 1; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new context for each row keeps a frame or a variable table of one row from changing
        // the text of the next.
        trx::Trx t;
        if (row.setup) row.setup(t);
        EXPECT_EQ(trx::Make_oprnd(t, &row.r, row.i, row.addr), row.text);
    }
}

// Substituting a known value is right only for an operand that is read. In a place that is also
// written, the number would stand where C needs something assignable.
TEST(Operands, KnownRegisterPrintsItsValueWhereOnlyRead) {
    trx::Trx t;
    // The value is entered straight into the table of values held before the record, so no
    // propagation pass has to run first.
    t.rgp.RM_Table_Old[R_AX] = trx::RM_Table_t{imm(0x10, SIZE_WORD), 1, 0, 0};
    const Record_t out = instr(I_OUT, reg(R_DX), reg(R_AX));
    const Record_t add = instr(I_ADD, reg(R_AX), imm(1));
    EXPECT_EQ(trx::Make_oprnd(t, &out, 1), "0x10");
    // Operand 0 of add is source and destination at once, so the name stays although the value is
    // known.
    EXPECT_EQ(trx::Make_oprnd(t, &add, 0), "ax");
}

// --- Register questions ----------------------------------------------------------

TEST(Registers, UseAndChange) {
    // The rows fix an asymmetry that callers must allow for: writing AX counts as a change of AL
    // and AH, but writing AL is not reported as a change of AX.
    trx::Trx t;
    // Both operands are asked, since the register may be named in either. Results that the
    // instruction leaves in fixed registers, such as DX after mul bx, must be answered here too,
    // because no second table is consulted for changes.
    auto changes = [&](const Record_t& r, unsigned g) {
        return trx::Opr_chng_reg(t, &r, g, 0) || trx::Opr_chng_reg(t, &r, g, 1);
    };
    // A register used to form an address counts as read even in a destination: mov [bx],ax reads
    // BX and does not change it. A segment override counts the same way, so ES is read by mov
    // ax,es:[di].
    auto reads = [&](const Record_t& r, unsigned g) {
        return trx::Opr_use_reg(t, &r, g, 0) || trx::Opr_use_reg(t, &r, g, 1);
    };
    const struct {
        const char* name;
        Record_t r;
        // Not an exhaustive list for the instruction: a register left out of a row is simply not
        // checked.
        std::vector<unsigned> changed, not_changed, read, not_read;
    } rows[] = {
        {"mov ax,bx", instr(I_MOV, reg(R_AX), reg(R_BX)), {R_AX, R_AL, R_AH}, {R_BX}, {R_BX, R_BL, R_BH}, {R_AX}},
        {"mov al,5", instr(I_MOV, reg(R_AL, SIZE_BYTE), imm(5)), {R_AL}, {R_AX, R_AH}, {}, {R_AL}},
        {"mul bx", instr(I_MUL, reg(R_BX)), {R_AX, R_DX}, {R_BX}, {R_BX, R_AX}, {R_DX}},
        {"les di,[bx]", instr(I_LES, reg(R_DI), mem(SIZE_DWORD, R_BX)), {R_DI, R_ES}, {R_BX}, {R_BX}, {R_DI}},
        {"int 21h", instr(I_INT, imm(0x21)), {R_AX, R_SI, R_DS, R_SP}, {}, {}, {R_AX, R_DS}},
        {"lodsb", instr(I_LODSB), {R_AL, R_SI}, {R_DI}, {R_SI}, {R_AL}},
        {"stosw", instr(I_STOSW), {R_DI}, {R_AX}, {R_AX, R_DI}, {R_SI}},
        {"mov [bx],ax", instr(I_MOV, mem(SIZE_WORD, R_BX), reg(R_AX)), {}, {R_BX}, {R_BX, R_AX}, {}},
        {"mov ax,es:[di]", instr(I_MOV, reg(R_AX), mem(SIZE_WORD, R_DI, 0, 0, SEG_ES)), {R_AX}, {R_ES}, {R_ES, R_DI}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (unsigned g : row.changed) EXPECT_TRUE(changes(row.r, g)) << trx::Reg_name(g);
        for (unsigned g : row.not_changed) EXPECT_FALSE(changes(row.r, g)) << trx::Reg_name(g);
        // Implicit registers are read through the defaults table.
        for (unsigned g : row.read) EXPECT_TRUE(reads(row.r, g) || trx::Reg_default_use(&row.r, g)) << trx::Reg_name(g);
        // Both sources have to deny the read, or a register that the instruction uses without
        // naming it could slip through.
        for (unsigned g : row.not_read) EXPECT_FALSE(reads(row.r, g) || trx::Reg_default_use(&row.r, g)) << trx::Reg_name(g);
    }
}

TEST(Registers, UsedBetween) {
    trx::Trx t;
    std::vector<Record_t> v = {instr(I_ADD, reg(R_AX), imm(1)), instr(I_MOV, reg(R_BX), reg(R_AX))};
    // The search begins at a record that changes AX, and the change decides the answer. The mov
    // after it reads AX, but what it reads is the new value, not the one AX held at the start of
    // the range.
    EXPECT_FALSE(trx::Reg_used(t, R_AX, &v[0], &v[0] + 2)) << "changed first";
    // Started one record later, the first thing met is the read. The end pointer is one past the
    // last record of the range.
    EXPECT_TRUE(trx::Reg_used(t, R_AX, &v[1], &v[1] + 1));
    // BL is named nowhere in these records. It counts as changed because the mov writes the whole
    // of BX.
    EXPECT_TRUE(trx::Reg_changed(t, R_BL, &v[0], &v[0] + 2));
    EXPECT_FALSE(trx::Reg_changed(t, R_CX, &v[0], &v[0] + 2));
}

}  // namespace

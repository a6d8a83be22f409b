// What the C file needs to be accepted by a compiler, beyond a reader: the
// procedures declared before the first function, function heads with their
// return type, calls that pass every argument the callee declares.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/trxrun.h"
#include "trx/trx.h"

namespace {

using namespace kv::cod;
using kvtest::bp;
using kvtest::instr;
using kvtest::named;
using kvtest::reg;
using kvtest::TempDir;
using kvtest::TrxFiles;

const std::vector<Record_t> kFrame = {instr(I_PUSH, reg(R_BP)), instr(I_MOV, reg(R_BP), reg(R_SP))};

std::vector<Record_t> with_frame(std::vector<Record_t> body) {
    body.insert(body.begin(), kFrame.begin(), kFrame.end());
    body.push_back(instr(I_POP, reg(R_BP)));
    body.push_back(instr(I_RET));
    return body;
}

Record_t call(std::uint32_t proc, std::uint8_t size = SIZE_WORD) {
    return instr(I_CALL, named(OPR_PROC, proc, MODE_DIRECT, size));
}

// The procedures, in order, through trx; the code section of the C file.
std::string code_section(const std::vector<std::vector<Record_t>>& procs, const std::vector<std::string>& options = {}) {
    TempDir dir;
    TrxFiles f;
    for (const auto& p : procs) f.records.insert(f.records.end(), p.begin(), p.end());
    f.records.push_back(kvtest::code_end());
    f.glb.procs.resize(procs.size());
    f.c_head.clear();
    const auto res = kvtest::run_trx(dir, f, options);
    EXPECT_EQ(res.status, 0) << res.err;
    const std::string banner = "=======*/\n\n";
    const auto at = res.c_text.find(banner);
    return at == std::string::npos ? res.c_text : res.c_text.substr(at + banner.size());
}

// Procedure 1 calls 2, which is defined after it and takes two words; 3 is
// far with one word; 9 is called and never defined.
const std::vector<std::vector<Record_t>> kProgram = {
    kvtest::procedure(1, {call(2), call(3, SIZE_DWORD), call(9)}),
    kvtest::procedure(2, with_frame({instr(I_MOV, reg(R_AX), bp(4)), instr(I_ADD, reg(R_AX), bp(6))})),
    kvtest::procedure(3, with_frame({instr(I_MOV, reg(R_AX), bp(6))}), SIZE_DWORD),
};

TEST(Compile, ProceduresAreDeclaredBeforeTheFirstFunction) {
    const std::string c = code_section(kProgram);
    EXPECT_EQ(c.substr(0, c.find("\n\n")),
              "void near proc_1();\n"
              "void near proc_2(int   arg0,\tint   arg1);\n"
              "void far proc_3(int   arg0);\n"
              "void near proc_9();")
        << c;
    EXPECT_NE(c.find("/\n\t\tvoid near proc_2(int   arg0,\tint   arg1)\n/"), std::string::npos) << c;
    EXPECT_NE(c.find("/\n\t\tvoid far proc_3(int   arg0)\n/"), std::string::npos) << c;
}

// Arguments a call does not pass are the words above the return address.
TEST(Compile, CallsPassEveryDeclaredArgument) {
    const std::string c = code_section(kProgram);
    EXPECT_NE(c.find("\n\tproc_2(Stack_arg(0), Stack_arg(2));\n\tproc_3(Stack_arg(0));\n\tproc_9();\n"),
              std::string::npos)
        << c;
}

// A jump to a label of another function leaves the function for the
// label's address; the label is declared as a code address. A jump to a
// label of its own function stays a goto.
TEST(Compile, JumpToALabelOfAnotherFunction) {
    const std::string c = code_section({
        kvtest::procedure(1, {instr(I_CMP, reg(R_AX), kvtest::imm(5)), kvtest::jump(I_JZ, 7), instr(I_STC),
                              kvtest::jump(I_JMP, 7)}),
        kvtest::procedure(2, {kvtest::jump(I_JMP, 7), instr(I_STC), kvtest::label(7, 1), instr(I_CLC)}),
    });
    EXPECT_NE(c.find("void near proc_2();\nextern Code_t label_7;\n\n"), std::string::npos) << c;
    EXPECT_NE(c.find("\tif(ax == 5)\n\t\tgoto_near  &label_7;\n\tCarryFlg = UP;\n\tgoto_near  &label_7;\n}"),
              std::string::npos)
        << c;
    EXPECT_NE(c.find("\tgoto  label_7;\n\tCarryFlg = UP;\n\t\nlabel_7:\n"), std::string::npos) << c;
}

// A conditional jump through a register (no 8086 has one, a damaged
// record) still leaves as a jump the compiler reads.
TEST(Compile, ConditionalJumpThroughARegister) {
    const std::string c = code_section({kvtest::procedure(1, {instr(I_JZ, reg(R_BX))})});
    EXPECT_NE(c.find("\tif(ZeroFlg)\n\t\tgoto_near  bx;\n}"), std::string::npos) << c;
}

// A procedure that fails in translation keeps its declaration, and the
// failure is reported once.
TEST(Compile, FailedProcedureIsDeclaredAndReportedOnce) {
    TempDir dir;
    TrxFiles f;
    f.records = kvtest::overflowing_procedure(1);
    f.records.push_back(kvtest::code_end());
    const auto res = kvtest::run_trx(dir, f);
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.c_text.find("=======*/\n\nvoid near proc_1();\n"), std::string::npos) << res.c_text;
    const std::string fail = "Here FAIL occured : Labels table overflow";
    EXPECT_EQ(res.c_text.find(fail), res.c_text.rfind(fail)) << res.c_text;
    EXPECT_EQ(res.err.find("FAIL in procedure"), res.err.rfind("FAIL in procedure")) << res.err;
}


// A base register whose value propagation knows joins the displacement:
// the operand stays an address the compiler reads.
TEST(Compile, KnownBaseRegisterJoinsTheDisplacement) {
    using kvtest::imm;
    using kvtest::mem;
    const std::string c = kvtest::translate({
        instr(I_MOV, reg(R_BX), imm(0x853, SIZE_WORD)),
        instr(I_MOV, reg(R_AL), mem(SIZE_BYTE, R_BX)),
        instr(I_MOV, reg(R_CX), mem(SIZE_WORD, R_BX, R_SI, 0x10)),
        instr(I_INC, mem(SIZE_BYTE, R_BX, 0, 2)),
    });
    EXPECT_NE(c.find("al = *(Byte *)0x853;"), std::string::npos) << c;
    EXPECT_NE(c.find("cx = *( Word *)&si[0x863];"), std::string::npos) << c;
    EXPECT_NE(c.find("++*(Byte *)0x855;"), std::string::npos) << c;
}


// A procedure's address as a number is its handle; put in a register or
// pushed, the procedure stands alone (the register keeps the handle).
TEST(Compile, ProcedureAddressAsANumber) {
    using kvtest::direct;
    const Operand_t proc_3 = named(OPR_PROC, 3, MODE_IMM);
    const std::string c = kvtest::translate({
        instr(I_MOV, direct(0x72B, SIZE_WORD), proc_3),
        instr(I_ADD, reg(R_BP), named(OPR_PROC, 10000, MODE_IMM)),
        instr(I_PUSH, proc_3),
        instr(I_MOV, reg(R_DX), proc_3),
        instr(I_STC),
    });
    EXPECT_NE(c.find("\t*(Word * )0x72B = Code_handle(proc_3);\n\tbp = bp + Code_handle(main);\n\tpush(proc_3);\n"),
              std::string::npos)
        << c;
    EXPECT_NE(c.find("dx = proc_3;"), std::string::npos) << c;
    // proc_3 has no definition: it is declared all the same.
    EXPECT_NE(code_section({kvtest::procedure(1, {instr(I_MOV, reg(R_DX), proc_3)})}).find("void near proc_3();\n"),
              std::string::npos);
}

// A pointer argument read as a word is read through its bytes. (The word
// above it makes it a near pointer.)
TEST(Compile, PointerSlotReadAsANumber) {
    const std::string c = kvtest::translate(
        with_frame({instr(I_LES, reg(R_BX), bp(4, SIZE_DWORD)), instr(I_MOV, reg(R_AX), bp(4)), instr(I_PUSH, bp(6))}));
    EXPECT_NE(c.find("void near proc_1(char  *arg0,\tint   arg1)"), std::string::npos) << c;
    EXPECT_NE(c.find("ax = *(Word *)&arg0;"), std::string::npos) << c;
}


// sahf before a conditional jump: the jump tests the flags it set.
TEST(Compile, ConditionAfterSahf) {
    const std::string c = kvtest::translate(
        {instr(I_SAHF), kvtest::jump(I_JZ, 4), instr(I_STC), kvtest::label(4, 1), instr(I_CLC)});
    EXPECT_EQ(c.find("if(Set_flags"), std::string::npos) << c;
    EXPECT_EQ(c.find("! (Set_flags"), std::string::npos) << c;
    EXPECT_NE(c.find("Set_flags(ah);\n\tif(!ZeroFlg)"), std::string::npos) << c;
}


// A label inside a loop body of one statement gives the body its braces:
// a head without them would take the statement alone.
TEST(Compile, LabelInsideAOneStatementBody) {
    const std::string c = kvtest::translate({
        kvtest::label(1, 1),
        instr(I_STC),
        kvtest::label(2, 1),
        instr(I_CMP, reg(R_AX), kvtest::imm(5)),
        kvtest::jump(I_JNZ, 1),
        instr(I_CLC),
        instr(I_CMP, reg(R_BX), kvtest::imm(1)),
        kvtest::jump(I_JZ, 2),
        instr(I_STD),
    });
    EXPECT_NE(c.find("\tdo   {\n\t\tCarryFlg = UP;\n\t\t\nlabel_2:;\n\t}\twhile(ax != 5);\n"), std::string::npos) << c;
}


// A jump at the end of a then-block that another jump reaches (label_51)
// stays a statement there: the if gets no else, and the jump to label_51
// still leaves the loop for label_60.
TEST(Compile, JumpReachedFromElsewhereEndsNoThenBlock) {
    using kvtest::jump;
    using kvtest::label;
    const std::string c = kvtest::translate({
        instr(I_OR, reg(R_AX), reg(R_AX)), jump(I_JNZ, 52),
        label(51, 1), jump(I_JMP, 60),
        label(52, 2), instr(I_CMP, reg(R_BX), kvtest::imm(0xFFF, SIZE_WORD)), jump(I_JZ, 51),
        instr(I_STC), instr(I_CMP, reg(R_CX), kvtest::imm(1)), jump(I_JZ, 61), jump(I_JMP, 52),
        label(61, 1), instr(I_STD),
        label(60, 1), instr(I_CLC)});
    EXPECT_EQ(c.substr(c.find("{\n") + 2),
              "\n\tif( ! (ax))   {\n\t\t\nlabel_51:\n\t\tgoto  label_60;\n\t}\n"
              "\tdo   {\n\t\tif(bx == 0xFFF)\n\t\t\tgoto  label_51;\n\t\tCarryFlg = UP;\n\t}\twhile(cx != 1);\n"
              "\tDirFlg = UP;\n\t\nlabel_60:\n\tCarryFlg = DOWN;\n}");
}

// Two labels before one record (the jump between them deleted):
// releasing the last reference of one deletes its own record, not the
// other label's.
TEST(Compile, ReleasedLabelIsTheOneNamed) {
    trx::Trx t;
    const std::vector<Record_t> recs = kvtest::procedure(
        1, {kvtest::jump(I_JMP, 7), kvtest::label(7, 1), kvtest::jump(I_JMP, 9), kvtest::label(8, 1), instr(I_STC),
            kvtest::label(9, 1), instr(I_CLC)});
    for (std::size_t i = 0; i < recs.size(); ++i) {
        t.R_buffer[i] = recs[i];
        if (recs[i].code == COD_LABEL) trx::Lbl_insert(t, &t.R_buffer[i]);
    }
    t.Cur_proc.last = &t.R_buffer[recs.size() - 1];
    trx::Lbl_refresh(t);
    trx::R_delete(t, &t.R_buffer[3]);
    EXPECT_EQ(trx::Lbl_delete(t, &t.R_buffer[1]), 1);
    EXPECT_EQ(t.R_buffer[2].code, I_NOP);
    EXPECT_EQ(t.R_buffer[4].code, COD_LABEL);
}

// Deleting the record a label leads to moves the label on to the next
// record, and deleting that one moves it again (past the other label);
// deleting a record no label leads to moves none.
TEST(Compile, DeletedTargetMovesItsLabels) {
    trx::Trx t;
    const std::vector<Record_t> recs = kvtest::procedure(
        1, {instr(I_STD), kvtest::label(7, 1), instr(I_STC), instr(I_CLD), kvtest::label(8, 1), instr(I_CLC)});
    for (std::size_t i = 0; i < recs.size(); ++i) {
        t.R_buffer[i] = recs[i];
        if (recs[i].code == COD_LABEL) trx::Lbl_insert(t, &t.R_buffer[i]);
    }
    auto slot = [&](unsigned code) {
        for (std::size_t i = 0; i < recs.size(); ++i)
            if (recs[i].code == code) return &t.R_buffer[i];
        return static_cast<Record_t*>(nullptr);
    };
    t.Cur_proc.last = &t.R_buffer[recs.size() - 1];
    trx::Lbl_refresh(t);
    ASSERT_EQ(trx::Lbl_ptr(t, 7), slot(I_STC));
    ASSERT_EQ(trx::Lbl_ptr(t, 8), slot(I_CLC));
    trx::R_delete(t, slot(I_STD));
    EXPECT_EQ(trx::Lbl_ptr(t, 7), slot(I_STC));
    EXPECT_EQ(trx::Lbl_ptr(t, 8), slot(I_CLC));
    trx::R_delete(t, slot(I_STC));
    EXPECT_EQ(trx::Lbl_ptr(t, 7), slot(I_CLD));
    trx::R_delete(t, slot(I_CLD));
    EXPECT_EQ(trx::Lbl_ptr(t, 7), slot(I_CLC));
    EXPECT_EQ(trx::Lbl_ptr(t, 8), slot(I_CLC));
}

// The label table finds each name of a procedure with as many labels as it
// takes (half its places taken, so that searches pass taken places) by
// its first entry; a name not inserted is not found, and nothing outlives
// Lbl_init, which empties every place of the index (those of a full table,
// a name entered twice among them).
TEST(Compile, LabelTableFindsTheFirstEntryOfEachName) {
    trx::Trx t;
    std::vector<std::uint32_t> names;
    for (std::uint32_t i = 1; names.size() + 1 < trx::kLblTabSize; ++i) names.push_back(i % 2 ? i : i * trx::kLblSlots);
    for (std::size_t i = 0; i < names.size(); ++i) {
        t.R_buffer[i] = kvtest::label(names[i], 1);
        trx::Lbl_insert(t, &t.R_buffer[i]);
    }
    t.R_buffer[names.size()] = kvtest::label(names[7], 1);
    trx::Lbl_insert(t, &t.R_buffer[names.size()]);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const trx::Lbl_tab_t* l = trx::Lbl_find(t, names[i]);
        ASSERT_NE(l, nullptr) << names[i];
        EXPECT_EQ(l->ptr, &t.R_buffer[i]) << names[i];
    }
    EXPECT_EQ(trx::Lbl_find(t, 3 * trx::kLblSlots), nullptr);
    trx::Lbl_init(t);
    EXPECT_EQ(trx::Lbl_find(t, names[0]), nullptr);
    EXPECT_EQ(trx::Lbl_find(t, names[7]), nullptr);
    EXPECT_EQ(std::count(t.Lbl_first.begin(), t.Lbl_first.end(), 0), static_cast<std::ptrdiff_t>(t.Lbl_first.size()));
}

// A flag-setting statement whose result propagation keeps from the text
// ("xor ax,ax" makes ax 0) is tested by that result.
TEST(Compile, ConditionOnAHiddenResult) {
    const std::string c = kvtest::translate({instr(I_XOR, reg(R_AX), reg(R_AX)), kvtest::jump(I_JZ, 4), instr(I_STC),
                                             kvtest::label(4, 1), instr(I_CLC)});
    EXPECT_EQ(c.find("if()"), std::string::npos) << c;
    EXPECT_NE(c.find("\tif(0)"), std::string::npos) << c;
}

}  // namespace

// Structuring as a user reads it: procedures built record by record go
// through trx and come back as C text. The bodies use the flag and
// processor-control instructions as statements, whose texts are fixed, so
// each case shows the whole shape: if, if-goto, if-else, the loops, the
// conditions of every conditional jump, break, continue, return, goto.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/trxrun.h"
#include "trx/trx.h"

namespace {

using namespace kv::cod;
using kvtest::imm;
using kvtest::instr;
using kvtest::jump;
using kvtest::label;
using kvtest::named;
using kvtest::reg;

// The three flag statements come out as CarryFlg = UP, CarryFlg = DOWN and DirFlg = DOWN, so each
// statement in an expected text can be traced back to its record by its wording alone.
Record_t stc() { return instr(I_STC); }
Record_t clc() { return instr(I_CLC); }
Record_t cld() { return instr(I_CLD); }
// A compare in front of a conditional jump is folded into the condition and leaves no statement of
// its own: cmp_ax(5), a jz over stc and the label come back as if(ax != 5) around the one
// assignment.
Record_t cmp_ax(int v) { return instr(I_CMP, reg(R_AX), imm(v)); }
Record_t cmp_ax_bx() { return instr(I_CMP, reg(R_AX), reg(R_BX)); }

// The function body: what follows the function head's "{" line.
std::string body(const std::vector<Record_t>& records, const std::vector<std::string>& options = {}) {
    // The head's brace is the first "{\n" in the text, so braces opened inside the body do not
    // disturb the cut. A blank line follows it, which is why the expected texts begin with "\n\t".
    const std::string text = kvtest::translate(records, options);
    const auto at = text.find("{\n");
    // Without a brace line the whole text is returned, so the failing comparison prints what trx
    // did write.
    return at == std::string::npos ? text : text.substr(at + 2);
}

// One shape: the records of a body and the exact text they must give. The comparison is byte for
// byte, so the three spaces after a condition and the tab before a closing while count too.
struct Case {
    const char* name;
    std::vector<Record_t> records;
    const char* c_text;
};

// In label(n, uses) the second number is the count of jumps that refer to the label. A label whose
// uses are all absorbed by if, else, loops, break, continue or return is not written. In the
// if-goto case the jump to label 2 leaves the block that label 1 closes, so it stays a goto and
// label_2 is printed. The last case claims three uses with no jump at all, so label_7 has to stay
// and gets an empty statement. When adding a case, keep the count equal to the jumps, or a label
// will remain in the text.
const Case kShapes[] = {
    {"if over one statement, without braces",
     {cmp_ax(5), jump(I_JZ, 1), stc(), label(1, 1), clc()},
     "\n\tif(ax != 5)   \n\t\tCarryFlg = UP;\n\tCarryFlg = DOWN;\n}"},
    {"if over two statements, with braces",
     {cmp_ax(5), jump(I_JNZ, 1), stc(), cld(), label(1, 1), clc()},
     "\n\tif(ax == 5)   {\n\t\tCarryFlg = UP;\n\t\tDirFlg = DOWN;\n\t}\n\tCarryFlg = DOWN;\n}"},
    {"empty then-block",
     {cmp_ax(5), jump(I_JZ, 1), label(1, 1), clc()},
     "\n\tif(ax != 5)   ;\n\tCarryFlg = DOWN;\n}"},
    {"if-goto to a label behind the enclosing block",
     {cmp_ax(1), jump(I_JNZ, 1), cmp_ax_bx(), jump(I_JZ, 2), stc(), label(1, 1), clc(), label(2, 1), cld()},
     "\n\tif(ax == 1)   {\n\t\tif(ax == bx)\n\t\t\tgoto  label_2;\n\t\tCarryFlg = UP;\n\t}\n\tCarryFlg = DOWN;"
     "\n\t\nlabel_2:\n\tDirFlg = DOWN;\n}"},
    {"if-else",
     {cmp_ax(5), jump(I_JZ, 1), stc(), jump(I_JMP, 2), label(1, 1), clc(), label(2, 1), cld()},
     "\n\tif(ax != 5)   \n\t\tCarryFlg = UP;\n\telse   \n\t\tCarryFlg = DOWN;\n\tDirFlg = DOWN;\n}"},
    {"do-while",
     {label(1, 1), stc(), clc(), cmp_ax(5), jump(I_JL, 1), cld()},
     "\n\tdo   {\n\t\tCarryFlg = UP;\n\t\tCarryFlg = DOWN;\n\t}\twhile(ax < 5);\n\tDirFlg = DOWN;\n}"},
    {"while( TRUE ) with its test at the head gives if-break",
     {label(1, 1), cmp_ax(5), jump(I_JZ, 2), stc(), jump(I_JMP, 1), label(2, 1), clc()},
     "\n\twhile( TRUE )   {\n\t\tif(ax == 5)\n\t\t\tbreak;\n\t\tCarryFlg = UP;\n\t}\n\tCarryFlg = DOWN;\n}"},
    {"continue inside while( TRUE )",
     {label(1, 2), cmp_ax(5), jump(I_JNZ, 2), stc(), jump(I_JMP, 1), label(2, 1), clc(), jump(I_JMP, 1)},
     "\n\twhile( TRUE )   {\n\t\tif(ax == 5)   {\n\t\t\tCarryFlg = UP;\n\t\t\tcontinue;\n\t\t}"
     "\n\t\tCarryFlg = DOWN;\n\t}\n}"},
    {"a conditional jump back to the head makes a do-while of the part before it",
     {label(1, 1), cmp_ax(5), jump(I_JZ, 1), stc()},
     "\n\tdo   ;\n\twhile(ax == 5);\n\tCarryFlg = UP;\n}"},
    {"bottom-test while",
     {jump(I_JMP, 2), label(1, 1), stc(), label(2, 1), cmp_ax(5), jump(I_JL, 1), clc()},
     "\n\twhile(ax < 5)   \n\t\tCarryFlg = UP;\n\tCarryFlg = DOWN;\n}"},
    {"bottom-test while whose test cannot be a condition",
     {jump(I_JMP, 2), label(1, 1), stc(), label(2, 1), instr(I_HLT), cmp_ax(5), jump(I_JL, 1), clc()},
     "\n\twhile( TRUE )\t{\n\t\tasm(\"hlt\")\t/* halt processor; wait for int */;\n\t\tif(ax >= 5)\n\t\t\tbreak;\n"
     "\t\tCarryFlg = UP;\n\t}\n\tCarryFlg = DOWN;\n}"},
    {"a row of jumps after one compare gets a compare each",
     {cmp_ax(5), jump(I_JL, 1), jump(I_JZ, 2), jump(I_JG, 3), stc(), label(1, 1), label(2, 1), label(3, 1), clc()},
     "\n\tif(ax >= 5)   {\n\t\tif(ax == 5)\n\t\t\tgoto  label_2;\n\t\tif(ax > 5)\n\t\t\tgoto  label_3;\n"
     "\t\tCarryFlg = UP;\n\t}\n\t\nlabel_2:\n\t\nlabel_3:\n\tCarryFlg = DOWN;\n}"},
    {"a jump over a jump is inverted and its label disappears",
     {cmp_ax(5), jump(I_JZ, 1), jump(I_JMP, 2), label(1, 1), stc(), label(2, 1), clc()},
     "\n\tif(ax == 5)   \n\t\tCarryFlg = UP;\n\tCarryFlg = DOWN;\n}"},
    {"jcxz over a jump is not inverted",
     {jump(I_JCXZ, 1), jump(I_JMP, 2), label(1, 1), stc(), label(2, 1), clc()},
     "\n\tif(cx != 0)   ;\n\telse   \n\t\tCarryFlg = UP;\n\tCarryFlg = DOWN;\n}"},
    {"a jump to the end of the procedure is return",
     {cmp_ax(1), jump(I_JNZ, 1), cmp_ax_bx(), jump(I_JZ, 2), stc(), label(1, 1), clc(), label(2, 1)},
     "\n\tif(ax == 1)   {\n\t\tif(ax == bx)\n\t\t\treturn;\n\t\tCarryFlg = UP;\n\t}\n\tCarryFlg = DOWN;\n}"},
    {"a jump to the next record disappears",
     {stc(), jump(I_JMP, 1), label(1, 1), clc()},
     "\n\tCarryFlg = UP;\n\tCarryFlg = DOWN;\n}"},
    {"a return inside the body; the one before the end writes nothing",
     {cmp_ax(1), jump(I_JNZ, 1), instr(I_RET), label(1, 1), stc(), instr(I_RET), instr(I_NOP)},
     "\n\tif(ax == 1)   \n\t\treturn;\n\tCarryFlg = UP;\n}"},
    {"a loop condition of loope",
     {label(1, 1), stc(), jump(I_LOOPE, 1)},
     "\n\tdo   \n\t\tCarryFlg = UP;\n\twhile(--cx && ZerroFlg);\n}"},
    {"a reversed loope",
     {jump(I_LOOPE, 1), stc(), label(1, 1), clc()},
     "\n\tif(!( --cx && ZerroFlg ))   \n\t\tCarryFlg = UP;\n\tCarryFlg = DOWN;\n}"},
    {"a reversed loopne",
     {jump(I_LOOPNE, 1), stc(), label(1, 1), clc()},
     "\n\tif(!( --cx && !ZerroFlg ))   \n\t\tCarryFlg = UP;\n\tCarryFlg = DOWN;\n}"},
    {"a label left as the last thing of a block gets a statement",
     {stc(), label(7, 3)},
     "\n\tCarryFlg = UP;\n\t\nlabel_7:;\n}"},
};

TEST(Flow, Shapes) {
    // EXPECT rather than ASSERT lets the remaining shapes run after a mismatch, and the name tells
    // which one failed.
    for (const Case& c : kShapes) EXPECT_EQ(body(c.records), c.c_text) << c.name;
}

// Every conditional jump's condition: as a loop condition (taken) and as
// the head of an if over one statement (not taken), without a compare
// (flag texts) and after "cmp ax,bx" where the jump has a comparison form.
struct Row {
    unsigned code;
    // Used where the jump goes back to repeat a loop, so the condition reads as the jump does.
    const char* taken;
    // Used where the jump skips the statement, so the if must hold the opposite condition.
    const char* not_taken;
    const char* cmp_taken;  // null: no comparison form
    // Read only when cmp_taken is set, so a row gives both comparison texts or neither.
    const char* cmp_not_taken;
};

// Negated texts are spelled out instead of derived, because they take different forms: jbe's
// "CarryFlg || ZerroFlg" turns into "!CarryFlg && !ZerroFlg", while loope's condition is wrapped
// whole in !( ). Spelling and spacing are matched exactly, so ZeroFlg in the jz row and ZerroFlg
// in the jbe row are separate expectations.
const Row kRows[] = {
    {I_JZ, "ZeroFlg", "!ZeroFlg", "ax == bx", "ax != bx"},
    {I_JNZ, "!ZeroFlg", "ZeroFlg", "ax != bx", "ax == bx"},
    {I_JS, "SignFlg", "!SignFlg", nullptr, nullptr},
    {I_JNS, "!SignFlg", "SignFlg", nullptr, nullptr},
    {I_JO, "OverflowFlg", "!OverflowFlg", nullptr, nullptr},
    {I_JNO, "!OverflowFlg", "OverflowFlg", nullptr, nullptr},
    {I_JP, "ParityFlg", "!ParityFlg", nullptr, nullptr},
    {I_JNP, "!ParityFlg", "ParityFlg", nullptr, nullptr},
    {I_JB, "CarryFlg", "!CarryFlg", "(unsigned)ax < (unsigned)bx", "(unsigned)ax >= (unsigned)bx"},
    {I_JNB, "!CarryFlg", "CarryFlg", "(unsigned)ax >= (unsigned)bx", "(unsigned)ax < (unsigned)bx"},
    {I_JBE, "CarryFlg || ZerroFlg", "!CarryFlg && !ZerroFlg", "(unsigned)ax <= (unsigned)bx",
     "(unsigned)ax > (unsigned)bx"},
    {I_JA, "!CarryFlg && !ZerroFlg", "CarryFlg || ZerroFlg", "(unsigned)ax > (unsigned)bx",
     "(unsigned)ax <= (unsigned)bx"},
    {I_JL, "SgnFlg != OverflowFlg", "SgnFlg == OverflowFlg", "ax < bx", "ax >= bx"},
    {I_JGE, "SgnFlg == OverflowFlg", "SgnFlg !=OverflowFlg", "ax >= bx", "ax < bx"},
    {I_JLE, "ZerroFlg || (SgnFlg != OverflowFlg)", "!ZerroFlg  && (SgnFlg == OverflowFlg)", "ax <= bx", "ax > bx"},
    {I_JG, "!ZerroFlg && (SgnFlg == OverflowFlg)", "ZerroFlg || (SgnFlg !=OverflowFlg)", "ax > bx", "ax <= bx"},
    {I_JCXZ, "cx == 0", "cx != 0", nullptr, nullptr},
    {I_LOOP, "--cx != 0", "--cx == 0", nullptr, nullptr},
    {I_LOOPE, "--cx && ZerroFlg", "!( --cx && ZerroFlg )", nullptr, nullptr},
    {I_LOOPNE, "--cx && !ZerroFlg", "!( --cx && !ZerroFlg )", nullptr, nullptr},
};

// The single statement keeps the body free of braces and puts the while on a line of its own; a
// body of two statements would close with a brace and a tab before the while.
std::string loop_text(const char* cond) { return std::string("\n\tdo   \n\t\tCarryFlg = UP;\n\twhile(") + cond + ");\n}"; }
// The trailing CarryFlg = DOWN at the outer indent proves that the if covers only the first
// statement.
std::string if_text(const char* cond) {
    return std::string("\n\tif(") + cond + ")   \n\t\tCarryFlg = UP;\n\tCarryFlg = DOWN;\n}";
}

TEST(Flow, EveryConditionalJump) {
    // Relies on the jump codes being consecutive from I_JZ to I_LOOPNE, both included. A code
    // added between them without a row stops the build; the check counts rows and does not notice
    // a duplicate.
    static_assert(std::size(kRows) == I_LOOPNE - I_JZ + 1);
    for (const Row& row : kRows) {
        const std::string name(instr_code_name(row.code));
        // The backward jump closes a do-while over stc. With no compare in front, the condition
        // has to be written on the flags or on cx.
        EXPECT_EQ(body({label(1, 1), stc(), jump(row.code, 1)}), loop_text(row.taken)) << name;
        EXPECT_EQ(body({jump(row.code, 1), stc(), label(1, 1), clc()}), if_text(row.not_taken)) << name;
        // Jumps on a single flag such as js, and those on cx, have nothing to gain from a compare,
        // so their rows end here.
        if (!row.cmp_taken) continue;
        // The same two shapes with a compare before the jump. The expected texts still hold one
        // statement in the body, so the compare must vanish into the condition.
        EXPECT_EQ(body({label(1, 1), stc(), cmp_ax_bx(), jump(row.code, 1)}), loop_text(row.cmp_taken)) << name;
        EXPECT_EQ(body({cmp_ax_bx(), jump(row.code, 1), stc(), label(1, 1), clc()}), if_text(row.cmp_not_taken))
            << name;
    }
}

TEST(Flow, UnsignedComparisonCastsOnlyTheMemoryOperand) {
    const Record_t cmp = instr(I_CMP, kvtest::mem(SIZE_WORD, R_BX), imm(0));
    // jnb skips the statement, so the if shows its opposite, <. The constant 0 stays without a
    // cast, whereas kRows expects a cast on both registers.
    EXPECT_EQ(body({cmp, jump(I_JNB, 1), stc(), label(1, 1), clc()}), if_text("(unsigned)*( Word *)bx < 0"));
}

// "or ax,ax" clears the overflow flag: jl tests the sign of ax, and the
// test is written on the or's own value, not on the flags.
TEST(Flow, OrOfARegisterWithItselfMakesJlASignTest) {
    const Record_t or_ax = instr(I_OR, reg(R_AX), reg(R_AX));
    const std::string text = body({or_ax, jump(I_JL, 1), stc(), label(1, 1), clc()});
    // Only the end of the condition is checked, which leaves open how the value of the or is
    // written on the left. The jump skips on less, hence >= here.
    EXPECT_NE(text.find(" >= 0)   \n\t\tCarryFlg = UP;"), std::string::npos) << text;
    // "Flg ==" would come from "SgnFlg == OverflowFlg", the flag form of a jl that is not taken.
    EXPECT_EQ(text.find("Flg =="), std::string::npos) << text;
}

// js has no comparison form: the row ends at once and je tests the flags.
TEST(Flow, RowEndsAtAJumpWithoutComparisonForm) {
    const std::string text = body({cmp_ax(5), jump(I_JS, 1), jump(I_JZ, 2), stc(), label(1, 1), label(2, 1), clc()});
    EXPECT_NE(text.find("if(!SignFlg)"), std::string::npos) << text;
    // Label 2 lies behind label 1, which closes the if of the js, so this jump leaves the block.
    // It becomes an if-goto, whose condition is the jump's own and is not inverted.
    EXPECT_NE(text.find("if(ZeroFlg)\n\t\t\tgoto  label_2;"), std::string::npos) << text;
    EXPECT_EQ(text.find("ax == 5"), std::string::npos) << text;
}

// A do-while whose test is a repeated compare keeps the prefix with its
// string instruction in the body; the jump tests the flags they leave.
TEST(Flow, RepeatedCompareStaysWholeInADoWhileBody) {
    const std::string text = body({label(1, 1), instr(I_REPE), instr(I_CMPSB), jump(I_JZ, 1), clc()});
    // rfind with position 0 is a starts-with test. The brace after do shows that the body is
    // written as a block.
    EXPECT_EQ(text.rfind("\n\tdo   {", 0), 0u) << text;
    EXPECT_NE(text.find("\n\t}\twhile(ZeroFlg);\n\tCarryFlg = DOWN;\n}"), std::string::npos) << text;
    EXPECT_EQ(text.find("FAIL"), std::string::npos) << text;
}

// Jumps that leave the procedure or go through a register, memory or a
// distance from the instruction.
TEST(Flow, JumpsThatAreNoStructure) {
    // An operand with rel set is a distance from the instruction, printed after $ with its sign:
    // 0xD5 gives $+0xD5 and -4 gives $-4. As a signed byte 0xD5 would be -43, so the word size
    // matters.
    Operand_t rel = imm(0xD5, SIZE_WORD);
    rel.rel = true;
    Operand_t back = imm(-4, SIZE_BYTE);
    back.rel = true;
    EXPECT_EQ(body({instr(I_JMP, rel)}), "\n\tgoto_near  ($+0xD5);\n}");
    // The jump itself is the body of the if, so the condition stays ax == 5 instead of being
    // inverted, and the statement after it is unconditional.
    EXPECT_EQ(body({cmp_ax(5), instr(I_JZ, back), stc()}),
              "\n\tif(ax == 5)\n\t\tgoto_near  ($-4);\n\tCarryFlg = UP;\n}");
    EXPECT_EQ(body({instr(I_JZ, back)}), "\n\tif(ZeroFlg)\n\t\tgoto_near  ($-4);\n}");
    // label_9 is not a label of this procedure.
    EXPECT_EQ(body({cmp_ax(5), jump(I_JZ, 9), stc()}),
              "\n\tif(ax == 5)\n\t\tgoto_near  &label_9;\n\tCarryFlg = UP;\n}");
    EXPECT_EQ(body({jump(I_JMP, 9)}), "\n\tgoto_near  &label_9;\n}");
    // The target's size picks the wording: a word register is a near jump, a doubleword in memory
    // a far one.
    EXPECT_EQ(body({instr(I_JMP, reg(R_BX))}), "\n\tgoto_near  bx;\n}");
    EXPECT_EQ(body({instr(I_JMP, kvtest::mem(SIZE_DWORD, R_BX))}), "\n\tgoto_far  *( Dword *)bx;\n}");
}

// A goto to the head of a loop from a loop nested in it keeps the outer
// loop's label (the loop's own continue releases it: see the shapes).
TEST(Flow, NestedLoopKeepsTheLabelOfAGotoToTheOuterHead) {
    // Label 1 has two uses: the last jump, which closes the outer loop, and the jump inside the
    // inner loop. A continue there would act on the inner loop, so the second one must be a goto,
    // and that use keeps label_1 in the text.
    const std::string text = body({label(1, 2), stc(), label(2, 1), cmp_ax(1), jump(I_JNZ, 3), stc(),
                                   jump(I_JMP, 1), label(3, 1), clc(), jump(I_JMP, 2), jump(I_JMP, 1)});
    EXPECT_NE(text.find("label_1:"), std::string::npos) << text;
    EXPECT_NE(text.find("goto  label_1;"), std::string::npos) << text;
}

// The records of one procedure after jump normalisation, deleted records
// left out.
std::vector<Record_t> normalised(const std::vector<Record_t>& body) {
    // Runs only the label and jump passes on a hand-filled state, so a test can compare records
    // where the C text would hide the difference.
    trx::Trx t;
    const std::vector<Record_t> recs = kvtest::procedure(1, body);
    for (std::size_t i = 0; i < recs.size(); ++i) {
        t.R_buffer[i] = recs[i];
        // The label is entered by its address in R_buffer, not in recs, since the buffer's copy is
        // the one the passes work on.
        if (recs[i].code == COD_LABEL) trx::Lbl_insert(t, &t.R_buffer[i]);
    }
    // Must be set before the two passes: they receive nothing but t, so the end of the procedure
    // has to be in it.
    t.Cur_proc.last = &t.R_buffer[recs.size() - 1];
    trx::Lbl_refresh(t);
    trx::Normalise_jumps(t);
    std::vector<Record_t> out;
    // The first and last records are the frame that kvtest::procedure puts around the body, so
    // both are skipped. A deleted record shows up as I_NOP, which means a nop placed in a test
    // body would be dropped here as well.
    for (trx::Rec r = t.R_buffer.data() + 1; r < t.Cur_proc.last; ++r)
        if (r->code != I_NOP) out.push_back(*r);
    return out;
}

// A register move that only feeds a push before a call becomes the push's
// operand; nothing that reads or changes the register or the moved value
// may stand between them.
TEST(Flow, CallArgumentsMoveIntoPushes) {
    const Record_t call = instr(I_CALL, named(OPR_PROC, 2, MODE_DIRECT));
    const Operand_t arg = kvtest::bp(4);
    // A value read through bx, so that changing bx alters what a later read would fetch although
    // ax is untouched.
    const Operand_t via_bx = kvtest::mem(SIZE_WORD, R_BX);
    const Record_t push_ax = instr(I_PUSH, reg(R_AX));
    // An empty `after` means that the records must come back unchanged.
    const struct {
        const char* name;
        std::vector<Record_t> before, after;
    } cases[] = {
        {"moved", {instr(I_MOV, reg(R_AX), arg), push_ax, call}, {instr(I_PUSH, arg), call}},
        {"moved past another push", {instr(I_MOV, reg(R_AX), imm(4)), push_ax, instr(I_PUSH, reg(R_BX)), call},
         {instr(I_PUSH, imm(4)), instr(I_PUSH, reg(R_BX)), call}},
        {"register changed before the push", {instr(I_MOV, reg(R_AX), arg), instr(I_INC, reg(R_AX)), push_ax, call}, {}},
        {"register read before the push",
         {instr(I_MOV, reg(R_AX), imm(5)), instr(I_ADD, reg(R_BX), reg(R_AX)), push_ax, call}, {}},
        {"moved value changed before the push", {instr(I_MOV, reg(R_AX), via_bx), instr(I_INC, reg(R_BX)), push_ax, call}, {}},
        {"register read between push and call",
         {instr(I_MOV, reg(R_AX), imm(5)), push_ax, instr(I_ADD, reg(R_BX), reg(R_AX)), call}, {}},
        {"no call", {instr(I_MOV, reg(R_AX), imm(5)), push_ax}, {}},
    };
    // The refused cases keep the mov because something still depends on it. With mov ax,5, push
    // ax, add bx,ax, call, dropping the mov would leave the add with whatever ax held before.
    for (const auto& c : cases)
        EXPECT_EQ(normalised(c.before), c.after.empty() ? c.before : c.after) << c.name;
}

// With no free slot left in the record buffer the row keeps its one
// compare (its later jumps then test the flags).
TEST(Flow, FullBufferLeavesARowUnsplit) {
    // Two conditional jumps share this compare, so a split row holds two compares and an unsplit
    // one holds one.
    const std::vector<Record_t> row = {cmp_ax(5), jump(I_JL, 1), jump(I_JZ, 1), label(1, 2)};
    auto compares = [](const std::vector<Record_t>& v) {
        return std::count_if(v.begin(), v.end(), [](const Record_t& r) { return r.code == I_CMP; });
    };
    EXPECT_EQ(compares(normalised(row)), 2);
    // The filler plus the four records of the row make kRBufSize - 2, and the procedure's first
    // and last records fill the remaining two slots, so nothing is left for a second compare.
    std::vector<Record_t> full(trx::kRBufSize - 2 - row.size(), stc());
    full.insert(full.end(), row.begin(), row.end());
    EXPECT_EQ(compares(normalised(full)), 1);
}

TEST(Flow, CallsInterruptsAndFlagInstructions) {
    EXPECT_EQ(body({instr(I_CALL, named(OPR_PROC, 5, MODE_DIRECT))}), "\n\tproc_5();\n}");
    // The operand size chooses the cast: a word pointer is called through FNC, a doubleword
    // pointer through FAR_FNC.
    EXPECT_EQ(body({instr(I_CALL, kvtest::mem(SIZE_WORD, R_BX))}), "\n\t(*(FNC)*( Word *)bx)();\n}");
    EXPECT_EQ(body({instr(I_CALL, kvtest::mem(SIZE_DWORD, R_BX))}), "\n\t(*(FAR_FNC)*( Dword *)bx)();\n}");
    EXPECT_EQ(body({instr(I_INT, imm(0x10)), stc()}), "\n\tgeninterrupt(0x10);\n\tCarryFlg = UP;\n}");
    std::vector<Record_t> with_comment{instr(I_INT, imm(0x21))};
    // The literal is split after \x18 because a hex escape takes every hex digit that follows, and
    // the A of AL would become part of it. In the expected text that byte appears as " Input: ".
    for (const auto& r : comment_records("/* DOS func ( ah ) = 4Ch */\n/*\x18" "AL-ret code */\n"))
        with_comment.push_back(r);
    with_comment.push_back(stc());
    // The first comment follows the call's semicolon on the same line; the next one gets its own
    // line, indented by four tabs.
    EXPECT_EQ(body(with_comment),
              "\n\tgeninterrupt(0x21);\t/* DOS func ( ah ) = 4Ch */\n\t\t\t\t/* Input: AL-ret code */\n"
              "\tCarryFlg = UP;\n}");
    const std::pair<unsigned, const char*> fixed[] = {
        {I_STC, "CarryFlg = UP"}, {I_CLC, "CarryFlg = DOWN"}, {I_CMC, "CarryFlg = !CarryFlg"},
        {I_STD, "DirFlg = UP"}, {I_CLD, "DirFlg = DOWN"}, {I_CLI, "disable()"}, {I_STI, "enable()"},
        {I_HLT, "asm(\"hlt\")\t/* halt processor; wait for int */"}, {I_WAIT, "asm(\"wait\")\t/* idle state; check TEST line */"},
        {I_ESC, "asm(\"esc\")\t/* fetch data for coprocessor */"}, {I_LOCK, "asm(\"lock\")\t/* lock the bus */"},
        {I_INTO, "asm(\"into\")"}, {I_IRET, "asm(\"iret\")\t /* exit from interrupt */"},
    };
    // The stc behind each instruction shows where its statement ends: the semicolon comes after
    // the text's own comment, and even iret does not stop the output of what follows.
    for (const auto& [code, text] : fixed)
        EXPECT_EQ(body({instr(code), stc()}), std::string("\n\t") + text + ";\n\tCarryFlg = UP;\n}") << text;
}

// More than 32 nested loops abandon the procedure with its failure comment;
// the next procedure is still translated.
TEST(Flow, ConstructionStackOverflowFailsTheProcedure) {
    std::vector<Record_t> nested;
    // Labels 1 to 33 open in order and the jumps below close them from 33 back to 1, so the loops
    // are properly nested and 33 are open at the stc, one more than the limit.
    for (std::uint32_t i = 1; i <= 33; ++i) nested.push_back(label(i, 1));
    nested.push_back(stc());
    for (std::uint32_t i = 33; i >= 1; --i) nested.push_back(jump(I_JMP, i));
    kvtest::TempDir dir;
    kvtest::TrxFiles files;
    // Two procedures are needed here, so the input files are put together by hand instead of going
    // through body().
    files.records = kvtest::procedure(1, nested);
    for (const auto& r : kvtest::procedure(2, {stc()})) files.records.push_back(r);
    files.records.push_back(kvtest::code_end());
    // One descriptor for each of the two procedures in the record stream.
    files.glb.procs = {Proc_dscr_t{2, 0, 0}, Proc_dscr_t{2, 0, 0}};
    const auto res = kvtest::run_trx(dir, files);
    // Abandoning a procedure is reported in the C text, not by the exit status, which stays 0.
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.c_text.find("Constructions stack overflow"), std::string::npos) << res.c_text;
    EXPECT_NE(res.c_text.find("proc_2()"), std::string::npos);
}

}  // namespace

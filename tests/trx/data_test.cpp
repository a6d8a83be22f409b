// The data translators from records to C text: moves and the stack,
// arithmetic and logic, shifts and rotates, string instructions and their
// repeat loops; then register propagation on whole procedures (loads that
// disappear, hidden values written where they are needed, the -? trace).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/trxrun.h"
#include "trx/trx.h"

namespace {

using namespace kv::cod;
using kvtest::direct;
using kvtest::imm;
using kvtest::instr;
using kvtest::mem;
using kvtest::named;
using kvtest::reg;

// One instruction and the C text it must give. The text has neither the indentation nor the
// closing semicolon of a finished statement, though it may hold several steps joined by commas.
// The records after the first matter where the translation looks ahead, for example to see whether
// a conditional jump will use the flags.
struct Case {
    const char* what;
    std::vector<Record_t> records;  // the first is translated; the others follow it
    const char* c;
};

// A register operand with byte size stated. The size selects the form of the text: in with AL
// becomes inportb and with AX inport, and a division by BL takes its dividend from AX instead of
// DX and AX.
Operand_t b(std::uint8_t r) { return reg(r, SIZE_BYTE); }

// A mismatch does not end the loop, so one run shows the failures of the whole table, each under
// its own label.
void expect_texts(const std::vector<Case>& cases) {
    for (const Case& k : cases) EXPECT_EQ(kvtest::run_translator(k.records), k.c) << k.what;
}

// The function body of a procedure of `body`: from the indentation of its
// first line to the line end before the closing "}".
std::string body_of(const std::vector<Record_t>& body, const std::vector<std::string>& options = {}) {
    // This runs the full translation of a procedure, unlike expect_texts, which takes the text of
    // a single record.
    const std::string c = kvtest::translate(body, options);
    // The empty line right after the brace marks a function without declarations. One that
    // declares locals or register variables has text on that line instead, and so does not match
    // at its head.
    const auto open = c.find("{\n\n");
    // The search runs from the end, since a block inside the function may close with a brace as
    // well.
    const auto close = c.rfind("\n}");
    // When the marks are not found the whole text is returned, so that the failed comparison shows
    // what was produced. The last test also keeps the unsigned length below from wrapping when the
    // two marks overlap, as they do in an empty body.
    if (open == std::string::npos || close == std::string::npos || close < open + 3) return c;
    // For a text of "{\n\n\tx;\n}" open is 0 and close is 6, so three characters are taken from
    // position 3: the tab, the x and the semicolon.
    return c.substr(open + 3, close - open - 3);
}

// --- Data movement and the stack ---------------------------------------------

TEST(DataMovement, Texts) {
    // An instruction with several effects, such as les, is written as one statement with commas
    // between its parts. The order of the parts counts: the segment and the offset are both read
    // through BX, so where DI or SI is the target the base stays intact for the second read.
    expect_texts({
        {"mov ax,bx", {instr(I_MOV, reg(R_AX), reg(R_BX))}, "ax = bx"},
        {"mov ax,5", {instr(I_MOV, reg(R_AX), imm(5))}, "ax = 5"},
        {"mov [bx],al", {instr(I_MOV, mem(SIZE_BYTE, R_BX), b(R_AL))}, "*bx = al"},
        {"in al,60h", {instr(I_IN, b(R_AL), imm(0x60))}, "al=inportb(0x60)"},
        {"in ax,dx", {instr(I_IN, reg(R_AX), reg(R_DX))}, "ax=inport(dx)"},
        {"out dx,al", {instr(I_OUT, reg(R_DX), b(R_AL))}, "outportb(dx,al)"},
        {"out 43h,ax", {instr(I_OUT, imm(0x43), reg(R_AX))}, "outport(0x43,ax)"},
        {"lea si,[bx+4]", {instr(I_LEA, reg(R_SI), mem(SIZE_WORD, R_BX, 0, 4))}, "si = ( Word *)&bx[4]"},
        {"les di,[bx]", {instr(I_LES, reg(R_DI), mem(SIZE_DWORD, R_BX))},
         "es = FP_SEG(*( Dword *)bx),\n\tdi = FP_OFF(*( Dword *)bx)"},
        {"lds si,[bx]", {instr(I_LDS, reg(R_SI), mem(SIZE_DWORD, R_BX))},
         "ds = FP_SEG(*( Dword *)bx),\n\tsi = FP_OFF(*( Dword *)bx)"},
        // Read through ES: the offset is taken before ES changes.
        {"les bx,es:[bx]", {instr(I_LES, reg(R_BX), mem(SIZE_DWORD, R_BX, 0, 0, SEG_ES))},
         "tmp = FP_SEG(*( Dword *)MK_FP(es , bx)),\n\tbx = FP_OFF(*( Dword *)MK_FP(es , bx)),\n\tes = tmp"},
        {"xchg ax,bx", {instr(I_XCHG, reg(R_AX), reg(R_BX))}, "xchg(ax, bx)"},
        {"xlat", {instr(I_XLAT)}, "al = bx[al]"},
        {"lahf", {instr(I_LAHF)}, "ah = Flags()"},
        {"sahf", {instr(I_SAHF)}, "Set_flags(ah)"},
        {"pushf", {instr(I_PUSHF)}, "Pushf()"},
        {"popf", {instr(I_POPF)}, "Popf()"},
        {"push ax", {instr(I_PUSH, reg(R_AX))}, "push(ax)"},
        {"pop cx", {instr(I_POP, reg(R_CX))}, "cx = pop()"},
    });
}

// bx[al] works while BX is a name, but a number cannot be indexed by another number in C. With BX
// known the address is therefore written as a sum and cast to a byte pointer.
TEST(DataMovement, KnownRegistersInXlatAndSahf) {
    auto known = [](trx::Trx& t) {
        t.rgp.RM_Table_Old[R_BX] = trx::RM_Table_t{imm(0x172, SIZE_WORD), 1, 0, 0};
        // AH has an entry of its own in the table. It can be known while nothing is said about AX,
        // and sahf needs just this half.
        t.rgp.RM_Table_Old[R_AH] = trx::RM_Table_t{imm(0x45, SIZE_BYTE), 1, 0, 0};
    };
    EXPECT_EQ(kvtest::run_translator({instr(I_XLAT)}, known), "al = *(Byte *)(0x172 + al)");
    EXPECT_EQ(kvtest::run_translator({instr(I_SAHF)}, known), "Set_flags(0x45)");
}

// A word of data declared as a near pointer takes a register's word as an
// address; other variables take it as it is.
TEST(DataMovement, RegisterStoredIntoANearPointer) {
    auto vars = [](trx::Trx& t) {
        // The two entries differ in the last flag alone, the one that marks a pointer, so the cast
        // in the first result can be traced to it.
        t.Var_table = {Var_dscr_t{0x10040, SIZE_WORD, false, true}, Var_dscr_t{0x10050, SIZE_WORD, false, false}};
    };
    EXPECT_EQ(kvtest::run_translator({instr(I_MOV, kvtest::named(OPR_VAR, 0x10040, MODE_DIRECT), reg(R_DX))}, vars),
              "var1_40 = (void *)dx");
    EXPECT_EQ(kvtest::run_translator({instr(I_MOV, kvtest::named(OPR_VAR, 0x10050, MODE_DIRECT), reg(R_DX))}, vars),
              "var1_50 = dx");
    // The opposite direction, from the pointer into DX, is written without a cast.
    EXPECT_EQ(kvtest::run_translator({instr(I_MOV, reg(R_DX), kvtest::named(OPR_VAR, 0x10040, MODE_DIRECT))}, vars),
              "dx = var1_40");
}

// With the option on, a push may be held back and its text used later as an argument of the call.
// That is right only if the text still means the same value at the call, which is why the records
// between the push and the call are examined.
TEST(DataMovement, PushesBecomeCallArguments) {
    // Sets the option in the context directly. The last check of this test reaches the same
    // behaviour through the command line option -a.
    auto args = [](trx::Trx& t) { t.Opt_func_args = 1; };
    const Record_t call = instr(I_CALL, named(OPR_PROC, 2, MODE_DIRECT));
    const Operand_t var = direct(0x10, SIZE_WORD);
    struct Push_case {
        const char* what;
        std::vector<Record_t> records;
        // An empty string means that the push was kept for the call and writes nothing. AX is held
        // if it is unchanged up to the call. Once mov ax,1 stands between, the name would give 1
        // instead of the pushed value, so the push is written out. A push of BX is written even
        // with no change before the call, and so is a push that no call follows.
        const char* c;
    } cases[] = {
        {"memory before a call", {instr(I_PUSH, var), call}, ""},
        {"AX unchanged before the call", {instr(I_PUSH, reg(R_AX)), call}, ""},
        {"AX changed before the call", {instr(I_PUSH, reg(R_AX)), instr(I_MOV, reg(R_AX), imm(1)), call}, "push(ax)"},
        {"another register", {instr(I_PUSH, reg(R_BX)), call}, "push(bx)"},
        {"no call follows", {instr(I_PUSH, var)}, "push(*(Word * )0x10)"},
    };
    for (const auto& k : cases) EXPECT_EQ(kvtest::run_translator(k.records, args), k.c) << k.what;
    // The push kept as an argument writes no statement at all.
    const std::string body = body_of({instr(I_PUSH, var), call}, {"-a"});
    EXPECT_EQ(body.find("push("), std::string::npos) << body;
}

TEST(DataMovement, PopTakesWhatThePushKept) {
    const Record_t pop = instr(I_POP, reg(R_CX));
    // Returns a setup function that places one entry on the call argument stack. The entry pairs a
    // flag, which tells whether the text may stand for the value, with the text itself.
    auto with = [](std::uint8_t ok, const char* text) {
        // Captured by value, because the returned function runs after the parameters of the outer
        // one are gone.
        return [=](trx::Trx& t) {
            t.Opt_func_args = 1;
            t.trnsf.Stack.push_back({ok, text});
        };
    };
    // A kept push leaves no push in the C text, so this pop must take the held text. Writing pop()
    // here would take a word that was not pushed.
    EXPECT_EQ(kvtest::run_translator({pop}, with(1, "var1_10")), "cx = var1_10");
    EXPECT_EQ(kvtest::run_translator({pop}, with(0, "pop()")), "cx = pop()");
    // With nothing held, the value was pushed by a statement or by the caller, and the pop is
    // written as a real one.
    EXPECT_EQ(kvtest::run_translator({pop}, [](trx::Trx& t) { t.Opt_func_args = 1; }), "cx = pop()");
}

// The stack gives back texts in reverse order of pushing, with a flag that belongs to the entry
// and not to the stack as a whole.
TEST(DataMovement, CallArgumentStack) {
    trx::Trx t;
    EXPECT_TRUE(trx::Empty(t));
    // Popping an empty stack is allowed: it gives an empty string and leaves the stack empty, with
    // no count going below zero.
    EXPECT_EQ(trx::Pop(t), "");
    EXPECT_TRUE(trx::Empty(t));
    // An empty stack has no usable top, so callers may ask this without testing for emptiness
    // first.
    EXPECT_FALSE(trx::Top_ok(t));
    const Record_t push = instr(I_PUSH, direct(0x1234, SIZE_WORD));
    // Push takes the text from operand 0 of the record and marks the entry as usable.
    trx::Push(t, &push, 0);
    // Push_str stores the given text as it is and marks it as not usable as a value, so that a
    // push written as a statement still has its place in the order.
    trx::Push_str(t, "pop()");
    EXPECT_FALSE(trx::Top_ok(t));
    EXPECT_EQ(trx::Pop(t), "pop()");
    // Removing the upper entry brings back the flag of the one below.
    EXPECT_TRUE(trx::Top_ok(t));
    EXPECT_EQ(trx::Pop(t), "*(Word * )0x1234");
    EXPECT_TRUE(trx::Empty(t));
}

// Running out of room is a failure of the procedure being translated, reported inside the C text,
// and the call still returns normally with that text.
TEST(DataMovement, FullCallStackFailsTheProcedure) {
    const std::string c = kvtest::run_translator(
        {instr(I_PUSH, direct(0x10, SIZE_WORD)), instr(I_CALL, named(OPR_PROC, 2, MODE_DIRECT))}, [](trx::Trx& t) {
            t.Opt_func_args = 1;
            // Fills the stack to its exact capacity, so that the single push under test is the
            // first that finds no place.
            t.trnsf.Stack.assign(trx::kCallStackSize, {1, "x"});
        });
    EXPECT_NE(c.find("Here FAIL occured : Call stack overflow in proc 'proc_1'"), std::string::npos) << c;
}

// --- Arithmetic, logic, shifts and rotates -----------------------------------

TEST(Arithmetic, Texts) {
    // In a division the quotient is stored before the remainder is computed, so whatever the
    // second step needs must be saved first. For div al the divisor is itself overwritten by the
    // quotient and is copied to tmp1. For div ax the same holds for the word form. A divisor such
    // as BL or BX is not touched and is used directly. adc and sbb with 0 shrink to the carry
    // alone, and cmp becomes a bare comparison that a following if can take over.
    expect_texts({
        {"add ax,bx", {instr(I_ADD, reg(R_AX), reg(R_BX))}, "ax = ax + bx"},
        {"sub ax,[bx]", {instr(I_SUB, reg(R_AX), mem(SIZE_WORD, R_BX))}, "ax = ax - *( Word *)bx"},
        {"inc ax", {instr(I_INC, reg(R_AX))}, "++ax"},
        {"dec byte [bx]", {instr(I_DEC, mem(SIZE_BYTE, R_BX))}, "--*bx"},
        {"neg ax", {instr(I_NEG, reg(R_AX))}, "ax = -ax"},
        {"adc dx,0", {instr(I_ADC, reg(R_DX), imm(0))}, "dx += CarryFlg"},
        {"adc dx,bx", {instr(I_ADC, reg(R_DX), reg(R_BX))}, "dx += (bx + CarryFlg )"},
        {"sbb dx,0", {instr(I_SBB, reg(R_DX), imm(0))}, "dx -= CarryFlg"},
        {"sbb ax,bx", {instr(I_SBB, reg(R_AX), reg(R_BX))}, "ax -= (bx + CarryFlg )"},
        {"cmp ax,bx", {instr(I_CMP, reg(R_AX), reg(R_BX))}, "ax==bx"},
        {"mul bx", {instr(I_MUL, reg(R_BX))},
         "long_mul = ax * bx,\n\tax = LWR_WRD( long_mul ),\n\tdx = HIGH_WRD( long_mul )"},
        {"imul bl", {instr(I_IMUL, b(R_BL))}, "ax = al * bl"},
        // The dividend is read once, before the quotient changes it.
        {"div bl", {instr(I_DIV, b(R_BL))}, "tmp = ax,\n\tal = tmp / bl,\n\tah = tmp % bl"},
        {"div al", {instr(I_DIV, b(R_AL))}, "tmp = ax,\n\ttmp1 = al,\n\tal = tmp / tmp1,\n\tah = tmp % tmp1"},
        {"idiv bx", {instr(I_IDIV, reg(R_BX))},
         "HIGH_WRD(long_div) = dx ,\n\tLWR_WRD(long_div) = ax ,\n\tax = long_div / bx,\n\tdx = long_div % bx"},
        {"div ax", {instr(I_DIV, reg(R_AX))},
         "HIGH_WRD(long_div) = dx ,\n\tLWR_WRD(long_div) = ax ,\n\ttmp1 = ax,\n\tax = long_div / tmp1,\n\t"
         "dx = long_div % tmp1"},
        {"cbw", {instr(I_CBW)}, "ax = (signed char) al"},
        {"cwd", {instr(I_CWD)}, "dx = (ax & 0x8000) ? 0xFFFF : 0"},
        {"aaa", {instr(I_AAA)}, "asm(\"AAA\")"},
        {"aas", {instr(I_AAS)}, "asm(\"AAS\")"},
        {"aam", {instr(I_AAM)}, "asm(\"AAM\")"},
        {"aad", {instr(I_AAD)}, "asm(\"AAD\")"},
        {"daa", {instr(I_DAA)}, "asm(\"DAA\")"},
        {"das", {instr(I_DAS)}, "asm(\"DAS\")"},
    });
}

TEST(Arithmetic, KnownOldValuesAreWrittenInPlace) {
    // The values are put where a preceding pass would have left them. DX is known to be 0, the
    // usual state before an unsigned word division.
    auto known = [](trx::Trx& t) {
        t.rgp.RM_Table_Old[R_AX] = trx::RM_Table_t{imm(0x64, SIZE_WORD), 1, 0, 0};
        // The byte multiplication reads AL, not AX, so the half needs its own entry for 0x64 * bl
        // to appear.
        t.rgp.RM_Table_Old[R_AL] = trx::RM_Table_t{imm(0x64, SIZE_BYTE), 1, 0, 0};
        t.rgp.RM_Table_Old[R_DX] = trx::RM_Table_t{imm(0, SIZE_WORD), 1, 0, 0};
    };
    // The known value replaces a register where it is read, while the destination keeps its name:
    // add ax,bx reads 0x64 but still assigns to ax.
    const std::pair<Record_t, const char*> cases[] = {
        {instr(I_ADD, reg(R_AX), reg(R_BX)), "ax = 0x64 + bx"},
        {instr(I_SUB, reg(R_BX), reg(R_AX)), "bx = bx - 0x64"},
        {instr(I_MUL, reg(R_BX)), "long_mul = 0x64 * bx,\n\tax = LWR_WRD( long_mul ),\n\tdx = HIGH_WRD( long_mul )"},
        {instr(I_MUL, b(R_BL)), "ax = 0x64 * bl"},
        {instr(I_DIV, b(R_BL)), "tmp = 0x64,\n\tal = tmp / bl,\n\tah = tmp % bl"},
        {instr(I_DIV, reg(R_BX)),
         "HIGH_WRD(long_div) = 0 ,\n\tLWR_WRD(long_div) = 0x64 ,\n\tax = long_div / bx,\n\tdx = long_div % bx"},
    };
    for (const auto& [r, c] : cases) EXPECT_EQ(kvtest::run_translator({r}, known), c) << instr_code_name(r.code);
}

TEST(Logic, Texts) {
    // The jumps stand for a following test of the zero flag. Their target label need not exist,
    // since one record is translated at a time.
    const Record_t jz = kvtest::jump(I_JZ, 1), jnz = kvtest::jump(I_JNZ, 1);
    // A follower that tests no flags, so the instruction before it is wanted for its value alone.
    const Record_t mov = instr(I_MOV, reg(R_BX), imm(1));
    // or ax,ax leaves AX as it was and serves to set the flags. Before a conditional jump its text
    // is therefore the plain value ax, ready to be the condition, and a label in between does not
    // hide the jump. xor ax,ax becomes ax = 0 when no test follows, but before jz it keeps the
    // form ax ^= ax.
    expect_texts({
        {"not ax", {instr(I_NOT, reg(R_AX))}, "ax = ~ax"},
        {"and ax,0Fh", {instr(I_AND, reg(R_AX), imm(0xF))}, "ax &= 0xF"},
        {"test al,1", {instr(I_TEST, b(R_AL), imm(1))}, "al & 1"},
        {"or ax,ax before jnz", {instr(I_OR, reg(R_AX), reg(R_AX)), jnz}, "ax"},
        {"or ax,ax before a label and jz", {instr(I_OR, reg(R_AX), reg(R_AX)), kvtest::label(2, 1), jz}, "ax"},
        {"or ax,ax before mov", {instr(I_OR, reg(R_AX), reg(R_AX)), mov}, "ax |= ax"},
        {"or ax,bx before jnz", {instr(I_OR, reg(R_AX), reg(R_BX)), jnz}, "ax |= bx"},
        {"xor ax,ax before mov", {instr(I_XOR, reg(R_AX), reg(R_AX)), mov}, "ax = 0"},
        {"xor ax,ax before jz", {instr(I_XOR, reg(R_AX), reg(R_AX)), jz}, "ax ^= ax"},
        {"xor ax,bx", {instr(I_XOR, reg(R_AX), reg(R_BX)), mov}, "ax ^= bx"},
    });
}

// The carry is the bit shifted out last, read before the shift.
TEST(Shifts, CarryBeforeAJumpOnCarry) {
    // Both jumps read the carry, one for set and one for clear, and either makes the shift save
    // it.
    const Record_t jb = kvtest::jump(I_JB, 1), jnb = kvtest::jump(I_JNB, 1);
    // No jump on carry follows here, so the shift is written without the line for CarryFlg.
    const Record_t mov = instr(I_MOV, reg(R_BX), imm(1));
    // The position of the last bit out depends on direction and width. Shifting a word left by 4
    // pushes out bits 15 to 12 in that order, so bit 16 - 4 = 12 is the carry: ax >> 12. For AL
    // shifted left by CL it is bit 8 - cl, and to the right it is bit cl - 1 for either width.
    expect_texts({
        {"shl ax,1 before jb", {instr(I_SAL, reg(R_AX), imm(1)), jb}, "CarryFlg = High_bit(ax),\n\tax <<= 1"},
        {"shr ax,1 before jnb", {instr(I_SHR, reg(R_AX), imm(1)), jnb}, "CarryFlg = Lwr_bit(ax),\n\tax >>= 1"},
        {"shr ax,cl before jb", {instr(I_SHR, reg(R_AX), b(R_CL)), jb},
         "CarryFlg = Lwr_bit(ax >> (cl - 1)),\n\tax >>= cl"},
        {"shl al,cl before jb", {instr(I_SAL, b(R_AL), b(R_CL)), jb},
         "CarryFlg = Lwr_bit(al >> (8 - cl)),\n\tal <<= cl"},
        {"shl ax,4 before jb", {instr(I_SAL, reg(R_AX), imm(4)), jb}, "CarryFlg = Lwr_bit(ax >> 12),\n\tax <<= 4"},
        {"shr ax,1 before mov", {instr(I_SHR, reg(R_AX), imm(1)), mov}, "ax >>= 1"},
        {"shl [bx],cl", {instr(I_SAL, mem(SIZE_WORD, R_BX), b(R_CL)), mov}, "*( Word *)bx <<= cl"},
    });
}

// These forms set the carry whatever follows. A count of 1 gives one group of steps, other counts
// repeat the group in a loop. Within a group the outgoing bit is read before the shift destroys
// it. For rcl and rcr it waits in tmp, because the old carry must first enter at the other end.
// With AX 0x8000 and carry 1, rcl gives tmp 1, AX 1 and then carry 1. For sar, 0x8003 becomes
// 0x4001 and, with the sign put back, 0xC001.
TEST(Shifts, RotateGroups) {
    expect_texts({
        {"rol byte [bx],1", {instr(I_ROL, mem(SIZE_BYTE, R_BX), imm(1))},
         "CarryFlg = High_bit(*bx),\n\t*bx = CarryFlg | (*bx << 1)"},
        {"ror ax,1", {instr(I_ROR, reg(R_AX), imm(1))}, "CarryFlg = Lwr_bit(ax),\n\tax >>= 1,\n\tHigh_bit(ax) |= CarryFlg"},
        // sar keeps the sign and carries the low bit out.
        {"sar ax,1", {instr(I_SAR, reg(R_AX), imm(1))},
         "tmp = High_bit(ax),\n\tCarryFlg = Lwr_bit(ax),\n\tax >>= 1,\n\tHigh_bit(ax) = tmp"},
        {"rcl ax,1", {instr(I_RCL, reg(R_AX), imm(1))}, "tmp = High_bit(ax),\n\tax = CarryFlg | (ax << 1),\n\tCarryFlg = tmp"},
        {"rcr dx,1", {instr(I_RCR, reg(R_DX), imm(1))},
         "tmp = Lwr_bit(dx),\n\tdx >>= 1,\n\tHigh_bit(dx) |= CarryFlg,\n\tCarryFlg = tmp"},
        {"sar ax,cl", {instr(I_SAR, reg(R_AX), b(R_CL))},
         "for( i = 0; i < cl; i++ ) { \n\t\ttmp = High_bit(ax),\n\t\tCarryFlg = Lwr_bit(ax),\n\t\tax >>= 1,\n\t\t"
         "High_bit(ax) = tmp;\n\t\t } "},
        {"rol al,3", {instr(I_ROL, b(R_AL), imm(3))},
         "for( i = 0; i < 3; i++ ) { \n\t\tCarryFlg = High_bit(al),\n\t\tal = CarryFlg | (al << 1);\n\t\t } "},
    });
}

// --- String instructions -----------------------------------------------------

// With DirFlg set (std) the pointers step down, as the CPU steps them.
TEST(Strings, SingleInstructions) {
    // Operands for the general forms, which name their memory. The source carries a CS override,
    // while the destination of a string instruction stays in ES. Note the order in the rows: movs
    // takes the destination first and cmps the source first.
    const Operand_t es_di_b = mem(SIZE_BYTE, R_DI, 0, 0, SEG_ES), cs_si_b = mem(SIZE_BYTE, R_SI, 0, 0, SEG_CS);
    // Byte elements are stepped inside the access itself with ++ or --, while word elements need a
    // step of 2 and take it as a separate part. In the word compares the step comes first and the
    // old offsets are kept in tmp and tmp1, so that the comparison is the last part. The value of
    // a comma expression is its last part, and this lets the whole text serve as a condition.
    expect_texts({
        {"movsb", {instr(I_MOVSB)}, "*MK_FP( es , DirFlg ? di-- : di++ ) = DirFlg ?  *si-- : *si++"},
        {"movs byte from cs", {instr(I_MOVS, es_di_b, cs_si_b)},
         "*MK_FP( es , DirFlg ? di-- : di++ ) = *MK_FP( cs, DirFlg ? si-- : si++ )"},
        {"movsw", {instr(I_MOVSW)}, "*(int *)MK_FP(es, di) = *(int *)si,\n\tDirFlg ? (di-=2, si-=2) : (di+=2, si+=2)"},
        {"movs word from ss",
         {instr(I_MOVS, mem(SIZE_WORD, R_DI, 0, 0, SEG_ES), mem(SIZE_WORD, R_SI, 0, 0, SEG_SS))},
         "*(int *)MK_FP( es ,di ) = *(int *)MK_FP( ss , si ),\n\tDirFlg ? (di-=2, si-=2) : (di+=2, si+=2)"},
        {"lodsb", {instr(I_LODSB)}, "al = DirFlg ? *si-- : *si++"},
        {"lods Byte Ptr CS:[SI]", {instr(I_LODS, cs_si_b)}, "al = *MK_FP( cs , DirFlg ? si-- :si++ )"},
        {"lodsw", {instr(I_LODSW)}, "ax = *(int *)si,\n\tsi +=DirFlg ? -2:2 "},
        {"lods Word Ptr ES:[SI]", {instr(I_LODS, mem(SIZE_WORD, R_SI, 0, 0, SEG_ES))},
         "ax = *(int *)MK_FP( es , si ),\n\tsi +=DirFlg ? -2:2 "},
        {"stosb", {instr(I_STOSB)}, "*MK_FP( es , DirFlg ? di-- : di++) = al"},
        {"stosw", {instr(I_STOSW)}, "*(int *)MK_FP( es , di ) = ax,\n\tdi +=DirFlg ? -2:2 "},
        {"cmpsb", {instr(I_CMPSB)}, "*MK_FP( es , DirFlg ? di-- : di++ ) == (DirFlg ? *si-- : *si++)"},
        {"cmps byte from cs", {instr(I_CMPS, cs_si_b, es_di_b)},
         "*MK_FP( es , DirFlg ? di-- : di++ ) == *MK_FP( cs , DirFlg ? si-- : si++ )"},
        {"cmpsw", {instr(I_CMPSW)},
         "tmp1 =di ,di +=DirFlg ? -2:2,\n\ttmp = si ,si +=DirFlg ? -2:2 ,\n\t*( Word *)MK_FP( es , tmp1 ) == *(int *)tmp"},
        {"cmps word from cs", {instr(I_CMPS, mem(SIZE_WORD, R_SI, 0, 0, SEG_CS), mem(SIZE_WORD, R_DI, 0, 0, SEG_ES))},
         "tmp1 =di ,di +=DirFlg ? -2:2,\n\ttmp = si ,si +=DirFlg ? -2:2 ,\n\t"
         "*(int *)MK_FP( es , tmp1 ) == *(int *)MK_FP( cs , tmp )"},
        {"scasb", {instr(I_SCASB)}, "*MK_FP( es , DirFlg ? di-- : di++ ) == al"},
        {"scas word", {instr(I_SCAS, mem(SIZE_WORD, R_DI, 0, 0, SEG_ES))},
         "tmp = di, di += DirFlg ? -2 : 2,\n\t*(int *)MK_FP( es , tmp ) == ax"},
    });
}

// SI and DI kept in register variables are named as the function names them.
TEST(Strings, RegisterVariablesForSiAndDi) {
    // With both flags set, SI is written as reg1 and DI as reg2. The name has to change at each
    // place where the pointer is read or stepped, or the access and the step would work on
    // different variables.
    auto locals = [](trx::Trx& t) { t.Cur_proc.is_SI_local = t.Cur_proc.is_DI_local = 1; };
    EXPECT_EQ(kvtest::run_translator({instr(I_MOVSW)}, locals),
              "*(int *)MK_FP(es, reg2) = *(int *)reg1,\n\tDirFlg ? (reg2-=2, reg1-=2) : (reg2+=2, reg1+=2)");
    EXPECT_EQ(kvtest::run_translator({instr(I_CMPSW)}, locals),
              "tmp1 =reg2 ,reg2 +=DirFlg ? -2:2,\n\ttmp = reg1 ,reg1 +=DirFlg ? -2:2 ,\n\t"
              "*( Word *)MK_FP( es , tmp1 ) == *(int *)tmp");
    // The repeat loops build their text separately from the single instructions, so the names are
    // checked there as well.
    EXPECT_EQ(kvtest::run_translator({instr(I_REPNE), instr(I_SCASB)}, locals),
              "for( ; cx; )  {\n\t\tcx--;\n\t\ttmp = *MK_FP( es ,reg2 ) == al, DirFlg ? reg2-- :reg2++;\n\t\t"
              "if( tmp )\n\t\t\tbreak;\n\t}");
}

// A repeat loop ends with CX 0; a search stops past the element that
// ended it, with DI (and SI) stepped over it.
TEST(Strings, RepeatLoops) {
    // The loop shared by the searches. CX is counted down before the test, so the element that
    // ends the search is counted too: with CX 5 and a match on the third element, CX ends as 2.
    // The assignment to tmp binds tighter than the comma after it, so tmp holds the comparison and
    // the step still runs before the break.
    const char* kSearch = "for( ; cx; )  {\n\t\tcx--;\n\t\ttmp = %s;\n\t\tif( tmp )\n\t\t\tbreak;\n\t}";
    auto search = [&](const char* test) { return kv::format(kSearch, test); };
    // The test is the reason to stop, the opposite of the prefix: repne runs while the elements
    // differ and so breaks on ==, and repe breaks on !=.
    const std::string repne_scasb = search("*MK_FP( es ,di ) == al, DirFlg ? di-- :di++");
    const std::string repe_scasw = search("*(int *)MK_FP( es ,di ) != ax, DirFlg ? di-=2 :di+=2");
    const std::string repe_cmpsb = search("*MK_FP( es ,di ) != *si, DirFlg ? (si-- ,di--) :(si++ ,di++)");
    const std::string repne_cmpsw =
        search("*(int *)MK_FP( es ,di ) == *(int *)si, DirFlg ? (si-=2 ,di-=2) :(si+=2 ,di+=2)");
    // The override applies to the source alone, and the stepping is the same as for the plain
    // form.
    const std::string repe_cmps_cs = search("*MK_FP( es ,di ) != *MK_FP( cs , si ), DirFlg ? (si-- ,di--) :(si++ ,di++)");
    const Operand_t cs_si = mem(SIZE_BYTE, R_SI, 0, 0, SEG_CS), es_di = mem(SIZE_BYTE, R_DI, 0, 0, SEG_ES);
    struct Rep_case {
        const char* what;
        std::vector<Record_t> records;
        // A string object rather than a literal, since the search loops are put together at run
        // time.
        std::string c;
    } cases[] = {
        {"rep movsb", {instr(I_REP), instr(I_MOVSB)},
         "for( ; cx; cx-- )  {  \n\t\t*MK_FP( es , DirFlg ? di-- : di++ ) = DirFlg ?  *si-- : *si++;\n\t}"},
        {"rep stosw", {instr(I_REP), instr(I_STOSW)},
         "for( ; cx; cx-- )  {  \n\t\t*(int *)MK_FP( es , di ) = ax,\n\t\tdi +=DirFlg ? -2:2 ;\n\t}"},
        {"repz lodsb", {instr(I_REPE), instr(I_LODSB)}, "for( ; cx; cx-- )  {\n\t\tal = DirFlg ? *si-- : *si++;\n\t}"},
        {"repnz movsb", {instr(I_REPNE), instr(I_MOVSB)},
         "for( ; cx; cx-- )  {\n\t\t*MK_FP( es , DirFlg ? di-- : di++ ) = DirFlg ?  *si-- : *si++;\n\t}"},
        {"repne scasb", {instr(I_REPNE), instr(I_SCASB)}, repne_scasb},
        {"repe scasw", {instr(I_REPE), instr(I_SCASW)}, repe_scasw},
        {"repe cmpsb", {instr(I_REPE), instr(I_CMPSB)}, repe_cmpsb},
        {"repne cmpsw", {instr(I_REPNE), instr(I_CMPSW)}, repne_cmpsw},
        {"repe cmps from cs", {instr(I_REPE), instr(I_CMPS, cs_si, es_di)}, repe_cmps_cs},
        {"rep scasb repeats while equal", {instr(I_REP), instr(I_SCASB)}, search("*MK_FP( es ,di ) != al, DirFlg ? di-- :di++")},
        {"a comment between", {instr(I_REPNE), comment_records("/* x */\n")[0], instr(I_SCASB)}, repne_scasb},
    };
    // The texts are compared exactly, including blanks: after rep the brace is followed by two
    // spaces, after repe and repne by none. Moves, stores and loads test no flags, so their loops
    // have no break and the prefixes behave alike. A comment record between prefix and instruction
    // is passed over.
    for (const auto& k : cases) EXPECT_EQ(kvtest::run_translator(k.records), k.c) << k.what;
}

// A prefix has no meaning of its own and must find its string instruction. The first list has
// another instruction after it, the second nothing, so the search for it also has to stop at the
// end of the procedure.
TEST(Strings, PrefixWithoutStringInstructionFails) {
    for (const auto& records : {std::vector<Record_t>{instr(I_REP), instr(I_MOV, reg(R_AX), reg(R_BX))},
                                std::vector<Record_t>{instr(I_REPNE)}}) {
        const std::string c = kvtest::run_translator(records);
        // The failure is read from the C text itself, and it names the procedure in which it
        // happened.
        EXPECT_NE(c.find("Here FAIL occured : Bad \"REP\" prefix in proc 'proc_1'"), std::string::npos) << c;
    }
}

// --- Register propagation ----------------------------------------------------

const Record_t kOutDxAx = instr(I_OUT, reg(R_DX), reg(R_AX));

// The size follows from the register number, which relies on the byte registers lying together in
// the numbering, with AL first and DH last. A number outside that range is loaded as a word.
Record_t mov(std::uint8_t r, Operand_t v) { return instr(I_MOV, reg(r, r >= R_AL && r <= R_DH ? SIZE_BYTE : SIZE_WORD), v); }

// A load with a known value is taken out and its value carried along. It then either appears in
// the statements that read it or is written as a late assignment. That assignment must come before
// the value is lost, before its source in memory changes, before a statement that names the
// register, or at a label, a jump or the end, where the table is given up. The comment in the C
// text tells which of these steps wrote it.
TEST(Propagation, LoadsFoldAndAreWrittenWhereNeeded) {
    const Record_t lbl = kvtest::label(7, 1);
    struct Fold_case {
        const char* what;
        // Two rows can be followed by number. 100 / 7 is 14 with remainder 2, so AL is 0x0E, AH is
        // 2 and the out shows 0x20E. aam on 25 divides by 10, which puts 2 in AH and 5 in AL,
        // hence 0x205. With a divisor of 0 there is no result to compute, so the out keeps the
        // name ax.
        std::vector<Record_t> body;
        // Null marks the row whose text is not compared as a whole. Its essential parts are
        // checked after the loop.
        const char* c;
    } cases[] = {
        {"a load before a label is written at the label",
         {mov(R_AX, imm(5)), lbl, instr(I_PUSH, reg(R_AX))},
         "\tax = 5;  /*RGP : RM_Table_init*/\n\t\nlabel_7:\n\tpush(ax);"},
        {"constant arithmetic folds into the use; the value is still written at the end",
         {mov(R_AX, imm(5)), instr(I_ADD, reg(R_AX), imm(3)), kOutDxAx},
         "\toutport(dx,8);ax = 8;  /*RGP : RM_Table_init*/\n\t"},
        {"a value overwritten unused is written first",
         {mov(R_AX, imm(5)), mov(R_AX, imm(7)), instr(I_PUSH, reg(R_AX))},
         "\tax = 5;  /*RGP : Hide_Down_Or_Put */\n\tpush(7);ax = 7;  /*RGP : RM_Table_init*/\n\t"},
        {"xor of a register with itself is a load of 0",
         {instr(I_XOR, reg(R_AX), reg(R_AX)), instr(I_MOV, mem(SIZE_WORD, R_BX), reg(R_AX))},
         "\t*( Word *)bx = 0;ax = 0;  /*RGP : RM_Table_init*/\n\t"},
        {"inc of memory leaves BX known",
         {mov(R_BX, imm(0x10)), instr(I_INC, mem(SIZE_WORD, R_BX)), instr(I_PUSH, reg(R_BX))},
         "\t++*( Word *)0x10;\n\tpush(0x10);bx = 0x10;  /*RGP : RM_Table_init*/\n\t"},
        {"a jump gives the table up",
         {mov(R_AX, imm(5)), kvtest::jump(I_JZ, 7), lbl, instr(I_PUSH, reg(R_AX))},
         nullptr},
        {"a register named in the statement gets its value first",
         {mov(R_SI, imm(0x100)), mov(R_DI, imm(0x200)), instr(I_MOVSB)},
         "\tsi = 0x100;  /*RGP : Hide_Down_Or_Put */\n\tdi = 0x200;  /*RGP : Hide_Down_Or_Put */\n\t"
         "*MK_FP( es , DirFlg ? di-- : di++ ) = DirFlg ?  *si-- : *si++;"},
        {"a value read from memory is written before the memory changes",
         {mov(R_AX, direct(0x1234, SIZE_WORD)), instr(I_MOV, direct(0x1234, SIZE_WORD), imm(0)),
          instr(I_PUSH, reg(R_AX))},
         "\tax = *(Word * )0x1234;  /*RGP : Hide_Down_Or_Put */\n\t*(Word * )0x1234 = 0;\n\tpush(ax);"},
        {"half of a memory word changed: the word is written while whole",
         {mov(R_AX, direct(0x1234, SIZE_WORD)), mov(R_AH, imm(3)), instr(I_PUSH, reg(R_AX))},
         "\tax = *(Word * )0x1234;  /*RGP : Hide_Down_Or_Put */\n\tah = 3;  /*RGP : Hide_Down_Or_Put */\n\t"
         "push(ax);"},
        {"a segment register load is always written",
         {mov(R_AX, imm(0x40)), instr(I_MOV, reg(R_ES), reg(R_AX)), instr(I_PUSH, reg(R_ES))},
         "\tes = 0x40;\n\tpush(0x40);ax = 0x40;  /*RGP : RM_Table_init*/\n\t"},
        {"stosb writes the known AL",
         {mov(R_AL, imm(0)), instr(I_STOSB)},
         "\t*MK_FP( es , DirFlg ? di-- : di++) = 0;al = 0;  /*RGP : RM_Table_init*/\n\t"},
        {"a known value survives records that do not touch it",
         {mov(R_AX, imm(5)), mov(R_BX, imm(1)), kOutDxAx},
         "\toutport(dx,5);ax = 5;  /*RGP : RM_Table_init*/\n\tbx = 1;  /*RGP : RM_Table_init*/\n\t"},
        {"xchg of known registers swaps their values",
         {mov(R_AX, imm(1)), mov(R_BX, imm(2)), instr(I_XCHG, reg(R_AX), reg(R_BX)), kOutDxAx},
         "\toutport(dx,2);ax = 2;  /*RGP : RM_Table_init*/\n\tbx = 1;  /*RGP : RM_Table_init*/\n\t"},
        {"a known byte divide folds",
         {mov(R_BL, imm(7)), mov(R_AX, imm(100)), instr(I_DIV, b(R_BL)), kOutDxAx},
         "\ttmp = 0x64,\n\tal = tmp / 7,\n\tah = tmp % 7;\n\toutport(dx,0x20E);bl = 7;  /*RGP : RM_Table_init*/\n\t"},
        {"a divisor of 0 is not folded",
         {mov(R_BL, imm(0)), mov(R_AX, imm(100)), instr(I_DIV, b(R_BL)), kOutDxAx},
         "\ttmp = 0x64,\n\tal = tmp / 0,\n\tah = tmp % 0;\n\toutport(dx,ax);bl = 0;  /*RGP : RM_Table_init*/\n\t"},
        {"aam folds into the halves (AH, overwritten unused, is written first)",
         {mov(R_AL, imm(25)), mov(R_AH, imm(0)), instr(I_AAM), kOutDxAx},
         "\tax = 0x19;  /*RGP : Hide_Down_Or_Put */\n\toutport(dx,0x205);ax = 0x205;  /*RGP : RM_Table_init*/\n\t"},
    };
    for (const auto& k : cases) {
        const std::string body = body_of(k.body);
        if (k.c) {
            EXPECT_EQ(body, k.c) << k.what;
        }
    }
    // The index picks the row about the jump, the sixth. A row inserted above it would need this
    // number changed.
    const std::string jumped = body_of(cases[5].body);
    // The assignment has to appear for the path that jumps as well as for the one that falls
    // through, since both reach code that reads AX.
    EXPECT_NE(jumped.find("\tax = 5;  /*RGP : RM_Table_init*/\n"), std::string::npos) << jumped;
    // After the label the value is no longer taken as known, so the push names the register
    // although both paths carry 5.
    EXPECT_NE(jumped.find("push(ax);"), std::string::npos) << jumped;
}

// The trace goes into the C text and not to a separate output, which is why it can be compared as
// part of the body.
TEST(Propagation, TraceUnderDebugOption) {
    const std::string body = body_of({mov(R_AX, imm(5)), kOutDxAx}, {"-?"});
    // The removed load is listed as DELETE together with the text it would have had. After each
    // record follows the state of the registers, where a word is shown both whole and by halves:
    // AX 5 is AL 5 and AH 0. The second state still holds 5, as out changes no register, and so
    // the assignment is written at the end.
    EXPECT_EQ(body,
              "\tDELETE: ax = 5\n"
              "si: di: al:5 10 ah:0 10 bl: bh: cl: ch: dl: dh: \n"
              "ax:5 bx: cx: dx: bp: ss: ds: es: cs: sp: st:   /*RGP : after St_simple */\n\t;\n"
              "\toutport(dx,5)\n"
              "si: di: al:5 11 ah:0 11 bl: bh: cl: ch: dl: dh: \n"
              "ax:5 bx: cx: dx: bp: ss: ds: es: cs: sp: st:   /*RGP : after St_simple */\n\t;"
              "ax = 5;  /*RGP : RM_Table_init*/\n\t");
}

}  // namespace

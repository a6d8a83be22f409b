// Structuring on programs of ours through the whole pipeline (dsx -a,
// prxparse, trx): a nasm listing of jump shapes with its expected C text,
// and C programs compiled with bcc whose functions, written without goto,
// must come out without goto and with their loops as loops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/prxrun.h"
#include "support/testutil.h"

namespace {

struct Translated {
    bool ok = false;
    std::string c_text;
};

// dsx -a, prxparse and trx on `program`; the C file with LF line ends.
Translated pipeline(const std::string& program, const kvtest::TempDir& dir) {
    Translated out;
    const kvtest::PrxOutput p = kvtest::dsx_then_prx(program, dir);
    EXPECT_EQ(p.dsx_status, 0) << p.err;
    EXPECT_EQ(p.prx_status, 0) << p.err;
    if (p.prx_status != 0) return out;
    const kvtest::RunResult r = kvtest::run(kvtest::program_path("trx"), {p.base, p.cfile});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string text;
    for (char c : kvtest::read_text(p.cfile))
        if (c != '\r') text += c;
    out.ok = r.status == 0;
    out.c_text = text;
    return out;
}

// The body of function `name` (after its "{" line, through its "}").
std::string function_body(const std::string& c_text, const std::string& name) {
    // The function heads follow the declarations.
    const auto functions = c_text.find("\n/*****");
    if (functions == std::string::npos) return {};
    const auto head = c_text.find(" " + name + "(", functions);
    if (head == std::string::npos) return {};
    const auto open = c_text.find("{\n", head);
    const auto close = c_text.find("\n}", open);
    if (open == std::string::npos || close == std::string::npos) return {};
    return c_text.substr(open + 2, close + 2 - (open + 2));
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The heads of the if statements of a body, in order.
std::vector<std::string> if_heads(const std::string& body) {
    std::vector<std::string> heads;
    for (auto at = body.find("if("); at != std::string::npos; at = body.find("if(", at + 1))
        heads.push_back(body.substr(at, body.find('\n', at) - at));
    return heads;
}

TEST(FlowPipeline, JumpShapesOfAListing) {
    kvtest::TempDir dir;
    const std::string com = kvtest::build_asm_fixture("tests/fixtures/jumps.asm", "KV_NASM", "com", dir);
    if (com.empty()) GTEST_SKIP() << "nasm not available";
    const Translated t = pipeline(com, dir);
    ASSERT_TRUE(t.ok);
    const std::pair<const char*, const char*> exact[] = {
        // A row of jumps after one compare: each gets its own compare.
        {"proc_1",
         "\n\tif(ax >= 5)   {\n\t\tif(ax == 5)\n\t\t\tgoto  label_2;\n\t\tif(ax > 5)\n\t\t\treturn;\n"
         "\t\tCarryFlg = UP;\n\t}\n\tCarryFlg = DOWN;\n\t\nlabel_2:\n\tDirFlg = DOWN;\n}"},
        // jz over a jmp becomes one jnz, and the label between them goes.
        {"proc_3", "\n\tif(ax == 5)   \n\t\tCarryFlg = UP;\n\tCarryFlg = DOWN;\n}"},
        {"proc_4", "\n\tdo   \n\t\tCarryFlg = UP;\n\twhile(--cx && ZerroFlg);\n}"},
        {"proc_5", "\n\tif(!( --cx && ZerroFlg ))   \n\t\tCarryFlg = UP;\n\tCarryFlg = DOWN;\n}"},
        // jcxz has no opposite jump: it stays, and the jmp becomes the else.
        {"proc_6", "\n\tif(cx != 0)   ;\n\telse   \n\t\tCarryFlg = UP;\n\tCarryFlg = DOWN;\n}"},
    };
    for (const auto& [name, text] : exact) EXPECT_EQ(function_body(t.c_text, name), text) << name;

    // or ax,ax; jl: a sign test of the or's value.
    const std::string orself = function_body(t.c_text, "proc_2");
    EXPECT_NE(orself.find(" >= 0)   \n\t\tCarryFlg = UP;"), std::string::npos) << orself;
    EXPECT_EQ(orself.find("SgnFlg"), std::string::npos) << orself;

    // Each conditional jump over one statement after cmp ax,bx.
    const std::vector<std::string> expected = {
        "if(ax != bx)   ", "if(ax == bx)   ", "if(!SignFlg)   ", "if(SignFlg)   ", "if(!OverflowFlg)   ",
        "if(OverflowFlg)   ", "if(!ParityFlg)   ", "if(ParityFlg)   ", "if((unsigned)ax >= (unsigned)bx)   ",
        "if((unsigned)ax < (unsigned)bx)   ", "if((unsigned)ax > (unsigned)bx)   ",
        "if((unsigned)ax <= (unsigned)bx)   ", "if(ax >= bx)   ", "if(ax < bx)   ", "if(ax > bx)   ",
        "if(ax <= bx)   "};
    EXPECT_EQ(if_heads(function_body(t.c_text, "proc_7")), expected);
    EXPECT_EQ(count(t.c_text, "goto"), 1u);
}

// The functions of tests/fixtures/cflow.c in source order (dsx numbers
// the procedures by address, bcc lays them out in source order), with the
// loops and exits each must show.
struct Function {
    const char* proc;
    const char* source_name;
    std::size_t loops;       // "while(" heads, do-while's included
    std::size_t forever;     // "while( TRUE )"
    std::size_t do_while;    // "do"
    std::size_t breaks, returns;
};

const Function kFunctions[] = {
    {"proc_1", "sum_skip", 1, 0, 0, 0, 0}, {"proc_2", "find", 1, 0, 0, 0, 1},
    {"proc_3", "count_down", 1, 0, 1, 0, 0}, {"proc_4", "classify", 0, 0, 0, 0, 3},
    {"proc_5", "first_big", 1, 0, 0, 1, 0}, {"proc_6", "grid", 2, 0, 0, 0, 0},
    {"proc_7", "halve", 1, 1, 0, 1, 0},
};

TEST(FlowPipeline, CFunctionsWithoutGotoComeOutStructured) {
    const std::string bcc = kvtest::tool_path("KV_BCC");
    if (bcc.empty()) GTEST_SKIP() << "bcc not available";
    kvtest::TempDir dir;
    const std::string com = dir.file("cflow.com");
    const auto built = kvtest::run(bcc, {"-Md", "-ansi", "-o", com, kvtest::source_path("tests/fixtures/cflow.c")});
    ASSERT_EQ(built.status, 0) << built.err;
    const Translated t = pipeline(com, dir);
    ASSERT_TRUE(t.ok);
    for (const Function& f : kFunctions) {
        const std::string body = function_body(t.c_text, f.proc);
        ASSERT_FALSE(body.empty()) << f.source_name;
        EXPECT_EQ(count(body, "goto"), 0u) << f.source_name << body;
        EXPECT_EQ(count(body, "label_"), 0u) << f.source_name << body;
        EXPECT_EQ(count(body, "while("), f.loops) << f.source_name << body;
        EXPECT_EQ(count(body, "while( TRUE )"), f.forever) << f.source_name << body;
        EXPECT_EQ(count(body, "\tdo   "), f.do_while) << f.source_name << body;
        EXPECT_EQ(count(body, "break;"), f.breaks) << f.source_name << body;
        EXPECT_EQ(count(body, "return;"), f.returns) << f.source_name << body;
    }
    const std::string sum_skip = function_body(t.c_text, "proc_1");
    EXPECT_NE(sum_skip.find("if(ax != 5)   {"), std::string::npos) << sum_skip;
}

}  // namespace

// trx as a user runs it: the command line, the file names, the .GLB check,
// the page layout, the failure of one procedure, the function heads.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/console.h"
#include "support/trxrun.h"
#include "trx/trx.h"

namespace {

using namespace kv::cod;
using kvtest::instr;
using kvtest::reg;
using kvtest::TempDir;
using kvtest::TrxFiles;

// Builds the smallest complete input: procedure 1 around the given body, then the code end record.
// The order matters to callers, because some tests pop records from the back: the first pop takes
// the code end, the next one the procedure's own end record.
TrxFiles one_procedure(const std::vector<Record_t>& body) {
    TrxFiles f;
    f.records = kvtest::procedure(1, body);
    f.records.push_back(kvtest::code_end());
    f.glb.procs = {Proc_dscr_t{2, 0, 0}};
    return f;
}

TEST(Driver, NoArgumentsPrintsUsage) {
    testing::internal::CaptureStderr();
    // The program runs inside the test process and hands back its status, so its messages can be
    // captured around the call. With no arguments at all the status is 1, unlike the 255 of a
    // fatal error.
    const int status = trx::trx_run({"trx"}, false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err,
              "\nUsage: [path] trx [options] <input_file> [<output_file>]\n-p .......... Include paging\n"
              "-e .......... With interface.\n-d .......... Delete PRXparse results\n"
              "-? .......... Print tracing information\n-a .......... Process function call args\n");
}

TEST(Driver, OptionsWithoutInputEndFatally) {
    testing::internal::CaptureStderr();
    // "/h" is taken as an option because of its slash, not as a file name. It is reported and
    // ignored, and since no input name is then left, the run still ends with the fatal usage
    // message and status 255.
    const int status = trx::trx_run({"trx", "-p", "/h"}, false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 255);
    EXPECT_NE(err.find("Unknown command line option \"/h\" ignored"), std::string::npos);
    EXPECT_NE(err.find("FATAL ERROR:Usage: trx [options] <input_file> [<output_file>]"), std::string::npos);
}

TEST(Driver, CodeEndOnlyWritesTheBanner) {
    TempDir dir;
    TrxFiles f;
    f.records = {kvtest::code_end()};
    const auto res = kvtest::run_trx(dir, f);
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(res.c_text,
              "/* data */\n\n\n/*======== Code section prepared by KORVEX code restoration utility =======*/\n\n");
    // The text above is compared with bare line feeds, so the CR LF line ends of the written file
    // need this check of their own.
    EXPECT_TRUE(res.crlf);
}

// A listing's closing remarks stand after its last procedure, before "END":
// they end the program quietly, not as a procedure without its end record.
TEST(Driver, CommentsBeforeCodeEndEndTheProgram) {
    TempDir dir;
    TrxFiles f = one_procedure({});
    // Takes off the code end that one_procedure added, so that the remarks land between the
    // procedure's end and the new code end pushed below.
    f.records.pop_back();
    for (const Record_t& c : comment_records("/* last words */\n")) f.records.push_back(c);
    f.records.push_back(kvtest::code_end());
    const auto res = kvtest::run_trx(dir, f);
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(res.err.find("has no end record"), std::string::npos) << res.err;
    EXPECT_NE(res.c_text.find("proc_1()"), std::string::npos) << res.c_text;
}

// Operand fields beyond the values the translator knows (a register
// number of 31 in a five-bit field) are bad input, not table indexes.
TEST(Driver, OperandFieldsOutOfRangeAreABadRecord) {
    struct Case {
        const char* what;
        // Plain function pointers are enough here, since none of the lambdas captures anything.
        void (*spoil)(Operand_t&);
    } cases[] = {
        {"register", [](Operand_t& o) { o.reg1 = 31; }},
        {"segment prefix", [](Operand_t& o) { o.seg_pref = 7; }},
        {"operand type", [](Operand_t& o) { o.type = 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // A fresh valid instruction is made in each round, so only one field of its first operand
        // is out of range at a time and a failure points to that field.
        Record_t mov = instr(I_MOV, reg(R_AX), reg(R_BX));
        c.spoil(mov.instr[0]);
        const auto res = kvtest::run_trx(dir, one_procedure({mov}));
        EXPECT_EQ(res.status, 255);
        EXPECT_NE(res.err.find("Bad record in file"), std::string::npos) << res.err;
        // The run must not leave a partly written listing behind when it ends on a bad record.
        EXPECT_FALSE(std::filesystem::exists(dir.file("prog.R")));
    }
}

// A .COD file that stops inside a procedure's instructions is a bad read,
// not a procedure without its end.
TEST(Driver, CodeFileEndingInsideAProcedureIsABadRead) {
    TempDir dir;
    // Two whole instructions stay in the file after the pops below, so the input runs out when the
    // reader is already within the procedure and expects a further record.
    TrxFiles f = one_procedure({instr(I_MOV, reg(R_AX), reg(R_BX)), instr(I_MOV, reg(R_CX), reg(R_DX))});
    f.records.pop_back();  // the code end
    f.records.pop_back();  // the procedure's end
    const auto res = kvtest::run_trx(dir, f);
    EXPECT_EQ(res.status, 255);
    EXPECT_NE(res.err.find("Bad read"), std::string::npos) << res.err;
}

TEST(Driver, BadMagicDeletesTheOutput) {
    TempDir dir;
    TrxFiles f = one_procedure({});
    // Only the header of the .GLB part is spoiled; the records stay valid, so the failure can come
    // from the magic number check alone.
    f.glb.header.magic_number = 0x1234;
    const auto res = kvtest::run_trx(dir, f);
    EXPECT_EQ(res.status, 255);
    EXPECT_NE(res.err.find("FATAL ERROR:Bad magic number in file "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("prog.R")));
    // The clean-up on failure removes the output only. The input file must survive it.
    EXPECT_TRUE(std::filesystem::exists(dir.file("prog.cod")));
}

TEST(Driver, FunctionHeadOfAnEmptyProcedure) {
    // With no instructions the body is still written as a lone ";" between the braces, under the
    // usual head.
    EXPECT_EQ(kvtest::translate({}),
              "\n\n/****************************************************************************/\n"
              "\t\tvoid near proc_1()\n"
              "/****************************************************************************/\n"
              "{\n;\n}");
}

}  // namespace

namespace {

TEST(Driver, OutputNames) {
    // Each row gives the names on the command line and the output file expected from them. Without
    // a second name the output takes the input's name with ".R"; a second name without an
    // extension gets ".R" as well, while "out.c" is kept as given.
    const struct {
        std::vector<std::string> names;
        const char* c_file;
    } rows[] = {{{"prog"}, "prog.R"}, {{"prog", "out"}, "out.R"}, {{"prog", "out.c"}, "out.c"}};
    for (const auto& row : rows) {
        TempDir dir;
        TrxFiles f = one_procedure({});
        f.c_head.clear();
        const auto res = kvtest::run_trx(dir, f, {}, row.names);
        EXPECT_EQ(res.status, 0) << res.err;
        EXPECT_TRUE(std::filesystem::exists(dir.file(row.c_file))) << row.c_file;
        EXPECT_NE(res.c_text.find("\t\tvoid near proc_1()"), std::string::npos);
    }
    TempDir dir;
    // A third name is reported but does not stop the run, so the status stays 0.
    const auto res = kvtest::run_trx(dir, one_procedure({}), {}, {"prog", "out", "third"});
    EXPECT_NE(res.err.find("Extra parameter \""), std::string::npos);
    EXPECT_EQ(res.status, 0);
}

TEST(Driver, PagingHeadersEvery56Lines) {
    TempDir dir;
    {
        trx::Trx t;
        t.Opt_paging = 1;
        // Date and time are set by hand, which keeps the page headers the same on every run. This
        // test calls Put and PutNL directly and does not go through the command line.
        t.the_date = "05-Mar-1991";
        t.the_time = "09:07 pm";
        ASSERT_TRUE(t.fp.open(dir.file("out.c")));
        for (int i = 0; i < 200; ++i) {
            trx::Put(t, "%d", i);
            trx::PutNL(t);
        }
        // The file is closed before it is read back, so that no output is still held in a buffer
        // when the texts are compared.
        t.fp.close();
    }
    const std::string text = kvtest::read_text(dir.file("out.c"));
    // After the line ends of the lines 0, 55, 111 and 167.
    std::string want;
    for (int i = 0; i < 200; ++i) {
        want += std::to_string(i) + "\r\n";
        if (i == 0 || (i >= 55 && (i - 55) % 56 == 0))
            want += " Page " + std::to_string(i == 0 ? 1 : 2 + (i - 55) / 56) + "     05-Mar-1991 09:07 pm\r\n\r\n";
    }
    EXPECT_EQ(text, want);
}

// Put writes what kv::format makes of the format, whether it puts the texts
// in place itself (only "%s") or leaves the format to the formatter; line
// ends become CR LF either way.
TEST(Driver, PutWritesWhatTheFormatterMakes) {
    // The explicit length keeps the zero byte and the "cd" behind it in the string; built from the
    // literal alone it would stop at "ab".
    const std::string with_zero("ab\0cd", 5);
    const char* const none = nullptr;
    // Where the result is plain, the expected text is spelled out. For a null pointer, too few or
    // too many arguments and the like, it is taken from kv::format itself, so the row asks for
    // agreement with the formatter and does not fix its wording.
    const struct {
        const char* name;
        std::function<void(trx::Trx&)> put;
        std::string want;
    } rows[] = {
        {"texts", [](trx::Trx& t) { trx::Put(t, "%s = %s%s;", std::string("ax"), "", std::string("bx")); }, "ax = bx;"},
        {"line ends", [](trx::Trx& t) { trx::Put(t, "\n%s\n\t%s", std::string("a"), "b"); }, "\na\n\tb"},
        {"zero ends a text", [&](trx::Trx& t) { trx::Put(t, "[%s]", with_zero); }, kv::format("[%s]", with_zero)},
        {"null pointer", [&](trx::Trx& t) { trx::Put(t, "[%s]", none); }, kv::format("[%s]", none)},
        {"percent sign", [](trx::Trx& t) { trx::Put(t, "%s%%", "50"); }, "50%"},
        {"width", [](trx::Trx& t) { trx::Put(t, "%5s|", "ab"); }, kv::format("%5s|", "ab")},
        {"number", [](trx::Trx& t) { trx::Put(t, "%s%d", "x", 7); }, "x7"},
        {"text short of its format", [](trx::Trx& t) { trx::Put(t, "%s-%s", "a"); }, kv::format("%s-%s", "a")},
        {"text beyond its format", [](trx::Trx& t) { trx::Put(t, "%s", "a", "b"); }, kv::format("%s", "a", "b")},
        // Formats of eight characters or more are searched a word at a time,
        // short pieces of text two words of four at a time.
        {"long format", [](trx::Trx& t) { trx::Put(t, "0123456%s89abcde%s", "x", "y"); }, "0123456x89abcdey"},
        {"percent sign in a long format", [](trx::Trx& t) { trx::Put(t, "%s: 100%% of %s", "a", "b"); },
         kv::format("%s: 100%% of %s", "a", "b")},
        {"line end in the last word", [](trx::Trx& t) { trx::Put(t, "%s = 12345;\n", "a"); }, "a = 12345;\n"},
        {"long text short of its format", [](trx::Trx& t) { trx::Put(t, "%s-%s-%s-%s", "a", "b"); },
         kv::format("%s-%s-%s-%s", "a", "b")},
        {"line ends in short texts",
         [](trx::Trx& t) { trx::Put(t, "%s|%s|%s", std::string("a\nb"), std::string("abcd\nef"), std::string("\n")); },
         "a\nb|abcd\nef|\n"},
        {"zero ends a long text", [](trx::Trx& t) { trx::Put(t, "[%s]", std::string("abcdefghij\nkl\0mn", 16)); },
         "[abcdefghij\nkl]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        {
            trx::Trx t;
            ASSERT_TRUE(t.fp.open(dir.file("out.c")));
            row.put(t);
            // Put_count counts characters before line ends are widened. For "\na\n\tb" it is 5,
            // although the file receives 7 bytes.
            EXPECT_EQ(t.Put_count, row.want.size());
            t.fp.close();
        }
        std::string want;
        // Widens each line feed to CR LF, as the file holds it, since the rows are written with
        // bare line feeds.
        for (char c : row.want) want += c == '\n' ? std::string("\r\n") : std::string(1, c);
        EXPECT_EQ(kvtest::read_text(dir.file("out.c")), want);
    }
}

TEST(Driver, DateAndTimeTexts) {
    TempDir dir;
    // The fixed epoch makes the clock predictable: 1709676000 lies 79200 seconds after midnight
    // UTC, which is 22:00 and is printed as "10:00 pm".
    const auto res = kvtest::run_trx(dir, one_procedure({}), {"-p"}, {"prog"}, {"SOURCE_DATE_EPOCH=1709676000"});
    EXPECT_NE(res.c_text.find(" Page 1     05-Mar-2024 10:00 pm\n\n"), std::string::npos) << res.c_text;
    // A month number out of range gives a placeholder text, not a read past the names.
    EXPECT_EQ(trx::month2str(13), "??mon??");
}

TEST(Driver, TooLongProcedureFailsAndTheNextIsTranslated) {
    // The two counts stand on either side of the limit: 2175 records still fit, 2176 are one too
    // many. A change of that limit must move both numbers.
    for (unsigned records : {2175u, 2176u}) {
        SCOPED_TRACE(records);
        TempDir dir;
        TrxFiles f;
        // The body gets one instruction fewer than the count, since the procedure's end record
        // takes up a place too.
        f.records = kvtest::procedure(1, std::vector<Record_t>(records - 1, instr(I_CLC)));
        auto second = kvtest::procedure(2, {instr(I_STC)});
        f.records.insert(f.records.end(), second.begin(), second.end());
        f.records.push_back(kvtest::code_end());
        const auto res = kvtest::run_trx(dir, f);
        EXPECT_EQ(res.status, 0) << res.err;
        const bool fails = records == 2176;
        // Comparing with the flag checks both directions: the head of procedure 1 must be there
        // when it fits and must be missing when it fails. The failure note below is tested the
        // opposite way round.
        EXPECT_EQ(res.c_text.find("\t\tvoid near proc_1()") != std::string::npos, !fails);
        EXPECT_EQ(res.c_text.find("\n\t/*\n\t * Here FAIL occured : Procedure is too long.Attempt to increase the "
                                  "number of passes in DSX\n\t * Skip to next procedure\n\t */\n\n") != std::string::npos,
                  fails);
        EXPECT_NE(res.c_text.find("\t\tvoid near proc_2()"), std::string::npos);
    }
}

TEST(Driver, FailedProcedureIsFollowedByTheNext) {
    TempDir dir;
    TrxFiles f;
    f.records = kvtest::overflowing_procedure(1);
    auto second = kvtest::procedure(2, {});
    f.records.insert(f.records.end(), second.begin(), second.end());
    f.records.push_back(kvtest::code_end());
    const auto res = kvtest::run_trx(dir, f);
    // A failure in one procedure is not a failure of the run, so the status stays 0. The reason is
    // written twice, as a remark in the output and as a message on the error stream.
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.c_text.find("Here FAIL occured : Labels table overflow in proc 'proc_1'"), std::string::npos);
    EXPECT_NE(res.err.find("FAIL in procedure 'proc_1': Labels table overflow in proc 'proc_1'"), std::string::npos);
    EXPECT_NE(res.c_text.find("\t\tvoid near proc_2()"), std::string::npos);
}

// The "+" of each procedure done come before a message that follows them,
// and all of them by the end of the run, however they are gathered.
TEST(Driver, ProgressMarksKeepTheirPlaceAmongMessages) {
    TempDir dir;
    TrxFiles f;
    for (std::uint32_t code : {1u, 2u}) {
        auto done = kvtest::procedure(code, {instr(I_STC)});
        f.records.insert(f.records.end(), done.begin(), done.end());
    }
    // The failing procedure stands third, with good ones on both sides, so marks are due both
    // before and after its message. It earns no "+" itself: two marks precede the message and one
    // follows it.
    auto failing = kvtest::overflowing_procedure(3);
    f.records.insert(f.records.end(), failing.begin(), failing.end());
    auto last = kvtest::procedure(4, {instr(I_CLC)});
    f.records.insert(f.records.end(), last.begin(), last.end());
    f.records.push_back(kvtest::code_end());
    const auto res = kvtest::run_trx(dir, f);
    EXPECT_EQ(res.status, 0) << res.err;
    const std::string tail = "restoration\n++\nFAIL in procedure 'proc_3': Labels table overflow in proc 'proc_3'+\n";
    // Must stop the test when the text is too short, because the subtraction in the next line
    // would wrap around and substr would throw.
    ASSERT_GE(res.err.size(), tail.size()) << res.err;
    EXPECT_EQ(res.err.substr(res.err.size() - tail.size()), tail) << res.err;
}

TEST(Driver, LabelWithoutCountKeepsItsJump) {
    // The label record carries a count of 0 although a jump leads to it. The label must still be
    // written, or the jump would have no target; without a jump, as in the second case, it is left
    // out.
    const std::string c = kvtest::translate({kvtest::jump(I_JMP, 3), instr(I_STC), kvtest::label(3, 0), instr(I_CLC)});
    EXPECT_NE(c.find("\nlabel_3:"), std::string::npos) << c;
    const std::string unused = kvtest::translate({kvtest::label(4, 0), instr(I_CLC)});
    EXPECT_EQ(unused.find("label_4"), std::string::npos) << unused;
}

TEST(Driver, EscBetweenProceduresDeletesTheOutput) {
    TempDir dir;
    kv::console_open(kv::ConsoleKind::Memory, false);
    // The keys are queued before the run because run_trx returns only when the run is over. The
    // in-memory console supplies them in place of a keyboard.
    kv::mem_push_keys({'x', kv::key::Esc});
    const auto res = kvtest::run_trx(dir, one_procedure({}), {"-e"});
    // Closed right after the run so that the console does not stay open for later tests.
    kv::console_close();
    // Stopping by key gives status 1, not the 255 of a fatal error, yet the output is removed in
    // the same way.
    EXPECT_EQ(res.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("prog.R")));
}

}  // namespace

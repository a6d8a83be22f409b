// The host layer: the message formatter, case-blind file lookup, the CR LF
// writer and the clock.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/hostclock.h"
#include "common/hostfile.h"
#include "common/msgfmt.h"
#include "support/testutil.h"

namespace {

// Checks the host services by their results: formatted strings, files in a temporary directory and
// broken-down time. The format cases include the two pointer forms, %Np for the low 16 bits and
// %Fp for the high and low word with a colon between. The file lookup test creates names that
// differ in case alone and so needs a case-sensitive file system. The clock test works through the
// process environment and removes its variable at the end.
TEST(MsgFormat, Conversions) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {kv::format("%Np", 0x1A2B), "1A2B"},
        {kv::format("%Np", 0x12345u), "2345"},  // a 16-bit value
        {kv::format("%Np", 7), "0007"},
        {kv::format("%Fp", 0x10100100u), "1010:0100"},
        {kv::format("Addr = %Fp\n", 0xFFFFFFFFu), "Addr = FFFF:FFFF\n"},
        {kv::format("[%d>=%d]", 5957, 5957), "[5957>=5957]"},
        {kv::format("(%ld != %ld)", 64L, 1088L), "(64 != 1088)"},
        {kv::format("'%s'", std::string("x.exe")), "'x.exe'"},
        {kv::format("%5d|%-4s|%04X|%x", 42, "ab", 255, 255u), "   42|ab  |00FF|ff"},
        {kv::format("%c%c", ';', 0xB1), ";\xB1"},
        {kv::format("100%%"), "100%"},
        {kv::format("%d %s"), " "},  // missing arguments print nothing
        {kv::format("%d", -3), "-3"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(MsgFormat, TooLongMessage) {
    const std::string long_text(300, 'x');
    // The limit is 255 characters: from 256 on the whole message is replaced, not cut.
    EXPECT_EQ(kv::format_message("%s", long_text), "too long error message");
    EXPECT_EQ(kv::format_message("%s", std::string(255, 'y')), std::string(255, 'y'));
    EXPECT_EQ(kv::format_message("%s", std::string(256, 'y')), "too long error message");
}

TEST(HostFile, CaseBlindOpen) {
    kvtest::TempDir dir;
    kvtest::write_text(dir.file("PROG.COD"), "x");
    kvtest::write_text(dir.file("Twin.txt"), "a");
    kvtest::write_text(dir.file("twin.TXT"), "b");
    EXPECT_EQ(kv::resolve_existing(dir.file("PROG.COD")), dir.file("PROG.COD"));
    EXPECT_EQ(kv::resolve_existing(dir.file("prog.cod")), dir.file("PROG.COD"));
    EXPECT_EQ(kv::resolve_existing(dir.file("twin.txt")), "");  // two matches: none taken
    EXPECT_EQ(kv::resolve_existing(dir.file("Twin.txt")), dir.file("Twin.txt"));  // exact name wins
    EXPECT_EQ(kv::resolve_existing(dir.file("absent")), "");
    std::FILE* f = kv::open_existing(dir.file("Prog.Cod"), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
}

TEST(HostFile, CrLfWriter) {
    kvtest::TempDir dir;
    kv::TextWriter w;
    ASSERT_TRUE(w.open(dir.file("out.asm")));
    EXPECT_TRUE(w.write("\t\tPAGE    60,132\n\n"));
    EXPECT_TRUE(w.write("a\fb\x0F"));
    EXPECT_TRUE(w.write("\n"));
    EXPECT_TRUE(w.close());
    // Each \n became CR LF, across separate writes too; the form feed and 0x0F pass unchanged.
    EXPECT_EQ(kvtest::read_text(dir.file("out.asm")), "\t\tPAGE    60,132\r\n\r\na\fb\x0F\r\n");
    // Appending goes to the existing file found case-blind.
    ASSERT_TRUE(w.open(dir.file("OUT.ASM"), true));
    EXPECT_TRUE(w.write("end\n"));
    EXPECT_TRUE(w.close());
    // The old text must still be there, so the match includes the CR LF that ended it.
    EXPECT_TRUE(kvtest::read_text(dir.file("out.asm")).ends_with("\r\nend\r\n"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("OUT.ASM")));
    // A full device is reported.
    if (std::filesystem::exists("/dev/full")) {
        ASSERT_TRUE(w.open("/dev/full", true));
        // The result is ignored because buffering can put the failure off until the data is
        // flushed; close has to report it.
        w.write(std::string(100000, 'x'));
        EXPECT_FALSE(w.close());
    }
}

TEST(HostClock, SourceDateEpoch) {
    ::setenv("SOURCE_DATE_EPOCH", "631152000", 1);  // 1990-01-01 00:00:00 UTC
    std::tm t = kv::host_now();
    // tm_year counts from 1900 and tm_mon from 0, so 90 and 0 are January 1990.
    EXPECT_EQ(t.tm_year, 90);
    EXPECT_EQ(t.tm_mon, 0);
    EXPECT_EQ(t.tm_mday, 1);
    EXPECT_EQ(t.tm_hour, 0);
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // 2023-11-14 22:13:20 UTC
    t = kv::host_now();
    EXPECT_EQ(t.tm_year, 123);
    EXPECT_EQ(t.tm_hour, 22);
    EXPECT_EQ(t.tm_min, 13);
    ::setenv("SOURCE_DATE_EPOCH", "not a number", 1);  // ignored: the system clock
    t = kv::host_now();
    // 125 stands for 2025, so the machine running this needs its clock set to that year or later.
    EXPECT_GE(t.tm_year, 125);
    ::unsetenv("SOURCE_DATE_EPOCH");
}

}  // namespace

// The listing as the parser reads it: a whole file mapped, or read in when
// it cannot be mapped, and parsed to its last byte without a terminating
// zero or a line end.
#include <gtest/gtest.h>

#include <thread>

#include <unistd.h>

#include "common/mapfile.h"
#include "prxtest.h"

namespace {

TEST(PrxInput, FilesMappedOrReadIn) {
    kvtest::TempDir dir;
    std::string bytes(70000, 'x');
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 7);
    kvtest::write_text(dir.file("a"), bytes);
    kvtest::write_text(dir.file("empty"), "");

    kv::MappedFile f;
    ASSERT_TRUE(f.open(dir.file("a")));
    EXPECT_TRUE(f.mapped());
    EXPECT_EQ(f.text(), bytes);
    ASSERT_TRUE(f.open(dir.file("empty")));
    EXPECT_FALSE(f.mapped());
    EXPECT_EQ(f.text(), "");
    EXPECT_FALSE(f.open(dir.file("missing")));
    EXPECT_EQ(f.text(), "");
    EXPECT_FALSE(f.open(dir.path().string()));  // a folder reads as no file

    // A pipe is read in, through more than one doubling of the buffer.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string piped = bytes + bytes + bytes;
    std::thread writer([&] {
        for (std::size_t at = 0; at < piped.size();) {
            const ssize_t n = ::write(ends[1], piped.data() + at, piped.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::close(ends[1]);
    });
    const bool read = f.read_from(ends[0]);
    writer.join();
    ::close(ends[0]);
    ASSERT_TRUE(read);
    EXPECT_FALSE(f.mapped());
    EXPECT_EQ(f.text(), piped);
}

// A listing whose last line ends without a line end exactly at a page's
// end is parsed as if the line end were there: whatever the line holds
// when the bytes stop (an operand, an open string, a list, a label).
TEST(PrxInput, LastLineEndingAtThePageEnd) {
    const std::string head = "CODE_SEG_1\tsegment\n\t\tmov\tax,bx\n";
    for (const std::string last : {"\t\tmov\tax,Word Ptr [BP-2]", "\t\tdb\t'abc", "\t\tdb\t1,2,", "loc_12:",
                                   "\t\tjmp\tshort $+4", "data_7\tdw\t0Ah", "; remark"}) {
        for (const std::size_t size : {std::size_t{4096}, std::size_t{8192}}) {
            std::string text = head;
            // A remark fills the text up to where the last line must start.
            const std::size_t fill = size - text.size() - last.size() - 1;
            text += ";" + std::string(fill - 1, 'r') + "\n" + last;
            ASSERT_EQ(text.size(), size);
            const auto cut = prxtest::parse_listing(text);
            const auto ended = prxtest::parse_listing(text + "\r\n");
            EXPECT_EQ(cut.status, ended.status) << last;
            EXPECT_EQ(cut.message, ended.message) << last;
            EXPECT_EQ(cut.cod, ended.cod) << last;
            EXPECT_EQ(cut.glb, ended.glb) << last;
            EXPECT_EQ(cut.cfile, ended.cfile) << last;
            // A DOS end-of-file mark after the last line changes nothing.
            const auto marked = prxtest::parse_listing(text + "\x1A");
            EXPECT_EQ(marked.cod, cut.cod) << last;
            EXPECT_EQ(marked.cfile, cut.cfile) << last;
        }
    }
}

}  // namespace

/*
 * Runs the parser in-process on a listing and splits what it wrote into parts that table tests can
 * compare. The listing goes through a temporary directory; the output files are read back, the
 * records decoded, and the C text cut into head, forward block and variables. The expected head is
 * spelled out here, so a changed head shows up in the results.
 */
#include "prxtest.h"

#include "prxparse/prxparse.h"

namespace prxtest {

namespace {

std::string lf(std::string s) {
    std::string out;
    // A lone CR stays: "a\r\r\nb" becomes "a\r\nb".
    for (std::size_t k = 0; k < s.size(); ++k)
        if (!(s[k] == '\r' && k + 1 < s.size() && s[k + 1] == '\n')) out += s[k];
    return out;
}

}  // namespace

Parsed parse_listing(const std::string& text) {
    kvtest::TempDir dir;
    kvtest::write_text(dir.file("t.ASM"), text);
    Parsed r;
    r.status = prx::prx_run({"prxparse", dir.file("t")}, true, &r.message);
    // After a failed run only status and message are meaningful.
    if (r.status != 0) return r;
    r.cod = kvtest::read_file(dir.file("t.cod"));
    r.glb = kvtest::read_file(dir.file("t.glb"));
    r.cfile = kvtest::read_text(dir.file("t.r"));
    // A trailing partial record is not decoded; it shows only in cod.
    for (std::size_t at = 0; at + kv::cod::kRecordSize <= r.cod.size(); at += kv::cod::kRecordSize) {
        kv::cod::RecordBytes b{};
        std::copy(r.cod.begin() + static_cast<long>(at), r.cod.begin() + static_cast<long>(at + kv::cod::kRecordSize), b.begin());
        r.recs.push_back(kv::cod::decode_record(b));
    }
    const std::string all = lf(r.cfile);
    const std::string head = c_head();
    // A wrong head leaves the whole text in data behind a marker, so comparisons fail visibly.
    r.data = all.substr(0, head.size()) == head ? all.substr(head.size()) : "<no head>" + all;
    // Variables never hold an empty line: the first one ends the forward block.
    if (const std::size_t blank = r.data.find("\n\n"); blank != std::string::npos) {
        // "a;\n\nb;\n" gives forward "a;\n" and data "b;\n".
        r.forward = r.data.substr(0, blank + 1);
        r.data.erase(0, blank + 2);
    }
    return r;
}

std::string c_head() {
    const std::string stars = " " + std::string(75, '*') + "\n";
    const std::string blank = " *" + std::string(73, ' ') + "*\n";
    return "/*\n" + stars + blank +
           " *    This file was prepared by KORVEX code restoration utility Ver 0.1    *\n"
           " *    Data section: the variables of the listing as C declarations;        *\n"
           " *    the translator appends the procedures as C functions.                *\n" +
           blank + stars + " */\n\n#include       \"KORVEX.H\"\n\n";
}

std::vector<kv::cod::Record_t> comment(const std::string& text) { return kv::cod::comment_records(text); }

}  // namespace prxtest

// Data printing. Until data areas are classified into typed variables and
// strings, every stretch is written as plain "db" lines of its bytes, eight
// to a line, so that the listing keeps the program's layout byte for byte.
#include "dsx/dsxprn.h"

#include <algorithm>
#include <string>

#include "dsx/dsxtab.h"
#include "dsx/file.h"
#include "dsx/main.h"
#include "dsx/output.h"

namespace dsx {

namespace {

constexpr std::uint16_t kBytesPerLine = 8;

void db_line(std::uint16_t seg, std::uint16_t off, std::uint16_t count) {
    const num at = num::make(seg, off);
    outputaddr(at);
    if (options.outformat == OUT_LST) {
        std::string layout;
        for (std::uint16_t i = 0; i < count; ++i) layout += "x ";
        outputx(at, layout);
    }
    seekcodefield();
    output("db");
    seekargsfield();
    std::string args;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (i) args += ',';
        args += hex_text(readbyte(seg, static_cast<std::uint16_t>(off + i)));
    }
    output_text(args);
    outputnl();
}

// Bytes that do not come from the file: one reservation line.
void reserve_line(std::uint16_t seg, std::uint16_t off, std::uint32_t count) {
    outputaddr(num::make(seg, off));
    seekcodefield();
    output("db");
    seekargsfield();
    output("%lu dup (?)", static_cast<unsigned long>(count));
    outputnl();
}

}  // namespace

void outputdb(std::uint16_t start, std::uint16_t len) {
    if (!is_last_pass() || len == 0) return;
    const std::uint16_t seg = segcurr();
    const std::uint32_t infile = cur_seg.s.infile;
    const std::uint32_t stop = start + static_cast<std::uint32_t>(len);
    const std::uint32_t file_stop = std::min(stop, std::max<std::uint32_t>(infile, start));
    for (std::uint32_t at = start; at < file_stop;) {
        const auto count = static_cast<std::uint16_t>(std::min<std::uint32_t>(kBytesPerLine, file_stop - at));
        db_line(seg, static_cast<std::uint16_t>(at), count);
        at += count;
    }
    if (file_stop < stop) reserve_line(seg, static_cast<std::uint16_t>(file_stop), stop - file_stop);
}

void PrintDataSeg(std::uint16_t /*seg*/) {
    const std::uint32_t end = cur_seg_get_end();
    for (std::uint32_t from = cur_addr.off(); from <= end;) {
        const auto count = static_cast<std::uint16_t>(std::min<std::uint32_t>(0x8000, end + 1 - from));
        outputdb(static_cast<std::uint16_t>(from), count);
        from += count;
    }
}

// Relocated pointers in data print as plain bytes until data areas are
// classified; nothing to mark yet.
void SetRelocVar(std::uint16_t /*seg*/) {}

}  // namespace dsx

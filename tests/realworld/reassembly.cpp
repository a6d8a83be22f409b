// Re-assembly of dsx listings: the listing patched for the assembler's three
// gaps, assembled, and its load image compared with the original's.
#include "realworld/reassembly.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "listing/listing_check.h"

namespace kvtest {

namespace {

// Low byte first. Nothing here checks the bounds, so the caller must make sure that b[at + 1]
// exists.
std::uint16_t le16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// An instruction text (after the line's leading tabs) the assembler cannot
// take as dsx writes it.
bool is_gap(std::string_view t) {
    if (t.starts_with("esc\t")) return true;
    if (t.starts_with("lock")) {
        t.remove_prefix(4);
        while (t.starts_with("\t")) t.remove_prefix(1);
        // A lock alone on its line, or followed only by a comment, is a gap; "lock\tmov..." is
        // not, as text remains after the tabs.
        return t.empty() || t.starts_with(";");
    }
    for (const char* rep : {"repz\t", "repnz\t"})
        if (t.starts_with(rep)) {
            t.remove_prefix(std::string_view(rep).size());
            // Prefix matches, so movsb and movsw count as well as a movs with operands. A repz or
            // repnz before cmps or scas is left to the assembler.
            return t.starts_with("movs") || t.starts_with("lods") || t.starts_with("stos");
        }
    return false;
}

std::string_view after_tabs(std::string_view t) {
    while (t.starts_with("\t")) t.remove_prefix(1);
    return t;
}

bool is_asm_gap(const std::string& line) { return line.starts_with("\t") && is_gap(after_tabs(line)); }

// The byte field of a .LST instruction line ("SSSS:OOOO bytes\t...text")
// whose text is a gap; empty otherwise.
std::string lst_gap_bytes(const std::string& line) {
    // The address takes columns 0 to 8 with its colon at 4, and the bytes start at 10. The size
    // test comes first, so that both indexings stay inside the line.
    if (line.size() < 11 || line[4] != ':' || line[9] != ' ') return {};
    const auto tab = line.find('\t', 10);
    if (tab == std::string::npos || !is_gap(after_tabs(std::string_view(line).substr(tab)))) return {};
    return line.substr(10, tab - 10);
}

// "DD 89 2416 " -> "0DDh,89h,16h,24h": the byte pairs of a .LST byte field,
// a four-digit group being a little-endian word.
std::string db_operands(const std::string& field) {
    std::string out;
    const auto add = [&out](const std::string& hex) {
        if (!out.empty()) out += ',';
        // The leading 0 makes a byte such as DD read as a number and not as a symbol.
        out += "0" + hex + "h";
    };
    std::string group;
    // The added space closes the last group even when the field doesn't end in one.
    for (char c : field + " ") {
        // A slash ends a group too: "F3/ A4 " gives F3, an empty group that is skipped, then A4.
        if (c != ' ' && c != '/') {
            group += c;
            continue;
        }
        if (group.size() == 4) {
            // Low byte first, as in memory: 2416 is written as 16h, then 24h.
            add(group.substr(2));
            add(group.substr(0, 2));
        } else if (!group.empty()) {
            add(group);
        }
        group.clear();
    }
    return out;
}

Bytes trimmed(Bytes b) {
    while (!b.empty() && b.back() == 0) b.pop_back();
    return b;
}

}  // namespace

std::string masm_path() {
    const char* env = std::getenv("KV_MASM");
    if (!env || !*env || !std::filesystem::exists(env)) return {};
    return env;
}

Bytes load_image(const Bytes& file) {
    // The size test covers the header fields read below; a short file, or one without the MZ
    // signature, is its own image.
    if (file.size() < 28 || le16(file, 0) != 0x5A4D) return file;
    const std::size_t last = le16(file, 2), pages = le16(file, 4), header = le16(file, 8) * 16u;
    // The last page holds `last` bytes, and 0 there means a full page: 3 pages with last = 100 end
    // at 1536 - 412 = 1124.
    const std::size_t end = std::min(file.size(), pages * 512 - (last ? 512 - last : 0));
    return end > header ? Bytes(file.begin() + static_cast<std::ptrdiff_t>(header),
                                file.begin() + static_cast<std::ptrdiff_t>(end))
                        : Bytes{};
}

std::string patch_for_assembler(const std::string& asm_text, const std::string& lst_text) {
    std::vector<std::string> bytes;
    for (const auto& line : split_lines(lst_text))
        if (const std::string field = lst_gap_bytes(line); !field.empty()) bytes.push_back(db_operands(field));
    std::string out;
    std::size_t k = 0;
    for (const auto& line : split_lines(asm_text)) {
        // Gaps are paired by order alone, the k-th in one listing with the k-th in the other, so
        // both must come from the same program. Once the bytes run out, the line stays as it is.
        if (is_asm_gap(line) && k < bytes.size())
            out += "\t\tdb\t" + bytes[k++];
        else
            out += line;
        out += "\r\n";
    }
    return out;
}

Reassembly reassemble(const std::string& program, const TempDir& dir, const Bytes* image_wanted) {
    Reassembly r;
    // Only a file that loses bytes in load_image is treated as an EXE; this picks both the output
    // name and the assembler's format switch.
    const bool exe = load_image(read_file(program)).size() != read_file(program).size();
    const std::string asm_file = dir.file("prog.asm"), lst_file = dir.file("prog.lst");
    const auto a = run(program_path("dsx"), {"-a", "-o", asm_file, program});
    const auto l = run(program_path("dsx"), {"-o", lst_file, program});
    r.asm_status = a.status;
    r.lst_status = l.status;
    if (a.status != 0 || l.status != 0) {
        r.log = a.err + l.err;
        return r;
    }
    const std::string patched = dir.file("patched.asm"), image = dir.file(exe ? "new.exe" : "new.bin");
    write_text(patched, patch_for_assembler(read_text(asm_file), read_text(lst_file)));
    // The assembler writes its error file into the work folder, not the current one.
    const auto m = run(masm_path(), {"-Zm", exe ? "-mz" : "-bin", "-Fo" + image, "-Fw" + dir.file("patched.err"), patched});
    // The exit status alone isn't enough, since the image is read below.
    r.assembled = m.status == 0 && std::filesystem::exists(image);
    if (!r.assembled) {
        r.log = m.out + m.err;
        return r;
    }
    const Bytes old_image = image_wanted ? *image_wanted : load_image(read_file(program));
    const Bytes new_image = load_image(read_file(image));
    const Bytes old_trim = trimmed(old_image), new_trim = trimmed(new_image);
    // Different lengths still pass if each image's part up to its last nonzero byte fits in the
    // other: 100 bytes ending in four zeros match a new image of 96.
    r.same_size = old_image.size() == new_image.size() ||
                  (old_trim.size() <= new_image.size() && new_trim.size() <= old_image.size());
    std::size_t same = 0;
    for (std::size_t i = 0; i < std::min(old_image.size(), new_image.size()); ++i) same += old_image[i] == new_image[i];
    // The share is of the old image's length, so bytes missing from the new one count as different
    // and extra ones don't count. The 1 avoids dividing by zero when the old image is empty.
    r.equal = static_cast<double>(same) / static_cast<double>(std::max<std::size_t>(1, old_image.size()));
    if (!r.same_size)
        r.log = "image of " + std::to_string(new_image.size()) + " bytes, the original's " +
                std::to_string(old_image.size());
    return r;
}

}  // namespace kvtest

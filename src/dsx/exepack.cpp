// EXEPACK unpacking: recognises the packed program by the header at CS:0000
// and the stub's message, unpacks its data the way the stub does (backwards,
// in one buffer, output above input), and reads the relocation table that
// follows the message. The loader's hook puts the result in place of the
// file's image.
#include "dsx/exepack.h"

#include <algorithm>
#include <cstring>

#include "dsx/dsxscr.h"

namespace dsx {

ExepackNote exepack_note;

namespace {

constexpr unsigned kFrames = 16;  // relocation frames 0000h, 1000h, ... F000h
constexpr std::uint8_t kFiller = 0xFF;
// Commands, the low bit marking the last one.
constexpr std::uint8_t kCmdFill = 0xB0, kCmdCopy = 0xB2, kCmdLast = 0x01;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The header at `base`, when one of its two forms' signature is there.
bool read_header(std::span<const std::uint8_t> image, std::size_t base, ExepackHeader& h) {
    for (unsigned size : {16u, 18u}) {
        if (base + size > image.size() || le16(&image[base + size - 2]) != kExepackSignature) continue;
        const std::uint8_t* p = &image[base];
        std::uint16_t* words[] = {&h.real_ip, &h.real_cs, &h.scratch,  &h.packed_size,
                                  &h.real_sp, &h.real_ss, &h.dest_len, &h.skip_len};
        for (unsigned i = 0; i < size / 2 - 1; ++i) *words[i] = le16(p + 2 * i);
        if (size == 16) h.skip_len = 1;
        h.size = size;
        return true;
    }
    return false;
}

// Offset of the first byte after the stub's message, searched from `from`;
// 0 when the message is not there.
std::size_t after_message(std::span<const std::uint8_t> image, std::size_t from) {
    const auto at = std::search(image.begin() + static_cast<std::ptrdiff_t>(from), image.end(),
                                kExepackMessage.begin(), kExepackMessage.end());
    if (at == image.end()) return 0;
    return static_cast<std::size_t>(at - image.begin()) + kExepackMessage.size();
}

// The relocation table from `at` up to `end`: per frame a count and that
// many offsets.
bool read_relocs(std::span<const std::uint8_t> image, std::size_t at, std::size_t end,
                 std::vector<ExepackReloc>& relocs) {
    for (unsigned frame = 0; frame < kFrames; ++frame) {
        if (at + 2 > end) return false;
        const std::size_t count = le16(&image[at]);
        at += 2;
        if (count * 2 > end - at) return false;
        for (std::size_t i = 0; i < count; ++i, at += 2)
            relocs.push_back({le16(&image[at]), static_cast<std::uint16_t>(frame << 12)});
    }
    return true;
}

// The unpacking itself, on one buffer: `src` is the end of the data still to
// read, `dst` the end of the output still to write; both only go down.
struct Unpacker {
    std::vector<std::uint8_t>& buf;
    std::size_t src, dst;

    bool take(std::uint8_t& b) {
        if (src == 0) return false;
        b = buf[--src];
        return true;
    }
    bool fill(std::size_t count) {
        std::uint8_t value = 0;
        if (!take(value) || count > dst) return false;
        dst -= count;
        std::memset(buf.data() + dst, value, count);
        return true;
    }
    // Byte by byte, as the stub copies: when the output lies below the input
    // (only in data no packer writes) a byte written is read again later.
    bool copy(std::size_t count) {
        if (count > src || count > dst) return false;
        if (dst >= src) {
            std::memmove(buf.data() + (dst - count), buf.data() + (src - count), count);
            src -= count, dst -= count;
        } else {
            while (count--) buf[--dst] = buf[--src];
        }
        return true;
    }
    // One command: its byte, then the count, high byte first.
    bool step(bool& last) {
        std::uint8_t cmd = 0, hi = 0, lo = 0;
        if (!take(cmd) || !take(hi) || !take(lo)) return false;
        const std::size_t count = static_cast<std::size_t>(hi << 8 | lo);
        last = cmd & kCmdLast;
        switch (cmd & ~kCmdLast) {
            case kCmdFill: return fill(count);
            case kCmdCopy: return copy(count);
            default: return false;
        }
    }
    bool run() {
        while (src > 0 && buf[src - 1] == kFiller) --src;
        for (bool last = false; !last;)
            if (!step(last)) return false;
        return true;
    }
};

}  // namespace

ExepackResult exepack_unpack(std::span<const std::uint8_t> image, std::uint16_t cs, std::uint32_t room,
                             Unpacked& out) {
    out = Unpacked{};
    ExepackHeader& h = out.head;
    const std::size_t base = std::size_t{cs} * 16;
    if (!read_header(image, base, h)) return ExepackResult::NotPacked;
    const std::size_t table = after_message(image, base + h.size);
    if (table == 0) return ExepackResult::NotPacked;
    const std::size_t block_end = base + h.packed_size;
    const std::size_t padding = (std::size_t{h.skip_len} - 1) * 16;
    const std::size_t dest = std::size_t{h.dest_len} * 16;
    if (block_end > image.size() || table > block_end || h.skip_len == 0 || padding > base || dest == 0 ||
        dest > room)
        return ExepackResult::Corrupt;
    if (!read_relocs(image, table, block_end, out.relocs)) return ExepackResult::Corrupt;
    std::vector<std::uint8_t> buf(image.begin(), image.end());
    buf.resize(std::max(buf.size(), dest));
    Unpacker u{buf, base - padding, dest};
    if (!u.run()) return ExepackResult::Corrupt;
    buf.resize(dest);
    out.image = std::move(buf);
    return ExepackResult::Unpacked;
}

void exepack_reset() { exepack_note = ExepackNote{}; }

bool exepack_load(exehead& h, std::vector<ExepackReloc>& relocs) {
    // The bytes that came from the file: a header or table that reaches into
    // the rest of the image length (a file ending inside its last page)
    // points outside the file.
    const std::uint32_t loaded = end_addr.linear() + 1 - start_addr.linear();
    const std::span<const std::uint8_t> image(mem_at(start_addr), loaded);
    Unpacked u;
    switch (exepack_unpack(image, h.cs, kSpaceSize - start_addr.linear(), u)) {
        case ExepackResult::NotPacked: return false;
        case ExepackResult::Corrupt: fatal_1(0, kExepackMessage);
        case ExepackResult::Unpacked: break;
    }
    const std::uint32_t len = static_cast<std::uint32_t>(u.image.size());
    exepack_note = ExepackNote{true, loaded, len};
    std::memset(mem_at(start_addr), 0, std::max(filelen, len));
    std::memcpy(mem_at(start_addr), u.image.data(), len);
    filelen = len;
    end_addr = normalize(start_addr.linear() + filelen - 1);
    h.ip = u.head.real_ip, h.cs = u.head.real_cs, h.sp = u.head.real_sp, h.ss = u.head.real_ss;
    relocs = std::move(u.relocs);
    return true;
}

}  // namespace dsx

/*
 * Splits an MZ program into its parts and puts them together again in packed form. The padded
 * image is cut into fill and copy blocks, a bottom stretch that would not pay is kept raw, and the
 * rest becomes commands whose operands lie below their count and code, since they are read from
 * the top down. Header, stub and relocation table then follow on a paragraph boundary, and
 * build_mz wraps the result. Segment values are byte sizes divided by 16, so the padding has to
 * come before those divisions.
 */
#include "support/exepacker.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

namespace kvtest {

namespace {

// Reads a little-endian word. The checked at() makes a truncated file throw std::out_of_range
// instead of reading past its end.
std::uint16_t get16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

void push16(Bytes& b, std::size_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A command's count is a 16-bit word, so longer runs are split: 70000 equal bytes become fills of
// 65535 and 4465.
constexpr std::size_t kMaxCount = 0xFFFF;
constexpr std::size_t kMinFill = 5;  // a fill command takes 4 bytes

// One command, as the unpacker meets it (image order here, bottom up).
struct Block {
    std::size_t start, len;
    bool fill;
    std::size_t packed() const { return 3 + (fill ? 1 : len); }
    // What the command gains over its packed bytes.
    long long balance() const { return static_cast<long long>(len) - static_cast<long long>(packed()); }
};

// Cuts the image into adjoining blocks that cover it from offset 0 without gaps. Runs of 5 or more
// become fills, shorter ones collect in copy blocks: 1, then six 2s, then 3 gives copy {0,1}, fill
// {1,6}, copy {7,1}.
std::vector<Block> blocks_of(const Bytes& img) {
    std::vector<Block> out;
    for (std::size_t i = 0; i < img.size();) {
        std::size_t run = 1;
        while (i + run < img.size() && img[i + run] == img[i] && run < kMaxCount) ++run;
        if (run >= kMinFill) {
            out.push_back({i, run, true});
        } else if (!out.empty() && !out.back().fill && out.back().len + run <= kMaxCount) {
            // Growing the previous copy block saves the three bytes of count and code that a new
            // command would cost.
            out.back().len += run;
        } else {
            out.push_back({i, run, false});
        }
        i += run;
    }
    return out;
}

// The lowest block from which packing in place is safe: the unpacker writes
// below what it has still to read only if no run of blocks from there up
// loses bytes, i.e. from the block where the running balance is lowest.
std::size_t first_packed(const std::vector<Block>& blocks) {
    // Blocks copy 10, fill 20, copy 2 have balances -3, +16, -3. The sums before them are 0, -3
    // and 13, so packing starts at the fill and the first ten bytes stay raw.
    long long sum = 0, low = 0;
    std::size_t at = 0;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        // The sum here covers the blocks below k and not k itself, so the test must precede the
        // addition. On a tie the lower block is kept.
        if (sum < low) low = sum, at = k;
        sum += blocks[k].balance();
    }
    return at;
}

Bytes packed_data(const Bytes& img) {
    const std::vector<Block> blocks = blocks_of(img);
    // first_packed would return index 0 even for an empty list, so this check must come before
    // blocks[first] is used.
    if (blocks.empty()) throw std::invalid_argument("empty image");
    const std::size_t first = first_packed(blocks);
    Bytes out(img.begin(), img.begin() + static_cast<std::ptrdiff_t>(blocks[first].start));
    for (std::size_t k = first; k < blocks.size(); ++k) {
        const Block& b = blocks[k];
        if (b.fill)
            out.push_back(img[b.start]);
        else
            out.insert(out.end(), img.begin() + static_cast<std::ptrdiff_t>(b.start),
                       img.begin() + static_cast<std::ptrdiff_t>(b.start + b.len));
        push16(out, b.len);
        // Bit 0 marks the lowest command, the last one the unpacker meets, and tells it to stop.
        // An image of twenty zeros packs to 00 14 00 B1.
        out.push_back(static_cast<std::uint8_t>((b.fill ? 0xB0 : 0xB2) | (k == first ? 1 : 0)));
    }
    return out;
}

// Relocations by 64 KB frame of their linear address.
Bytes reloc_table(const MzImage& mz) {
    std::array<std::vector<std::uint16_t>, 16> frames;
    for (const auto& [off, seg] : mz.relocs) {
        // Segment 0x1234 with offset 0x0010 is linear 0x12350: frame 1, offset 0x2350. An address
        // of 1 MB or more has no frame, and at() throws.
        const std::uint32_t linear = seg * 16u + off;
        frames.at(linear >> 16).push_back(static_cast<std::uint16_t>(linear));
    }
    Bytes out;
    for (const auto& f : frames) {
        // A frame without entries still writes its zero count, because a frame's number is given
        // by its position alone.
        push16(out, f.size());
        for (std::uint16_t off : f) push16(out, off);
    }
    return out;
}

// The stand-in stub: MOV AX,4CFFh / INT 21h, then the message.
Bytes stub() {
    Bytes b = {0xB8, 0xFF, 0x4C, 0xCD, 0x21};
    const std::string_view message = "Packed file is corrupt";
    b.insert(b.end(), message.begin(), message.end());
    return b;
}

void pad_to_paragraph(Bytes& b, std::uint8_t with) { b.resize((b.size() + 15) / 16 * 16, with); }

}  // namespace

// Takes the header fields from their fixed offsets, the same ones build_mz writes, then cuts out
// the image by the page count.
MzImage parse_mz(const Bytes& file) {
    MzImage mz;
    mz.auto_size = false;
    mz.lastpage = get16(file, 2), mz.fsize = get16(file, 4), mz.hsize = get16(file, 8);
    mz.minpara = get16(file, 10), mz.maxpara = get16(file, 12), mz.ss = get16(file, 14), mz.sp = get16(file, 16);
    mz.ip = get16(file, 20), mz.cs = get16(file, 22), mz.retab = get16(file, 24);
    for (unsigned i = 0; i < get16(file, 6); ++i)
        mz.relocs.emplace_back(get16(file, mz.retab + 4u * i), get16(file, mz.retab + 4u * i + 2));
    const std::size_t start = std::min<std::size_t>(mz.hsize * 16u, file.size());
    // A lastpage of 0 means a full last page. With fsize 2, lastpage 16 and hsize 2 the image has
    // 512 + 16 - 32 = 496 bytes.
    const std::size_t len = (mz.fsize - 1u) * 512u + (mz.lastpage ? mz.lastpage : 512u) - start;
    mz.image.assign(file.begin() + static_cast<std::ptrdiff_t>(start),
                    file.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), start + len)));
    // From here on build_mz works out the sizes anew, so a caller may change the image or the
    // relocations and rebuild.
    mz.auto_size = true;
    return mz;
}

MzImage padded_to_paragraph(MzImage mz) {
    pad_to_paragraph(mz.image, 0);
    return mz;
}

Bytes exepack_pack(const Bytes& file, const PackOptions& opt) {
    const MzImage orig = padded_to_paragraph(parse_mz(file));
    Bytes img = packed_data(orig.image);
    // 0xFF is none of the command codes 0xB0 to 0xB3, so the padding can be told from the topmost
    // command.
    pad_to_paragraph(img, 0xFF);
    img.resize(img.size() + 16 * opt.skip_paras, 0);
    const auto cs = static_cast<std::uint16_t>(img.size() / 16);
    Bytes block;
    // The fourth word, the block's size, is still unknown and gets written below. The header comes
    // to 18 bytes, or 16 in the short form, and that length is also the entry point's IP.
    const std::size_t words[] = {orig.ip, orig.cs, 0, 0, orig.sp, orig.ss, orig.image.size() / 16};
    for (std::size_t w : words) push16(block, w);
    if (!opt.short_header) push16(block, opt.skip_paras + 1);
    push16(block, 0x4252);  // "RB"
    const std::size_t entry = block.size();
    const Bytes code = stub(), relocs = reloc_table(orig);
    block.insert(block.end(), code.begin(), code.end());
    block.insert(block.end(), relocs.begin(), relocs.end());
    // Stub and relocation table must be in place by now, since the size counts them. The paragraph
    // padding added afterwards is not part of it.
    block[6] = static_cast<std::uint8_t>(block.size()), block[7] = static_cast<std::uint8_t>(block.size() >> 8);
    img.insert(img.end(), block.begin(), block.end());
    pad_to_paragraph(img, 0);

    MzImage packed;
    packed.image = img;
    packed.cs = cs, packed.ip = static_cast<std::uint16_t>(entry);
    // The stack starts just above the padded image and is 128 bytes long.
    packed.ss = static_cast<std::uint16_t>(img.size() / 16), packed.sp = 0x80;
    // Memory the original needed beyond what the packed image already occupies. An image of 4096
    // bytes with minpara 16, packed to 1024, needs (4096 + 256 - 1024) / 16 = 208 paragraphs; a
    // negative result becomes 0.
    const long long need = static_cast<long long>(orig.image.size()) + orig.minpara * 16ll - static_cast<long long>(img.size());
    packed.minpara = static_cast<std::uint16_t>(std::max(need, 0ll) / 16);
    packed.maxpara = orig.maxpara;
    return build_mz(packed);
}

}  // namespace kvtest

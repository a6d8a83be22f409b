// EXEPACK unpacking, a step of the loader: given the load image of an MZ
// file as read from the file, it recognises the EXEPACK header at CS:0000
// and its stub, and produces what the stub leaves in memory when it has run:
// the unpacked image, its relocation table and the program's own entry point
// and stack. It reads and writes nothing else; the loader puts the result in
// place of the file's image.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "dsx/file.h"

namespace dsx {

// The stub's own message, which ends it; the relocation table follows it.
constexpr std::string_view kExepackMessage = "Packed file is corrupt";
constexpr std::uint16_t kExepackSignature = 0x4252;  // "RB"

// The header at CS:0000, in the order of its words. The 18-byte form adds
// the skip length before the signature; the 16-byte form has none (1).
struct ExepackHeader {
    std::uint16_t real_ip = 0, real_cs = 0, scratch = 0, packed_size = 0;
    std::uint16_t real_sp = 0, real_ss = 0, dest_len = 0, skip_len = 1;
    unsigned size = 0;  // 16 or 18 bytes
};

// One relocated word of the unpacked program: offset, and segment relative
// to the load segment.
struct ExepackReloc {
    std::uint16_t off = 0, seg = 0;
};

struct Unpacked {
    ExepackHeader head;
    std::vector<std::uint8_t> image;  // dest_len paragraphs
    std::vector<ExepackReloc> relocs;
};

enum class ExepackResult { NotPacked, Unpacked, Corrupt };

// Unpacks `image` (the load image, CS:0000 at cs x 16) into `out`. An
// unpacked image longer than `room` bytes (the memory above the load
// segment) is corrupt, as is every count or table that runs past the data
// it describes; nothing outside `image` and `out` is read or written.
ExepackResult exepack_unpack(std::span<const std::uint8_t> image, std::uint16_t cs, std::uint32_t room,
                             Unpacked& out);

// What the listing head says about the file: set when the loader unpacked it.
struct ExepackNote {
    bool unpacked = false;
    std::uint32_t packed_len = 0;    // the file's load image
    std::uint32_t unpacked_len = 0;  // the image the program runs from
};
extern ExepackNote exepack_note;

void exepack_reset();

// The loader's hook, after the image has been read into the space: when the
// image is packed, puts the unpacked image in its place (filelen and end_addr
// follow), gives `h` the program's own CS:IP and SS:SP and `relocs` its
// relocations, and returns true. A corrupt packed file is a fatal error.
bool exepack_load(exehead& h, std::vector<ExepackReloc>& relocs);

}  // namespace dsx

// libFuzzer target: the EXEPACK unpacker alone. An input is the code
// segment (two bytes, little-endian) and then the load image. Every input
// must be recognised as not packed, unpacked or corrupt without a sanitizer
// report; an unpacked image has its header's length.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "dsx/exepack.h"

namespace {

// The memory above the load segment of dsx's space.
constexpr std::uint32_t kRoom = dsx::kSpaceSize - dsx::kFirstAllocPara * 16u;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto cs = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    dsx::Unpacked out;
    const auto result = dsx::exepack_unpack(std::span(data + 2, size - 2), cs, kRoom, out);
    if (result == dsx::ExepackResult::Unpacked &&
        (out.image.size() != std::size_t{out.head.dest_len} * 16 || out.image.size() > kRoom))
        std::abort();
    return 0;
}

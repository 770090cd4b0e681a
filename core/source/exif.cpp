// Reading the orientation out of an EXIF block. The block comes from the file and may lie about
// every offset and count, so each read is checked against its length.
#include "core/source/codecs.hpp"

#include <cstring>

namespace kelvorin::core::codec {

unsigned exif_orientation(std::span<const std::uint8_t> exif) noexcept {
    static constexpr std::uint8_t prefix[] = {'E', 'x', 'i', 'f', 0, 0};
    if (exif.size() >= sizeof prefix && std::memcmp(exif.data(), prefix, sizeof prefix) == 0)
        exif = exif.subspan(sizeof prefix);
    if (exif.size() < 8) return 1;
    bool big_endian = false;
    if (exif[0] == 'M' && exif[1] == 'M') big_endian = true;
    else if (!(exif[0] == 'I' && exif[1] == 'I')) return 1;

    const std::uint64_t size = exif.size();
    const auto u16 = [&](std::uint64_t at) -> std::uint32_t {
        return big_endian ? (exif[at] << 8) | exif[at + 1] : exif[at] | (exif[at + 1] << 8);
    };
    const auto u32 = [&](std::uint64_t at) -> std::uint64_t {
        return big_endian ? (std::uint64_t{u16(at)} << 16) | u16(at + 2) : u16(at) | (std::uint64_t{u16(at + 2)} << 16);
    };
    if (u16(2) != 42) return 1;
    const std::uint64_t ifd = u32(4);
    if (ifd + 2 > size) return 1;
    const std::uint64_t count = u16(ifd);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = ifd + 2 + 12 * i;
        if (entry + 12 > size) break;
        if (u16(entry) != 0x0112) continue;
        // SHORT, at least one value, held in the entry itself.
        if (u16(entry + 2) != 3 || u32(entry + 4) < 1) return 1;
        const std::uint32_t value = u16(entry + 8);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

}  // namespace kelvorin::core::codec

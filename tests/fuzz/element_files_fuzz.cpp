// The CharPad and SpritePad projects, .spr and .chr files and the element formats' own data: every
// opener on the same bytes, the data openers on a small grid the input's first bytes choose.
#include "core/export/elements/charsets.hpp"
#include "core/export/elements/ctm.hpp"
#include "core/export/elements/spd.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::bytes_of(data, size);
    (void)core::read_ctm(bytes);
    (void)core::open_charpad(bytes);
    (void)core::open_chr(bytes);
    (void)core::read_spd(bytes);
    (void)core::open_spritepad(bytes, "");
    (void)core::open_spritepad(bytes, "spr-3x2");
    (void)core::open_spr(bytes, "");
    (void)core::open_spr(bytes, "spr-2x5");
    (void)core::parse_grid_tag(fuzz::text_of(data, size));
    if (size >= 2) {
        // A grid of up to 16 x 16 cells or sprites, from the first two bytes; the rest is the data.
        const std::uint64_t across = 1 + (data[0] & 15), down = 1 + (data[1] & 15);
        const auto rest = bytes.subspan(2);
        (void)core::open_sheet_data(rest, across, down);
        (void)core::open_logo_data(rest, across, down);
        for (std::uint8_t mode = 0; mode < 3; ++mode) (void)core::open_chars_data(rest, mode, across, down);
    }
    return 0;
}

// Reading a PNG back as a picture of palette indices to edit. A PNG this program exported carries
// its note, and the picture is rebuilt exactly from it, also from a PNG drawn larger or with PAL or
// NTSC pixel shapes; a PNG without a readable note is recognised as a C64 picture when it is one,
// in the known palette that fits its colours best.
#pragma once

#include "core/color/palette.hpp"
#include "core/error.hpp"
#include "core/export/opened_file.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace kelvorin::core {

// The largest picture a note may describe: the PAL display.
inline constexpr std::uint64_t NOTE_MAX_W = 384;
inline constexpr std::uint64_t NOTE_MAX_H = 272;

// The picture of a PNG file, every field of the opened file but `read_as`, which is the opener's.
// The decoder's failure comes back unchanged; a note that doesn't fit the PNG fails with a
// sentence, as does a PNG without one whose size is no C64 format's.
Result<OpenedFile> read_png_picture(std::span<const std::uint8_t> bytes);

struct NearestColor {
    std::uint8_t index = 0;
    std::uint32_t distance = 0;  // squared, over the 8-bit channels
};

// The palette entry nearest a colour by squared distance of the 8-bit channels; the lower index
// on a tie.
NearestColor nearest_palette_index(const PaletteColors& palette, const std::array<std::uint8_t, 3>& rgb);

}  // namespace kelvorin::core

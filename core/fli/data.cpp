/*
 * Writes an encoded picture into one zeroed memory image, after checking the sizes that later
 * indexing relies on. Multicolour data first places its line backgrounds and colour RAM; then both
 * modes share the same loops for the eight screens and the bitmap, differing only in offsets and
 * bits a pixel.
 */
#include "core/fli/data.hpp"

#include "core/error.hpp"

#include <algorithm>

namespace kelvorin::core {

std::vector<std::uint8_t> build_fli_memory(const FliData& data) {
    const std::size_t row_values = data.mc ? 160 : 320;
    ensure(data.bitmap.size() == row_values * FLI_LINES, "FLI data holds a bitmap value for every pixel of its rows");
    ensure(data.screen.size() == FLI_SCREEN_PAIRS, "FLI data holds 8,000 screen pairs");
    ensure(!data.color_ram || data.color_ram->size() == FLI_COLOR_RAM_BYTES, "FLI colour RAM holds 1,000 colours");

    std::vector<std::uint8_t> image(data.mc ? FLI_MEMORY_MC : FLI_MEMORY_HIRES, 0);
    const std::size_t screens = data.mc ? FLI_SCREENS_MC : FLI_SCREENS_HIRES;
    if (data.mc) {
        const std::uint8_t background = data.background.value_or(0);
        for (std::size_t y = 0; y < FLI_LINES; ++y) {
            const bool listed = data.line_backgrounds && y < data.line_backgrounds->size();
            image[y] = static_cast<std::uint8_t>((listed ? (*data.line_backgrounds)[y] : background) & 0x0F);
        }
        if (data.color_ram) std::ranges::copy(*data.color_ram, image.begin() + FLI_COLOR_RAM_AT);
    }
    for (std::size_t k = 0; k < 8; ++k)
        for (std::size_t r = 0; r < 25; ++r) {
            const std::size_t line = std::min<std::size_t>(8 * r + k, 196);
            for (std::size_t c = 0; c < FLI_COLUMNS; ++c) {
                const ColorPair& pair = data.screen[line * FLI_COLUMNS + c];
                // Screens start 1,024 bytes apart but fill 1,000, so 24 bytes after each stay 0.
                // The pair (5, 12) becomes $5C.
                image[screens + 1'024 * k + FLI_COLUMNS * r + c] =
                    static_cast<std::uint8_t>(pair[0] << 4 | (pair[1] & 0x0F));
            }
        }
    // A byte a raster line and character column, the leftmost pixel in the top bits.
    const std::size_t bitmap = screens + FLI_SCREENS_BYTES, per_byte = data.mc ? 4 : 8, bits = data.mc ? 2 : 1;
    const std::uint8_t mask = data.mc ? 3 : 1;
    for (std::size_t y = 0; y < FLI_LINES; ++y)
        for (std::size_t c = 0; c < FLI_COLUMNS; ++c) {
            std::uint8_t byte = 0;
            // Multicolour values 1, 2, 3, 0 give %01101100, or $6C.
            for (std::size_t i = 0; i < per_byte; ++i)
                byte =
                    static_cast<std::uint8_t>(byte << bits | (data.bitmap[y * row_values + c * per_byte + i] & mask));
            image[bitmap + 320 * (y / 8) + 8 * c + y % 8] = byte;
        }
    return image;
}

}  // namespace kelvorin::core

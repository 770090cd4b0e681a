/*
 * Builds the owner map by starting with every pixel on the FLI layer and then painting each band's
 * sprite pixels over it in table order, so a later band's write replaces an earlier one's.
 * Positions and widths are held in hires pixels and divided by `scale` for the wide pixels of
 * multicolour.
 */
#include "core/flispr/owners.hpp"

#include "core/error.hpp"

#include <optional>

namespace kelvorin::core {

std::vector<std::uint8_t> map_flispr_pixel_owners(const FlisprLayers& layers) {
    const bool hires = layers.kind == FlisprKind::hires;
    const std::size_t width = flispr_width(layers.kind), scale = hires ? 1 : 2;
    ensure(layers.bitmap_bits.size() == width * FLISPR_LINES,
           "map_flispr_pixel_owners: bitmap values of another count than the picture");
    std::vector<std::uint8_t> owners(width * FLISPR_LINES, FLI_OWNER);
    for (std::size_t j = 0; j < SPRITE_BAND_COUNT; ++j) {
        const SpriteBand& band = SPRITE_BANDS[j];
        // A hires sprite 0 pixel is 2 wide and the others 4; in multicolour that becomes 1 and 2.
        const std::size_t pixel_w = (band.sprite == 0 ? 2 : 4) / scale;
        const std::size_t left = static_cast<std::size_t>(SPRITE_X[band.sprite]) / scale;
        const bool behind = hires && band.sprite > 0;
        for (std::size_t row = 0; row < BAND_SPRITE_ROWS; ++row) {
            const std::optional<std::size_t> pair = band_row_pair(band, row);
            if (!pair) continue;
            for (std::size_t p = 0; p < SPRITE_PIXELS_ACROSS; ++p) {
                const std::uint8_t value = layers.band_sprites[j][row * SPRITE_PIXELS_ACROSS + p];
                if (value == 0) continue;
                ensure(value < 4, "map_flispr_pixel_owners: a sprite pixel value above 3");
                // Value 2 is what remains: the band's own colour, whose slot number is the band
                // index.
                const std::uint8_t owner =
                    value == 1 ? SLOT_D025 : value == 3 ? SLOT_D026 : static_cast<std::uint8_t>(j);
                for (std::size_t y = 2 * *pair; y < 2 * *pair + 2; ++y)
                    for (std::size_t x = left + p * pixel_w; x < left + (p + 1) * pixel_w; ++x)
                        if (!behind || layers.bitmap_bits[y * width + x] == 0) owners[y * width + x] = owner;
            }
        }
    }
    return owners;
}

}  // namespace kelvorin::core

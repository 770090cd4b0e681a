// Pictures for the layer split's tests and benchmark: layers as the C64 could hold them with what
// they show, and a dithered photo of either kind.
#pragma once

#include "core/dither/dispatch.hpp"
#include "core/flispr/layers.hpp"
#include "core/flispr/owners.hpp"
#include "core/flispr/picture.hpp"
#include "core/flispr/split.hpp"
#include "tests/core/cells/photo.hpp"

#include <cstdint>
#include <optional>
#include <random>

namespace kelvorin::core::testing {

// The colours around an FLI + sprites picture's layers.
struct FlisprColors {
    std::uint16_t shared = 0;  // $D025 low
    FlisprBandColors bands{};
    std::optional<FlisprLineBackgrounds> line_backgrounds;
};

// What the C64 shows of the layers: the FLI layer where no sprite shows (the owner map's 255),
// else the owning sprite colour.
inline IndexImage shown_by(const FlisprLayers& layers, const FlisprColors& colors) {
    const std::vector<std::uint8_t> owners = map_flispr_pixel_owners(layers);
    IndexImage out = render_flispr_bitmap(layers, colors.line_backgrounds);
    for (std::size_t i = 0; i < owners.size(); ++i) {
        const std::uint8_t o = owners[i];
        if (o == FLI_OWNER) continue;
        out.data[i] = o == SLOT_D025   ? static_cast<std::uint8_t>(colors.shared & 0x0F)
                      : o == SLOT_D026 ? static_cast<std::uint8_t>(colors.shared >> 8 & 0x0F)
                                       : colors.bands[o];
    }
    return out;
}

// Random layers within the formats' rules: sprite 0 never transparent, no band colour where a
// sprite pixel cell may not show it, row pair 99 with row pair 98's cells.
struct MadeLayers {
    FlisprLayers layers;
    FlisprColors colors;
};
inline MadeLayers random_layers(FlisprKind kind, std::uint32_t seed, bool line_backgrounds = true) {
    std::mt19937 gen(seed);
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint8_t>(gen() % n); };
    MadeLayers m;
    FlisprLayers& l = m.layers;
    l.kind = kind;
    const bool mc = kind == FlisprKind::multicolor;
    l.bitmap_bits.resize(flispr_width(kind) * FLISPR_LINES);
    for (auto& b : l.bitmap_bits) b = below(mc ? 4 : 2);
    for (std::size_t i = 0; i < 99 * FLISPR_COLUMNS; ++i) l.cell_colors[i] = static_cast<std::uint16_t>(below(16) | below(16) << 8);
    for (std::size_t c = 0; c < FLISPR_COLUMNS; ++c) l.cell_colors[99 * FLISPR_COLUMNS + c] = l.cell_colors[98 * FLISPR_COLUMNS + c];
    if (mc) {
        l.color_ram.emplace();
        for (auto& c : *l.color_ram) c = below(16);
    }
    const SpritePixelTables& tables = sprite_pixel_tables();
    for (std::size_t j = 0; j < SPRITE_BAND_COUNT; ++j) {
        const SpriteBand& band = SPRITE_BANDS[j];
        for (std::size_t row = 0; row < BAND_SPRITE_ROWS; ++row)
            for (std::size_t p = 0; p < SPRITE_PIXELS_ACROSS; ++p) {
                std::uint8_t v = band.sprite == 0 ? static_cast<std::uint8_t>(1 + below(3)) : below(4);
                const std::optional<std::size_t> r = band_row_pair(band, row);
                if (band.sprite > 0 && r && v == 2 &&
                    tables.usable[sprite_cell(*r, band.sprite, p)] == 0)
                    v = 1;
                l.band_sprites[j][row * SPRITE_PIXELS_ACROSS + p] = v;
            }
    }
    m.colors.shared = static_cast<std::uint16_t>(below(16) | below(16) << 8);
    for (auto& c : m.colors.bands) c = below(16);
    if (mc && line_backgrounds) {
        m.colors.line_backgrounds.emplace();
        for (auto& c : *m.colors.line_backgrounds) c = below(16);
    }
    return m;
}

// A photo dithered to the whole palette at the kind's size.
inline IndexImage dithered_photo(FlisprKind kind, DitherMethod method = DitherMethod::floyd) {
    const std::size_t width = flispr_width(kind), pixel_width = 320 / width;
    Dither dither;
    dither.method = method;
    return IndexImage(dither_picture(photo_like(width, FLISPR_LINES), test_palette_lab(), dither, std::nullopt,
                                     std::nullopt, pixel_width, 1),
                      width, FLISPR_LINES);
}

// The dithered photo as an FLI + sprites picture with colourful bands (and in multicolour a
// background a line), as the benchmarks split and judge it.
inline core::FlisprPicture photo_flispr_picture(FlisprKind kind) {
    core::FlisprPicture p;
    p.kind = kind;
    p.image = dithered_photo(kind);
    p.palette = BUILTIN_PALETTES[0].rgb;
    p.shared = 0x0B0C;
    for (std::size_t b = 0; b < p.owns.size(); ++b) p.owns[b] = static_cast<std::uint8_t>((3 * b + 1) % 16);
    if (kind == FlisprKind::multicolor) {
        p.bg = 0;
        p.bgs.emplace();
        for (std::size_t y = 0; y < FLISPR_LINES; ++y) (*p.bgs)[y] = static_cast<std::uint8_t>((y + 1) / 2 % 16);
    }
    return p;
}

}  // namespace kelvorin::core::testing

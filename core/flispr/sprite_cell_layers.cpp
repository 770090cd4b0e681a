/*
 * Works out which colours sprites may show behind a cell's bitmap and what that saves. The layers
 * are built once from the sprite colours; add_sprite_cell_costs then prices all 256 colour pairs
 * with them, and sprite_cell_layer names the layer behind one chosen pair. Both apply the same
 * minimum, so the layer found matches the cost that was added.
 */
#include "core/flispr/sprite_cell_layers.hpp"

#include "core/error.hpp"

#include <algorithm>

namespace kelvorin::core {

SpriteCellLayers no_sprite_cell_layers() {
    SpriteCellLayers out;
    for (auto& layer : out.colors) layer.fill(NO_SPRITE_COLOR);
    return out;
}

SpriteCellLayers sprite_cell_layers(std::uint16_t shared, const FlisprBandColors& band_colors) {
    const auto d025 = static_cast<std::uint8_t>(shared & 0xFF), d026 = static_cast<std::uint8_t>(shared >> 8);
    ensure(d025 < 16 && d026 < 16 && std::ranges::all_of(band_colors, [](std::uint8_t c) { return c < 16; }),
           "sprite_cell_layers: a sprite colour above 15");
    const SpritePixelTables& tables = sprite_pixel_tables();
    SpriteCellLayers out;
    out.colors[0].fill(d025);
    out.colors[1].fill(d026);
    for (std::size_t k = 0; k < SPRITE_CELLS; ++k)
        out.colors[2][k] = tables.usable[k] != 0 ? band_colors.at(tables.band_of_cell[k]) : NO_SPRITE_COLOR;
    return out;
}

std::optional<std::size_t> sprite_cell_layer(const PairCostMatrix& m, std::uint8_t f, std::uint8_t z,
                                             const SpriteCellLayers& layers, std::size_t k) {
    ensure(f < 16 && z < 16 && k < SPRITE_CELLS, "sprite_cell_layer: a colour above 15 or a cell past 7,199");
    std::optional<std::size_t> out;
    // Starts at the transparent cost, so a sprite must beat z: with z at 8 and layers at 5, 5 and
    // 7, layer 0 wins.
    float cost = m[16 * f + z];
    for (std::size_t l = 0; l < layers.colors.size(); ++l) {
        const std::uint8_t c = layers.colors[l][k];
        // 255 must be skipped before it is used as an index, as it would land outside f's 16
        // entries.
        if (c == NO_SPRITE_COLOR) continue;
        ensure(c < 16, "sprite_cell_layer: a sprite colour above 15");
        if (m[16 * f + c] < cost) out = l, cost = m[16 * f + c];
    }
    return out;
}

void add_sprite_cell_costs(const PairCostMatrix& m, const SpriteCellLayers& layers, std::size_t k,
                           CellCostMatrix& out) {
    ensure(k < SPRITE_CELLS, "add_sprite_cell_costs: a cell past 7,199");
    for (std::size_t f = 0; f < 16; ++f) {
        // The best sprite colour depends on f alone, so it is found once and then compared with
        // each z: at 6, it replaces a z costing 9 but not one costing 4.
        std::optional<float> sprite;
        for (const auto& layer : layers.colors) {
            const std::uint8_t c = layer[k];
            if (c == NO_SPRITE_COLOR) continue;
            ensure(c < 16, "add_sprite_cell_costs: a sprite colour above 15");
            sprite = sprite ? std::min(*sprite, m[16 * f + c]) : m[16 * f + c];
        }
        for (std::size_t z = 0; z < 16; ++z)
            out[16 * f + z] += sprite ? std::min(m[16 * f + z], *sprite) : m[16 * f + z];
    }
}

}  // namespace kelvorin::core

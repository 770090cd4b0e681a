// What the sprites behind a hiresfli cell can show: sprites 1-6 lie behind the bitmap, so a sprite
// pixel cell (4 x 2 pixels, two a cell over columns 3-38) can only stand in for the cell's
// 0-colour, in one of the colours it may show there. The solver and the layer split both decide a
// cell's colours with it.
#pragma once

#include "core/flispr/bands.hpp"
#include "core/flispr/pair_matrix.hpp"
#include "core/flispr/pixel_tables.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kelvorin::core {

inline constexpr std::uint8_t NO_SPRITE_COLOR = 255;

// The colours a sprite could show at each sprite pixel cell, one layer a choice in the order they
// are tried: $D025, $D026, the cell's band colour where it may show it; 255 offers nothing.
struct SpriteCellLayers {
    std::array<std::array<std::uint8_t, SPRITE_CELLS>, 3> colors{};
};
// Every cell offered nothing.
SpriteCellLayers no_sprite_cell_layers();
// $D025 and $D026 everywhere, the band colour where the cell may show it.
SpriteCellLayers sprite_cell_layers(std::uint16_t shared, const FlisprBandColors& band_colors);

// Which layer cell k shows behind 1-colour f where its cell's 0-colour is z: none (the sprite pixel
// is transparent) unless an offered colour costs strictly less in the cell's matrix `m`; the first
// layer of the cheapest.
std::optional<std::size_t> sprite_cell_layer(const PairCostMatrix& m, std::uint8_t f, std::uint8_t z,
                                             const SpriteCellLayers& layers, std::size_t k);

// Adds sprite pixel cell k's cost to a cell's matrix: for each (f, z) the cheaper of z and the
// cheapest colour offered at k, behind f.
void add_sprite_cell_costs(const PairCostMatrix& m, const SpriteCellLayers& layers, std::size_t k,
                           CellCostMatrix& out);

}  // namespace kelvorin::core

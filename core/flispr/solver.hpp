// The FLI + sprites solver's context and result, and the pieces both of its bodies (hires and
// multicolour) share: what a pixel costs beside its line's colour, which allowed colour most pixels
// are nearest, and the colour choices of the sprites: $D025 and $D026, sprite 0's five bands and the
// bands of sprites 1-6.
//
// A colour the user fixed is always kept: the shared colours by the fli settings' `d025` and `d026`
// (else slots 36 and 37 of `picked`), a band by its `owns` slot (else its `picked` slot), exactly as
// `Fli::slot_colour` reads them.
#pragma once

#include "core/color/palette.hpp"
#include "core/color/quantize.hpp"
#include "core/dither/pixel_lists.hpp"
#include "core/flispr/bands.hpp"
#include "core/flispr/layers.hpp"
#include "core/image.hpp"
#include "core/settings/fields.hpp"
#include "core/settings/fli_mixed_scpu.hpp"
#include "core/settings/tone_dither.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

// What one solve (one trial of `solve_flispr`) hands its body, read-only once built; a piece that
// needs other flags works on a copy. The Lab target and the pair costs belong to the caller.
struct FlisprSolver {
    const RgbImage& target;             // 320 x 200 or 160 x 200
    std::span<const Lab> target_lab;    // a pixel each
    std::span<const float> pair_costs;  // 136 a pixel (ColorPairTable order), pixel by pixel
    std::size_t width = 320;            // 320 hires, 160 multicolour; always 200 lines
    std::size_t pixel_width = 1;        // 320 / width, for the perceptual metric and the dither
    std::size_t pixel_height = 1;
    OptionalEdges edges;                // pixels on an outline, rendered without dither
    PaletteColors palette{};
    LabPalette palette_lab{};
    Dither dither;
    Fli fli;
    ColorMask allowed = ALL_COLORS;  // never empty: every colour when the settings allow none
    bool dither_on = true;           // off: the renderings take nearest colours
    bool best = false;               // the Best-quality extras of a body

    std::size_t pixel_count() const { return width * FLISPR_LINES; }
    // Pixel `pixel`'s 136 pair costs.
    std::span<const float> costs_of(std::size_t pixel) const;

    // One group of sprite pixels the shared colours are chosen over: each item's cost now and its
    // cost in each of the 16 colours. A group is as long as the shorter of its two lists.
    struct SharedColorItems {
        std::span<const float> current;
        std::span<const std::array<float, 16>> costs;
    };

    // $D025 (low byte) and $D026 (high byte): each not fixed, $D025 first, the allowed colour not
    // yet shared that lowers the items' costs most in sum, when that sum is above 0; else
    // `fallback`, and when that is the other shared colour already, the colour most pixels are
    // nearest that isn't (none: it stays, and both may be equal).
    std::uint16_t choose_shared_colors(const SharedColorItems& sprites, const SharedColorItems& strip,
                                       std::uint8_t fallback) const;

    // Bands 0-4 (sprite 0) of `band_colors`: each not fixed the allowed colour c whose strip cells
    // cost least when they may show $D025, $D026 or c, when that is below their cost with $D025 and
    // $D026 alone; else `fallback`. `strip_costs` holds 136 pair costs for each of the 1,200 strip
    // cells; the other bands are left as they are.
    void choose_sprite0_band_colors(std::span<const float> strip_costs, std::uint16_t shared,
                                    FlisprBandColors& band_colors, std::uint8_t fallback) const;

    // Bands 5-35 (sprites 1-6) of `band_colors`: each not fixed the allowed colour but $D025 and
    // $D026 with the largest summed gain over the band's cells that may show it, when that sum is
    // above 0; else `fallback`. `gains` holds 16 a sprite pixel cell, in cell order (at most 7,200).
    void choose_band_colors(std::span<const std::array<float, 16>> gains, std::uint16_t shared,
                            FlisprBandColors& band_colors, std::uint8_t fallback) const;
};

// What a body of the solver returns.
struct FlisprSolution {
    IndexImage pixels;  // width x 200
    FlisprBandColors band_colors{};
    OptionalColor background;  // multicolour only
    std::uint16_t shared = 0;  // $D025 low, $D026 high
    std::optional<FlisprLineBackgrounds> line_colors;  // multicolour only
};

// The FLI layer's evaluator: adds pixel `pixel`'s cost under every screen pair, beside its line's
// colour (of the 200 `line_colors`) and colour RAM `color_ram`, to `totals`. A pixel past line 199
// is a programming error.
void pixel_cost_in_line(const FlisprSolver& solver, std::span<const std::uint8_t> line_colors, std::size_t pixel,
                        std::uint8_t color_ram, std::span<float> totals);

// For each colour, the pixels whose cheapest single allowed colour it is (costs in the floats'
// total order, the lower colour on a tie); with one allowed colour every pixel counts for it.
std::array<std::uint64_t, 16> count_nearest_allowed(const FlisprSolver& solver);

// Each strip cell's cost in its band's colour (the fixed one, else the allowed colour the band's
// cells cost least in), and every strip cell's 16 single-colour costs; from the 136 pair costs of
// each of the 1,200 strip cells.
struct Sprite0BandCosts {
    std::vector<float> current;
    std::vector<std::array<float, 16>> costs;
};
Sprite0BandCosts sprite0_band_costs(const FlisprSolver& solver, std::span<const float> strip_costs);

}  // namespace kelvorin::core

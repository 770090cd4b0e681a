// Targets and hand-made solver contexts for the bitmap + sprites solvers' tests: pictures of palette
// colours, and Koala contexts worked out from a target as the solver works them out.
#pragma once

#include "core/catalogue/catalogue.hpp"
#include "core/cells/pairs.hpp"
#include "core/cells/solve.hpp"
#include "core/color/palette.hpp"
#include "core/color/to_lab.hpp"
#include "core/koalaspr/koala.hpp"
#include "core/koalaspr/koala_cells.hpp"

#include <cstdint>
#include <functional>

namespace kelvorin::core::testing {

inline const PaletteColors& palette_bytes() { return BUILTIN_PALETTES[0].rgb; }
inline const LabPalette& lab_palette() {
    static const LabPalette lab = palette_to_lab(palette_bytes());
    return lab;
}
inline Rgb palette_color(std::uint8_t c) { return palette_rgb(palette_bytes(), c); }

// A w x h target whose pixel (x, y) is `at(x, y)`.
inline RgbImage target_of(std::size_t w, std::size_t h, const std::function<Rgb(std::size_t, std::size_t)>& at) {
    RgbImage out(w, h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) out.at(x, y) = at(x, y);
    return out;
}

// The canvas of `format` in one palette colour.
inline RgbImage flat_target(Format format, std::uint8_t color) {
    const CanvasGeometry canvas = canvas_geometry(format);
    return target_of(canvas.w, canvas.h, [=](std::size_t, std::size_t) { return palette_color(color); });
}

inline Pin pin_at(std::int32_t x, std::int32_t y, PinKind kind = PinKind::automatic, OptionalColor own = std::nullopt) {
    Pin p;
    p.x = x;
    p.y = y;
    p.kind = kind;
    p.own = own;
    return p;
}

inline ColorMask colors_mask(std::initializer_list<std::uint8_t> colors) {
    ColorMask m = 0;
    for (const std::uint8_t c : colors) m = static_cast<ColorMask>(m | 1u << c);
    return m;
}

// The Koala solver's context of a target on `canvas`, with `start` as the cells' masks (a cell
// each) and `fixed` as the fixed colours.
inline KoalaSolveContext koala_context(const RgbImage& target, const CanvasGeometry& canvas,
                                       std::vector<ColorMask> start, std::vector<std::uint8_t> fixed,
                                       SharedColors shared, const Dither& dither = Dither{.method = DitherMethod::none}) {
    KoalaSolveContext c;
    c.geometry = canvas;
    c.options.blend = 0.0f;
    c.dither = dither;
    c.palette = lab_palette();
    c.wide_target = target.halve_width();
    c.fixed = std::move(fixed);
    c.free_count = 3;
    c.shared = shared;
    c.start_masks = std::move(start);
    const std::vector<Lab> lab = to_lab(target);
    c.distances = distances_to_palette(lab, c.palette, c.allowed);
    const MixPlan plan = drawn_mix_plan(c.palette, dither, dither.method, 1, 1);
    c.pair_costs = compute_cell_pair_costs(to_lab(c.wide_target), canvas.w / 2, canvas.h, c.palette, KOALA_CELL_W,
                                           KOALA_CELL_H, plan, dither.spread);
    block_disallowed_pairs(c.pair_costs, c.allowed);
    std::tie(c.split, c.split_errors) = measure_split_pixels(lab, canvas.w, canvas.h);
    return c;
}

}  // namespace kelvorin::core::testing

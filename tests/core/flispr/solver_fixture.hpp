// A solver context for the tests of the FLI + sprites solver's pieces: it owns what the context
// only views (the target, its Lab pixels and the pair costs), and the tests change its settings.
// Beside it the settings of a whole hiresfli solve of a photo.
#pragma once

#include "core/color/to_lab.hpp"
#include "core/flispr/solve.hpp"
#include "core/flispr/solver.hpp"
#include "tests/core/cells/photo.hpp"

#include <cstddef>
#include <vector>

namespace kelvorin::core::testing {

struct SolverInputs {
    FlisprKind kind = FlisprKind::hires;
    RgbImage target;
    std::vector<Lab> lab;
    std::vector<float> costs;  // 136 a pixel, or empty for pieces that don't read them
    PaletteColors palette = BUILTIN_PALETTES[0].rgb;
    Dither dither;
    Fli fli;
    ColorMask allowed = ALL_COLORS;
    bool dither_on = true;
    OptionalEdges edges;

    explicit SolverInputs(FlisprKind k, RgbImage picture = {}) : kind(k), target(std::move(picture)) {
        if (target.data.empty()) target = photo_like(flispr_width(kind), FLISPR_LINES);
        lab = to_lab(target);
        dither.method = DitherMethod::none;
    }

    std::size_t width() const { return flispr_width(kind); }
    std::size_t pixels() const { return width() * FLISPR_LINES; }

    FlisprSolver solver() const {
        return {.target = target,
                .target_lab = lab,
                .pair_costs = costs,
                .width = width(),
                .pixel_width = 320 / width(),
                .pixel_height = 1,
                .edges = edges,
                .palette = palette,
                .palette_lab = palette_to_lab(palette),
                .dither = dither,
                .fli = fli,
                .allowed = allowed,
                .dither_on = dither_on,
                .best = false};
    }
};

inline const RgbImage& hires_photo() {
    static const RgbImage target = photo_like(320, FLISPR_LINES);
    return target;
}

// A hiresfli solve's settings; the input holds references, so they live beside it.
struct HiresSolve {
    Dither dither;
    Fli fli;
    ColorMask allowed = ALL_COLORS;
    unsigned level = 1;
    const RgbImage* target = &hires_photo();

    FlisprSolveInput input() const {
        return {.kind = FlisprKind::hires,
                .target = *target,
                .palette = BUILTIN_PALETTES[0].rgb,
                .allowed = allowed,
                .dither = dither,
                .fli = fli,
                .background = std::nullopt,
                .line_backgrounds = {},
                .edges = std::nullopt,
                .level = level};
    }
};

}  // namespace kelvorin::core::testing

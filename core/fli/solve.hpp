// The FLI cell solver: a target picture of AFLI (296 x 200) or multicolour FLI (148 x 200 wide
// pixels) turned into colours the format can show, with the multicolour picture's background.
//
// Hires: every 8 x 1 cell of every line takes its best colour pair; lines 196-199 share one line's
// colours, so their cells are 8 x 4. Multicolour: each 4 x 8 block takes a colour-RAM colour and a
// screen pair a line beside that line's background, for each background tried. Then the target is
// dithered with every pixel limited to the colours its cell can show, and at Best quality refined
// cell by cell against the perceptual error. An ordered method is tried against none, which keeps
// the cells the better one chose; the picture is always dithered with the settings' own method.
#pragma once

#include "core/color/palette.hpp"
#include "core/color/quantize.hpp"
#include "core/dither/pixel_lists.hpp"
#include "core/image.hpp"
#include "core/settings/fields.hpp"
#include "core/settings/tone_dither.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kelvorin::core {

// What the solver is given.
struct FliSolveInput {
    bool mc = false;
    const RgbImage& target;  // 148 x 200 or 296 x 200
    const PaletteColors& palette;
    ColorMask allowed = ALL_COLORS;  // 0 allows every colour
    const Dither& dither;
    OptionalColor background;                         // fixed by the settings; used when allowed
    std::span<const OptionalColor> line_backgrounds;  // the settings' own, one a line, or empty
    OptionalEdges edges;                              // pixels the dither leaves undithered
    bool refine = false;                              // Best quality
};

struct FliSolution {
    IndexImage pixels;
    OptionalColor background;  // multicolour only
    // The multicolour backgrounds whose 925 blocks were solved, in the order tried.
    std::vector<std::uint8_t> backgrounds_tried;
};

FliSolution solve_fli_cells(const FliSolveInput& input);

// What the solver's steps share: the input, the target and the palette in Lab, and the colours
// allowed (every colour when the input allows none).
struct FliContext {
    const FliSolveInput& input;
    std::vector<Lab> target_lab;
    LabPalette palette_lab;
    ColorMask allowed;

    explicit FliContext(const FliSolveInput& input);
    std::size_t pixel_width() const { return input.mc ? 2 : 1; }
};

// Hires: the best `keep` colour pairs of every cell under the kind's mix plan, best first: the 37
// cells of each of lines 0-195, then the 37 cells of 8 x 4 of lines 196-199.
std::vector<std::vector<ColorPair>> rank_fli_hires_pairs(const FliContext& context, DitherMethod kind,
                                                         std::size_t keep);

// Each hires pixel's colours: the first pair of its cell.
std::vector<ColorMask> fli_pair_sets(std::span<const std::vector<ColorPair>> pairs);

// The cells chosen under one candidate method's mix plan, then rendered.
FliSolution solve_fli_kind(const FliContext& context, DitherMethod kind, bool refine);

// Changes a rendering and its colour sets (one a pixel) in place.
using FliRefinement = std::function<void(IndexImage& pixels, std::vector<ColorMask>& sets)>;

// The target dithered under `sets` with the settings' method and the pixel shape (B), and without
// the shape (A) unless the method diffuses error with a pattern or is hand-shaded; a refinement,
// when given, works on B; A replaces B only when it scores strictly lower.
IndexImage render_with_cell_colors(const FliContext& context, std::vector<ColorMask>& sets,
                                   const FliRefinement& refinement);

}  // namespace kelvorin::core

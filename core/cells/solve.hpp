// Cell colour solving: which colours each cell of a bitmap may use, decided before any dithering
// from summed per-pixel pair costs.
//
// A set of colours costs, for each pixel, the cheapest pair that can be formed from the set, summed
// over the cell. Two-colour cells rank their best pairs; shared-background cells first choose the
// background (or per-line backgrounds), then each cell's own colours beside it. Every answer is a
// `ColorMask` a cell, with a short list of alternatives for the refinement.
#pragma once

#include "core/catalogue/catalogue.hpp"
#include "core/cells/pairs.hpp"
#include "core/color/palette.hpp"
#include "core/color/quantize.hpp"
#include "core/settings/settings.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kelvorin::core {

struct PairChoice {
    std::size_t pair = 0;  // into ColorPairTable
    std::uint8_t a = 0;
    std::uint8_t b = 0;
};

struct ScoredMask {
    float error = 0;
    ColorMask mask = 0;
    friend bool operator==(const ScoredMask&, const ScoredMask&) = default;
};

// One background tried for a whole picture: its total and each cell's colours (background and
// reserved colour included).
struct BackgroundTrial {
    float error = 0;
    std::uint8_t background = 0;
    std::vector<ColorMask> masks;
};

// The same with per-line backgrounds: each cell's best masks, which hold the reserved colour but not
// the line backgrounds.
struct BackgroundTrialWithLines {
    float error = 0;
    std::uint8_t background = 0;
    std::vector<std::vector<ColorMask>> lists;
};

// A cell lent colours beside the one it would be drawn in alone (core/cells/texture.hpp).
struct TexturedCell {
    std::uint8_t flat = 0;  // the colour it would be drawn in
    ColorMask mask = 0;     // that colour and the lent ones
};

struct CellSolution {
    std::vector<ColorMask> masks;                   // one a cell, row-major; refinement changes them
    std::vector<std::vector<ColorMask>> candidates;  // each cell's best sets, best first
    std::optional<std::vector<std::uint8_t>> lines;  // the background of each raster line
    std::size_t cell_w = 0;
    std::size_t cell_h = 0;
    std::optional<std::uint8_t> background;

    // The cells' colours under the background a fast conversion would choose, when that differs
    // from `background`: refining starts from the cheapest background by the pair costs, which can
    // look worse than the fast picture, and the refined picture is judged against it.
    struct FastStart {
        std::vector<ColorMask> masks;
        std::uint8_t background = 0;
    };
    std::optional<FastStart> fast;
    // Empty, or one entry a cell: the cells drawn by their source's lightness.
    std::vector<std::optional<TexturedCell>> textured;
};

// How many backgrounds, the most common colours first, a fast conversion tries.
inline constexpr std::size_t FAST_BACKGROUNDS = 4;

// The caller's line colours of a background: one colour per raster line.
using LineColorsOf = std::function<std::vector<std::uint8_t>(std::uint8_t background)>;

// What the cell solver takes of the settings beside the format's cell rule.
struct CellOptions {
    Dither dither;             // the mix plan of every candidate kind follows it
    OptionalColor background;  // fixed for the whole picture; absent lets the solver choose
    OptionalColor reserve;     // a further colour every cell holds; absent is off
    // The backgrounds single lines set, one entry a line; empty when the format takes none.
    std::vector<OptionalColor> line_bg;
    // Every line's background under a picture background; called only when a line sets its own.
    LineColorsOf lines;

    // The options of effective settings.
    static CellOptions of(const Settings& settings);
};

// The best `keep` (0 counts as 1) sets of `pick` colours from `candidates` beside the `fixed` ones,
// each pixel also allowed its `extra` colour; best first, ties in the order the combinations are
// enumerated (lexicographic in candidate positions). Then a picked colour that lowers no pixel's
// cost is left out of its set's mask (the slot repeats a colour the set holds), and sets that are
// then the same are given once, so fewer than `keep` may come back. The extra colours are never in
// a mask.
std::vector<ScoredMask> search_shared_colors(std::span<const float> costs, std::span<const std::uint8_t> fixed,
                                             std::optional<std::span<const std::uint8_t>> extra,
                                             std::span<const std::uint8_t> candidates, std::size_t pick,
                                             std::size_t keep);

ScoredMask pick_shared_colors(std::span<const float> costs, std::span<const std::uint8_t> fixed,
                              std::span<const std::uint8_t> candidates, std::size_t pick);

// Per cell slice of `pixels_per_cell` × 136 costs: the best `own` colours from `allowed` beside
// `shared` (already removed from `allowed`); the masks include the shared colours.
std::pair<std::vector<ColorMask>, std::vector<float>> solve_cells_with_shared(std::span<const float> costs,
                                                                              std::size_t pixels_per_cell,
                                                                              std::size_t own,
                                                                              std::span<const std::uint8_t> shared,
                                                                              ColorMask allowed);

std::vector<std::vector<ColorMask>> rank_cells_with_shared(std::span<const float> costs, std::size_t pixels_per_cell,
                                                           std::size_t own, std::span<const std::uint8_t> shared,
                                                           ColorMask allowed, std::size_t keep);

// The allowed colours by how many pixels they are nearest to, most first (ties ascending); the
// first max(n, 1).
std::vector<std::uint8_t> list_background_candidates(std::span<const Lab> pixels, const LabPalette& palette,
                                                     ColorMask allowed, std::size_t n);

std::vector<BackgroundTrial> rank_backgrounds(std::span<const float> costs, std::size_t pixels_per_cell,
                                              std::size_t own, std::optional<std::uint8_t> reserve,
                                              ColorMask allowed, std::span<const std::uint8_t> candidates);

std::pair<std::uint8_t, std::vector<ColorMask>> choose_background(std::span<const float> costs,
                                                                  std::size_t pixels_per_cell, std::size_t own,
                                                                  std::optional<std::uint8_t> reserve,
                                                                  ColorMask allowed,
                                                                  std::span<const std::uint8_t> candidates);

std::vector<BackgroundTrialWithLines> rank_backgrounds_with_lines(std::span<const float> costs, std::size_t cw,
                                                                  std::size_t ch, std::size_t cells_across,
                                                                  std::size_t own, std::optional<std::uint8_t> reserve,
                                                                  ColorMask allowed,
                                                                  std::span<const std::uint8_t> candidates,
                                                                  const LineColorsOf& line_colors, std::size_t keep);

// The n best pairs (0 counts as 1) of every whole cw x ch cell, best first; (0, 0) for a cell that
// holds none.
std::vector<std::vector<ColorPair>> rank_cell_pairs(std::span<const Lab> pixels, std::size_t width, std::size_t height,
                                                    const LabPalette& palette, ColorMask allowed, const MixPlan& plan,
                                                    float w, std::size_t cw, std::size_t ch, std::size_t n);
// As rank_cell_pairs, for the cells of cell rows [first_row, end_row) only, in cell order; a picture
// solved a band of cell rows at a time ranks each cell as it would whole.
std::vector<std::vector<ColorPair>> rank_cell_pairs_in_rows(std::span<const Lab> pixels, std::size_t width,
                                                            std::size_t height, const LabPalette& palette,
                                                            ColorMask allowed, const MixPlan& plan, float w,
                                                            std::size_t cw, std::size_t ch, std::size_t n,
                                                            std::size_t first_row, std::size_t end_row);

std::vector<ColorMask> expand_cell_masks(std::span<const ColorMask> cell_masks, std::size_t width, std::size_t height,
                                         std::size_t cw, std::size_t ch);
// As expand_cell_masks, each pixel also allowing its raster line's colour when lines are given.
std::vector<ColorMask> expand_cell_masks_with_lines(std::span<const ColorMask> cell_masks, std::size_t width,
                                                    std::size_t height, std::size_t cw, std::size_t ch,
                                                    const std::optional<std::vector<std::uint8_t>>& lines);

// The cell solution of one candidate dither kind; none for formats without cells or with a solver
// of their own. Keep is 32 when the result will be refined.
std::optional<CellSolution> solve_cells(std::span<const Lab> pixels, std::size_t width, std::size_t height,
                                        const LabPalette& palette, const CellRule& cells, const CellOptions& options,
                                        ColorMask allowed, DitherMethod kind, std::size_t pixel_width,
                                        std::size_t pixel_height, std::size_t keep);

// The cells of a format whose cells each hold colours of their own (no choice made for the whole
// picture), solved a band of cell rows at a time: each band's masks and candidates, in cell order,
// as solve_cells gives them for the whole picture.
class FreeCells {
public:
    FreeCells(std::span<const Lab> pixels, std::size_t width, std::size_t height, const LabPalette& palette,
              const CellRule& cells, const CellOptions& options, ColorMask allowed, DitherMethod kind,
              std::size_t pixel_width, std::size_t pixel_height, std::size_t keep);
    CellSolution solve_rows(std::size_t first_row, std::size_t end_row) const;

private:
    std::span<const Lab> pixels_;
    std::size_t width_, height_;
    const LabPalette& palette_;
    std::size_t cw_, ch_;
    ColorMask allowed_;
    MixPlan plan_;
    float spread_;
    std::size_t keep_;
};

// The dither kinds a conversion tries: the configured method, then none after an ordered one.
std::vector<DitherMethod> candidate_dither_kinds(DitherMethod method);

// A kind's pairs costed as its dither draws them: a segment plan in linear light, a hand plan's
// gain threshold 6 / strength (none at a strength of 0 or less).
MixPlan drawn_mix_plan(const LabPalette& palette, const Dither& dither, DitherMethod kind, std::size_t pixel_width,
                       std::size_t pixel_height);

// The plan solve_cells measures a candidate kind with.
MixPlan cell_mix_plan(const LabPalette& palette, const Dither& dither, DitherMethod kind, std::size_t pixel_width,
                      std::size_t pixel_height);

}  // namespace kelvorin::core

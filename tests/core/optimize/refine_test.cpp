/*
 * Checks two refiners that lower a dithered picture's blurred error by swapping cells' colour
 * masks for other candidates, one of them for error diffusion. Solved supplies the start: a solved
 * picture, its candidates and its dithered pixels. A refiner changes the rendering and the choices
 * in place, within a limit of passes, and returns the final mean error. The tests then rebuild the
 * picture from the returned masks and measure it afresh, so pixels, masks and error have to stay
 * in step, and a run with one worker has to give the same result as one with many.
 */
#include "core/optimize/refine.hpp"

#include "core/dither/edges.hpp"
#include "core/optimize/refine_diffused.hpp"
#include "core/parallel.hpp"
#include "tests/core/cells/photo.hpp"
#include "core/color/to_lab.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

const PaletteColors& palette() { return BUILTIN_PALETTES[0].rgb; }
// The distance the refiners' model takes.
constexpr auto CIE94 = PerceptualModel::Distance::cie94;
const LabPalette& palette_lab() { return test_palette_lab(); }

// A solved and dithered koala picture, ready to refine.
struct Solved {
    RgbImage target;
    Settings settings;
    // Holds a colour mask for each cell, the candidates it may be swapped with, and the line
    // backgrounds if there are any.
    CellSolution choices;
    IndexImage rendering;

    // The default size makes 20 x 8 = 160 cells of 4 x 8 pixels. The sizes used below are whole
    // numbers of cells too.
    explicit Solved(DitherMethod method, std::size_t w = 80, std::size_t h = 64, bool with_lines = false)
        : target(photo_like(w, h, 21)) {
        settings.format = Format::koala;
        settings.dither.method = method;
        // Koala's canvas is 160 x 200 whatever the test picture's size: the line list has 200 entries.
        if (with_lines) {
            settings.lines.bg.assign(200, std::nullopt);
            for (std::size_t y = 0; y < h; y += 5) settings.lines.bg[y] = static_cast<std::uint8_t>(y % 16);
        }
        settings = settings.effective();

        std::vector<Lab> lab = to_lab(target);
        choices = *solve_cells(lab, w, h, palette_lab(), CellRule{CellRule::Kind::background, 4, 8, 3},
                               CellOptions::of(settings), 0xFFFF, method, 2, 1, 32);
        // The solution has one mask a cell but the dither works by pixel, so the masks are spread
        // over their cells with the line backgrounds worked in.
        const auto masks = expand_cell_masks_with_lines(choices.masks, w, h, 4, 8, choices.lines);
        rendering = IndexImage(dither_picture(target, palette_lab(), settings.dither, std::span<const ColorMask>(masks),
                                              std::nullopt, 2, 1),
                               w, h);
    }
};

TEST(OptimizeCells, PhasesOfThePixelShapes) {
    // 2 x 1 pixels in 4 x 8 cells: ⌈(4 + 10) / 4⌉ = 4 across and ⌈(8 + 18) / 8⌉ = 4 down.
    const RgbImage target = photo_like(16, 16);
    const PerceptualModel wide(target, IndexImage(16, 16, 0), palette(), 2, 1);
    // Adding one less than the divisor rounds the division up: (4 + 10 + 3) / 4 = 4. Cells four
    // apart begin 16 pixels apart, more than the 14 a changed cell's blur window spans, so their
    // windows do not meet; down the picture it is 32 against 26.
    EXPECT_EQ((4 + 2 * wide.radius_x + 3) / 4, 4u);
    EXPECT_EQ((8 + 2 * wide.radius_y + 7) / 8, 4u);
}

TEST(RefineCells, NeverRaisesTheErrorAndStopsWithinItsPasses) {
    for (const DitherMethod method : {DitherMethod::pair2, DitherMethod::bayer4, DitherMethod::none}) {
        Solved solved(method);
        const float before = PerceptualModel(solved.target, solved.rendering, palette(), 2, 1, CIE94).mean_error();
        const DitherContext context(solved.settings.dither, palette_lab(), 2, 1);

        // The passes by hand: each applies changes, and their count is within the limit.
        IndexImage manual = solved.rendering;
        CellSolution manual_choices = solved.choices;
        {
            const std::vector<Lab> lab = to_lab(solved.target);
            // The model, the check and the renderer start from the same unrefined state. From then
            // on optimize_cells has to carry the rendering, the choices, the model and the check
            // forward together.
            PerceptualModel model(solved.target, manual, palette(), 2, 1, CIE94);
            SeenCheck check(solved.target, manual, palette());
            const DitheredCellRenderer renderer(solved.target, lab, context, palette_lab(), manual_choices, std::nullopt);
            float last = model.mean_error();
            double last_seen = check.mean_error();
            // The limit of 3 is the one refine_cells gets below; with another limit the two
            // pictures could differ.
            for (std::size_t pass = 0; pass < 3; ++pass) {
                const std::size_t changed = optimize_cells(model, manual, manual_choices, renderer, &check);
                // A pass may leave either measure where it was but not raise it; the small
                // allowances are for rounding.
                EXPECT_LE(model.mean_error(), last + 1e-4f);
                EXPECT_LE(check.mean_error(), last_seen + 1e-6);
                // The check follows the changes: it is what a fresh one says of the picture.
                EXPECT_NEAR(check.mean_error(), seen_error(solved.target, manual, palette()), 1e-5);
                last = model.mean_error();
                last_seen = check.mean_error();
                // A pass without changes leaves the picture as it found it, so there is no point
                // in starting another from the same state.
                if (changed == 0) break;
            }
        }

        IndexImage refined = solved.rendering;
        CellSolution choices = solved.choices;
        const float after = refine_cells(solved.target, refined, choices, context, palette(), palette_lab(), 2, 1,
                                         std::nullopt, 3);
        EXPECT_LE(after, before) << method.name();
        EXPECT_NEAR(after, PerceptualModel(solved.target, refined, palette(), 2, 1, CIE94).mean_error(), 1e-3);
        EXPECT_LE(seen_error(solved.target, refined, palette()), seen_error(solved.target, solved.rendering, palette()));
        EXPECT_EQ(refined, manual) << method.name();
        EXPECT_EQ(choices.masks, manual_choices.masks);
        // Every changed cell took one of its own candidates.
        for (std::size_t c = 0; c < choices.masks.size(); ++c)
            EXPECT_NE(std::find(choices.candidates[c].begin(), choices.candidates[c].end(), choices.masks[c]),
                      choices.candidates[c].end());
        // The refined pixels are what the dither gives under the refined masks.
        const auto masks = expand_cell_masks_with_lines(choices.masks, 80, 64, 4, 8, choices.lines);
        EXPECT_EQ(refined.data, dither_picture(solved.target, palette_lab(), solved.settings.dither,
                                               std::span<const ColorMask>(masks), std::nullopt, 2, 1));
    }
}

TEST(RefineCells, NoPassesOrNoAlternativesChangeNothing) {
    Solved solved(DitherMethod::pair2, 32, 32);
    const DitherContext context(solved.settings.dither, palette_lab(), 2, 1);
    IndexImage refined = solved.rendering;
    CellSolution choices = solved.choices;
    // The cells still have alternatives here, so it is the limit of 0 alone that has to hold the
    // picture still.
    refine_cells(solved.target, refined, choices, context, palette(), palette_lab(), 2, 1, std::nullopt, 0);
    EXPECT_EQ(refined, solved.rendering);
    // Each cell keeps its present mask as its sole candidate, so three passes are allowed but have
    // nothing to swap in.
    for (std::size_t c = 0; c < choices.candidates.size(); ++c) choices.candidates[c] = {choices.masks[c]};
    refine_cells(solved.target, refined, choices, context, palette(), palette_lab(), 2, 1, std::nullopt, 3);
    EXPECT_EQ(refined, solved.rendering);
}

TEST(RefineCells, SameBytesWithOneWorkerAndMany) {
    Solved solved(DitherMethod::pair2, 160, 96);
    const DitherContext context(solved.settings.dither, palette_lab(), 2, 1);
    IndexImage many = solved.rendering, one = solved.rendering;
    CellSolution many_choices = solved.choices, one_choices = solved.choices;
    const float e_many =
        refine_cells(solved.target, many, many_choices, context, palette(), palette_lab(), 2, 1, std::nullopt, 3);
    float e_one = 0;
    {
        // The cap lasts as long as this object, so the braces confine it to the run with one
        // worker.
        const ThreadCap cap(1);
        e_one = refine_cells(solved.target, one, one_choices, context, palette(), palette_lab(), 2, 1, std::nullopt, 3);
    }
    EXPECT_EQ(one, many);
    EXPECT_EQ(one_choices.masks, many_choices.masks);
    // The errors are equal exactly, not nearly, so the sum must not depend on how the work is
    // shared out.
    EXPECT_EQ(e_one, e_many);
    EXPECT_NE(many, solved.rendering);  // the refinement did something
}

TEST(RefineCellsDiffused, NeverAboveTheFirstDiffusionAndSameWithOneWorker) {
    for (const DitherMethod method : {DitherMethod::floyd, DitherMethod::atkinson}) {
        Solved solved(method, 96, 64);
        const DiffusionSetup setup = make_diffusion_setup(solved.target, solved.settings.dither, palette_lab(), 2, 1);
        // The bound is a full diffusion of the starting masks, made with the same setup as the
        // final comparison.
        const DiffusionOutput first = rediffuse_picture(solved.target, solved.choices, setup, std::nullopt);
        const float start =
            PerceptualModel(solved.target, IndexImage(first.indices, 96, 64), palette(), 2, 1, CIE94).mean_error();

        IndexImage many = solved.rendering, one = solved.rendering;
        CellSolution many_choices = solved.choices, one_choices = solved.choices;
        // Diffusion passes a pixel's error on to later ones, so a new mask in one cell can change
        // pixels in others. That is why the result is compared with a diffusion of the whole
        // picture.
        const float e_many = refine_cells_diffused(solved.target, many, many_choices, solved.settings.dither, palette(),
                                                   palette_lab(), 2, 1, std::nullopt, 3);
        float e_one = 0;
        {
            const ThreadCap cap(1);
            e_one = refine_cells_diffused(solved.target, one, one_choices, solved.settings.dither, palette(),
                                          palette_lab(), 2, 1, std::nullopt, 3);
        }
        EXPECT_LE(e_many, start) << method.name();
        EXPECT_EQ(one, many);
        EXPECT_EQ(e_one, e_many);
        // The rendering is the full diffusion of the masks it returns.
        EXPECT_EQ(many.data, rediffuse_picture(solved.target, many_choices, setup, std::nullopt).indices);
        EXPECT_NEAR(e_many, PerceptualModel(solved.target, many, palette(), 2, 1, CIE94).mean_error(), 1e-3);
        // Nor does the standard measure rise above the first diffusion's.
        EXPECT_LE(seen_error(solved.target, many, palette()),
                  seen_error(solved.target, IndexImage(first.indices, 96, 64), palette()));
    }
}

TEST(RefineCells, LineBackgroundsAndEdgesStayWhatTheDitherGives) {
    Solved solved(DitherMethod::pair2, 80, 64, true);
    ASSERT_TRUE(solved.choices.lines);
    const auto edges = build_edge_mask(solved.target, 0.8f, 1);
    ASSERT_TRUE(edges);
    // The span only refers to the data in edges, which therefore has to outlive it.
    const OptionalEdges edge_span = std::span<const std::uint8_t>(*edges);
    auto masks = expand_cell_masks_with_lines(solved.choices.masks, 80, 64, 4, 8, solved.choices.lines);
    // Dithered again because solved.rendering was made without edges, so its error would be the
    // wrong one to start from.
    IndexImage rendering(dither_picture(solved.target, palette_lab(), solved.settings.dither,
                                        std::span<const ColorMask>(masks), edge_span, 2, 1),
                         80, 64);
    const float before = PerceptualModel(solved.target, rendering, palette(), 2, 1, CIE94).mean_error();
    const DitherContext context(solved.settings.dither, palette_lab(), 2, 1);
    CellSolution choices = solved.choices;
    const float after =
        refine_cells(solved.target, rendering, choices, context, palette(), palette_lab(), 2, 1, edge_span, 3);
    EXPECT_LE(after, before);
    // The refiner may have replaced masks, so the pixel masks are expanded anew before the
    // comparison.
    masks = expand_cell_masks_with_lines(choices.masks, 80, 64, 4, 8, choices.lines);
    EXPECT_EQ(rendering.data, dither_picture(solved.target, palette_lab(), solved.settings.dither,
                                             std::span<const ColorMask>(masks), edge_span, 2, 1));

    // The same size gives the same target picture, so the edges found above fit this one too.
    Solved diffused(DitherMethod::floyd, 80, 64, true);
    IndexImage out = diffused.rendering;
    CellSolution diffused_choices = diffused.choices;
    const DiffusionSetup setup = make_diffusion_setup(diffused.target, diffused.settings.dither, palette_lab(), 2, 1);
    // The rendering in out was made without edges, so the bound comes from a fresh diffusion that
    // has them.
    const float start = PerceptualModel(diffused.target,
                                        IndexImage(rediffuse_picture(diffused.target, diffused.choices, setup, edge_span).indices, 80, 64),
                                        palette(), 2, 1, CIE94)
                            .mean_error();
    EXPECT_LE(refine_cells_diffused(diffused.target, out, diffused_choices, diffused.settings.dither, palette(),
                                    palette_lab(), 2, 1, edge_span, 3),
              start);
    EXPECT_EQ(out.data, rediffuse_picture(diffused.target, diffused_choices, setup, edge_span).indices);
}

TEST(DiffusedCellRenderer, CurrentMaskReproducesTheFullDiffusionOfACellWithoutIncomingChange) {
    Solved solved(DitherMethod::floyd, 32, 16);
    const DiffusionSetup setup = make_diffusion_setup(solved.target, solved.settings.dither, palette_lab(), 2, 1);
    // This one diffusion gives the renderer its working state and the test its expected indices.
    const DiffusionOutput full = rediffuse_picture(solved.target, solved.choices, setup, std::nullopt);
    const std::vector<Lab> lab = to_lab(solved.target);
    std::vector<WorkColor> linear;
    for (const Rgb& c : solved.target.data) linear.push_back(to_linear(c));
    const DiffusedCellRenderer renderer(setup, full.work, solved.choices.masks, lab, linear, std::nullopt, 32,
                                        solved.choices);
    // Under its own mask a cell spreads no difference, so it shows what the full diffusion chose.
    std::vector<std::uint8_t> out(32);
    for (std::size_t n = 0; n < solved.choices.masks.size(); ++n) {
        // A row holds 32 / 4 = 8 cells. Cell 11 is in column 3 of row 1, so its first pixel is
        // compared with index 8 * 32 + 12 = 268.
        const std::size_t column = n % 8, row = n / 8;
        renderer.render_cell(column, row, solved.choices.masks[n], out);
        for (std::size_t j = 0; j < 8; ++j)
            for (std::size_t i = 0; i < 4; ++i)
                ASSERT_EQ(out[j * 4 + i], full.indices[(row * 8 + j) * 32 + column * 4 + i]) << n;
    }
}

}  // namespace
}  // namespace kelvorin::core

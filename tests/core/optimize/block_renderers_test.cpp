/*
 * Draws single blocks of a picture under candidate masks and compares them with the dither of the
 * whole picture. The plain renderer is held against dither_picture, the diffused one against the
 * indices of the diffusion whose working colours it walks over. For both, every_block draws cell
 * after cell and lays the results into one full plane, so a single comparison covers the picture.
 * The small Strip then follows how a change of error travels inside a block, and blocks that leave
 * the picture must end in Panic.
 */
#include "core/optimize/block_renderers.hpp"

#include "core/color/to_lab.hpp"
#include "core/dither/edges.hpp"
#include "tests/core/cells/photo.hpp"
#include "tests/core/optimize/fli_cells.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core::cell_solver {
namespace {

const LabPalette& palette_lab() { return test_palette_lab(); }

Dither dither_of(DitherMethod method, DitherPattern pattern = DitherPattern::off) {
    Dither dither;
    dither.method = method;
    dither.pattern = pattern;
    return dither;
}

// The picture's own blocks under their current masks, cell after cell.
template <class Render>
std::vector<std::uint8_t> every_block(const std::vector<SolverCell>& cells, std::size_t size, Render&& render) {
    // 255 is no palette index, so a pixel that no cell covers, or that the renderer leaves
    // unwritten, makes the comparison with the whole picture fail.
    std::vector<std::uint8_t> out(size, 255), block;
    for (const SolverCell& cell : cells) {
        block.assign(cell.w * cell.h, 255);
        render(cell, block);
        // Both planes are row-major, the block cell.w wide and the picture 148. For a cell at (4,
        // 8) that is 4 wide, k = 6 is row 1, column 2 of the block and lands at (8 + 1) * 148 + 4
        // + 2 = 1338.
        for (std::size_t k = 0; k < block.size(); ++k) out[(cell.y0 + k / cell.w) * 148 + cell.x0 + k % cell.w] = block[k];
    }
    return out;
}

// The Lab picture and the edge mask are computed from target, so target has to stay the first
// member: members are initialised in the order of their declaration.
struct Fli {
    RgbImage target = photo_like(148, 200, 11);
    std::vector<Lab> lab = to_lab(target);
    std::optional<std::vector<std::uint8_t>> edges = build_edge_mask(target, 0.8f, 1);
};

TEST(RenderBlockPlain, EveryBlockShowsWhatTheWholePictureDitherGives) {
    const Fli fli;
    ASSERT_TRUE(fli.edges);
    for (const DitherMethod method : {DitherMethod::none, DitherMethod::bayer4, DitherMethod::blue, DitherMethod::pair2}) {
        const Dither dither = dither_of(method);
        const FliCells cells = fli_cells(fli.target, palette_lab(), dither);
        const DitherContext context(dither, palette_lab(), 2, 1);
        for (const bool with_edges : {false, true}) {
            const OptionalEdges edges =
                with_edges ? OptionalEdges(std::span<const std::uint8_t>(*fli.edges)) : std::nullopt;
            const PlainBlockContext plain{context, fli.target, fli.lab, palette_lab(), edges};
            const auto blocks = every_block(cells.lines, 148 * 200, [&](const SolverCell& cell, auto& out) {
                // The picture is dithered under cells.masks and the block under the cell's
                // candidate 0. The two can agree because that candidate holds what the mask plane
                // holds there.
                render_block_plain(plain, {cell.x0, cell.y0, cell.w, cell.h}, cell.candidates[0], out);
            });
            EXPECT_EQ(blocks, dither_picture(fli.target, palette_lab(), dither, std::span<const ColorMask>(cells.masks),
                                             edges, 2, 1))
                << method.name() << with_edges;
            // A one-pixel block is that pixel's own colour, under any of its masks.
            const SolverCell& cell = cells.lines[500];
            for (const auto& masks : cell.candidates) {
                std::array<std::uint8_t, 1> one{};
                // The pixel lies two to the right of the cell's corner, in its first row, so its
                // mask is entry 2 of the row-major candidate. The same offset has to be used for
                // the picture, the block and the mask.
                const std::size_t p = cell.y0 * 148 + cell.x0 + 2;
                render_block_plain(plain, {cell.x0 + 2, cell.y0, 1, 1}, std::span(masks).subspan(2, 1), one);
                EXPECT_EQ(one[0], context.pixel_color(fli.target.data[p], fli.lab[p], cell.x0 + 2, cell.y0, masks[2],
                                                      edges && (*edges)[p] != 0, palette_lab()));
            }
        }
    }
}

TEST(RenderBlockPlain, ABlockOutsideThePictureStops) {
    const Fli fli;
    const DitherContext context(dither_of(DitherMethod::none), palette_lab(), 2, 1);
    const PlainBlockContext plain{context, fli.target, fli.lab, palette_lab(), std::nullopt};
    std::vector<std::uint8_t> out(8);
    const std::vector<ColorMask> masks(8, ALL_COLORS);
    // 144 + 4 = 148 and 196 + 2 = 198, so the block touches the right edge and must still be
    // drawn.
    render_block_plain(plain, {144, 196, 4, 2}, masks, out);  // the last pixels of the picture
    // 145 + 4 = 149 goes one column past the width of 148.
    EXPECT_THROW(render_block_plain(plain, {145, 196, 4, 2}, masks, out), Panic);
    // 199 + 2 = 201 goes one row past the height of 200.
    EXPECT_THROW(render_block_plain(plain, {144, 199, 4, 2}, masks, out), Panic);
    // A block of 4 x 2 needs eight masks; seven have to be refused, not read past.
    EXPECT_THROW(render_block_plain(plain, {0, 0, 4, 2}, std::span(masks).first(7), out), Panic);
}

// A whole diffusion of the target under the mask plane, and the walk over it.
struct Diffused {
    // The order of the members matters: output is diffused with the kernel in setup, and walk is
    // put together from setup, output and linear, so it has to come last.
    DiffusionSetup setup;
    DiffusionOutput output;
    std::vector<WorkColor> linear;
    BlockWalk walk;

    Diffused(const Fli& fli, const Dither& dither, std::span<const ColorMask> masks, OptionalEdges edges)
        : setup{get_diffusion_kernel(dither, 2, 1), DiffusionPalette(palette_lab(), true),
                diffusion_prepass(fli.target, palette_lab(), masks), dither.strength, dither.serpentine},
          output(dither_error_diffusion(fli.target, palette_lab(), masks, edges, setup.kernel, setup.strength,
                                        setup.serpentine, true)),
          linear(linear_picture(fli.target)),
          walk{setup, output.work, fli.lab, linear, edges, 148, diffusion_pattern(setup.kernel)} {}
};

TEST(RenderBlockDiffused, UnderTheCurrentMasksEveryBlockShowsTheWholeDiffusion) {
    const Fli fli;
    const struct {
        DitherMethod method;
        DitherPattern pattern;
    } cases[] = {{DitherMethod::floyd, DitherPattern::off},
                 {DitherMethod::atkinson, DitherPattern::off},
                 {DitherMethod::floyd, DitherPattern::bayer4}};
    for (const auto& c : cases) {
        const Dither dither = dither_of(c.method, c.pattern);
        const FliCells cells = fli_cells(fli.target, palette_lab(), dither);
        for (const bool with_edges : {false, true}) {
            const OptionalEdges edges =
                with_edges ? OptionalEdges(std::span<const std::uint8_t>(*fli.edges)) : std::nullopt;
            const Diffused diffused(fli, dither, cells.masks, edges);
            // The two lists cut the same picture into blocks of different shape. Both must give
            // the same indices, so a block's result may not depend on where its borders fall.
            for (const auto* list : {&cells.lines, &cells.ram}) {
                const auto blocks = every_block(*list, 148 * 200, [&](const SolverCell& cell, auto& out) {
                    render_block_diffused(diffused.walk, cells.masks, {cell.x0, cell.y0, cell.w, cell.h},
                                          cell.candidates[0], out);
                });
                EXPECT_EQ(blocks, diffused.output.indices) << c.method.name() << c.pattern.name() << with_edges;
            }
        }
    }
}

// A grey strip of 8 x 2 pixels that black and white dither; a candidate that makes the first pixel
// black, where the diffusion gave it white, changes the error it spreads.
struct Strip {
    // As in Diffused, later members are built from earlier ones: work is the diffusion of target
    // under current with the kernel of setup. It is computed once and is not renewed when a test
    // changes edges or current.
    RgbImage target = RgbImage(8, 2, Rgb{128, 128, 128});
    std::vector<Lab> lab = to_lab(target);
    std::vector<ColorMask> current = std::vector<ColorMask>(16, 0b11);
    std::vector<ColorMask> candidate = [] {
        std::vector<ColorMask> out(16, 0b11);
        out[0] = 0b01;
        return out;
    }();
    std::vector<std::uint8_t> edges = std::vector<std::uint8_t>(16, 0);
    DiffusionSetup setup{build_diffusion_kernel(DitherMethod::floyd, 1, 1), DiffusionPalette(palette_lab(), true),
                         std::vector<ColorMask>(16, 0), 1.0f, false};
    std::vector<WorkColor> work = diffuse_error(target, palette_lab(), std::span<const ColorMask>(current), std::nullopt,
                                                setup.kernel, 1.0f, false, true, setup.prepass)
                                      .work;
    std::vector<WorkColor> linear = linear_picture(target);

    // The walk is built anew on each call, so edges, work or masks changed between two calls take
    // effect. The plane current describes the whole strip, while masks holds just the block's own
    // entries.
    std::vector<std::uint8_t> render(std::span<const ColorMask> masks, const PixelBlock& block = {0, 0, 8, 2}) const {
        const BlockWalk walk{setup, work, lab, linear, std::span<const std::uint8_t>(edges), 8, nullptr};
        std::vector<std::uint8_t> out(block.w * block.h);
        render_block_diffused(walk, current, block, masks, out);
        return out;
    }
};

TEST(RenderBlockDiffused, NoErrorCrossesAnEdgePixel) {
    Strip strip;
    const std::vector<std::uint8_t> before = strip.render(strip.current);
    const std::vector<std::uint8_t> changed = strip.render(strip.candidate);
    // The candidate has to change pixel 0 from white to black, or there would be no change of
    // error to follow.
    ASSERT_EQ(before[0], 1);
    ASSERT_EQ(changed[0], 0);
    // Without edges the first pixel's change of error reaches its neighbours under the kernel.
    ASSERT_TRUE(changed[1] != before[1] || changed[8] != before[8] || changed[9] != before[9]);

    strip.edges[0] = 1;  // an edge pixel hands nothing on
    std::vector<std::uint8_t> out = strip.render(strip.candidate);
    EXPECT_EQ(out[0], 0);
    // The working colours still come from the diffusion without edges. With the change of pixel 0
    // held back, the other fifteen pixels must therefore come out as they did before.
    EXPECT_EQ(std::vector(out.begin() + 1, out.end()), std::vector(before.begin() + 1, before.end()));

    strip.edges = std::vector<std::uint8_t>(16, 0);
    // Pixels 1, 8 and 9 are the right, lower and lower right neighbours of pixel 0 in a strip 8
    // wide, the ones Floyd-Steinberg gives error to; the lower left one would lie outside.
    for (const std::size_t edge : {1, 8, 9}) strip.edges[edge] = 1;  // nor takes anything in
    // The current masks are rendered again under the new edges, so that both sides of the
    // comparison differ in the candidate alone.
    const std::vector<std::uint8_t> unchanged = strip.render(strip.current);
    out = strip.render(strip.candidate);
    for (const std::size_t edge : {1, 8, 9}) EXPECT_EQ(out[edge], unchanged[edge]) << edge;
}

TEST(RenderBlockDiffused, ABlockReadsNothingOutsideItself) {
    Strip strip;
    const PixelBlock block{2, 0, 4, 2};
    // Four masks for each of the two rows: the first pixel may only be white and the last only
    // black, the six between either.
    const std::vector<ColorMask> masks = {0b10, 0b11, 0b11, 0b11, 0b11, 0b11, 0b11, 0b01};
    const std::vector<std::uint8_t> want = strip.render(masks, block);
    // Other working colours and masks around the block.
    for (std::size_t p = 0; p < 16; ++p)
        if (p % 8 < 2 || p % 8 >= 6) {
            // The block spans columns 2 to 5. Columns 0, 1, 6 and 7 get another working colour and
            // masks that share no colour with the block's, so a read across its border could show
            // in the result.
            strip.work[p] = {1, 0, 0};
            strip.current[p] = 0b1100;
        }
    EXPECT_EQ(strip.render(masks, block), want);
    // 5 + 4 = 9 passes the width of 8, and in the next call 1 + 2 = 3 passes the height of 2.
    EXPECT_THROW(strip.render(masks, {5, 0, 4, 2}), Panic);
    EXPECT_THROW(strip.render(masks, {2, 1, 4, 2}), Panic);
}

}  // namespace
}  // namespace kelvorin::core::cell_solver

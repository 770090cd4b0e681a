// The two block renderers of the shared cell solver: the colours a rectangle of pixels takes under
// one colour mask a pixel, as the picture's dither method would give them.
//
// `render_block_plain` serves the methods that decide each pixel by itself (nearest colour, ordered
// mix, pair mix); `render_block_diffused` the error-diffusion methods, walking the kernel over the
// block from the last full diffusion's working colours and spreading only the change of error the
// candidate masks cause. Each has a `CellRenderer` that feeds a pass its cells' candidates.
#pragma once

#include "core/dither/dispatch.hpp"
#include "core/dither/pixel_lists.hpp"
#include "core/image.hpp"
#include "core/optimize/cell_choices.hpp"
#include "core/optimize/diffused_block.hpp"
#include "core/optimize/refine.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core::cell_solver {

// A rectangle of a picture: first column and row, columns and rows.
struct PixelBlock {
    std::size_t x0 = 0, y0 = 0;
    std::size_t w = 0, h = 0;
};

// What render_block_plain reads; all of it outlives the renderer.
struct PlainBlockContext {
    const DitherContext& dither;
    const RgbImage& target;
    std::span<const Lab> target_lab;  // the target's second colour record
    const LabPalette& palette;
    OptionalEdges edges;
};

// Each block pixel's DitherContext::pixel_color of its target colours, position, mask (one a block
// pixel, row by row) and edge flag, into out row by row.
void render_block_plain(const PlainBlockContext& context, const PixelBlock& block, std::span<const ColorMask> masks,
                        std::span<std::uint8_t> out);

// The block walked by the diffusion with masks[b] at block pixel b, where the last full diffusion
// had `current` (the picture's mask plane as that diffusion saw it).
void render_block_diffused(const BlockWalk& walk, std::span<const ColorMask> current, const PixelBlock& block,
                           std::span<const ColorMask> masks, std::span<std::uint8_t> out);

// render_block_plain of a cell's candidates, each rendered once: under a per-pixel dither a cell's
// pixels follow from its own masks alone. It keeps the renderings by the cells' places in `cells`,
// so every pass it serves must take that list.
class PlainBlockRenderer : public CellRenderer {
public:
    PlainBlockRenderer(const PlainBlockContext& context, std::span<const SolverCell> cells);
    void render(std::size_t index, const SolverCell& cell, std::size_t k, std::span<std::uint8_t> out) const override;

private:
    PlainBlockContext context_;
    CellRenderCache cache_;
};

// render_block_diffused of a cell's candidates against the pass's starting mask plane.
class DiffusedBlockRenderer : public CellRenderer {
public:
    DiffusedBlockRenderer(const BlockWalk& walk, std::span<const ColorMask> current) : walk_(walk), current_(current) {}
    void render(std::size_t index, const SolverCell& cell, std::size_t k, std::span<std::uint8_t> out) const override;

private:
    const BlockWalk& walk_;
    std::span<const ColorMask> current_;
};

}  // namespace kelvorin::core::cell_solver

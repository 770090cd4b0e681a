/*
 * Finds the colours of one rectangle of the picture under given masks, either by asking the dither
 * about each pixel alone or by walking the error diffusion over the rectangle. The free functions
 * check their bounds and do the work, and the two renderer classes wrap them for a refinement pass
 * that asks for candidate k of a cell. The plain renderer answers through a cache, while the
 * diffusing one walks the block again at each call.
 */
#include "core/optimize/block_renderers.hpp"

#include "core/error.hpp"

#include <algorithm>

namespace kelvorin::core::cell_solver {
namespace {

// Entry n belongs to cells[n], the same index that render later hands to the cache.
std::vector<std::size_t> candidate_counts(std::span<const SolverCell> cells) {
    std::vector<std::size_t> out;
    out.reserve(cells.size());
    for (const SolverCell& cell : cells) out.push_back(cell.candidates.size());
    return out;
}

// The largest pixel count of a single cell, not the largest width times the largest height: cells
// of 8 x 2 and 4 x 8 give 32. An empty list gives 0.
std::size_t largest_cell(std::span<const SolverCell> cells) {
    std::size_t out = 0;
    for (const SolverCell& cell : cells) out = std::max(out, cell.w * cell.h);
    return out;
}

}  // namespace

void render_block_plain(const PlainBlockContext& context, const PixelBlock& block, std::span<const ColorMask> masks,
                        std::span<std::uint8_t> out) {
    const RgbImage& target = context.target;
    ensure(block.x0 + block.w <= target.w && block.y0 + block.h <= target.h,
           "render_block_plain: the block leaves the picture");
    ensure(masks.size() >= block.w * block.h && out.size() >= block.w * block.h,
           "render_block_plain: a mask or result is missing for some pixel of the block");
    // The edge plane may be absent, which counts as no edge at any pixel. When present it must
    // cover the whole picture, because it is read at p and not at b.
    ensure(context.target_lab.size() >= target.data.size() &&
               (!context.edges || context.edges->size() >= target.data.size()),
           "render_block_plain: the pictures differ in size");
    for (std::size_t i = 0; i < block.h; ++i)
        for (std::size_t j = 0; j < block.w; ++j) {
            // p counts in the picture and b in the block. In a picture 320 wide, j = 1 and i = 2
            // of a block 4 wide at (8, 16) give x = 9, y = 18, p = 5769 and b = 9. The dither gets
            // picture coordinates, so a pattern that depends on position does not restart at each
            // block.
            const std::size_t x = block.x0 + j, y = block.y0 + i, p = y * target.w + x, b = i * block.w + j;
            const bool edge = context.edges && (*context.edges)[p] != 0;
            out[b] = context.dither.pixel_color(target.data[p], context.target_lab[p], x, y, masks[b], edge,
                                                context.palette);
        }
}

void render_block_diffused(const BlockWalk& walk, std::span<const ColorMask> current, const PixelBlock& block,
                           std::span<const ColorMask> masks, std::span<std::uint8_t> out) {
    // The walk carries no height, so the bottom edge is tested through the length of the working
    // plane.
    ensure(block.x0 + block.w <= walk.width && (block.y0 + block.h) * walk.width <= walk.work.size(),
           "render_block_diffused: the block leaves the picture");
    ensure(current.size() >= walk.work.size(), "render_block_diffused: the mask plane is shorter than the picture");
    // Gathered row by row in the layout of masks, so that before[b] and masks[b] speak of the same
    // pixel.
    std::vector<ColorMask> before(block.w * block.h);
    for (std::size_t i = 0; i < block.h; ++i) {
        const auto row = current.subspan((block.y0 + i) * walk.width + block.x0, block.w);
        std::copy(row.begin(), row.end(), before.begin() + static_cast<std::ptrdiff_t>(i * block.w));
    }
    diffuse_block(walk, block.x0, block.y0, block.w, block.h, masks, before, out);
}

PlainBlockRenderer::PlainBlockRenderer(const PlainBlockContext& context, std::span<const SolverCell> cells)
    : context_(context), cache_(candidate_counts(cells), largest_cell(cells)) {}

void PlainBlockRenderer::render(std::size_t index, const SolverCell& cell, std::size_t k,
                                std::span<std::uint8_t> out) const {
    ensure(k < cell.candidates.size(), "PlainBlockRenderer: a candidate outside the cell's list");
    const PixelBlock block{cell.x0, cell.y0, cell.w, cell.h};
    const std::span<const std::uint8_t> pixels = cache_.get(
        index, k, [&](std::span<std::uint8_t> slot) { render_block_plain(context_, block, cell.candidates[k], slot); });
    // The output may be longer than the cell; what lies past w * h is left untouched.
    ensure(out.size() >= cell.w * cell.h, "PlainBlockRenderer: the output is smaller than the cell");
    std::copy_n(pixels.begin(), cell.w * cell.h, out.begin());
}

// The index goes unused, as nothing is kept between calls. The walk is held by reference and the
// mask plane as a span, so both must outlive the renderer.
void DiffusedBlockRenderer::render(std::size_t, const SolverCell& cell, std::size_t k,
                                   std::span<std::uint8_t> out) const {
    ensure(k < cell.candidates.size(), "DiffusedBlockRenderer: a candidate outside the cell's list");
    render_block_diffused(walk_, current_, {cell.x0, cell.y0, cell.w, cell.h}, cell.candidates[k], out);
}

}  // namespace kelvorin::core::cell_solver

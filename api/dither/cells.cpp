/*
 * Works out which colors each pixel of a dithered piece may use, and picks the better of two
 * finished results. With cells, the masks come from pair costs per pixel: each cell chooses its
 * own few colors beside the free ones, and its choice is spread back over its pixels.
 * choose_result measures both candidates against the picture, with the pixels that aren't dithered
 * filled from one common reference.
 */
#include "api/dither/cells.hpp"

#include "core/cells/solve.hpp"
#include "core/error.hpp"
#include "core/color/metric.hpp"
#include "core/color/to_lab.hpp"
#include "core/parallel.hpp"

#include <algorithm>

namespace kelvorin::api::dither {

namespace {

using core::ColorMask;

// Bit c stands for color c, so 0x0041 gives 0 and 6, in ascending order.
std::vector<std::uint8_t> colors_of(ColorMask mask) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t c = 0; c < 16; ++c)
        if (mask >> c & 1) out.push_back(c);
    return out;
}

}  // namespace

// Without cells there is nothing to choose, and each pixel may use all the allowed colors.
std::vector<ColorMask> pixel_color_masks(const Piece& piece, const core::MixPlan& plan) {
    if (!piece.options.cells) return std::vector<ColorMask>(piece.size(), piece.options.allowed);
    return cell_color_masks(piece.body.picture, piece, *piece.options.cells, plan);
}

std::vector<ColorMask> cell_color_masks(const core::RgbImage& picture, const Piece& piece, const Cells& cells,
                                        const core::MixPlan& plan) {
    const std::size_t w = picture.w, h = picture.h;
    ensure(cells.cw > 0 && cells.ch > 0 && w % cells.cw == 0 && h % cells.ch == 0,
                 "cell_color_masks: the cells don't divide the piece");
    ensure(piece.body.states.size() >= w * h, "cell_color_masks: a state is missing for some pixel");
    const std::size_t cw = cells.cw, ch = cells.ch, across = w / cw;
    const std::size_t per_cell = cw * ch, cell_count = across * (h / ch);
    // Capped at 16 in 64 bits, before the cast, as there are no more colors than that to choose.
    const std::size_t own = static_cast<std::size_t>(std::min<std::uint64_t>(cells.n, 16));

    const std::vector<core::Lab> lab = core::to_lab(picture);
    // Pixels outside the piece cost nothing, so they never sway a cell's choice.
    const std::vector<float> costs = core::compute_cell_pair_costs(lab, w, h, piece.lab, cw, ch, plan,
                                                                   piece.options.spread, piece.body.states);
    const std::vector<std::uint8_t> fixed = colors_of(cells.free);
    // The free colors are in each cell's mask anyway, so they are taken out here to keep a cell
    // from spending one of its own choices on them. Allowed 0xFFFF with free 0x0001 leaves 0xFFFE.
    const auto choosable = static_cast<ColorMask>(piece.options.allowed & ~cells.free);

    // A line list shorter than the piece is ignored as a whole, which keeps the lookup by line
    // below inside it.
    const bool with_lines = cells.lines && cells.lines->size() >= h;
    if (!with_lines) {
        const auto [masks, errors] = core::solve_cells_with_shared(costs, per_cell, own, fixed, choosable);
        return core::expand_cell_masks(masks, w, h, cw, ch);
    }

    const std::vector<std::uint8_t> candidates = colors_of(choosable);
    const std::vector<std::uint8_t>& lines = *cells.lines;
    std::vector<ColorMask> masks(cell_count);
    // Cells can run in parallel because each one writes nothing but its own `masks[c]`.
    core::parallel_for(cell_count, [&](std::size_t c) {
        const std::size_t top = c / across * ch;
        std::vector<std::uint8_t> extra(per_cell);
        for (std::size_t p = 0; p < per_cell; ++p) extra[p] = lines[top + p / cw] & 15;
        // Costs lie cell by cell, with one float per color pair for each pixel of a cell.
        const std::span<const float> run = std::span(costs).subspan(c * per_cell * core::ColorPairTable::count,
                                                                     per_cell * core::ColorPairTable::count);
        const std::vector<core::ScoredMask> found =
            core::search_shared_colors(run, fixed, std::span<const std::uint8_t>(extra), candidates, own, 1);
        // Only NaN costs leave nothing found; the free colours alone then stand.
        masks[c] = found.empty() ? cells.free : found.front().mask;
    });
    return core::expand_cell_masks_with_lines(masks, w, h, cw, ch, cells.lines);
}

std::vector<std::uint8_t> reference_indices(const Piece& piece) {
    return core::quantize_nearest(piece.body.picture, piece.lab);
}

float piece_error(const Piece& piece, std::span<const std::uint8_t> candidate, std::span<const std::uint8_t> reference) {
    const std::size_t n = piece.size();
    ensure(candidate.size() >= n && reference.size() >= n, "piece_error: an index is missing for some pixel");
    std::vector<std::uint8_t> indices(n);
    // Both candidates get the same pixels outside the dither, so their errors differ just by what
    // was dithered.
    for (std::size_t i = 0; i < n; ++i) indices[i] = piece.body.states[i] == STATE_DITHER ? candidate[i] : reference[i];
    const core::IndexImage shown(std::move(indices), piece.body.picture.w, piece.body.picture.h);
    return core::mean_indexed_error(piece.body.picture, shown, piece.options.palette, piece.shape());
}

std::vector<std::uint8_t> choose_result(const Piece& piece, std::vector<std::uint8_t> first,
                                        std::vector<std::uint8_t> second) {
    const std::vector<std::uint8_t> reference = reference_indices(piece);
    float e1 = 0, e2 = 0;
    core::parallel_invoke([&] { e2 = piece_error(piece, second, reference); },
                          [&] { e1 = piece_error(piece, first, reference); });
    // A tie keeps `first`, and so does a NaN error, since the comparison is then false.
    return e1 > e2 ? std::move(second) : std::move(first);
}

}  // namespace kelvorin::api::dither

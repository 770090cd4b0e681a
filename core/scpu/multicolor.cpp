/*
 * Solves the picture with the koala cell rule, then restates the result as SuperCPU state: one
 * background copied to every strip and three colour slots a cell. The colour sets come first, then
 * the pixels dithered under them. The slots are cut from the sets before dithering for a C64C, but
 * after it for the old chip, where refinement may still change the sets.
 */
#include "core/scpu/multicolor.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/steps.hpp"
#include "core/dither/dispatch.hpp"
#include "core/error.hpp"
#include "core/scpu/masks.hpp"

#include <algorithm>

namespace kelvorin::core {

CellSolution multicolor_cell_solution(const ScpuSolveContext& context, DitherMethod kind, bool refine) {
    const CellOptions options{context.dither, std::nullopt, context.reserve, {}, {}};
    std::optional<CellSolution> solution =
        solve_cells(context.target_lab, SCPU_WIDTH, SCPU_HEIGHT, context.palette_lab, describe_format(Format::koala).cells,
                    options, context.allowed, kind, 2, 1, refine ? 32 : 1);
    ensure(solution && solution->background && solution->masks.size() == SCPU_CELLS,
           "multicolor_cell_solution: the koala cells gave no solution");
    return std::move(*solution);
}

MulticolorCells solve_multicolor_cells(const ScpuSolveContext& context, DitherMethod kind, bool refine,
                                       const ScpuState& hint) {
    CellSolution solution = multicolor_cell_solution(context, kind, refine);
    const std::uint8_t g = *solution.background;
    MulticolorCells out;
    out.state.candidates = hint.candidates;
    out.state.row_colors = with_background_first(hint.row_colors, g);
    // The badline strips get the same colour, so the rule of one background along a badline holds
    // from the start.
    out.state.backgrounds.assign(SCPU_STRIPS, g);
    if (context.vic == VicModel::c64c) {
        // The slots must exist before the masks, and the masks before the dither, since the
        // grey-dot pixels lose the background only in the masks.
        out.state.cells = cell_color_slots(solution.masks, g, context.reserve);
        const std::vector<ColorMask> masks = scpu_pixel_color_masks(out.state.cells, out.state.backgrounds, context.vic);
        out.pixels = dither_picture(context.target, context.palette_lab, context.dither, std::span<const ColorMask>(masks),
                                    context.edges, 2, 1);
        return out;
    }
    IndexImage pixels(render_candidate(context.allowed, SCPU_WIDTH, SCPU_HEIGHT, context.target, context.palette_lab,
                                       context.dither, context.edges, 2, 1, &solution),
                      SCPU_WIDTH, SCPU_HEIGHT);
    if (refine)
        refine_candidate(context.target, pixels, solution, context.dither, context.palette, context.palette_lab, 2, 1,
                         context.edges);
    // After the refinement: the cells follow any set it chose.
    out.state.cells = cell_color_slots(solution.masks, g, context.reserve);
    out.pixels = std::move(pixels.data);
    return out;
}

std::vector<ScpuCell> cell_color_slots(std::span<const ColorMask> masks, std::uint8_t background,
                                       std::optional<std::uint8_t> reserve) {
    std::vector<ScpuCell> out;
    out.reserve(masks.size());
    for (const ColorMask mask : masks) {
        std::vector<std::uint8_t> own;
        // An empty reserve compares unequal to every colour, so without one only the background is
        // left out.
        for (std::uint8_t c = 0; c < 16; ++c)
            if ((mask >> c & 1) && c != background && c != reserve) own.push_back(c);
        // With background 0, a set of colours 0, 2 and 5 gives (2, 5, 2), or (2, 5, 1) when 1 is
        // the reserve. Repeating a held colour fills the slot without widening what the cell may
        // show.
        if (own.empty()) out.push_back({background, background, reserve.value_or(background)});
        else if (own.size() == 1) out.push_back({own[0], own[0], reserve.value_or(own[0])});
        else out.push_back({own[0], own[1], reserve ? *reserve : own.size() > 2 ? own[2] : own[0]});
    }
    return out;
}

std::array<std::vector<std::uint8_t>, SCPU_ROWS> with_background_first(
    const std::array<std::vector<std::uint8_t>, SCPU_ROWS>& rows, std::uint8_t background) {
    std::array<std::vector<std::uint8_t>, SCPU_ROWS> out;
    for (std::size_t r = 0; r < SCPU_ROWS; ++r) {
        // The list starts with the background even where the given row list is empty, so no row is
        // left without a badline colour.
        out[r] = {background};
        for (const std::uint8_t c : rows[r])
            if (c != background) out[r].push_back(c);
    }
    return out;
}

}  // namespace kelvorin::core

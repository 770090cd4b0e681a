#include "core/optimize/refine_diffused.hpp"

#include "core/dither/linear_light.hpp"
#include "core/dither/threshold.hpp"
#include "core/error.hpp"
#include "core/parallel.hpp"
#include "core/color/to_lab.hpp"

#include <bit>

namespace kelvorin::core {
namespace {

// Narrowed to the pre-pass colours where a mask of three or more colours shares one with it.
ColorMask narrowed(ColorMask mask, ColorMask prepass) {
    if (std::popcount(mask) >= 3 && (prepass & mask) != 0) return static_cast<ColorMask>(mask & prepass);
    return mask;
}

// The mask's colour nearest to the target and, when there is another, the nearest of the others.
ColorMask pattern_pair(ColorMask mask, const Lab& target, const LabPalette& palette) {
    if (mask == 0) return 0;
    const std::uint8_t first = nearest_allowed_color(target, mask, palette);
    ColorMask pair = static_cast<ColorMask>(1u << first);
    const auto others = static_cast<ColorMask>(mask & ~(1u << first));
    if (others != 0) pair = static_cast<ColorMask>(pair | 1u << nearest_allowed_color(target, others, palette));
    return pair;
}

std::vector<WorkColor> linear_picture(const RgbImage& picture) {
    std::vector<WorkColor> out(picture.data.size());
    parallel_for_ranges(out.size(), 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) out[i] = to_linear(picture.data[i]);
    });
    return out;
}

}  // namespace

DiffusionSetup make_diffusion_setup(const RgbImage& target, const Dither& dither, const LabPalette& palette_lab,
                                    std::size_t pixel_width, std::size_t pixel_height) {
    return {get_diffusion_kernel(dither, pixel_width, pixel_height), DiffusionPalette(palette_lab, true),
            error_diffusion_color_masks(target, palette_lab), dither.strength, dither.serpentine};
}

DiffusionOutput rediffuse_picture(const RgbImage& target, const CellSolution& choices, const DiffusionSetup& setup,
                                  OptionalEdges edges) {
    const std::vector<ColorMask> masks =
        expand_cell_masks_with_lines(choices.masks, target.w, target.h, choices.cell_w, choices.cell_h, choices.lines);
    return diffuse_error(target, setup.palette.lab, std::span<const ColorMask>(masks), edges, setup.kernel,
                         setup.strength, setup.serpentine, true, setup.prepass);
}

DiffusedCellRenderer::DiffusedCellRenderer(const DiffusionSetup& setup, std::span<const WorkColor> work,
                                           std::span<const ColorMask> masks, std::span<const Lab> target_lab,
                                           std::span<const WorkColor> target_linear, OptionalEdges edges,
                                           std::size_t width, const CellSolution& choices)
    : setup_(setup),
      work_(work),
      masks_(masks),
      target_lab_(target_lab),
      target_linear_(target_linear),
      edges_(edges),
      width_(width),
      cell_w_(choices.cell_w),
      cell_h_(choices.cell_h),
      lines_(choices.lines) {
    ensure(work.size() == target_lab.size() && target_linear.size() == target_lab.size() &&
               setup.prepass.size() >= target_lab.size(),
           "DiffusedCellRenderer: the pictures differ in size");
    ensure(!edges || edges->size() >= target_lab.size(), "DiffusedCellRenderer: an edge entry is missing");
    if (setup.kernel.pattern_weight > 0)
        pattern_ = setup.kernel.matrix ? setup.kernel.matrix.get()
                   : setup.kernel.wide ? &blue_noise_wide_table()
                                       : &blue_noise_square_table();
}

void DiffusedCellRenderer::render_cell(std::size_t column, std::size_t row, ColorMask candidate,
                                       std::span<std::uint8_t> out) const {
    const std::size_t cw = cell_w_, ch = cell_h_;
    ensure(out.size() >= cw * ch, "render_cell: the output is smaller than a cell");
    const std::size_t n = column + row * (width_ / cw);
    ensure(n < masks_.size(), "render_cell: a cell outside the solution");
    const ColorMask current = masks_[n];
    const LabPalette& lab = setup_.palette.lab;
    const std::span<const DiffusionTap> taps =
        setup_.kernel.taps ? std::span<const DiffusionTap>(*setup_.kernel.taps) : std::span<const DiffusionTap>();
    std::vector<WorkColor> local(cw * ch, WorkColor{0, 0, 0});
    // A cell's pixels mostly share their two masks, so each box is kept until its mask changes.
    ColorMask mask1 = 0, mask2 = 0;
    LabBox box1 = LabBox::of_mask(mask1, lab), box2 = box1;

    for (std::size_t j = 0; j < ch; ++j) {
        const std::size_t y = row * ch + j;
        ensure(!lines_ || y < lines_->size(), "render_cell: the line list is shorter than the picture");
        const bool reversed = setup_.serpentine && y % 2 == 1;
        for (std::size_t step = 0; step < cw; ++step) {
            const std::size_t i = reversed ? cw - 1 - step : step;
            const std::size_t x = column * cw + i, p = y * width_ + x;
            ensure(p < work_.size(), "render_cell: the cell leaves the picture");
            const WorkColor& c0 = work_[p];
            const WorkColor c{c0[0] + local[j * cw + i][0], c0[1] + local[j * cw + i][1], c0[2] + local[j * cw + i][2]};
            ColorMask m1 = candidate, m2 = current;
            if (lines_) {
                const auto line = static_cast<ColorMask>(1u << ((*lines_)[y] & 15));
                m1 = static_cast<ColorMask>(m1 | line);
                m2 = static_cast<ColorMask>(m2 | line);
            }
            m1 = narrowed(m1, setup_.prepass[p]);
            m2 = narrowed(m2, setup_.prepass[p]);
            if (m1 != mask1) box1 = LabBox::of_mask(mask1 = m1, lab);
            if (m2 != mask2) box2 = LabBox::of_mask(mask2 = m2, lab);
            float g = 0;
            if (pattern_) {
                g = (pattern_->threshold(x, y) - 0.5f) * setup_.kernel.pattern_weight;
                if (!(g != 0)) g = 0;
            }
            ColorMask pair1 = 0, pair2 = 0;
            if (g != 0) {
                pair1 = pattern_pair(m1, target_lab_[p], lab);
                pair2 = pattern_pair(m2, target_lab_[p], lab);
            }
            const float source_l = source_lightness(setup_.palette, target_linear_[p]);
            const DiffusionChoice q1 = clamp_color_lab_at(setup_.palette, c, box1, m1, lab, g, pair1, source_l);
            out[j * cw + i] = q1.index;
            if (edges_ && (*edges_)[p] != 0) continue;
            const DiffusionChoice q2 = clamp_color_lab_at(setup_.palette, c0, box2, m2, lab, g, pair2, source_l);
            WorkColor e{};
            for (std::size_t k = 0; k < 3; ++k)
                e[k] = setup_.kernel.wide ? q1.strict_error[k] - q2.strict_error[k]
                                          : q1.relaxed_error[k] - q2.relaxed_error[k];
            for (const DiffusionTap& tap : taps) {
                if (tap.dy < 0) continue;
                const std::size_t tj = j + static_cast<std::size_t>(tap.dy);
                if (tj >= ch) continue;
                const std::int64_t ti = static_cast<std::int64_t>(i) + (reversed ? -tap.dx : tap.dx);
                if (ti < 0 || ti >= static_cast<std::int64_t>(cw)) continue;
                const std::size_t t = tj * cw + static_cast<std::size_t>(ti);
                const std::size_t tp = (row * ch + tj) * width_ + column * cw + static_cast<std::size_t>(ti);
                if (edges_ && (*edges_)[tp] != 0) continue;
                for (std::size_t k = 0; k < 3; ++k) local[t][k] += tap.weight * e[k] * setup_.strength;
            }
        }
    }
}

float refine_cells_diffused(const RgbImage& target, IndexImage& rendering, CellSolution& choices, const Dither& dither,
                            const PaletteColors& palette, const LabPalette& palette_lab, std::size_t pixel_width,
                            std::size_t pixel_height, OptionalEdges edges, std::size_t passes) {
    const DiffusionSetup setup = make_diffusion_setup(target, dither, palette_lab, pixel_width, pixel_height);
    const std::vector<Lab> target_lab = to_lab(target);
    const std::vector<WorkColor> target_linear = linear_picture(target);

    DiffusionOutput diffused = rediffuse_picture(target, choices, setup, edges);
    rendering = IndexImage(std::move(diffused.indices), target.w, target.h);
    PerceptualModel model(target, rendering, palette, pixel_width, pixel_height);
    SeenCheck check(target, rendering, palette);
    float best = model.mean_error();
    double best_seen = check.mean_error();
    std::vector<ColorMask> best_masks = choices.masks;
    IndexImage best_rendering = rendering;

    for (std::size_t pass = 0; pass < passes; ++pass) {
        const std::vector<ColorMask> pass_masks = choices.masks;
        const DiffusedCellRenderer renderer(setup, diffused.work, pass_masks, target_lab, target_linear, edges, target.w,
                                            choices);
        if (optimize_cells(model, rendering, choices, renderer, &check) == 0) break;
        diffused = rediffuse_picture(target, choices, setup, edges);
        rendering = IndexImage(std::move(diffused.indices), target.w, target.h);
        model.set_rendering(rendering);
        check.set_rendering(rendering);
        const float mean = model.mean_error();
        // The trials only estimated each cell's diffusion: the whole picture must look better by
        // the standard measure too.
        const double seen = check.mean_error();
        if (!(mean < best) || !(seen < best_seen)) break;
        best = mean;
        best_seen = seen;
        best_masks = choices.masks;
        best_rendering = rendering;
    }
    choices.masks = std::move(best_masks);
    rendering = std::move(best_rendering);
    return best;
}

}  // namespace kelvorin::core

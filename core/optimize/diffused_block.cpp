/*
 * Replays error diffusion inside one rectangle under trial masks. diffuse_block quantizes each
 * pixel twice, once with the candidate mask on an adjusted colour and once with the current mask
 * on the stored one, and passes on only the gap between the two errors. linear_picture and
 * diffusion_pattern compute inputs a BlockWalk refers to. The walk itself is only read, so one
 * BlockWalk serves many candidates, but its working colours and the current masks must come from
 * the same full diffusion.
 */
#include "core/optimize/diffused_block.hpp"

#include "core/error.hpp"
#include "core/parallel.hpp"

#include <bit>

namespace kelvorin::core {
namespace {

// Narrowed to the pre-pass colours where a mask of three or more colours shares one with it.
ColorMask narrowed(ColorMask mask, ColorMask prepass) {
    // Masks of one or two colours pass whole, and so does one sharing nothing with the pre-pass,
    // so a non-empty mask never becomes empty. Mask 0111 with pre-pass 0110 gives 0110; with
    // pre-pass 1000 it stays 0111.
    if (std::popcount(mask) >= 3 && (prepass & mask) != 0) return static_cast<ColorMask>(mask & prepass);
    return mask;
}

// The mask's colour nearest to the target and, when there is another, the nearest of the others.
ColorMask pattern_pair(ColorMask mask, const Lab& target, const LabPalette& palette) {
    // An empty mask has no nearest colour to look up, so it leaves before the search.
    if (mask == 0) return 0;
    const std::uint8_t first = nearest_allowed_color(target, mask, palette);
    ColorMask pair = static_cast<ColorMask>(1u << first);
    // The first colour is taken out so that the second search cannot find it again; a one-colour
    // mask leaves nothing and the pair is that single bit.
    const auto others = static_cast<ColorMask>(mask & ~(1u << first));
    if (others != 0) pair = static_cast<ColorMask>(pair | 1u << nearest_allowed_color(target, others, palette));
    return pair;
}

}  // namespace

const ThresholdMatrix* diffusion_pattern(const DiffusionKernel& kernel) {
    // Written as a negated test so that a NaN weight also counts as no pattern.
    if (!(kernel.pattern_weight > 0)) return nullptr;
    // The pointer is borrowed: a kernel's own matrix has to stay alive as long as a walk reads it.
    return kernel.matrix ? kernel.matrix.get() : &blue_noise_table(kernel.wide);
}

std::vector<WorkColor> linear_picture(const RgbImage& picture) {
    std::vector<WorkColor> out(picture.data.size());
    parallel_for_ranges(out.size(), 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) out[i] = to_linear(picture.data[i]);
    });
    return out;
}

void diffuse_block(const BlockWalk& walk, std::size_t x0, std::size_t y0, std::size_t w, std::size_t h,
                   std::span<const ColorMask> candidate, std::span<const ColorMask> current,
                   std::span<std::uint8_t> out) {
    ensure(out.size() >= w * h && candidate.size() >= w * h && current.size() >= w * h,
           "diffuse_block: a mask or result is missing for some pixel of the block");
    const std::size_t n = walk.work.size();
    // The Lab target is demanded only with a pattern, since only the pattern's pairs read it.
    ensure(walk.setup.prepass.size() >= n && walk.target_linear.size() >= n &&
               (!walk.pattern || walk.target_lab.size() >= n) && (!walk.edges || walk.edges->size() >= n),
           "diffuse_block: the pictures differ in size");
    const DiffusionSetup& setup = walk.setup;
    const LabPalette& lab = setup.palette.lab;
    const std::span<const DiffusionTap> taps =
        setup.kernel.taps ? std::span<const DiffusionTap>(*setup.kernel.taps) : std::span<const DiffusionTap>();
    // For each block pixel, the error received beyond what its stored working colour already
    // contains. It starts at zero and exists only for this call.
    std::vector<WorkColor> local(w * h, WorkColor{0, 0, 0});
    // A block's pixels mostly share their two masks, so each box is kept until its mask changes.
    ColorMask mask1 = 0, mask2 = 0;
    LabBox box1 = LabBox::of_mask(mask1, lab), box2 = box1;

    for (std::size_t j = 0; j < h; ++j) {
        const std::size_t y = y0 + j;
        // The parity is that of the picture's row, not the block's, to keep the direction of the
        // full diffusion: a block starting at y0 = 3 walks its first row right to left.
        const bool reversed = setup.serpentine && y % 2 == 1;
        for (std::size_t step = 0; step < w; ++step) {
            const std::size_t i = reversed ? w - 1 - step : step;
            const std::size_t x = x0 + i, p = y * walk.width + x, b = j * w + i;
            ensure(p < walk.work.size(), "diffuse_block: the block leaves the picture");
            const WorkColor& c0 = walk.work[p];
            const WorkColor c{c0[0] + local[b][0], c0[1] + local[b][1], c0[2] + local[b][2]};
            const ColorMask m1 = narrowed(candidate[b], setup.prepass[p]);
            const ColorMask m2 = narrowed(current[b], setup.prepass[p]);
            // The mask is stored in the same expression as its box, so the two cannot get out of
            // step.
            if (m1 != mask1) box1 = LabBox::of_mask(mask1 = m1, lab);
            if (m2 != mask2) box2 = LabBox::of_mask(mask2 = m2, lab);
            float g = 0;
            if (walk.pattern) {
                g = (walk.pattern->threshold(x, y) - 0.5f) * setup.kernel.pattern_weight;
                // Only a zero of either sign meets this test, so it turns -0 into +0; a NaN goes
                // on.
                if (!(g != 0)) g = 0;
            }
            ColorMask pair1 = 0, pair2 = 0;
            if (g != 0) {
                pair1 = pattern_pair(m1, walk.target_lab[p], lab);
                pair2 = pattern_pair(m2, walk.target_lab[p], lab);
            }
            const float source_l = source_lightness(setup.palette, walk.target_linear[p]);
            // A wide kernel spreads only the strict error.
            const bool relaxed = !setup.kernel.wide;
            const DiffusionChoice q1 = clamp_color_lab_at(setup.palette, c, box1, m1, lab, g, pair1, source_l, relaxed);
            out[b] = q1.index;
            // An edge pixel still gets its colour, which is why this comes after the write to out,
            // but it hands nothing on and needs no second choice.
            if (walk.edges && (*walk.edges)[p] != 0) continue;
            const DiffusionChoice q2 = clamp_color_lab_at(setup.palette, c0, box2, m2, lab, g, pair2, source_l, relaxed);
            WorkColor e{};
            for (std::size_t k = 0; k < 3; ++k)
                e[k] = setup.kernel.wide ? q1.strict_error[k] - q2.strict_error[k]
                                         : q1.relaxed_error[k] - q2.relaxed_error[k];
            for (const DiffusionTap& tap : taps) {
                // Rows above are already decided, and a negative dy would wrap in the unsigned
                // cast below.
                if (tap.dy < 0) continue;
                const std::size_t tj = j + static_cast<std::size_t>(tap.dy);
                if (tj >= h) continue;
                // Taps are mirrored on reversed rows, so dx = 1 lands on i - 1. The sum is signed
                // because it can fall to the left of the block.
                const std::int64_t ti = static_cast<std::int64_t>(i) + (reversed ? -tap.dx : tap.dx);
                if (ti < 0 || ti >= static_cast<std::int64_t>(w)) continue;
                const std::size_t t = tj * w + static_cast<std::size_t>(ti);
                const std::size_t tp = (y0 + tj) * walk.width + x0 + static_cast<std::size_t>(ti);
                if (walk.edges && (*walk.edges)[tp] != 0) continue;
                // With weight 0.5, an error difference of 0.2 and strength 0.8, the receiving
                // pixel's channel moves by 0.08.
                for (std::size_t k = 0; k < 3; ++k) local[t][k] += tap.weight * e[k] * setup.strength;
            }
        }
    }
}

}  // namespace kelvorin::core

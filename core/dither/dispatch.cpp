/*
 * Sends a picture to one of several ditherers according to the method's family, and offers the
 * same choice for a single pixel. dither_picture takes the pixel's width and height into account
 * and hands whatever its family tests do not claim to dither_picture_unscaled, which works as if
 * pixels were 1 by 1. The two ditherers defined here treat each pixel on its own, so they run over
 * parallel ranges. DitherContext does its table building once in the constructor, after which
 * pixel_color answers for one position at a time.
 */
#include "core/dither/dispatch.hpp"

#include "core/dither/diffusion.hpp"
#include "core/dither/hand.hpp"
#include "core/dither/knoll.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvorin::core {

namespace {

bool is_pair(DitherMethod m) { return m == DitherMethod::pair2 || m == DitherMethod::pair4; }

}  // namespace

// Both dither_picture and DitherContext take the length from here, so a whole picture and a single
// pixel are mixed with the same number for a given method.
std::size_t ordered_mix_length(DitherMethod method) {
    switch (method) {
        case DitherMethod::bayer2: return 4;
        case DitherMethod::bayer8: return 32;
        default: return 16;
    }
}

// The family tests run in order and the first match returns. lab reaches the pair, diffusion and
// hand branches, while lightness_led matters to diffusion alone.
std::vector<std::uint8_t> dither_picture(const RgbImage& picture, const LabPalette& palette, const Dither& dither,
                                         OptionalMasks masks, OptionalEdges edges, std::size_t pixel_width,
                                         std::size_t pixel_height, std::span<const Lab> lab, bool lightness_led) {
    const DitherMethod method = dither.method;
    if (is_ordered(method)) {
        const ThresholdMatrix matrix = build_dither_matrix(method.index(), pixel_width, pixel_height, dither.wide);
        return dither_knoll(picture, palette, masks, edges, matrix, ordered_mix_length(method), dither.strength,
                            dither.spread);
    }
    if (is_pair(method)) {
        const ThresholdMatrix matrix = build_dither_matrix(method.index(), pixel_width, pixel_height, dither.wide);
        return dither_pair_mix(picture, palette, masks, edges, matrix, dither.spread, pixel_width, pixel_height, lab);
    }
    if (is_diffusion(method)) {
        DiffusionKernel kernel = get_diffusion_kernel(dither, pixel_width, pixel_height);
        // The kernel was returned by value, so setting the flag changes this copy and no other
        // caller's kernel.
        kernel.lightness_led = lightness_led;
        // The true asks for linear light as the working space; dither_picture_unscaled passes
        // false and so spreads its error in Lab.
        return dither_error_diffusion(picture, palette, masks, edges, kernel, dither.strength, dither.serpentine, true,
                                      lab)
            .indices;
    }
    if (is_hand(method))
        return dither_hand_shaded(picture, palette, masks, edges, dither, pixel_width, pixel_height, 0, 0, lab);
    return dither_picture_unscaled(picture, palette, dither, masks, edges);
}

// The matrices are fetched by size or as a square table, without the pixel's shape. Diffusion
// takes its kernel from build_diffusion_kernel rather than get_diffusion_kernel, so a pattern set
// in dither has no effect on it here.
std::vector<std::uint8_t> dither_picture_unscaled(const RgbImage& picture, const LabPalette& palette,
                                                  const Dither& dither, OptionalMasks masks, OptionalEdges edges) {
    switch (dither.method) {
        case DitherMethod::bayer2:
            return dither_threshold_offset(picture, palette, masks, edges, bayer_matrix(2), dither.strength);
        case DitherMethod::bayer4:
            return dither_threshold_offset(picture, palette, masks, edges, bayer_matrix(4), dither.strength);
        case DitherMethod::bayer8:
            return dither_threshold_offset(picture, palette, masks, edges, bayer_matrix(8), dither.strength);
        case DitherMethod::blue:
            return dither_threshold_offset(picture, palette, masks, edges, blue_noise_square_table(), dither.strength);
        case DitherMethod::pair2:
            return dither_pair_segment(picture, palette, masks, edges, bayer_matrix(2), dither.spread);
        case DitherMethod::pair4:
            return dither_pair_segment(picture, palette, masks, edges, bayer_matrix(4), dither.spread);
        case DitherMethod::hand2:
        case DitherMethod::hand4:
            return dither_hand_shaded(picture, palette, masks, edges, dither, 1, 1);
        case DitherMethod::none:
            return quantize_nearest(picture, palette, masks);
        default:
            return dither_error_diffusion(picture, palette, masks, edges,
                                          build_diffusion_kernel(dither.method.index(), 1, 1), dither.strength,
                                          dither.serpentine, false)
                .indices;
    }
}

std::vector<std::uint8_t> dither_threshold_offset(const RgbImage& picture, const LabPalette& palette,
                                                  OptionalMasks masks, OptionalEdges edges,
                                                  const ThresholdMatrix& matrix, float strength) {
    const PixelLists lists(picture, masks, edges, "dither_threshold_offset");
    std::vector<std::uint8_t> out(picture.data.size());
    parallel_for_ranges(out.size(), 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            // One offset goes to all three channels, so it mainly shifts brightness. At strength 1
            // a threshold of 0.75 gives (0.75 - 0.5) * 48 = 12, and 0.5 gives no shift. Edge
            // pixels get 0 and so take their plain nearest colour.
            const float offset =
                lists.edge(i) ? 0.0f : (matrix.threshold(i % picture.w, i / picture.w) - 0.5f) * 48.0f * strength;
            const Rgb& p = picture.data[i];
            // Clamping keeps the shifted colour in the 0 to 255 range: a channel of 250 moved by
            // 12 stops at 255.
            const Rgb shifted{std::clamp(p.r + offset, 0.0f, 255.0f), std::clamp(p.g + offset, 0.0f, 255.0f),
                              std::clamp(p.b + offset, 0.0f, 255.0f)};
            out[i] = nearest_allowed_color(rgb_to_lab(shifted), lists.mask(i), palette);
        }
    });
    return out;
}

// Tries every pair of allowed colours, finds the point on the Lab line between them that best
// stands for the target, and lets the threshold pick one end of the winning pair.
std::vector<std::uint8_t> dither_pair_segment(const RgbImage& picture, const LabPalette& palette,
                                              OptionalMasks masks, OptionalEdges edges,
                                              const ThresholdMatrix& matrix, float spread) {
    const PixelLists lists(picture, masks, edges, "dither_pair_segment");
    const auto levels = static_cast<float>(matrix.levels);
    std::vector<std::uint8_t> out(picture.data.size());
    parallel_for_ranges(out.size(), 1024, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const Lab target = rgb_to_lab(picture.data[i]);
            const ColorMask mask = lists.mask(i);
            if (lists.edge(i)) {
                out[i] = nearest_allowed_color(target, mask, palette);
                continue;
            }
            float best_error = std::numeric_limits<float>::infinity(), best_t = 0;
            std::uint8_t best_a = 0, best_b = 0;
            for (std::uint8_t a = 0; a < 16; ++a) {
                if (!(mask >> a & 1)) continue;
                // Starting b at a includes each colour paired with itself, so a mask with a single
                // colour still yields a candidate.
                for (std::uint8_t b = a; b < 16; ++b) {
                    if (!(mask >> b & 1)) continue;
                    const Lab& pa = palette[a];
                    const Lab& pb = palette[b];
                    const float dl = pb.l - pa.l, da = pb.a - pa.a, db = pb.b - pa.b;
                    const float q = dl * dl + da * da + db * db;
                    float t = 0;
                    // q is zero for a colour paired with itself or with an identical one; t then
                    // stays 0 and the division is skipped.
                    if (q > 0) {
                        t = ((target.l - pa.l) * dl + (target.a - pa.a) * da + (target.b - pa.b) * db) / q;
                        // The share is rounded to a step of the matrix. With L 20 and 60, equal a
                        // and b, and a target of L 32, t is 480 / 1600 = 0.3; at 4 levels it
                        // becomes 0.25 and the mix has L 30.
                        t = std::round(std::clamp(t, 0.0f, 1.0f) * levels) / levels;
                    }
                    const Lab mix{pa.l + t * dl, pa.a + t * da, pa.b + t * db};
                    // The second term charges for contrast between the two colours, is largest at
                    // t = 0.5 and vanishes at either end. In the example above the error is 4 +
                    // 300 * spread, so a larger spread favours closer pairs.
                    const float error = squared_distance(target, mix) + t * (1.0f - t) * q * spread;
                    // The strict comparison keeps the earlier pair on a tie, which means the lower
                    // indices.
                    if (error < best_error) {
                        best_error = error;
                        best_t = t;
                        best_a = a;
                        best_b = b;
                    }
                }
            }
            // best_t is the share of positions meant to show best_b. At t = 0 no threshold of 0 or
            // more lets best_b through.
            out[i] = best_t > matrix.threshold(i % picture.w, i / picture.w) ? best_b : best_a;
        }
    });
    return out;
}

// The tables are derived from this palette, so pixel_color must later be given the same one.
DitherContext::DitherContext(const Dither& dither, const LabPalette& palette, std::size_t pixel_width,
                             std::size_t pixel_height) {
    const DitherMethod method = dither.method;
    ThresholdMatrix matrix = build_dither_matrix(method.index(), pixel_width, pixel_height, dither.wide);
    if (is_ordered(method)) {
        variant_ = Ordered{std::move(matrix), ordered_mix_length(method), linear_palette(palette),
                           dither.strength * 0.5f, dither.spread};
    } else if (is_pair(method)) {
        // Braced initialisers are evaluated left to right, so matrix has already been moved from
        // when the table is built; its level count is therefore read first.
        const std::size_t levels = matrix.levels;
        variant_ = Pair{std::move(matrix),
                        build_pair_mix_table(palette, levels, pair_mix_wide_factor(pixel_width, pixel_height)),
                        dither.spread};
    } else if (is_diffusion(method)) {
        // Error diffusion depends on neighbouring pixels, which a single-pixel query does not
        // have, so pixel_color gives the nearest allowed colour for it.
        variant_ = Diffusion{};
    } else {
        variant_ = Nearest{};
    }
}

// rgb and lab must describe the same pixel: the ordered branch reads rgb, the pair branch and the
// nearest-colour fallback read lab. Edge pixels skip the pattern whatever the method.
std::uint8_t DitherContext::pixel_color(const Rgb& rgb, const Lab& lab, std::size_t x, std::size_t y,
                                        ColorMask mask, bool edge, const LabPalette& palette) const {
    if (!edge) {
        if (const auto* ordered = std::get_if<Ordered>(&variant_))
            return ordered_pixel_color(rgb, mask, palette, ordered->linear_palette, ordered->mix_length,
                                       ordered->error_gain, ordered->spread, ordered->matrix.threshold(x, y));
        if (const auto* pair = std::get_if<Pair>(&variant_)) {
            const PairMixPick pick = pick_pair_mix(pair->table, lab, mask, pair->spread);
            return shows_second(pick, pair->table.levels, pair->matrix.threshold(x, y)) ? pick.second : pick.first;
        }
    }
    return nearest_allowed_color(lab, mask, palette);
}

}  // namespace kelvorin::core

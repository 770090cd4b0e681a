/*
 * Turns each picture pixel into one palette index without passing any error on to its neighbours.
 * dither_knoll decodes the palette once, then hands each pixel, with its mask, gain and matrix
 * threshold, to ordered_pixel_color. That function builds a mix, may build a second from nearby
 * colours and keeps the one measure_mix_error rates lower, then sorts it and indexes it by
 * threshold. Pixels are independent, so ranges can run in parallel over the shared read-only
 * palettes.
 */
#include "core/dither/knoll.hpp"

#include "core/dither/total_order.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvorin::core {

// Greedy: each pick adds its miss to a running error that steers the next goal. On one grey
// channel with target 0.5, gain 1 and only black and white allowed, white comes first, the error
// becomes -0.5, the next goal is 0 and black follows, which brings the error back to 0.
KnollMix build_knoll_mix(const LinearRgb& target, ColorMask mask, const LabPalette& palette,
                         const LinearPalette& linear, float gain, std::size_t count) {
    KnollMix mix;
    mix.count = std::min(count, MAX_MIX_LENGTH);
    LinearRgb error{0, 0, 0};
    for (std::size_t k = 0; k < mix.count; ++k) {
        LinearRgb goal;
        for (std::size_t c = 0; c < 3; ++c) goal[c] = target[c] + gain * error[c];
        const std::uint8_t pick = nearest_allowed_color(linear_to_lab(goal), mask, palette);
        mix.colors[k] = pick;
        // The error is measured from the target, not from the goal; using the goal would count
        // earlier corrections twice.
        for (std::size_t c = 0; c < 3; ++c) error[c] += target[c] - linear[pick][c];
    }
    return mix;
}

// Needs at least one candidate, because the sums are divided by n. A colour picked several times
// counts that many times. The average is taken in linear light and then converted, while scatter
// is measured around a separate centre averaged in Lab.
float measure_mix_error(const Lab& target, std::span<const std::uint8_t> candidates, const LabPalette& palette,
                        const LinearPalette& linear, float weight) {
    const auto n = static_cast<float>(candidates.size());
    LinearRgb mean{0, 0, 0};
    Lab centre{0, 0, 0};
    for (std::uint8_t c : candidates) {
        for (std::size_t k = 0; k < 3; ++k) mean[k] += linear[c][k] / n;
        centre.l += palette[c].l / n;
        centre.a += palette[c].a / n;
        centre.b += palette[c].b / n;
    }
    float scatter = 0;
    for (std::uint8_t c : candidates) scatter += squared_distance(palette[c], centre);
    return squared_distance(target, linear_to_lab(mean)) + weight * scatter / n;
}

std::uint8_t ordered_pixel_color(const Rgb& rgb, ColorMask mask, const LabPalette& palette,
                                 const LinearPalette& linear, std::size_t mix_length, float gain, float spread,
                                 float threshold) {
    // Clearing the lowest set bit leaves zero when at most one colour is allowed: 0b0100 gives 0,
    // 0b0110 gives 0b0100. Such pixels have nothing to mix, and a gain that is zero, negative or
    // NaN could not steer the picks, so the nearest colour is returned at once.
    const auto single = static_cast<std::uint16_t>(mask & (mask - 1));
    if (single == 0 || mix_length < 2 || !(gain > 0)) return nearest_allowed_color(rgb_to_lab(rgb), mask, palette);

    const std::size_t count = std::min(mix_length, MAX_MIX_LENGTH);
    KnollMix mix = build_knoll_mix(to_linear(rgb), mask, palette, linear, gain, count);

    const float weight = spread * 0.5f;
    if (weight > 0) {
        // A mix that reaches for far colours is tried again with the near ones only.
        const Lab target = rgb_to_lab(rgb);
        float least = std::numeric_limits<float>::infinity();
        for (std::uint8_t c = 0; c < 16; ++c)
            if (mask >> c & 1) least = std::min(least, squared_distance(target, palette[c]));
        // The distances are squared, so the factor 9 admits colours up to about three times as far
        // as the nearest one. The added 1 leaves some room when the target sits on a palette
        // colour and least is 0. With least 4 the limit is 37.
        ColorMask near = 0;
        for (std::uint8_t c = 0; c < 16; ++c)
            if ((mask >> c & 1) && squared_distance(target, palette[c]) <= 9.0f * least + 1.0f)
                near = static_cast<ColorMask>(near | 1u << c);
        const bool all_near = std::ranges::all_of(mix.candidates(), [&](std::uint8_t c) { return near >> c & 1; });
        if (!all_near) {
            KnollMix second = build_knoll_mix(to_linear(rgb), near, palette, linear, gain, count);
            // The strict comparison keeps the first mix on a tie.
            if (measure_mix_error(target, second.candidates(), palette, linear, weight) <
                measure_mix_error(target, mix.candidates(), palette, linear, weight))
                mix = second;
        }
    }

    // Only the filled prefix is sorted; the unused tail holds zeros, which would bring in colour 0
    // as a false candidate. The palette index settles equal lightness, so the order does not
    // depend on the sort.
    std::sort(mix.colors.begin(), mix.colors.begin() + static_cast<std::ptrdiff_t>(mix.count),
              [&](std::uint8_t p, std::uint8_t q) {
                  const auto kp = total_order_key(palette[p].l), kq = total_order_key(palette[q].l);
                  return kp != kq ? kp < kq : p < q;
              });

    // With 8 candidates a threshold of 0.53125 gives 4.25 and so entry 4. The product is capped
    // before the cast because converting a float too large for the integer type is undefined.
    const float product = threshold * static_cast<float>(count);
    // A NaN threshold falls to the first entry as a negative one does.
    std::size_t position = product > 0 ? static_cast<std::size_t>(std::min(product, static_cast<float>(count))) : 0;
    // A threshold of 1 or more reaches count itself, one past the last candidate.
    position = std::min(position, count - 1);
    return mix.colors[position];
}

std::vector<std::uint8_t> dither_knoll(const RgbImage& picture, const LabPalette& palette, OptionalMasks masks,
                                       OptionalEdges edges, const ThresholdMatrix& matrix, std::size_t mix_length,
                                       float strength, float spread) {
    const PixelLists lists(picture, masks, edges, "dither_knoll");
    const LinearPalette linear = linear_palette(palette);
    std::vector<std::uint8_t> out(picture.data.size());
    parallel_for_ranges(out.size(), 256, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            // Edge pixels get gain 0, which sends them down the nearest-colour path and keeps them
            // free of dither.
            const float gain = lists.edge(i) ? 0.0f : strength * 0.5f;
            out[i] = ordered_pixel_color(picture.data[i], lists.mask(i), palette, linear, mix_length, gain, spread,
                                         matrix.threshold(i % picture.w, i / picture.w));
        }
    });
    return out;
}

}  // namespace kelvorin::core

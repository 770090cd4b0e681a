/*
 * Dithers with a table of premixed colour pairs instead of mixing per pixel. dither_pair_mix
 * builds the table once, before its parallel loop, and the workers then only read it. For each
 * pixel off an edge, pick_pair_mix searches the allowed pairs and levels for the least cost, and
 * the matrix threshold decides which of the two colours is written. Table and matrix must share
 * one level count, since the chosen level is compared with the threshold as a fraction.
 */
#include "core/dither/pair_mix.hpp"

#include "core/dither/linear_light.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <bit>
#include <limits>

namespace kelvorin::core {

PairMixTable build_pair_mix_table(const LabPalette& palette, std::size_t levels, float wide_factor) {
    ensure(levels > 0, "build_pair_mix_table: a table needs at least one level");
    const LinearPalette linear = linear_palette(palette);
    PairMixTable table;
    table.levels = levels;
    table.wide_factor = wide_factor;
    // Both ends are stored, hence levels + 1 entries a pair. The vectors get their full size here
    // so that workers can write separate slots without any reallocation.
    table.mixes.resize(ColorPairTable::count * (levels + 1));
    table.distances.resize(ColorPairTable::count);
    table.penalties.reserve(levels + 1);
    // With 4 levels, level 1 has the share 0.25 and the penalty 0.1875, which a wide factor of 0.3
    // raises to 0.24375. An even mix stays at 0.25 and the two ends cost 0.
    for (std::size_t l = 0; l <= levels; ++l)
        table.penalties.push_back(
            pair_mix_level_penalty(static_cast<float>(l) / static_cast<float>(levels), wide_factor));
    // On the workers, a slice of pairs each: the mixes between a pair's ends take a few hundred
    // encodings and Lab conversions, as long as waking the pool for the dither that reads them.
    parallel_for_ranges(ColorPairTable::count, 17, [&](std::size_t begin, std::size_t end) {
        for (std::size_t p = begin; p < end; ++p) {
            const auto [a, b] = ColorPairTable::pairs()[p];
            table.distances[p] = squared_distance(palette[a], palette[b]);
            Lab* mixes = &table.mixes[p * (levels + 1)];
            for (std::size_t l = 0; l <= levels; ++l) {
                // The ends copy the palette's Lab values, so a solid colour carries no rounding
                // from the conversions.
                if (l == 0) {
                    mixes[l] = palette[a];
                } else if (l == levels) {
                    mixes[l] = palette[b];
                } else {
                    const float t = static_cast<float>(l) / static_cast<float>(levels);
                    float srgb[3];
                    for (std::size_t c = 0; c < 3; ++c) {
                        const float v = linear[a][c] + (linear[b][c] - linear[a][c]) * t;
                        srgb[c] = linear_to_srgb(std::clamp(v, 0.0f, 1.0f));
                    }
                    mixes[l] = rgb_to_lab({srgb[0], srgb[1], srgb[2]});
                }
            }
        }
    });
    return table;
}

// Solid colours compete with true mixes, since both ends of a pair have no penalty. The answer may
// name solid b as the last level of an earlier pair (a, b); it still shows b at any threshold
// below 1.
PairMixPick pick_pair_mix(const PairMixTable& table, const Lab& target, ColorMask mask, float spread) {
    // An empty mask leaves this value as the result: colours 0 and 0 with infinite error.
    PairMixPick best{0, 0, 0, std::numeric_limits<float>::infinity()};
    const std::size_t n = table.levels;
    // The allowed colours only, a then b >= a in ascending order, as a full sweep would meet them.
    for (unsigned rest_a = mask; rest_a != 0; rest_a &= rest_a - 1) {
        const auto a = static_cast<std::uint8_t>(std::countr_zero(rest_a));
        // Starting from rest_a visits each unordered pair once, a colour with itself included.
        // Mask 0b1010 gives (1, 1), (1, 3) and (3, 3).
        for (unsigned rest_b = rest_a; rest_b != 0; rest_b &= rest_b - 1) {
            const auto b = static_cast<std::uint8_t>(std::countr_zero(rest_b));
            const std::size_t p = ColorPairTable::index(a, b);
            const float q = table.distances[p] * spread;
            // A colour paired with itself is the same at every level, so level 0 is enough.
            const std::size_t last = a == b ? 0 : n;
            const Lab* mixes = &table.mixes[p * (n + 1)];
            for (std::size_t l = 0; l <= last; ++l) {
                const float d = squared_distance(target, mixes[l]);
                // For a pair 100 apart in squared distance and a spread of 0.5, q is 50, and an
                // even mix pays 12.5 on top of its own distance.
                const float error = d + table.penalties[l] * q;
                if (error < best.error) best = {l, a, b, error};
            }
        }
    }
    return best;
}

std::vector<std::uint8_t> dither_pair_mix(const RgbImage& picture, const LabPalette& palette,
                                          OptionalMasks masks, OptionalEdges edges,
                                          const ThresholdMatrix& matrix, float spread, std::size_t pixel_width,
                                          std::size_t pixel_height, std::span<const Lab> known_lab) {
    const PixelLists lists(picture, masks, edges, "dither_pair_mix");
    // Taking the levels from the matrix ties the mixes to proportions its thresholds can lay out.
    const PairMixTable table =
        build_pair_mix_table(palette, matrix.levels, pair_mix_wide_factor(pixel_width, pixel_height));
    ensure(known_lab.empty() || known_lab.size() == picture.data.size(),
           "dither_pair_mix: the Lab given is not the picture's");
    std::vector<std::uint8_t> out(picture.data.size());
    parallel_for_ranges(out.size(), 1024, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const Lab lab = known_lab.empty() ? rgb_to_lab(picture.data[i]) : known_lab[i];
            const ColorMask mask = lists.mask(i);
            if (lists.edge(i)) {
                out[i] = nearest_allowed_color(lab, mask, palette);
                continue;
            }
            const PairMixPick pick = pick_pair_mix(table, lab, mask, spread);
            // At level 2 of 4 the share 0.5 exceeds the thresholds 0.125 and 0.375 but not 0.625
            // and 0.875, so half of an evenly filled matrix shows the second colour.
            out[i] = shows_second(pick, table.levels, matrix.threshold(i % picture.w, i / picture.w)) ? pick.second
                                                                                                     : pick.first;
        }
    });
    return out;
}

}  // namespace kelvorin::core

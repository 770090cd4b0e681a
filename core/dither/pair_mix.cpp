#include "core/dither/pair_mix.hpp"

#include "core/dither/linear_light.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <limits>

namespace kelvorin::core {

PairMixTable build_pair_mix_table(const LabPalette& palette, std::size_t levels, float wide_factor) {
    ensure(levels > 0, "build_pair_mix_table: a table needs at least one level");
    const LinearPalette linear = linear_palette(palette);
    PairMixTable table;
    table.levels = levels;
    table.wide_factor = wide_factor;
    table.mixes.reserve(ColorPairTable::count * (levels + 1));
    table.distances.reserve(ColorPairTable::count);
    for (const auto& [a, b] : ColorPairTable::pairs()) {
        table.distances.push_back(squared_distance(palette[a], palette[b]));
        for (std::size_t l = 0; l <= levels; ++l) {
            if (l == 0) {
                table.mixes.push_back(palette[a]);
            } else if (l == levels) {
                table.mixes.push_back(palette[b]);
            } else {
                const float t = static_cast<float>(l) / static_cast<float>(levels);
                float srgb[3];
                for (std::size_t c = 0; c < 3; ++c) {
                    const float v = linear[a][c] + (linear[b][c] - linear[a][c]) * t;
                    srgb[c] = linear_to_srgb(std::clamp(v, 0.0f, 1.0f));
                }
                table.mixes.push_back(rgb_to_lab({srgb[0], srgb[1], srgb[2]}));
            }
        }
    }
    return table;
}

PairMixPick pick_pair_mix(const PairMixTable& table, const Lab& target, ColorMask mask, float spread) {
    PairMixPick best{0, 0, 0, std::numeric_limits<float>::infinity()};
    const std::size_t n = table.levels;
    for (std::uint8_t a = 0; a < 16; ++a) {
        if (!(mask >> a & 1)) continue;
        for (std::uint8_t b = a; b < 16; ++b) {
            if (!(mask >> b & 1)) continue;
            const std::size_t p = ColorPairTable::index(a, b);
            const float q = table.distances[p] * spread;
            const std::size_t last = a == b ? 0 : n;
            for (std::size_t l = 0; l <= last; ++l) {
                const float t = static_cast<float>(l) / static_cast<float>(n);
                const float d = squared_distance(target, table.mixes[p * (n + 1) + l]);
                const float error = d + pair_mix_level_penalty(t, table.wide_factor) * q;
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
            out[i] = shows_second(pick, table.levels, matrix.threshold(i % picture.w, i / picture.w)) ? pick.second
                                                                                                     : pick.first;
        }
    });
    return out;
}

}  // namespace kelvorin::core

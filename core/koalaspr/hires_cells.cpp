/*
 * Turns summed pair costs and border statistics into a hires cell's two colours and its
 * background. Data runs from border_pixel_lists through border_stats_of to one BorderStats a cell,
 * which update_border_stats then lowers as sprites cover border pixels. pick_cell_pair and
 * pick_cell_backgrounds both ask best_border_color what the border wants, so statistics changed
 * between the two calls can leave a pair without the wanted colour. Nothing is kept between calls:
 * the caller holds masks, statistics and backgrounds and hands them to bitmap_color_mask_at.
 */
#include "core/koalaspr/hires_cells.hpp"

#include "core/dither/total_order.hpp"
#include "core/error.hpp"
#include "core/koalaspr/layers.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace kelvorin::core {
namespace {

constexpr std::size_t PAIRS = ColorPairTable::count;

ColorMask bit(std::uint8_t c) { return static_cast<ColorMask>(1u << c); }

// The first of the least distances.
std::uint8_t nearest(std::span<const float, 16> distances) {
    std::uint8_t best = 0;
    for (std::uint8_t k = 1; k < 16; ++k)
        if (distances[k] < distances[best]) best = k;
    return best;
}

}  // namespace

std::pair<std::uint8_t, std::uint8_t> lowest_and_highest(ColorMask mask) {
    // Zero has no set bit to find: the two counts would give 16 and -1, and neither is a colour.
    ensure(mask != 0, "a hires cell without colours");
    // For colours 2 and 6 the mask is 0x44: two trailing zeros give 2, and nine leading zeros of
    // sixteen give 15 - 9 = 6.
    return {static_cast<std::uint8_t>(std::countr_zero(mask)), static_cast<std::uint8_t>(15 - std::countl_zero(mask))};
}

AllowedPairs allowed_pairs_of(ColorMask allowed) {
    const ColorMask mask = allowed == 0 ? ALL_COLORS : allowed;
    AllowedPairs out{};
    const auto& pairs = ColorPairTable::pairs();
    // A colour paired with itself needs just that colour, so three allowed colours give 3 + 3 = 6
    // pairs.
    for (std::size_t k = 0; k < PAIRS; ++k) out[k] = (mask >> pairs[k][0] & 1u) && (mask >> pairs[k][1] & 1u);
    return out;
}

std::vector<std::vector<std::uint32_t>> border_pixel_lists(const CanvasGeometry& canvas) {
    std::vector<std::vector<std::uint32_t>> lists(canvas.w / 8 * (canvas.h / 8));
    if (!canvas.side_borders()) return lists;
    // The scan runs line by line, so the pixel indexes in a list ascend.
    for (std::size_t y = 0; y < canvas.h; ++y)
        for (std::size_t x = 0; x < canvas.w; ++x)
            if (const std::optional<std::size_t> cell = side_border_cell(x, y, canvas))
                lists.at(*cell).push_back(static_cast<std::uint32_t>(y * canvas.w + x));
    return lists;
}

std::vector<BorderStats> border_stats_of(std::span<const std::vector<std::uint32_t>> lists,
                                         std::span<const float> distances) {
    std::vector<BorderStats> out(lists.size());
    for (std::size_t c = 0; c < lists.size(); ++c)
        for (const std::uint32_t p : lists[c]) {
            // Pixel p owns the floats 16p to 16p + 15, so p = 10 needs at least 176 of them.
            ensure(16 * (std::size_t{p} + 1) <= distances.size(), "border_stats_of: a border pixel without distances");
            const std::span<const float, 16> d(distances.data() + 16 * std::size_t{p}, 16);
            ++out[c].nearest_counts[nearest(d)];
            for (std::size_t k = 0; k < 16; ++k) out[c].distance_sums[k] += d[k];
        }
    return out;
}

void update_border_stats(BorderStats& stats, std::span<const float, 16> distances, float sprite) {
    const std::uint8_t n = nearest(distances);
    // The pixel loses its vote once the sprite is at least as close as its nearest colour. That
    // colour is found again from the distances, so they must be the ones it was counted with, and
    // a pixel must be passed once, or the counts drift.
    if (distances[n] >= sprite) --stats.nearest_counts[n];
    // Leaves min(distance, sprite) in the sum: with a sprite at 10, a distance of 30 loses 20 and
    // one of 6 loses nothing.
    for (std::size_t k = 0; k < 16; ++k) stats.distance_sums[k] -= std::max(0.0f, distances[k] - sprite);
}

std::optional<std::uint8_t> best_border_color(const BorderStats& stats) {
    std::vector<std::uint8_t> colors;
    for (std::uint8_t k = 0; k < 16; ++k)
        if (stats.nearest_counts[k] > 0) colors.push_back(k);
    if (colors.empty()) return std::nullopt;
    // The stable sort leaves colours equal in both count and sum in ascending order.
    std::ranges::stable_sort(colors, [&](std::uint8_t a, std::uint8_t b) {
        if (stats.nearest_counts[a] != stats.nearest_counts[b]) return stats.nearest_counts[a] > stats.nearest_counts[b];
        return total_less(stats.distance_sums[a], stats.distance_sums[b]);
    });
    if (colors.size() == 1) return colors[0];
    // With counts 40, 30 and 5 and sums 900, 700 and 100, the second colour wins by 700 < 900; the
    // third is out whatever its sum.
    return total_less(stats.distance_sums[colors[1]], stats.distance_sums[colors[0]]) ? colors[1] : colors[0];
}

ColorMask pick_cell_pair(std::size_t cell, const PairSums& sums, const AllowedPairs& allowed,
                         const BorderStats& stats, const CanvasGeometry& canvas) {
    const std::size_t across = canvas.w / 8;
    ensure(across > 0 && cell < across * (canvas.h / 8), "pick_cell_pair: a cell outside the canvas");
    if (!cell_in_window(cell % across, cell / across, canvas)) return bit(0);
    const std::optional<std::uint8_t> border = best_border_color(stats);
    const auto& pairs = ColorPairTable::pairs();
    std::size_t best = 0;
    std::optional<double> least;
    for (std::size_t k = 0; k < PAIRS; ++k) {
        if (!allowed[k]) continue;
        if (border && pairs[k][0] != *border && pairs[k][1] != *border) continue;
        const double sum = sums[k];
        // Written as a negated less-than so that NaN is skipped along with infinity.
        if (!(sum < std::numeric_limits<double>::infinity())) continue;
        if (least && !total_less(sum, *least)) continue;
        least = sum;
        best = k;
    }
    return static_cast<ColorMask>(bit(pairs[best][0]) | bit(pairs[best][1]));
}

std::vector<std::uint8_t> pick_cell_backgrounds(std::span<const ColorMask> masks, std::span<const BorderStats> stats,
                                                std::optional<std::span<const std::uint8_t>> previous) {
    ensure(stats.size() == masks.size() && (!previous || previous->size() == masks.size()),
           "pick_cell_backgrounds: lists of different lengths");
    std::vector<std::uint8_t> out(masks.size());
    for (std::size_t c = 0; c < masks.size(); ++c) {
        const auto [lo, hi] = lowest_and_highest(masks[c]);
        if (const std::optional<std::uint8_t> border = best_border_color(stats[c])) {
            // On equal sums the fallback takes the lower colour of the pair.
            if (masks[c] >> *border & 1u) out[c] = *border;
            else out[c] = total_less(stats[c].distance_sums[hi], stats[c].distance_sums[lo]) ? hi : lo;
        } else if (previous && (*previous)[c] < 16 && (masks[c] >> (*previous)[c] & 1u)) {
            // The range test stands before the shift in the condition, so a previous value of 16
            // or more counts as no background.
            out[c] = (*previous)[c];
        } else {
            out[c] = lo;
        }
    }
    return out;
}

ColorMask bitmap_color_mask_at(const CanvasGeometry& canvas, std::span<const ColorMask> masks,
                               std::span<const std::uint8_t> backgrounds, std::size_t x, std::size_t y) {
    const std::size_t across = canvas.w / 8;
    if (cell_in_window(x / 8, y / 8, canvas) && x < canvas.w && y < canvas.h) {
        // On a 320-wide canvas, pixel (17, 9) lies in row 1, column 2: cell 1 * 40 + 2 = 42.
        const std::size_t cell = y / 8 * across + x / 8;
        ensure(cell < masks.size(), "bitmap_color_mask_at: a cell without a pair");
        return masks[cell];
    }
    if (const std::optional<std::size_t> cell = side_border_cell(x, y, canvas)) {
        ensure(*cell < backgrounds.size() && backgrounds[*cell] < 16, "bitmap_color_mask_at: a cell without a background");
        return bit(backgrounds[*cell]);
    }
    return bit(0);
}

}  // namespace kelvorin::core

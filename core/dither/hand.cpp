/*
 * Turns a picture into palette indices in stages that each correct the one before. `plan_pixel`
 * first picks a flat colour or a two-colour mix for each pixel on its own; later stages look at
 * neighbours and clear mixes that are too isolated. Two lists carry the state: `level` says which
 * pixels are still mixed and `out` holds the drawn colours. The speck and seam stages read both,
 * so they must follow the drawing, and they leave mixed pixels and protected edges as they are.
 */
#include "core/dither/hand.hpp"

#include "core/dither/linear_light.hpp"
#include "core/dither/pair_mix.hpp"
#include "core/parallel.hpp"
#include "core/color/to_lab.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kelvorin::core {

namespace {

// Chroma counts twice: a shading should keep hue rather than lightness.
float weighted_distance(const Lab& p, const Lab& q) {
    // The result is a squared distance, so `plan_pixel` takes roots before it compares a gain with
    // its threshold.
    const float dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
    return dl * dl + 2.0f * (da * da + db * db);
}

// The % operator keeps the sign of v, so -1 % 4 is -1; this gives 3. Negative values come from x -
// y and from negative origins, and the patterns must not break there.
std::int64_t mod4(std::int64_t v) { return ((v % 4) + 4) % 4; }

bool has(ColorMask mask, std::uint8_t c) { return (mask >> c & 1) != 0; }

struct Grid {
    std::size_t w, h;
    // Calls f(j) for each 4-neighbour j of pixel i inside the picture: left, right, up, down.
    template <class F>
    void neighbours(std::size_t i, F&& f) const {
        // The bounds tests also keep the last pixel of one row from counting as a neighbour of the
        // first pixel of the next.
        const std::size_t x = i % w, y = i / w;
        if (x > 0) f(i - 1);
        if (x + 1 < w) f(i + 1);
        if (y > 0) f(i - w);
        if (y + 1 < h) f(i + w);
    }
};

// 4-connected regions of pixels for which `joins(i, j)` holds between neighbours and `member(i)`
// for each pixel, labelled in scan order, grown with an explicit stack; each region's pixels in scan
// order.
template <class Member, class Joins>
std::vector<std::vector<std::size_t>> label_regions(const Grid& grid, Member&& member, Joins&& joins) {
    // Regions come out in the order of their first pixel. The full list is built before it is
    // returned, so a caller may change what `member` or `joins` reads while it walks the regions.
    const std::size_t n = grid.w * grid.h;
    std::vector<bool> labelled(n, false);
    std::vector<std::vector<std::size_t>> regions;
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < n; ++start) {
        if (labelled[start] || !member(start)) continue;
        std::vector<std::size_t> region;
        labelled[start] = true;
        stack.push_back(start);
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            region.push_back(i);
            grid.neighbours(i, [&](std::size_t j) {
                if (!labelled[j] && member(j) && joins(i, j)) {
                    // Marked when pushed, not when popped, so a pixel reached from two sides
                    // enters the stack once.
                    labelled[j] = true;
                    stack.push_back(j);
                }
            });
        }
        // The stack visits pixels out of order; sorting restores scan order.
        std::ranges::sort(region);
        regions.push_back(std::move(region));
    }
    return regions;
}

// Finds the nearest allowed colour, then the cheapest allowed pair and mix step, and keeps the mix
// only if it beats the flat colour by more than gain_threshold. `first` is below `second` in a mix
// because b starts at a + 1.
HandPlan plan_pixel(const Lab& lab, ColorMask mask, bool edge, const PairMixTable& table, float gain_threshold,
                    float spread, const LabPalette& palette) {
    // With no colour allowed the plan is flat colour 0, which the mask itself does not contain.
    if (mask == 0) return {};
    std::uint8_t flat = 0;
    float flat_distance = std::numeric_limits<float>::infinity();
    for (std::uint8_t c = 0; c < 16; ++c) {
        if (!has(mask, c)) continue;
        const float d = weighted_distance(lab, palette[c]);
        // The strict comparison gives a tie to the lower index.
        if (d < flat_distance) {
            flat = c;
            flat_distance = d;
        }
    }
    const HandPlan flat_plan{flat, flat, flat, 0};
    // The threshold is infinite when the strength is not above 0, so no mix is searched for.
    if (std::isinf(gain_threshold) || edge) return flat_plan;

    const std::size_t n = table.levels;
    float best_cost = std::numeric_limits<float>::infinity();
    std::uint8_t best_a = 0, best_b = 0;
    std::size_t best_j = 0;
    for (std::uint8_t a = 0; a < 16; ++a) {
        if (!has(mask, a)) continue;
        for (std::uint8_t b = a + 1; b < 16; ++b) {
            if (!has(mask, b)) continue;
            const std::size_t p = ColorPairTable::index(a, b);
            const float pair_distance = table.distances[p];
            // With four levels, a pair further apart than 1600 is tried only at j = 2, the
            // checkerboard. With two levels j = 1 is the only step, so no limit is needed.
            const bool only_half = n == 4 && pair_distance > 1600.0f;
            for (std::size_t j = only_half ? 2 : 1; j <= (only_half ? 2 : n - 1); ++j) {
                const float r = static_cast<float>(j) / static_cast<float>(n);
                const float s = pair_mix_level_penalty(r, table.wide_factor);
                // The second term makes a mix of distant colours more expensive, in proportion to
                // spread, so a closer pair can win with a slightly worse average.
                const float cost = weighted_distance(lab, table.mix(p, j)) + pair_distance * spread * s;
                if (cost < best_cost) {
                    best_cost = cost;
                    best_a = a;
                    best_b = b;
                    best_j = j;
                }
            }
        }
    }
    // best_j stays 0 when fewer than two colours are allowed. At strength 1 the threshold is 6: a
    // flat distance of 100 has root 10, so the mix needs a cost below 16.
    if (best_j == 0 || !(std::sqrt(flat_distance) - std::sqrt(best_cost) > gain_threshold)) return flat_plan;
    // Brings both tables to quarters: step 1 of 2 becomes level 2, step 3 of 4 stays level 3.
    return {best_a, best_b, flat, static_cast<std::uint8_t>(best_j * 4 / n)};
}

// Takes the gradient angle in degrees, from 0 up to 180. A structure runs at right angles to its
// gradient, so 90, lightness changing down the picture, gives class 0. The last return covers both
// ends of the range, where the gradient runs across.
StrokeClass stroke_class(float theta) {
    if (theta >= 67.5f && theta < 112.5f) return 0;
    if (theta >= 22.5f && theta < 67.5f) return 1;
    if (theta >= 112.5f && theta < 157.5f) return 3;
    return 2;
}

std::vector<StrokeClass> stroke_classes(std::span<const Lab> lab, std::size_t w, std::size_t h,
                                        std::size_t pixel_width, std::size_t pixel_height) {
    const std::size_t n = w * h;
    const auto pw = static_cast<float>(pixel_width), ph = static_cast<float>(pixel_height);
    std::vector<std::array<float, 3>> moments(n);
    parallel_for(h, [&](std::size_t y) {
        const std::size_t up = y > 0 ? y - 1 : 0, down = std::min(h - 1, y + 1);
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t left = x > 0 ? x - 1 : 0, right = std::min(w - 1, x + 1);
            // Dividing by the pixel size measures the slope in the shape the pixels are shown in,
            // so a diagonal keeps its true angle on wide pixels.
            const float gx = (lab[y * w + right].l - lab[y * w + left].l) / pw;
            const float gy = (lab[down * w + x].l - lab[up * w + x].l) / ph;
            // Products are stored instead of gradients because the two sides of a thin line have
            // opposite slopes, which would cancel in a sum.
            moments[y * w + x] = {gx * gx, gy * gy, gx * gy};
        }
    });
    // The window reaches about three units each way, at least one pixel: a width of 1 gives a
    // radius of 3, widths of 2 and more give 1.
    const std::size_t ry = std::max<std::size_t>(1, 3 / pixel_height), rx = std::max<std::size_t>(1, 3 / pixel_width);
    std::vector<StrokeClass> classes(n);
    parallel_for(h, [&](std::size_t y) {
        for (std::size_t x = 0; x < w; ++x) {
            float sxx = 0, syy = 0, sxy = 0;
            for (std::size_t v = y >= ry ? y - ry : 0; v <= std::min(h - 1, y + ry); ++v)
                for (std::size_t u = x >= rx ? x - rx : 0; u <= std::min(w - 1, x + rx); ++u) {
                    const auto& m = moments[v * w + u];
                    sxx += m[0];
                    syy += m[1];
                    sxy += m[2];
                }
            // The moments give twice the angle, hence the half. For a purely vertical gradient sxy
            // is 0 and sxx - syy negative, so atan2 gives 180 degrees and theta is 90. A flat area
            // gives 0, which is class 2. Adding 180 before fmod lifts negative angles into range.
            const float theta = std::fmod(std::atan2(2.0f * sxy, sxx - syy) * 0.5f * 57.29578f + 180.0f, 180.0f);
            classes[y * w + x] = stroke_class(theta);
        }
    });
    return classes;
}

// True on one pixel in four: where a 25 % mix shows its second colour.
bool quarter_rule(bool hand4, StrokeClass stroke, bool wide_pixel, std::int64_t x, std::int64_t y) {
    if (!hand4) return mod4(x + y) == 0;
    switch (stroke) {
        // For tall or square pixels this draws dashes two pixels long on even rows: x = 0 and 1 on
        // row 0, x = 2 and 3 on row 2. Wide pixels get single dots along a diagonal.
        case 0: return wide_pixel ? mod4(x + y) == 0 : (mod4(y) % 2 == 0 && mod4(x + y) < 2);
        case 1: return mod4(x + y) == 0;
        // The same dashes turned upright, on even columns.
        case 2: return mod4(x) % 2 == 0 && mod4(x + y) < 2;
        default: return mod4(x - y) == 0;
    }
}

}  // namespace

std::vector<std::uint8_t> dither_hand_shaded(const RgbImage& picture, const LabPalette& palette, OptionalMasks masks,
                                             OptionalEdges edges, const Dither& dither, std::size_t pixel_width,
                                             std::size_t pixel_height, std::int64_t x0, std::int64_t y0,
                                             std::span<const Lab> known_lab) {
    const PixelLists lists(picture, masks, edges, "dither_hand_shaded");
    // The sizes are divisors below, so zero must be stopped here.
    ensure(pixel_width > 0 && pixel_height > 0, "dither_hand_shaded: a pixel has no size");
    const std::size_t w = picture.w, h = picture.h, n = picture.data.size();
    const Grid grid{w, h};
    const bool hand4 = dither.method == DitherMethod::hand4;
    const bool wide_pixel = pixel_width > pixel_height;
    const std::size_t levels = hand4 ? 4 : 2;
    // A lower strength asks for a larger gain: 6 at strength 1, 12 at 0.5.
    const float gain_threshold =
        dither.strength > 0 ? 6.0f / dither.strength : std::numeric_limits<float>::infinity();
    // An area of 8 units counted in pixels: 8 for 1 x 1 pixels, 4 for 2 x 1. Once it is 1, no
    // region is smaller and the small-region steps change nothing.
    const std::size_t min_region = std::max<std::size_t>(8 / (pixel_width * pixel_height), 1);

    // 1. Preparation.
    std::vector<Lab> own_lab;
    const std::span<const Lab> lab = picture_lab(picture, known_lab, own_lab);
    const PairMixTable table = build_pair_mix_table(palette, levels, pair_mix_wide_factor(pixel_width, pixel_height));

    // 2. Each pixel's plan.
    std::vector<HandPlan> plans(n);
    parallel_for_ranges(n, 256, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            plans[i] = plan_pixel(lab[i], lists.mask(i), lists.edge(i), table, gain_threshold, dither.spread, palette);
    });

    // 3. A mix survives only inside a fully mixed 2 x 2 block.
    const auto planned_mixed = [&](std::size_t x, std::size_t y) { return plans[y * w + x].level != 0; };
    // The block test reads `plans`, not this list, so clearing one pixel does not make its
    // neighbours fail in turn.
    std::vector<std::uint8_t> level(n);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t i = y * w + x;
            level[i] = plans[i].level;
            if (level[i] == 0) continue;
            // Up to four blocks contain the pixel. A picture one pixel wide or high has none, so
            // it is drawn without mixes.
            bool in_block = false;
            for (std::size_t by = y > 0 ? y - 1 : 0; by <= y && by + 1 < h; ++by)
                for (std::size_t bx = x > 0 ? x - 1 : 0; bx <= x && bx + 1 < w; ++bx)
                    in_block = in_block || (planned_mixed(bx, by) && planned_mixed(bx + 1, by) &&
                                            planned_mixed(bx, by + 1) && planned_mixed(bx + 1, by + 1));
            if (!in_block) level[i] = 0;
        }

    // 4. Small mixed regions go flat.
    for (const auto& region : label_regions(grid, [&](std::size_t i) { return level[i] != 0; },
                                            [](std::size_t, std::size_t) { return true; }))
        if (region.size() < min_region)
            for (std::size_t i : region) level[i] = 0;

    // 5. Stroke classes, 6. drawing.
    const std::vector<StrokeClass> classes = hand4 ? stroke_classes(lab, w, h, pixel_width, pixel_height)
                                                   : std::vector<StrokeClass>(n, 2);
    std::vector<std::uint8_t> out(n);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t i = y * w + x;
            const HandPlan& plan = plans[i];
            // The origin shifts only the pattern; list indices stay local to the piece.
            const std::int64_t px = static_cast<std::int64_t>(x) + x0, py = static_cast<std::int64_t>(y) + y0;
            const bool quarter = quarter_rule(hand4, classes[i], wide_pixel, px, py);
            switch (level[i]) {
                case 0: out[i] = plan.flat; break;
                case 1: out[i] = quarter ? plan.second : plan.first; break;
                case 2: out[i] = mod4(px + py) % 2 == 1 ? plan.second : plan.first; break;
                // Level 3 is level 1 with the colours swapped: the one pixel in four shows
                // `first`.
                default: out[i] = quarter ? plan.first : plan.second; break;
            }
        }

    // 7. Tiny flat specks take the colour around them when it fits them nearly as well.
    std::vector<std::size_t> seen(n, 0);
    // Each region gets its own stamp, so a neighbour touching it at two pixels is counted once and
    // `seen` need not be cleared.
    std::size_t stamp = 0;
    // Regions are rebuilt in each pass because a recoloured speck may join its surroundings.
    for (int pass = 0; pass < 3; ++pass) {
        bool changed = false;
        const auto flat_member = [&](std::size_t i) { return level[i] == 0 && !lists.edge(i); };
        const auto regions =
            label_regions(grid, flat_member, [&](std::size_t i, std::size_t j) { return out[i] == out[j]; });
        // Mixed and edge pixels keep regions.size(), a number that no region has.
        std::vector<std::size_t> region_of(n, regions.size());
        for (std::size_t r = 0; r < regions.size(); ++r)
            for (std::size_t i : regions[r]) region_of[i] = r;
        for (std::size_t r = 0; r < regions.size(); ++r) {
            const auto& region = regions[r];
            if (region.size() >= min_region) continue;
            ++stamp;
            bool next_to_mix = false;
            std::array<std::size_t, 16> counts{};
            for (std::size_t i : region)
                grid.neighbours(i, [&](std::size_t j) {
                    if (region_of[j] == r || lists.edge(j) || seen[j] == stamp) return;
                    seen[j] = stamp;
                    if (level[j] != 0) next_to_mix = true;
                    ++counts[out[j]];
                });
            // A speck beside a mix is left alone.
            if (next_to_mix) continue;
            std::size_t most = 0;
            std::uint8_t candidate = 0;
            for (std::uint8_t c = 0; c < 16; ++c)
                if (counts[c] > 0 && counts[c] >= most) {
                    most = counts[c];
                    candidate = c;
                }
            // Nothing was counted, as when edges or the picture's border enclose the region.
            if (most == 0) continue;
            // The new colour must be allowed at every pixel of the region, since it is recoloured
            // as a whole.
            if (std::ranges::any_of(region, [&](std::size_t i) { return !has(lists.mask(i), candidate); })) continue;
            float now = 0, next = 0;
            for (std::size_t i : region) {
                now += squared_distance(lab[i], palette[out[i]]);
                next += squared_distance(lab[i], palette[candidate]);
            }
            // On average the new squared distance may reach 4 plus twice the present one. For
            // three pixels with a present sum of 30 the limit is 12 + 60 = 72.
            if (next <= 4.0f * static_cast<float>(region.size()) + 2.0f * now) {
                // Tested before the write. A neighbour recoloured earlier in this pass may already
                // have this region's colour, and then nothing changes.
                for (std::size_t i : region) changed = changed || out[i] != candidate;
                for (std::size_t i : region) out[i] = candidate;
            }
        }
        if (!changed) break;
    }

    // 8. A hard boundary over a smooth source becomes a two-pixel checkered seam.
    if (dither.strength > 0) {
        constexpr std::uint8_t unmarked = 0xFF;
        std::vector<std::array<std::uint8_t, 2>> marks(n, {unmarked, unmarked});
        // Only records the pair and leaves `out` untouched, so every boundary is judged on the
        // colours as they stood before any seam was drawn.
        const auto try_pair = [&](std::size_t i, std::size_t j) {
            const std::uint8_t u = out[i], v = out[j];
            if (u == v || level[i] != 0 || level[j] != 0 || lists.edge(i) || lists.edge(j)) return;
            // Either pixel may end up with either colour, so both masks must allow both.
            if (!has(lists.mask(i), u) || !has(lists.mask(i), v) || !has(lists.mask(j), u) || !has(lists.mask(j), v))
                return;
            // The factor 4 on squares means more than twice the distance. Palette colours 30 apart
            // over sources 10 apart give 900 > 400, a seam; over sources 20 apart, 900 > 1600
            // fails and the boundary stays hard.
            if (!(squared_distance(palette[u], palette[v]) > 4.0f * squared_distance(lab[i], lab[j]))) return;
            // Sorting makes the checker the same whichever side holds which colour, and matches
            // the order used for mixes.
            const std::array<std::uint8_t, 2> pair{std::min(u, v), std::max(u, v)};
            // The first pair found keeps the pixel, so where three colours meet the scan order
            // decides.
            if (marks[i][0] == unmarked) marks[i] = pair;
            if (marks[j][0] == unmarked) marks[j] = pair;
        };
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                const std::size_t i = y * w + x;
                if (x + 1 < w) try_pair(i, i + 1);
                if (y + 1 < h) try_pair(i, i + w);
            }
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                const std::size_t i = y * w + x;
                if (marks[i][0] == unmarked) continue;
                const std::int64_t px = static_cast<std::int64_t>(x) + x0, py = static_cast<std::int64_t>(y) + y0;
                out[i] = mod4(px + py) % 2 == 1 ? marks[i][1] : marks[i][0];
            }
    }
    return out;
}

}  // namespace kelvorin::core

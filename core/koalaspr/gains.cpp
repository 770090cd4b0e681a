/*
 * Scores each place a sprite can sit, for both kinds and 16 own colours, as the gain inside its
 * box less a share of the gain in the ring around it. build_placement_maps sums the boxes once and
 * fills the scores. After clear_sprite_box has zeroed a box, rescore_candidates must run over the
 * candidates nearby, as clearing alone leaves `gain` and `best` stale. best_kind_and_color reads
 * the scores of one fixed place. Summed-area tables bring each box sum down to four lookups.
 */
#include "core/koalaspr/gains.hpp"

#include "core/error.hpp"
#include "core/koalaspr/plan.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvorin::core {
namespace {

constexpr double MINUS_INFINITY = -std::numeric_limits<double>::infinity();
// The box and the ring around it, in wide pixels.
constexpr std::size_t BOX_W = 12, BOX_H = 21, RING_W = 18, RING_H = 29, MARGIN_X = 3, MARGIN_Y = 4;
// Rectangles this small are rescored on the calling thread.
constexpr std::size_t SMALL_RECTANGLE = 256;

struct Rectangle {
    std::size_t r0, r1, c0, c1;  // inclusive
};

// The summed-area table of `lines` rows of `width` floats, `stride` apart from `first`, in double:
// zero in its first row and column, and T[i + 1][j + 1] = T[i][j + 1] + the sum of row i up to
// column j.
void fill_summed_area(std::vector<double>& table, const float* first, std::size_t stride, std::size_t lines,
                      std::size_t width) {
    const std::size_t tw = width + 1;
    table.assign((lines + 1) * tw, 0.0);
    for (std::size_t i = 0; i < lines; ++i) {
        const float* row = first + i * stride;
        double* t = table.data() + i * tw + 1;
        double sum = 0;
        for (std::size_t j = 0; j < width; ++j) {
            sum += row[j];
            // t[j] already holds the rows above: for the rows 1 2 and 3 4 the table's last row
            // becomes 0 4 10.
            t[tw + j] = t[j] + sum;
        }
    }
}

// Each candidate's box sum of one colour's per-pixel gains, from a summed-area table of the canvas
// (the weight map inside its margin).
std::vector<double> box_sums(const PlacementMaps& maps, const std::vector<float>& weight, std::size_t wide_w,
                             std::size_t h, std::vector<double>& table) {
    // Starts past the margin, so table and canvas coordinates agree.
    fill_summed_area(table, weight.data() + MARGIN_Y * maps.pad_w + MARGIN_X, maps.pad_w, h, wide_w);
    const std::size_t tw = wide_w + 1;
    std::vector<double> out(maps.cols * maps.rows);
    for (std::size_t r = 0; r < maps.rows; ++r)
        for (std::size_t c = 0; c < maps.cols; ++c)
            out[r * maps.cols + c] = table[(r + BOX_H) * tw + c + BOX_W] - table[r * tw + c + BOX_W] -
                                     table[(r + BOX_H) * tw + c] + table[r * tw + c];
    return out;
}

// The gains of one kind and colour over a rectangle: base less the ring factor times the ring, from
// a summed-area table of the weight map's window around it.
void ring_gains(PlacementMaps& maps, std::size_t kind, std::size_t color, const Rectangle& rect,
                std::vector<double>& table) {
    const std::size_t n = rect.r1 - rect.r0 + 1, m = rect.c1 - rect.c0 + 1;
    const std::size_t tw = m + RING_W;
    // A candidate's ring starts at its own column and row in the padded map, as its box starts 3
    // columns and 4 lines further in. The last candidate's ring therefore needs 17 columns and 28
    // lines beyond the rectangle.
    fill_summed_area(table, maps.weight[kind][color].data() + rect.r0 * maps.pad_w + rect.c0, maps.pad_w,
                     n + RING_H - 1, m + RING_W - 1);
    const std::vector<double>& base = maps.base[kind][color];
    std::vector<double>& gain = maps.gain[kind][color];
    const auto at = [&](std::size_t i, std::size_t j) { return table[i * tw + j]; };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < m; ++j) {
            const double outer = at(i + RING_H, j + RING_W) - at(i, j + RING_W) - at(i + RING_H, j) + at(i, j);
            const std::size_t top = i + MARGIN_Y, left = j + MARGIN_X;
            const double inner = at(top + BOX_H, left + BOX_W) - at(top, left + BOX_W) - at(top + BOX_H, left) +
                                 at(top, left);
            const std::size_t k = maps.candidate(rect.c0 + j, rect.r0 + i);
            // `base` stays as first summed, so a cleared neighbour changes a score through the
            // ring alone.
            gain[k] = base[k] - maps.ring_factor * (outer - inner);
        }
}

bool allowed_color(ColorMask allowed, std::size_t color) { return (allowed >> color & 1u) != 0; }

}  // namespace

PlacementMaps build_placement_maps(const SpriteGainMaps& gains, ColorMask allowed, std::uint8_t d025, std::uint8_t d026,
                                   SpriteKinds kinds, float blend, std::size_t w, std::size_t h) {
    // The grid's sizes below are unsigned and would wrap on a smaller canvas.
    ensure(w >= static_cast<std::size_t>(SPRITE_W) && h >= static_cast<std::size_t>(SPRITE_H),
           "build_placement_maps: a canvas smaller than a sprite");
    const std::size_t wide_w = w / 2;
    ensure(gains.hires.size() == 16 * wide_w * h && gains.multicolor.size() == 16 * wide_w * h,
           "build_placement_maps: gains not 16 a wide pixel of the canvas");
    ensure(std::isfinite(blend), "build_placement_maps: a blend that is not a number");
    const ColorMask mask = allowed == 0 ? ColorMask{0xFFFF} : allowed;

    PlacementMaps maps;
    // A 320 x 200 canvas has 160 - 11 = 149 columns and 200 - 20 = 180 rows of candidates.
    maps.cols = wide_w - (BOX_W - 1);
    maps.rows = h - (BOX_H - 1);
    maps.pad_w = wide_w + 2 * MARGIN_X;
    maps.pad_h = h + 2 * MARGIN_Y;
    // The ring has 18 x 29 - 252 = 270 pixels to the box's 252, so the factor scales its sum to
    // the box's size. Over an even gain g a place inside the canvas scores 252g x (1 - blend): at
    // blend 1 that is 0, and a place must stand out from its surroundings to score.
    maps.ring_factor = static_cast<double>(blend) * 252.0 / 270.0;
    const std::array<const std::vector<float>*, 2> per_kind{&gains.hires, &gains.multicolor};

    // Each colour's gains are copied out once, into its weight map, and summed from there.
    for (std::size_t kind = 0; kind < 2; ++kind)
        parallel_for(16, [&](std::size_t color) {
            // Each task writes the maps and the scratch table of its own colour, so the 16 need no
            // lock. The kinds run one after the other because they share the scratch tables.
            std::vector<float>& weight = maps.weight[kind][color];
            // The margin stays 0, so the part of a ring off the canvas adds nothing.
            weight.assign(maps.pad_w * maps.pad_h, 0.0f);
            const std::vector<float>& source = *per_kind[kind];
            for (std::size_t v = 0; v < h; ++v)
                for (std::size_t u = 0; u < wide_w; ++u)
                    weight[(v + MARGIN_Y) * maps.pad_w + u + MARGIN_X] = source[16 * (v * wide_w + u) + color];
            maps.base[kind][color] = box_sums(maps, weight, wide_w, h, maps.scratch[color]);
        });
    for (std::size_t color = 0; color < 16; ++color) {
        const bool on = allowed_color(mask, color);
        const bool hires_off = !on || kinds == SpriteKinds::mc;
        // A multicolour sprite shows both shared colours anyway, so either as its own colour would
        // add nothing.
        const bool mc_off = !on || kinds == SpriteKinds::hires || color == d025 || color == d026;
        // Written over the whole map, so its first entry is enough to tell below whether the
        // colour is on.
        if (hires_off) std::ranges::fill(maps.base[HIRES_KIND][color], MINUS_INFINITY);
        if (mc_off) std::ranges::fill(maps.base[MULTICOLOR_KIND][color], MINUS_INFINITY);
    }
    // Carries the minus infinities over, and is already the final score when the ring factor is 0,
    // as rescoring then skips the rings.
    maps.gain = maps.base;
    maps.best.assign(maps.cols * maps.rows, MINUS_INFINITY);
    for (std::size_t kind = 0; kind < 2; ++kind)
        for (std::size_t color = 0; color < 16; ++color)
            maps.enabled[kind][color] = maps.base[kind][color][0] > MINUS_INFINITY;
    rescore_candidates(maps, 0, static_cast<std::int64_t>(maps.rows) - 1, 0, static_cast<std::int64_t>(maps.cols) - 1);
    return maps;
}

void rescore_candidates(PlacementMaps& maps, std::int64_t first_row, std::int64_t last_row, std::int64_t first_col,
                        std::int64_t last_col) {
    // The limits are signed so that a caller can pass a sprite's surroundings past the canvas
    // edges; what lies off the grid is cut here.
    first_row = std::max<std::int64_t>(first_row, 0);
    first_col = std::max<std::int64_t>(first_col, 0);
    last_row = std::min(last_row, static_cast<std::int64_t>(maps.rows) - 1);
    last_col = std::min(last_col, static_cast<std::int64_t>(maps.cols) - 1);
    if (first_row > last_row || first_col > last_col) return;
    const Rectangle rect{static_cast<std::size_t>(first_row), static_cast<std::size_t>(last_row),
                         static_cast<std::size_t>(first_col), static_cast<std::size_t>(last_col)};

    if (maps.ring_factor != 0) {
        const std::size_t count = (rect.r1 - rect.r0 + 1) * (rect.c1 - rect.c0 + 1);
        for (std::size_t kind = 0; kind < 2; ++kind) {
            const auto one = [&](std::size_t color) {
                if (maps.enabled[kind][color]) ring_gains(maps, kind, color, rect, maps.scratch[color]);
            };
            if (count <= SMALL_RECTANGLE) {
                for (std::size_t color = 0; color < 16; ++color) one(color);
            } else {
                parallel_for(16, one);
            }
        }
    }

    // Scores can fall as well as rise, so the old best is no valid start.
    for (std::size_t r = rect.r0; r <= rect.r1; ++r)
        for (std::size_t c = rect.c0; c <= rect.c1; ++c) maps.best[maps.candidate(c, r)] = MINUS_INFINITY;
    for (std::size_t kind = 0; kind < 2; ++kind)
        for (std::size_t color = 0; color < 16; ++color) {
            if (!maps.enabled[kind][color]) continue;
            const std::vector<double>& gain = maps.gain[kind][color];
            for (std::size_t r = rect.r0; r <= rect.r1; ++r)
                for (std::size_t c = rect.c0; c <= rect.c1; ++c) {
                    const std::size_t k = maps.candidate(c, r);
                    double& best = maps.best[k];
                    if (std::isnan(best) || gain[k] > best) best = gain[k];
                }
        }
}

// Zeroes the box in the weights of both kinds and all colours, so that sprites beside it aren't
// charged for gains already taken. The rings that reach a box at (col, row) belong to candidates
// up to 14 columns and 24 rows away on either side: that is the rectangle to rescore.
void clear_sprite_box(PlacementMaps& maps, std::size_t col, std::size_t row) {
    ensure(col < maps.cols && row < maps.rows, "clear_sprite_box: a candidate off the grid");
    for (auto& per_kind : maps.weight)
        for (auto& weight : per_kind)
            for (std::size_t line = 0; line < BOX_H; ++line) {
                float* start = weight.data() + (row + line + MARGIN_Y) * maps.pad_w + col + MARGIN_X;
                std::fill(start, start + BOX_W, 0.0f);
            }
}

SpriteChoice best_kind_and_color(const PlacementMaps& maps, std::int32_t x, std::int32_t y, PinKind kind,
                                 OptionalColor own, ColorMask allowed, std::uint8_t d025, std::uint8_t d026) {
    // x counts canvas pixels and a column is two of them, so x must be even: x 10 is column 5.
    ensure(x >= 0 && y >= 0 && x % 2 == 0 && static_cast<std::size_t>(x / 2) < maps.cols &&
               static_cast<std::size_t>(y) < maps.rows,
           "best_kind_and_color: a position off the candidate grid");
    ensure(!own || *own < 16, "best_kind_and_color: an own colour above 15");
    const std::size_t k = maps.candidate(static_cast<std::size_t>(x / 2), static_cast<std::size_t>(y));
    // Hires stands first and a later gain must be strictly higher, so a tie goes to hires, then to
    // the lower colour.
    std::array<std::size_t, 2> kinds{HIRES_KIND, MULTICOLOR_KIND};
    std::size_t kind_count = 2;
    if (kind == PinKind::hires) kind_count = 1;
    if (kind == PinKind::mc) {
        kinds[0] = MULTICOLOR_KIND;
        kind_count = 1;
    }
    const std::size_t first_color = own ? *own : 0, last_color = own ? *own : 15;

    std::optional<double> best;
    SpriteChoice choice{kinds[0] == MULTICOLOR_KIND, static_cast<std::uint8_t>(first_color)};
    for (std::size_t i = 0; i < kind_count; ++i)
        for (std::size_t color = first_color; color <= last_color; ++color) {
            const double gain = maps.gain[kinds[i]][color][k];
            if (best && !(gain > *best)) continue;
            best = gain;
            choice = {kinds[i] == MULTICOLOR_KIND, static_cast<std::uint8_t>(color)};
        }
    // An own colour asked for is kept even when the maps have it switched off.
    if (own || *best > MINUS_INFINITY) return choice;
    // All the scores tried are minus infinity here, but the sprite still needs a colour: it gets a
    // spare one for the first kind tried, for multicolour apart from the two shared ones.
    const ColorMask mask = allowed == 0 ? ColorMask{0xFFFF} : allowed;
    const bool multicolor = kinds[0] == MULTICOLOR_KIND;
    const std::array<std::uint8_t, 2> shared{d025, d026};
    return {multicolor, first_spare_color(mask, multicolor ? std::span<const std::uint8_t>(shared)
                                                           : std::span<const std::uint8_t>())};
}

}  // namespace kelvorin::core

// Colour pairs and mix plans: how well one pixel can be shown by two palette colours, given how the
// chosen dither method is able to mix them.
//
// A `MixPlan` turns a dither method into a rule for mixing a pair; `MixPlan::pair_cost` is the cost
// of one pixel under one pair, and the two bulk routines lay out all 136 pair costs of every pixel
// (in `ColorPairTable` order) either in pixel order or cell by cell, so that a cell's costs are one
// contiguous slice the cell solvers sum over.
#pragma once

#include "core/dither/pair_mix.hpp"
#include "core/color/palette.hpp"
#include "core/color/quantize.hpp"
#include "core/settings/enums.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

// What the segment cost of a pair needs of its colours, found once for all the pixels.
struct LabSegment {
    LabSegment() = default;
    LabSegment(const Lab& from, const Lab& to)
        : a(from), dl(to.l - from.l), da(to.a - from.a), db(to.b - from.b),
          length(dl * dl + da * da + db * db), same(from == to) {}

    float cost(const Lab& p, float w) const {
        if (same) return squared_distance(p, a);
        float t = ((p.l - a.l) * dl + (p.a - a.a) * da + (p.b - a.b) * db) / length;
        t = std::clamp(t, 0.0f, 1.0f);
        const Lab q{a.l + t * dl, a.a + t * da, a.b + t * db};
        return squared_distance(p, q) + w * length * t * (1.0f - t);
    }

    Lab a{};
    float dl = 0, da = 0, db = 0, length = 0;
    bool same = true;
};

// How the dithers that mix in linear light draw each pair: a share t of the second colour's light
// added to the first's. A pixel is drawn as the point of that mix nearest its own linear colour,
// which in Lab lies on a curve, not on the straight segment between the pair's colours.
class DrawnPairs {
public:
    explicit DrawnPairs(const LabPalette& palette);

    // The cost of p under pair k as drawn: the worse of its segment cost and the squared Lab
    // distance to the mix the pair draws for it, plus w · |B − A|² · t(1 − t) for its share t;
    // `linear` is p in linear light.
    float cost(const Lab& p, const LinearRgb& linear, std::size_t k, float w) const;
    // `cost` under every pair at once, into out[0..136) in pair-table order; in AVX2 where the
    // processor has it, unless `sse_only`.
    void costs(const Lab& p, const LinearRgb& linear, float w, float* out, bool sse_only = false) const;

    // Whether pair k was drawn from these two colours.
    bool holds(std::size_t k, const Lab& a, const Lab& b) const { return pairs_[k].a == a && pairs_[k].b == b; }

private:
    static constexpr std::size_t STEPS = 32;
    struct Pair {
        Lab a{}, b{};
        LabSegment segment;
        LinearRgb from{};
        LinearRgb along{};  // B − A in linear light over its squared length; zero for one colour
        std::array<Lab, STEPS + 1> drawn{};
    };
    std::vector<Pair> pairs_;
    // The same pairs, one array a quantity, so `costs` reads several pairs with one load.
    struct Columns {
        std::array<std::array<float, ColorPairTable::count>, 3> from, along, a, d;
        std::array<float, ColorPairTable::count> length;
        std::array<std::int32_t, ColorPairTable::count> same;  // all bits set for a colour with itself
        // L*, a* and b* of step s of pair k (and a fourth float, 0) at k * (STEPS + 1) + s, so that
        // one load of eight floats holds a step and the next.
        alignas(32) std::array<std::array<float, 4>, ColorPairTable::count * (STEPS + 1)> drawn;
    };
    std::unique_ptr<Columns> columns_;
    bool avx2_ = false;  // whether the processor has AVX2

    void costs_in_sse(const Lab& p, const LinearRgb& linear, float w, float* out) const;
    void costs_in_avx2(const Lab& p, const LinearRgb& linear, float w, float* out) const;
};

// A pair-mix table's levels laid out a level at a time, the 136 pairs side by side, so that one
// pixel's costs under every pair are worked out several pairs at a time, each to the bit of the
// pair and hand plans' own `pair_cost`.
class PairMixColumns {
public:
    explicit PairMixColumns(const PairMixTable& table);

    // The pair plan's costs of p, into out[0..136) in pair-table order; in AVX2 where the processor
    // has it, unless `sse_only`.
    void pair_costs(const Lab& p, float w, float* out, bool sse_only = false) const;
    // The hand plan's, mixing only where that gains more than `threshold`.
    void hand_costs(const Lab& p, float w, float threshold, float* out, bool sse_only = false) const;

private:
    std::size_t levels_ = 0;
    std::vector<float> l_, a_, b_;  // L*, a* and b* of level v of pair k at v * 136 + k
    std::array<float, ColorPairTable::count> distances_{};
    std::vector<float> penalties_;  // the level penalty of each level
    bool avx2_ = false;
};

class MixPlan {
public:
    enum class Kind : std::uint8_t {
        none,       // the pair shows only its two colours; a pixel takes the nearer
        segment,    // any mix on the straight Lab segment, penalised for mixing
        pair,       // the discrete levels of the pair-mix dither
        flat_only,  // the nearer colour plus a thousandth of the segment cost; only where flat
        hand,       // the hand-shaded levels, mixing only when it gains more than the threshold
    };

    static MixPlan none() { return MixPlan(Kind::none); }
    static MixPlan segment() { return MixPlan(Kind::segment); }
    static MixPlan flat_only() { return MixPlan(Kind::flat_only); }
    static MixPlan pair(PairMixTable table);
    static MixPlan hand(PairMixTable table, float gain_threshold);

    static MixPlan for_method(const LabPalette& palette, DitherMethod method, std::size_t pixel_width,
                              std::size_t pixel_height, WidePixels wide);

    // The plan itself, or the none plan where a flat-only cell's neighbourhood (the cell grown by
    // rx, ry on every side, clipped to the picture) is not flat.
    const MixPlan& for_window(std::span<const Lab> pixels, std::size_t width, std::size_t x0, std::size_t y0,
                              std::size_t rx, std::size_t ry) const;

    // The segment plan of a dither that mixes in linear light: a pair then costs the worse of its
    // straight Lab segment and the mix the dither really draws, so a pair is chosen only when both
    // promise the pixel. Other plans are returned unchanged.
    MixPlan drawn_in_linear_light(const LabPalette& palette) const;
    const DrawnPairs* drawn() const { return drawn_.get(); }

    // The cost of pixel p under pair k = (a, b); symmetric in a and b; never allocates.
    float pair_cost(const Lab& p, const LabPalette& palette, std::size_t k, std::uint8_t a, std::uint8_t b,
                    float w) const;
    // pair_cost of p under every pair, into out[0..136) in pair-table order, several pairs at a time
    // where the plan allows; a drawn plan must have been drawn for `palette`.
    void costs(const Lab& p, const LabPalette& palette, float w, float* out) const;

    Kind kind() const { return kind_; }
    const PairMixTable& table() const { return table_; }
    float gain_threshold() const { return gain_threshold_; }
    void set_gain_threshold(float threshold) { gain_threshold_ = threshold; }

private:
    explicit MixPlan(Kind kind) : kind_(kind) {}

    Kind kind_;
    PairMixTable table_;
    float gain_threshold_ = 0;
    std::shared_ptr<const DrawnPairs> drawn_;
    std::shared_ptr<const PairMixColumns> columns_;  // for the pair and hand plans
};

// The squared distance from p to the nearest point of the segment A-B, plus w · |B − A|² · t(1 − t)
// for the mix t that point stands for.
float segment_cost(const Lab& p, const Lab& a, const Lab& b, float w);

// 136 costs a pixel, pixels in the order given: the segment cost of each pair when `mix` is on and
// its colours differ, otherwise the nearer colour's distance.
std::vector<float> compute_pair_costs(std::span<const Lab> pixels, const LabPalette& palette, bool mix, float w);

// The 136 costs a pixel of one whole cw x ch cell at a time, laid out as compute_cell_pair_costs
// lays out each cell: for solvers that read each cell's costs once and need not keep them all.
// Holds the pixels, palette, plan and counted bytes by reference.
class CellPairCosts {
public:
    CellPairCosts(std::span<const Lab> pixels, std::size_t width, std::size_t height, const LabPalette& palette,
                  std::size_t cw, std::size_t ch, const MixPlan& plan, float w,
                  std::optional<std::span<const std::uint8_t>> counted = std::nullopt);

    // The whole cells, row-major.
    std::size_t cells() const { return across_ * down_; }
    std::size_t values_per_cell() const { return cw_ * ch_ * ColorPairTable::count; }
    // Cell c's costs into out[0, values_per_cell()).
    void fill(std::size_t c, float* out) const;
    // From now on a hueless cell whose mean lies well between two hueless colours costs their pair
    // less than its nearer colour alone, for the solvers (see `favour_grey_pairs`); the plan's own
    // costs are left as they are otherwise.
    void favour_grey_cells();

private:
    std::span<const Lab> pixels_;
    std::size_t width_;
    const LabPalette& palette_;
    std::size_t cw_, ch_, across_, down_;
    const MixPlan& plan_;
    float w_;
    std::optional<std::span<const std::uint8_t>> counted_;
    std::array<LabSegment, ColorPairTable::count> segments_;
    // The pairs of two hueless colours (C* under 10), darker first, with their colours' places alone.
    struct GreyPair {
        std::size_t pair, dark, light;
        float dark_l, light_l;
    };
    std::vector<GreyPair> grey_pairs_;
    void favour_grey_pairs(const Lab& mean, const Lab& p, float* out) const;
};

// 136 costs a pixel of every whole cw x ch cell, cells row-major and each cell's pixels row by row,
// under the plan each cell's window gives; a partial cell at the right or bottom edge is left out.
// With `counted`, a pixel whose byte is 0 costs 0 for every pair, so it never sways its cell.
std::vector<float> compute_cell_pair_costs(std::span<const Lab> pixels, std::size_t width, std::size_t height,
                                           const LabPalette& palette, std::size_t cw, std::size_t ch,
                                           const MixPlan& plan, float w,
                                           std::optional<std::span<const std::uint8_t>> counted = std::nullopt);

}  // namespace kelvorin::core

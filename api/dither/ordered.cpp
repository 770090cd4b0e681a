#include "api/dither/ordered.hpp"

#include "core/dither/dispatch.hpp"
#include "core/dither/knoll.hpp"
#include "core/dither/linear_light.hpp"
#include "core/dither/total_order.hpp"
#include "core/error.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace kelvorin::api::dither {

namespace {

using core::ColorMask;
using core::Lab;
using core::LabPalette;
using core::LinearPalette;
using core::LinearRgb;
using core::Rgb;

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr std::size_t MAX_LEVELS = 4096;
constexpr std::size_t PAIRS = 120;

// The nearest whole number, halves away from zero, saturated to 32 bits; NaN gives 0. The body's
// floats and `amount` may be anything.
std::int32_t saturated_round(float value) {
    if (std::isnan(value)) return 0;
    const float r = std::round(value);
    if (r >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// floor(length × threshold) as a list position: a negative or NaN product takes the first entry,
// one of length or more the last.
std::size_t list_position(float threshold, std::size_t length) {
    const float product = static_cast<float>(length) * threshold;
    if (!(product > 0)) return 0;
    if (product >= static_cast<float>(length)) return length - 1;
    return std::min(static_cast<std::size_t>(product), length - 1);
}

// A pixel's colour rounded to whole numbers, with its mask: the key of both caches, and the colour
// every computation of the pixel uses.
struct ColorKey {
    std::array<std::int32_t, 3> rgb{};
    ColorMask mask = 0;
    friend bool operator==(const ColorKey&, const ColorKey&) = default;

    Rgb color() const { return {static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2])}; }
};

struct ColorKeyHash {
    std::size_t operator()(const ColorKey& key) const {
        std::uint64_t h = key.mask;
        for (std::int32_t c : key.rgb) h = (h ^ static_cast<std::uint32_t>(c)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

template <class Value>
using PieceCache = std::unordered_map<ColorKey, Value, ColorKeyHash>;

// Runs pick(i, cache) for every pixel of state 1 over ranges of the piece, each range with a cache
// of its own, so a range's answers never depend on what another range met first.
template <class Value, class Pick>
std::vector<std::uint8_t> each_dithered_pixel(const Piece& piece, Pick&& pick) {
    std::vector<std::uint8_t> out(piece.size(), 0);
    core::parallel_for_ranges(out.size(), 2048, [&](std::size_t begin, std::size_t end) {
        PieceCache<Value> cache;
        for (std::size_t i = begin; i < end; ++i)
            if (piece.body.states[i] == STATE_DITHER) out[i] = pick(i, cache);
    });
    return out;
}

// --- The Knoll branch.

// The mix of one colour sorted dark to light: L copies of the nearest colour when there is nothing
// to mix, else Knoll's list, or the list of the near colours only when the first reaches for far
// ones and measures worse. (This is the list core's ordered_pixel_color builds before it picks.)
core::KnollMix knoll_list(const Rgb& color, ColorMask mask, const LabPalette& lab, const LinearPalette& linear,
                          float factor, float near_weight, std::size_t length) {
    const Lab target = core::rgb_to_lab(color);
    core::KnollMix mix;
    if (!(factor > 0) || std::popcount(mask) <= 1) {
        mix.colors.fill(core::nearest_allowed_color(target, mask, lab));
        mix.count = length;
        return mix;
    }
    const LinearRgb linear_target = core::to_linear(color);
    mix = core::build_knoll_mix(linear_target, mask, lab, linear, factor, length);
    if (near_weight > 0) {
        float least = INF;
        for (std::uint8_t c = 0; c < 16; ++c)
            if (mask >> c & 1) least = std::min(least, core::squared_distance(target, lab[c]));
        ColorMask near = 0;
        for (std::uint8_t c = 0; c < 16; ++c)
            if ((mask >> c & 1) && core::squared_distance(target, lab[c]) <= 9.0f * least + 1.0f)
                near = static_cast<ColorMask>(near | 1u << c);
        if (!std::ranges::all_of(mix.candidates(), [&](std::uint8_t c) { return (near >> c & 1) != 0; })) {
            const core::KnollMix second = core::build_knoll_mix(linear_target, near, lab, linear, factor, length);
            if (core::measure_mix_error(target, mix.candidates(), lab, linear, near_weight) >
                core::measure_mix_error(target, second.candidates(), lab, linear, near_weight))
                mix = second;
        }
    }
    std::sort(mix.colors.begin(), mix.colors.begin() + static_cast<std::ptrdiff_t>(mix.count),
              [&](std::uint8_t p, std::uint8_t q) {
                  const auto kp = core::total_order_key(lab[p].l), kq = core::total_order_key(lab[q].l);
                  return kp != kq ? kp < kq : p < q;
              });
    return mix;
}

std::vector<std::uint8_t> knoll_branch(const Piece& piece, std::span<const ColorMask> masks) {
    const DitherPiece& options = piece.options;
    const LinearPalette linear = core::linear_palette(piece.lab);
    const std::size_t length = core::ordered_mix_length(options.method);
    const float factor = std::isnan(options.amount) ? 0.0f : std::clamp(options.amount, 0.0f, 1.0f) * 0.5f;
    const float near_weight = options.spread * 0.5f;
    return each_dithered_pixel<core::KnollMix>(piece, [&](std::size_t i, PieceCache<core::KnollMix>& cache) {
        const Rgb& p = piece.body.picture.data[i];
        ColorKey key{{saturated_round(p.r), saturated_round(p.g), saturated_round(p.b)}, masks[i]};
        for (std::int32_t& c : key.rgb) c = std::clamp(c, 0, 255);
        auto found = cache.find(key);
        if (found == cache.end())
            found = cache.emplace(key, knoll_list(key.color(), key.mask, piece.lab, linear, factor, near_weight, length))
                        .first;
        return found->second.colors[list_position(piece.body.thresholds[i], length)];
    });
}

// --- The pair branch.

struct PairPick {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    float t = 0;  // the share of the second colour, before rounding to a level
};

struct PairBranch {
    const LabPalette& lab;
    LinearPalette linear;  // of the palette as sent
    PairLevelTable table;
    float spread;
};

float luminance_weighted(const LinearRgb& d, const LinearRgb& e) {
    return 0.2126f * d[0] * e[0] + 0.7152f * d[1] * e[1] + 0.0722f * d[2] * e[2];
}

// The best colour or pair of the mask for a colour, each pair at its nearest level.
PairPick pick_pair(const Rgb& color, ColorMask mask, const PairBranch& branch) {
    if (mask == 0) return {};
    const std::size_t levels = branch.table.levels();
    const LinearRgb target = core::to_linear(color);
    const Lab c = core::linear_to_lab(target);
    PairPick pick;
    pick.first = pick.second = static_cast<std::uint8_t>(std::countr_zero(mask));
    float best = INF;
    for (std::uint8_t a = 0; a < 16; ++a) {
        if (!(mask >> a & 1)) continue;
        const float d = core::squared_distance(c, branch.lab[a]);
        if (d < best) {
            best = d;
            pick = {a, a, 0};
        }
        const LinearRgb& la = branch.linear[a];
        const LinearRgb offset{target[0] - la[0], target[1] - la[1], target[2] - la[2]};
        for (std::uint8_t b = a + 1; b < 16; ++b) {
            if (!(mask >> b & 1)) continue;
            const LinearRgb& lb = branch.linear[b];
            const LinearRgb span{lb[0] - la[0], lb[1] - la[1], lb[2] - la[2]};
            const float dd = luminance_weighted(span, span);
            if (!(dd > 0)) continue;
            float t = luminance_weighted(span, offset) / dd;
            t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
            const auto v = static_cast<std::size_t>(saturated_round(t * static_cast<float>(levels)));
            const float q = static_cast<float>(v) / static_cast<float>(levels);
            const float penalty = branch.spread * core::squared_distance(branch.lab[a], branch.lab[b]) * q * (1.0f - q);
            if (penalty >= best) continue;
            const float cost = penalty + core::squared_distance(c, branch.table.mix(a, b, v));
            if (cost < best) {
                best = cost;
                pick = {a, b, t};
            }
        }
    }
    return pick;
}

std::vector<std::uint8_t> pair_branch(const Piece& piece, std::span<const ColorMask> masks) {
    const DitherPiece& options = piece.options;
    LinearPalette linear{};
    for (std::size_t i = 0; i < 16; ++i)
        for (std::size_t c = 0; c < 3; ++c) linear[i][c] = core::srgb_to_linear(options.palette[i][c]);
    const PairBranch branch{piece.lab, linear, PairLevelTable(options.palette, pair_levels(options.levels)),
                            options.spread};
    return each_dithered_pixel<PairPick>(piece, [&](std::size_t i, PieceCache<PairPick>& cache) {
        const Rgb& p = piece.body.picture.data[i];
        const ColorKey key{{saturated_round(p.r), saturated_round(p.g), saturated_round(p.b)}, masks[i]};
        auto found = cache.find(key);
        if (found == cache.end()) found = cache.emplace(key, pick_pair(key.color(), key.mask, branch)).first;
        const PairPick& pick = found->second;
        return pick.t > piece.body.thresholds[i] ? pick.second : pick.first;
    });
}

// The position of pair (i, j), i < j, among the 120 such pairs: its place in ColorPairTable less
// the i + 1 pairs of a colour with itself before it.
std::size_t pair_slot(std::uint8_t i, std::uint8_t j) {
    ensure(i < j && j < 16, "PairLevelTable: a pair that is not two colours in order");
    return core::ColorPairTable::index(i, j) - (i + 1u);
}

}  // namespace

PairLevelTable::PairLevelTable(const core::PaletteColors& palette, std::size_t levels) : levels_(levels) {
    ensure(levels >= 1 && levels <= MAX_LEVELS, "PairLevelTable: levels outside 1-4096");
    LinearPalette linear{};
    for (std::size_t i = 0; i < 16; ++i)
        for (std::size_t c = 0; c < 3; ++c) linear[i][c] = core::srgb_to_linear(palette[i][c]);
    mixes_.resize(PAIRS * (levels + 1));
    core::parallel_for(16, [&](std::size_t i) {
        for (std::size_t j = i + 1; j < 16; ++j) {
            Lab* out = mixes_.data() + pair_slot(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j)) * (levels + 1);
            for (std::size_t k = 0; k <= levels; ++k) {
                const float f = static_cast<float>(k) / static_cast<float>(levels);
                LinearRgb mix;
                for (std::size_t c = 0; c < 3; ++c) mix[c] = linear[i][c] + f * (linear[j][c] - linear[i][c]);
                out[k] = core::linear_to_lab(mix);
            }
        }
    });
}

const Lab& PairLevelTable::mix(std::uint8_t i, std::uint8_t j, std::size_t k) const {
    ensure(k <= levels_, "PairLevelTable: a level past the last");
    return mixes_[pair_slot(i, j) * (levels_ + 1) + k];
}

std::size_t pair_levels(const std::optional<std::uint64_t>& levels) {
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(levels.value_or(16), 1, MAX_LEVELS));
}

std::vector<std::uint8_t> dither_piece_ordered(const Piece& piece, std::span<const ColorMask> masks) {
    ensure(masks.size() >= piece.size() && piece.body.thresholds.size() >= piece.size(),
                 "dither_piece_ordered: a mask or threshold is missing for some pixel");
    return piece.options.pair_branch ? pair_branch(piece, masks) : knoll_branch(piece, masks);
}

}  // namespace kelvorin::api::dither

#include "core/cells/solve.hpp"

#include "core/cells/lanes.hpp"
#include "core/dither/total_order.hpp"
#include "core/error.hpp"
#include "core/parallel.hpp"
#include "core/settings/lines.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>

namespace kelvorin::core {
namespace {

constexpr std::size_t PAIRS = ColorPairTable::count;
constexpr float INF = std::numeric_limits<float>::infinity();

std::vector<std::uint8_t> colors_of(ColorMask mask) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t c = 0; c < 16; ++c)
        if (mask >> c & 1) out.push_back(c);
    return out;
}

ColorMask bit(std::uint8_t c) { return static_cast<ColorMask>(1u << c); }

ColorMask without(ColorMask allowed, std::span<const std::uint8_t> colors) {
    for (std::uint8_t c : colors) allowed = static_cast<ColorMask>(allowed & ~bit(c));
    return allowed;
}

// The slices of `slice` values each, the last one perhaps shorter.
std::size_t slice_count(std::size_t length, std::size_t slice) { return slice == 0 ? 0 : (length + slice - 1) / slice; }

std::span<const float> slice_at(std::span<const float> costs, std::size_t slice, std::size_t i) {
    const std::size_t begin = i * slice;
    return costs.subspan(begin, std::min(slice, costs.size() - begin));
}

void check_color(std::uint8_t c) { ensure(c < 16, "cell solving: a colour number above 15"); }

// The places in the pair table of every pair of a set's colours, each colour with itself included:
// found once for a set, not at every pixel.
class SetPairs {
public:
    explicit SetPairs(std::span<const std::uint8_t> colors) : colors_(colors) {
        for (std::size_t i = 0; i < colors.size(); ++i)
            for (std::size_t j = i; j < colors.size(); ++j)
                at_[count_++] = static_cast<std::uint8_t>(ColorPairTable::index(colors[i], colors[j]));
    }
    // The cost of one pixel under the set: its cheapest pair, and of each colour with the pixel's
    // extra colour when there is one.
    float cost(const float* row, const std::uint8_t* extra) const {
        float m = INF;
        for (std::size_t k = 0; k < count_; ++k) m = std::min(m, row[at_[k]]);
        if (extra) {
            m = std::min(m, row[ColorPairTable::index(*extra, *extra)]);
            for (std::uint8_t c : colors_) m = std::min(m, row[ColorPairTable::index(*extra, c)]);
        }
        return m;
    }

private:
    std::span<const std::uint8_t> colors_;
    std::array<std::uint8_t, 32 * 33 / 2> at_;  // the first count_ are set
    std::size_t count_ = 0;
};

// The picked colours that lower some pixel's cost, latest first to go: a colour that lowers none
// would only fill a slot, and a slot filled for nothing brings a colour nobody asked for into the
// cell (the lowest-numbered one, as combinations run in ascending order), which the dither then
// uses. The fixed colours always stay; the first pixel that needs a colour ends its scan.
ColorMask useful_colors(std::span<const float> costs, std::size_t count, std::span<const std::uint8_t> fixed,
                        std::span<const std::uint8_t> picked, const std::uint8_t* extra) {
    std::array<std::uint8_t, 32> set{};
    ensure(fixed.size() + picked.size() <= set.size(), "search_shared_colors: too many colours in a set");
    std::copy(fixed.begin(), fixed.end(), set.begin());
    std::copy(picked.begin(), picked.end(), set.begin() + static_cast<std::ptrdiff_t>(fixed.size()));
    std::size_t size = fixed.size() + picked.size();
    for (std::size_t k = size; k-- > fixed.size();) {
        std::array<std::uint8_t, 32> rest{};
        std::copy_n(set.begin(), k, rest.begin());
        std::copy(set.begin() + static_cast<std::ptrdiff_t>(k) + 1, set.begin() + static_cast<std::ptrdiff_t>(size),
                  rest.begin() + static_cast<std::ptrdiff_t>(k));
        const std::uint8_t x = set[k];
        // x's pairs with the set's colours, itself included.
        std::array<std::uint8_t, 32> own_at{};
        for (std::size_t j = 0; j < size; ++j) own_at[j] = static_cast<std::uint8_t>(ColorPairTable::index(x, set[j]));
        const SetPairs others(std::span(rest.data(), size - 1));
        bool lowers = false;
        for (std::size_t p = 0; p < count && !lowers; ++p) {
            const float* row = costs.data() + p * PAIRS;
            const std::uint8_t* e = extra ? extra + p : nullptr;
            // The set's cheapest pair is below the rest's exactly where x's cheapest pair is, as
            // neither minimum ever takes a NaN cost.
            float own = INF;
            for (std::size_t j = 0; j < size; ++j) own = std::min(own, row[own_at[j]]);
            if (e) own = std::min(own, row[ColorPairTable::index(*e, x)]);
            lowers = own < others.cost(row, e);
        }
        if (lowers) continue;
        set = rest;
        --size;
    }
    ColorMask mask = 0;
    for (std::size_t k = fixed.size(); k < size; ++k) mask = static_cast<ColorMask>(mask | bit(set[k]));
    return mask;
}

using lanes::Lanes;
using lanes::LANES;
constexpr std::size_t BLOCKS = 16 / LANES;

// A cell's pair costs as a full 16 x 16 matrix a pixel: row a of pixel p holds the cost of a with
// each colour, so the pairs of one colour with every other are one run of lanes, whatever the
// candidates. Built once a cell and read by every search over it.
class PairMatrix {
public:
    PairMatrix() = default;
    // The matrix of these costs, in the storage of the one before.
    void assign(std::span<const float> costs) {
        count_ = costs.size() / PAIRS;
        values_.resize(count_ * 256);
        alone_.resize(count_ * 16);
        for (std::size_t p = 0; p < count_; ++p) {
            const float* row = costs.data() + p * PAIRS;
            float* to = values_.data() + p * 256;
            // The table holds a's pairs with a and the colours above it as one run: read from a
            // places before it, lane b is colour b's pair from b = a on. The lanes below a (the end
            // of the run before) are then set from the rows above.
            for (std::size_t a = 0; a < 16; ++a) {
                const auto c = static_cast<std::uint8_t>(a);
                std::memcpy(to + a * 16, row + ColorPairTable::index(c, c) - a, 16 * sizeof(float));
            }
            for (std::size_t a = 1; a < 16; ++a)
                for (std::size_t b = 0; b < a; ++b) to[a * 16 + b] = to[b * 16 + a];
            for (std::size_t a = 0; a < 16; ++a) alone_[p * 16 + a] = to[a * 16 + a];
        }
    }
    std::size_t count() const { return count_; }
    // The costs of colour a with colours 0-15 at pixel p.
    const float* with(std::size_t p, std::uint8_t a) const { return values_.data() + p * 256 + a * 16; }
    // The cost of each colour 0-15 with itself at pixel p.
    const float* alone(std::size_t p) const { return alone_.data() + p * 16; }

private:
    std::size_t count_ = 0;
    std::vector<float> values_;
    std::vector<float> alone_;
};

// Lane blocks [first, 16 / N) of the last colour's sums, N lanes a block of V: for each colour,
// the sum over pixels of the cheaper of the previous cost and the colour's own, added in pixel
// order; with `pair`, the previous cost is first lowered by the colour picked last (`with`) and the
// colour's own by its pair with it (as a deeper level would be built), so that the level after the
// colour picked last is never stored. The chains of additions of the blocks overlap. Each lane does
// the same operations in the same order whatever the width, so the sums are the same bits.
template <class V, std::size_t M, bool WITH_PAIR>
[[gnu::always_inline]] inline void completion_block(const float* previous, const float* level, const PairMatrix& pairs,
                                                    std::uint8_t with, std::size_t first, float* sums) {
    constexpr std::size_t N = sizeof(V) / sizeof(float);
    std::array<V, M> s{};
    for (std::size_t p = 0; p < pairs.count(); ++p) {
        const float x = WITH_PAIR ? std::min(previous[p], level[p * 16 + with]) : previous[p];
        V before;
        if constexpr (N == 8) before = V{x, x, x, x, x, x, x, x};
        else before = V{x, x, x, x};
        const float* own = level + p * 16 + first * N;
        const float* pair = WITH_PAIR ? pairs.with(p, with) + first * N : nullptr;
        for (std::size_t k = 0; k < M; ++k) {
            // std::min's choices, lane by lane: the second only where it is below the first.
            V o;
            std::memcpy(&o, own + k * N, sizeof o);
            if constexpr (WITH_PAIR) {
                V q;
                std::memcpy(&q, pair + k * N, sizeof q);
                o = q < o ? q : o;
            }
            s[k] += o < before ? o : before;
        }
    }
    for (std::size_t k = 0; k < M; ++k) std::memcpy(sums + (first + k) * N, &s[k], sizeof s[k]);
}

// G completions with a pair at once, for G colours picked last (`with`) beside the same ones
// picked before: each the sums completion_block gives, their chains of additions side by side (one
// chain a block waits on each addition before it, so more chains keep the adder busy).
template <class V, std::size_t M, std::size_t G>
[[gnu::always_inline]] inline void completion_group_block(const float* previous, const float* level,
                                                          const PairMatrix& pairs,
                                                          const std::array<std::uint8_t, G>& with,
                                                          std::size_t first, const std::array<float*, G>& sums) {
    constexpr std::size_t N = sizeof(V) / sizeof(float);
    std::array<std::array<V, M>, G> s{};
    for (std::size_t p = 0; p < pairs.count(); ++p) {
        V own[M];
        for (std::size_t k = 0; k < M; ++k) std::memcpy(&own[k], level + p * 16 + (first + k) * N, sizeof own[k]);
        for (std::size_t g = 0; g < G; ++g) {
            const float x = std::min(previous[p], level[p * 16 + with[g]]);
            V before;
            if constexpr (N == 8) before = V{x, x, x, x, x, x, x, x};
            else before = V{x, x, x, x};
            const float* pair = pairs.with(p, with[g]) + first * N;
            for (std::size_t k = 0; k < M; ++k) {
                V q;
                std::memcpy(&q, pair + k * N, sizeof q);
                const V o = q < own[k] ? q : own[k];
                s[g][k] += o < before ? o : before;
            }
        }
    }
    for (std::size_t g = 0; g < G; ++g)
        for (std::size_t k = 0; k < M; ++k) std::memcpy(sums[g] + (first + k) * N, &s[g][k], sizeof s[g][k]);
}

using Lanes8 = float __attribute__((vector_size(8 * sizeof(float))));

template <std::size_t M, bool WITH_PAIR>
__attribute__((target("avx2"))) void completion_block_avx2(const float* previous, const float* level,
                                                           const PairMatrix& pairs, std::uint8_t with,
                                                           std::size_t first, float* sums) {
    completion_block<Lanes8, M, WITH_PAIR>(previous, level, pairs, with, first, sums);
}

template <std::size_t M, std::size_t G>
__attribute__((target("avx2"))) void completion_group_block_avx2(const float* previous, const float* level,
                                                                 const PairMatrix& pairs,
                                                                 const std::array<std::uint8_t, G>& with,
                                                                 std::size_t first, const std::array<float*, G>& sums) {
    completion_group_block<Lanes8, M, G>(previous, level, pairs, with, first, sums);
}

bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

// Runs a routine over the lane blocks from four-lane block `first` on: in eight lanes a block where
// the processor has AVX2 (avx2<M>(from), from the eight-lane block that holds the first lane asked
// for), else in four (sse<M>(from)); M blocks from block `from`.
template <class Sse, class Avx2>
void by_blocks(std::size_t first, const Sse& sse, const Avx2& avx2) {
    if (has_avx2()) {
        if (first * LANES >= 8) avx2.template operator()<1>(std::size_t{1});
        else avx2.template operator()<2>(std::size_t{0});
        return;
    }
    switch (BLOCKS - first) {
        case 1: sse.template operator()<1>(first); break;
        case 2: sse.template operator()<2>(first); break;
        case 3: sse.template operator()<3>(first); break;
        default: sse.template operator()<4>(std::size_t{0}); break;
    }
}

template <bool WITH_PAIR>
void completion_sums(const float* previous, const float* level, const PairMatrix& pairs, std::uint8_t with,
                     std::size_t first, float* sums) {
    by_blocks(
        first,
        [&]<std::size_t M>(std::size_t from) {
            completion_block<Lanes, M, WITH_PAIR>(previous, level, pairs, with, from, sums);
        },
        [&]<std::size_t M>(std::size_t from) {
            completion_block_avx2<M, WITH_PAIR>(previous, level, pairs, with, from, sums);
        });
}

// completion_sums with a pair for G colours picked last, from the lanes of `first` on for all.
template <std::size_t G>
void completion_group_sums(const float* previous, const float* level, const PairMatrix& pairs,
                           const std::array<std::uint8_t, G>& with, std::size_t first,
                           const std::array<float*, G>& sums) {
    by_blocks(
        first,
        [&]<std::size_t M>(std::size_t from) {
            completion_group_block<Lanes, M, G>(previous, level, pairs, with, from, sums);
        },
        [&]<std::size_t M>(std::size_t from) {
            completion_group_block_avx2<M, G>(previous, level, pairs, with, from, sums);
        });
}

// The first level, N lanes a block of V: each colour's cost alone at each pixel, lowered by its
// pairs with the fixed colours and then with the pixel's extra colour, as std::min lowers it.
template <class V>
[[gnu::always_inline]] inline void first_level_blocks(const PairMatrix& pairs, std::span<const std::uint8_t> fixed,
                                                      const std::uint8_t* extra, float* level) {
    constexpr std::size_t N = sizeof(V) / sizeof(float);
    V none;
    for (std::size_t j = 0; j < N; ++j) none[j] = INF;
    const auto lower = [](V& m, const float* from) {
        V q;
        std::memcpy(&q, from, sizeof q);
        m = q < m ? q : m;
    };
    for (std::size_t p = 0; p < pairs.count(); ++p)
        for (std::size_t k = 0; k < 16; k += N) {
            V m = none;
            lower(m, pairs.alone(p) + k);
            for (std::uint8_t f : fixed) lower(m, pairs.with(p, f) + k);
            if (extra) lower(m, pairs.with(p, extra[p]) + k);
            std::memcpy(level + p * 16 + k, &m, sizeof m);
        }
}

__attribute__((target("avx2"))) void first_level_avx2(const PairMatrix& pairs, std::span<const std::uint8_t> fixed,
                                                       const std::uint8_t* extra, float* level) {
    first_level_blocks<Lanes8>(pairs, fixed, extra, level);
}

void first_level(const PairMatrix& pairs, std::span<const std::uint8_t> fixed, const std::uint8_t* extra,
                 float* level) {
    if (has_avx2()) first_level_avx2(pairs, fixed, extra, level);
    else first_level_blocks<Lanes>(pairs, fixed, extra, level);
}

// Lane blocks [first, 16 / N) of the level below the one where colour c is picked: each colour's
// cost at each pixel lowered by its pair with c, as std::min lowers it; and each pixel's cost so far
// lowered by c's own, into `next`.
template <class V, std::size_t M>
[[gnu::always_inline]] inline void lower_level_block(const float* previous, const float* level,
                                                     const PairMatrix& pairs, std::uint8_t c, std::size_t first,
                                                     float* next, float* deeper) {
    constexpr std::size_t N = sizeof(V) / sizeof(float);
    for (std::size_t p = 0; p < pairs.count(); ++p) {
        next[p] = std::min(previous[p], level[p * 16 + c]);
        for (std::size_t k = 0; k < M; ++k) {
            const std::size_t at = p * 16 + (first + k) * N;
            V own, pair;
            std::memcpy(&own, level + at, sizeof own);
            std::memcpy(&pair, pairs.with(p, c) + (first + k) * N, sizeof pair);
            const V lowered = pair < own ? pair : own;
            std::memcpy(deeper + at, &lowered, sizeof lowered);
        }
    }
}

template <std::size_t M>
__attribute__((target("avx2"))) void lower_level_block_avx2(const float* previous, const float* level,
                                                            const PairMatrix& pairs, std::uint8_t c,
                                                            std::size_t first, float* next, float* deeper) {
    lower_level_block<Lanes8, M>(previous, level, pairs, c, first, next, deeper);
}

// lower_level_block from the lanes of `first` on (in blocks of four), eight lanes a block where the
// processor has AVX2.
void lower_level(const float* previous, const float* level, const PairMatrix& pairs, std::uint8_t c,
                 std::size_t first, float* next, float* deeper) {
    by_blocks(
        first,
        [&]<std::size_t M>(std::size_t from) {
            lower_level_block<Lanes, M>(previous, level, pairs, c, from, next, deeper);
        },
        [&]<std::size_t M>(std::size_t from) {
            lower_level_block_avx2<M>(previous, level, pairs, c, from, next, deeper);
        });
}

// Sorts trials by total error, stably, in the IEEE total order.
template <class Trial>
void sort_trials(std::vector<Trial>& trials) {
    std::stable_sort(trials.begin(), trials.end(),
                     [](const Trial& x, const Trial& y) { return total_less(x.error, y.error); });
}

// The sums of one cell's colour sets found under the backgrounds searched before, for the searches
// under the next ones: a set that holds two of the backgrounds tried comes up under each of them. A
// set's sum adds, in pixel order, each pixel's cheapest pair of the set's colours. The search's
// minima never take a NaN cost (it is always the second operand, which std::min takes only when
// below), so each is the least of the set's other costs whatever their order, bar the sign of a
// zero, which leaves a sum the same bits: a sum read back is the sum the search would find.
struct KnownSums {
    std::span<float> by_mask;  // a set's sum at its mask, 1 << 16 of them
    // The fixed colours searched before over the cell, with sets of the same size, every other
    // colour of them a candidate: the sum of every set that holds one of them is in by_mask.
    ColorMask done = 0;
    // The fixed colours to be searched after: only the sums of sets that hold one of them are read
    // back, so only those are kept.
    ColorMask later = 0;
};

// One of the best sets a search holds, with its colours in the order they were picked.
struct Held {
    float error;
    std::array<std::uint8_t, 16> picked;
};

// A worker's buffers for its searches, kept for its next ones: a search writes all it reads.
struct SearchBuffers {
    std::vector<float> base, reach, stack;
    std::vector<Held> held;
    std::vector<ColorMask> from;
};

// search_shared_colors over a cell's costs and their matrix; with `known`, the sums of sets found
// under other fixed colours are read back and those it works out are kept there.
std::vector<ScoredMask> search_cell(std::span<const float> costs, const PairMatrix& pairs,
                                    std::span<const std::uint8_t> fixed,
                                    std::optional<std::span<const std::uint8_t>> extra,
                                    std::span<const std::uint8_t> candidates, std::size_t pick, std::size_t keep,
                                    KnownSums* known = nullptr) {
    const std::size_t count = costs.size() / PAIRS;
    keep = std::max<std::size_t>(keep, 1);
    const std::size_t depth_total = std::min(pick, candidates.size());
    ensure(!extra || extra->size() >= count, "search_shared_colors: an extra colour is missing for some pixel");
    ensure(fixed.size() <= 16, "search_shared_colors: more than 16 fixed colours");
    ensure(depth_total <= 16, "search_shared_colors: more than 16 colours to pick");
    ColorMask fixed_mask = 0;
    for (std::uint8_t f : fixed) {
        check_color(f);
        fixed_mask = static_cast<ColorMask>(fixed_mask | bit(f));
    }
    for (std::uint8_t c : candidates) check_color(c);
    if (extra)
        for (std::uint8_t e : *extra) check_color(e);
    ensure(!known || !extra, "search_shared_colors: sums kept across searches with extra colours");

    thread_local SearchBuffers buffers;
    // The cheapest pair of the fixed colours (and each pixel's extra colour) for every pixel.
    std::vector<float>& base = buffers.base;
    base.resize(count);
    for (std::size_t p = 0; p < count; ++p) {
        const float* row = costs.data() + p * PAIRS;
        float m = INF;
        for (std::size_t i = 0; i < fixed.size(); ++i)
            for (std::size_t j = i; j < fixed.size(); ++j) m = std::min(m, row[ColorPairTable::index(fixed[i], fixed[j])]);
        if (extra) {
            const std::uint8_t e = (*extra)[p];
            m = std::min(m, row[ColorPairTable::index(e, e)]);
            for (std::uint8_t f : fixed) m = std::min(m, row[ColorPairTable::index(e, f)]);
        }
        base[p] = m;
    }
    if (depth_total == 0) {
        float sum = 0;
        for (float v : base) sum += v;
        return {{sum, fixed_mask}};
    }

    const std::size_t n = candidates.size();
    const std::uint8_t* extra_colors = extra ? extra->data() : nullptr;
    // With the candidates in ascending order, the colours after a candidate lie in the lanes from
    // its own block on; otherwise every lane is worked.
    const bool ascending = std::adjacent_find(candidates.begin(), candidates.end(), std::greater_equal<>()) ==
                           candidates.end();
    auto first_block = [&](std::uint8_t c) { return ascending ? c / LANES : std::size_t{0}; };

    // For every depth, each colour's cheapest pair per pixel with itself, the fixed colours, the
    // pixel's extra colour and the colours picked above: planes of 16 lanes a pixel, one lane a
    // colour (those that are no candidate are worked and never read). Minima of the same values in
    // another order are the same (NaN costs never win, as before). A level below the first is
    // written from the lanes of the colours after the one picked above it, and only those are read.
    std::vector<float>& reach = buffers.reach;
    reach.resize(depth_total * count * 16);
    first_level(pairs, fixed, extra_colors, reach.data());

    // One array of per-pixel minima for every depth but the last two, reused by every completion.
    std::vector<float>& stack = buffers.stack;
    stack.resize((depth_total > 2 ? depth_total - 2 : 0) * count);
    std::array<float, 16> sums{};
    std::array<std::uint8_t, 16> picked{};
    std::vector<Held>& held = buffers.held;
    held.clear();
    held.reserve(keep + 1);

    // The last colour, after the candidates up to `start`: every set's whole sum is compared with
    // the threshold. With costs that are never negative a partial sum that reaches the threshold
    // ends at or above it, so this holds the sets a search that stops early would.
    auto hold = [&](std::size_t depth, std::size_t start, const std::array<float, 16>& summed) {
        for (std::size_t i = start; i < n; ++i) {
            const std::uint8_t c = candidates[i];
            const float sum = summed[c];
            const float threshold = held.size() < keep ? INF : held.back().error;
            if (!(sum < threshold)) continue;
            picked[depth] = c;
            const auto at = std::upper_bound(held.begin(), held.end(), sum,
                                             [](float value, const Held& r) { return value < r.error; });
            held.insert(at, Held{sum, picked});
            if (held.size() > keep) held.pop_back();
        }
    };
    // The candidates from each position on.
    std::vector<ColorMask>& from = buffers.from;
    from.assign(n + 1, 0);
    for (std::size_t i = n; i-- > 0;) from[i] = static_cast<ColorMask>(from[i + 1] | bit(candidates[i]));
    // The colours fixed and picked above `depth`.
    auto above = [&](std::size_t depth) {
        ColorMask mask = fixed_mask;
        for (std::size_t k = 0; k < depth; ++k) mask = static_cast<ColorMask>(mask | bit(picked[k]));
        return mask;
    };
    // Whether the sums of the sets of those colours with each candidate from `start` on were found
    // before; then they are in `summed`.
    auto recall = [&](std::size_t depth, std::size_t start, std::array<float, 16>& summed) {
        const ColorMask set = above(depth);
        if (!known || !(set & known->done)) return false;
        for (ColorMask colors = from[start]; colors != 0; colors &= static_cast<ColorMask>(colors - 1)) {
            const auto c = static_cast<std::uint8_t>(std::countr_zero(colors));
            summed[c] = known->by_mask[set | bit(c)];
        }
        return true;
    };
    auto remember = [&](std::size_t depth, std::size_t start, const std::array<float, 16>& summed) {
        if (!known) return;
        const ColorMask set = above(depth);
        // Beside colours that hold no later fixed colour, only the candidates that are one make a
        // set read back.
        ColorMask colors = from[start];
        if (!(set & known->later)) colors &= known->later;
        for (; colors != 0; colors &= static_cast<ColorMask>(colors - 1)) {
            const auto c = static_cast<std::uint8_t>(std::countr_zero(colors));
            known->by_mask[set | bit(c)] = summed[c];
        }
    };
    auto complete = [&](std::size_t depth, std::size_t start, const float* previous, const float* level,
                        std::optional<std::uint8_t> with) {
        if (start >= n) return;
        if (!recall(depth, start, sums)) {
            const std::size_t first = first_block(candidates[start]);
            if (with) completion_sums<true>(previous, level, pairs, *with, first, sums.data());
            else completion_sums<false>(previous, level, pairs, 0, first, sums.data());
            remember(depth, start, sums);
        }
        hold(depth, start, sums);
    };
    // The sums of up to four last-but-one colours summed together.
    std::array<std::array<float, 16>, 4> group_sums{};
    // Those of the colours at `at` in candidates[i, i + g) that no search found before, four, two
    // or one at a time, from the lanes of `first` on.
    auto sum_group = [&](const float* previous, const float* level, std::size_t i, std::span<const std::size_t> at,
                         std::size_t first) {
        std::size_t k = 0;
        for (; k + 4 <= at.size(); k += 4)
            completion_group_sums<4>(previous, level, pairs,
                                     {candidates[i + at[k]], candidates[i + at[k + 1]], candidates[i + at[k + 2]],
                                      candidates[i + at[k + 3]]},
                                     first,
                                     {group_sums[at[k]].data(), group_sums[at[k + 1]].data(),
                                      group_sums[at[k + 2]].data(), group_sums[at[k + 3]].data()});
        for (; k + 2 <= at.size(); k += 2)
            completion_group_sums<2>(previous, level, pairs, {candidates[i + at[k]], candidates[i + at[k + 1]]},
                                     first, {group_sums[at[k]].data(), group_sums[at[k + 1]].data()});
        if (k < at.size())
            completion_sums<true>(previous, level, pairs, candidates[i + at[k]], first, group_sums[at[k]].data());
    };

    auto search = [&](auto&& self, std::size_t depth, std::size_t start, const float* previous) -> void {
        const float* level = reach.data() + depth * count * 16;
        for (std::size_t i = start; i + (depth_total - depth) <= n; ++i) {
            const std::uint8_t c = candidates[i];
            picked[depth] = c;
            // The level after the last but one is never stored: its sums lower each pixel's cost
            // by c and each colour by its pair with c as they go. Up to four such colours, each
            // with a colour after it, are summed side by side, their sets then held in the order
            // one at a time would hold them.
            if (depth + 2 == depth_total) {
                const std::size_t g = std::min<std::size_t>(4, n - 1 - i);
                std::array<std::size_t, 4> unknown{};
                std::size_t unknowns = 0;
                for (std::size_t j = 0; j < g; ++j) {
                    picked[depth] = candidates[i + j];
                    if (!recall(depth + 1, i + j + 1, group_sums[j])) unknown[unknowns++] = j;
                }
                sum_group(previous, level, i, std::span(unknown.data(), unknowns), first_block(candidates[i + 1]));
                for (std::size_t k = 0; k < unknowns; ++k) {
                    picked[depth] = candidates[i + unknown[k]];
                    remember(depth + 1, i + unknown[k] + 1, group_sums[unknown[k]]);
                }
                for (std::size_t j = 0; j < g; ++j) {
                    picked[depth] = candidates[i + j];
                    hold(depth + 1, i + j + 1, group_sums[j]);
                }
                i += g - 1;
                continue;
            }
            float* next = stack.data() + depth * count;
            // Two colours at least come after c here.
            lower_level(previous, level, pairs, c, first_block(candidates[i + 1]), next,
                        reach.data() + (depth + 1) * count * 16);
            self(self, depth + 1, i + 1, next);
        }
    };
    if (depth_total == 1) complete(0, 0, base.data(), reach.data(), std::nullopt);
    else search(search, 0, 0, base.data());

    // Only the sets held lose their idle colours, so the search prunes as it would without the
    // rule. Sets that differ only in a colour that lowers nothing are one set, with one sum.
    std::vector<ScoredMask> found;
    found.reserve(held.size());
    for (const Held& h : held) {
        const ColorMask mask = static_cast<ColorMask>(
            fixed_mask | useful_colors(costs, count, fixed, std::span(h.picked.data(), depth_total), extra_colors));
        if (std::none_of(found.begin(), found.end(), [&](const ScoredMask& r) { return r.mask == mask; }))
            found.push_back(ScoredMask{h.error, mask});
    }
    return found;
}

}  // namespace

std::vector<ScoredMask> search_shared_colors(std::span<const float> costs, std::span<const std::uint8_t> fixed,
                                             std::optional<std::span<const std::uint8_t>> extra,
                                             std::span<const std::uint8_t> candidates, std::size_t pick,
                                             std::size_t keep) {
    // A worker's matrix, kept for its next cells.
    thread_local PairMatrix pairs;
    pairs.assign(costs);
    return search_cell(costs, pairs, fixed, extra, candidates, pick, keep);
}

namespace {

// pick_shared_colors over a cell's costs and their matrix.
ScoredMask pick_in_cell(std::span<const float> costs, const PairMatrix& pairs, std::span<const std::uint8_t> fixed,
                        std::span<const std::uint8_t> candidates, std::size_t pick, KnownSums* known = nullptr) {
    std::vector<ScoredMask> found = search_cell(costs, pairs, fixed, std::nullopt, candidates, pick, 1, known);
    // Only NaN costs leave nothing held; the fixed colours alone then stand.
    if (found.empty()) {
        ColorMask mask = 0;
        for (std::uint8_t f : fixed) mask = static_cast<ColorMask>(mask | bit(f));
        return {INF, mask};
    }
    return found.front();
}

// The shared colours of one background and their candidates beside them.
struct SharedTrial {
    std::vector<std::uint8_t> shared;
    std::vector<std::uint8_t> candidates;
};

SharedTrial shared_trial(std::uint8_t background, std::optional<std::uint8_t> reserve, ColorMask allowed) {
    check_color(background);
    SharedTrial trial{{background}, {}};
    if (reserve && *reserve != background) trial.shared.push_back(*reserve);
    trial.candidates = colors_of(without(allowed, trial.shared));
    return trial;
}

}  // namespace

ScoredMask pick_shared_colors(std::span<const float> costs, std::span<const std::uint8_t> fixed,
                              std::span<const std::uint8_t> candidates, std::size_t pick) {
    thread_local PairMatrix pairs;
    pairs.assign(costs);
    return pick_in_cell(costs, pairs, fixed, candidates, pick);
}

std::pair<std::vector<ColorMask>, std::vector<float>> solve_cells_with_shared(std::span<const float> costs,
                                                                              std::size_t pixels_per_cell,
                                                                              std::size_t own,
                                                                              std::span<const std::uint8_t> shared,
                                                                              ColorMask allowed) {
    const std::vector<std::uint8_t> candidates = colors_of(allowed);
    const std::size_t slice = pixels_per_cell * PAIRS;
    const std::size_t cells = slice_count(costs.size(), slice);
    std::vector<ColorMask> masks(cells);
    std::vector<float> errors(cells);
    parallel_for(cells, [&](std::size_t c) {
        const ScoredMask best = pick_shared_colors(slice_at(costs, slice, c), shared, candidates, own);
        masks[c] = best.mask;
        errors[c] = best.error;
    });
    return {std::move(masks), std::move(errors)};
}

std::vector<std::vector<ColorMask>> rank_cells_with_shared(std::span<const float> costs, std::size_t pixels_per_cell,
                                                           std::size_t own, std::span<const std::uint8_t> shared,
                                                           ColorMask allowed, std::size_t keep) {
    const std::vector<std::uint8_t> candidates = colors_of(allowed);
    const std::size_t slice = pixels_per_cell * PAIRS;
    const std::size_t cells = slice_count(costs.size(), slice);
    std::vector<std::vector<ColorMask>> lists(cells);
    parallel_for(cells, [&](std::size_t c) {
        for (const ScoredMask& r :
             search_shared_colors(slice_at(costs, slice, c), shared, std::nullopt, candidates, own, keep))
            lists[c].push_back(r.mask);
    });
    return lists;
}

std::vector<std::uint8_t> list_background_candidates(std::span<const Lab> pixels, const LabPalette& palette,
                                                     ColorMask allowed, std::size_t n) {
    if (allowed == 0) return {};
    // Each slice counts its own pixels; the counts are whole numbers, so their sum is the same in
    // any order.
    constexpr std::size_t SLICE = 1024;
    std::vector<std::array<std::size_t, 16>> slice_counts(slice_count(pixels.size(), SLICE));
    parallel_for(slice_counts.size(), [&](std::size_t s) {
        std::array<std::size_t, 16>& counted = slice_counts[s];
        counted.fill(0);
        for (std::size_t i = s * SLICE; i < std::min(pixels.size(), (s + 1) * SLICE); ++i)
            ++counted[nearest_allowed_color(pixels[i], allowed, palette)];
    });
    std::array<std::size_t, 16> counts{};
    for (const auto& counted : slice_counts)
        for (std::size_t c = 0; c < 16; ++c) counts[c] += counted[c];
    std::vector<std::uint8_t> colors = colors_of(allowed);
    std::stable_sort(colors.begin(), colors.end(),
                     [&](std::uint8_t x, std::uint8_t y) { return counts[x] > counts[y]; });
    colors.resize(std::min(colors.size(), std::max<std::size_t>(n, 1)));
    return colors;
}

namespace {

// A cell's costs: a slice of costs kept for every cell, or worked out into the scratch buffer.
using CellCostsOf = std::function<std::span<const float>(std::size_t cell, std::vector<float>& scratch)>;

CellCostsOf slices_of(std::span<const float> costs, std::size_t slice) {
    return [costs, slice](std::size_t c, std::vector<float>&) { return slice_at(costs, slice, c); };
}

// rank_backgrounds over `cells` cells whose costs come from costs_of.
std::vector<BackgroundTrial> rank_backgrounds_of(std::size_t cells, const CellCostsOf& costs_of, std::size_t own,
                                                 std::optional<std::uint8_t> reserve, ColorMask allowed,
                                                 std::span<const std::uint8_t> candidates) {
    ensure(!candidates.empty(), "a background to try");
    const std::size_t own_left = reserve ? (own > 0 ? own - 1 : 0) : own;
    std::vector<SharedTrial> tried;
    tried.reserve(candidates.size());
    for (std::uint8_t g : candidates) tried.push_back(shared_trial(g, reserve, allowed));
    // The backgrounds share the sums of the sets that hold two of them when every background's
    // sets are the same size and the other backgrounds are among its candidates.
    const bool shares = tried.size() > 1 && std::all_of(candidates.begin(), candidates.end(), [&](std::uint8_t g) {
        return (allowed >> g & 1) && reserve != g;
    });
    // Cell by cell, every background in turn, so a cell's matrix is built once for all of them.
    std::vector<std::vector<ColorMask>> masks(tried.size(), std::vector<ColorMask>(cells));
    std::vector<std::vector<float>> errors(tried.size(), std::vector<float>(cells));
    parallel_for(cells, [&](std::size_t c) {
        // A worker's table of sums, kept for its next cells: a cell reads only what it wrote.
        thread_local std::vector<float> table;
        KnownSums known;
        if (shares) {
            table.resize(std::size_t{1} << 16);
            known.by_mask = table;
        }
        // A worker's cell costs and matrix, kept for its next cells: each is written whole.
        thread_local std::vector<float> scratch;
        thread_local PairMatrix pairs;
        const std::span<const float> cell = costs_of(c, scratch);
        pairs.assign(cell);
        for (std::size_t t = 0; t < tried.size(); ++t) {
            known.later = 0;
            for (std::size_t u = t + 1; u < tried.size(); ++u)
                known.later = static_cast<ColorMask>(known.later | bit(candidates[u]));
            const ScoredMask best = pick_in_cell(cell, pairs, tried[t].shared, tried[t].candidates, own_left,
                                                 shares ? &known : nullptr);
            known.done = static_cast<ColorMask>(known.done | bit(candidates[t]));
            masks[t][c] = best.mask;
            errors[t][c] = best.error;
        }
    });
    std::vector<BackgroundTrial> trials;
    trials.reserve(candidates.size());
    for (std::size_t t = 0; t < tried.size(); ++t) {
        float total = 0;
        for (float e : errors[t]) total += e;
        trials.push_back({total, candidates[t], std::move(masks[t])});
    }
    sort_trials(trials);
    return trials;
}

}  // namespace

std::vector<BackgroundTrial> rank_backgrounds(std::span<const float> costs, std::size_t pixels_per_cell,
                                              std::size_t own, std::optional<std::uint8_t> reserve,
                                              ColorMask allowed, std::span<const std::uint8_t> candidates) {
    const std::size_t slice = pixels_per_cell * PAIRS;
    return rank_backgrounds_of(slice_count(costs.size(), slice), slices_of(costs, slice), own, reserve, allowed,
                               candidates);
}

std::pair<std::uint8_t, std::vector<ColorMask>> choose_background(std::span<const float> costs,
                                                                  std::size_t pixels_per_cell, std::size_t own,
                                                                  std::optional<std::uint8_t> reserve,
                                                                  ColorMask allowed,
                                                                  std::span<const std::uint8_t> candidates) {
    std::vector<BackgroundTrial> trials = rank_backgrounds(costs, pixels_per_cell, own, reserve, allowed, candidates);
    return {trials.front().background, std::move(trials.front().masks)};
}

namespace {

// rank_backgrounds_with_lines over `cells` cells whose costs come from costs_of.
std::vector<BackgroundTrialWithLines> rank_backgrounds_with_lines_of(std::size_t cells, const CellCostsOf& costs_of,
                                                                     std::size_t cw, std::size_t ch,
                                                                     std::size_t cells_across, std::size_t own,
                                                                     std::optional<std::uint8_t> reserve,
                                                                     ColorMask allowed,
                                                                     std::span<const std::uint8_t> candidates,
                                                                     const LineColorsOf& line_colors,
                                                                     std::size_t keep) {
    ensure(!candidates.empty(), "a background to try");
    ensure(cw > 0 && ch > 0 && cells_across > 0, "rank_backgrounds_with_lines: a cell of no pixels");
    std::vector<std::uint8_t> fixed;
    if (reserve) fixed.push_back(*reserve);
    const std::size_t own_left = reserve ? (own > 0 ? own - 1 : 0) : own;
    const std::vector<std::uint8_t> own_candidates = colors_of(without(allowed, fixed));
    const std::size_t rows = (cells + cells_across - 1) / cells_across;

    std::vector<std::vector<std::uint8_t>> lines;
    lines.reserve(candidates.size());
    for (std::uint8_t g : candidates) {
        check_color(g);
        lines.push_back(line_colors(g));
        ensure(lines.back().size() >= rows * ch, "rank_backgrounds_with_lines: the line list is shorter than the picture");
    }
    // Cell by cell, every background in turn, so a cell's matrix is built once for all of them.
    std::vector<std::vector<std::vector<ColorMask>>> lists(candidates.size(), std::vector<std::vector<ColorMask>>(cells));
    std::vector<std::vector<float>> errors(candidates.size(), std::vector<float>(cells, 0.0f));
    parallel_for(cells, [&](std::size_t c) {
        // A worker's cell costs and matrix, kept for its next cells: each is written whole.
        thread_local std::vector<float> scratch;
        thread_local PairMatrix pairs;
        const std::span<const float> cell = costs_of(c, scratch);
        pairs.assign(cell);
        const std::size_t r = c / cells_across;
        std::vector<std::uint8_t> extra(cell.size() / PAIRS);
        for (std::size_t t = 0; t < candidates.size(); ++t) {
            for (std::size_t j = 0; j < extra.size(); ++j) extra[j] = lines[t][r * ch + j / cw] & 15;
            const std::vector<ScoredMask> found =
                search_cell(cell, pairs, fixed, std::span<const std::uint8_t>(extra), own_candidates, own_left, keep);
            errors[t][c] = found.empty() ? INF : found.front().error;
            for (const ScoredMask& m : found) lists[t][c].push_back(m.mask);
        }
    });
    std::vector<BackgroundTrialWithLines> trials;
    trials.reserve(candidates.size());
    for (std::size_t t = 0; t < candidates.size(); ++t) {
        float total = 0;
        for (float e : errors[t]) total += e;
        trials.push_back({total, candidates[t], std::move(lists[t])});
    }
    sort_trials(trials);
    return trials;
}

}  // namespace

std::vector<BackgroundTrialWithLines> rank_backgrounds_with_lines(std::span<const float> costs, std::size_t cw,
                                                                  std::size_t ch, std::size_t cells_across,
                                                                  std::size_t own, std::optional<std::uint8_t> reserve,
                                                                  ColorMask allowed,
                                                                  std::span<const std::uint8_t> candidates,
                                                                  const LineColorsOf& line_colors, std::size_t keep) {
    const std::size_t slice = cw * ch * PAIRS;
    return rank_backgrounds_with_lines_of(slice_count(costs.size(), slice), slices_of(costs, slice), cw, ch,
                                          cells_across, own, reserve, allowed, candidates, line_colors, keep);
}

namespace {

// One cell's n best pairs (n at least 1) from each pair's sum after every one of its ch rows, as
// summing row by row gives them: a pair of two colours is dropped at the first row whose sum
// reaches the n-th best sum held so far; a colour with itself is always summed in full.
void rank_pairs_of_cell(std::span<const float> after_row, std::size_t ch, std::span<const PairChoice> allowed_pairs,
                        std::size_t n, std::vector<ColorPair>& result) {
    std::vector<std::pair<float, PairChoice>> held;
    held.reserve(n + 1);
    // Each colour's sum alone, summed in full, to tell a pair whose second colour lowers nothing.
    std::array<float, 16> alone;
    alone.fill(INF);
    for (const PairChoice& pair : allowed_pairs) {
        const bool single = pair.a == pair.b;
        const float threshold = held.size() < n ? INF : held.back().first;
        float sum = 0;
        bool abandoned = false;
        for (std::size_t y = 0; y < ch && !abandoned; ++y) {
            sum = after_row[y * PAIRS + pair.pair];
            abandoned = !single && sum >= threshold;
        }
        if (single) alone[pair.a] = sum;
        if (abandoned || !(sum < threshold)) continue;
        const auto at = std::upper_bound(held.begin(), held.end(), sum,
                                         [](float value, const auto& h) { return value < h.first; });
        held.insert(at, {sum, pair});
        if (held.size() > n) held.pop_back();
    }
    if (held.empty()) {
        result = {ColorPair{0, 0}};
        return;
    }
    // A pair that does no better than one of its colours alone is that colour alone: the other
    // would only fill the cell's second place (with the lower-numbered colour, as pairs run in
    // table order), and the dither would then use it.
    for (const auto& [sum, pair] : held) {
        ColorPair chosen{pair.a, pair.b};
        if (pair.a != pair.b) {
            const float least = std::min(alone[pair.a], alone[pair.b]);
            if (least <= sum) {
                const std::uint8_t keep_color = alone[pair.a] <= alone[pair.b] ? pair.a : pair.b;
                chosen = ColorPair{keep_color, keep_color};
            }
        }
        if (std::find(result.begin(), result.end(), chosen) == result.end()) result.push_back(chosen);
    }
}

}  // namespace

std::vector<std::vector<ColorPair>> rank_cell_pairs(std::span<const Lab> pixels, std::size_t width, std::size_t height,
                                                    const LabPalette& palette, ColorMask allowed, const MixPlan& plan,
                                                    float w, std::size_t cw, std::size_t ch, std::size_t n) {
    ensure(ch > 0, "rank_cell_pairs: a cell of no pixels");
    return rank_cell_pairs_in_rows(pixels, width, height, palette, allowed, plan, w, cw, ch, n, 0, height / ch);
}

std::vector<std::vector<ColorPair>> rank_cell_pairs_in_rows(std::span<const Lab> pixels, std::size_t width,
                                                            std::size_t height, const LabPalette& palette,
                                                            ColorMask allowed, const MixPlan& plan, float w,
                                                            std::size_t cw, std::size_t ch, std::size_t n,
                                                            std::size_t first_row, std::size_t end_row) {
    ensure(cw > 0 && ch > 0, "rank_cell_pairs: a cell of no pixels");
    ensure(pixels.size() >= width * height, "rank_cell_pairs: the picture is not width x height");
    ensure(first_row <= end_row && end_row <= height / ch, "rank_cell_pairs: cell rows outside the picture");
    n = std::max<std::size_t>(n, 1);
    std::vector<PairChoice> allowed_pairs;
    const auto& table = ColorPairTable::pairs();
    for (std::size_t k = 0; k < table.size(); ++k)
        if ((allowed >> table[k][0] & 1) && (allowed >> table[k][1] & 1)) allowed_pairs.push_back({k, table[k][0], table[k][1]});

    const std::size_t across = width / cw;
    // A drawn segment plan is checked against the palette once, not at every pixel.
    if (const DrawnPairs* drawn = plan.kind() == MixPlan::Kind::segment ? plan.drawn() : nullptr)
        for (const PairChoice& pair : allowed_pairs)
            ensure(drawn->holds(pair.pair, palette[pair.a], palette[pair.b]),
                   "rank_cell_pairs: the plan was drawn for another palette");
    CellPairCosts cell_costs(pixels, width, height, palette, cw, ch, plan, w);
    cell_costs.favour_grey_cells();
    const std::size_t first_cell = first_row * across;
    std::vector<std::vector<ColorPair>> result((end_row - first_row) * across);
    parallel_for_ranges(result.size(), 1, [&](std::size_t begin, std::size_t end) {
        // Both left unset: a cell's costs are all written by its fill, and each row's sums before
        // they are read (clearing them cost as much as a tenth of the ranking).
        const auto costs = std::make_unique_for_overwrite<float[]>(cell_costs.values_per_cell());
        // Every pair's sum over the cell's rows so far, after each row: the pixels' costs come
        // several pairs at a time, and each pair's sum adds them in the order its pixels lie.
        const auto after_row = std::make_unique_for_overwrite<float[]>(ch * PAIRS);
        for (std::size_t c = begin; c < end; ++c) {
            cell_costs.fill(first_cell + c, costs.get());
            std::array<float, PAIRS> sums{};
            for (std::size_t y = 0; y < ch; ++y) {
                for (std::size_t x = 0; x < cw; ++x) {
                    const float* pixel = costs.get() + (y * cw + x) * PAIRS;
                    for (std::size_t k = 0; k < PAIRS; ++k) sums[k] += pixel[k];
                }
                std::copy(sums.begin(), sums.end(), after_row.get() + y * PAIRS);
            }
            rank_pairs_of_cell(std::span<const float>(after_row.get(), ch * PAIRS), ch, allowed_pairs, n, result[c]);
        }
    });
    return result;
}
std::vector<ColorMask> expand_cell_masks(std::span<const ColorMask> cell_masks, std::size_t width, std::size_t height,
                                         std::size_t cw, std::size_t ch) {
    ensure(cw > 0 && ch > 0, "expand_cell_masks: a cell of no pixels");
    const std::size_t across = width / cw;
    std::vector<ColorMask> out(width * height);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t cell = across * (y / ch) + x / cw;
            ensure(cell < cell_masks.size(), "expand_cell_masks: a pixel past the last cell");
            out[y * width + x] = cell_masks[cell];
        }
    return out;
}

std::vector<ColorMask> expand_cell_masks_with_lines(std::span<const ColorMask> cell_masks, std::size_t width,
                                                    std::size_t height, std::size_t cw, std::size_t ch,
                                                    const std::optional<std::vector<std::uint8_t>>& lines) {
    std::vector<ColorMask> out = expand_cell_masks(cell_masks, width, height, cw, ch);
    if (!lines) return out;
    ensure(lines->size() >= height, "expand_cell_masks_with_lines: the line list is shorter than the picture");
    for (std::size_t y = 0; y < height; ++y) {
        const ColorMask line = bit((*lines)[y] & 15);
        for (std::size_t x = 0; x < width; ++x) out[y * width + x] = static_cast<ColorMask>(out[y * width + x] | line);
    }
    return out;
}

CellOptions CellOptions::of(const Settings& settings) {
    CellOptions options{settings.dither, settings.cells.bg, settings.cells.reserve, {}, {}};
    if (describe_format(settings.format).line_bg) {
        options.line_bg = settings.lines.bg;
        options.lines = [settings](std::uint8_t background) { return line_backgrounds(settings, background); };
    }
    return options;
}

std::vector<DitherMethod> candidate_dither_kinds(DitherMethod method) {
    if (is_ordered(method)) return {method, DitherMethod::none};
    return {method};
}

MixPlan drawn_mix_plan(const LabPalette& palette, const Dither& dither, DitherMethod kind, std::size_t pixel_width,
                       std::size_t pixel_height) {
    // The diffusion and ordered mixes both mix in linear light.
    MixPlan plan = MixPlan::for_method(palette, kind, pixel_width, pixel_height, dither.wide).drawn_in_linear_light(palette);
    if (plan.kind() == MixPlan::Kind::hand) {
        const float strength = dither.strength;
        plan.set_gain_threshold(strength > 0 ? 6.0f / strength : INF);
    }
    return plan;
}

MixPlan cell_mix_plan(const LabPalette& palette, const Dither& dither, DitherMethod kind, std::size_t pixel_width,
                      std::size_t pixel_height) {
    // The none candidate beside an ordered method may still mix where the picture is flat.
    if (kind == DitherMethod::none && is_ordered(dither.method)) return MixPlan::flat_only();
    return drawn_mix_plan(palette, dither, kind, pixel_width, pixel_height);
}

FreeCells::FreeCells(std::span<const Lab> pixels, std::size_t width, std::size_t height, const LabPalette& palette,
                     const CellRule& cells, const CellOptions& options, ColorMask allowed, DitherMethod kind,
                     std::size_t pixel_width, std::size_t pixel_height, std::size_t keep)
    : pixels_(pixels), width_(width), height_(height), palette_(palette), cw_(cells.cw), ch_(cells.ch),
      allowed_(allowed), plan_(cell_mix_plan(palette, options.dither, kind, pixel_width, pixel_height)),
      spread_(options.dither.spread), keep_(keep) {
    ensure(cells.kind == CellRule::Kind::free && cw_ > 0 && ch_ > 0, "FreeCells: not cells of their own colours");
}

CellSolution FreeCells::solve_rows(std::size_t first_row, std::size_t end_row) const {
    CellSolution solution;
    solution.cell_w = cw_;
    solution.cell_h = ch_;
    const auto pairs = rank_cell_pairs_in_rows(pixels_, width_, height_, palette_, allowed_, plan_, spread_, cw_, ch_,
                                               keep_, first_row, end_row);
    for (const auto& list : pairs) {
        std::vector<ColorMask> masks;
        for (const ColorPair& p : list) masks.push_back(static_cast<ColorMask>(bit(p[0]) | bit(p[1])));
        solution.masks.push_back(masks.front());
        solution.candidates.push_back(std::move(masks));
    }
    return solution;
}

std::optional<CellSolution> solve_cells(std::span<const Lab> pixels, std::size_t width, std::size_t height,
                                        const LabPalette& palette, const CellRule& cells, const CellOptions& options,
                                        ColorMask allowed, DitherMethod kind, std::size_t pixel_width,
                                        std::size_t pixel_height, std::size_t keep) {
    if (cells.kind == CellRule::Kind::none || cells.kind == CellRule::Kind::special) return std::nullopt;
    ensure(cells.cw > 0 && cells.ch > 0, "solve_cells: a cell of no pixels");
    const std::size_t cw = cells.cw, ch = cells.ch;
    if (cells.kind == CellRule::Kind::free)
        return FreeCells(pixels, width, height, palette, cells, options, allowed, kind, pixel_width, pixel_height, keep)
            .solve_rows(0, height / ch);

    // The plan is built on one worker while the others find the backgrounds to try.
    std::optional<MixPlan> built;
    const auto build_plan = [&] {
        built.emplace(cell_mix_plan(palette, options.dither, kind, pixel_width, pixel_height));
    };
    std::vector<std::uint8_t> candidates;
    if (options.background) {
        candidates = {static_cast<std::uint8_t>(*options.background & 15)};
        build_plan();
    } else {
        // Refining tries every allowed colour. Backgrounds that cost the same (a colour every cell
        // can do without is such a tie) are ranked by how many pixels each is nearest to, as the
        // four tried at fast are, rather than by colour number.
        parallel_invoke(build_plan, [&] {
            candidates = list_background_candidates(pixels, palette, allowed, keep > 1 ? 16 : FAST_BACKGROUNDS);
        });
    }
    const MixPlan& plan = *built;
    const float w = options.dither.spread;
    CellSolution solution;
    solution.cell_w = cw;
    solution.cell_h = ch;

    const std::size_t own = cells.colors;
    CellPairCosts cell_costs(pixels, width, height, palette, cw, ch, plan, w);
    cell_costs.favour_grey_cells();
    const std::size_t cells_total = cell_costs.cells(), per_cell = cell_costs.values_per_cell();
    // The first ranking works each cell's costs out as it goes; they are kept for every cell only
    // when a second ranking reads them again. Left unset: the first ranking fills every cell before
    // any is read again, and its workers then touch the pages first, side by side (clearing them
    // beforehand was a stretch on one thread as long as a fifth of the solve).
    const std::size_t kept = keep > 1 ? cells_total * per_cell : 0;
    const auto kept_costs = std::make_unique_for_overwrite<float[]>(kept);
    const std::span<const float> costs(kept_costs.get(), kept);
    const CellCostsOf costs_of = [&](std::size_t c, std::vector<float>& scratch) -> std::span<const float> {
        float* out = kept == 0 ? (scratch.resize(per_cell), scratch.data()) : kept_costs.get() + c * per_cell;
        cell_costs.fill(c, out);
        return {out, per_cell};
    };
    const std::optional<std::uint8_t> reserve = options.reserve;

    const auto& line_bg = options.line_bg;
    const bool per_line = std::any_of(line_bg.begin(), line_bg.end(), [](auto c) { return c.has_value(); });

    std::uint8_t g = 0;
    if (per_line) {
        bool every_line = true;
        for (std::size_t y = 0; y < height && every_line; ++y) every_line = y < line_bg.size() && line_bg[y].has_value();
        // With every line's own background the picture's background shows nowhere.
        if (every_line && candidates.size() > 1) candidates.resize(1);
        ensure(static_cast<bool>(options.lines), "solve_cells: lines set their backgrounds without the lines' colours");
        const LineColorsOf& lines_of = options.lines;
        const std::size_t across = width / cw;
        auto trials = rank_backgrounds_with_lines_of(cells_total, costs_of, cw, ch, across, own, reserve, allowed,
                                                     candidates, lines_of, 1);
        g = trials.front().background;
        std::vector<std::vector<ColorMask>> lists = std::move(trials.front().lists);
        if (keep > 1) {
            const std::array<std::uint8_t, 1> only{g};
            lists = std::move(
                rank_backgrounds_with_lines(costs, cw, ch, across, own, reserve, allowed, only, lines_of, keep)
                    .front()
                    .lists);
        }
        for (auto& list : lists) {
            solution.masks.push_back(list.empty() ? ColorMask{0} : list.front());
            solution.candidates.push_back(std::move(list));
        }
        solution.lines = lines_of(g);
    } else {
        std::vector<BackgroundTrial> trials = rank_backgrounds_of(cells_total, costs_of, own, reserve, allowed, candidates);
        g = trials.front().background;
        if (keep > 1 && !options.background) {
            // The first fast candidates are the same colours in the same order, so the best trial
            // among them is the fast conversion's.
            const auto fast_tried = std::span(candidates).first(std::min(candidates.size(), FAST_BACKGROUNDS));
            const auto fast = std::find_if(trials.begin(), trials.end(), [&](const BackgroundTrial& t) {
                return std::find(fast_tried.begin(), fast_tried.end(), t.background) != fast_tried.end();
            });
            if (fast != trials.end() && fast->background != g)
                solution.fast = CellSolution::FastStart{fast->masks, fast->background};
        }
        solution.masks = std::move(trials.front().masks);
        if (keep > 1) {
            const std::vector<std::uint8_t> shared = shared_trial(g, reserve, allowed).shared;
            const std::size_t own_left = reserve ? (own > 0 ? own - 1 : 0) : own;
            solution.candidates = rank_cells_with_shared(costs, cw * ch, own_left, shared, without(allowed, shared), keep);
        } else {
            for (ColorMask m : solution.masks) solution.candidates.push_back({m});
        }
    }
    solution.background = g;
    return solution;
}

}  // namespace kelvorin::core

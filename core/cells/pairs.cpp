/*
 * Prices pairs of palette colours for a pixel: the lower the cost, the better a dither of the two
 * colours can stand for it. A MixPlan, picked from the dither method, decides how a mix is judged,
 * and its tables are turned once into columns (DrawnPairs, PairMixColumns) that the vector loops
 * read. CellPairCosts then walks a cell's pixels, asks the plan which rule holds around that cell
 * and writes one row of pair costs a pixel. Scalar functions and lane loops compute the same costs
 * side by side, so a change to a formula has to be made in the scalar, SSE and AVX2 forms
 * together, with the order of operations kept.
 */
#include "core/cells/pairs.hpp"

#include "core/cells/lanes.hpp"
#include "core/dither/linear_light.hpp"
#include "core/dither/threshold.hpp"
#include "core/error.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>

namespace kelvorin::core {
namespace {

// The length of one row of costs, and the stride of every table here. The lane loops have no tail
// for leftover pairs, so their static_asserts need it to be a multiple of 8.
constexpr std::size_t PAIRS = ColorPairTable::count;

// The hand-shaded distance: chroma counts twice.
float hand_distance(const Lab& p, const Lab& q) {
    // Differences of 3 in l, 2 in a and 1 in b give 2 * (4 + 1) + 9 = 19, where the plain squared
    // distance gives 14.
    const float dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
    return 2.0f * (da * da + db * db) + dl * dl;
}

// The cheapest of a pair's levels for one pixel. The two end levels are compared without a
// penalty, the levels between them pay for the visible pattern in proportion to `w` and the pair's
// distance. With 4 levels the inner ones stand at f = 0.25, 0.5 and 0.75; with one level there are
// none and the nearer end is the answer.
float pair_level_cost(const PairMixTable& table, const Lab& p, std::size_t k, float w) {
    const std::size_t levels = table.levels;
    // Pair k's run is the levels + 1 entries from k * (levels + 1), so these two conditions
    // together keep every read below inside the table.
    ensure(k < PAIRS && table.mixes.size() >= PAIRS * (levels + 1), "pair_cost: a pair outside the mix table");
    const Lab* mixes = table.mixes.data() + k * (levels + 1);
    float best = std::min(squared_distance(p, mixes[0]), squared_distance(p, mixes[levels]));
    const float scaled = w * table.distances[k];
    for (std::size_t l = 1; l < levels; ++l) {
        const float f = static_cast<float>(l) / static_cast<float>(levels);
        const float cost = squared_distance(p, mixes[l]) + scaled * pair_mix_level_penalty(f, table.wide_factor);
        if (cost < best) best = cost;
    }
    return best;
}

// A mix has to earn its place: it is taken only where it brings the pixel nearer than the better
// single colour by more than `threshold`. The ends come from `a` and `b` here but from the table's
// first and last level in level_costs, so the two agree only while those levels hold exactly the
// palette's colours.
float hand_cost(const PairMixTable& table, float threshold, const Lab& p, const Lab& a, const Lab& b,
                std::size_t k, float w) {
    const float pure = std::min(hand_distance(p, a), hand_distance(p, b));
    const std::size_t levels = table.levels;
    float mixed = std::numeric_limits<float>::infinity();
    if (levels >= 2) {
        ensure(k < PAIRS && table.mixes.size() >= PAIRS * (levels + 1), "pair_cost: a pair outside the mix table");
        const Lab* mixes = table.mixes.data() + k * (levels + 1);
        const float distance = table.distances[k];
        // Colours far apart are mixed only half and half.
        const bool middle_only = distance > 1600.0f && levels != 2;
        // With 4 levels a far pair tries level 2 alone instead of 1 to 3. With 2 levels the range
        // is 1 to 1 either way, which is why that count needs no special case.
        const std::size_t first = middle_only ? levels / 2 : 1;
        const std::size_t last = middle_only ? levels / 2 : levels - 1;
        for (std::size_t l = first; l <= last; ++l) {
            const float f = static_cast<float>(l) / static_cast<float>(levels);
            const float cost = hand_distance(p, mixes[l]) + w * distance * pair_mix_level_penalty(f, table.wide_factor);
            if (cost < mixed) mixed = cost;
        }
    }
    // The costs are squared distances, so their roots are compared. With a threshold of 6, pure
    // 100 and mixed 9 gain 10 - 3 = 7 and the mix is taken; mixed 25 gains 5 and the pixel costs
    // 100. Fewer than two levels leave `mixed` infinite, the gain is minus infinity and `pure` is
    // returned.
    const float gain = std::sqrt(pure) - std::sqrt(mixed);
    return gain > threshold ? mixed : pure;
}

// The segments of every pair of the palette, in pair-table order.
std::array<LabSegment, PAIRS> palette_segments(const LabPalette& palette) {
    const auto& pairs = ColorPairTable::pairs();
    std::array<LabSegment, PAIRS> out;
    for (std::size_t k = 0; k < PAIRS; ++k) out[k] = LabSegment(palette[pairs[k][0]], palette[pairs[k][1]]);
    return out;
}

}  // namespace

// Mixing two colours in linear light follows a straight line there but a bent one in Lab, so each
// pair's line is sampled at STEPS + 1 points and stored in Lab. Costing a pixel then needs a
// projection and an interpolation between two samples, not a conversion for every pair. The Pair
// records serve the scalar `cost`; `columns_` holds the same numbers for the lane loops.
DrawnPairs::DrawnPairs(const LabPalette& palette) : pairs_(PAIRS) {
    const auto& table = ColorPairTable::pairs();
    const LinearPalette linear = linear_palette(palette);
    for (std::size_t k = 0; k < PAIRS; ++k) {
        Pair& pair = pairs_[k];
        pair.a = palette[table[k][0]];
        pair.b = palette[table[k][1]];
        pair.segment = LabSegment(pair.a, pair.b);
        pair.from = linear[table[k][0]];
        const LinearRgb& to = linear[table[k][1]];
        LinearRgb d{};
        float n = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            d[c] = to[c] - pair.from[c];
            n += d[c] * d[c];
        }
        // Dividing by the squared length lets one dot product give the share directly. If one
        // channel runs from 0.2 to 0.6, d is 0.4, n is 0.16 and `along` is 2.5, so a pixel at 0.3
        // has the share 0.1 * 2.5 = 0.25. Pairs of equal colours skip this, as n would be zero.
        if (n > 0 && !(pair.a == pair.b))
            for (std::size_t c = 0; c < 3; ++c) pair.along[c] = d[c] / n;
        for (std::size_t s = 0; s <= STEPS; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(STEPS);
            pair.drawn[s] = linear_to_lab({pair.from[0] + t * d[0], pair.from[1] + t * d[1], pair.from[2] + t * d[2]});
        }
        // The ends are the palette's own colours, exactly.
        pair.drawn[0] = pair.a;
        pair.drawn[STEPS] = pair.b;
    }
    // One array a quantity, indexed by pair, so that a single load brings the same quantity of
    // neighbouring pairs into the lanes.
    columns_ = std::make_unique<Columns>();
    for (std::size_t k = 0; k < PAIRS; ++k) {
        const Pair& pair = pairs_[k];
        const LabSegment& segment = pair.segment;
        for (std::size_t c = 0; c < 3; ++c) {
            columns_->from[c][k] = pair.from[c];
            columns_->along[c][k] = pair.along[c];
        }
        columns_->a[0][k] = segment.a.l;
        columns_->a[1][k] = segment.a.a;
        columns_->a[2][k] = segment.a.b;
        columns_->d[0][k] = segment.dl;
        columns_->d[1][k] = segment.da;
        columns_->d[2][k] = segment.db;
        columns_->length[k] = segment.length;
        // -1 sets every bit of the lane, which makes the value a ready mask: the AVX2 blend looks
        // at its sign bit, the SSE code at whether it is zero.
        columns_->same[k] = segment.same ? -1 : 0;
        for (std::size_t step = 0; step <= STEPS; ++step) {
            // The unused fourth float makes an entry 16 bytes. The AVX2 code depends on that
            // twice: it finds an entry by shifting its index left by 4, and it reads an entry and
            // its successor in one load of eight floats.
            columns_->drawn[k * (STEPS + 1) + step] = {pair.drawn[step].l, pair.drawn[step].a, pair.drawn[step].b, 0.0f};
        }
    }
    // Asked once and kept. The functions marked for AVX2 may run only where this is true, since a
    // processor without it cannot execute their instructions.
    avx2_ = __builtin_cpu_supports("avx2");
}

// Writes PAIRS floats to `out`, in pair-table order. `sse_only` forces the four-lane path on a
// processor that has AVX2; which path runs does not alter the results.
void DrawnPairs::costs(const Lab& p, const LinearRgb& linear, float w, float* out, bool sse_only) const {
    if (avx2_ && !sse_only) costs_in_avx2(p, linear, w, out);
    else costs_in_sse(p, linear, w, out);
}

namespace {

// std::clamp(v, 0, 1) in eight lanes: 0 below, 1 above, v otherwise (a NaN too). minps and maxps
// give their second operand unless the first is less (greater), which is std::clamp's own rule.
__attribute__((target("avx2"))) __m256 clamp01_avx2(__m256 v) {
    // The operand order carries the NaN rule: min(1, v) and max(0, v) both hand back their second
    // operand for a NaN, while min(v, 1) would turn it into 1 and part from the scalar code.
    return _mm256_max_ps(_mm256_setzero_ps(), _mm256_min_ps(_mm256_set1_ps(1.0f), v));
}

}  // namespace

// Eight pairs a step; each intrinsic is the IEEE operation the scalar code does, in its order. The
// shares come first for every pair, so that the steps' loads, which wait on them, no longer hold up
// the rest of each pair's work.
__attribute__((target("avx2"))) void DrawnPairs::costs_in_avx2(const Lab& p, const LinearRgb& linear, float w,
                                                             float* out) const {
    static_assert(PAIRS % 8 == 0);
    const Columns& c = *columns_;
    const __m256 x0 = _mm256_set1_ps(linear[0]), x1 = _mm256_set1_ps(linear[1]), x2 = _mm256_set1_ps(linear[2]);
    const __m256i last = _mm256_set1_epi32(STEPS - 1);
    // Where each lane's run of drawn steps begins, counted from the first of the eight pairs: 0,
    // STEPS + 1, 2 * (STEPS + 1) and so on. The loop adds the start of pair k's own run.
    const __m256i runs = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(STEPS + 1));
    alignas(32) std::array<float, PAIRS> shares, fractions;
    alignas(32) std::array<std::uint32_t, PAIRS> offsets;  // of each pair's step, in bytes
    for (std::size_t k = 0; k < PAIRS; k += 8) {
        const __m256 d0 = _mm256_sub_ps(x0, _mm256_loadu_ps(&c.from[0][k]));
        const __m256 d1 = _mm256_sub_ps(x1, _mm256_loadu_ps(&c.from[1][k]));
        const __m256 d2 = _mm256_sub_ps(x2, _mm256_loadu_ps(&c.from[2][k]));
        __m256 t = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(d0, _mm256_loadu_ps(&c.along[0][k])),
                                               _mm256_mul_ps(d1, _mm256_loadu_ps(&c.along[1][k]))),
                                 _mm256_mul_ps(d2, _mm256_loadu_ps(&c.along[2][k])));
        t = clamp01_avx2(t);
        const __m256 at = _mm256_mul_ps(t, _mm256_set1_ps(static_cast<float>(STEPS)));
        // Unsigned, so a share that is not a number takes the last step, as the scalar cast does.
        const __m256i s = _mm256_min_epu32(_mm256_cvttps_epi32(at), last);
        _mm256_store_ps(&shares[k], t);
        // The fraction is taken from the limited step, not from the truncated share. A share of 1
        // gives at = STEPS, the step is held at STEPS - 1 and the fraction becomes 1, so
        // interpolation reaches the run's last point and the read of the following entry stays
        // inside the run.
        _mm256_store_ps(&fractions[k], _mm256_sub_ps(at, _mm256_cvtepi32_ps(s)));
        const __m256i step =
            _mm256_add_epi32(_mm256_add_epi32(runs, _mm256_set1_epi32(static_cast<int>(k * (STEPS + 1)))), s);
        // Shifting by 4 turns an entry index into a byte offset. The aligned stores rely on both
        // the arrays' alignas(32) and k moving in eights.
        _mm256_store_si256(reinterpret_cast<__m256i*>(&offsets[k]), _mm256_slli_epi32(step, 4));
    }

    const __m256 pl = _mm256_set1_ps(p.l), pa = _mm256_set1_ps(p.a), pb = _mm256_set1_ps(p.b);
    const __m256 wide = _mm256_set1_ps(w), one = _mm256_set1_ps(1.0f);
    // A char pointer, because the offsets count bytes.
    const auto* steps = reinterpret_cast<const char*>(c.drawn.data());
    for (std::size_t k = 0; k < PAIRS; k += 8) {
        // Each lane's step and the next in one load, turned into a vector a quantity: loads and
        // shuffles cost less than gathering each quantity.
        __m256 r[8];
        // Each row is l, a, b and padding of the pair's step, then the same four of the next step.
        // The loads are unaligned because an entry may start 16 bytes past a 32-byte boundary.
        for (std::size_t j = 0; j < 8; ++j)
            r[j] = _mm256_loadu_ps(reinterpret_cast<const float*>(steps + offsets[k + j]));
        __m256 columns[8];
        // Transposes four rows at a time. Afterwards columns[j] holds l of four pairs, columns[j +
        // 1] a and columns[j + 2] b, each with the steps in its low half and the next steps in its
        // high half. columns[j + 3] gathers the padding and is not read.
        for (std::size_t j = 0; j < 8; j += 4) {
            const __m256 t0 = _mm256_unpacklo_ps(r[j], r[j + 1]), t1 = _mm256_unpackhi_ps(r[j], r[j + 1]);
            const __m256 t2 = _mm256_unpacklo_ps(r[j + 2], r[j + 3]), t3 = _mm256_unpackhi_ps(r[j + 2], r[j + 3]);
            columns[j] = _mm256_shuffle_ps(t0, t2, 0x44);
            columns[j + 1] = _mm256_shuffle_ps(t0, t2, 0xEE);
            columns[j + 2] = _mm256_shuffle_ps(t1, t3, 0x44);
            columns[j + 3] = _mm256_shuffle_ps(t1, t3, 0xEE);
        }
        const __m256 t = _mm256_load_ps(&shares[k]), f = _mm256_load_ps(&fractions[k]);
        __m256 q[3];
        for (std::size_t j = 0; j < 3; ++j) {
            // Joins the two groups of four: 0x20 takes the low halves, the steps of all eight
            // pairs, and 0x31 the high halves, the steps that follow them.
            const __m256 q0 = _mm256_permute2f128_ps(columns[j], columns[j + 4], 0x20);
            const __m256 q1 = _mm256_permute2f128_ps(columns[j], columns[j + 4], 0x31);
            q[j] = _mm256_add_ps(q0, _mm256_mul_ps(f, _mm256_sub_ps(q1, q0)));
        }
        const __m256 length = _mm256_loadu_ps(&c.length[k]);
        const __m256 el = _mm256_sub_ps(pl, q[0]), ea = _mm256_sub_ps(pa, q[1]), eb = _mm256_sub_ps(pb, q[2]);
        // The distance to the point the mix really reaches in linear light, and below it the
        // spread penalty, added in the order of the scalar `cost`. Regrouping these sums could
        // change the last bits.
        const __m256 drawn_distance =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(el, el), _mm256_mul_ps(ea, ea)), _mm256_mul_ps(eb, eb));
        const __m256 drawn = _mm256_add_ps(
            drawn_distance, _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(wide, length), t), _mm256_sub_ps(one, t)));

        const __m256 al = _mm256_loadu_ps(&c.a[0][k]), aa = _mm256_loadu_ps(&c.a[1][k]), ab = _mm256_loadu_ps(&c.a[2][k]);
        const __m256 dl = _mm256_loadu_ps(&c.d[0][k]), da = _mm256_loadu_ps(&c.d[1][k]), db = _mm256_loadu_ps(&c.d[2][k]);
        const __m256 nl = _mm256_sub_ps(pl, al), na = _mm256_sub_ps(pa, aa), nb = _mm256_sub_ps(pb, ab);
        const __m256 alone =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(nl, nl), _mm256_mul_ps(na, na)), _mm256_mul_ps(nb, nb));
        // The second judgement, on the straight Lab line between the two colours: u is the share
        // of the nearest point on it. For a pair marked `same` the quotient means nothing, and the
        // blend below drops everything computed from it.
        __m256 u = _mm256_div_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(nl, dl), _mm256_mul_ps(na, da)), _mm256_mul_ps(nb, db)), length);
        u = clamp01_avx2(u);
        const __m256 sl = _mm256_sub_ps(pl, _mm256_add_ps(al, _mm256_mul_ps(u, dl)));
        const __m256 sa = _mm256_sub_ps(pa, _mm256_add_ps(aa, _mm256_mul_ps(u, da)));
        const __m256 sb = _mm256_sub_ps(pb, _mm256_add_ps(ab, _mm256_mul_ps(u, db)));
        const __m256 mixed_distance =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(sl, sl), _mm256_mul_ps(sa, sa)), _mm256_mul_ps(sb, sb));
        const __m256 mixed = _mm256_add_ps(
            mixed_distance, _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(wide, length), u), _mm256_sub_ps(one, u)));
        const __m256 same = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(&c.same[k])));
        // A pair marked `same` costs its plain distance to the one colour; the others cost the
        // mix.
        const __m256 segment = _mm256_blendv_ps(mixed, alone, same);
        // std::max(segment, drawn): drawn only where segment is below it.
        _mm256_storeu_ps(out + k, _mm256_max_ps(drawn, segment));
    }
}

// As in AVX2, the shares and steps of every pair first.
void DrawnPairs::costs_in_sse(const Lab& p, const LinearRgb& linear, float w, float* out) const {
    using lanes::Lanes;
    static_assert(PAIRS % lanes::LANES == 0);
    const Columns& c = *columns_;
    const Lanes x0 = lanes::broadcast(linear[0]), x1 = lanes::broadcast(linear[1]), x2 = lanes::broadcast(linear[2]);
    alignas(16) std::array<float, PAIRS> shares, fractions;
    alignas(16) std::array<std::uint32_t, PAIRS> steps;
    for (std::size_t k = 0; k < PAIRS; k += lanes::LANES) {
        // As `cost`: the share the mix draws, between two of the drawn steps.
        Lanes t = (x0 - lanes::load(&c.from[0][k])) * lanes::load(&c.along[0][k]) +
                  (x1 - lanes::load(&c.from[1][k])) * lanes::load(&c.along[1][k]) +
                  (x2 - lanes::load(&c.from[2][k])) * lanes::load(&c.along[2][k]);
        t = lanes::clamp(t, 0.0f, 1.0f);
        const Lanes at = t * lanes::broadcast(static_cast<float>(STEPS));
        // Unsigned, so a share that is not a number takes the last step, as the scalar cast does.
        lanes::Counts s = reinterpret_cast<lanes::Counts>(__builtin_convertvector(at, lanes::Ints));
        // Adding a scalar to a zero vector spreads it over the lanes, so this is a lane-wise
        // minimum with STEPS - 1.
        s = s < lanes::Counts{} + (STEPS - 1) ? s : lanes::Counts{} + (STEPS - 1);
        lanes::store(&shares[k], t);
        lanes::store(&fractions[k], at - __builtin_convertvector(s, Lanes));
        // Unlike the byte offsets of the AVX2 path, these count entries of `drawn`, since the
        // lookup below indexes the array itself.
        const lanes::Counts first{0, STEPS + 1, 2 * (STEPS + 1), 3 * (STEPS + 1)};
        const lanes::Counts step = first + static_cast<std::uint32_t>(k * (STEPS + 1)) + s;
        std::memcpy(&steps[k], &step, sizeof step);
    }

    const Lanes pl = lanes::broadcast(p.l), pa = lanes::broadcast(p.a), pb = lanes::broadcast(p.b);
    const Lanes wide = lanes::broadcast(w), one = lanes::broadcast(1.0f);
    for (std::size_t k = 0; k < PAIRS; k += lanes::LANES) {
        Lanes q0l, q0a, q0b, q1l, q1a, q1b;
        // The steps differ from lane to lane, so they are fetched one by one. The entry after the
        // step exists in the same pair's run because the step is at most STEPS - 1.
        for (std::size_t j = 0; j < lanes::LANES; ++j) {
            const auto& q0 = c.drawn[steps[k + j]];
            const auto& q1 = c.drawn[steps[k + j] + 1];
            q0l[j] = q0[0], q0a[j] = q0[1], q0b[j] = q0[2];
            q1l[j] = q1[0], q1a[j] = q1[1], q1b[j] = q1[2];
        }
        const Lanes t = lanes::load(&shares[k]), f = lanes::load(&fractions[k]);
        const Lanes ql = q0l + f * (q1l - q0l), qa = q0a + f * (q1a - q0a), qb = q0b + f * (q1b - q0b);
        const Lanes length = lanes::load(&c.length[k]);
        const Lanes el = pl - ql, ea = pa - qa, eb = pb - qb;
        const Lanes drawn = el * el + ea * ea + eb * eb + wide * length * t * (one - t);

        // As LabSegment::cost.
        const Lanes al = lanes::load(&c.a[0][k]), aa = lanes::load(&c.a[1][k]), ab = lanes::load(&c.a[2][k]);
        const Lanes dl = lanes::load(&c.d[0][k]), da = lanes::load(&c.d[1][k]), db = lanes::load(&c.d[2][k]);
        const Lanes nl = pl - al, na = pa - aa, nb = pb - ab;
        const Lanes alone = nl * nl + na * na + nb * nb;
        Lanes u = (nl * dl + na * da + nb * db) / length;
        u = lanes::clamp(u, 0.0f, 1.0f);
        const Lanes sl = pl - (al + u * dl), sa = pa - (aa + u * da), sb = pb - (ab + u * db);
        const Lanes mixed = sl * sl + sa * sa + sb * sb + wide * length * u * (one - u);
        lanes::Ints same;
        std::memcpy(&same, &c.same[k], sizeof same);
        // The segment's cost goes first and the drawn one second, as in the std::max of `cost`, so
        // that a tie or a NaN resolves to the same operand in both.
        lanes::store(out + k, lanes::max(same ? alone : mixed, drawn));
    }
}

// The scalar form of `costs` for a single pair, and the order of operations that both lane
// versions repeat. Float addition is not associative, so even a harmless-looking regrouping here
// has to be carried over to them.
float DrawnPairs::cost(const Lab& p, const LinearRgb& linear, std::size_t k, float w) const {
    const Pair& pair = pairs_[k];
    float t = (linear[0] - pair.from[0]) * pair.along[0] + (linear[1] - pair.from[1]) * pair.along[1] +
              (linear[2] - pair.from[2]) * pair.along[2];
    t = std::clamp(t, 0.0f, 1.0f);
    const float at = t * static_cast<float>(STEPS);
    const std::size_t s = std::min(static_cast<std::size_t>(at), STEPS - 1);
    const float f = at - static_cast<float>(s);
    const Lab& q0 = pair.drawn[s];
    const Lab& q1 = pair.drawn[s + 1];
    const Lab q{q0.l + f * (q1.l - q0.l), q0.a + f * (q1.a - q0.a), q0.b + f * (q1.b - q0.b)};
    // The pixel pays the worse of two views: the straight Lab segment and the curve a mix follows
    // in linear light, so a pair that looks good in only one of them is not cheap. The penalty w *
    // length * t * (1 - t) is greatest at an even mix: with w = 0.1 and length 400 it is 10 at t =
    // 0.5 and 3.6 at t = 0.1.
    return std::max(pair.segment.cost(p, w), squared_distance(p, q) + w * pair.segment.length * t * (1.0f - t));
}

namespace {

// Every pair's cost of one pixel under a pair-mix table's levels, V's lanes (four or eight) pairs at
// a time. Each lane does the scalar code's IEEE operations in its order, so every value is the bits
// pair_level_cost and hand_cost give; inlined into each caller, so that the eight-lane one is
// compiled for AVX2.
struct LevelColumns {
    // Borrowed pointers into a PairMixColumns, good for the length of a call. The colour arrays
    // run level by level, so level v of pair k is at v * PAIRS + k and one load covers
    // neighbouring pairs at the same level.
    const float* l;
    const float* a;
    const float* b;
    // One value a pair, whereas `penalties` has one a level, shared by all pairs.
    const float* distances;
    const float* penalties;
    std::size_t levels;
};

// The distance from p to level v's mix of pairs k onwards: the squared one, or the hand-shaded one
// (chroma counts twice).
template <class V>
[[gnu::always_inline]] inline void level_distance(const LevelColumns& c, std::size_t k, std::size_t v, const V& pl,
                                                  const V& pa, const V& pb, bool hand, V& out) {
    V ml, ma, mb;
    std::memcpy(&ml, c.l + v * PAIRS + k, sizeof ml);
    std::memcpy(&ma, c.a + v * PAIRS + k, sizeof ma);
    std::memcpy(&mb, c.b + v * PAIRS + k, sizeof mb);
    const V dl = pl - ml, da = pa - ma, db = pb - mb;
    out = hand ? V(2.0f * (da * da + db * db) + dl * dl) : V(dl * dl + da * da + db * db);
}

// With `hand` false this is pair_level_cost and `threshold` goes unread; with it true it is
// hand_cost. Both rules share the loads and the two end levels, and part only after `ends` is
// known.
template <class V>
[[gnu::always_inline]] inline void level_costs(const LevelColumns& c, const Lab& p, float w, bool hand,
                                               float threshold, float* out) {
    constexpr std::size_t N = sizeof(V) / sizeof(float);
    static_assert(PAIRS % N == 0);
    constexpr float inf = std::numeric_limits<float>::infinity();
    V pl, pa, pb, wide, far_limit, none;
    for (std::size_t j = 0; j < N; ++j) {
        pl[j] = p.l, pa[j] = p.a, pb[j] = p.b, wide[j] = w;
        far_limit[j] = 1600.0f, none[j] = inf;
    }
    const std::size_t levels = c.levels;
    for (std::size_t k = 0; k < PAIRS; k += N) {
        V pair_distance, first, last, d;
        std::memcpy(&pair_distance, c.distances + k, sizeof pair_distance);
        const V scaled = wide * pair_distance;
        level_distance(c, k, 0, pl, pa, pb, hand, first);
        level_distance(c, k, levels, pl, pa, pb, hand, last);
        // Lane by lane std::min(first, last), a tie keeping `first`.
        const V ends = last < first ? last : first;
        if (!hand) {
            V best = ends;
            for (std::size_t v = 1; v < levels; ++v) {
                level_distance(c, k, v, pl, pa, pb, hand, d);
                // `scaled` already holds w times the distance, the product the scalar code forms
                // first, so multiplying by the penalty last keeps the rounding equal.
                const V cost = d + scaled * c.penalties[v];
                best = cost < best ? cost : best;
            }
            std::memcpy(out + k, &best, sizeof best);
            continue;
        }
        // Colours far apart are mixed only half and half.
        const auto far = pair_distance > far_limit;
        // Starting at infinity covers a table of one level: the loop does not run, the gain is
        // minus infinity and the ends are chosen.
        V mixed = none;
        for (std::size_t v = 1; v < levels; ++v) {
            level_distance(c, k, v, pl, pa, pb, hand, d);
            V cost = d + scaled * c.penalties[v];
            // A level cannot be skipped for some lanes only, so where the pair is far it is priced
            // at infinity and loses every comparison. With 4 levels that strikes out 1 and 3 and
            // leaves 2.
            if (levels != 2 && v != levels / 2) cost = far ? none : cost;
            mixed = cost < mixed ? cost : mixed;
        }
        V gain;
        for (std::size_t j = 0; j < N; ++j) gain[j] = std::sqrt(ends[j]) - std::sqrt(mixed[j]);
        V limit;
        for (std::size_t j = 0; j < N; ++j) limit[j] = threshold;
        // The comparison is strict, as in hand_cost: a gain of exactly the threshold keeps the
        // single colour.
        const V chosen = gain > limit ? mixed : ends;
        std::memcpy(out + k, &chosen, sizeof chosen);
    }
}

using Lanes8 = float __attribute__((vector_size(8 * sizeof(float))));

__attribute__((target("avx2"))) void level_costs_in_avx2(const LevelColumns& c, const Lab& p, float w, bool hand,
                                                         float threshold, float* out) {
    level_costs<Lanes8>(c, p, w, hand, threshold, out);
}

}  // namespace

// Turns the table from pair by pair into level by level. With 2 levels, level 1 of pair 5 moves
// from mixes[5 * 3 + 1] = mixes[16] to position PAIRS + 5.
PairMixColumns::PairMixColumns(const PairMixTable& table) : levels_(table.levels) {
    // Checked once here, so the lane loops can read without bounds tests. A level count of zero is
    // refused as well, because the penalties below divide by it.
    ensure(levels_ > 0 && table.mixes.size() >= PAIRS * (levels_ + 1) && table.distances.size() >= PAIRS,
           "PairMixColumns: a pair outside the mix table");
    l_.resize((levels_ + 1) * PAIRS);
    a_.resize(l_.size());
    b_.resize(l_.size());
    for (std::size_t k = 0; k < PAIRS; ++k)
        for (std::size_t v = 0; v <= levels_; ++v) {
            const Lab& mix = table.mixes[k * (levels_ + 1) + v];
            l_[v * PAIRS + k] = mix.l;
            a_[v * PAIRS + k] = mix.a;
            b_[v * PAIRS + k] = mix.b;
        }
    std::copy_n(table.distances.begin(), PAIRS, distances_.begin());
    // A level's penalty does not depend on the pair, so it is worked out once, by the same
    // expression as in the scalar code. The entries for the two ends are stored to keep the index
    // equal to the level; level_costs does not read them.
    for (std::size_t v = 0; v <= levels_; ++v)
        penalties_.push_back(
            pair_mix_level_penalty(static_cast<float>(v) / static_cast<float>(levels_), table.wide_factor));
    avx2_ = __builtin_cpu_supports("avx2");
}

// One row of costs for a pixel by the rule of pair_level_cost. The 0 passed as threshold has no
// effect, since `hand` is false.
void PairMixColumns::pair_costs(const Lab& p, float w, float* out, bool sse_only) const {
    const LevelColumns c{l_.data(), a_.data(), b_.data(), distances_.data(), penalties_.data(), levels_};
    if (avx2_ && !sse_only) level_costs_in_avx2(c, p, w, false, 0, out);
    else level_costs<lanes::Lanes>(c, p, w, false, 0, out);
}

void PairMixColumns::hand_costs(const Lab& p, float w, float threshold, float* out, bool sse_only) const {
    const LevelColumns c{l_.data(), a_.data(), b_.data(), distances_.data(), penalties_.data(), levels_};
    if (avx2_ && !sse_only) level_costs_in_avx2(c, p, w, true, threshold, out);
    else level_costs<lanes::Lanes>(c, p, w, true, threshold, out);
}

// Returns a changed copy and leaves this plan alone. Plans of another kind come back as they are,
// so it can be called on any plan. The pairs are built from this palette, and the costs asked for
// later must be for the same one.
MixPlan MixPlan::drawn_in_linear_light(const LabPalette& palette) const {
    MixPlan plan = *this;
    if (kind_ == Kind::segment) plan.drawn_ = std::make_shared<const DrawnPairs>(palette);
    return plan;
}

// The columns are built from `plan.table_`, not from `table`, which has been moved from by then.
// Copies of the plan share the columns, which are const.
MixPlan MixPlan::pair(PairMixTable table) {
    MixPlan plan(Kind::pair);
    plan.table_ = std::move(table);
    plan.columns_ = std::make_shared<const PairMixColumns>(plan.table_);
    return plan;
}

MixPlan MixPlan::hand(PairMixTable table, float gain_threshold) {
    MixPlan plan(Kind::hand);
    plan.table_ = std::move(table);
    plan.gain_threshold_ = gain_threshold;
    plan.columns_ = std::make_shared<const PairMixColumns>(plan.table_);
    return plan;
}

// Methods without a case of their own get the segment plan, still judged in Lab alone until
// drawn_in_linear_light is called on it. No method leads to a flat_only plan here.
MixPlan MixPlan::for_method(const LabPalette& palette, DitherMethod method, std::size_t pixel_width,
                            std::size_t pixel_height, WidePixels wide) {
    const float factor = pair_mix_wide_factor(pixel_width, pixel_height);
    switch (method) {
        case DitherMethod::none:
            return none();
        case DitherMethod::pair2:
        case DitherMethod::pair4: {
            // The threshold matrix is built just for its number of levels, so that the mixes
            // priced are as many as the dither can draw.
            const ThresholdMatrix matrix = build_dither_matrix(method.index(), pixel_width, pixel_height, wide);
            return pair(build_pair_mix_table(palette, matrix.levels, factor));
        }
        // The hand-shaded methods fix their level count themselves and ask a mix to come more than
        // 6 nearer, in hand_distance's terms, than the better single colour.
        case DitherMethod::hand2:
            return hand(build_pair_mix_table(palette, 2, factor), 6.0f);
        case DitherMethod::hand4:
            return hand(build_pair_mix_table(palette, 4, factor), 6.0f);
        default:
            return segment();
    }
}

// Settles a flat_only plan for one place: where the window is nearly uniform the plan stands,
// elsewhere the plan that mixes nothing replaces it. Other kinds return at once. The result is a
// reference to this plan or to a static one, so it must not be used after this plan is gone.
const MixPlan& MixPlan::for_window(std::span<const Lab> pixels, std::size_t width, std::size_t x0, std::size_t y0,
                                   std::size_t rx, std::size_t ry) const {
    static const MixPlan none_plan = none();
    if (kind_ != Kind::flat_only || width == 0) return *this;
    const std::size_t height = pixels.size() / width;
    // The window runs from rx before the start to 2 * rx after it, so with rx the cell's width it
    // spans the cell and one cell on either side. A start of 16 with rx 8 gives 8 to 32; a start
    // of 0 is cut to 0 to 16.
    const std::size_t xa = x0 > rx ? x0 - rx : 0, xb = std::min(width, x0 + 2 * rx);
    const std::size_t ya = y0 > ry ? y0 - ry : 0, yb = std::min(height, y0 + 2 * ry);
    if (xa >= xb || ya >= yb) return none_plan;
    const float n = static_cast<float>((xb - xa) * (yb - ya));
    float ml = 0, ma = 0, mb = 0;
    for (std::size_t y = ya; y < yb; ++y)
        for (std::size_t x = xa; x < xb; ++x) {
            const Lab& p = pixels[y * width + x];
            ml += p.l / n;
            ma += p.a / n;
            mb += p.b / n;
        }
    float variance = 0;
    for (std::size_t y = ya; y < yb; ++y)
        for (std::size_t x = xa; x < xb; ++x) {
            const Lab& p = pixels[y * width + x];
            variance += (p.l - ml) * (p.l - ml) + (p.a - ma) * (p.a - ma) + (p.b - mb) * (p.b - mb);
        }
    variance /= n;
    // The variance sums all three axes, so 2.25 means a root mean square distance of 1.5 from the
    // window's mean colour.
    return variance < 2.25f ? *this : none_plan;
}

// Builds the segment anew on each call. Code that prices many pixels against one palette, such as
// compute_pair_costs, keeps the segments instead.
float segment_cost(const Lab& p, const Lab& a, const Lab& b, float w) { return LabSegment(a, b).cost(p, w); }

// `k` must be the pair-table index of `a` and `b`. The table kinds find their mixes by k, while
// the kinds none, flat_only and an undrawn segment go by the colours, so a mismatch would price
// different pairs under different plans.
float MixPlan::pair_cost(const Lab& p, const LabPalette& palette, std::size_t k, std::uint8_t a, std::uint8_t b,
                         float w) const {
    ensure(a < 16 && b < 16, "pair_cost: a colour number above 15");
    const Lab& ca = palette[a];
    const Lab& cb = palette[b];
    switch (kind_) {
        case Kind::none:
            return std::min(squared_distance(p, ca), squared_distance(p, cb));
        case Kind::segment:
            if (drawn_) {
                // Drawn pairs carry their own colours, so a different palette would give plausible
                // but wrong costs; this stops it.
                ensure(k < PAIRS && drawn_->holds(k, ca, cb), "pair_cost: the plan was drawn for another palette");
                return drawn_->cost(p, lab_to_linear(p), k, w);
            }
            return segment_cost(p, ca, cb, w);
        case Kind::flat_only:
            // Pairs that share the pixel's nearest colour tie on the first term. The small share
            // of the segment's cost breaks the tie: with a nearest distance of 10 and segment
            // costs of 4 and 9, the pairs come to 10.004 and 10.009.
            return std::min(squared_distance(p, ca), squared_distance(p, cb)) + 0.001f * segment_cost(p, ca, cb, w);
        case Kind::pair:
            return pair_level_cost(table_, p, k, w);
        case Kind::hand:
            return hand_cost(table_, gain_threshold_, p, ca, cb, k, w);
    }
    return 0;
}

// The row form of pair_cost. It does not compare the palette with the one a drawn plan was built
// from, so the caller has to have done so, as the CellPairCosts constructor does.
void MixPlan::costs(const Lab& p, const LabPalette& palette, float w, float* out) const {
    const auto& pairs = ColorPairTable::pairs();
    if (kind_ == Kind::segment && drawn_) return drawn_->costs(p, lab_to_linear(p), w, out);
    if (kind_ == Kind::pair) return columns_->pair_costs(p, w, out);
    if (kind_ == Kind::hand) return columns_->hand_costs(p, w, gain_threshold_, out);
    if (kind_ == Kind::segment) {
        for (std::size_t k = 0; k < PAIRS; ++k) out[k] = segment_cost(p, palette[pairs[k][0]], palette[pairs[k][1]], w);
        return;
    }
    // The nearer colour of each pair, from each colour's distance found once.
    std::array<float, 16> distance{};
    // Sixteen distances serve all the pairs, instead of two for each. Only the kinds none and
    // flat_only get this far.
    for (std::size_t c = 0; c < 16; ++c) distance[c] = squared_distance(p, palette[c]);
    for (std::size_t k = 0; k < PAIRS; ++k) {
        const std::uint8_t a = pairs[k][0], b = pairs[k][1];
        out[k] = std::min(distance[a], distance[b]);
        if (kind_ == Kind::flat_only) out[k] += 0.001f * segment_cost(p, palette[a], palette[b], w);
    }
}

std::vector<float> compute_pair_costs(std::span<const Lab> pixels, const LabPalette& palette, bool mix, float w) {
    const auto& pairs = ColorPairTable::pairs();
    const std::array<LabSegment, PAIRS> segments = palette_segments(palette);
    std::vector<float> costs(pixels.size() * PAIRS);
    parallel_for_ranges(pixels.size(), 256, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            // Pixel i owns the PAIRS floats from i * PAIRS, so ranges worked on in parallel write
            // to separate rows.
            float* out = costs.data() + i * PAIRS;
            for (std::size_t k = 0; k < PAIRS; ++k) {
                const Lab& a = palette[pairs[k][0]];
                const Lab& b = palette[pairs[k][1]];
                // Two equal colours span no line to project on, so such a pair is priced as a
                // single colour, as is every pair when `mix` is false.
                out[k] = mix && !(a == b) ? segments[k].cost(pixels[i], w)
                                          : std::min(squared_distance(pixels[i], a), squared_distance(pixels[i], b));
            }
        }
    });
    return costs;
}

CellPairCosts::CellPairCosts(std::span<const Lab> pixels, std::size_t width, std::size_t height,
                             const LabPalette& palette, std::size_t cw, std::size_t ch, const MixPlan& plan, float w,
                             std::optional<std::span<const std::uint8_t>> counted)
    : pixels_(pixels), width_(width), palette_(palette), cw_(cw), ch_(ch), across_(cw > 0 ? width / cw : 0),
      down_(ch > 0 ? height / ch : 0), plan_(plan), w_(w), counted_(counted), segments_(palette_segments(palette)) {
    // The initialisers above run before this check, which is why they test cw and ch for zero
    // before dividing. Those divisions round down: a width of 325 with cells of 8 gives 40 cells,
    // and the last 5 columns belong to none.
    ensure(cw > 0 && ch > 0, "compute_cell_pair_costs: a cell of no pixels");
    ensure(pixels.size() >= width * height, "compute_cell_pair_costs: the picture is not width x height");
    ensure(!counted || counted->size() >= width * height, "compute_cell_pair_costs: a pixel has no counted entry");
    const auto& pairs = ColorPairTable::pairs();
    // Done once for the whole picture, because the per-pixel path does not repeat it.
    if (const DrawnPairs* drawn = plan.drawn())
        for (std::size_t k = 0; k < PAIRS; ++k)
            ensure(drawn->holds(k, palette[pairs[k][0]], palette[pairs[k][1]]),
                   "compute_cell_pair_costs: the plan was drawn for another palette");
}

// An optional step, to be taken before `fill`, which skips the grey adjustment while the list is
// empty. It applies to drawn segment plans alone, and clearing first keeps a second call from
// listing pairs twice.
void CellPairCosts::favour_grey_cells() {
    grey_pairs_.clear();
    if (plan_.kind() != MixPlan::Kind::segment || !plan_.drawn()) return;
    const auto& pairs = ColorPairTable::pairs();
    // Hueless means a chroma below 10; the pixels and the cell's mean are held to a stricter 6.
    const auto hueless = [](const Lab& c) { return c.a * c.a + c.b * c.b < 10.0f * 10.0f; };
    for (std::size_t k = 0; k < PAIRS; ++k) {
        std::uint8_t a = pairs[k][0], b = pairs[k][1];
        if (a == b || !hueless(palette_[a]) || !hueless(palette_[b])) continue;
        // Puts the darker colour first, so that dark_l is not above light_l. The two extra indices
        // are the pairs of a colour with itself, whose costs are those of that colour alone.
        if (palette_[a].l > palette_[b].l) std::swap(a, b);
        grey_pairs_.push_back({k, ColorPairTable::index(a, a), ColorPairTable::index(b, b), palette_[a].l, palette_[b].l});
    }
}

// A hueless cell whose mean lies more than 3 L* from the nearer of two hueless colours around it
// is drawn one colour alone by the spread penalty (a grey ramp's rows of 26-29 L* in dark grey,
// 31.5, a flat step of up to 5 L*): each of its hueless pixels between those colours costs the
// pair a tenth less than its nearer colour alone, so the pair is taken and the dither draws the
// mean. Not where the nearer colour is black: a dark field would be dotted with dark grey.
void CellPairCosts::favour_grey_pairs(const Lab& mean, const Lab& p, float* out) const {
    // Only the pixel's chroma is tested here; the lightness tests below use the cell's mean.
    if (p.a * p.a + p.b * p.b >= 6.0f * 6.0f) return;
    for (const GreyPair& g : grey_pairs_) {
        if (!(g.dark_l < mean.l && mean.l < g.light_l)) continue;
        const float below = mean.l - g.dark_l, above = g.light_l - mean.l;
        // Between 31.5 and 50 a mean of 35 lies 3.5 from the nearer colour and passes, while 33
        // lies 1.5 away and does not. Between 0 and 32 a mean of 10 is nearer the black and is
        // left alone, while 20 is nearer the light colour and passes.
        if ((below < above && g.dark_l < 5.0f) || std::min(below, above) < 3.0f) continue;
        // Reads costs already in `out`, so the row must be filled first. Single-colour costs of 40
        // and 60 cap the pair at 36, and a cheaper pair keeps its cost. Listed pairs have two
        // different colours, so no write here touches a single-colour cost that a later turn
        // reads.
        out[g.pair] = std::min(out[g.pair], 0.9f * std::min(out[g.dark], out[g.light]));
    }
}

// Writes a cell's rows, pixel by pixel from the top left, each PAIRS floats long; `out` must have
// room for cw * ch of them. Nothing in the object changes, so different cells can be filled at the
// same time.
void CellPairCosts::fill(std::size_t c, float* out) const {
    ensure(c < cells(), "CellPairCosts: a cell outside the picture");
    const std::size_t column = c % across_, row = c / across_;
    const MixPlan& local = plan_.for_window(pixels_, width_, column * cw_, row * ch_, cw_, ch_);
    // The segments of a plan not drawn in linear light are found once for every cell.
    const bool own_segments = local.kind() == MixPlan::Kind::segment && !local.drawn();
    // A pixel of the very bits of the one costed before it (a flat area's) has its costs: they
    // depend on nothing else.
    const Lab* before = nullptr;
    // Points into the part of `out` already written, grey adjustment included. Reusing it is right
    // because the plan and the mean stay fixed within one cell.
    const float* before_costs = nullptr;
    // The cell's mean, for a drawn plan's grey pairs.
    Lab mean{};
    bool grey = false;
    // The address tells whether for_window kept the plan or replaced it.
    if (!grey_pairs_.empty() && &local == &plan_) {
        float n = 0;
        for (std::size_t y = row * ch_; y < (row + 1) * ch_; ++y)
            for (std::size_t x = column * cw_; x < (column + 1) * cw_; ++x) {
                if (counted_ && (*counted_)[y * width_ + x] == 0) continue;
                const Lab& q = pixels_[y * width_ + x];
                mean.l += q.l, mean.a += q.a, mean.b += q.b, n += 1;
            }
        // A cell without a counted pixel has no mean; it stays not grey and the division by zero
        // is avoided.
        if (n > 0) {
            mean.l /= n, mean.a /= n, mean.b /= n;
            grey = mean.a * mean.a + mean.b * mean.b < 6.0f * 6.0f;
        }
    }
    for (std::size_t y = row * ch_; y < (row + 1) * ch_; ++y)
        for (std::size_t x = column * cw_; x < (column + 1) * cw_; ++x, out += PAIRS) {
            // An uncounted pixel gets zeros, so it adds nothing to any pair's sum. The step of
            // `out` sits in the loop header and runs on `continue` too, which keeps the later rows
            // in place.
            if (counted_ && (*counted_)[y * width_ + x] == 0) {
                std::fill_n(out, PAIRS, 0.0f);
                continue;
            }
            const Lab& p = pixels_[y * width_ + x];
            if (before && std::memcmp(&p, before, sizeof p) == 0)
                std::copy_n(before_costs, PAIRS, out);
            else if (own_segments)
                for (std::size_t k = 0; k < PAIRS; ++k) out[k] = segments_[k].cost(p, w_);
            else {
                // The order matters: the adjustment compares costs that this call has just
                // written.
                local.costs(p, palette_, w_, out);
                if (grey) favour_grey_pairs(mean, p, out);
            }
            // Uncounted pixels leave before this point, so `before` stays on the last pixel that
            // was really costed and its zeros are not copied.
            before = &p;
            before_costs = out;
        }
}

// Prices the whole picture at once, cell after cell, each in a block of values_per_cell() floats.
// Each cell fills its own block, so the parallel calls do not overlap. Grey cells are not favoured
// on this path.
std::vector<float> compute_cell_pair_costs(std::span<const Lab> pixels, std::size_t width, std::size_t height,
                                           const LabPalette& palette, std::size_t cw, std::size_t ch,
                                           const MixPlan& plan, float w,
                                           std::optional<std::span<const std::uint8_t>> counted) {
    const CellPairCosts cells(pixels, width, height, palette, cw, ch, plan, w, counted);
    const std::size_t per_cell = cells.values_per_cell();
    std::vector<float> costs(cells.cells() * per_cell);
    parallel_for(cells.cells(), [&](std::size_t c) { cells.fill(c, costs.data() + c * per_cell); });
    return costs;
}

}  // namespace kelvorin::core

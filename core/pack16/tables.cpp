/*
 * Computes the coder's and the model's tables from closed formulas. The model part lists count
 * pairs first and fixed probabilities after them in one index space, works out where each index
 * goes on either bit, and finally doubles every index into two states, one per expected bit.
 * Because of that doubling, the successors are held as plain indexes plus a flip until the last
 * loop. Any change to a constant or to the order of the pairs changes the table contents.
 */
#include "core/pack16/tables.hpp"

#include "core/error.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvorin::core {
namespace {

constexpr double CODER_FACTOR = 0.9160885608860073;  // 0.004^(1/63)
constexpr double MODEL_FACTOR = 0.9372929108518938;  // 0.006^(1/79)
constexpr double MODEL_PULL = 0.06270708914810619;   // 1 − MODEL_FACTOR
constexpr int MAX_COUNT = 11;
constexpr std::size_t COUNT_PAIRS = 42;
constexpr std::size_t PROBABILITY_STATES = 80;

void build_coder_tables(Pack16Tables& t) {
    for (std::size_t k = 0; k < CODER_ROWS; ++k) {
        t.LPS_PROB[k] = 0.5 * std::pow(CODER_FACTOR, static_cast<double>(k));
        for (std::size_t q = 0; q < 4; ++q) {
            // The middle of the quarter $8000-$9FFF, $A000-$BFFF, … that the range lies in.
            const double share = std::round(t.LPS_PROB[k] * static_cast<double>(36864 + 8192 * q));
            // Row 0 gives 0.5 × 36,864 = 18,432 in the first quarter and 30,720 in the last; row
            // 63 starts at 0.002 × 36,864, rounded to 74.
            t.RANGE_LPS[k][q] = static_cast<std::uint16_t>(std::clamp(share, 1.0, 65535.0));
        }
    }
}

struct CountPair {
    int a = 0, b = 0;  // the less and the more frequent bit's counts
};

// One state index's successors and whether the other bit flips its sense.
struct Successors {
    std::size_t expected = 0, other = 0;
    bool flip = false;
};

void build_model_tables(Pack16Tables& t) {
    std::vector<CountPair> pairs;
    for (int n = 0; n <= MAX_COUNT; ++n)
        for (int a = 0; a <= n / 2; ++a) pairs.push_back({a, n - a});
    ensure(pairs.size() == COUNT_PAIRS, "build_model_tables: the count pairs are not 42");
    const auto pair_index = [&](int a, int b) {
        const auto at = std::find_if(pairs.begin(), pairs.end(), [&](const CountPair& p) { return p.a == a && p.b == b; });
        ensure(at != pairs.end(), "build_model_tables: a count pair is missing");
        return static_cast<std::size_t>(at - pairs.begin());
    };

    std::vector<double> p(COUNT_PAIRS + PROBABILITY_STATES);
    for (std::size_t i = 0; i < COUNT_PAIRS; ++i) p[i] = (pairs[i].a + 0.4) / (pairs[i].a + pairs[i].b + 0.8);
    for (std::size_t j = 0; j < PROBABILITY_STATES; ++j)
        p[COUNT_PAIRS + j] = 0.5 * std::pow(MODEL_FACTOR, static_cast<double>(j));
    // The probability state closest to v, the lower one on a tie.
    const auto nearest = [&](double v) {
        // Searches the probability states alone, so a model that has left the count pairs never
        // returns to them.
        std::size_t best = COUNT_PAIRS;
        for (std::size_t i = COUNT_PAIRS + 1; i < p.size(); ++i)
            if (std::abs(p[i] - v) < std::abs(p[best] - v)) best = i;
        return best;
    };

    std::vector<Successors> next(p.size());
    for (std::size_t i = 0; i < COUNT_PAIRS; ++i) {
        const auto [a, b] = pairs[i];
        const bool grows = a + b + 1 <= MAX_COUNT;
        next[i].expected = grows ? pair_index(a, b + 1) : nearest((a + 0.4) / (a + b + 1.8));
        // The other bit raises the smaller count, and the pair is reordered to keep a ≤ b. From
        // (2,2) it gives (2,3) with the sense flipped, as that bit now leads; from (2,3) it gives
        // (3,3) without a flip.
        const int lo = std::min(a + 1, b), hi = std::max(a + 1, b);
        next[i].other = grows ? pair_index(lo, hi) : nearest((lo + 0.4) / (a + b + 1.8));
        next[i].flip = a + 1 > b;
    }
    for (std::size_t j = 0; j < PROBABILITY_STATES; ++j) {
        const std::size_t i = COUNT_PAIRS + j;
        next[i].expected = COUNT_PAIRS + std::min(j + 1, PROBABILITY_STATES - 1);
        // Moves the probability towards 1. From 0.5 it reaches about 0.531, whose nearest state is
        // 0.5 again, so there the flip alone records the bit.
        next[i].other = nearest(p[i] * MODEL_FACTOR + MODEL_PULL);
        next[i].flip = j == 0;
    }

    const auto cls = [](double x) {
        const double c = std::clamp(x, 0.0001, 0.9999);
        // Cuts the log-odds from −6 to 6 into 16 steps of 0.75; a probability of 0.5 falls in
        // class 8.
        const double k = std::floor((std::log(c / (1 - c)) + 6) / 12 * 16);
        return static_cast<std::uint8_t>(std::clamp(k, 0.0, 15.0));
    };
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t s = 0; s < 2; ++s) {
            const std::size_t state = 2 * i + s;
            t.MODEL_NEXT[state] = static_cast<std::uint8_t>(2 * next[i].expected + s);
            // State 0, pair (0,0) expecting a 0, goes to state 2 on a 0 and to state 3 on a 1:
            // both are pair (0,1), with opposite senses.
            t.MODEL_NEXT[256 + state] = static_cast<std::uint8_t>(2 * next[i].other + (s ^ (next[i].flip ? 1 : 0)));
            // p is the unexpected bit's probability, so it is that of a 1 just when the state
            // expects a 0.
            t.MODEL_CLASS[state] = cls(s == 0 ? p[i] : 1 - p[i]);
        }
}

}  // namespace

const Pack16Tables& pack16_tables() {
    static const Pack16Tables tables = [] {
        Pack16Tables t;
        build_coder_tables(t);
        build_model_tables(t);
        return t;
    }();
    return tables;
}

}  // namespace kelvorin::core

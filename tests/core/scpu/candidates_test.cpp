/*
 * Checks how cell and row candidates are built for the SuperCPU format by working out the same
 * answers a slower way. Reference takes the pair costs a fixture has priced, votes for a cell's
 * colours and prices a colour triple line by line; the first test holds scpu_cell_candidates to
 * that, triple for triple and in the same order. The next tests pin single rules by hand: few
 * voted colours, the reserve colour, the half-weighted last column and the left edge. The last two
 * cover scpu_row_candidates, which ranks the shared badline colours and trims each cell's list,
 * and colours outside the allowed mask.
 */
#include "core/scpu/candidates.hpp"

#include "tests/core/scpu/scpu_targets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>

namespace kelvorin::core {
namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
// The stride of pair_costs: each pixel owns this many consecutive costs, one for each colour pair.
constexpr std::size_t PAIRS = ColorPairTable::count;

using testing::palette_rgb;
using Fixture = testing::ScpuFixture;

const PaletteColors& palette() { return testing::scpu_palette(); }
RgbImage flat(std::uint8_t colour) { return testing::flat_scpu_target(colour); }

// The candidates as the rules say, worked out pixel by pixel from the pricing's costs.
struct Reference {
    // Both members are references, so the fixture and the pricing must outlive the Reference; a
    // temporary pricing would leave it dangling.
    const Fixture& f;
    const ScpuPricing& pricing;

    // Pixels are stored line by line, 160 to a line, so x = 4, y = 1 reads the block starting at
    // 164 * PAIRS. The same colour given twice prices that colour alone.
    float cost(std::size_t x, std::size_t y, std::uint8_t a, std::uint8_t b) const {
        const float weight = x == 159 ? 0.5f : 1.0f;
        return pricing.pair_costs[(y * 160 + x) * PAIRS + ColorPairTable::index(a, b)] * weight;
    }

    // With refine on, the list is the allowed colours in ascending order and no pixel votes.
    // Otherwise the cell's 32 pixels vote and the nine strongest colours stay. The order of the
    // list matters, since the triples are built from it in sequence.
    std::vector<std::uint8_t> colours(std::size_t row, std::size_t column) const {
        std::vector<std::uint8_t> allowed;
        for (std::uint8_t c = 0; c < 16; ++c)
            if (f.context.allowed >> c & 1) allowed.push_back(c);
        std::vector<std::uint8_t> list;
        if (pricing.refine) {
            list = allowed;
        } else {
            std::map<std::uint8_t, int> votes;
            for (std::size_t k = 0; k < 32; ++k) {
                // k walks the cell's 4 by 8 pixels line by line: k = 5 is the second pixel of the
                // second line.
                const std::size_t x = 4 * column + k % 4, y = 8 * row + k / 4;
                // The fallback needs at least one allowed colour; an empty mask would read past
                // the list.
                std::uint8_t u = allowed[0], v = allowed[0];
                float best = INF;
                // Single colours are tried before pairs, and the comparisons are strict, so on a
                // tie a single beats a pair and a lower colour beats a higher one.
                for (std::uint8_t c : allowed)
                    if (cost(x, y, c, c) < best) best = cost(x, y, c, c), u = v = c;
                for (std::uint8_t a : allowed)
                    for (std::uint8_t b : allowed)
                        if (a < b && cost(x, y, a, b) < best) best = cost(x, y, a, b), u = a, v = b;
                // Each pixel casts two votes: one for each colour of its best pair, or both for
                // its best single colour. A flat cell so gives its colour all 64.
                ++votes[u];
                ++votes[v];
            }
            for (auto [c, n] : votes) list.push_back(c);
            // The map hands the colours over in ascending order and the sort is stable, so equal
            // votes leave the lower colour first. That decides which colour falls off at the cut
            // to nine.
            std::stable_sort(list.begin(), list.end(), [&](auto a, auto b) { return votes[a] > votes[b]; });
            if (list.size() > 9) list.resize(9);
        }
        // The reserve joins after the cut, so it cannot be voted out and the list can reach ten
        // colours. It is not added twice when it already has a place.
        if (f.context.reserve && std::ranges::find(list, *f.context.reserve) == list.end())
            list.push_back(*f.context.reserve);
        return list;
    }

    // Prices one triple over the cell's eight lines. For each line it sums the pixels' best costs
    // under each of the 16 backgrounds; the first line keeps the whole table, while the other
    // seven each settle on their cheapest background.
    ScpuCandidate candidate(std::size_t row, std::size_t column, ScpuCell t, const ScpuEdgeCosts& edge) const {
        ScpuCandidate out;
        out.colors = t;
        for (std::size_t k = 0; k < 8; ++k) {
            const std::size_t y = 8 * row + k;
            std::array<float, 16> line{};
            for (std::uint8_t g = 0; g < 16; ++g) {
                for (std::size_t px = 0; px < 4; ++px) {
                    const std::size_t x = 4 * column + px;
                    float m = INF;
                    // Starting j at i covers the three colours alone as well as their three pairs,
                    // which is the best a pixel can do without the background.
                    for (std::size_t i = 0; i < 3; ++i)
                        for (std::size_t j = i; j < 3; ++j) m = std::min(m, cost(x, y, t[i], t[j]));
                    // At a grey-dot pixel the background cannot be shown, so neither it nor a pair
                    // with it may lower the cost; only the triple's own colours count.
                    if (!is_grey_dot_pixel(x, y, f.context.vic)) {
                        m = std::min(m, cost(x, y, g, g));
                        for (std::uint8_t c : t) m = std::min(m, cost(x, y, c, g));
                    }
                    line[g] += m;
                }
                const bool dotted_edge = f.context.vic == VicModel::c64c && k > 0;
                if (column == 0 && !dotted_edge) line[g] += edge[k][g];
                // Set after the sums, so nothing added earlier can bring a forbidden background
                // back below infinity.
                if (!(f.context.allowed >> g & 1)) line[g] = INF;
            }
            // The badline's background is shared by the row, so one cell cannot choose it. Its
            // costs are kept for all 16 colours, backgrounds[0] stays at its initial value and
            // rest_cost leaves this line out.
            if (k == 0) {
                out.badline_costs = line;
                continue;
            }
            const auto best = std::ranges::min_element(line);  // the first of equal minima
            out.backgrounds[k] = static_cast<std::uint8_t>(best - line.begin());
            out.rest_cost += *best;
        }
        return out;
    }
};

// A picture of many colours in every cell: each cell keeps 9 voted colours.
RgbImage busy() {
    // The unsigned product wraps modulo 2^32 and its top three bytes become red, green and blue,
    // so neighbours differ widely: pixel (0, 0) gives 0, 0, 0 and pixel (1, 0) gives 29, 209, 179.
    return testing::scpu_target([](std::size_t x, std::size_t y) {
        const std::uint32_t v = static_cast<std::uint32_t>(x * 73 + y * 151) * 2654435761u;
        return Rgb{static_cast<float>(v >> 24), static_cast<float>(v >> 16 & 255), static_cast<float>(v >> 8 & 255)};
    });
}

TEST(ScpuCellCandidates, AreTheTriplesOfTheVotedColoursPricedLineByLine) {
    struct Case {
        const char* name;
        RgbImage picture;
        VicModel vic;
        std::optional<std::uint8_t> reserve;
        bool refine;
    };
    // The cases cover both chips, voting with and without a reserve, and the refined list of all
    // the colours.
    const Case cases[] = {{"photo c64", testing::photo_scpu_target(), VicModel::c64, std::nullopt, false},
                          {"photo c64c", testing::photo_scpu_target(), VicModel::c64c, std::nullopt, false},
                          {"busy reserve", busy(), VicModel::c64c, 6, false},
                          {"photo refined", testing::photo_scpu_target(), VicModel::c64c, std::nullopt, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fixture f(c.picture, ALL_COLORS, c.reserve, c.vic);
        const ScpuPricing pricing = f.pricing(c.refine);
        const Reference reference{f, pricing};
        // The columns are where the rules change: 0 has the left edge, 37 and 38 hold the grey
        // dots of a C64C badline (x = 151 and 155), 39 has the half-weighted pixel, and 1 and 20
        // are ordinary. The rows are the first, a middle one and the last.
        for (const std::size_t row : {0u, 13u, 24u})
            for (const std::size_t column : {0u, 1u, 20u, 37u, 38u, 39u}) {
                SCOPED_TRACE(::testing::Message() << "cell " << row << ", " << column);
                const ScpuEdgeCosts edge = scpu_edge_costs(f.context, row);
                const std::vector<ScpuCandidate> got = scpu_cell_candidates(f.context, pricing, edge, row, column);
                const std::vector<std::uint8_t> list = reference.colours(row, column);
                std::vector<ScpuCell> triples;
                // Fewer than three colours still give one triple, padded with the last: {6}
                // becomes 6, 6, 6 and {6, 2} becomes 6, 2, 2.
                if (list.size() < 3) triples.push_back({list[0], list.back(), list.back()});
                for (std::size_t p = 0; p < list.size(); ++p)
                    for (std::size_t q = p + 1; q < list.size(); ++q)
                        for (std::size_t s = q + 1; s < list.size(); ++s) triples.push_back({list[p], list[q], list[s]});
                std::vector<ScpuCandidate> want;
                for (ScpuCell t : triples) {
                    // With a reserve, triples lacking it are dropped and in the others it moves to
                    // third place while the rest keep their order: with reserve 6, the triple 6,
                    // 1, 2 becomes 1, 2, 6.
                    if (c.reserve) {
                        if (std::ranges::find(t, *c.reserve) == t.end()) continue;
                        std::stable_partition(t.begin(), t.end(), [&](auto x) { return x != *c.reserve; });
                    }
                    want.push_back(reference.candidate(row, column, t, edge));
                }
                ASSERT_EQ(got.size(), want.size());
                for (std::size_t n = 0; n < got.size(); ++n) {
                    // Triples are matched by position, so the order of the candidates is tested
                    // too; a mismatch stops here because the costs below would belong to different
                    // triples.
                    ASSERT_EQ(got[n].colors, want[n].colors) << n;
                    EXPECT_EQ(got[n].backgrounds, want[n].backgrounds) << n;
                    for (std::size_t g = 0; g < 16; ++g) EXPECT_FLOAT_EQ(got[n].badline_costs[g], want[n].badline_costs[g]);
                    // rest_cost adds up many floats, and another order of adding may round
                    // differently. The tolerance grows with the cost but is never below 0.001.
                    EXPECT_NEAR(got[n].rest_cost, want[n].rest_cost, 1e-3f * std::max(1.0f, want[n].rest_cost));
                    if (c.reserve) {
                        EXPECT_EQ(got[n].colors[2], *c.reserve);
                    }
                }
                // Nine colours make 9 * 8 * 7 / 6 = 84 triples, and a reserve leaves at most the 9
                // * 8 / 2 = 36 pairs that go with it. The refined case has all 16 colours: 16 * 15
                // * 14 / 6 = 560.
                if (!c.refine) EXPECT_LE(got.size(), c.reserve ? 36u : 84u);  // at most 9 colours
                else EXPECT_EQ(got.size(), 560u);
            }
    }
}

TEST(ScpuCellCandidates, ACellOfOneVotedColourHasThatColourThriceAloneAndTheReserveAppended) {
    const Fixture plain(flat(6));
    const ScpuEdgeCosts edge = scpu_edge_costs(plain.context, 3);
    const auto one = scpu_cell_candidates(plain.context, plain.pricing(false), edge, 3, 7);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].colors, (ScpuCell{6, 6, 6}));
    EXPECT_EQ(one[0].rest_cost, 0.0f);
    // No pixel votes for the reserve colour: it joins the list last, and the triple ends with it.
    const Fixture reserved(flat(6), ALL_COLORS, 2);
    // The edge costs of the other fixture can serve here because column 7 is not at the left edge
    // and does not use them.
    const auto with = scpu_cell_candidates(reserved.context, reserved.pricing(false), edge, 3, 7);
    ASSERT_EQ(with.size(), 1u);
    EXPECT_EQ(with[0].colors, (ScpuCell{6, 2, 2}));
    // With the reserve first in the list it still goes third.
    const Fixture first(flat(2), ALL_COLORS, 2);
    const auto moved = scpu_cell_candidates(first.context, first.pricing(true), edge, 3, 7);
    ASSERT_EQ(moved.size(), 105u);  // the 3 of 15 other colours' pairs with it
    for (const ScpuCandidate& c : moved) EXPECT_EQ(c.colors[2], 2);
    EXPECT_EQ(moved.front().colors, (ScpuCell{0, 1, 2}));
}

TEST(ScpuCellCandidates, ThePicturesLastColumnCountsHalf) {
    // One colour allowed, so the line's only possible colour prices one odd pixel.
    for (const std::size_t x : {155u, 158u, 159u}) {
        // 158 lies in the same cell as 159 but counts in full, which shows that the half belongs
        // to the pixel column and not to the cell.
        SCOPED_TRACE(x);
        RgbImage picture = flat(6);
        picture.data[1 * 160 + x] = palette_rgb(1);
        const Fixture f(picture, 1u << 6);
        const ScpuPricing pricing = f.pricing(false);
        const ScpuEdgeCosts edge = scpu_edge_costs(f.context, 0);
        const auto got = scpu_cell_candidates(f.context, pricing, edge, 0, x / 4);
        ASSERT_EQ(got.size(), 1u);
        const float full = pricing.pair_costs[(160 + x) * PAIRS + ColorPairTable::index(6, 6)];
        // Were the full cost 0, half of it would be the same and the comparison below would prove
        // nothing.
        ASSERT_GT(full, 0.0f);
        EXPECT_FLOAT_EQ(got[0].rest_cost, x == 159 ? 0.5f * full : full);
    }
}

TEST(ScpuCellCandidates, TheLeftEdgeIsPricedOnEveryLineButUnderTheC64CsDotOnLinesOneToSeven) {
    const RgbImage picture = testing::photo_scpu_target();
    ScpuEdgeCosts edge{};
    for (std::size_t k = 0; k < 8; ++k)
        for (std::size_t g = 0; g < 16; ++g) edge[k][g] = 1000.0f * static_cast<float>(g + k);
    for (const VicModel vic : {VicModel::c64, VicModel::c64c}) {
        SCOPED_TRACE(vic.name());
        const Fixture f(picture, ALL_COLORS, std::nullopt, vic);
        const ScpuPricing pricing = f.pricing(false);
        for (const std::size_t column : {0u, 1u}) {
            // All-zero edge costs give the baseline that the second call is measured against.
            const auto without = scpu_cell_candidates(f.context, pricing, ScpuEdgeCosts{}, 5, column);
            const auto with = scpu_cell_candidates(f.context, pricing, edge, 5, column);
            ASSERT_EQ(with.size(), without.size());
            for (std::size_t n = 0; n < with.size(); ++n) {
                for (std::size_t g = 0; g < 16; ++g)
                    EXPECT_FLOAT_EQ(with[n].badline_costs[g],
                                    without[n].badline_costs[g] + (column == 0 ? edge[0][g] : 0.0f));
                if (column == 0 && vic == VicModel::c64) {
                    EXPECT_GT(with[n].rest_cost, without[n].rest_cost);
                } else {
                    EXPECT_EQ(with[n].rest_cost, without[n].rest_cost);
                    EXPECT_EQ(with[n].backgrounds, without[n].backgrounds);
                }
            }
        }
    }
    // The edge costs themselves: half the squared distance to the line's first pixel.
    const Fixture f(picture);
    const ScpuEdgeCosts costs = scpu_edge_costs(f.context, 2);
    const LabPalette lab = palette_to_lab(palette());
    EXPECT_FLOAT_EQ(costs[3][9], 0.5f * squared_distance(lab[9], rgb_to_lab(picture.data[19 * 160])));
}

TEST(ScpuRowCandidates, RanksTheBadlineColoursAndKeepsEachCellsBestInTripleOrder) {
    // One allowed colour: the badline can only take it.
    const Fixture single(testing::photo_scpu_target(), 1u << 11);
    for (const std::size_t row : {0u, 24u}) {
        const RowCandidates rc = scpu_row_candidates(single.context, single.pricing(false), 1, row);
        EXPECT_EQ(rc.badline_colors, (std::vector<std::uint8_t>{11}));
        for (const auto& cell : rc.cells) {
            ASSERT_EQ(cell.size(), 1u);
            EXPECT_EQ(cell[0].colors, (ScpuCell{11, 11, 11}));
        }
    }
    // A flat colour: every triple costs nothing over background 6, so the first twelve triples stay.
    const Fixture plain(flat(6));
    // All 560 triples tie at zero, so the twelve kept are the first generated: 0, 1, 2 up to 0, 1,
    // 13.
    const RowCandidates rc = scpu_row_candidates(plain.context, plain.pricing(true), 12, 4);
    EXPECT_EQ(rc.badline_colors.front(), 6);
    const auto all = scpu_cell_candidates(plain.context, plain.pricing(true), scpu_edge_costs(plain.context, 4), 4, 9);
    ASSERT_EQ(rc.cells[9].size(), 12u);
    for (std::size_t n = 0; n < 12; ++n) EXPECT_EQ(rc.cells[9][n].colors, all[n].colors) << n;
    EXPECT_EQ(rc.cells[9][0].colors, (ScpuCell{0, 1, 2}));
    EXPECT_EQ(rc.cells[9][11].colors, (ScpuCell{0, 1, 13}));

    // On a photo: the badline colours by their summed best cost, and each cell sorted under the first.
    const Fixture photo(testing::photo_scpu_target());
    const ScpuPricing pricing = photo.pricing(true);
    const RowCandidates ranked = scpu_row_candidates(photo.context, pricing, 12, 10);
    ASSERT_EQ(ranked.badline_colors.size(), 4u);
    std::array<float, 16> sums{};
    const ScpuEdgeCosts edge = scpu_edge_costs(photo.context, 10);
    // For each badline colour every cell contributes its cheapest candidate, badline and other
    // lines together, and the 40 cells are summed. This uses the full candidate lists, so the
    // ranking must not depend on the cut to twelve.
    for (std::size_t c = 0; c < 40; ++c) {
        const auto cell = scpu_cell_candidates(photo.context, pricing, edge, 10, c);
        for (std::size_t g = 0; g < 16; ++g) {
            float least = INF;
            for (const auto& k : cell) least = std::min(least, k.badline_costs[g] + k.rest_cost);
            sums[g] += least;
        }
    }
    std::vector<std::uint8_t> order(16);
    for (std::uint8_t g = 0; g < 16; ++g) order[g] = g;
    // Stable, so colours with equal sums stay in ascending order; the four cheapest are then
    // compared in order.
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return sums[a] < sums[b]; });
    order.resize(4);
    EXPECT_EQ(ranked.badline_colors, order);
    // The cells are sorted for the best badline colour only; under the other three the same order
    // need not hold.
    const std::uint8_t b = ranked.badline_colors.front();
    for (const auto& cell : ranked.cells) {
        ASSERT_EQ(cell.size(), 12u);
        for (std::size_t n = 1; n < cell.size(); ++n)
            EXPECT_LE(cell[n - 1].badline_costs[b] + cell[n - 1].rest_cost, cell[n].badline_costs[b] + cell[n].rest_cost);
    }
}

TEST(ScpuRowCandidates, ColoursNotAllowedNeverPriceABackground) {
    // Colours 0, 1, 6 and 14. They make only four triples, fewer than the twelve asked for.
    const ColorMask allowed = (1u << 0) | (1u << 6) | (1u << 14) | (1u << 1);
    const Fixture f(testing::photo_scpu_target(), allowed);
    const RowCandidates rc = scpu_row_candidates(f.context, f.pricing(true), 12, 7);
    EXPECT_LE(rc.badline_colors.size(), 4u);
    for (const std::uint8_t g : rc.badline_colors) EXPECT_TRUE(allowed >> g & 1);
    for (const auto& cell : rc.cells)
        for (const ScpuCandidate& c : cell) {
            for (std::uint8_t g = 0; g < 16; ++g)
                if (!(allowed >> g & 1)) {
                    EXPECT_EQ(c.badline_costs[g], INF);
                }
            for (std::size_t k = 1; k < 8; ++k) EXPECT_TRUE(allowed >> c.backgrounds[k] & 1);
            for (const std::uint8_t colour : c.colors) EXPECT_TRUE(allowed >> colour & 1);
        }
}

}  // namespace
}  // namespace kelvorin::core

#include "core/scpu/candidates.hpp"

#include "core/cells/lanes.hpp"
#include "core/cells/solve.hpp"
#include "core/dither/total_order.hpp"
#include "core/error.hpp"
#include "core/optimize/cell_solver.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <limits>
#include <numeric>

namespace kelvorin::core {
namespace {

constexpr std::size_t PAIRS = ColorPairTable::count;
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr std::size_t CELL_PIXELS = 32;

using lanes::Lanes;
// One block holds LANES of the 16 background colours, so LANES has to divide 16; with 4 lanes
// there are 4 blocks.
constexpr std::size_t BLOCKS = 16 / lanes::LANES;

// A pixel's pair costs as a 16 x 16 matrix, [a][b] = [b][a], scaled by the pixel's weight.
struct PixelPairs {
    // Both halves are filled although the pairs are unordered, so that row(a) is an unbroken run
    // of 16 costs that can be loaded into lanes.
    std::array<float, 256> m;
    std::array<float, 16> solid;  // the diagonal, [g][g]

    const float* row(std::uint8_t a) const { return m.data() + 16 * a; }
    float at(std::uint8_t a, std::uint8_t b) const { return m[16 * a + b]; }
};

void fill_pixel_pairs(const float* costs, float weight, PixelPairs& out) {
    for (std::uint8_t a = 0; a < 16; ++a)
        for (std::uint8_t b = a; b < 16; ++b) {
            const float v = costs[ColorPairTable::index(a, b)] * weight;
            out.m[16 * a + b] = v;
            out.m[16 * b + a] = v;
        }
    // Entry [g][g] sits at 16 * g + g, so colour 3 is at 51. The copy puts the diagonal side by
    // side for lane loads.
    for (std::uint8_t g = 0; g < 16; ++g) out.solid[g] = out.m[17 * g];
}

std::vector<std::uint8_t> colors_of(ColorMask mask) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t c = 0; c < 16; ++c)
        if (mask >> c & 1) out.push_back(c);
    return out;
}

// The colours the pixels vote for, most votes first (ties to the lower colour), at most 9: each
// pixel's cheapest allowed colour, replaced by a pair of allowed colours only where one costs
// strictly less; a colour alone gets two votes.
std::vector<std::uint8_t> voted_colors(std::span<const PixelPairs> pixels, std::span<const std::uint8_t> allowed) {
    std::array<std::size_t, 16> votes{};
    for (const PixelPairs& p : pixels) {
        float best = INF;
        std::uint8_t u = allowed.front(), v = allowed.front();
        for (const std::uint8_t c : allowed)
            if (p.solid[c] < best) best = p.solid[c], u = v = c;
        // If colour 2 alone costs 5, the pair 2 and 7 must cost less than 5 to win. At 5 colour 2
        // keeps both votes; at 4 each of the two gets one.
        for (std::size_t i = 0; i < allowed.size(); ++i)
            for (std::size_t j = i + 1; j < allowed.size(); ++j)
                if (p.at(allowed[i], allowed[j]) < best) best = p.at(allowed[i], allowed[j]), u = allowed[i], v = allowed[j];
        ++votes[u];
        ++votes[v];
    }
    std::vector<std::uint8_t> out;
    for (std::uint8_t c = 0; c < 16; ++c)
        if (votes[c] > 0) out.push_back(c);
    // The list is in ascending colour order here, and the stable sort keeps that order among equal
    // votes.
    std::stable_sort(out.begin(), out.end(), [&](std::uint8_t a, std::uint8_t b) { return votes[a] > votes[b]; });
    if (out.size() > 9) out.resize(9);
    return out;
}

// The triples of a cell's colour list: every choice of three positions in order, or the one triple
// of a shorter list; with a reserve colour only those that hold it, it moved to the third place.
std::vector<ScpuCell> cell_triples(std::span<const std::uint8_t> list, std::optional<std::uint8_t> reserve) {
    std::vector<ScpuCell> out;
    // A list of 5 gives 5, 5, 5 and a list of 2 and 7 gives 2, 7, 7. The list must not be empty.
    if (list.size() < 3) {
        const std::uint8_t l0 = list[0], l1 = list.size() == 2 ? list[1] : list[0];
        out.push_back({l0, l1, l1});
    } else {
        for (std::size_t p = 0; p < list.size(); ++p)
            for (std::size_t q = p + 1; q < list.size(); ++q)
                for (std::size_t s = q + 1; s < list.size(); ++s) out.push_back({list[p], list[q], list[s]});
    }
    if (!reserve) return out;
    std::vector<ScpuCell> held;
    for (ScpuCell t : out) {
        if (std::ranges::find(t, *reserve) == t.end()) continue;
        // With 7 in reserve, 2, 7, 9 becomes 2, 9, 7; the other two keep their order.
        std::stable_partition(t.begin(), t.end(), [&](std::uint8_t c) { return c != *reserve; });
        held.push_back(t);
    }
    return held;
}

// Whether line k of a cell in `column` has its fourth pixel under the C64C's grey dot.
bool line_grey_dot(std::size_t column, std::size_t k, VicModel vic) {
    return is_grey_dot_pixel(4 * column + 3, k, vic);
}

}  // namespace

ScpuPricing scpu_pricing(const ScpuSolveContext& context, DitherMethod method, bool refine) {
    MixPlan plan = drawn_mix_plan(context.palette_lab, context.dither, method, 2, 1);
    // The costs are worked out from the plan, so this has to come before the plan is moved into
    // the result.
    std::vector<float> costs =
        cell_solver::mix_plan_pair_costs(context.target_lab, context.palette_lab, plan, context.dither.spread);
    return {method, std::move(plan), std::move(costs), refine};
}

ScpuEdgeCosts scpu_edge_costs(const ScpuSolveContext& context, std::size_t row) {
    ScpuEdgeCosts out{};
    for (std::size_t k = 0; k < 8; ++k) {
        const Lab& pixel = context.target_lab[(8 * row + k) * SCPU_WIDTH];
        // Taken from the line's first pixel at half weight, the same weight the picture's last
        // column gets in scpu_cell_candidates.
        for (std::size_t c = 0; c < 16; ++c) out[k][c] = 0.5f * squared_distance(context.palette_lab[c], pixel);
    }
    return out;
}

std::vector<ScpuCandidate> scpu_cell_candidates(const ScpuSolveContext& context, const ScpuPricing& pricing,
                                                const ScpuEdgeCosts& edge, std::size_t row, std::size_t column) {
    ensure(row < SCPU_ROWS && column < SCPU_COLUMNS, "scpu_cell_candidates: a cell outside the picture");
    ensure(pricing.pair_costs.size() == SCPU_PIXELS * PAIRS, "scpu_cell_candidates: the pair costs aren't the picture's");
    std::array<PixelPairs, CELL_PIXELS> pixels;
    for (std::size_t k = 0; k < CELL_PIXELS; ++k) {
        const std::size_t x = 4 * column + k % 4, y = 8 * row + k / 4;
        fill_pixel_pairs(pricing.pair_costs.data() + (y * SCPU_WIDTH + x) * PAIRS, x == SCPU_WIDTH - 1 ? 0.5f : 1.0f,
                         pixels[k]);
    }
    const std::vector<std::uint8_t> allowed = colors_of(context.allowed);
    ensure(!allowed.empty(), "scpu_cell_candidates: no colour is allowed");
    // Refining tries every allowed colour: 16 of them make 560 triples, against 84 for a voted
    // list of 9, when there is no reserve colour.
    std::vector<std::uint8_t> list = pricing.refine ? allowed : voted_colors(pixels, allowed);
    // cell_triples drops triples without the reserve colour, so a list lacking it would leave the
    // cell with no candidate.
    if (context.reserve && std::ranges::find(list, *context.reserve) == list.end()) list.push_back(*context.reserve);

    std::array<bool, 8> flagged{};
    for (std::size_t k = 0; k < 8; ++k) flagged[k] = line_grey_dot(column, k, context.vic);
    // The left edge's cost, where a line's first background shows; the C64C's dot covers it on lines 1-7.
    std::array<bool, 8> edged{};
    for (std::size_t k = 0; k < 8; ++k) edged[k] = column == 0 && (k == 0 || context.vic != VicModel::c64c);

    std::vector<ScpuCandidate> out;
    for (const ScpuCell& t : cell_triples(list, context.reserve)) {
        ScpuCandidate candidate;
        candidate.colors = t;
        const auto [c1, c2, c3] = t;
        for (std::size_t k = 0; k < 8; ++k) {
            std::array<Lanes, BLOCKS> cost{};
            for (std::size_t px = 0; px < 4; ++px) {
                const PixelPairs& p = pixels[4 * k + px];
                // The cheapest way to draw the pixel without the background: three colours alone
                // or three pairs. It is the same for all 16 backgrounds.
                const float m = std::min({p.at(c1, c1), p.at(c2, c2), p.at(c3, c3), p.at(c1, c2), p.at(c1, c3),
                                          p.at(c2, c3)});
                const Lanes own = lanes::broadcast(m);
                // The last pixel of a line under the grey dot can't count on the background, so it
                // adds the same cost to each one.
                if (px == 3 && flagged[k]) {
                    for (Lanes& c : cost) c += own;
                    continue;
                }
                for (std::size_t b = 0; b < BLOCKS; ++b) {
                    const std::size_t at = b * lanes::LANES;
                    // Each lane is one background colour, which adds four choices: a pair with
                    // each of the cell's colours, or the background alone.
                    Lanes v = lanes::min(own, lanes::load(p.row(c1) + at));
                    v = lanes::min(v, lanes::load(p.row(c2) + at));
                    v = lanes::min(v, lanes::load(p.row(c3) + at));
                    v = lanes::min(v, lanes::load(p.solid.data() + at));
                    cost[b] += v;
                }
            }
            std::array<float, 16> line{};
            for (std::size_t b = 0; b < BLOCKS; ++b) lanes::store(line.data() + b * lanes::LANES, cost[b]);
            for (std::size_t g = 0; g < 16; ++g) {
                if (edged[k]) line[g] += edge[k][g];
                // Done after the edge cost is added. Infinity survives the later sums, so a
                // forbidden colour can't win a line or the row.
                if (!(context.allowed >> g & 1)) line[g] = INF;
            }
            if (k == 0) {
                candidate.badline_costs = line;
                continue;
            }
            // The strict comparison gives ties to the lower colour. If colour 0 is forbidden its
            // cost is infinite, and the first finite one replaces it.
            std::uint8_t best = 0;
            for (std::uint8_t g = 1; g < 16; ++g)
                if (line[g] < line[best]) best = g;
            candidate.backgrounds[k] = best;
            candidate.rest_cost += line[best];
        }
        out.push_back(candidate);
    }
    return out;
}

RowCandidates scpu_row_candidates(const ScpuSolveContext& context, const ScpuPricing& pricing, std::size_t keep,
                                  std::size_t row) {
    const ScpuEdgeCosts edge = scpu_edge_costs(context, row);
    RowCandidates out;
    // Each column writes its own slot of `cells`; the pricing and edge costs are only read.
    parallel_for(SCPU_COLUMNS, [&](std::size_t c) { out.cells[c] = scpu_cell_candidates(context, pricing, edge, row, c); });

    std::array<float, 16> cost{};
    for (std::uint8_t g = 0; g < 16; ++g) {
        if (!(context.allowed >> g & 1)) {
            cost[g] = INF;
            continue;
        }
        for (const std::vector<ScpuCandidate>& cell : out.cells) {
            float least = INF;
            for (const ScpuCandidate& candidate : cell) least = std::min(least, candidate.badline_costs[g] + candidate.rest_cost);
            cost[g] += least;
        }
    }
    std::vector<std::uint8_t> colors;
    for (std::uint8_t g = 0; g < 16; ++g)
        if (cost[g] < INF) colors.push_back(g);
    std::stable_sort(colors.begin(), colors.end(), [&](std::uint8_t a, std::uint8_t b) { return total_less(cost[a], cost[b]); });
    if (colors.size() > 4) colors.resize(4);
    ensure(!colors.empty(), "scpu_row_candidates: a row with no badline colour");
    out.badline_colors = std::move(colors);

    // Cells are ranked for the row's cheapest colour alone; the other badline colours don't affect
    // which candidates stay.
    const std::uint8_t b = out.badline_colors.front();
    for (std::vector<ScpuCandidate>& cell : out.cells) {
        ensure(!cell.empty(), "scpu_row_candidates: a cell with no candidate");
        std::stable_sort(cell.begin(), cell.end(), [&](const ScpuCandidate& x, const ScpuCandidate& y) {
            return total_less(x.badline_costs[b] + x.rest_cost, y.badline_costs[b] + y.rest_cost);
        });
        // Even a `keep` of 0 leaves one candidate, so no cell ends up empty.
        if (cell.size() > keep) cell.resize(std::max<std::size_t>(keep, 1));
    }
    return out;
}

}  // namespace kelvorin::core

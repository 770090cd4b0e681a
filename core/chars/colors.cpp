/*
 * Picks a character picture's shared colours, then one colour mask a cell, so as to keep the
 * summed pair costs low. `choose_char_colors` hands the costs to one chooser a mode. Hires and ECM
 * first fold the pixels into one block of pair costs a cell and score each background they may
 * choose from those sums. Multicolour goes back to the pixels for each triple it tries, so it
 * scores a short list of combinations and then refines the winner slot by slot. In each mode the
 * shared colours must be final before the masks are built, since a mask is the cell's best choice
 * given them.
 */
#include "core/chars/colors.hpp"

#include "core/chars/cells.hpp"
#include "core/dither/total_order.hpp"
#include "core/error.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <limits>

namespace kelvorin::core {
namespace {

constexpr std::size_t PAIRS = ColorPairTable::count;
// Start value of the scans for a least cost. The comparisons are strict, so a cost that is itself
// infinite doesn't replace it and the colour set beforehand stays.
constexpr float INF = std::numeric_limits<float>::infinity();
// Cells a worker takes at a time: a cell's work is small.
constexpr std::size_t CELL_GRAIN = 16;

// The colour is cut to its low four bits first, so the shift stays within the 16 colours of a
// mask.
ColorMask bit(std::uint8_t colour) { return static_cast<ColorMask>(1u << (colour & 15)); }

// `costs` points at one block of PAIRS costs, a pixel's or a summed cell's. Callers pass the two
// colours in either order.
float cost_of(const float* costs, std::uint8_t a, std::uint8_t b) { return costs[ColorPairTable::index(a, b)]; }

// The lesser of two pair costs. Costs are sums of squares, never NaN nor negative, so the plain
// comparison agrees with the total order the choices between them are made by.
float least(float a, float b) { return b < a ? b : a; }

// Eight rows a cell; multicolour has 4 wide pixels a row, hence 32.
std::size_t pixels_per_cell(CharMode mode) { return cell_width(mode) * 8; }

// `per_cell` is the number of cost blocks a cell has: its pixels for raw costs, 1 for costs
// already summed by cell. A length that isn't a whole number of cells is refused here, before any
// worker indexes into it.
std::size_t cell_count(std::span<const float> costs, std::size_t per_cell) {
    ensure(costs.size() % (per_cell * PAIRS) == 0, "character colours: pair costs of part of a cell");
    return costs.size() / (per_cell * PAIRS);
}

bool holds(std::span<const std::uint8_t> list, std::uint8_t colour) {
    return std::ranges::find(list, colour) != list.end();
}

// The colours by their histogram counts, most first, the lower colour first on equal counts.
std::vector<std::uint8_t> by_frequency(std::vector<std::uint8_t> colours, const std::array<std::uint32_t, 16>& histogram) {
    // Equal counts fall back to the colour number, so the order of distinct colours doesn't depend
    // on the order they came in.
    std::ranges::stable_sort(colours, [&](std::uint8_t a, std::uint8_t b) {
        return histogram[a & 15] > histogram[b & 15] || (histogram[a & 15] == histogram[b & 15] && a < b);
    });
    return colours;
}

// The slots the mode uses, the fixed colours among them and the free ones, with the candidates:
// the allowed colours none of the fixed ones hold.
struct Slots {
    std::vector<std::size_t> free;
    std::vector<std::uint8_t> fixed_colors;
    std::vector<std::uint8_t> candidates;
    std::array<std::uint8_t, 4> start{};  // the fixed colours in place, the free slots the first allowed colour
};

// Looks at the first `used` slots only. A fixed colour needn't be in `allowed`: it is taken as
// given and merely kept out of the candidates, so that no free slot is spent on it again.
Slots slots_of(std::size_t used, const FixedCharColors& fixed, std::span<const std::uint8_t> allowed) {
    ensure(!allowed.empty(), "character colours: no allowed colour");
    Slots s;
    for (std::size_t k = 0; k < used; ++k) {
        if (fixed[k]) {
            s.fixed_colors.push_back(*fixed[k] & 15);
            s.start[k] = *fixed[k] & 15;
        } else {
            s.free.push_back(k);
            // This filler stays when there are fewer candidates than free slots. With allowed {0,
            // 1} and three free slots, the start is {0, 0, 0}, the one combination puts 0 and 1
            // into the first two, and the third keeps 0.
            s.start[k] = allowed.front();
        }
    }
    for (const std::uint8_t c : allowed)
        if (!holds(s.fixed_colors, c)) s.candidates.push_back(c);
    return s;
}

// Calls visit(positions) for every k-combination of 0 .. n-1, in lexicographic order.
template <class Visit>
void each_combination(std::size_t n, std::size_t k, Visit&& visit) {
    // Needs k <= n, or n - k below would wrap around; callers take the smaller of the two counts.
    // For k = 0 there is one visit with no positions. The span shows this vector, which changes in
    // place, so a visitor must not keep it.
    std::vector<std::size_t> at(k);
    for (std::size_t i = 0; i < k; ++i) at[i] = i;
    while (true) {
        visit(std::span<const std::size_t>(at));
        // Finds the rightmost position that can still move up: position i - 1 ends at n - k + (i -
        // 1). For n = 4, k = 2 and [0, 3], the 3 is at its end and the 0 is not, so the 0 becomes
        // 1 and the rest restarts just above it: [1, 2].
        std::size_t i = k;
        while (i > 0 && at[i - 1] == n - k + (i - 1)) --i;
        if (i == 0) return;
        ++at[i - 1];
        for (std::size_t j = i; j < k; ++j) at[j] = at[j - 1] + 1;
    }
}

// The free slots' colours sorted by frequency, the most frequent in the lowest free slot.
void sort_free_slots(std::array<std::uint8_t, 4>& shared, std::span<const std::size_t> free,
                     const std::array<std::uint32_t, 16>& histogram) {
    // Only the free slots trade colours; fixed ones stay in place. The set of shared colours is
    // unchanged, so a score found before the sort still holds after it.
    std::vector<std::uint8_t> colours;
    for (const std::size_t k : free) colours.push_back(shared[k]);
    colours = by_frequency(std::move(colours), histogram);
    for (std::size_t i = 0; i < free.size(); ++i) shared[free[i]] = colours[i];
}

std::array<std::uint8_t, 3> triple_of(const std::array<std::uint8_t, 4>& shared) { return {shared[0], shared[1], shared[2]}; }

// Hires: each allowed background (or the fixed one), every cell taking its best partner.
CharColors choose_hires(const FixedCharColors& fixed, std::span<const std::uint8_t> allowed,
                        std::span<const float> costs) {
    const std::vector<float> cell_costs = sum_cell_pair_costs(costs, 64);
    const std::size_t cells = cell_costs.size() / PAIRS;
    // A fixed background makes this a list of one, so the same loop serves both cases and still
    // gets its total.
    const std::vector<std::uint8_t> backgrounds =
        fixed[0] ? std::vector<std::uint8_t>{static_cast<std::uint8_t>(*fixed[0] & 15)}
                 : std::vector<std::uint8_t>(allowed.begin(), allowed.end());
    std::uint8_t bg = backgrounds.front();
    float best = INF;
    bool first = true;
    for (const std::uint8_t candidate : backgrounds) {
        const std::vector<float> per_cell = hires_cell_costs(cell_costs, candidate, allowed);
        float total = 0;
        for (const float c : per_cell) total += c;
        // `first` lets the opening candidate in even when its total is infinite, which a strict
        // comparison with INF would reject. Later candidates need a strictly lower total.
        if (first || total_less(total, best)) bg = candidate, best = total, first = false;
    }
    CharColors out;
    out.shared = {bg, 0, 0, 0};
    out.masks.resize(cells);
    parallel_for(
        cells,
        [&](std::size_t c) {
            const float* cc = cell_costs.data() + c * PAIRS;
            std::uint8_t fg = bg;
            float fg_cost = INF;
            for (const std::uint8_t g : allowed)
                if (total_less(cost_of(cc, bg, g), fg_cost)) fg = g, fg_cost = cost_of(cc, bg, g);
            // When the best partner is the background itself, both bits are the same and the mask
            // holds a single colour.
            out.masks[c] = total_less(cost_of(cc, bg, bg), fg_cost) ? bit(bg) : static_cast<ColorMask>(bit(bg) | bit(fg));
        },
        CELL_GRAIN);
    return out;
}

CharColors choose_multicolor(const FixedCharColors& fixed, std::span<const std::uint8_t> allowed,
                             std::span<const float> costs, const std::array<std::uint32_t, 16>& histogram) {
    const Slots slots = slots_of(3, fixed, allowed);
    // All the candidates, not just the few most frequent that the combination stage draws on, so
    // refinement can bring in a rare colour that stage never tried.
    const std::vector<std::uint8_t> sorted = by_frequency(slots.candidates, histogram);
    const ScoredTriple combined = best_multicolor_combination(fixed, allowed, costs, histogram);
    std::array<std::uint8_t, 4> shared{combined.triple[0], combined.triple[1], combined.triple[2], 0};
    float score = combined.score;

    // Refinement: one free slot at a time takes each other candidate, keeping any strict gain at once.
    for (std::size_t pass = 0; pass < 3; ++pass) {
        // A gain in one slot can make a change in another worthwhile, hence further passes; a pass
        // without a gain would repeat itself exactly, so the loop ends there.
        bool improved = false;
        for (const std::size_t k : slots.free)
            for (const std::uint8_t candidate : sorted) {
                // Compares with the current triple, which may have changed a moment ago in this
                // same loop. A colour already in a slot would only double up and cost the triple
                // one of its distinct colours.
                if (candidate == shared[0] || candidate == shared[1] || candidate == shared[2]) continue;
                std::array<std::uint8_t, 4> trial = shared;
                trial[k] = candidate;
                const float s = shared_colors_cost(costs, triple_of(trial), allowed);
                if (total_less(s, score)) shared = trial, score = s, improved = true;
            }
        if (!improved) break;
    }
    sort_free_slots(shared, slots.free, histogram);
    CharColors out;
    out.shared = shared;
    out.masks = multicolor_cell_masks(costs, triple_of(shared), allowed);
    return out;
}

CharColors choose_ecm(const FixedCharColors& fixed, std::span<const std::uint8_t> allowed, std::span<const float> costs,
                      const std::array<std::uint32_t, 16>& histogram) {
    // ECM cells have 64 pixels like hires ones, so the same folding serves both.
    const std::vector<float> cell_costs = sum_cell_pair_costs(costs, 64);
    const std::vector<std::array<BackgroundCost, 16>> table = ecm_background_costs(cell_costs, allowed);
    const std::size_t cells = table.size();
    // The table turned round, from cells of backgrounds to backgrounds of cells, so that scoring a
    // combination runs along four contiguous lists.
    std::array<std::vector<float>, 16> by_background;
    for (std::size_t b = 0; b < 16; ++b) {
        by_background[b].resize(cells);
        for (std::size_t c = 0; c < cells; ++c) by_background[b][c] = table[c][b].cost;
    }

    const Slots slots = slots_of(4, fixed, allowed);
    const std::size_t k = std::min(slots.candidates.size(), slots.free.size());
    // Every combination is scored, at most C(16, 4) = 1820 for 16 distinct candidates. That is
    // affordable because each cell then needs just four lookups and not a pass over its pixels.
    std::vector<std::uint32_t> combinations;
    each_combination(slots.candidates.size(), k, [&](std::span<const std::size_t> at) {
        std::array<std::uint8_t, 4> shared = slots.start;
        for (std::size_t i = 0; i < k; ++i) shared[slots.free[i]] = slots.candidates[at[i]];
        combinations.push_back(pack_backgrounds(shared));
    });
    // Never empty: `each_combination` visits at least once, even when all four slots are fixed and
    // k is 0.
    const std::uint32_t best = *best_ecm_backgrounds(combinations, by_background);
    std::array<std::uint8_t, 4> shared{};
    for (std::size_t s = 0; s < 4; ++s) shared[s] = static_cast<std::uint8_t>(best >> (8 * s));
    // Must come before the masks: cells choose among slots below, and an equal cost goes to the
    // lower slot, so the slot order can decide which background a cell gets.
    sort_free_slots(shared, slots.free, histogram);

    CharColors out;
    out.shared = shared;
    out.masks.resize(cells);
    parallel_for(
        cells,
        [&](std::size_t c) {
            std::size_t slot = 0;
            for (std::size_t s = 1; s < 4; ++s)
                if (total_less(table[c][shared[s]].cost, table[c][shared[slot]].cost)) slot = s;
            // The ink was recorded together with the cost, so it needs no second search. If it
            // equals the background, the mask has one bit.
            const BackgroundCost& chosen = table[c][shared[slot]];
            out.masks[c] = static_cast<ColorMask>(bit(shared[slot]) | bit(chosen.fg));
        },
        CELL_GRAIN);
    return out;
}

}  // namespace

std::vector<std::uint8_t> allowed_color_list(ColorMask mask) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t c = 0; c < 16; ++c)
        if (mask & bit(c)) out.push_back(c);
    // Callers depend on a non-empty list: `slots_of` refuses an empty one and the hires search
    // reads its first element.
    if (out.empty()) out.push_back(0);
    return out;
}

std::vector<float> sum_cell_pair_costs(std::span<const float> costs, std::size_t pixels_per_cell) {
    const std::size_t cells = cell_count(costs, pixels_per_cell);
    std::vector<float> out(cells * PAIRS, 0.0f);
    const auto& pairs = ColorPairTable::pairs();
    parallel_for(
        cells,
        [&](std::size_t c) {
            // Each worker writes only to its own cell's block, so the cells need no locking.
            float* sums = out.data() + c * PAIRS;
            for (std::size_t p = 0; p < pixels_per_cell; ++p) {
                const float* pc = costs.data() + (c * pixels_per_cell + p) * PAIRS;
                for (std::size_t j = 0; j < PAIRS; ++j) {
                    const auto [a, b] = pairs[j];
                    // A cell limited to a and b can still show a pixel in one of them alone. With
                    // costs (a, a) = 9, (b, b) = 4 and (a, b) = 6 the pixel adds 4. Hence a pair's
                    // sum is never above that of either colour alone.
                    sums[j] += least(pc[j], least(cost_of(pc, a, a), cost_of(pc, b, b)));
                }
            }
        },
        CELL_GRAIN);
    return out;
}

std::vector<float> hires_cell_costs(std::span<const float> cell_costs, std::uint8_t bg,
                                    std::span<const std::uint8_t> allowed) {
    const std::size_t cells = cell_count(cell_costs, 1);
    std::vector<float> out(cells);
    parallel_for(
        cells,
        [&](std::size_t c) {
            const float* cc = cell_costs.data() + c * PAIRS;
            // Starting from the plain background gives a defined cost even if no allowed colour
            // helps.
            float best = cost_of(cc, bg, bg);
            for (const std::uint8_t g : allowed) best = least(best, cost_of(cc, bg, g));
            out[c] = best;
        },
        CELL_GRAIN * 4);
    return out;
}

std::vector<std::array<BackgroundCost, 16>> ecm_background_costs(std::span<const float> cell_costs,
                                                                 std::span<const std::uint8_t> allowed) {
    const std::size_t cells = cell_count(cell_costs, 1);
    std::vector<std::array<BackgroundCost, 16>> out(cells);
    parallel_for(
        cells,
        [&](std::size_t c) {
            const float* cc = cell_costs.data() + c * PAIRS;
            // All 16 colours get a record, not just the allowed ones, because a fixed background
            // may lie outside `allowed` and is looked up here too.
            for (std::uint8_t b = 0; b < 16; ++b) {
                BackgroundCost best{INF, b};
                for (const std::uint8_t g : allowed)
                    if (total_less(cost_of(cc, b, g), best.cost)) best = {cost_of(cc, b, g), g};
                if (total_less(cost_of(cc, b, b), best.cost)) best = {cost_of(cc, b, b), b};
                out[c][b] = best;
            }
        },
        CELL_GRAIN);
    return out;
}

std::optional<std::uint32_t> best_ecm_backgrounds(std::span<const std::uint32_t> combinations,
                                                  const std::array<std::vector<float>, 16>& by_background) {
    if (combinations.empty()) return std::nullopt;
    // The first list's length stands for all 16, so they must be equally long.
    const std::size_t cells = by_background[0].size();
    std::vector<float> totals(combinations.size());
    parallel_for(
        combinations.size(),
        [&](std::size_t i) {
            const std::uint32_t packed = combinations[i];
            const float* lists[4];
            // Undoes `pack_backgrounds`: 0x03020001 gives the backgrounds 1, 0, 2, 3. A cell with
            // costs 5, 3, 9, 4 under them adds 3. A colour held by two slots does no harm, as the
            // least is the same.
            for (std::size_t s = 0; s < 4; ++s) lists[s] = by_background[(packed >> (8 * s)) & 15].data();
            float total = 0;
            for (std::size_t c = 0; c < cells; ++c)
                total += least(least(lists[0][c], lists[1][c]), least(lists[2][c], lists[3][c]));
            totals[i] = total;
        },
        8);
    std::size_t best = 0;
    for (std::size_t i = 1; i < totals.size(); ++i)
        if (total_less(totals[i], totals[best])) best = i;
    return combinations[best];
}

// Four colours make ten pairs. The six within the triple don't depend on the own colour, so their
// least is worked out once a pixel, and each candidate adds only the four pairs it takes part in.
CellColor best_cell_color(std::span<const float> cell_costs, const std::array<std::uint8_t, 3>& triple,
                          std::span<const std::uint8_t> candidates) {
    const std::size_t pixels = cell_costs.size() / PAIRS;
    // The limit of 64 pixels keeps the loops within the fixed `base` array.
    ensure(pixels * PAIRS == cell_costs.size() && pixels <= 64, "best_cell_color: not one cell's pair costs");
    const auto [b, c, d] = triple;
    const std::size_t bb = ColorPairTable::index(b, b), bc = ColorPairTable::index(b, c),
                      bd = ColorPairTable::index(b, d), cc = ColorPairTable::index(c, c),
                      cd = ColorPairTable::index(c, d), dd = ColorPairTable::index(d, d);
    std::array<float, 64> base{};
    CellColor out;
    for (std::size_t p = 0; p < pixels; ++p) {
        const float* pc = cell_costs.data() + p * PAIRS;
        base[p] = least(least(least(pc[bb], pc[bc]), least(pc[bd], pc[cc])), least(pc[cd], pc[dd]));
        // The triple alone sets the cost to beat, so a candidate that gains nothing leaves `color`
        // unset.
        out.cost += base[p];
    }
    for (const std::uint8_t u : candidates) {
        const std::size_t uu = ColorPairTable::index(u, u), ub = ColorPairTable::index(u, b),
                          uc = ColorPairTable::index(u, c), ud = ColorPairTable::index(u, d);
        float sum = 0;
        bool stopped = false;
        for (std::size_t p = 0; p < pixels; ++p) {
            const float* pc = cell_costs.data() + p * PAIRS;
            sum += least(least(base[p], pc[uu]), least(least(pc[ub], pc[uc]), pc[ud]));
            // A sum that reached the best can't beat it.
            if (!total_less(sum, out.cost)) {
                stopped = true;
                break;
            }
        }
        if (!stopped) out.cost = sum, out.color = u;
    }
    return out;
}

std::vector<std::uint8_t> cell_color_candidates(std::span<const std::uint8_t> allowed,
                                                const std::array<std::uint8_t, 3>& triple) {
    std::vector<std::uint8_t> out;
    // In the C64's multicolour character mode the fourth colour RAM bit selects the mode for the
    // cell, leaving three bits for the own colour. From allowed {0, 1, 6, 9, 11} and triple {0, 9,
    // 2} this leaves {1, 6}.
    for (const std::uint8_t c : allowed)
        if (c < 8 && !holds(triple, c)) out.push_back(c);
    return out;
}

float shared_colors_cost(std::span<const float> costs, const std::array<std::uint8_t, 3>& triple,
                         std::span<const std::uint8_t> allowed) {
    const std::size_t per_cell = pixels_per_cell(CharMode::multicolor), cells = cell_count(costs, per_cell);
    // The candidates depend on the triple, not on the cell, so one list serves all workers, which
    // only read it.
    const std::vector<std::uint8_t> candidates = cell_color_candidates(allowed, triple);
    std::vector<float> per(cells);
    parallel_for(
        cells,
        [&](std::size_t c) {
            per[c] = best_cell_color(costs.subspan(c * per_cell * PAIRS, per_cell * PAIRS), triple, candidates).cost;
        },
        CELL_GRAIN);
    float total = 0;
    for (const float v : per) total += v;
    return total;
}

std::vector<ColorMask> multicolor_cell_masks(std::span<const float> costs, const std::array<std::uint8_t, 3>& triple,
                                             std::span<const std::uint8_t> allowed) {
    const std::size_t per_cell = pixels_per_cell(CharMode::multicolor), cells = cell_count(costs, per_cell);
    const std::vector<std::uint8_t> candidates = cell_color_candidates(allowed, triple);
    const auto shared = static_cast<ColorMask>(bit(triple[0]) | bit(triple[1]) | bit(triple[2]));
    std::vector<ColorMask> out(cells);
    parallel_for(
        cells,
        [&](std::size_t c) {
            const CellColor own =
                best_cell_color(costs.subspan(c * per_cell * PAIRS, per_cell * PAIRS), triple, candidates);
            // Without an own colour that lowers the cost, the cell is held to the shared triple.
            out[c] = own.color ? static_cast<ColorMask>(shared | bit(*own.color)) : shared;
        },
        CELL_GRAIN);
    return out;
}

ScoredTriple best_multicolor_combination(const FixedCharColors& fixed, std::span<const std::uint8_t> allowed,
                                         std::span<const float> costs, const std::array<std::uint32_t, 16>& histogram) {
    const Slots slots = slots_of(3, fixed, allowed);
    std::vector<std::uint8_t> top = by_frequency(slots.candidates, histogram);
    // Each combination costs a pass over the whole picture, so the list is cut: three free slots
    // give C(8, 3) = 56 triples instead of C(16, 3) = 560.
    top.resize(std::min<std::size_t>(top.size(), 8));
    const std::size_t k = std::min(top.size(), slots.free.size());
    ScoredTriple best;
    // Needed because `best.score` starts at 0, which no cost could beat. With all three slots
    // fixed the single visit still records that triple and its score.
    bool first = true;
    each_combination(top.size(), k, [&](std::span<const std::size_t> at) {
        std::array<std::uint8_t, 4> shared = slots.start;
        for (std::size_t i = 0; i < k; ++i) shared[slots.free[i]] = top[at[i]];
        // The candidates are in order of frequency, so on equal scores the combination kept is the
        // one reached first, which leans towards the more frequent colours.
        const float score = shared_colors_cost(costs, triple_of(shared), allowed);
        if (first || total_less(score, best.score)) best = {triple_of(shared), score}, first = false;
    });
    return best;
}

CharColors choose_char_colors(CharMode mode, const FixedCharColors& fixed, std::span<const std::uint8_t> allowed,
                              std::span<const float> costs, const std::array<std::uint32_t, 16>& histogram) {
    // Copies only the slots the mode has, so a colour fixed in slot 2 has no effect in hires,
    // which has slot 0 alone.
    FixedCharColors used{};
    for (std::size_t k = 0; k < shared_color_count(mode); ++k) used[k] = fixed[k];
    switch (mode) {
        case CharMode::hires: return choose_hires(used, allowed, costs);
        case CharMode::multicolor: return choose_multicolor(used, allowed, costs, histogram);
        case CharMode::ecm: return choose_ecm(used, allowed, costs, histogram);
    }
    // Reached only when `mode` holds none of the three values above.
    return choose_hires(used, allowed, costs);
}

}  // namespace kelvorin::core

// The sprites' colour choices of the solver context: $D025 and $D026, and the band colours.
#include "core/error.hpp"
#include "core/fli/cell_costs.hpp"
#include "core/flispr/pair_matrix.hpp"
#include "core/flispr/solver.hpp"

#include <algorithm>
#include <optional>

namespace kelvorin::core {
namespace {

// Callers have already tested that c holds a colour; it is dereferenced here without a check.
std::uint8_t fixed_color(const OptionalColor& c, const char* message) {
    ensure(*c < 16, message);
    return *c;
}

// Checked because the result indexes 16-entry tables; `which` 0 is $D025, 1 is $D026.
std::uint8_t shared_color(std::uint16_t shared, int which) {
    const auto c = static_cast<std::uint8_t>(shared >> (8 * which));
    ensure(c < 16, "a shared sprite colour above 15");
    return c;
}

// Bit c stands for colour c, so a mask of 6 allows colours 1 and 2.
bool in_mask(ColorMask mask, std::size_t c) { return (mask >> c & 1) != 0; }

bool of_sprite0(std::size_t band) { return SPRITE_BANDS[band].sprite == 0; }

// The item's gain in each colour over its best of now and the used colours; a difference that is
// not a number gains nothing.
void add_gains(const FlisprSolver::SharedColorItems& items, std::span<const std::uint8_t> used,
               std::array<double, 16>& gains) {
    // Items that lack either a current cost or a colour row are left out.
    const std::size_t n = std::min(items.current.size(), items.costs.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::array<float, 16>& costs = items.costs[i];
        // With a current cost of 10 and a used colour at 6, v is 6: a colour costing 4 gains 2,
        // one costing 7 nothing. Gains aren't reduced by losses elsewhere, because an item can
        // keep what it has.
        float v = items.current[i];
        for (const std::uint8_t u : used)
            if (costs[u] < v) v = costs[u];
        for (std::size_t c = 0; c < 16; ++c) {
            const float gain = v - costs[c];
            if (gain > 0) gains[c] += gain;
        }
    }
}

}  // namespace

// A greedy choice: $D025 takes the colour with the largest gain over both item sets, then $D026
// the largest gain on top of that. Fixed slots are kept as they are.
std::uint16_t FlisprSolver::choose_shared_colors(const SharedColorItems& sprites, const SharedColorItems& strip,
                                                 std::uint8_t fallback) const {
    ensure(fallback < 16, "choose_shared_colors: a default colour above 15");
    std::array<std::optional<std::uint8_t>, 2> shared;
    // Both fixed colours are read before either free one is chosen, so a fixed $D026 already
    // counts as used when $D025 is picked.
    for (std::size_t which = 0; which < 2; ++which)
        if (const OptionalColor c = fli.slot_colour(Fli::d025_slot + which))
            shared[which] = fixed_color(c, "choose_shared_colors: a fixed shared colour above 15");

    std::array<std::uint64_t, 16> counts{};
    bool counted = false;
    for (std::size_t which = 0; which < 2; ++which) {
        if (shared[which]) continue;
        // Rebuilt on each pass, so that the second choice is measured against the first.
        std::vector<std::uint8_t> used;
        for (const auto& c : shared)
            if (c) used.push_back(*c);
        std::array<double, 16> gains{};
        add_gains(sprites, used, gains);
        add_gains(strip, used, gains);
        std::optional<std::uint8_t> candidate;
        // The strict comparison keeps the lower colour on equal gains.
        for (std::uint8_t c = 0; c < 16; ++c)
            if (in_mask(allowed, c) && std::ranges::find(used, c) == used.end() &&
                (!candidate || gains[c] > gains[*candidate]))
                candidate = c;
        std::uint8_t choice = candidate && gains[*candidate] > 0 ? *candidate : fallback;
        // Only the fallback can be in use already, since candidates exclude the used colours. The
        // pixel counts are taken just for this case, and if no spare colour is left the duplicate
        // stays.
        if (std::ranges::find(used, choice) != used.end()) {
            if (!counted) counts = count_nearest_allowed(*this), counted = true;
            // The colour most pixels are nearest, the lower on equal counts.
            std::optional<std::uint8_t> most;
            for (const std::uint8_t c : spare_allowed_colors(counts, allowed, used))
                if (!most || counts[c] > counts[*most]) most = c;
            if (most) choice = *most;
        }
        shared[which] = choice;
    }
    // Both entries are filled by now. Colours 11 and 12 pack to 11 + 12 * 256 = 3083.
    return static_cast<std::uint16_t>(shared[0].value_or(fallback) | shared[1].value_or(fallback) << 8);
}

// Writes only sprite 0's bands and leaves the other entries alone; choose_band_colors fills those.
// `strip_costs` holds 136 pair costs for each sprite 0 pixel, in ColorPairTable order.
void FlisprSolver::choose_sprite0_band_colors(std::span<const float> strip_costs, std::uint16_t shared,
                                              FlisprBandColors& band_colors, std::uint8_t fallback) const {
    constexpr std::size_t PAIRS = ColorPairTable::count;
    ensure(strip_costs.size() >= SPRITE0_PIXELS * PAIRS, "choose_sprite0_band_colors: a strip cell without costs");
    const std::uint8_t d025 = shared_color(shared, 0), d026 = shared_color(shared, 1);
    const PairIndexTable& index = pair_index_table();
    const SpritePixelTables& tables = sprite_pixel_tables();
    for (std::size_t band = 0; band < SPRITE_BAND_COUNT; ++band) {
        if (!of_sprite0(band)) continue;
        if (const OptionalColor c = fli.slot_colour(band)) {
            band_colors[band] = fixed_color(c, "choose_sprite0_band_colors: a fixed band colour above 15");
            continue;
        }
        // `base` is the band's cost with the two shared colours alone, the mark a band colour has
        // to beat.
        double base = 0;
        std::array<double, 16> sums{};
        for (std::size_t r = 0; r < FLISPR_ROW_PAIRS; ++r) {
            if (tables.sprite0_band[r] != band) continue;
            for (std::size_t i = SPRITE_PIXELS_ACROSS * r; i < SPRITE_PIXELS_ACROSS * (r + 1); ++i) {
                const std::span<const float> costs = strip_costs.subspan(i * PAIRS, PAIRS);
                const float both = costs[index[d025][d026]];
                base += both;
                // The three pairs among $D025, $D026 and c stand for having all three colours at
                // hand. If two pixels cost 4 and 6 with the shared pair and 5 and 2 at best with
                // c, base is 10 and c's sum is 4 + 2 = 6.
                for (std::size_t c = 0; c < 16; ++c)
                    sums[c] += std::min({both, costs[index[d025][c]], costs[index[d026][c]]});
            }
        }
        std::optional<std::size_t> best;
        for (std::size_t c = 0; c < 16; ++c)
            if (in_mask(allowed, c) && (!best || sums[c] < sums[*best])) best = c;
        const std::size_t colour = best.value_or(0);
        // `both` is part of each minimum, so a sum below base means that c helped at least one
        // pixel; without that the band takes the fallback.
        band_colors[band] = sums[colour] < base ? static_cast<std::uint8_t>(colour) : fallback;
    }
}

// Expects one row of 16 gains for each sprite pixel cell, counted from cell 0. Fewer rows than
// cells are accepted, and the cells past the end add nothing.
void FlisprSolver::choose_band_colors(std::span<const std::array<float, 16>> gains, std::uint16_t shared,
                                      FlisprBandColors& band_colors, std::uint8_t fallback) const {
    ensure(gains.size() <= SPRITE_CELLS, "choose_band_colors: gains for more cells than the sprites have");
    const std::uint8_t d025 = shared_color(shared, 0), d026 = shared_color(shared, 1);
    const SpritePixelTables& tables = sprite_pixel_tables();
    std::array<std::array<double, 16>, SPRITE_BAND_COUNT> sums{};
    // One pass over the cells fills the sums of all bands. Cells that can't show their band's
    // colour are left out, or they would pull the choice towards a colour they never display.
    for (std::size_t k = 0; k < gains.size(); ++k) {
        if (tables.usable[k] == 0) continue;
        for (std::size_t c = 0; c < 16; ++c) sums[tables.band_of_cell[k]][c] += gains[k][c];
    }
    for (std::size_t band = 0; band < SPRITE_BAND_COUNT; ++band) {
        if (of_sprite0(band)) continue;
        if (const OptionalColor c = fli.slot_colour(band)) {
            band_colors[band] = fixed_color(c, "choose_band_colors: a fixed band colour above 15");
            continue;
        }
        std::optional<std::size_t> best;
        // $D025 and $D026 are ruled out, since the sprites can show them without spending the band
        // colour.
        for (std::size_t c = 0; c < 16; ++c)
            if (in_mask(allowed, c) && c != d025 && c != d026 && (!best || sums[band][c] > sums[band][*best]))
                best = c;
        // A best sum of 0 or less means no allowed colour improves the band, so the fallback is
        // used.
        band_colors[band] = best && sums[band][*best] > 0 ? static_cast<std::uint8_t>(*best) : fallback;
    }
}

// Prices sprite 0's strip before any shared colour is known: `costs` has each pixel in each single
// colour, `current` its cost in a band colour chosen without $D025 and $D026. That is the form of
// current costs and colour rows that add_gains reads.
Sprite0BandCosts sprite0_band_costs(const FlisprSolver& solver, std::span<const float> strip_costs) {
    constexpr std::size_t PAIRS = ColorPairTable::count;
    ensure(strip_costs.size() >= SPRITE0_PIXELS * PAIRS, "sprite0_band_costs: a strip cell without costs");
    const PairIndexTable& index = pair_index_table();
    const SpritePixelTables& tables = sprite_pixel_tables();
    Sprite0BandCosts out{std::vector<float>(SPRITE0_PIXELS), std::vector<std::array<float, 16>>(SPRITE0_PIXELS)};
    // The pair of c with itself is the cost of c alone. This must be complete before the bands are
    // summed below.
    for (std::size_t i = 0; i < SPRITE0_PIXELS; ++i)
        for (std::size_t c = 0; c < 16; ++c) out.costs[i][c] = strip_costs[i * PAIRS + index[c][c]];
    for (std::size_t band = 0; band < SPRITE_BAND_COUNT; ++band) {
        if (!of_sprite0(band)) continue;
        // Twelve pixels make a row pair, so pixel 30 belongs to row pair 30 / 12 = 2 and to that
        // row pair's band.
        const auto of_band = [&](std::size_t i) { return tables.sprite0_band[i / SPRITE_PIXELS_ACROSS] == band; };
        std::uint8_t colour = 0;
        if (const OptionalColor c = solver.fli.slot_colour(band)) {
            colour = fixed_color(c, "sprite0_band_costs: a fixed band colour above 15");
        } else {
            std::array<double, 16> sums{};
            for (std::size_t i = 0; i < SPRITE0_PIXELS; ++i)
                if (of_band(i))
                    for (std::size_t c = 0; c < 16; ++c) sums[c] += out.costs[i][c];
            std::optional<std::size_t> best;
            // The cheapest allowed colour for the band as a whole, the lower on equal sums; an
            // empty mask leaves colour 0.
            for (std::size_t c = 0; c < 16; ++c)
                if (in_mask(solver.allowed, c) && (!best || sums[c] < sums[*best])) best = c;
            colour = static_cast<std::uint8_t>(best.value_or(0));
        }
        // Each pixel is charged for the band's one colour, even where another would suit it
        // better; that difference is what a shared colour can gain.
        for (std::size_t i = 0; i < SPRITE0_PIXELS; ++i)
            if (of_band(i)) out.current[i] = out.costs[i][colour];
    }
    return out;
}

}  // namespace kelvorin::core

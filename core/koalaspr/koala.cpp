/*
 * Solves the bitmap without sprites first, then places sprites over it by what they save and
 * solves the touched cells again beneath them. solve_koala_sprites fills one KoalaSolveContext
 * step by step and the later stages read it, so its assignments have a fixed order: costs and
 * start masks before the shared colours, and those before the gain maps. choose_cells gives each
 * dither kind's trial its background and cell colours, while choose_shared_color adds up
 * shared_color_gains_of_row over the lines. One sprite vector runs through the second half:
 * placement fills it, and the solves and the clean-up work on it in place.
 */
#include "core/koalaspr/koala.hpp"

#include "core/cells/pairs.hpp"
#include "core/cells/solve.hpp"
#include "core/color/to_lab.hpp"
#include "core/dither/dispatch.hpp"
#include "core/dither/total_order.hpp"
#include "core/error.hpp"
#include "core/koalaspr/error_map.hpp"
#include "core/koalaspr/koala_cells.hpp"
#include "core/koalaspr/place.hpp"
#include "core/koalaspr/plan.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace kelvorin::core {
namespace {

constexpr std::size_t PAIRS = ColorPairTable::count;

ColorMask bit(std::uint8_t c) { return static_cast<ColorMask>(1u << c); }

bool allowed_color(ColorMask allowed, std::uint8_t c) { return (allowed >> c & 1u) != 0; }

// The background and each cell's colours of one candidate kind's costs. With open borders only the
// window's cells are solved; each background then also pays for the border's pixels, which show
// it alone.
std::pair<std::uint8_t, std::vector<ColorMask>> choose_cells(std::span<const float> costs, const CanvasGeometry& canvas,
                                                            OptionalColor reserve, ColorMask allowed,
                                                            std::span<const std::uint8_t> candidates) {
    ensure(!candidates.empty(), "a background");
    constexpr std::size_t per_cell = KOALA_CELL_PIXELS * PAIRS;
    // Without borders every cell shows the bitmap, so the plain search over the whole canvas is
    // enough.
    if (!canvas.bordered()) return choose_background(costs, KOALA_CELL_PIXELS, 3, reserve, allowed, candidates);

    const std::size_t across = canvas.w / 8, cells = across * (canvas.h / 8);
    ensure(costs.size() == cells * per_cell, "the Koala solver: pair costs of another size than the canvas");
    std::vector<std::size_t> inside, outside;
    // Both lists ascend, and a position in `inside` is also the cell's position in the gathered
    // costs and in a trial's masks.
    for (std::size_t c = 0; c < cells; ++c) (cell_in_window(c % across, c / across, canvas) ? inside : outside).push_back(c);
    std::vector<BackgroundTrial> trials;
    {
        // Packs the window's cells next to each other, so that the ranking sees no border cell.
        // The copy is large (32 * 136 floats a cell), and the enclosing block frees it before the
        // totals are added up.
        std::vector<float> gathered(inside.size() * per_cell);
        for (std::size_t i = 0; i < inside.size(); ++i)
            std::copy_n(costs.data() + inside[i] * per_cell, per_cell, gathered.data() + i * per_cell);
        trials = rank_backgrounds(gathered, KOALA_CELL_PIXELS, 3, reserve, allowed, candidates);
    }
    ensure(!trials.empty(), "a background");
    std::optional<std::size_t> best;
    double least = 0;
    for (std::size_t t = 0; t < trials.size(); ++t) {
        // The pair of the background with itself: the cost of a pixel that shows the background
        // unmixed.
        const std::size_t alone = ColorPairTable::index(trials[t].background, trials[t].background);
        // The trial's error covers the window alone, so the order of the trials can change here:
        // 100 inside plus 50 outside loses to 110 plus 20.
        double total = trials[t].error;
        for (const std::size_t c : outside)
            for (std::size_t p = 0; p < KOALA_CELL_PIXELS; ++p) total += costs[c * per_cell + p * PAIRS + alone];
        // On equal totals the earlier trial stays.
        if (best && !total_less(total, least)) continue;
        best = t;
        least = total;
    }
    BackgroundTrial& won = trials[*best];
    // Border cells get the background's bit alone; the window's cells are then written over from
    // the packed order.
    std::vector<ColorMask> masks(cells, bit(won.background));
    for (std::size_t i = 0; i < inside.size(); ++i) masks[inside[i]] = won.masks[i];
    return {won.background, std::move(masks)};
}

// One candidate kind's background, cells and picture.
struct Candidate {
    // Kept with the trial so that the winner's costs can move into the context without being
    // computed again.
    std::vector<float> costs;
    std::uint8_t background = 0;
    std::vector<ColorMask> masks;
    IndexImage pixels;
    // Stays 0 when there is a single kind, as nothing is compared then.
    double error = 0;
    DitherMethod kind = DitherMethod::none;
};

IndexImage widen(std::span<const std::uint8_t> wide, std::size_t w, std::size_t h) {
    IndexImage out(w, h, 0);
    for (std::size_t i = 0; i < w * h; ++i) out.data[i] = wide[i / 2];
    return out;
}

// $D025 or $D026: the colour that saves most over the picture, never one that isn't allowed, the
// background or the other shared colour.
std::uint8_t choose_shared_color(const KoalaSolveContext& context, std::uint8_t background,
                                 std::optional<std::uint8_t> other) {
    const std::size_t wide_w = context.geometry.w / 2, h = context.geometry.h;
    std::vector<std::array<double, 16>> rows(h);
    // Each line writes its own slot and the slots are added up in line order afterwards, so the
    // floating-point sums don't depend on how the threads are scheduled.
    parallel_for(h, [&](std::size_t v) {
        rows[v] = shared_color_gains_of_row(v, wide_w, context.start_masks, context.pair_costs, other);
    });
    std::array<double, 16> scores{};
    for (const auto& row : rows)
        for (std::size_t k = 0; k < 16; ++k) scores[k] += row[k];
    std::optional<std::uint8_t> best;
    for (std::uint8_t k = 0; k < 16; ++k) {
        // An empty `other` equals no colour, so its comparison then excludes nothing.
        if (!allowed_color(context.allowed, k) || k == background || k == other) continue;
        // Only a strictly higher score replaces the best, so ties go to the lower colour. A colour
        // that saves nothing can still win, as there is no minimum score.
        if (!best || total_less(scores[*best], scores[k])) best = k;
    }
    if (best) return *best;
    // Reached when the allowed colours are used up, for instance when the background is the only
    // one.
    std::vector<std::uint8_t> taken{background};
    if (other) taken.push_back(*other);
    return first_spare_color(context.allowed, taken);
}

}  // namespace

void block_disallowed_pairs(std::span<float> costs, ColorMask allowed) {
    const ColorMask mask = allowed == 0 ? ALL_COLORS : allowed;
    std::vector<std::size_t> blocked;
    const auto& pairs = ColorPairTable::pairs();
    for (std::size_t k = 0; k < PAIRS; ++k)
        if (!allowed_color(mask, pairs[k][0]) || !allowed_color(mask, pairs[k][1])) blocked.push_back(k);
    // With every colour allowed the costs stay as they are, and their size isn't checked either.
    if (blocked.empty()) return;
    ensure(costs.size() % PAIRS == 0, "block_disallowed_pairs: costs not 136 a pixel");
    // The ranges count pixels, not floats, so no two threads write into the same pixel's 136
    // costs. With four colours allowed, 10 pairs stay finite and 126 are blocked.
    parallel_for_ranges(costs.size() / PAIRS, 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            for (const std::size_t k : blocked) costs[i * PAIRS + k] = std::numeric_limits<float>::infinity();
    });
}

std::array<double, 16> shared_color_gains_of_row(std::size_t line, std::size_t wide_w, std::span<const ColorMask> masks,
                                                 std::span<const float> costs, std::optional<std::uint8_t> other) {
    ensure(!other || *other < 16, "shared_color_gains_of_row: a shared colour above 15");
    std::array<double, 16> gains{};
    constexpr float INF = std::numeric_limits<float>::infinity();
    for (std::size_t u = 0; u < wide_w; ++u) {
        const std::size_t cell = line / KOALA_CELL_H * (wide_w / KOALA_CELL_W) + u / KOALA_CELL_W;
        ensure(cell < masks.size(), "shared_color_gains_of_row: a wide pixel without a cell mask");
        const std::span<const float> P = wide_pixel_costs(costs, wide_w, u, line);
        // Looks a pair's cost up by its two colours.
        const auto at = [&](std::uint8_t a, std::uint8_t b) { return P[ColorPairTable::index(a, b)]; };
        // with[j] is the cheapest mix of colour j with one of the cell's colours. It stays
        // infinite for an empty mask.
        std::array<float, 16> with{};
        with.fill(INF);
        for (std::uint8_t j = 0; j < 16; ++j)
            for (std::uint8_t m = 0; m < 16; ++m)
                if (masks[cell] >> m & 1u) with[j] = std::min(with[j], at(j, m));
        // The least cost without colour j. Taking the minimum of with[m] over the cell's own
        // colours m covers all their pairs, those of a colour with itself included.
        float base = INF;
        for (std::uint8_t m = 0; m < 16; ++m)
            if (masks[cell] >> m & 1u) base = std::min(base, with[m]);
        // The other shared colour is available already, so what it reaches belongs to the base;
        // otherwise j would be credited with savings that are not its own.
        if (other) base = std::min({base, with[*other], at(*other, *other)});
        for (std::uint8_t j = 0; j < 16; ++j) {
            // The new colour can be mixed with a cell colour, shown alone or, below, mixed with
            // the other shared colour. Starting from the base keeps the result from ever being
            // worse.
            float reached = std::min({base, with[j], at(j, j)});
            if (other) reached = std::min(reached, at(*other, j));
            // The costs are squared distances, so the roots are taken before subtracting: a base
            // of 25 and a reach of 9 save 5 - 3 = 2.
            const float saved = std::sqrt(base) - std::sqrt(reached);
            // Blocked pairs can make both sides infinite, and the NaN difference fails the first
            // test; an infinite base with a finite reach fails the second. One such pixel would
            // otherwise spoil the sum of the whole line.
            if (saved > 0 && saved < INF) gains[j] += saved;
        }
    }
    return gains;
}

KoalaSpritesSolution solve_koala_sprites(const RgbImage& target, const RgbImage& wide_target,
                                         const PaletteColors& palette_bytes, const LabPalette& palette,
                                         ColorMask allowed, const Dither& dither, OptionalColor background,
                                         OptionalColor reserve, const SpriteOptions& options,
                                         const CanvasGeometry& canvas, std::optional<std::vector<std::uint8_t>> edges) {
    const std::size_t w = canvas.w, h = canvas.h, wide_w = w / 2;
    ensure(target.w == w && target.h == h && wide_target.w == wide_w && wide_target.h == h,
           "the Koala solver: a target of another size than its canvas");
    ensure(w % 8 == 0 && h % 8 == 0, "the Koala solver: a canvas not of whole cells");
    ensure(!edges || edges->size() == wide_w * h, "the Koala solver: an edge mask of another size");
    // The colours become shift counts and table indexes further on, hence the limit of 15.
    ensure((!background || *background < 16) && (!reserve || *reserve < 16), "the Koala solver: a colour above 15");
    const ColorMask mask = allowed == 0 ? ALL_COLORS : allowed;

    KoalaSolveContext context;
    context.geometry = canvas;
    context.options = options;
    context.dither = dither;
    context.palette = palette;
    context.wide_target = wide_target;
    context.edges = std::move(edges);
    context.allowed = mask;
    // Taken from the context, not from the parameter, which was moved from just above.
    const OptionalEdges edge_view = edges_of(context.edges);

    const std::vector<Lab> lab = to_lab(target), wide_lab = to_lab(wide_target);
    context.distances = distances_to_palette(lab, palette, mask);
    const PlacementTarget placement = filter_placement_target(target, palette_bytes);
    std::vector<std::uint8_t> candidates;
    // A given background is the only candidate, so the trials below then differ by dither kind
    // alone.
    if (background) candidates = {*background};
    else candidates = list_background_candidates(wide_lab, palette, mask, 4);

    KoalaSpritesSolution out;
    const std::vector<DitherMethod> kinds = candidate_dither_kinds(dither.method);
    out.counts.kinds = kinds.size();
    std::optional<Candidate> best;
    for (const DitherMethod kind : kinds) {
        Candidate candidate;
        candidate.kind = kind;
        // The kind changes the plan and so the pair costs. The picture further down is dithered
        // with the caller's own settings for every kind, so the candidates are compared on equal
        // terms.
        const MixPlan plan = drawn_mix_plan(palette, dither, kind, 1, 1);
        candidate.costs = compute_cell_pair_costs(wide_lab, wide_w, h, palette, KOALA_CELL_W, KOALA_CELL_H, plan,
                                                  dither.spread);
        std::tie(candidate.background, candidate.masks) = choose_cells(candidate.costs, canvas, reserve, mask, candidates);
        const std::vector<ColorMask> pixel_masks =
            expand_cell_masks(candidate.masks, wide_w, h, KOALA_CELL_W, KOALA_CELL_H);
        candidate.pixels = widen(dither_picture(wide_target, palette, dither, std::span<const ColorMask>(pixel_masks),
                                                edge_view, 2, 1),
                                 w, h);
        // Measuring an error map is only worthwhile when there is another kind to compare with.
        if (kinds.size() > 1) {
            for (const float e : placement_error_map(placement, candidate.pixels)) candidate.error += e;
            ++out.counts.error_maps;
        }
        // Equal errors keep the earlier kind. The candidate is moved from here and must not be
        // read afterwards.
        if (!best || total_less(candidate.error, best->error)) best = std::move(candidate);
    }
    ensure(best.has_value(), "a model");
    out.counts.kind = best->kind;
    out.background = best->background;

    // The colours every cell holds: the background, and the reserved colour unless it is the same
    // one.
    context.fixed = {best->background};
    if (reserve && *reserve != best->background) context.fixed.push_back(*reserve);
    // A reserved colour takes one of a cell's three own places, which leaves two to choose.
    context.free_count = reserve ? 2 : 3;
    // Costs and masks leave `best` here, but its pixels stay: the clean-up needs them as the
    // picture without sprites.
    context.pair_costs = std::move(best->costs);
    context.start_masks = std::move(best->masks);
    // Must come before the shared colours and the gain maps, which look pairs up without testing
    // whether their colours are allowed.
    block_disallowed_pairs(context.pair_costs, mask);
    std::tie(context.split, context.split_errors) = measure_split_pixels(lab, w, h);

    // A given $D026 is passed in so that $D025 is chosen beside it; $D026 is then chosen beside
    // the $D025 just settled.
    std::uint8_t d025 = options.d025 ? *options.d025 : choose_shared_color(context, out.background, options.d026);
    std::uint8_t d026 = options.d026 ? *options.d026 : choose_shared_color(context, out.background, d025);
    // Two equal options get here. $D025 keeps its value and $D026 gives way.
    if (d025 == d026) {
        const std::array<std::uint8_t, 1> taken{d025};
        d026 = first_spare_color(mask, taken);
    }
    // The gain maps read the shared colours from the context, so they must be set by now.
    context.shared = {d025, d026};
    out.shared = context.shared;

    const SpriteGainMaps gains = compute_sprite_gain_maps(context, context.start_masks);
    PlacementResult placed = place_sprites_greedy(options, canvas, gains, mask, d025, d026, CONVERSION_MIN_GAIN, false);
    out.pin_failures = std::move(placed.pin_failures);
    std::vector<PlacedSprite> sprites = std::move(placed.sprites);
    // Captures the sprite list by reference: a call renders the sprites as they stand at that
    // moment, so one dropped earlier is gone from the picture, and the call may change the own
    // colours of the rest.
    const auto solve = [&] {
        ++out.counts.solves;
        return solve_koala_cells_with_sprites(context, sprites).pixels;
    };
    IndexImage pixels = solve();

    pixels = drop_sprites_in_rounds(sprites, std::move(pixels), best->pixels, placement, canvas, solve,
                                    out.counts.error_maps);
    out.pixels = std::move(pixels);
    out.sprites = std::move(sprites);
    return out;
}

}  // namespace kelvorin::core

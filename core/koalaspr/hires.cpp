/*
 * Solves a two-colour-per-cell bitmap together with sprites that show through it, in two stages.
 * The first solves the bitmap alone once per candidate dither kind and keeps the winner's plan,
 * sums, pairs, backgrounds and picture in a context that later solves only read. The second takes
 * placed sprites and alternates between choosing cell pairs and sprite colours, then dithers once
 * with the colours each pixel can reach. Costs are held per cell as 64 rows of 136 pair values,
 * while sprite owners and gains are held per wide pixel, so the code keeps converting between the
 * two grids. Loops over cells or rows run in parallel, each task writing only its own slots.
 */
#include "core/koalaspr/hires.hpp"

#include "core/cells/solve.hpp"
#include "core/color/to_lab.hpp"
#include "core/dither/dispatch.hpp"
#include "core/dither/total_order.hpp"
#include "core/error.hpp"
#include "core/koalaspr/plan.hpp"
#include "core/koalaspr/sprite_colors.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvorin::core {
namespace {

// With 16 colours there are 16 x 17 / 2 = 136 unordered pairs, a colour paired with itself
// included. A cell's cost buffer holds pair k of pixel p at p * PAIRS + k.
constexpr std::size_t PAIRS = ColorPairTable::count, CELL = 8, CELL_PIXELS = CELL * CELL;

ColorMask bit(std::uint8_t c) { return static_cast<ColorMask>(1u << c); }

std::size_t cell_count(const CanvasGeometry& canvas) { return canvas.w / CELL * (canvas.h / CELL); }

// The canvas pixel of a cell's pixel p (row by row).
std::pair<std::size_t, std::size_t> pixel_of(const CanvasGeometry& canvas, std::size_t cell, std::size_t p) {
    const std::size_t across = canvas.w / CELL;
    return {cell % across * CELL + p % CELL, cell / across * CELL + p / CELL};
}

CellPairCosts costs_under_plan(const HiresSolveContext& context) {
    // The pair costs must come from the same plan as the context's `cell_sums`, or cells with and
    // without sprites would be judged by different mixes.
    ensure(context.plan.has_value(), "the hires solver: a context without its mix plan");
    return CellPairCosts(context.lab, context.geometry.w, context.geometry.h, context.palette, CELL, CELL,
                         *context.plan, context.dither.spread);
}

const PlacedSprite& sprite_of(std::span<const PlacedSprite> sprites, const SpriteOwner& owner) {
    ensure(owner.sprite < sprites.size(), "the hires solver: an owner naming no sprite");
    return sprites[owner.sprite];
}

// The border statistics once the sprites cover some border pixels: each pixel a sprite shows on
// costs at most the sprite's nearest colour.
std::vector<BorderStats> sprite_border_stats(const HiresSolveContext& context, const HiresSpriteCover& cover) {
    // Works on a copy: the context's statistics stay those of the bitmap alone, so each call
    // starts afresh and a sprite colour from an earlier pass leaves no trace.
    std::vector<BorderStats> stats = context.border_stats;
    const std::size_t w = context.geometry.w, wide_w = w / 2;
    for (std::size_t c = 0; c < stats.size(); ++c)
        for (const std::uint32_t p : context.border_pixels[c]) {
            const std::optional<SpriteOwner>& owner = cover.owners[p / w * wide_w + p % w / 2];
            if (!sprite_on(owner)) continue;
            const float* d = context.distances.data() + 16 * std::size_t{p};
            float nearest = std::numeric_limits<float>::infinity();
            for (const std::uint8_t f : sprite_colors_of(sprite_of(cover.sprites, *owner), cover.shared))
                nearest = std::min(nearest, d[f]);
            update_border_stats(stats[c], std::span<const float, 16>(d, 16), nearest);
        }
    return stats;
}

// The shared colour that gains most, `other` set or not; none when no colour may be it.
std::optional<std::uint8_t> best_shared_color(std::span<const float> gains, std::optional<std::uint8_t> other,
                                              ColorMask allowed) {
    // A gain that isn't finite counts 0.
    const auto finite = [](float g) { return std::isfinite(g) ? static_cast<double>(g) : 0.0; };
    // With `other` set, a colour scores only by what it adds over that colour, pixel by pixel: a
    // gain of 5 against 3 adds 2, and 3 against 5 adds 0 rather than taking 2 off. Without it the
    // plain gains are summed.
    std::array<double, 16> scores{};
    for (std::size_t i = 0; i + 16 <= gains.size(); i += 16)
        for (std::size_t c = 0; c < 16; ++c) {
            const double g = finite(gains[i + c]);
            scores[c] += other ? std::max(0.0, g - finite(gains[i + *other])) : g;
        }
    std::optional<std::uint8_t> best;
    for (std::uint8_t c = 0; c < 16; ++c) {
        // An empty `other` equals no colour, so nothing is skipped then. A total of 0 still
        // qualifies, so when nothing gains, the lowest eligible colour is returned rather than
        // none.
        if ((allowed >> c & 1u) == 0 || c == other || scores[c] < 0) continue;
        // The strict comparison keeps the earlier, lower colour on a tie.
        if (!best || total_less(scores[*best], scores[c])) best = c;
    }
    return best;
}

bool any_border_pixels(const HiresSolveContext& context) {
    return std::ranges::any_of(context.border_pixels, [](const auto& list) { return !list.empty(); });
}

// The colours each canvas pixel can show: the bitmap's there, and where a sprite shows on its wide
// pixel that sprite's allowed colours (only with `cover`).
std::vector<ColorMask> pixel_masks_of(const HiresSolveContext& context, std::span<const ColorMask> masks,
                                      std::span<const std::uint8_t> backgrounds, const HiresSpriteCover* cover) {
    const std::size_t w = context.geometry.w, h = context.geometry.h;
    std::vector<ColorMask> out(w * h);
    // Each task fills one line of `out`, so no two tasks write the same element.
    parallel_for(h, [&](std::size_t y) {
        for (std::size_t x = 0; x < w; ++x) {
            // The sprite's colours are added to the bitmap's, not put in their place, so a mask
            // can hold more than two: bitmap colours 0 and 6 under a sprite showing 1 give 0, 1
            // and 6.
            ColorMask m = bitmap_color_mask_at(context.geometry, masks, backgrounds, x, y);
            if (cover) {
                const std::optional<SpriteOwner>& owner = cover->owners[y * (w / 2) + x / 2];
                if (sprite_on(owner))
                    for (const std::uint8_t f : sprite_colors_of(sprite_of(cover->sprites, *owner), cover->shared))
                        if (context.allowed >> f & 1u) m = static_cast<ColorMask>(m | bit(f));
            }
            out[y * w + x] = m;
        }
    });
    return out;
}

}  // namespace

HiresSolveContext build_hires_solve_context(const RgbImage& target, const PlacementTarget& placement,
                                            const LabPalette& palette, ColorMask allowed, const Dither& dither,
                                            std::optional<std::vector<std::uint8_t>> edges,
                                            const SpriteOptions& options, const CanvasGeometry& canvas) {
    ensure(target.w == canvas.w && target.h == canvas.h, "the hires solver: a target of another size than its canvas");
    // Cell indices come from whole divisions by 8, so a partial cell at the right or bottom edge
    // would belong to no cell or to the wrong one.
    ensure(canvas.w % CELL == 0 && canvas.h % CELL == 0, "the hires solver: a canvas not of whole cells");
    ensure(!edges || edges->size() == target.data.size(), "the hires solver: an edge mask of another size");
    HiresSolveContext context;
    context.geometry = canvas;
    context.options = options;
    context.dither = dither;
    context.palette = palette;
    context.target = target;
    context.edges = std::move(edges);
    // A mask of 0 means every colour. It is resolved here, before the distances and allowed pairs
    // are built from it, so later code can test the bits of `context.allowed` directly.
    context.allowed = allowed == 0 ? ALL_COLORS : allowed;
    context.lab = to_lab(target);
    context.distances = distances_to_palette(context.lab, palette, context.allowed);
    context.allowed_pairs = allowed_pairs_of(context.allowed);
    context.border_pixels = border_pixel_lists(canvas);
    context.border_stats = border_stats_of(context.border_pixels, context.distances);

    const std::vector<DitherMethod> kinds = candidate_dither_kinds(dither.method);
    // Must be taken from the context, since `edges` has been moved from by now.
    const OptionalEdges edge_view = edges_of(context.edges);
    std::optional<double> best;
    for (const DitherMethod kind : kinds) {
        MixPlan plan = drawn_mix_plan(palette, dither, kind, 1, 1);
        std::vector<PairSums> sums = cell_pair_cost_sums(context.lab, canvas, palette, plan, dither.spread);
        std::vector<ColorMask> masks(sums.size());
        for (std::size_t c = 0; c < sums.size(); ++c)
            masks[c] = pick_cell_pair(c, sums[c], context.allowed_pairs, context.border_stats[c], canvas);
        // There are no earlier backgrounds to pass in at this stage; `solve_hires_sprites` passes
        // the previous ones.
        std::vector<std::uint8_t> backgrounds = pick_cell_backgrounds(masks, context.border_stats, std::nullopt);
        std::vector<ColorMask> pixel_masks = pixel_masks_of(context, masks, backgrounds, nullptr);
        IndexImage picture(dither_picture(target, palette, dither, std::span<const ColorMask>(pixel_masks), edge_view, 1, 1),
                           canvas.w, canvas.h);
        double error = 0;
        // With a single kind the error stays 0 and `best` is still empty, so that kind is kept
        // without being measured.
        if (kinds.size() > 1)
            for (const float e : placement_error_map(placement, picture)) error += e;
        // Everything below is replaced together, so sums, pairs, backgrounds, picture and plan in
        // the context all belong to the same dither kind.
        if (best && !total_less(error, *best)) continue;
        best = error;
        context.current = std::move(picture);
        context.cell_sums = std::move(sums);
        context.start_masks = std::move(masks);
        context.start_backgrounds = std::move(backgrounds);
        context.pixel_masks = std::move(pixel_masks);
        context.plan = std::move(plan);
    }
    // Fails if there was no candidate kind to try, since the loop then never sets a plan.
    ensure(context.plan.has_value(), "a model");
    return context;
}

std::vector<PairSums> cell_pair_cost_sums(std::span<const Lab> lab, const CanvasGeometry& canvas,
                                          const LabPalette& palette, const MixPlan& plan, float spread) {
    const CellPairCosts costs(lab, canvas.w, canvas.h, palette, CELL, CELL, plan, spread);
    std::vector<PairSums> out(costs.cells());
    parallel_for(costs.cells(), [&](std::size_t c) {
        // The full table is 64 x 136 = 8704 floats a cell, so it lives only as long as its task
        // and just the 136 sums are kept.
        std::vector<float> cell(costs.values_per_cell());
        costs.fill(c, cell.data());
        PairSums sums{};
        for (std::size_t p = 0; p < CELL_PIXELS; ++p)
            for (std::size_t k = 0; k < PAIRS; ++k) sums[k] += cell[p * PAIRS + k];
        out[c] = sums;
    });
    return out;
}

std::vector<std::optional<std::vector<float>>> cell_pixel_pair_costs(const HiresSolveContext& context,
                                                                      std::span<const std::optional<SpriteOwner>> owners) {
    const CanvasGeometry& canvas = context.geometry;
    const std::size_t wide_w = canvas.w / 2, across = canvas.w / CELL;
    ensure(owners.size() == wide_w * canvas.h, "cell_pixel_pair_costs: an owner map of another size");
    const CellPairCosts costs = costs_under_plan(context);
    std::vector<std::optional<std::vector<float>>> out(cell_count(canvas));
    parallel_for(out.size(), [&](std::size_t c) {
        const std::size_t column = c % across, row = c / across;
        // A cell left empty here, or by the test for a showing sprite below, is later chosen from
        // the context's ready sums instead.
        if (!cell_in_window(column, row, canvas)) return;
        bool on = false;
        // A cell is four wide pixels across: column 3 covers u = 12 to 15. The test asks whether a
        // sprite shows there, not merely whether a box covers it.
        for (std::size_t y = row * CELL; y < (row + 1) * CELL && !on; ++y)
            for (std::size_t u = column * CELL / 2; u < (column + 1) * CELL / 2; ++u) on = on || sprite_on(owners[y * wide_w + u]);
        if (!on) return;
        std::vector<float> cell(costs.values_per_cell());
        costs.fill(c, cell.data());
        out[c] = std::move(cell);
    });
    return out;
}

ColorMask choose_cell_pair_with_sprites(const HiresSolveContext& context, const HiresSpriteCover& cover,
                                        std::span<const BorderStats> stats, std::size_t cell) {
    ensure(cell < context.cell_sums.size() && cell < cover.pixel_costs.size() && cell < stats.size(),
           "choose_cell_pair_with_sprites: a cell outside the canvas");
    const std::optional<std::vector<float>>& costs = cover.pixel_costs[cell];
    // No table means no sprite shows in this cell or it lies outside the window, so the sums of
    // the bitmap alone are used, though with the statistics passed in.
    if (!costs) return pick_cell_pair(cell, context.cell_sums[cell], context.allowed_pairs, stats[cell], context.geometry);

    const auto& pairs = ColorPairTable::pairs();
    const std::size_t wide_w = context.geometry.w / 2;
    PairSums sums{};
    for (std::size_t p = 0; p < CELL_PIXELS; ++p) {
        const float* row = costs->data() + p * PAIRS;
        const auto [x, y] = pixel_of(context.geometry, cell, p);
        const std::optional<SpriteOwner>& owner = cover.owners[y * wide_w + x / 2];
        if (!sprite_on(owner)) {
            for (std::size_t k = 0; k < PAIRS; ++k) sums[k] += row[k];
            continue;
        }
        // Behind the bitmap the pixel shows a bitmap colour mixed with a sprite colour, or the sprite
        // colour alone; a colour that isn't allowed costs infinity.
        std::vector<std::uint8_t> colors = sprite_colors_of(sprite_of(cover.sprites, *owner), cover.shared);
        // If no sprite colour is left, the loop below changes nothing and the pixel costs what it
        // does without a sprite.
        std::erase_if(colors, [&](std::uint8_t f) { return (context.allowed >> f & 1u) == 0; });
        for (std::size_t k = 0; k < PAIRS; ++k) {
            const std::uint8_t a = pairs[k][0], b = pairs[k][1];
            // Takes the cheapest thing the pixel could show. If the pair costs 40, its colours
            // mixed with f cost 25 and 30, and f alone costs 28, the pair is charged 25 here. This
            // lets a pair win that is poor by itself but leaves the pixel to the sprite.
            float cost = row[k];
            for (const std::uint8_t f : colors)
                cost = std::min({cost, row[ColorPairTable::index(a, f)], row[ColorPairTable::index(b, f)],
                                 row[ColorPairTable::index(f, f)]});
            sums[k] += cost;
        }
    }
    return pick_cell_pair(cell, sums, context.allowed_pairs, stats[cell], context.geometry);
}

std::array<float, 16> pixel_sprite_gains(const HiresSolveContext& context, ColorMask bitmap, std::size_t pixel,
                                         std::span<const float, ColorPairTable::count> pair_costs) {
    ensure(pixel < context.lab.size(), "pixel_sprite_gains: a pixel off the canvas");
    // The mask is treated as at most two colours, its lowest and highest; these are the bitmap's
    // options at this pixel.
    const auto [lo, hi] = lowest_and_highest(bitmap);
    const Lab& target = context.lab[pixel];
    std::array<float, 16> e{};
    for (std::size_t k = 0; k < 16; ++k) e[k] = squared_distance(target, context.palette[k]);
    // The best the bitmap manages without a sprite: either colour flat, or the mix of both.
    const float alone = std::min({e[lo], e[hi], pair_costs[ColorPairTable::index(lo, hi)]});
    std::array<float, 16> gains{};
    for (std::uint8_t k = 0; k < 16; ++k) {
        // A colour that isn't allowed keeps a gain of 0.
        if ((context.allowed >> k & 1u) == 0) continue;
        // The best that colour k makes newly possible: k flat, or k mixed with either bitmap
        // colour.
        const float with = std::min({e[k], pair_costs[ColorPairTable::index(lo, k)], pair_costs[ColorPairTable::index(hi, k)]});
        // Costs are squared distances, so the roots are taken before subtracting. With `alone` 25
        // and `with` 9 the gain is 5 - 3 = 2; with 36 instead of 9 the inner minimum makes it 0,
        // so a gain is never negative.
        gains[k] = std::sqrt(alone) - std::sqrt(std::min(alone, with));
    }
    return gains;
}

std::vector<float> compute_hires_sprite_gains(const HiresSolveContext& context, std::span<const ColorMask> masks,
                                              std::span<const std::uint8_t> backgrounds,
                                              std::optional<std::span<const std::uint8_t>> in_box) {
    const CanvasGeometry& canvas = context.geometry;
    const std::size_t w = canvas.w, wide_w = w / 2;
    ensure(!in_box || in_box->size() == wide_w * canvas.h, "compute_hires_sprite_gains: box flags of another size");
    const CellPairCosts costs = costs_under_plan(context);
    std::vector<float> out(16 * wide_w * canvas.h, 0.0f);
    // A cell a task: its costs are filled once, and its wide pixels are its own.
    parallel_for(cell_count(canvas), [&](std::size_t c) {
        const auto boxed = [&](std::size_t x, std::size_t y) { return !in_box || (*in_box)[y * wide_w + x / 2] != 0; };
        bool any = false;
        // Steps by two because both canvas pixels of a wide pixel share one flag. A cell with no
        // flag set is skipped before its costly table is filled, and its gains stay 0.
        for (std::size_t p = 0; p < CELL_PIXELS && !any; p += 2) {
            const auto [x, y] = pixel_of(canvas, c, p);
            any = boxed(x, y);
        }
        if (!any) return;
        std::vector<float> cell(costs.values_per_cell());
        costs.fill(c, cell.data());
        for (std::size_t p = 0; p < CELL_PIXELS; ++p) {
            const auto [x, y] = pixel_of(canvas, c, p);
            if (!boxed(x, y)) continue;
            const ColorMask bitmap = bitmap_color_mask_at(canvas, masks, backgrounds, x, y);
            const std::array<float, 16> gains = pixel_sprite_gains(
                context, bitmap, y * w + x, std::span<const float, PAIRS>(cell.data() + p * PAIRS, PAIRS));
            // Both canvas pixels of a wide pixel add into the same 16 values, so gains of 2 and
            // 1.5 become 3.5. The pair never straddles two cells, as a cell is 8 pixels wide.
            float* to = out.data() + 16 * (y * wide_w + x / 2);
            for (std::size_t k = 0; k < 16; ++k) to[k] += gains[k];
        }
    });
    return out;
}

SharedColors choose_hires_shared_colors(std::span<const float> gains, OptionalColor d025, OptionalColor d026,
                                        ColorMask allowed) {
    ensure(gains.size() % 16 == 0, "choose_hires_shared_colors: gains not 16 a wide pixel");
    ensure((!d025 || *d025 < 16) && (!d026 || *d026 < 16), "choose_hires_shared_colors: a shared colour above 15");
    const ColorMask mask = allowed == 0 ? ALL_COLORS : allowed;
    const auto choose = [&](OptionalColor fixed, std::optional<std::uint8_t> other) -> std::uint8_t {
        // A fixed colour is taken as it is, even when `mask` leaves it out.
        if (fixed) return *fixed;
        if (const auto best = best_shared_color(gains, other, mask)) return *best;
        std::vector<std::uint8_t> taken;
        if (other) taken.push_back(*other);
        return first_spare_color(mask, taken);
    };
    // A fixed $D026 already counts as the other colour here, so a free $D025 is chosen for what it
    // adds to it. If both are free, the first is chosen on plain gains and the second on what it
    // adds to the first.
    const std::uint8_t first = choose(d025, d026);
    std::uint8_t second = choose(d026, first);
    // Reached, for instance, when both are fixed to the same colour: $D025 keeps it and $D026
    // gives way.
    if (second == first) second = first_spare_color(mask, std::array<std::uint8_t, 1>{first});
    return {first, second};
}

IndexImage solve_hires_sprites(const HiresSolveContext& context, std::vector<PlacedSprite>& sprites,
                               SharedColors shared) {
    const CanvasGeometry& canvas = context.geometry;
    const std::size_t w = canvas.w, h = canvas.h, wide_w = w / 2;
    ensure(context.start_masks.size() == cell_count(canvas) && context.start_backgrounds.size() == cell_count(canvas),
           "solve_hires_sprites: a context without its first solve");
    ensure(shared[0] < 16 && shared[1] < 16, "solve_hires_sprites: a shared colour above 15");

    // Coverage, owners, box flags and pair costs are worked out once, before the passes, because
    // these passes choose colours and leave the sprites where they are.
    const std::vector<CoverageMask> coverage = blend_sprite_edges(sprites, context.options.blend, canvas);
    const std::vector<std::optional<SpriteOwner>> owners = map_sprite_owners(sprites, coverage, w, h);
    std::vector<std::uint8_t> in_box(owners.size());
    // Flags every wide pixel that has an owner, whether or not the sprite shows on it, so the
    // gains also cover box pixels where nothing shows.
    for (std::size_t i = 0; i < owners.size(); ++i) in_box[i] = owners[i].has_value();
    const std::vector<std::optional<std::vector<float>>> pixel_costs = cell_pixel_pair_costs(context, owners);
    // The cover only views these containers, so colours written to `sprites` are seen by the next
    // use of it. `sprites` must not be resized while the cover is in use.
    const HiresSpriteCover cover{sprites, shared, owners, pixel_costs};

    std::vector<ColorMask> masks(cell_count(canvas));
    std::vector<std::uint8_t> backgrounds = context.start_backgrounds;
    // Pairs depend on the sprites' colours and those colours on the pairs. The first pass chooses
    // pairs under the colours the sprites came with, then colours for those pairs; the second
    // repeats both with the new colours.
    for (std::size_t pass = 0; pass < 2; ++pass) {
        // Computed again in each pass, because the previous pass may have changed the sprites'
        // colours.
        const std::vector<BorderStats> stats = sprite_border_stats(context, cover);
        parallel_for(masks.size(), [&](std::size_t c) { masks[c] = choose_cell_pair_with_sprites(context, cover, stats, c); });
        backgrounds = pick_cell_backgrounds(masks, stats, std::span<const std::uint8_t>(backgrounds));
        SpriteGainMaps gains;
        // Must follow the choice of pairs and backgrounds, since the gains are measured against
        // what the bitmap now offers at each pixel.
        gains.hires = compute_hires_sprite_gains(context, masks, backgrounds, std::span<const std::uint8_t>(in_box));
        gains.multicolor = multicolor_sprite_gains(gains.hires, shared);
        choose_sprite_colors(context.options.pins, sprites, gains, context.allowed, shared, wide_w);
    }
    // The border's wishes under the sprites' final colours.
    if (any_border_pixels(context))
        backgrounds = pick_cell_backgrounds(masks, sprite_border_stats(context, cover),
                                            std::span<const std::uint8_t>(backgrounds));

    // Built only after the last colour choice and the last backgrounds, so the dither is offered
    // the colours that will really be there. Unlike the first solve, it passes the cover, which
    // adds the sprites' colours.
    const std::vector<ColorMask> pixel_masks = pixel_masks_of(context, masks, backgrounds, &cover);
    const OptionalEdges edges = edges_of(context.edges);
    IndexImage dithered(dither_picture(context.target, context.palette, context.dither,
                                       std::span<const ColorMask>(pixel_masks), edges, 1, 1),
                        w, h);
    // Only the shown picture is returned; the caller finds the newly chosen own colours in
    // `sprites`.
    return split_hires_sprite_layers(dithered, sprites, shared, PerPixelCosts{context.distances}, canvas).shown;
}

}  // namespace kelvorin::core

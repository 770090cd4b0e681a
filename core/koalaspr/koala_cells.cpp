/*
 * Measures what a sprite of each colour would save at each wide pixel, and solves the bitmap's
 * cells again under sprites already placed. solve_koala_cells_with_sprites drives the second part:
 * it maps which sprite covers which pixel, then twice solves the touched cells and picks the
 * sprites' colours from fresh gain maps, and finally dithers the picture with the colours each
 * pixel can show. The context is read and never changed; the sprite list is passed in by reference
 * and updated. Pair costs are squared distances averaged over a wide pixel, while the palette
 * distances of single canvas pixels are plain ones, so code that joins the two must convert.
 */
#include "core/koalaspr/koala_cells.hpp"

#include "core/cells/solve.hpp"
#include "core/dither/dispatch.hpp"
#include "core/error.hpp"
#include "core/koalaspr/sprite_colors.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvorin::core {
namespace {

constexpr std::size_t PAIRS = ColorPairTable::count;
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float FAR = 10000.0f;  // the palette distance of a colour that isn't allowed

ColorMask bit(std::uint8_t c) { return static_cast<ColorMask>(1u << c); }

// The colours come out ascending, which settles ties in the loops that go through them.
std::vector<std::uint8_t> colors_of(ColorMask mask) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t c = 0; c < 16; ++c)
        if (mask >> c & 1u) out.push_back(c);
    return out;
}

std::size_t cell_of(const KoalaSolveContext& context, std::size_t u, std::size_t v) {
    // A cell is 8 canvas pixels but 4 wide pixels across. On a 320-wide canvas, wide pixel (9, 17)
    // is in row 2, column 2: cell 2 * 40 + 2 = 82.
    return v / KOALA_CELL_H * (context.geometry.w / 8) + u / KOALA_CELL_W;
}

// A gain is a distance saved: never below 0, and 0 where nothing finite was there to save.
float clamped(float gain) { return gain > 0 && gain < INF ? gain : 0.0f; }

// The 16 palette distances of the left and right canvas pixels of wide pixel (u, v).
std::pair<const float*, const float*> halves(const KoalaSolveContext& context, std::size_t u, std::size_t v) {
    // At w = 320, wide pixel (3, 2) covers canvas pixels 646 and 647. The pointers returned look
    // into the context's distances and last only as long as those do.
    const std::size_t left = v * context.geometry.w + 2 * u;
    ensure(16 * (left + 2) <= context.distances.size(), "the Koala solver: a wide pixel without distances");
    return {context.distances.data() + 16 * left, context.distances.data() + 16 * (left + 1)};
}

// The cheapest pair of a list of colours.
float least_pair_cost(std::span<const float> costs, std::span<const std::uint8_t> colors) {
    float m = INF;
    // Starting j at i includes each colour alone, so three colours give six pairs. An empty list
    // gives infinity.
    for (std::size_t i = 0; i < colors.size(); ++i)
        for (std::size_t j = i; j < colors.size(); ++j) m = std::min(m, costs[ColorPairTable::index(colors[i], colors[j])]);
    return m;
}

// Lowers one covered wide pixel's costs, in place, to what its sprite can show over it.
void lower_under_sprite(const KoalaSolveContext& context, const PlacedSprite& sprite, std::size_t u, std::size_t v,
                        std::span<float> costs) {
    const auto& pairs = ColorPairTable::pairs();
    const auto at = [&](std::uint8_t a, std::uint8_t b) { return costs[ColorPairTable::index(a, b)]; };
    // reach[j] is the least cost at this pixel when the cell holds colour j and the sprite lies
    // over it. It is filled completely before the loop at the end overwrites the costs it is read
    // from; mixing the two steps would feed lowered costs back in.
    std::array<float, 16> reach{};
    float whole = 0;  // what the sprite shows alone
    if (sprite.multicolor) {
        const std::uint8_t a = context.shared[0], c = context.shared[1], o = sprite.own;
        const std::array<std::uint8_t, 3> own{a, c, o};
        // Any two of the sprite's three colours can be mixed without help from the cell.
        whole = least_pair_cost(costs, own);
        for (std::uint8_t j = 0; j < 16; ++j) reach[j] = std::min({whole, at(j, a), at(j, c), at(j, o)});
    } else {
        // A hires sprite pixel is half a wide pixel: the other half may show the bitmap's colour.
        const std::uint8_t o = sprite.own;
        whole = at(o, o);
        const auto [left, right] = halves(context, u, v);
        // The mean squared distance of two halves to one colour exceeds that of their average by a
        // quarter of their squared difference. Taking this share off makes the split comparable
        // with the pair costs.
        const float error = context.split_errors[v * (context.geometry.w / 2) + u];
        for (std::uint8_t j = 0; j < 16; ++j) {
            const float l = std::min(left[j], left[o]), r = std::min(right[j], right[o]);
            // With halves at 0 and 10 and one colour at 4 on a line, (16 + 36) / 2 - 25 = 1, which
            // is the squared distance from the average 5 to 4. If both halves are matched exactly
            // the result is -25: the split beats what any single colour could do.
            reach[j] = (l * l + r * r) / 2.0f - error;
        }
    }
    for (std::size_t k = 0; k < PAIRS; ++k) {
        // A pair gains as soon as either of its colours works well with the sprite.
        float cost = std::min({costs[k], reach[pairs[k][0]], reach[pairs[k][1]]});
        // The sprite alone hides the pixel whatever the pair is. In the multicolour case this is
        // part of reach already.
        if (!sprite.multicolor) cost = std::min(cost, whole);
        costs[k] = cost;
    }
}

// The cells a sprite's box reaches into, a byte each.
std::vector<std::uint8_t> touched_cells(const KoalaSolveContext& context, std::span<const PlacedSprite> sprites) {
    const std::size_t across = context.geometry.w / 8, down = context.geometry.h / 8;
    std::vector<std::uint8_t> out(across * down, 0);
    for (const PlacedSprite& s : sprites) {
        const auto x = static_cast<std::size_t>(s.x), y = static_cast<std::size_t>(s.y);
        // The last row is the one holding the box's last line, so both loops include their upper
        // end. Across, a 24-wide sprite at x = 4 ends at pixel 27 and touches columns 0 to 3. The
        // second test cuts off what hangs over the canvas.
        for (std::size_t r = y / 8; r <= (y + SPRITE_H - 1) / 8 && r < down; ++r)
            for (std::size_t c = x / 8; c <= (x + SPRITE_W - 1) / 8 && c < across; ++c) out[r * across + c] = 1;
    }
    return out;
}

}  // namespace

std::span<const float> wide_pixel_costs(std::span<const float> costs, std::size_t wide_w, std::size_t u, std::size_t v) {
    const std::size_t cell = v / KOALA_CELL_H * (wide_w / KOALA_CELL_W) + u / KOALA_CELL_W;
    const std::size_t within = v % KOALA_CELL_H * KOALA_CELL_W + u % KOALA_CELL_W;
    // Costs are stored cell by cell, not line by line. With wide_w = 160, wide pixel (5, 9) is
    // pixel 5 of cell 41, so its costs start at (41 * 32 + 5) * 136 = 179112.
    const std::size_t at = (cell * KOALA_CELL_PIXELS + within) * PAIRS;
    // subspan doesn't check its range, so this has to come first.
    ensure(u < wide_w && at + PAIRS <= costs.size(), "the Koala solver: a wide pixel without pair costs");
    return costs.subspan(at, PAIRS);
}

std::pair<std::vector<std::uint8_t>, std::vector<float>> measure_split_pixels(std::span<const Lab> lab, std::size_t w,
                                                                              std::size_t h) {
    ensure(lab.size() == w * h, "measure_split_pixels: a picture of another size");
    const std::size_t wide_w = w / 2;
    // Bytes, not vector<bool>, whose neighbouring elements share storage that threads could not
    // write at the same time.
    std::vector<std::uint8_t> flags(wide_w * h);
    std::vector<float> errors(wide_w * h);
    parallel_for(h, [&](std::size_t v) {
        for (std::size_t u = 0; u < wide_w; ++u) {
            const float d = squared_distance(lab[v * w + 2 * u], lab[v * w + 2 * u + 1]);
            // Marks the pixels whose halves lie more than 20 apart. Halves 30 apart give d = 900:
            // the pixel is marked and its error is 225.
            flags[v * wide_w + u] = std::sqrt(d) > 20.0f;
            errors[v * wide_w + u] = d / 4.0f;
        }
    });
    return {std::move(flags), std::move(errors)};
}

WidePixelGains sprite_gains_at(const KoalaSolveContext& context, std::span<const ColorMask> masks, std::size_t wide) {
    const std::size_t wide_w = context.geometry.w / 2;
    ensure(wide_w > 0 && wide < wide_w * context.geometry.h, "sprite_gains_at: a wide pixel off the canvas");
    const std::size_t u = wide % wide_w, v = wide / wide_w, cell = cell_of(context, u, v);
    ensure(cell < masks.size(), "sprite_gains_at: a wide pixel without a cell mask");
    const std::vector<std::uint8_t> cell_colors = colors_of(masks[cell]);
    const std::span<const float> costs = wide_pixel_costs(context.pair_costs, context.geometry.w / 2, u, v);
    const auto P = [&](std::uint8_t a, std::uint8_t b) { return costs[ColorPairTable::index(a, b)]; };

    // What each colour reaches mixed with one of the cell's, and the best the cell does alone.
    std::array<float, 16> with{};
    with.fill(INF);
    float alone = INF;
    for (std::uint8_t j = 0; j < 16; ++j)
        for (const std::uint8_t m : cell_colors) with[j] = std::min(with[j], P(j, m));
    // The minimum over the cell's own colours covers each of their pairs and each of them alone.
    for (const std::uint8_t m : cell_colors) alone = std::min(alone, with[m]);

    WidePixelGains out;
    const std::uint8_t a = context.shared[0], c = context.shared[1];
    // What a multicolour sprite reaches before its own colour counts: the shared colours alone,
    // together or mixed with a cell colour.
    const float shared_best = std::min({alone, with[a], with[c], P(a, c), P(a, a), P(c, c)});
    for (std::uint8_t j = 0; j < 16; ++j) {
        // Roots turn squared costs into distances, and the factor 2 counts both canvas pixels,
        // which puts the value on the scale of the split case below. If the cell alone costs 16
        // and colour j brings 4, the gain is 2 * (4 - 2) = 4.
        out.hires[j] = 2.0f * (std::sqrt(alone) - std::sqrt(std::min({alone, with[j], P(j, j)})));
        const float best = std::min({shared_best, with[j], P(j, j), P(a, j), P(c, j)});
        out.multicolor[j] = 2.0f * (std::sqrt(alone) - std::sqrt(best));
    }
    // Replaces the hires gains alone: a multicolour sprite pixel is as wide as the bitmap's and
    // can't separate the halves.
    if (context.split[wide] != 0) {
        // A hires sprite splits the wide pixel: its own colour on one half, a cell colour on the other.
        const auto [left, right] = halves(context, u, v);
        float before = FAR;
        // Without a sprite one cell colour has to serve both halves.
        for (const std::uint8_t m : cell_colors) before = std::min(before, left[m] + right[m]);
        for (std::uint8_t j = 0; j < 16; ++j) {
            float after = FAR;
            for (const std::uint8_t m : cell_colors)
                after = std::min(after, std::min(left[m], left[j]) + std::min(right[m], right[j]));
            // An empty cell has nothing to improve on, and the start value would otherwise pass
            // for a real distance.
            out.hires[j] = cell_colors.empty() ? 0.0f : before - after;
        }
    }
    for (std::size_t j = 0; j < 16; ++j) {
        // Also turns the NaN of infinity minus infinity into 0 where no pair is allowed.
        out.hires[j] = clamped(out.hires[j]);
        out.multicolor[j] = clamped(out.multicolor[j]);
    }
    return out;
}

SpriteGainMaps compute_sprite_gain_maps(const KoalaSolveContext& context, std::span<const ColorMask> masks) {
    const std::size_t n = context.geometry.w / 2 * context.geometry.h;
    SpriteGainMaps out{std::vector<float>(16 * n), std::vector<float>(16 * n)};
    // Wide pixel i writes the floats 16i to 16i + 15 of both maps, so the ranges never overlap.
    parallel_for_ranges(n, 512, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const WidePixelGains g = sprite_gains_at(context, masks, i);
            std::ranges::copy(g.hires, out.hires.begin() + static_cast<std::ptrdiff_t>(16 * i));
            std::ranges::copy(g.multicolor, out.multicolor.begin() + static_cast<std::ptrdiff_t>(16 * i));
        }
    });
    return out;
}

ColorMask resolve_cell_under_sprites(const KoalaSolveContext& context, std::span<const ColorMask> start,
                                     std::span<const std::uint8_t> touched,
                                     std::span<const std::optional<SpriteOwner>> owners,
                                     std::span<const PlacedSprite> sprites, std::span<const std::uint8_t> free,
                                     std::size_t cell) {
    const std::size_t across = context.geometry.w / 8, wide_w = context.geometry.w / 2;
    ensure(cell < start.size() && cell < touched.size(), "resolve_cell_under_sprites: a cell off the canvas");
    const std::size_t column = cell % across, row = cell / across;
    // Border cells and cells no sprite box reaches keep their start colours, which also saves
    // solving them.
    if (!cell_in_window(column, row, context.geometry) || touched[cell] == 0) return start[cell];

    // A private copy, because the costs are lowered below while the context's are read again by
    // other cells and by the next pass.
    std::vector<float> costs(KOALA_CELL_PIXELS * PAIRS);
    for (std::size_t p = 0; p < KOALA_CELL_PIXELS; ++p) {
        const std::size_t u = column * KOALA_CELL_W + p % KOALA_CELL_W, v = row * KOALA_CELL_H + p / KOALA_CELL_W;
        const std::span<float> to(costs.data() + p * PAIRS, PAIRS);
        std::ranges::copy(wide_pixel_costs(context.pair_costs, context.geometry.w / 2, u, v), to.begin());
        const std::optional<SpriteOwner>& owner = owners[v * wide_w + u];
        // A box can touch a cell without covering each of its pixels; the uncovered ones keep
        // their full costs.
        if (!sprite_on(owner)) continue;
        ensure(owner->sprite < sprites.size(), "resolve_cell_under_sprites: an owner naming no sprite");
        lower_under_sprite(context, sprites[owner->sprite], u, v, to);
    }
    return pick_shared_colors(costs, context.fixed, free, context.free_count).mask;
}

KoalaCellsSolution solve_koala_cells_with_sprites(const KoalaSolveContext& context, std::vector<PlacedSprite>& sprites) {
    const CanvasGeometry& canvas = context.geometry;
    const std::size_t w = canvas.w, h = canvas.h, wide_w = w / 2;
    ensure(context.wide_target.w == wide_w && context.wide_target.h == h,
           "solve_koala_cells_with_sprites: a wide target of another size than the canvas");
    ensure(context.start_masks.size() == w / 8 * (h / 8), "solve_koala_cells_with_sprites: start masks of another size");

    const std::vector<CoverageMask> coverage = blend_sprite_edges(sprites, context.options.blend, canvas);
    // Owners and touched cells are worked out once, so both passes rely on the sprites keeping
    // their order and places while their colours change.
    const std::vector<std::optional<SpriteOwner>> owners = map_sprite_owners(sprites, coverage, w, h);
    const std::vector<std::uint8_t> touched = touched_cells(context, sprites);
    ColorMask free_mask = context.allowed;
    // The fixed colours are in every cell already; leaving them among the free ones would let them
    // use up a free place.
    for (const std::uint8_t f : context.fixed) free_mask = static_cast<ColorMask>(free_mask & ~bit(f));
    const std::vector<std::uint8_t> free = colors_of(free_mask);

    std::vector<ColorMask> masks(context.start_masks.size());
    // Cells and sprite colours depend on each other, so they take turns: the second pass solves
    // the cells under the colours the first one chose. Each pass starts from the same start masks,
    // so nothing but the sprites' colours carries over.
    for (std::size_t pass = 0; pass < 2; ++pass) {
        parallel_for(masks.size(), [&](std::size_t c) {
            masks[c] = resolve_cell_under_sprites(context, context.start_masks, touched, owners, sprites, free, c);
        });
        // The gains must come from the masks just solved, as a colour the cell now holds saves
        // nothing as a sprite.
        const SpriteGainMaps gains = compute_sprite_gain_maps(context, masks);
        choose_sprite_colors(context.options.pins, sprites, gains, context.allowed, context.shared, wide_w);
    }

    // Built after the passes, when the sprites' own colours are final.
    std::vector<ColorMask> pixel_masks(wide_w * h);
    parallel_for(h, [&](std::size_t v) {
        for (std::size_t u = 0; u < wide_w; ++u) {
            ColorMask m = masks[cell_of(context, u, v)];
            const std::optional<SpriteOwner>& owner = owners[v * wide_w + u];
            // A covered pixel can show the cell's colours and its sprite's: a cell of 0, 2, 5 and
            // 6 under a sprite of colour 7 gives the dither five colours. Sprite colours that
            // aren't allowed are left out.
            if (sprite_on(owner))
                for (const std::uint8_t f : sprite_colors_of(sprites.at(owner->sprite), context.shared))
                    if (context.allowed >> f & 1u) m = static_cast<ColorMask>(m | bit(f));
            pixel_masks[v * wide_w + u] = m;
        }
    });
    const OptionalEdges edges = edges_of(context.edges);
    const std::vector<std::uint8_t> wide = dither_picture(context.wide_target, context.palette, context.dither,
                                                          std::span<const ColorMask>(pixel_masks), edges, 2, 1);
    // The masks move into the result, so the code below reads them from there.
    KoalaCellsSolution out{IndexImage(w, h, 0), std::move(masks)};
    for (std::size_t v = 0; v < h; ++v)
        for (std::size_t u = 0; u < wide_w; ++u)
            out.pixels.data[v * w + 2 * u] = out.pixels.data[v * w + 2 * u + 1] = wide[v * wide_w + u];

    // A hires sprite's pixel is half a wide pixel: where the target's halves differ, the sprite's
    // own colour can take one half and a cell colour the other.
    for (const PlacedSprite& s : sprites) {
        if (s.multicolor) continue;
        for (std::size_t v = static_cast<std::size_t>(s.y); v < static_cast<std::size_t>(s.y) + SPRITE_H; ++v)
            for (std::size_t u = static_cast<std::size_t>(s.x) / 2; u < static_cast<std::size_t>(s.x) / 2 + 12; ++u) {
                // Where the halves are close to each other the dithered colour stays on both.
                if (context.split[v * wide_w + u] == 0) continue;
                const auto [left, right] = halves(context, u, v);
                std::uint8_t& l = out.pixels.data[v * w + 2 * u];
                std::uint8_t& r = out.pixels.data[v * w + 2 * u + 1];
                const std::uint8_t o = s.own;
                std::optional<std::uint8_t> best;
                float least = 0;
                for (const std::uint8_t k : colors_of(out.masks[cell_of(context, u, v)])) {
                    // Each half takes the nearer of the cell colour and the sprite's. With left
                    // distances of 3 to k and 20 to o, and right ones of 25 and 4, the cost is 3 +
                    // 4 = 7.
                    const float cost = std::min(left[k], left[o]) + std::min(right[k], right[o]);
                    if (!best || cost < least) best = k, least = cost;
                }
                // The dithered pixel is replaced only for a strictly smaller distance. The test
                // reads l and r, so it has to come before they are written.
                if (!best || !(least < left[l] + right[r])) continue;
                // When both are equally near, the cell's colour is taken.
                l = left[o] < left[*best] ? o : *best;
                r = right[o] < right[*best] ? o : *best;
            }
    }
    return out;
}

}  // namespace kelvorin::core

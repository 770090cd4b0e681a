/*
 * Splits a finished 16-colour canvas picture into a bitmap layer and one code list per placed
 * sprite, then recombines both to tell which pixels the hardware layers can't reproduce. Both
 * splitters validate their input first, mark which pixels the sprites can show, settle each 8 x 8
 * cell's colours from the pixels left over, and only then derive bits, codes and the shown
 * picture. The multicolour splitter gives the sprites every pixel they match and fits the bitmap
 * to the rest. The hires one compares costs pixel by pixel, with the bitmap foreground in front of
 * the sprites and its background behind them. Sprite code lists come out in the order the sprites
 * were passed in.
 */
#include "core/koalaspr/layers.hpp"

#include "core/error.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <limits>

namespace kelvorin::core {
namespace {

constexpr std::size_t BOX_W = SPRITE_W, BOX_H = SPRITE_H;

// Guards the unchecked indexing in both splitters: pixel values index 16-entry counts and palette
// rows, and sprite boxes are turned into canvas offsets with no further test.
void check_inputs(const IndexImage& picture, std::span<const PlacedSprite> sprites, SharedColors shared,
                  const CanvasGeometry& canvas) {
    ensure(picture.w == canvas.w && picture.h == canvas.h, "the layer split: a picture of another size than its canvas");
    ensure(canvas.w % 8 == 0 && canvas.h % 8 == 0, "the layer split: a canvas not of whole cells");
    ensure(std::ranges::all_of(picture.data, [](std::uint8_t c) { return c < 16; }),
           "the layer split: a pixel outside the 16 colours");
    ensure(shared[0] < 16 && shared[1] < 16, "the layer split: a shared sprite colour outside the 16");
    for (const PlacedSprite& s : sprites) {
        // The sign tests must come before the casts, since a negative position would wrap to a
        // huge size_t. An even x makes a sprite's double-width pixels coincide with the canvas
        // pairs (0,1), (2,3) and so on, which both splitters rely on.
        ensure(s.x >= 0 && s.y >= 0 && static_cast<std::size_t>(s.x) + BOX_W <= canvas.w &&
                   static_cast<std::size_t>(s.y) + BOX_H <= canvas.h && s.x % 2 == 0,
               "the layer split: a sprite box outside the canvas");
        ensure(s.own < 16, "the layer split: a sprite colour outside the 16");
    }
}

// Inside the window for the canvas pixel (x, y).
bool in_window(std::size_t x, std::size_t y, const CanvasGeometry& c) {
    return x >= c.bitmap_x && x < c.bitmap_x + 320 && y >= c.bitmap_y && y < c.bitmap_y + 200;
}

// The first of equally near colours in `kept` to `colour`.
std::uint8_t nearest_of(std::span<const std::uint8_t> kept, std::uint8_t colour, const LabPalette& palette) {
    // The list must hold at least one colour. The strict comparison below keeps the earlier entry
    // on a tie, so the order of the list decides between equal distances.
    std::uint8_t best = kept.front();
    float best_d = squared_distance(palette[colour], palette[best]);
    for (const std::uint8_t k : kept.subspan(1)) {
        const float d = squared_distance(palette[colour], palette[k]);
        if (d < best_d) best = k, best_d = d;
    }
    return best;
}

}  // namespace

// Returns all 16 colours, the most frequent first, including those with a count of zero, so
// callers must cut the list themselves. The sort is stable over an ascending start, so ties go to
// the lower index: counts of 5 for colours 1 and 2 and none elsewhere give 1, 2, 0, 3, 4 and
// onwards.
std::array<std::uint8_t, 16> colors_by_count(const std::array<std::uint32_t, 16>& counts) {
    std::array<std::uint8_t, 16> order{};
    for (std::uint8_t i = 0; i < 16; ++i) order[i] = i;
    std::ranges::stable_sort(order, [&](std::uint8_t a, std::uint8_t b) { return counts[a] > counts[b]; });
    return order;
}

// Tests only the cell's top left pixel, which speaks for the whole cell when bitmap_x and bitmap_y
// are multiples of 8.
bool cell_in_window(std::size_t c, std::size_t r, const CanvasGeometry& canvas) { return in_window(8 * c, 8 * r, canvas); }

// Gives the foreground and background a hires bitmap offers at a pixel, as {foreground,
// background}. In the side borders beside the window both are the background of the last cell in
// the row; everywhere else outside the window they are colour 0. Canvases no wider than 320 skip
// the side border case.
std::pair<std::uint8_t, std::uint8_t> bitmap_colors_at(
    std::size_t x, std::size_t y, const CanvasGeometry& canvas,
    std::span<const std::pair<std::uint8_t, std::uint8_t>> cell_colors) {
    const std::size_t across = canvas.w / 8;
    const auto cell = [&](std::size_t cx, std::size_t cy) {
        const std::size_t i = cy / 8 * across + cx / 8;
        ensure(i < cell_colors.size(), "bitmap_colors_at: a cell outside the canvas");
        return cell_colors[i];
    };
    if (in_window(x, y, canvas)) return cell(x, y);
    if (canvas.w > 320) {
        const std::size_t last = canvas.bitmap_x + 312;  // the window's last cell's first column
        const std::size_t top = canvas.bitmap_y, bottom = canvas.bitmap_y + 200;
        if (x >= canvas.bitmap_x + 320 && y >= top && y < bottom) {
            const std::uint8_t b = cell(last, y).second;
            return {b, b};
        }
        if (x < canvas.bitmap_x && y > top && y <= bottom) {
            const std::uint8_t b = cell(last, y - 1).second;
            return {b, b};
        }
    }
    return {0, 0};
}

// Works on wide pixels, each a pair of canvas pixels. Pixels hidden completely by a sprite are
// taken out of the cell colour count, which leaves the cell's few colours to the pixels the bitmap
// has to show.
SpriteLayers split_koala_sprite_layers(const IndexImage& picture, std::span<const PlacedSprite> sprites,
                                       SharedColors shared, std::uint8_t background, OptionalColor reserve,
                                       const LabPalette& palette, const CanvasGeometry& canvas) {
    check_inputs(picture, sprites, shared, canvas);
    ensure(background < 16 && (!reserve || *reserve < 16), "the Koala split: a colour outside the 16");
    const std::size_t w = canvas.w, h = canvas.h, ww = w / 2;
    const auto& px = picture.data;

    // wide holds the bitmap colour of each pair, starting from its left canvas pixel. covered
    // marks canvas pixels a sprite shows, and free marks pairs a sprite hides entirely, where the
    // bitmap may hold anything.
    std::vector<std::uint8_t> wide(ww * h), free(ww * h, 0), covered(w * h, 0);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t k = 0; k < ww; ++k) wide[y * ww + k] = px[y * w + 2 * k];

    for (const PlacedSprite& s : sprites)
        for (std::size_t l = 0; l < BOX_H; ++l) {
            const std::size_t y = static_cast<std::size_t>(s.y) + l;
            for (std::size_t k = 0; k < 12; ++k) {
                const std::size_t left = y * w + static_cast<std::size_t>(s.x) + 2 * k, right = left + 1;
                const std::size_t at = y * ww + (static_cast<std::size_t>(s.x) + 2 * k) / 2;
                if (s.multicolor) {
                    const std::uint8_t c = px[left];
                    // A multicolour sprite pixel spans both halves with one colour, so the pair
                    // must be uniform and match one of the three sprite colours; otherwise the
                    // sprite stays transparent there.
                    const bool cover = c == px[right] && (c == shared[0] || c == shared[1] || c == s.own);
                    covered[left] = covered[right] = cover;
                    free[at] = cover;
                    if (!cover) wide[at] = px[left];
                } else {
                    covered[left] = px[left] == s.own;
                    covered[right] = px[right] == s.own;
                    // A hires sprite can cover one half alone, and the bitmap then takes the
                    // colour of the other half. With own colour 7, the pair (7, 2) leaves 2 to the
                    // bitmap and both halves come out right; the pair (3, 2) has no covered half,
                    // so the bitmap takes 3 and the right half ends up in unshown.
                    free[at] = covered[left] && covered[right];
                    if (!free[at]) wide[at] = covered[left] ? px[right] : px[left];
                }
            }
        }

    // Each 4 x 8 cell keeps at most the colours its screen and colour RAM bytes can give.
    const std::size_t across = w / 8, down = h / 8;
    // Each task writes only the wide pixels of its own row of cells, so the rows can run in
    // parallel without locking.
    parallel_for(down, [&](std::size_t r) {
        for (std::size_t c = 0; c < across; ++c) {
            const bool inside = cell_in_window(c, r, canvas);
            std::vector<std::uint8_t> free_colors{background};
            if (inside && reserve && *reserve != background) free_colors.push_back(*reserve);
            std::ranges::sort(free_colors);
            // Counts the colours a cell may choose beyond the fixed ones. Outside the window there
            // are none, so every pixel there that no sprite hides falls to the background.
            const std::size_t limit = !inside ? 0 : reserve ? 2 : 3;
            std::array<std::uint32_t, 16> counts{};
            for (std::size_t y = 8 * r; y < 8 * r + 8; ++y)
                for (std::size_t k = 4 * c; k < 4 * c + 4; ++k)
                    if (!free[y * ww + k]) ++counts[wide[y * ww + k]];
            // Fixed colours are available anyway and must not use up the limit. With background 0,
            // no reserve and counts of 20, 5, 4, 2 and 1 for colours 0, 2, 6, 7 and 1, four
            // colours remain against a limit of 3, so 2, 6 and 7 are kept and the single pixel of
            // colour 1 moves to its nearest among those and 0.
            for (const std::uint8_t f : free_colors) counts[f] = 0;
            const auto present = static_cast<std::size_t>(std::ranges::count_if(counts, [](std::uint32_t n) { return n > 0; }));
            if (present <= limit) continue;
            const std::array<std::uint8_t, 16> order = colors_by_count(counts);
            // More colours are present than the limit here, so the entries taken all have a count
            // above zero. They stand before the fixed colours, which lets the more frequent ones
            // win ties in nearest_of.
            std::vector<std::uint8_t> kept(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(limit));
            kept.insert(kept.end(), free_colors.begin(), free_colors.end());
            for (std::size_t y = 8 * r; y < 8 * r + 8; ++y)
                for (std::size_t k = 4 * c; k < 4 * c + 4; ++k) {
                    std::uint8_t& v = wide[y * ww + k];
                    if (free[y * ww + k] || std::ranges::find(kept, v) != kept.end()) continue;
                    v = nearest_of(kept, v, palette);
                }
        }
    });
    // Hidden pairs take the background, which is available in every cell and so costs no colour
    // slot.
    for (std::size_t i = 0; i < wide.size(); ++i)
        if (free[i]) wide[i] = background;

    SpriteLayers out;
    out.shown = IndexImage(w, h, 0);
    out.bitmap = IndexImage(w, h, 0);
    out.unshown.assign(w * h, 0);
    parallel_for(h, [&](std::size_t y) {
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t i = y * w + x;
            out.bitmap.data[i] = wide[y * ww + x / 2];
            // Covered pixels match the picture exactly by construction, so only pixels left to the
            // bitmap can be flagged as unshown.
            out.shown.data[i] = covered[i] ? px[i] : out.bitmap.data[i];
            out.unshown[i] = out.shown.data[i] != px[i];
        }
    });
    for (const PlacedSprite& s : sprites) {
        std::vector<std::uint8_t> codes;
        codes.reserve(s.multicolor ? 252 : 504);
        for (std::size_t l = 0; l < BOX_H; ++l) {
            const std::size_t row = (static_cast<std::size_t>(s.y) + l) * w + static_cast<std::size_t>(s.x);
            // Codes are 0 for transparent, 1 and 3 for the two shared colours and 2 for the
            // sprite's own. Looking at the left half is enough, because multicolour coverage is
            // set for both halves together and only on uniform pairs.
            if (s.multicolor) {
                for (std::size_t k = 0; k < 12; ++k) {
                    const std::size_t i = row + 2 * k;
                    // $D025 is asked first, so a colour both shared colours hold codes as 1.
                    codes.push_back(!covered[i] ? 0 : px[i] == shared[0] ? 1 : px[i] == shared[1] ? 3 : 2);
                }
            } else {
                for (std::size_t k = 0; k < BOX_W; ++k) codes.push_back(covered[row + k]);
            }
        }
        out.sprite_pixels.push_back(std::move(codes));
    }
    // The move empties wide, so it has to follow the loop that builds shown and bitmap from it.
    out.bitmap_data = KoalaLayer{std::move(wide)};
    return out;
}

// Chooses two colours per cell first, then decides each pixel between foreground, sprite and
// background by cost. A pixel whose exact colour is within reach gets it ahead of any
// approximation, since that costs -1.
SpriteLayers split_hires_sprite_layers(const IndexImage& picture, std::span<const PlacedSprite> sprites,
                                       SharedColors shared, const ColorCosts& costs, const CanvasGeometry& canvas) {
    check_inputs(picture, sprites, shared, canvas);
    const std::size_t w = canvas.w, h = canvas.h, n = w * h;
    const auto& px = picture.data;
    constexpr float INF = std::numeric_limits<float>::infinity();

    // What colour k costs at pixel i; its own colour is -1, strictly better than any other.
    PaletteDistances table{};
    const PerPixelCosts* per_pixel = std::get_if<PerPixelCosts>(&costs);
    if (per_pixel)
        ensure(per_pixel->costs.size() == 16 * n, "the hires split: per-pixel costs of another size than the canvas");
    else
        table = palette_distances(std::get<PaletteCosts>(costs).palette);
    const auto cost = [&](std::size_t i, std::uint8_t k) -> float {
        if (k == px[i]) return -1.0f;
        return per_pixel ? per_pixel->costs[16 * i + k] : table[k][px[i]];
    };

    // match marks pixels whose exact colour the sprite over them has, and mc_box those lying in a
    // multicolour sprite's box, where pairs share one code.
    std::vector<std::uint8_t> match(n, 0), mc_box(n, 0);
    for (const PlacedSprite& s : sprites)
        for (std::size_t l = 0; l < BOX_H; ++l)
            for (std::size_t k = 0; k < BOX_W; ++k) {
                const std::size_t i = (static_cast<std::size_t>(s.y) + l) * w + static_cast<std::size_t>(s.x) + k;
                const std::uint8_t c = px[i];
                match[i] = s.multicolor ? (c == shared[0] || c == shared[1] || c == s.own) : c == s.own;
                if (s.multicolor) mc_box[i] = 1;
            }

    const std::size_t across = w / 8, down = h / 8;
    // Border pixels no sprite shows count for the cell whose background they show.
    std::vector<std::array<std::uint32_t, 16>> border(across * down);
    const bool wide_canvas = w > 320;
    const std::size_t last_column = canvas.bitmap_x / 8 + 39;
    if (wide_canvas)
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                if (in_window(x, y, canvas) || match[y * w + x]) continue;
                // Uses the same line rule as bitmap_colors_at, including the one-line lag on the
                // left. The two must stay in step, or border pixels would be counted for a cell
                // whose background they don't show.
                std::size_t line = 0;
                if (x >= canvas.bitmap_x + 320 && y >= canvas.bitmap_y && y < canvas.bitmap_y + 200) line = y;
                else if (x < canvas.bitmap_x && y > canvas.bitmap_y && y <= canvas.bitmap_y + 200) line = y - 1;
                else continue;
                ++border[line / 8 * across + last_column][px[y * w + x]];
            }

    std::vector<std::pair<std::uint8_t, std::uint8_t>> cell_colors(across * down, {0, 0});
    parallel_for(down, [&](std::size_t r) {
        for (std::size_t c = 0; c < across; ++c) {
            if (!cell_in_window(c, r, canvas)) continue;
            const std::size_t ci = r * across + c;
            // spare counts the pixels the bitmap must show, starting from the border pixels that
            // depend on this cell; full counts every pixel and serves only as a last resort.
            std::array<std::uint32_t, 16> full{}, spare = border[ci];
            std::array<float, 16> weight{};
            for (std::size_t y = 8 * r; y < 8 * r + 8; ++y)
                for (std::size_t x = 8 * c; x < 8 * c + 8; ++x) {
                    const std::size_t i = y * w + x;
                    ++full[px[i]];
                    if (!match[i]) ++spare[px[i]];
                    // A wide sprite pixel covers both halves of a pair: a half it can't show is the
                    // bitmap foreground's to show.
                    if ((x - 8 * c) % 2 == 0 && mc_box[i]) {
                        // The pair never leaves the cell, as x is even within it. If both colours
                        // match but differ, the sprite can show either, so each gets 0.5 towards
                        // the foreground; if just one half matches, the other half's colour gets
                        // 1.
                        const std::size_t j = i + 1;
                        if (match[i] && match[j] && px[i] != px[j]) {
                            weight[px[i]] += 0.5f;
                            weight[px[j]] += 0.5f;
                        } else if (match[i] != match[j]) {
                            weight[match[i] ? px[j] : px[i]] += 1.0f;
                        }
                    }
                }
            std::vector<std::uint8_t> candidates;
            for (const std::uint8_t k : colors_by_count(spare))
                if (spare[k] > 0) candidates.push_back(k);
            // Colours needed by unmatched pixels have first claim on the two slots. Weights fill
            // what is left, and colours with no weight are not added, so a cell can end with fewer
            // than two.
            if (candidates.size() < 2) {
                std::array<std::uint8_t, 16> by_weight{};
                for (std::uint8_t k = 0; k < 16; ++k) by_weight[k] = k;
                std::ranges::stable_sort(by_weight, [&](std::uint8_t a, std::uint8_t b) { return weight[a] > weight[b]; });
                for (const std::uint8_t k : by_weight) {
                    if (candidates.size() >= 2 || weight[k] <= 0) break;
                    if (std::ranges::find(candidates, k) == candidates.end()) candidates.push_back(k);
                }
            }
            // Reached when sprites match every pixel and no pair is in conflict; the cell then
            // takes its most common colour.
            if (candidates.empty()) candidates.push_back(colors_by_count(full)[0]);
            if (candidates.size() == 1) {
                cell_colors[ci] = {candidates[0], candidates[0]};
                continue;
            }
            const std::uint8_t a = candidates[0], b = candidates[1];
            const auto by_weight = [&]() -> std::pair<std::uint8_t, std::uint8_t> {
                // The heavier colour becomes the foreground, since that can show through pixel by
                // pixel in front of a sprite. On a tie the first candidate stays in front.
                return weight[b] > weight[a] ? std::pair{b, a} : std::pair{a, b};
            };
            // The last column's background also fills the side borders, so both assignments are
            // scored by the border pixels the background gets right plus the weight of the
            // foreground. With 6 border pixels of a, 2 of b and no weights, s1 is 2 and s2 is 6,
            // so a becomes the background.
            if (wide_canvas && c == last_column) {
                const float s1 = static_cast<float>(border[ci][b]) + weight[a];
                const float s2 = static_cast<float>(border[ci][a]) + weight[b];
                cell_colors[ci] = s1 > s2 ? std::pair{a, b} : s2 > s1 ? std::pair{b, a} : by_weight();
            } else {
                cell_colors[ci] = by_weight();
            }
        }
    });

    // The value 16 lies outside the palette and means that no sprite colour is set at the pixel.
    std::vector<std::uint8_t> bits(n, 0), sprite_color(n, 16);
    std::vector<float> fg_cost(n), bg_cost(n);
    std::vector<std::uint8_t> fg(n), bg(n);
    parallel_for(h, [&](std::size_t y) {
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t i = y * w + x;
            const auto [f, b] = bitmap_colors_at(x, y, canvas, cell_colors);
            fg[i] = f;
            bg[i] = b;
            bg_cost[i] = cost(i, b);
            // There is no foreground outside the window; the infinite cost keeps its bit at 0
            // against any finite background cost. Inside it, the foreground wins ties with the
            // background.
            fg_cost[i] = in_window(x, y, canvas) ? cost(i, f) : INF;
            bits[i] = fg_cost[i] <= bg_cost[i];
        }
    });

    SpriteLayers out;
    for (const PlacedSprite& s : sprites) {
        std::vector<std::uint8_t> codes;
        codes.reserve(s.multicolor ? 252 : 504);
        for (std::size_t l = 0; l < BOX_H; ++l) {
            const std::size_t row = (static_cast<std::size_t>(s.y) + l) * w + static_cast<std::size_t>(s.x);
            if (s.multicolor) {
                for (std::size_t k = 0; k < 12; ++k) {
                    const std::size_t left = row + 2 * k, right = left + 1;
                    // Transparent comes first and shows the cell background. Both halves share it,
                    // because the pair starts on an even column and so lies in one cell.
                    const std::array<std::uint8_t, 4> colour{bg[left], shared[0], shared[1], s.own};
                    constexpr std::array<std::uint8_t, 4> code{0, 1, 3, 2};
                    std::size_t best = 0;
                    float best_cost = INF;
                    for (std::size_t t = 0; t < 4; ++t) {
                        // Each half may use the foreground instead of the code's colour, so the
                        // cheaper of the two counts. For the pair (1, 2) with shared[0] at 1 and
                        // foreground 2, code 1 scores -1 - 1 = -2: the sprite shows the left half
                        // and the foreground the right. The strict comparison lets the earlier
                        // entry win ties, so transparent is preferred.
                        const float v = std::min(fg_cost[left], cost(left, colour[t])) +
                                        std::min(fg_cost[right], cost(right, colour[t]));
                        if (t == 0 || v < best_cost) best = t, best_cost = v;
                    }
                    for (const std::size_t i : {left, right}) {
                        // The bits set earlier weighed the foreground against the background
                        // alone; they are decided again against the colour now lying behind the
                        // foreground.
                        bits[i] = fg_cost[i] <= cost(i, colour[best]);
                        if (code[best] != 0) sprite_color[i] = colour[best];
                    }
                    codes.push_back(code[best]);
                }
            } else {
                for (std::size_t k = 0; k < BOX_W; ++k) {
                    const std::size_t i = row + k;
                    const float own = cost(i, s.own);
                    // The sprite wins a tie with the background but must beat the foreground
                    // outright. Its bit is then cleared, since a set bit would put the foreground
                    // in front of it.
                    const bool set = own <= bg_cost[i] && own < fg_cost[i];
                    if (set) {
                        bits[i] = 0;
                        sprite_color[i] = s.own;
                    } else {
                        bits[i] = fg_cost[i] <= own && fg_cost[i] <= bg_cost[i];
                    }
                    codes.push_back(set);
                }
            }
        }
        out.sprite_pixels.push_back(std::move(codes));
    }

    out.shown = IndexImage(w, h, 0);
    out.bitmap = IndexImage(w, h, 0);
    out.unshown.assign(n, 0);
    parallel_for(h, [&](std::size_t y) {
        for (std::size_t i = y * w; i < y * w + w; ++i) {
            out.bitmap.data[i] = bits[i] ? fg[i] : bg[i];
            // Follows the display priority: foreground, then sprite, then background. The order
            // matters because sprite_color is also set on halves of a multicolour pair where the
            // foreground covers the sprite.
            out.shown.data[i] = bits[i] ? fg[i] : sprite_color[i] < 16 ? sprite_color[i] : bg[i];
            out.unshown[i] = out.shown.data[i] != px[i];
        }
    });
    // Both vectors are moved out, so this has to come after the last loop that reads bits.
    out.bitmap_data = HiresLayer{std::move(bits), std::move(cell_colors)};
    return out;
}

}  // namespace kelvorin::core

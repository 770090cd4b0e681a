#include "core/cells/texture.hpp"

#include "core/dither/linear_light.hpp"
#include "core/error.hpp"
#include "core/optimize/seen_check.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

namespace kelvorin::core {
namespace {

constexpr float NEAR_L = 3;            // a pixel this near the flat colour's L* asks for no other
constexpr float SIDE_L = 0.5f;         // the L* a side's pixels must lie beyond that, a cell pixel
constexpr double LEAN = 0.2;           // the least cosine between a lent colour's way and its side's
constexpr double DEVIATION = 4;        // the source's Lab standard deviation a textured cell exceeds
// The lent colours' share of the light a side lacks or has beyond the flat colour: drawn at the
// full share they look worse than the flat cell by the blurred measure (they lie far from the
// source in hue), at half it they look better.
constexpr double SHARE = 0.5;
constexpr std::uint8_t NONE = 16;

enum Side : std::size_t { LIGHTER = 0, DARKER = 1 };

// The colour lent on one side: the allowed colour beyond the flat one in lightness whose way from
// it is nearest `lean` (the sum of that side's pixels' ways from it, over `count` pixels).
std::uint8_t lent_on(Side side, const std::array<double, 3>& lean, double count, std::uint8_t flat,
                     const LabPalette& palette, ColorMask allowed) {
    const Lab& f = palette[flat];
    const double length = std::hypot(lean[0], lean[1], lean[2]);
    const double side_a = lean[1] / count + f.a, side_b = lean[2] / count + f.b;
    std::uint8_t best = NONE;
    double best_cos = LEAN;
    for (std::uint8_t c = 0; c < 16; ++c) {
        if (!(allowed >> c & 1) || c == flat) continue;
        const Lab& q = palette[c];
        const double dl = q.l - f.l, da = q.a - f.a, db = q.b - f.b;
        if (side == LIGHTER ? dl <= 0 : dl >= 0) continue;
        // No colour the refinement would call far in hue from the side's pixels.
        if (far_in_hue(Lab{f.l, static_cast<float>(side_a), static_cast<float>(side_b)}, q)) continue;
        const double cos = (dl * lean[0] + da * lean[1] + db * lean[2]) / (length * std::hypot(dl, da, db));
        if (cos > best_cos) {
            best_cos = cos;
            best = c;
        }
    }
    return best;
}

std::optional<TexturedCell> lend_to_cell(std::span<const Lab> pixels, std::size_t width, std::size_t x0,
                                         std::size_t y0, std::size_t cw, std::size_t ch, const LabPalette& palette,
                                         ColorMask allowed, ColorMask mask, std::size_t slots) {
    if (std::popcount(mask) != 1 || slots < 2) return std::nullopt;
    const auto flat = static_cast<std::uint8_t>(std::countr_zero(mask));
    const Lab& f = palette[flat];
    const auto count = static_cast<double>(cw * ch);
    double ml = 0, ma = 0, mb = 0;
    for (std::size_t y = y0; y < y0 + ch; ++y)
        for (std::size_t x = x0; x < x0 + cw; ++x) {
            const Lab& p = pixels[y * width + x];
            ml += p.l, ma += p.a, mb += p.b;
        }
    ml /= count, ma /= count, mb /= count;
    double variance = 0;
    std::array<double, 2> beyond{};               // the L* each side's pixels lie beyond the flat colour
    std::array<std::array<double, 3>, 2> lean{};  // and their ways from it, summed
    std::array<double, 2> on_side{};
    for (std::size_t y = y0; y < y0 + ch; ++y)
        for (std::size_t x = x0; x < x0 + cw; ++x) {
            const Lab& p = pixels[y * width + x];
            variance += (p.l - ml) * (p.l - ml) + (p.a - ma) * (p.a - ma) + (p.b - mb) * (p.b - mb);
            const float dl = p.l - f.l;
            if (!(std::abs(dl) > NEAR_L)) continue;
            const Side s = dl > 0 ? LIGHTER : DARKER;
            beyond[s] += std::abs(dl);
            on_side[s] += 1;
            lean[s][0] += dl;
            lean[s][1] += p.a - f.a;
            lean[s][2] += p.b - f.b;
        }
    if (!(variance / count > DEVIATION * DEVIATION)) return std::nullopt;
    std::array<std::uint8_t, 2> lent{NONE, NONE};
    for (const Side s : {LIGHTER, DARKER})
        if (beyond[s] > SIDE_L * count) lent[s] = lent_on(s, lean[s], on_side[s], flat, palette, allowed);
    TexturedCell cell{flat, mask};
    std::size_t room = slots - 1;
    const Side first = beyond[LIGHTER] >= beyond[DARKER] ? LIGHTER : DARKER;
    for (const Side s : {first, first == LIGHTER ? DARKER : LIGHTER})
        if (lent[s] != NONE && room > 0) {
            cell.mask = static_cast<ColorMask>(cell.mask | 1u << lent[s]);
            --room;
        }
    if (cell.mask == mask) return std::nullopt;
    return cell;
}

}  // namespace

bool draws_texture(const Dither& dither) {
    return (is_diffusion(dither.method) || is_ordered(dither.method)) && dither.strength > 0;
}

void lend_texture_colors(std::span<const Lab> pixels, std::size_t width, const LabPalette& palette,
                         ColorMask allowed, std::size_t slots, CellSolution& solution) {
    const std::size_t cw = solution.cell_w, ch = solution.cell_h;
    ensure(cw > 0 && ch > 0, "lend_texture_colors: a cell of no pixels");
    const std::size_t across = width / cw;
    ensure(across > 0 && solution.masks.size() % across == 0 && (solution.masks.size() / across) * ch * width <= pixels.size(),
           "lend_texture_colors: the cells don't fit the picture");
    ensure(solution.textured.empty() || solution.textured.size() == solution.masks.size(),
           "lend_texture_colors: a lent cell is missing");
    std::vector<std::optional<TexturedCell>> textured(solution.masks.size());
    parallel_for(solution.masks.size(), [&](std::size_t c) {
        // A cell lent before that still holds the colours it was lent keeps them.
        if (!solution.textured.empty() && solution.textured[c] && solution.textured[c]->mask == solution.masks[c])
            textured[c] = solution.textured[c];
        else
            textured[c] = lend_to_cell(pixels, width, c % across * cw, c / across * ch, cw, ch, palette, allowed,
                                       solution.masks[c], slots);
    });
    if (std::none_of(textured.begin(), textured.end(), [](const auto& t) { return t.has_value(); })) {
        solution.textured.clear();
        return;
    }
    for (std::size_t c = 0; c < textured.size(); ++c)
        if (textured[c]) solution.masks[c] = textured[c]->mask;
    solution.textured = std::move(textured);
}

void draw_textured_cells(const RgbImage& picture, const LabPalette& palette, const CellSolution& solution,
                         OptionalEdges edges, std::span<std::uint8_t> pixels) {
    if (solution.textured.empty()) return;
    const std::size_t w = picture.w, cw = solution.cell_w, ch = solution.cell_h;
    ensure(cw > 0 && w / cw > 0 && pixels.size() >= picture.data.size() &&
               solution.textured.size() == solution.masks.size() &&
               (solution.masks.size() / (w / cw)) * ch * w <= picture.data.size(),
           "draw_textured_cells: the cells don't fit the picture");
    ensure(!edges || edges->size() >= picture.data.size(), "draw_textured_cells: an edge entry is missing");
    const std::size_t across = w / cw;
    const LinearPalette linear = linear_palette(palette);
    parallel_for(solution.textured.size(), [&](std::size_t c) {
        const std::optional<TexturedCell>& cell = solution.textured[c];
        if (!cell || solution.masks[c] != cell->mask) return;
        const std::size_t x0 = c % across * cw, y0 = c / across * ch;
        const float flat_y = luminance(linear[cell->flat]);
        // Each pixel lies on one side of the flat colour's luminance (a tie and a NaN on the darker):
        // the lightest first on the lighter side, the darkest on the darker; ties by position.
        std::array<std::vector<std::pair<float, std::size_t>>, 2> side;
        std::array<double, 2> beyond{};
        for (std::size_t y = y0; y < y0 + ch; ++y)
            for (std::size_t x = x0; x < x0 + cw; ++x) {
                const std::size_t i = y * w + x;
                if (edges && (*edges)[i] != 0) continue;
                const float l = luminance(to_linear(picture.data[i]));
                const Side s = l > flat_y ? LIGHTER : DARKER;
                pixels[i] = cell->flat;
                side[s].emplace_back(s == LIGHTER ? -l : l, i);
                beyond[s] += l - flat_y;
            }
        for (const Side s : {LIGHTER, DARKER}) {
            std::uint8_t lent = NONE;
            for (std::uint8_t k = 0; k < 16; ++k)
                if ((cell->mask >> k & 1) && k != cell->flat && (palette[k].l > palette[cell->flat].l) == (s == LIGHTER))
                    lent = k;
            if (lent == NONE) continue;
            const double n = std::round(SHARE * beyond[s] / (luminance(linear[lent]) - flat_y));
            // Written so that a NaN count takes none.
            const std::size_t take =
                n > 0 ? static_cast<std::size_t>(std::min(n, static_cast<double>(side[s].size()))) : 0;
            std::sort(side[s].begin(), side[s].end());
            for (std::size_t k = 0; k < take; ++k) pixels[side[s][k].second] = lent;
        }
    });
}

}  // namespace kelvorin::core

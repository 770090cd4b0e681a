/*
 * Renders the picture under the colour limits of the sprites and the bitmap. Sprite 0's strip over
 * the left edge is rendered first, as a small image of 12 x 100 sprite pixels; the full rendering
 * then takes those colours as fixed and chooses the other pixels from the masks given. A rendering
 * without dither can be made as a rival, and the one with the lower score is kept. `a` is the
 * number of target pixels a sprite 0 pixel covers across, and has to be the same for the strip and
 * the renderings that use it.
 */
#include "core/flispr/render.hpp"

#include "core/dither/dispatch.hpp"
#include "core/error.hpp"
#include "core/fli/cell_costs.hpp"
#include "core/optimize/cell_solver.hpp"

namespace kelvorin::core {
namespace {

// The strip takes up 12 a target pixels on the left and must fit in the picture. The loops below
// index target, masks and strip without further checks.
void check_strip(const FlisprSolver& solver, std::size_t a, std::size_t strip_cells) {
    ensure(a > 0 && SPRITE_PIXELS_ACROSS * a <= solver.width && solver.target.w == solver.width &&
               solver.target.h == FLISPR_LINES && strip_cells == SPRITE0_PIXELS,
           "the sprite 0 strip: a target smaller than the strip, or not 1,200 strip cells");
}

// The strip cell over pixel (x, y), for x below 12 a.
std::size_t strip_cell(std::size_t x, std::size_t y, std::size_t a) { return y / 2 * SPRITE_PIXELS_ACROSS + x / a; }

}  // namespace

// Averages the target under each sprite pixel, then picks its colour from the three that sprite 0
// can show on that row pair. The result is one colour index a sprite pixel, row pair by row pair.
std::vector<std::uint8_t> render_sprite0_strip(const FlisprSolver& solver, std::uint16_t shared,
                                               const FlisprBandColors& band_colors, std::size_t a) {
    check_strip(solver, a, SPRITE0_PIXELS);
    const auto d025 = static_cast<std::uint8_t>(shared & 0xFF), d026 = static_cast<std::uint8_t>(shared >> 8);
    ensure(d025 < 16 && d026 < 16, "render_sprite0_strip: a shared colour above 15");
    const SpritePixelTables& tables = sprite_pixel_tables();
    RgbImage strip(SPRITE_PIXELS_ACROSS, FLISPR_ROW_PAIRS);
    std::vector<ColorMask> masks(SPRITE0_PIXELS);
    // Each strip pixel averages a pixels on two lines: 4 samples for a = 2.
    const auto count = static_cast<float>(2 * a);
    for (std::size_t r = 0; r < FLISPR_ROW_PAIRS; ++r) {
        const std::uint8_t band = tables.sprite0_band[r];
        ensure(band < SPRITE_BAND_COUNT, "render_sprite0_strip: a band outside the 36");
        // Changes down the picture with the band, while the shared colours stay. If two of the
        // three are equal, there is just less to choose from.
        const auto mask = static_cast<ColorMask>(color_bit(d025) | color_bit(d026) | color_bit(band_colors[band]));
        for (std::size_t i = 0; i < SPRITE_PIXELS_ACROSS; ++i) {
            Rgb sum;
            for (std::size_t y = 2 * r; y < 2 * r + 2; ++y)
                for (std::size_t x = a * i; x < a * (i + 1); ++x) {
                    const Rgb& p = solver.target.at(x, y);
                    sum.r += p.r, sum.g += p.g, sum.b += p.b;
                }
            strip.at(i, r) = {sum.r / count, sum.g / count, sum.b / count};
            masks[r * SPRITE_PIXELS_ACROSS + i] = mask;
        }
    }
    // The ditherer is given the strip pixel's real shape, a target pixels wide and two lines high.
    if (solver.dither_on)
        return dither_picture(strip, solver.palette_lab, solver.dither, OptionalMasks(masks), std::nullopt,
                              a * solver.pixel_width, 2);
    return dither_picture_unscaled(strip, solver.palette_lab, solver.dither, OptionalMasks(masks), std::nullopt);
}

// Changes the caller's masks when dithering is on: those under the strip are narrowed to the
// strip's colour. With dithering off they are left as they came.
IndexImage render_with_masks(const FlisprSolver& solver, std::span<const std::uint8_t> strip, std::size_t a,
                             std::span<ColorMask> masks) {
    check_strip(solver, a, strip.size());
    ensure(masks.size() == solver.pixel_count(), "render_with_masks: a mask a pixel");
    const RgbImage& target = solver.target;
    const std::size_t strip_width = SPRITE_PIXELS_ACROSS * a;
    if (solver.dither_on) {
        // One allowed colour forces the ditherer to reproduce the strip, so the pixels beside it
        // are dithered next to what is really shown. For a = 2, pixel (5, 7) reads strip cell 3 *
        // 12 + 2 = 38.
        for (std::size_t y = 0; y < FLISPR_LINES; ++y)
            for (std::size_t x = 0; x < strip_width; ++x)
                masks[y * target.w + x] = color_bit(strip[strip_cell(x, y, a)]);
        return IndexImage(dither_picture(target, solver.palette_lab, solver.dither, OptionalMasks(masks),
                                         solver.edges, solver.pixel_width, solver.pixel_height),
                          target.w, target.h);
    }
    IndexImage out(dither_picture_unscaled(target, solver.palette_lab, solver.dither, OptionalMasks(masks),
                                           solver.edges),
                   target.w, target.h);
    // No pixel depends on its neighbours' dithering here, so the strip can simply be copied over
    // whatever was chosen beneath it.
    for (std::size_t y = 0; y < FLISPR_LINES; ++y)
        for (std::size_t x = 0; x < strip_width; ++x) out.at(x, y) = strip[strip_cell(x, y, a)] & 0x0F;
    return out;
}

// Gives nothing when dithering is already off, as the rival would equal the main rendering, or
// when the dither settings don't ask for one.
std::optional<IndexImage> render_without_dither(const FlisprSolver& solver, std::span<const std::uint8_t> strip,
                                                std::size_t a, std::span<const ColorMask> masks) {
    if (!solver.dither_on || !tries_unscaled_rival(solver.dither)) return std::nullopt;
    FlisprSolver plain = solver;
    plain.dither_on = false;
    // render_with_masks wants masks it may write to, and the caller's are read-only here.
    std::vector<ColorMask> copy(masks.begin(), masks.end());
    return render_with_masks(plain, strip, a, copy);
}

IndexImage keep_better_rendering(const FlisprSolver& solver, IndexImage main, std::optional<IndexImage> rival) {
    if (!rival) return main;
    const auto score = [&](const IndexImage& pixels) {
        return cell_solver::score_indexed_pixels(solver.target, pixels.data, solver.palette, solver.pixel_width,
                                                 solver.pixel_height);
    };
    // Lower is better, and a tie keeps the main rendering. Both scores are taken before either
    // image is moved.
    return score(*rival) < score(main) ? std::move(*rival) : std::move(main);
}

}  // namespace kelvorin::core

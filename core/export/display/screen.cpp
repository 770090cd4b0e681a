/*
 * Scales a picture of colour indices to RGB at a television's pixel shape. screen_image works out
 * the output size, lets column_taps compute the horizontal mix once for the whole picture, then
 * builds each picture row a single time and copies it downwards. Only the width is squeezed, so
 * rows are never blended with each other.
 */
#include "core/export/display/screen.hpp"

#include <algorithm>
#include <cmath>

namespace kelvorin::core {
namespace {

// One picture column's share of an output column.
struct Tap {
    std::size_t column = 0;
    double weight = 0;
};

// For every output column, the picture columns it overlaps and their weights (overlap / t).
std::vector<std::vector<Tap>> column_taps(std::size_t w, std::size_t e, std::size_t out_w) {
    // t is the width of one output column, measured in unsqueezed screen pixels. Four columns with
    // e = 1 squeezed to three give t = 1.333: output column 0 takes 0.75 of picture column 0 and
    // 0.25 of column 1. The weights add up to 1, so flat areas keep their colour.
    const double t = static_cast<double>(w * e) / static_cast<double>(out_w);
    const double pixel = static_cast<double>(e);
    std::vector<std::vector<Tap>> taps(out_w);
    for (std::size_t i = 0; i < out_w; ++i) {
        const double lo = static_cast<double>(i) * t, hi = static_cast<double>(i + 1) * t;
        const auto first = static_cast<std::size_t>(std::floor(lo / pixel));
        // Rounding in hi could push the ceiling one past the last picture column, hence the cap at
        // w.
        const auto end = std::min(static_cast<std::size_t>(std::ceil(hi / pixel)), w);
        for (std::size_t j = first; j < end; ++j) {
            const double overlap = std::min(hi, static_cast<double>(j + 1) * pixel) -
                                   std::max(lo, static_cast<double>(j) * pixel);
            if (overlap > 0) taps[i].push_back({j, overlap / t});
        }
    }
    return taps;
}

std::uint8_t channel(double value) { return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0)); }

}  // namespace

double pixel_aspect_factor(PixelAspect aspect) {
    switch (aspect) {
        case PixelAspect::pal: return 0.9365;
        case PixelAspect::ntsc: return 0.75;
        default: return 1.0;
    }
}

ScreenImage screen_image(const IndexImage& shown, const PaletteColors& palette, std::size_t pw, std::size_t ph,
                         std::uint64_t scale, PixelAspect aspect) {
    ensure(pw > 0 && ph > 0, "screen_image: a pixel is at least one screen pixel");
    const std::size_t s = scale == 0 ? 1 : static_cast<std::size_t>(scale);
    const std::size_t e = pw * s;
    const double unsqueezed = static_cast<double>(shown.w * e);
    ScreenImage out;
    // 320 columns at PAL come to 299.68 and round to 300. The minimum of 1 keeps column_taps from
    // dividing by zero for a picture without columns.
    out.w = std::max<std::size_t>(1, static_cast<std::size_t>(std::round(pixel_aspect_factor(aspect) * unsqueezed)));
    out.h = shown.h * ph * s;
    out.rgb.resize(out.w * out.h * 3);
    const auto taps = column_taps(shown.w, e, out.w);
    const std::size_t row_bytes = out.w * 3, repeat = ph * s;
    for (std::size_t r = 0; r < shown.h; ++r) {
        const auto pixels = shown.row(r);
        auto first = out.rgb.begin() + static_cast<std::ptrdiff_t>(r * repeat * row_bytes);
        for (std::size_t i = 0; i < out.w; ++i) {
            double sum[3] = {0, 0, 0};
            for (const Tap& tap : taps[i]) {
                const auto& colour = palette[pixels[tap.column] & 15];
                for (int c = 0; c < 3; ++c) sum[c] += tap.weight * colour[c];
            }
            for (int c = 0; c < 3; ++c) first[static_cast<std::ptrdiff_t>(i * 3 + c)] = channel(sum[c]);
        }
        // Starts at 1 because the row itself is already written: ph = 2 at scale 3 needs five
        // copies.
        for (std::size_t k = 1; k < repeat; ++k)
            std::copy_n(first, row_bytes, first + static_cast<std::ptrdiff_t>(k * row_bytes));
    }
    return out;
}

}  // namespace kelvorin::core

/*
 * Builds a frame of colour indices with its blanking marked, then paints border colours and a
 * picture into it. The constructor fills the unblanked area with one border colour;
 * paint_line_borders recolours whole rows, and place_picture writes the picture over them. That
 * order matters, since borders painted last would cover the picture. Both take their first row
 * from picture_top_row, so they line up when given the same top, height and vertical scale.
 */
#include "core/crt/frame.hpp"

#include <algorithm>
#include <limits>

namespace kelvorin::core {
namespace {

// Floor division: the halvings of signed numbers round down (−3 / 2 is −2).
std::int64_t floor_half(std::int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// The frame row of the picture's first line.
std::int64_t picture_top_row(VicChip chip, std::optional<std::int32_t> top, std::int64_t scaled_h) {
    // `top` counts rows from the display window's first and may be negative. Without it the
    // picture is centred on the window's 200 lines: on PAL a 200-line picture starts at row 37,
    // and one of 201 at row 36, because −1 halves down to −1.
    return standard_facts(chip).window_y + (top ? std::int64_t{*top} : floor_half(200 - scaled_h));
}

// Bounding each factor by the 32-bit maximum keeps the product below 2^62, so the 64-bit
// multiplication cannot overflow.
std::int64_t checked_product(std::size_t a, std::size_t b) {
    ensure(a <= std::numeric_limits<std::int32_t>::max() && b <= std::numeric_limits<std::int32_t>::max(),
           "a television picture fits the frame's coordinates");
    return static_cast<std::int64_t>(a) * static_cast<std::int64_t>(b);
}

std::int32_t as_coordinate(std::int64_t v) {
    ensure(v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max(),
           "a television picture fits the frame's coordinates");
    return static_cast<std::int32_t>(v);
}

}  // namespace

CrtFrame::CrtFrame(VicChip chip_, std::uint8_t border) : chip(chip_) {
    const StandardFacts& s = standard_facts(chip);
    const ChipTiming& t = chip_timing(chip);
    const auto width = static_cast<std::size_t>(s.width);
    pixels = IndexImage(width, static_cast<std::size_t>(s.height), border & 15);
    const auto left = static_cast<std::size_t>(vis_x(chip));
    const std::size_t right = left + t.vis_w;
    for (std::size_t r = 0; r < pixels.h; ++r) {
        const std::int64_t line = (static_cast<std::int64_t>(s.top_raster) + static_cast<std::int64_t>(r)) % t.lines;
        const bool unblanked = (line - t.first_line + t.lines) % t.lines < t.unblanked_lines;
        const std::span<std::uint8_t> row = pixels.row(r);
        for (std::size_t x = 0; x < width; ++x)
            if (!unblanked || x < left || x >= right) row[x] = CRT_BLANK;
    }
}

void CrtFrame::paint_line_borders(std::span<const std::uint8_t> borders, std::size_t scale_y,
                                  std::optional<std::int32_t> top, std::size_t picture_h) {
    if (borders.empty() || pixels.w == 0) return;
    // A scale of 0 counts as 1, here as in place_picture.
    const std::size_t sy = std::max<std::size_t>(scale_y, 1);
    // `picture_h` is in unscaled picture lines; each border entry then covers `sy` frame rows.
    const std::int64_t y0 = picture_top_row(chip, top, checked_product(picture_h, sy));
    const auto height = static_cast<std::int64_t>(pixels.h);
    for (std::size_t k = 0; k < borders.size(); ++k) {
        const std::uint8_t c = borders[k] & 15;
        for (std::size_t i = 0; i < sy; ++i) {
            const std::int64_t t = y0 + checked_product(sy, k) + static_cast<std::int64_t>(i);
            // Entries that fall above or below the frame are skipped, not moved to its edge.
            if (t < 0 || t >= height) continue;
            for (std::uint8_t& b : pixels.row(static_cast<std::size_t>(t)))
                if (b != CRT_BLANK) b = c;
        }
    }
}

CrtRect CrtFrame::place_picture(const IndexImage& picture, PixelShape scale, std::optional<std::int32_t> top) {
    const std::size_t sx = std::max<std::size_t>(scale.w, 1), sy = std::max<std::size_t>(scale.h, 1);
    const std::int64_t w = checked_product(picture.w, sx), h = checked_product(picture.h, sy);
    // Centres on the 320-pixel window: on PAL a 160-pixel picture at scale 2 is 320 wide and
    // starts at column 51, while a wider one extends past both sides.
    const std::int64_t x = window_x(chip) + floor_half(320 - w);
    const std::int64_t y = picture_top_row(chip, top, h);
    const auto width = static_cast<std::int64_t>(pixels.w), height = static_cast<std::int64_t>(pixels.h);
    const std::int64_t x_end = std::min(width, x + w), y_end = std::min(height, y + h);
    // Starting at max(y, 0) clips the picture to the frame and keeps row − y non-negative for the
    // division, which repeats each source line `sy` times. The columns work the same way.
    for (std::int64_t row = std::max<std::int64_t>(y, 0); row < y_end; ++row) {
        const std::span<const std::uint8_t> from = picture.row(static_cast<std::size_t>(row - y) / sy);
        const std::span<std::uint8_t> to = pixels.row(static_cast<std::size_t>(row));
        for (std::int64_t col = std::max<std::int64_t>(x, 0); col < x_end; ++col)
            to[static_cast<std::size_t>(col)] = from[static_cast<std::size_t>(col - x) / sx] & 15;
    }
    // The rectangle is the full scaled picture before clipping, so it can have negative
    // coordinates or reach beyond the frame.
    return {as_coordinate(x), as_coordinate(y), as_coordinate(w), as_coordinate(h)};
}

}  // namespace kelvorin::core

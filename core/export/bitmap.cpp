/*
 * Turns 16-colour pictures into C64 bitmap data and back, cell by cell. Both encoders count a
 * cell's colours, give the most frequent ones its few colour slots and move the other pixels to
 * the nearest slot by palette distance. Each also returns the picture the data really shows,
 * filled in the same loop as the bytes so that the two agree. The decoders need no palette, since
 * they yield colour numbers. encode_koala_data derives the multicolor encoder's arguments from the
 * settings.
 */
#include "core/export/bitmap.hpp"

#include "core/convert/conversion.hpp"

#include <algorithm>
#include <array>
#include <numeric>

namespace kelvorin::core {
namespace {

constexpr std::size_t CELLS_ACROSS = 40;
// 25 rows of 40 cells, counted row by row: cell 41 is the second of the second row, so its hires
// corner is x0 = 8, y0 = 8.
constexpr std::size_t CELL_COUNT = 1000;
constexpr std::size_t CELL_LINES = 8;

using Counts = std::array<std::uint32_t, 16>;

// Colours 0-15 ordered by count, most first, the lower colour first on equal counts.
std::array<std::uint8_t, 16> rank(const Counts& counts) {
    std::array<std::uint8_t, 16> order{};
    std::iota(order.begin(), order.end(), std::uint8_t{0});
    // The start order 0 to 15 and the stable sort settle ties: with counts of 20 for colour 3 and
    // 12 each for 0 and 7, the order begins 3, 0, 7. Colours with count 0 are listed too, so
    // callers must test the count.
    std::stable_sort(order.begin(), order.end(), [&](std::uint8_t a, std::uint8_t b) { return counts[a] > counts[b]; });
    return order;
}

std::uint32_t distance(const PaletteColors& palette, std::uint8_t a, std::uint8_t b) {
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        const int d = int{palette[a & 15][k]} - int{palette[b & 15][k]};
        sum += static_cast<std::uint32_t>(d * d);
    }
    return sum;
}

// The index of the first choice equal to `c`, else of the nearest one, the first on a tie.
std::size_t pick(const PaletteColors& palette, std::span<const std::uint8_t> choices, std::uint8_t c) {
    // An equal number wins before any distance is looked at, so two colours with the same RGB
    // value aren't mixed up. Where a padded slot repeats a colour, the first slot is taken.
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == c) return i;
    std::size_t best = 0;
    for (std::size_t i = 1; i < choices.size(); ++i)
        if (distance(palette, c, choices[i]) < distance(palette, c, choices[best])) best = i;
    return best;
}

std::uint8_t low(std::uint8_t c) { return static_cast<std::uint8_t>(c & 15); }

}  // namespace

HiresBitmap encode_hires_bitmap(const IndexImage& picture, const PaletteColors& palette) {
    ensure(picture.w == 320 && picture.h == 200, "a hires bitmap is 320 x 200");
    HiresBitmap out{std::vector<std::uint8_t>(HIRES_DATA_BYTES, 0), IndexImage(320, 200, 0)};
    for (std::size_t cell = 0; cell < CELL_COUNT; ++cell) {
        const std::size_t x0 = cell % CELLS_ACROSS * 8, y0 = cell / CELLS_ACROSS * CELL_LINES;
        Counts counts{};
        for (std::size_t y = y0; y < y0 + CELL_LINES; ++y)
            for (std::size_t x = x0; x < x0 + 8; ++x) ++counts[low(picture.at(x, y))];
        const auto order = rank(counts);
        // The count test is there because rank lists absent colours as well. In a cell of one
        // colour both nybbles get it, and the test below sets every bit: all 6 gives screen byte
        // 0x66 and bitmap bytes 0xFF.
        const std::uint8_t c0 = order[0], c1 = counts[order[1]] > 0 ? order[1] : c0;
        out.data[DATA_SCREEN + cell] = static_cast<std::uint8_t>(c1 << 4 | c0);
        for (std::size_t row = 0; row < CELL_LINES; ++row) {
            std::uint8_t byte = 0;
            for (std::size_t k = 0; k < 8; ++k) {
                const std::uint8_t c = low(picture.at(x0 + k, y0 + row));
                // A colour outside the pair takes c1 only when that is strictly nearer; a tie goes
                // to c0, which is at least as frequent.
                const bool one = c == c1 || (c != c0 && distance(palette, c, c1) < distance(palette, c, c0));
                byte = static_cast<std::uint8_t>(byte << 1 | (one ? 1 : 0));
                out.shown.at(x0 + k, y0 + row) = one ? c1 : c0;
            }
            // A cell's 8 bytes lie together: row 3 of cell 41 is byte 331.
            out.data[cell * 8 + row] = byte;
        }
    }
    return out;
}

MulticolorBitmap encode_multicolor_bitmap(const IndexImage& picture, OptionalColor background, OptionalColor reserve,
                                          const PaletteColors& palette, const std::optional<LineList>& line_backgrounds) {
    ensure(picture.w == 160 && picture.h == 200, "a multicolor bitmap is 160 x 200");
    ensure(!line_backgrounds || line_backgrounds->size() >= 200, "a per-line background list shorter than 200 lines");
    std::uint8_t b = 0;
    if (background) {
        b = low(*background);
    } else {
        Counts whole{};
        for (const std::uint8_t c : picture.data) ++whole[low(c)];
        b = rank(whole)[0];
    }
    const auto line_background = [&](std::size_t y) { return line_backgrounds ? low((*line_backgrounds)[y]) : b; };
    const bool reserved = reserve.has_value();
    const std::uint8_t r = reserved ? low(*reserve) : 0;
    const std::size_t free_colors = reserved ? 2 : 3;

    MulticolorBitmap out{std::vector<std::uint8_t>(MULTICOLOR_DATA_BYTES, 0), IndexImage(160, 200, 0), b};
    for (std::size_t cell = 0; cell < CELL_COUNT; ++cell) {
        const std::size_t x0 = cell % CELLS_ACROSS * 4, y0 = cell / CELLS_ACROSS * CELL_LINES;
        Counts counts{};
        bool holds_reserved = false;
        for (std::size_t y = y0; y < y0 + CELL_LINES; ++y)
            for (std::size_t x = x0; x < x0 + 4; ++x) {
                const std::uint8_t c = low(picture.at(x, y));
                if (reserved && c == r) holds_reserved = true;
                // A colour that is the background on one line can still need a slot for other
                // lines of the cell, so each pixel is compared with its own line's background.
                if (c != line_background(y)) ++counts[c];
            }
        // The reserved colour already has slot 2 and mustn't use up one of the two free ones.
        if (reserved) counts[r] = 0;
        std::array<std::uint8_t, 3> l{};
        std::size_t taken = 0;
        for (const std::uint8_t c : rank(counts))
            if (taken < free_colors && counts[c] > 0) l[taken++] = c;
        // Free slots left over repeat the last colour taken, or hold b where none was taken.
        // Without a reserved colour, a cell of 2 and 5 gets 2, 5, 5.
        for (std::size_t i = taken; i < free_colors; ++i) l[i] = taken > 0 ? l[taken - 1] : b;
        if (reserved) l[2] = r;
        // Bit pair %01 shows the screen byte's high nybble, %10 its low one, %11 the colour RAM
        // and %00 the background, the same order as in choices below.
        out.data[DATA_SCREEN + cell] = static_cast<std::uint8_t>(l[0] << 4 | l[1]);
        out.data[DATA_COLOR_RAM + cell] = l[2];
        // A reserved colour's %11 only where the cell has that colour: elsewhere it would show a
        // colour the picture doesn't ask for.
        const std::size_t choice_count = reserved && !holds_reserved ? 3 : 4;
        for (std::size_t row = 0; row < CELL_LINES; ++row) {
            const std::size_t y = y0 + row;
            const std::array<std::uint8_t, 4> choices{line_background(y), l[0], l[1], l[2]};
            const std::span<const std::uint8_t> open(choices.data(), choice_count);
            std::uint8_t byte = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                const std::size_t code = pick(palette, open, low(picture.at(x0 + k, y)));
                // The leftmost pixel ends up in the top two bits: codes 0, 1, 1, 3 give 0x17.
                byte = static_cast<std::uint8_t>(byte << 2 | code);
                out.shown.at(x0 + k, y) = choices[code];
            }
            out.data[cell * 8 + row] = byte;
        }
    }
    out.data[DATA_BACKGROUND] = b;
    return out;
}

MulticolorBitmap encode_koala_data(const Settings& settings, OptionalColor background, const PaletteColors& palette,
                                   const IndexImage& pixels) {
    std::optional<LineList> lines;
    const auto& bg = settings.lines.bg;
    // Line backgrounds count only in a plain multicolor format with at least one line colour set;
    // otherwise the encoder gets no list and uses one background throughout.
    if (is_plain_multicolor_bitmap(settings.format) &&
        std::any_of(bg.begin(), bg.end(), [](const OptionalColor& c) { return c.has_value(); }))
        lines = core::line_backgrounds(settings, background.value_or(0));
    return encode_multicolor_bitmap(pixels, background, settings.cells.reserve, palette, lines);
}

MulticolorBitmap encode_koala_data(const Conversion& conversion, const IndexImage& pixels) {
    return encode_koala_data(conversion.settings, conversion.background, conversion.palette, pixels);
}

IndexImage decode_hires_bitmap(std::span<const std::uint8_t> bitmap, std::span<const std::uint8_t> screen) {
    ensure(bitmap.size() >= BITMAP_BYTES && screen.size() >= CELL_BYTES, "a hires bitmap's data cut short");
    IndexImage out(320, 200, 0);
    for (std::size_t cell = 0; cell < CELL_COUNT; ++cell) {
        const std::size_t x0 = cell % CELLS_ACROSS * 8, y0 = cell / CELLS_ACROSS * CELL_LINES;
        // A set bit shows the high nybble, matching what encode_hires_bitmap writes.
        const std::uint8_t one = screen[cell] >> 4, zero = low(screen[cell]);
        for (std::size_t row = 0; row < CELL_LINES; ++row)
            for (std::size_t k = 0; k < 8; ++k)
                out.at(x0 + k, y0 + row) = (bitmap[cell * 8 + row] >> (7 - k) & 1) != 0 ? one : zero;
    }
    return out;
}

IndexImage decode_multicolor_bitmap(std::span<const std::uint8_t> bitmap, std::span<const std::uint8_t> screen,
                                    std::span<const std::uint8_t> color_ram, std::uint8_t background) {
    ensure(bitmap.size() >= BITMAP_BYTES && screen.size() >= CELL_BYTES && color_ram.size() >= CELL_BYTES,
           "a multicolor bitmap's data cut short");
    IndexImage out(160, 200, 0);
    for (std::size_t cell = 0; cell < CELL_COUNT; ++cell) {
        const std::size_t x0 = cell % CELLS_ACROSS * 4, y0 = cell / CELLS_ACROSS * CELL_LINES;
        // The index is the bit pair: byte 0x1B holds 00, 01, 10, 11 and shows the four entries in
        // turn. Colour RAM is four bits wide on the C64, so its upper nybble is dropped.
        const std::array<std::uint8_t, 4> colors{low(background), static_cast<std::uint8_t>(screen[cell] >> 4),
                                                 low(screen[cell]), low(color_ram[cell])};
        for (std::size_t row = 0; row < CELL_LINES; ++row)
            for (std::size_t k = 0; k < 4; ++k)
                out.at(x0 + k, y0 + row) = colors[bitmap[cell * 8 + row] >> (6 - 2 * k) & 3];
    }
    return out;
}

IndexImage decode_koala_data(std::span<const std::uint8_t> data) {
    // The length must be checked before first and subspan, which are undefined past the end.
    // Longer data passes and its tail is ignored. Only one background is read, so line backgrounds
    // used in encoding don't come back.
    ensure(data.size() >= MULTICOLOR_DATA_BYTES, "Koala data cut short");
    return decode_multicolor_bitmap(data.first(BITMAP_BYTES), data.subspan(DATA_SCREEN, CELL_BYTES),
                                    data.subspan(DATA_COLOR_RAM, CELL_BYTES), data[DATA_BACKGROUND]);
}

}  // namespace kelvorin::core

/*
 * Turns FLI data into colour indices a row at a time, with the band at the left drawn by its own
 * rule, and cuts that band off finished rows. Rows depend only on the data and their own number,
 * so they can be drawn in parallel into separate rows of one image.
 */
#include "core/fli/render.hpp"

#include "core/error.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <array>

namespace kelvorin::core {

void render_fli_row(const FliData& data, std::size_t y, std::span<std::uint8_t> out) {
    const std::size_t width = fli_row_width(data.mc), band = fli_bug_width(data.mc), per_column = data.mc ? 4 : 8;
    ensure(y < FLI_LINES && out.size() == width, "render_fli_row: a row outside the picture");
    ensure(data.bitmap.size() == width * FLI_LINES && data.screen.size() == FLI_SCREEN_PAIRS,
           "render_fli_row: FLI data of another size than its rows");
    ensure(!data.color_ram || data.color_ram->size() == FLI_COLOR_RAM_BYTES, "render_fli_row: colour RAM of 1,000");
    // The line's own background wins, then the picture's, then 0; a list shorter than the picture
    // leaves the later lines on the picture's.
    std::uint8_t background = data.background.value_or(0);
    if (data.line_backgrounds && y < data.line_backgrounds->size()) background = (*data.line_backgrounds)[y];
    background &= 0x0F;
    // Rows 197-199 reuse the pairs of row 196, so row 198 starts at pair 196 * `FLI_COLUMNS`.
    const std::span<const ColorPair> pairs = std::span(data.screen).subspan(std::min<std::size_t>(y, 196) * FLI_COLUMNS,
                                                                            FLI_COLUMNS);
    const std::span<const std::uint8_t> values = std::span(data.bitmap).subspan(y * width, width);
    for (std::size_t x = 0; x < width; ++x) {
        const std::size_t column = x / per_column;
        const ColorPair& pair = pairs[column];
        if (!data.mc) {
            // A set bit takes the pair's first colour, a clear bit its second.
            out[x] = x < band ? 15 : (values[x] & 1) != 0 ? pair[0] & 0x0F : pair[1] & 0x0F;
            continue;
        }
        const unsigned v = values[x] & 3;
        if (x < band) {
            out[x] = v != 0 ? 15 : background;
            continue;
        }
        const std::uint8_t ram = data.color_ram ? (*data.color_ram)[y / 8 * FLI_COLUMNS + column] : 0;
        // The pixel value is the index: 0 background, 1 and 2 the screen pair, 3 colour RAM, which
        // counts as 0 when absent.
        const std::array<std::uint8_t, 4> shown{background, pair[0], pair[1], ram};
        out[x] = shown[v] & 0x0F;
    }
}

IndexImage render_fli_rows(const FliData& data) {
    IndexImage rows(fli_row_width(data.mc), FLI_LINES);
    parallel_for(FLI_LINES, [&](std::size_t y) { render_fli_row(data, y, rows.row(y)); });
    return rows;
}

// The height is taken from `rows`, so only the width has to match the mode.
IndexImage cut_fli_bug_columns(bool mc, const IndexImage& rows) {
    ensure(rows.w == fli_row_width(mc), "cut_fli_bug_columns: rows of another width than FLI's");
    const std::size_t band = fli_bug_width(mc), width = fli_picture_width(mc);
    IndexImage out(width, rows.h);
    for (std::size_t y = 0; y < rows.h; ++y) std::ranges::copy(rows.row(y).subspan(band), out.row(y).begin());
    return out;
}

}  // namespace kelvorin::core

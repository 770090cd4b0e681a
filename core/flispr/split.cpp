/*
 * Takes a painted picture apart into the layers that display it: sprite pixels, two screen colours
 * a cell, bitmap values and, in multicolour, colour RAM. The entry point checks its input, widens
 * the line range to whole cells and runs the split of the picture's kind. Both splits end in the
 * same step, which lays sprite 0 over the left columns, marks the pixels that show otherwise than
 * painted and assembles the sprites. Lines outside the range keep their empty values. The bitmap
 * can also be turned back into colours without the sprites.
 */
#include "core/flispr/split.hpp"

#include "core/error.hpp"
#include "core/flispr/fli_layer.hpp"
#include "core/flispr/grid.hpp"
#include "core/parallel.hpp"

#include <algorithm>

namespace kelvorin::core {
namespace {

// The picture lines a split covers: first to end - 1.
struct SplitLines {
    std::size_t first = 0, end = 0;
};

// The row pairs that reach up to `last` (0 counting as 1).
std::size_t row_pairs_to(std::size_t last) { return (std::clamp<std::size_t>(last, 1, FLISPR_LINES) + 1) / 2; }

// Whole row pairs; a range reaching row pair 99 takes row pair 98 too, whose cells it shares.
SplitLines hires_lines(std::size_t first, std::size_t last) {
    std::size_t from = std::min<std::size_t>(first, FLISPR_LINES - 1) / 2, to = row_pairs_to(last);
    if (to >= LAST_CELL_ROW + 1) to = FLISPR_ROW_PAIRS, from = std::min(from, LAST_CELL_ROW);
    return {2 * from, 2 * to};
}

// Whole character rows, for the colour RAM.
SplitLines multicolor_lines(std::size_t first, std::size_t last) {
    const std::size_t from = std::min<std::size_t>(first, FLISPR_LINES - 1) / 8, to = (row_pairs_to(last) + 3) / 4;
    return {8 * from, 8 * to};
}

// What both kinds' splits read.
struct SplitInputs {
    std::vector<std::uint8_t> pixels;  // the low four bits
    std::uint8_t d025 = 0, d026 = 0;
    // A reference to the caller's array, so the inputs must not outlive the call that built them.
    const FlisprBandColors& band_colors;
    // Indexed by the painted colour first, then by the colour shown in its place.
    PaletteDistances distances;
    SplitLines lines;
};

// Zero in `unshown` outside the split lines means not compared, not that the pixel matches.
FlisprLayers empty_layers(FlisprKind kind) {
    const std::size_t width = flispr_width(kind);
    FlisprLayers out;
    out.kind = kind;
    out.shown = IndexImage(width, FLISPR_LINES, 0);
    out.unshown.assign(width * FLISPR_LINES, 0);
    out.bitmap_bits.assign(width * FLISPR_LINES, 0);
    return out;
}

// Sprite 0 over the split lines' FLI bug, then which of their pixels show otherwise than painted;
// sprite 0's values and the cells' into the band sprites.
void finish(FlisprLayers& out, const SplitInputs& in, std::span<const std::uint8_t> cell_values) {
    // Picture pixels to a sprite pixel: 2 in hires, 1 in multicolour.
    const std::size_t width = out.shown.w, pixel_width = width / 160;
    const Sprite0Pixels sprite0 =
        split_sprite0_pixels(in.pixels, in.distances, width, static_cast<std::uint16_t>(in.d025 | in.d026 << 8),
                             in.band_colors, pixel_width);
    for (std::size_t y = in.lines.first; y < in.lines.end; ++y)
        for (std::size_t x = 0; x < SPRITE_PIXELS_ACROSS * pixel_width; ++x) {
            out.shown.data[y * width + x] = sprite0.colors[y / 2 * SPRITE_PIXELS_ACROSS + x / pixel_width];
            out.bitmap_bits[y * width + x] = 0;
        }
    // Has to follow the strip, which has just replaced part of `shown`.
    for (std::size_t i = in.lines.first * width; i < in.lines.end * width; ++i)
        out.unshown[i] = out.shown.data[i] != in.pixels[i] ? 1 : 0;
    // Clears these columns in every row pair, not just the split ones, so both splits must store
    // their cell colours before they call this.
    for (std::size_t r = 0; r < FLISPR_ROW_PAIRS; ++r)
        std::fill_n(out.cell_colors.begin() + static_cast<std::ptrdiff_t>(r * FLISPR_COLUMNS), SPRITE0_COLUMNS, 0);
    out.band_sprites = assemble_band_sprites(sprite0.values, cell_values);
}

// Prices each sprite cell under the pairs of 1-colour and 0-colour, chooses the cells a row at a
// time from those prices, then settles what lies behind each cell and finally gives each pixel the
// nearer of front and back.
FlisprLayers split_hires(const SplitInputs& in) {
    // The sprite grid spans x 24 to 311, 72 cells of 4 pixels. The last character column has no
    // sprite behind it.
    constexpr std::size_t width = 320, grid_x = 24, free_x = 312;
    FlisprLayers out = empty_layers(FlisprKind::hires);
    std::vector<std::uint8_t> cell_values(SPRITE_CELLS, 0);
    const std::size_t first_row = in.lines.first / 2, end_row = in.lines.end / 2;
    if (first_row >= end_row) {
        finish(out, in, cell_values);
        return out;
    }
    const SpriteCellLayers layers = sprite_cell_layers(static_cast<std::uint16_t>(in.d025 | in.d026 << 8), in.band_colors);
    std::vector<PairCostMatrix> matrices((end_row - first_row) * SPRITE_CELL_COLUMNS);
    // The matrices start at the first split row, so a cell's number is offset by that row. Each
    // task writes only its own entry.
    parallel_for(matrices.size(), [&](std::size_t i) {
        matrices[i] = split_cell_pair_matrix(in.pixels, width, in.distances, first_row * SPRITE_CELL_COLUMNS + i);
    }, 16);
    const SplitCellContext context{matrices, first_row, layers, in.pixels, in.distances};
    // Row pair 99 has no row of its own and reads row pair 98's. That works because hires_lines
    // never lets a range start at 99; otherwise the index in `cells_of` would wrap below zero.
    std::vector<CellRow> rows(std::min(end_row, LAST_CELL_ROW + 1) - first_row);
    parallel_for(rows.size(), [&](std::size_t i) { rows[i] = split_row_cells(context, first_row + i); });
    const auto cells_of = [&](std::size_t r) -> const CellRow& { return rows[std::min(r, LAST_CELL_ROW) - first_row]; };

    // Each sprite pixel cell's colour behind its cell's 1-colour: the 0-colour where it is transparent.
    // The layers' sprite values: $D025, $D026, the band colour.
    constexpr std::array<std::uint8_t, 3> LAYER_VALUES{1, 3, 2};
    std::vector<std::uint8_t> behind(SPRITE_CELLS, 0);
    for (std::size_t k = first_row * SPRITE_CELL_COLUMNS; k < end_row * SPRITE_CELL_COLUMNS; ++k) {
        const CellRow& cells = cells_of(k / SPRITE_CELL_COLUMNS);
        // Two sprite cells share a character column: the sixth in a row (5) falls in column 3 + 5
        // / 2 = 5. A row holds all its 1-colours first, then its 0-colours.
        const std::size_t column = SPRITE0_COLUMNS + k % SPRITE_CELL_COLUMNS / 2;
        const std::uint8_t f = cells[column], z = cells[FLISPR_COLUMNS + column];
        const std::optional<std::size_t> layer =
            sprite_cell_layer(matrices[k - first_row * SPRITE_CELL_COLUMNS], f, z, layers, k);
        const std::uint8_t color = layer ? layers.colors[*layer][k] : z;
        // A sprite colour equal to the 0-colour would look the same, so the sprite pixel stays
        // transparent. Without a layer the colour is the 0-colour too, so `*layer` is read only
        // when there is one.
        cell_values[k] = color == z ? 0 : LAYER_VALUES[*layer];
        behind[k] = color;
    }

    for (std::size_t y = in.lines.first; y < in.lines.end; ++y) {
        const CellRow& cells = cells_of(y / 2);
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t i = y * width + x;
            const std::uint8_t f = cells[x / 8];
            const std::uint8_t back = x >= grid_x && x < free_x ? behind[y / 2 * SPRITE_CELL_COLUMNS + (x - grid_x) / 4]
                                                                : cells[FLISPR_COLUMNS + x / 8];
            const std::array<float, 16>& d = in.distances[in.pixels[i]];
            // On equal distances the 1-colour wins.
            const bool front = !(d[back] < d[f]);
            out.shown.data[i] = front ? f : back;
            out.bitmap_bits[i] = front ? 1 : 0;
        }
    }
    // The 1-colour goes into the low byte and the 0-colour into the high one: 1 and 14 make
    // 0x0E01.
    for (std::size_t r = first_row; r < end_row; ++r)
        for (std::size_t c = 0; c < FLISPR_COLUMNS; ++c)
            out.cell_colors[r * FLISPR_COLUMNS + c] =
                static_cast<std::uint16_t>(cells_of(r)[c] | cells_of(r)[FLISPR_COLUMNS + c] << 8);
    finish(out, in, cell_values);
    return out;
}

// Sets the exact sprite pixels first, solves the FLI layer for the pixels they leave uncovered,
// then picks each pixel's bitmap value and lays the sprite colours on top.
FlisprLayers split_multicolor(const SplitInputs& in, const std::optional<FlisprLineBackgrounds>& line_backgrounds) {
    constexpr std::size_t width = 160, grid_x = 12;
    FlisprLayers out = empty_layers(FlisprKind::multicolor);
    // Comes before the early return, so a multicolour result has colour RAM even for an empty
    // range.
    out.color_ram.emplace();
    std::vector<std::uint8_t> cell_values(SPRITE_CELLS, 0);
    const std::size_t first_row = in.lines.first / 8, end_row = in.lines.end / 8;
    if (first_row >= end_row) {
        finish(out, in, cell_values);
        return out;
    }

    // A sprite pixel is set where its four wide pixels are all exactly one of its colours.
    std::vector<std::array<float, 16>> distance_rows(in.pixels.size());
    for (std::size_t i = 0; i < in.pixels.size(); ++i) distance_rows[i] = in.distances[in.pixels[i]];
    const std::vector<std::array<float, 16>> sprite_costs = grid_color_costs(distance_rows, width);
    const std::vector<std::uint8_t> own = grid_band_colors(in.band_colors);
    const SpritePixelTables& tables = sprite_pixel_tables();
    std::vector<std::uint8_t> mask(in.pixels.size(), 1), sprite_color(SPRITE_CELLS, 0);
    // A character row holds four row pairs, so character row 1 starts at cell 4 x 72 = 288.
    for (std::size_t k = 4 * first_row * SPRITE_CELL_COLUMNS; k < 4 * end_row * SPRITE_CELL_COLUMNS; ++k) {
        const std::array<float, 16>& s = sprite_costs[k];
        // Starts from $D025 and changes only for a strictly lower cost, so a tie keeps the earlier
        // choice. The band colour is considered only where the tables say the cell can use it.
        std::uint8_t value = 1, color = in.d025;
        if (tables.usable[k] != 0 && s[own[k]] < s[color]) value = 2, color = own[k];
        if (s[in.d026] < s[color]) value = 3, color = in.d026;
        // Any remaining cost means the four pixels aren't all that colour, so the cell stays
        // transparent and is left to the bitmap.
        if (s[color] != 0) continue;
        cell_values[k] = value;
        sprite_color[k] = color;
        // Cell 75 is the fourth of row pair 1, so its top left pixel is 320 + 12 + 6 = 338, and
        // its four pixels are 338, 339, 498 and 499.
        const std::size_t top = 2 * (k / SPRITE_CELL_COLUMNS) * width + grid_x + 2 * (k % SPRITE_CELL_COLUMNS);
        for (const std::size_t p : {top, top + 1, top + width, top + width + 1}) mask[p] = 0;
    }
    // Sprite 0 covers the first 12 wide pixels of each line, so they must not sway the FLI layer's
    // colours.
    for (std::size_t y = 0; y < FLISPR_LINES; ++y)
        std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(y * width), grid_x, 0);

    // Without line backgrounds every line counts as colour 0.
    FlisprLineBackgrounds backgrounds{};
    if (line_backgrounds) backgrounds = *line_backgrounds;
    SplitPixelCosts costs{{}, backgrounds, in.pixels};
    // One table for each background colour in use, shared by the lines that have it. They must be
    // filled before the solver calls back into them.
    for (std::size_t y = in.lines.first; y < in.lines.end; ++y)
        if (std::vector<float>& table = costs.tables[backgrounds[y]]; table.empty())
            table = background_pair_table(in.distances, backgrounds[y]);
    const FliLayerSolution fli = solve_fli_layer_rows(
        {backgrounds, mask, [&costs](std::size_t pixel, std::uint8_t color_ram, std::span<float> totals) {
             add_pixel_pair_costs(costs, pixel, color_ram, totals);
         }},
        first_row, end_row);

    for (std::size_t y = in.lines.first; y < in.lines.end; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t i = y * width + x;
            const std::uint16_t cell = fli.cells[y / 2 * FLISPR_COLUMNS + x / 4];
            // In the order of the bitmap values 0 to 3: line background, screen low byte, screen
            // high byte, colour RAM.
            const std::array<std::uint8_t, 4> colors{backgrounds[y], static_cast<std::uint8_t>(cell & 0xFF),
                                                     static_cast<std::uint8_t>(cell >> 8),
                                                     fli.color_ram[y / 8 * FLISPR_COLUMNS + x / 4]};
            const std::array<float, 16>& d = in.distances[in.pixels[i]];
            std::uint8_t bits = 0;
            // On a tie the lower value stays, so a pixel equally near the background and a cell
            // colour takes the background.
            for (std::uint8_t v = 1; v < 4; ++v)
                if (d[colors[v]] < d[colors[bits]]) bits = v;
            out.bitmap_bits[i] = bits;
            out.shown.data[i] = colors[bits];
            if (x >= grid_x && x < grid_x + 2 * SPRITE_CELL_COLUMNS) {
                const std::size_t k = y / 2 * SPRITE_CELL_COLUMNS + (x - grid_x) / 2;
                // The sprite replaces the shown colour only; the bitmap value underneath stays as
                // chosen.
                if (cell_values[k] != 0) out.shown.data[i] = sprite_color[k];
            }
        }
    out.cell_colors = fli.cells;
    out.color_ram = fli.color_ram;
    finish(out, in, cell_values);
    return out;
}

}  // namespace

// Colours above 15 are refused because they index tables of 16 entries. Painted pixels are cut to
// their low four bits instead, so 0x1E counts as 14.
FlisprLayers split_flispr_layers(std::span<const std::uint8_t> pixels, FlisprKind kind, std::uint16_t shared_colors,
                                 const FlisprBandColors& band_colors,
                                 const std::optional<FlisprLineBackgrounds>& line_backgrounds,
                                 const PaletteColors& palette, std::size_t first_line, std::size_t last_line) {
    const bool hires = kind == FlisprKind::hires;
    ensure(pixels.size() == flispr_width(kind) * FLISPR_LINES,
           "split_flispr_layers: pixels of another count than the picture");
    const auto d025 = static_cast<std::uint8_t>(shared_colors & 0xFF);
    const auto d026 = static_cast<std::uint8_t>(shared_colors >> 8);
    ensure(d025 < 16 && d026 < 16 && std::ranges::all_of(band_colors, [](std::uint8_t c) { return c < 16; }),
           "split_flispr_layers: a sprite colour above 15");
    ensure(!line_backgrounds || std::ranges::all_of(*line_backgrounds, [](std::uint8_t c) { return c < 16; }),
           "split_flispr_layers: a line background above 15");
    SplitInputs in{std::vector<std::uint8_t>(pixels.size()), d025, d026, band_colors,
                   palette_distances(palette_to_lab(palette)),
                   hires ? hires_lines(first_line, last_line) : multicolor_lines(first_line, last_line)};
    std::ranges::transform(pixels, in.pixels.begin(),
                           [](std::uint8_t p) { return static_cast<std::uint8_t>(p & 0x0F); });
    return hires ? split_hires(in) : split_multicolor(in, line_backgrounds);
}

// Draws the bitmap alone, from the stored values and cell colours. Multicolour takes value 0 from
// the line background and 3 from colour RAM, each 0 when absent, while 1 and 2 come from the cell.
// In hires any value but 1 shows the high byte.
IndexImage render_flispr_bitmap(const FlisprLayers& layers,
                                const std::optional<FlisprLineBackgrounds>& line_backgrounds) {
    const bool hires = layers.kind == FlisprKind::hires;
    const std::size_t width = flispr_width(layers.kind), per_cell = hires ? 8 : 4;
    ensure(layers.bitmap_bits.size() == width * FLISPR_LINES,
           "render_flispr_bitmap: bitmap values of another count than the picture");
    IndexImage out(width, FLISPR_LINES);
    for (std::size_t y = 0; y < FLISPR_LINES; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t v = layers.bitmap_bits[y * width + x];
            // Screen colours change every two lines, whereas colour RAM is read below by character
            // row, every eight.
            const std::uint16_t cell = layers.cell_colors[y / 2 * FLISPR_COLUMNS + x / per_cell];
            const auto first = static_cast<std::uint8_t>(cell & 0xFF), second = static_cast<std::uint8_t>(cell >> 8);
            std::uint8_t color = 0;
            if (hires)
                color = v == 1 ? first : second;
            else if (v == 0)
                color = line_backgrounds ? (*line_backgrounds)[y] & 0x0F : 0;
            else if (v == 3)
                color = layers.color_ram ? (*layers.color_ram)[y / 8 * FLISPR_COLUMNS + x / per_cell] : 0;
            else
                color = v == 1 ? first : second;
            out.data[y * width + x] = color;
        }
    return out;
}

}  // namespace kelvorin::core

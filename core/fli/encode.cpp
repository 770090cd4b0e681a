/*
 * Encodes a picture's colours into FLI data by widening them to full rows, choosing colours cell
 * by cell, then giving every pixel the code of its nearest available colour. Both modes count a
 * cell line's colours into entries and let CellPairs find the cheapest pair; multicolour repeats
 * that search for each colour-RAM value and sums over the lines. Pixel codes depend on the
 * finished screen pairs and colour RAM, and the shown picture is rendered from the finished data,
 * so those stages must keep their order. Cells and lines are worked on in parallel, each writing
 * only its own slots.
 */
#include "core/fli/encode.hpp"

#include "core/error.hpp"
#include "core/fli/render.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <functional>
#include <limits>

namespace kelvorin::core {
namespace {

constexpr std::size_t LAST_LINE = 196;

// The counted colours (counts[colour], or counts[16 colour + background] with backgrounds) as
// entries, most first, equal counts by colour and then by background.
std::vector<CellEntry> entries_by_count(std::span<const std::uint32_t> counts, bool with_background) {
    std::vector<CellEntry> out;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // A colour without pixels must not become an entry, since CellPairs offers every entry's
        // colour as a candidate for the pair.
        if (counts[i] == 0) continue;
        if (with_background)
            out.push_back({static_cast<std::uint8_t>(i / 16), static_cast<std::uint8_t>(i % 16), counts[i]});
        else
            out.push_back({static_cast<std::uint8_t>(i), std::nullopt, counts[i]});
    }
    // Entries were added in index order, so a stable sort is what keeps equal counts ordered by
    // colour and then background. That order decides which of several equally cheap pairs is found
    // first.
    std::ranges::stable_sort(out, std::greater{}, &CellEntry::count);
    return out;
}

// The raster lines a cell's line stands for: itself, and for line 196 lines 196-199.
std::size_t last_of(std::size_t line) { return line == LAST_LINE ? FLI_LINES - 1 : line; }

// The picture's background, or 0 when it has none.
std::uint8_t background_fill(OptionalColor background) {
    return static_cast<std::uint8_t>(background.value_or(0) & 0x0F);
}

// The background of every line: the list's entry where it reaches, else the picture's.
std::vector<std::uint8_t> backgrounds_of(OptionalColor background, const ResolvedLines& lines) {
    std::vector<std::uint8_t> out(FLI_LINES, background_fill(background));
    if (lines.bg)
        for (std::size_t y = 0; y < FLI_LINES && y < lines.bg->size(); ++y) out[y] = (*lines.bg)[y] & 0x0F;
    return out;
}

// The band, then the pixels' colours, row by row.
IndexImage full_rows(std::span<const std::uint8_t> pixels, bool mc, std::span<const std::uint8_t> backgrounds) {
    const std::size_t band = fli_bug_width(mc), width = fli_picture_width(mc);
    IndexImage rows(fli_row_width(mc), FLI_LINES);
    for (std::size_t y = 0; y < FLI_LINES; ++y) {
        const std::span<std::uint8_t> row = rows.row(y);
        std::fill_n(row.begin(), band, mc ? backgrounds[y] : std::uint8_t{15});
        for (std::size_t x = 0; x < width; ++x) row[band + x] = pixels[y * width + x] & 0x0F;
    }
    return rows;
}

// A cell line's entries and, for every pair of their colours (in order of first appearance, i <= j),
// each entry's least distance to the pair and to its extra: what best_cell_pair weighs, worked out
// once for the sixteen fixed colours a multicolour cell tries.
class CellPairs {
public:
    // Only a view of the entries and a reference to the distances are kept, so both must outlive
    // the object and stay unchanged.
    CellPairs(std::span<const CellEntry> entries, const PaletteDistances& distances)
        : entries_(entries), distances_(distances) {
        for (const CellEntry& e : entries) {
            ensure(e.color < 16 && (!e.extra || *e.extra < 16), "best_cell_pair: a colour above 15");
            // The check above limits colours to 0-15, so the distinct ones always fit the sixteen
            // slots. In multicolour one colour can come in several entries with different
            // backgrounds, but it is listed once.
            if (std::find(colors_.begin(), colors_.begin() + n_, e.color) == colors_.begin() + n_) colors_[n_++] = e.color;
        }
        // With 3 distinct colours and 4 entries there are 6 pairs and 24 distances. The loops
        // below and those in `best` must visit the pairs in the same order, because the table
        // stores no pair index.
        least_.reserve(n_ * (n_ + 1) / 2 * entries.size());
        for (std::size_t i = 0; i < n_; ++i)
            for (std::size_t j = i; j < n_; ++j)
                for (const CellEntry& e : entries) {
                    const auto& d = distances[e.color];
                    float least = std::min(d[colors_[i]], d[colors_[j]]);
                    if (e.extra) least = std::min(least, d[*e.extra]);
                    least_.push_back(least);
                }
    }

    // The first pair of lowest cost with `fixed` beside it too.
    CellPair best(OptionalColor fixed) const {
        ensure(!fixed || *fixed < 16, "best_cell_pair: a fixed colour above 15");
        if (n_ == 0) return {fixed.value_or(0), fixed.value_or(0), 0};
        // The table is symmetric: the fixed colour's row gives each entry's distance to it.
        static constexpr std::array<float, 16> NONE = [] {
            std::array<float, 16> row{};
            row.fill(std::numeric_limits<float>::infinity());
            return row;
        }();
        // Without a fixed colour the infinite distances never win the minimum, so the same loop
        // serves both cases.
        const std::array<float, 16>& to_fixed = fixed ? distances_[*fixed] : NONE;
        const std::size_t m = entries_.size();
        CellPair out;
        const float* least = least_.data();
        // `least` moves on by a whole pair's entries in the loop header, so it stays aligned even
        // when the cost loop stops early.
        for (std::size_t i = 0; i < n_; ++i)
            for (std::size_t j = i; j < n_; ++j, least += m) {
                // The first pair is summed in full and taken whatever it costs; `out.cost` starts
                // at 0, which no later pair could beat.
                const bool first = i == 0 && j == 0;
                float cost = 0;
                // The terms are never negative: a pair that reaches the best cost can't beat it.
                std::size_t k = 0;
                for (; k < m && (first || cost < out.cost); ++k)
                    cost += static_cast<float>(entries_[k].count) * std::min(least[k], to_fixed[entries_[k].color]);
                // A sum that stopped early is incomplete and must not be taken. Say colour 1 has 5
                // pixels, colour 6 has 3, and a colour is at distance 0 from itself: (1, 1) costs
                // 3 times their distance, (1, 6) costs 0 and replaces it, and (6, 6) stops before
                // its first entry.
                if (first || (k == m && cost < out.cost)) out = {colors_[i], colors_[j], cost};
            }
        return out;
    }

private:
    std::span<const CellEntry> entries_;
    const PaletteDistances& distances_;
    std::array<std::uint8_t, 16> colors_{};
    std::size_t n_ = 0;
    std::vector<float> least_;  // a pair's entries, pair after pair
};

}  // namespace

CellPair best_cell_pair(std::span<const CellEntry> entries, OptionalColor fixed, const PaletteDistances& distances) {
    return CellPairs(entries, distances).best(fixed);
}

std::array<ColorPair, FLI_COLUMNS> fli_line_pairs_hires(const IndexImage& rows, std::size_t line,
                                                        const PaletteDistances& distances) {
    ensure(rows.w == fli_row_width(false) && rows.h == FLI_LINES && line <= LAST_LINE,
           "fli_line_pairs_hires: a line outside the hires rows");
    std::array<ColorPair, FLI_COLUMNS> out;
    for (std::size_t c = 0; c < FLI_COLUMNS; ++c) {
        if (c * 8 < fli_bug_width(false)) {
            out[c] = {15, 15};
            continue;
        }
        std::array<std::uint32_t, 16> counts{};
        for (std::size_t y = line; y <= last_of(line); ++y)
            for (const std::uint8_t p : rows.row(y).subspan(8 * c, 8)) ++counts[p & 0x0F];
        // Entries come most frequent first and a pair's first colour never appears later than its
        // second, so `pair.first` is at least as frequent. A cell of one colour gives that colour
        // twice.
        const CellPair pair = best_cell_pair(entries_by_count(counts, false), std::nullopt, distances);
        // The more frequent colour shows the 0 bits.
        out[c] = {pair.second, pair.first};
    }
    return out;
}

FliColorRamCell encode_color_ram_cell(const IndexImage& rows, std::span<const std::uint8_t> line_backgrounds,
                                      const PaletteDistances& distances, std::size_t cell) {
    ensure(rows.w == fli_row_width(true) && rows.h == FLI_LINES && line_backgrounds.size() == FLI_LINES &&
               cell < FLI_COLOR_RAM_BYTES,
           "encode_color_ram_cell: a cell outside the multicolour rows");
    const std::size_t row = cell / FLI_COLUMNS, column = cell % FLI_COLUMNS;
    const std::size_t first = 8 * row, end = std::min(first + 8, LAST_LINE + 1);
    FliColorRamCell out;
    if (4 * column < fli_bug_width(true)) {
        out.pairs.assign(end - first, {0, 0});
        return out;
    }
    std::vector<std::vector<CellEntry>> entries;
    for (std::size_t line = first; line < end; ++line) {
        std::array<std::uint32_t, 256> counts{};
        for (std::size_t y = line; y <= last_of(line); ++y)
            for (const std::uint8_t p : rows.row(y).subspan(4 * column, 4))
                ++counts[16 * (p & 0x0F) + (line_backgrounds[y] & 0x0F)];
        entries.push_back(entries_by_count(counts, true));
    }
    // These objects view the vectors in `entries`, which therefore must be complete by now and
    // live as long as they do.
    std::vector<CellPairs> lines;
    for (const std::vector<CellEntry>& line : entries) lines.emplace_back(line, distances);
    float best_total = 0;
    std::array<ColorPair, 8> pairs{}, best_pairs{};
    // Value 0 is scored over all lines and sets the total to beat. Later values replace it only
    // when strictly cheaper, so the lowest value wins a tie.
    for (std::uint8_t v = 0; v < 16; ++v) {
        float total = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Costs are never negative: a colour RAM that reaches the best total can't beat it.
            if (v > 0 && !(total < best_total)) break;
            const CellPair pair = lines[i].best(v);
            pairs[i] = {pair.first, pair.second};
            total += pair.cost;
        }
        // After an early break `pairs` mixes this value's pairs with those of an earlier one, but
        // the total is then no lower than the best, so the mixture is never copied.
        if (v == 0 || total < best_total) {
            best_total = total;
            best_pairs = pairs;
            out.color_ram = v;
        }
    }
    out.pairs.assign(best_pairs.begin(), best_pairs.begin() + static_cast<std::ptrdiff_t>(lines.size()));
    return out;
}

void encode_fli_codes_row(const IndexImage& rows, bool mc, std::span<const ColorPair> screen,
                          const std::optional<std::vector<std::uint8_t>>& color_ram,
                          std::span<const std::uint8_t> line_backgrounds, const PaletteDistances& distances,
                          std::size_t y, std::span<std::uint8_t> out) {
    const std::size_t width = fli_row_width(mc), per_column = mc ? 4 : 8;
    ensure(rows.w == width && rows.h == FLI_LINES && y < FLI_LINES && out.size() == width &&
               screen.size() == FLI_SCREEN_PAIRS && (!mc || line_backgrounds.size() == FLI_LINES) &&
               (!color_ram || color_ram->size() == FLI_COLOR_RAM_BYTES),
           "encode_fli_codes_row: inputs of another size than the rows");
    const std::span<const std::uint8_t> row = rows.row(y);
    const std::size_t line = std::min(y, LAST_LINE);
    for (std::size_t x = 0; x < width; ++x) {
        if (x < fli_bug_width(mc)) {
            out[x] = 0;
            continue;
        }
        const std::size_t column = x / per_column;
        const ColorPair& pair = screen[line * FLI_COLUMNS + column];
        const auto& d = distances[row[x] & 0x0F];
        if (!mc) {
            // On equal distances the code is 0, so a cell whose pair holds one colour twice gets
            // only 0 bits.
            out[x] = d[pair[0] & 0x0F] < d[pair[1] & 0x0F] ? 1 : 0;
            continue;
        }
        const std::uint8_t ram = color_ram ? (*color_ram)[y / 8 * FLI_COLUMNS + column] : 0;
        // A candidate's position is the code written to the bitmap, so this order must match the
        // meaning of the values in FliData.
        const std::array<std::uint8_t, 4> candidates{line_backgrounds[y], pair[0], pair[1], ram};
        std::uint8_t code = 0;
        // Only a strictly nearer candidate replaces the current one, so a pixel as near to the
        // background as to a pair colour keeps code 0.
        for (std::uint8_t k = 1; k < 4; ++k)
            if (d[candidates[k] & 0x0F] < d[candidates[code] & 0x0F]) code = k;
        out[x] = code;
    }
}

FliEncoding encode_fli(std::span<const std::uint8_t> pixels, bool mc, OptionalColor background,
                       const ResolvedLines& lines, const PaletteColors& palette) {
    ensure(pixels.size() == fli_picture_width(mc) * FLI_LINES, "encode_fli: pixels of another count than the picture");
    const PaletteDistances distances = palette_distances(palette_to_lab(palette));
    const std::vector<std::uint8_t> backgrounds = backgrounds_of(background, lines);
    const IndexImage rows = full_rows(pixels, mc, backgrounds);

    FliData data;
    data.mc = mc;
    data.screen.assign(FLI_SCREEN_PAIRS, {0, 0});
    if (mc) {
        data.color_ram = std::vector<std::uint8_t>(FLI_COLOR_RAM_BYTES, 0);
        // No locking is needed: a cell writes one colour-RAM entry and its own column in the lines
        // of its own character row.
        parallel_for(FLI_COLOR_RAM_BYTES, [&](std::size_t cell) {
            FliColorRamCell encoded = encode_color_ram_cell(rows, backgrounds, distances, cell);
            (*data.color_ram)[cell] = encoded.color_ram;
            const std::size_t first = cell / FLI_COLUMNS * 8, column = cell % FLI_COLUMNS;
            for (std::size_t i = 0; i < encoded.pairs.size(); ++i)
                data.screen[(first + i) * FLI_COLUMNS + column] = encoded.pairs[i];
        });
    } else {
        parallel_for(LAST_LINE + 1, [&](std::size_t line) {
            std::ranges::copy(fli_line_pairs_hires(rows, line, distances), data.screen.begin() + line * FLI_COLUMNS);
        });
    }
    for (std::size_t y = LAST_LINE + 1; y < FLI_LINES; ++y)
        std::copy_n(data.screen.begin() + LAST_LINE * FLI_COLUMNS, FLI_COLUMNS, data.screen.begin() + y * FLI_COLUMNS);

    data.bitmap.assign(rows.data.size(), 0);
    // Each line reads the shared screen and colour RAM, now final, and writes only its own part of
    // the bitmap.
    parallel_for(FLI_LINES, [&](std::size_t y) {
        encode_fli_codes_row(rows, mc, data.screen, data.color_ram, backgrounds, distances, y,
                             std::span(data.bitmap).subspan(y * rows.w, rows.w));
    });
    if (mc) {
        data.line_backgrounds = lines.bg;
        data.background = background_fill(background);
    }
    data.line_borders = lines.border;

    FliEncoding out;
    // Rendering the data itself, rather than reusing the chosen colours, makes `shown` follow from
    // what was encoded. It must happen before `data` is moved into the result.
    out.shown = cut_fli_bug_columns(mc, render_fli_rows(data));
    out.unshown.resize(pixels.size());
    // `shown` has had the band cut off, so its indices match those of `pixels`. Only the low four
    // bits of the input are compared, as only they were encoded.
    for (std::size_t i = 0; i < pixels.size(); ++i) out.unshown[i] = out.shown.data[i] != (pixels[i] & 0x0F) ? 1 : 0;
    out.data = std::move(data);
    return out;
}

}  // namespace kelvorin::core

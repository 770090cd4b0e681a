#include "core/scpu/encode.hpp"

#include "core/parallel.hpp"

#include <algorithm>

namespace kelvorin::core {
namespace {

// The triple search looks at no more of a cell's colours than this: 165 triples.
constexpr std::size_t MOST_TRIED_COLORS = 11;

ScpuCell low_nybbles(const ScpuCell& cell) {
    return {static_cast<std::uint8_t>(cell[0] & 15), static_cast<std::uint8_t>(cell[1] & 15),
            static_cast<std::uint8_t>(cell[2] & 15)};
}

// The cell's colours that occur, commonest first, equal counts by the lower colour; at most 11.
std::vector<std::uint8_t> commonest_colors(const ScpuCellLines& lines) {
    std::array<std::size_t, 16> counts{};
    // The wanted colours index the counts directly, so they must be below 16; scpu_cell_lines
    // masks them.
    for (const ScpuCellLine& line : lines)
        for (const std::uint8_t w : line.wanted) ++counts[w];
    std::vector<std::uint8_t> out;
    for (std::uint8_t c = 0; c < 16; ++c)
        if (counts[c] > 0) out.push_back(c);
    // The list starts in colour order and the sort is stable, which settles ties: with colour 2
    // seen 3 times, 5 seen 9 times and 11 seen 3 times, the result is 5, 2, 11.
    std::ranges::stable_sort(out, [&](std::uint8_t a, std::uint8_t b) { return counts[a] > counts[b]; });
    if (out.size() > MOST_TRIED_COLORS) out.resize(MOST_TRIED_COLORS);
    return out;
}

// A cell's lines 1-7 fitted to three colours, which the badline colour doesn't change.
struct LowerLines {
    std::array<std::uint8_t, 8> backgrounds{};  // entry 0 unused
    std::array<float, 8> costs{};
};

// Each line is settled alone, as its background touches no other line. The candidates are the
// hint's background and the line's own wanted colours, not all 16. The hint's goes first and gives
// way only to a strictly cheaper one, so equal costs leave the hint unchanged; a line it already
// shows at cost 0 tries nothing else.
LowerLines fit_lower_lines(const ScpuCellLines& lines, const ScpuCell& colors,
                           const std::array<std::uint8_t, 8>& hint_backgrounds, const PaletteDistances& distances) {
    LowerLines out;
    for (std::size_t k = 1; k < 8; ++k) {
        std::uint8_t kept = hint_backgrounds[k];
        float cost = scpu_line_cost(lines[k], kept, colors, distances);
        if (cost > 0)
            for (const std::uint8_t g : lines[k].wanted) {
                const float tried = scpu_line_cost(lines[k], g, colors, distances);
                if (tried < cost) {
                    cost = tried;
                    kept = g;
                }
            }
        out.backgrounds[k] = kept;
        out.costs[k] = cost;
    }
    return out;
}

ScpuCellFit join_lines(const ScpuCellLines& lines, const ScpuCell& colors, std::uint8_t badline,
                       const LowerLines& lower, const PaletteDistances& distances) {
    ScpuCellFit fit;
    fit.colors = colors;
    fit.backgrounds = lower.backgrounds;
    fit.backgrounds[0] = badline;
    fit.cost = scpu_line_cost(lines[0], badline, colors, distances);
    for (std::size_t k = 1; k < 8; ++k) fit.cost += lower.costs[k];
    return fit;
}

// One cell's search, kept over the badline colours a row tries: the colours it tries come in the same
// order whatever the badline colour, so the lines 1-7 of the n-th are worked out once.
class CellSearch {
public:
    // The distances are kept by pointer and must outlive the search; the cell's wanted colours and
    // hint are copied.
    CellSearch(const ScpuEncoder& encoder, std::size_t row, std::size_t column)
        : lines_(scpu_cell_lines(encoder.wanted, row, column, encoder.vic)),
          hinted_(low_nybbles(encoder.hint.cells[row * SCPU_COLUMNS + column])),
          distances_(&encoder.distances) {
        for (std::size_t k = 0; k < 8; ++k)
            hint_backgrounds_[k] = encoder.hint.backgrounds[(8 * row + k) * SCPU_COLUMNS + column] & 15;
    }

    // The best fit under `badline`: the hint's colours, then, unless they show the cell exactly,
    // triples of its commonest colours, a later one only when strictly cheaper, up to the first exact.
    ScpuCellFit best(std::uint8_t badline) {
        std::size_t n_th = 0;
        const auto fit = [&](const ScpuCell& colors) {
            // The cache is found by position alone, so the triples must come in the same order on
            // every call. A call that stops early leaves a shorter cache: if one badline colour
            // ends after 5 fits and the next needs 8, the first 5 are reused and 3 are appended.
            if (n_th == tried_.size()) tried_.push_back(fit_lower_lines(lines_, colors, hint_backgrounds_, *distances_));
            return join_lines(lines_, colors, badline, tried_[n_th++], *distances_);
        };
        ScpuCellFit kept = fit(hinted_);
        if (kept.cost == 0) return kept;
        if (list_.empty()) list_ = commonest_colors(lines_);
        const std::vector<std::uint8_t>& list = list_;
        const std::size_t n = list.size();
        // Three codes can hold every colour that occurs, so one triple is enough. Spare places
        // repeat the commonest colour: colours a and b give a, b, a. The list is never empty,
        // since a cell has 32 pixels.
        if (n <= 3) {
            const ScpuCellFit tried = fit({list[0], list[n > 1 ? 1 : 0], list[n > 2 ? 2 : 0]});
            return tried.cost < kept.cost ? tried : kept;
        }
        // Indices rise, so no triple is tried twice in another order, and those of commoner
        // colours come first and win ties. Four colours give 0 1 2, 0 1 3, 0 2 3 and 1 2 3.
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q)
                for (std::size_t s = q + 1; s < n; ++s) {
                    const ScpuCellFit tried = fit({list[p], list[q], list[s]});
                    if (tried.cost < kept.cost) {
                        kept = tried;
                        if (kept.cost == 0) return kept;
                    }
                }
        return kept;
    }

private:
    ScpuCellLines lines_;
    ScpuCell hinted_;
    std::array<std::uint8_t, 8> hint_backgrounds_{};
    const PaletteDistances* distances_;
    std::vector<std::uint8_t> list_;   // the commonest colours, once the hint's leave an error
    std::vector<LowerLines> tried_;    // lines 1-7 of each colours tried, in the order tried
};

using RowSearch = std::vector<CellSearch>;

// Built once for a row and then handed to each fit_row call, so that the cells' caches last from
// one badline colour to the next.
RowSearch row_search(const ScpuEncoder& encoder, std::size_t row) {
    RowSearch out;
    out.reserve(SCPU_COLUMNS);
    for (std::size_t c = 0; c < SCPU_COLUMNS; ++c) out.emplace_back(encoder, row, c);
    return out;
}

// The search is changed by the call, as best() adds to its caches. The total is what badline
// colours are compared by.
std::pair<std::array<ScpuCellFit, SCPU_COLUMNS>, float> fit_row(RowSearch& search, std::uint8_t badline) {
    std::array<ScpuCellFit, SCPU_COLUMNS> fits{};
    float total = 0;
    for (std::size_t c = 0; c < SCPU_COLUMNS; ++c) {
        fits[c] = search[c].best(badline);
        total += fits[c].cost;
    }
    return {fits, total};
}

}  // namespace

ScpuCellLines scpu_cell_lines(std::span<const std::uint8_t> wanted, std::size_t row, std::size_t column, VicModel vic) {
    ensure(wanted.size() >= SCPU_PIXELS && row < SCPU_ROWS && column < SCPU_COLUMNS,
           "scpu_cell_lines: a cell outside the picture");
    ScpuCellLines out{};
    for (std::size_t k = 0; k < 8; ++k) {
        const std::size_t y = 8 * row + k, x0 = 4 * column;
        for (std::size_t j = 0; j < 4; ++j) out[k].wanted[j] = wanted[y * SCPU_WIDTH + x0 + j] & 15;
        // Only a strip's last pixel can carry the dot, so one flag a line is enough.
        out[k].grey_dot = is_grey_dot_pixel(x0 + 3, y, vic);
    }
    return out;
}

float scpu_line_cost(const ScpuCellLine& line, std::uint8_t background, const ScpuCell& colors,
                     const PaletteDistances& distances) {
    float cost = 0;
    for (std::size_t j = 0; j < 4; ++j) {
        const std::array<float, 16>& d = distances[line.wanted[j] & 15];
        float nearest = std::min({d[colors[0] & 15], d[colors[1] & 15], d[colors[2] & 15]});
        // Under a grey dot the last pixel would not show the background, so it has only the cell's
        // three colours to choose from. For a line wanting 6 6 6 6 on background 6, the first
        // three pixels are priced against the background, while the fourth pays for the nearest of
        // the three colours.
        if (j < 3 || !line.grey_dot) nearest = std::min(nearest, d[background & 15]);
        cost += nearest;
    }
    return cost;
}

ScpuCellFit fit_scpu_cell(const ScpuCellLines& lines, const ScpuCell& colors, std::uint8_t badline,
                          const std::array<std::uint8_t, 8>& hint_backgrounds, const PaletteDistances& distances) {
    return join_lines(lines, colors, badline, fit_lower_lines(lines, colors, hint_backgrounds, distances), distances);
}

std::pair<std::array<ScpuCellFit, SCPU_COLUMNS>, float> fit_scpu_row(const ScpuEncoder& encoder, std::size_t row,
                                                                      std::uint8_t badline) {
    // A new search each time, so nothing worked out here carries over to another call.
    RowSearch search = row_search(encoder, row);
    return fit_row(search, badline);
}

// One badline colour serves all 40 cells, so it is chosen by the row's total: a colour that saves
// 30 in some cells and loses 50 in others is rejected. The hint's colour is fitted first and stays
// on a tie.
std::array<ScpuCellFit, SCPU_COLUMNS> encode_scpu_row(const ScpuEncoder& encoder, std::size_t row) {
    RowSearch search = row_search(encoder, row);
    const std::uint8_t hinted = encoder.hint.backgrounds[row * 8 * SCPU_COLUMNS] & 15;
    auto [kept, cost] = fit_row(search, hinted);
    if (!(cost > 0)) return kept;
    std::array<bool, 16> on_badline{};
    for (std::size_t x = 0; x < SCPU_WIDTH; ++x) on_badline[encoder.wanted[row * 8 * SCPU_WIDTH + x] & 15] = true;
    // No cost is below 0, so nothing after a row of cost 0 could replace it.
    for (std::uint8_t colour = 0; colour < 16 && cost > 0; ++colour) {
        // Only colours wanted somewhere on the badline are tried, and the hint's has already been
        // priced. Going upwards with a strict comparison, equal totals keep the lower colour.
        if (!on_badline[colour] || colour == hinted) continue;
        auto [fits, tried] = fit_row(search, colour);
        if (tried < cost) {
            kept = fits;
            cost = tried;
        }
    }
    return kept;
}

// Needs the cells and backgrounds in their final state, since it reads both and replaces the
// codes.
void scpu_pixel_codes(ScpuData& data, std::span<const std::uint8_t> wanted, const PaletteDistances& distances,
                      VicModel vic) {
    ensure(wanted.size() >= SCPU_PIXELS && data.cells.size() >= SCPU_CELLS && data.backgrounds.size() >= SCPU_STRIPS,
           "scpu_pixel_codes: data shorter than the picture");
    // Sized before the parallel loop, in which each task writes only its own line's codes.
    data.codes.resize(SCPU_PIXELS);
    parallel_for(SCPU_HEIGHT, [&](std::size_t y) {
        for (std::size_t x = 0; x < SCPU_WIDTH; ++x) {
            const ScpuCell& cell = data.cells[y / 8 * SCPU_COLUMNS + x / 4];
            const std::array<std::uint8_t, 4> table{data.backgrounds[y * SCPU_COLUMNS + x / 4], cell[0], cell[1],
                                                    cell[2]};
            const std::array<float, 16>& d = distances[wanted[y * SCPU_WIDTH + x] & 15];
            const auto distance = [&](std::uint8_t code) { return d[table[code] & 15]; };
            // Ties go to code 1, then 2, then 3, and the background is taken only when strictly
            // nearer. If all four distances are equal, the pixel gets code 1.
            std::uint8_t code = 2;
            if (distance(1) <= distance(2)) code = 1;
            if (distance(3) < distance(code)) code = 3;
            // A pixel where the dot would fall never gets code 0, so render_scpu_shown for the
            // same model draws no dot on codes made here.
            if (!is_grey_dot_pixel(x, y, vic) && distance(0) < distance(code)) code = 0;
            data.codes[y * SCPU_WIDTH + x] = code;
        }
    });
}

ScpuEncoding encode_scpu(std::span<const std::uint8_t> pixels, const ScpuData& hint, const PaletteColors& palette,
                         VicModel vic) {
    ensure(pixels.size() == SCPU_PIXELS, "encode_scpu: a picture of another size than 160 x 200");
    ensure(hint.cells.size() >= SCPU_CELLS && hint.backgrounds.size() >= SCPU_STRIPS,
           "encode_scpu: a hint shorter than the picture");
    const PaletteDistances distances = palette_distances(palette_to_lab(palette));
    std::vector<std::uint8_t> wanted(SCPU_PIXELS);
    std::ranges::transform(pixels, wanted.begin(), [](std::uint8_t p) { return static_cast<std::uint8_t>(p & 15); });
    const ScpuEncoder encoder{wanted, hint, distances, vic};

    std::array<std::array<ScpuCellFit, SCPU_COLUMNS>, SCPU_ROWS> rows{};
    // A row's fit depends on no other row, and each task fills its own entry.
    parallel_for(SCPU_ROWS, [&](std::size_t r) { rows[r] = encode_scpu_row(encoder, r); });

    ScpuEncoding out;
    ScpuData& data = out.data;
    data.cells.resize(SCPU_CELLS);
    data.backgrounds.resize(SCPU_STRIPS);
    for (std::size_t r = 0; r < SCPU_ROWS; ++r)
        for (std::size_t c = 0; c < SCPU_COLUMNS; ++c) {
            const ScpuCellFit& fit = rows[r][c];
            data.cells[r * SCPU_COLUMNS + c] = fit.colors;
            for (std::size_t k = 0; k < 8; ++k) data.backgrounds[(8 * r + k) * SCPU_COLUMNS + c] = fit.backgrounds[k];
        }
    // Must follow the loop above, which fills the cells and backgrounds the codes are chosen from.
    scpu_pixel_codes(data, wanted, distances, vic);
    out.shown = render_scpu_shown(data, vic);
    out.unshown.resize(SCPU_PIXELS);
    // Compares colour indices, not distances: if two palette entries were the same colour, showing
    // one for the other would cost nothing yet still be marked 1.
    for (std::size_t i = 0; i < SCPU_PIXELS; ++i) out.unshown[i] = out.shown.data[i] != wanted[i] ? 1 : 0;
    return out;
}

}  // namespace kelvorin::core

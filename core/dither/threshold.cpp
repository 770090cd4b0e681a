/*
 * Builds the threshold tables in two steps: a generator gives each cell a rank, and the ranks are
 * then scaled to evenly spaced thresholds. Bayer ranks grow by doubling, row ranks come from
 * reversed bits, and diagonal ranks from a greedy search whose result is cached.
 * build_dither_matrix chooses among them by pattern kind, pixel shape and wide-pixel mode. The
 * level count stored in the matrix matters to callers as much as the values do, since pair mixing
 * sizes its table by it.
 */
#include "core/dither/threshold.hpp"

#include "core/dither/total_order.hpp"
#include "core/error.hpp"

#include <array>
#include <cmath>
#include <mutex>

namespace kelvorin::core {

namespace {


// Thresholds (rank + 0.5) / levels for tables whose ranks are already levels.
ThresholdMatrix fixed_matrix(std::size_t width, std::size_t height, std::size_t levels,
                             std::span<const std::uint8_t> ranks) {
    ThresholdMatrix m{{}, width, height, levels};
    m.values.reserve(ranks.size());
    // The half step centres each threshold in its level, so ranks below levels stay strictly
    // between 0 and 1: rank 2 of 4 gives 0.625.
    for (std::uint8_t rank : ranks) m.values.push_back((static_cast<float>(rank) + 0.5f) / static_cast<float>(levels));
    return m;
}

// Row-major 4 x 4 ranks, used with 4 levels; the table below is used with 16. Entries must stay
// below those counts.
constexpr std::array<std::uint8_t, 16> DIAGONAL_A{0, 2, 1, 3, 2, 0, 3, 1, 1, 3, 0, 2, 3, 1, 2, 0};
constexpr std::array<std::uint8_t, 16> DIAGONAL_B{0, 8, 6, 12, 10, 2, 14, 4, 7, 13, 1, 9, 15, 5, 11, 3};

ThresholdMatrix rows_matrix(std::size_t columns, std::size_t rows) {
    return matrix_from_ranks(columns, rows, row_ranks(columns, rows), columns * rows);
}

// Fewer levels than 64 cells group neighbouring ranks: with 8 levels, ranks 0 to 7 share the
// lowest threshold.
ThresholdMatrix diagonal_matrix(std::size_t levels) {
    return matrix_from_ranks(8, 8, diagonal_rank_table(), levels);
}

// Reverses only as many bits as the dimension needs: 1 becomes 4 in a dimension of 8, and 3
// becomes 6. A dimension of 1 needs no bits and gives 0.
std::size_t reverse_bits(std::size_t value, std::size_t dimension) {
    std::size_t bits = 0;
    while ((std::size_t{1} << bits) < dimension) ++bits;
    std::size_t out = 0;
    for (std::size_t b = 0; b < bits; ++b)
        if (value >> b & 1) out |= std::size_t{1} << (bits - 1 - b);
    return out;
}


}  // namespace

ThresholdMatrix bayer_matrix(std::size_t n) {
    // The seed is a single cell of rank 0, which is also the whole matrix when n is 0 or 1.
    std::vector<std::uint64_t> ranks{0};
    std::size_t s = 1;
    while (s < n) {
        std::vector<std::uint64_t> next(4 * s * s);
        const std::size_t size = 2 * s;
        for (std::size_t y = 0; y < s; ++y)
            for (std::size_t x = 0; x < s; ++x) {
                const std::uint64_t m = ranks[y * s + x];
                // Each old cell spreads to the same place in four quadrants, so consecutive ranks
                // land far apart. The 2 x 2 ranks are 0 2 / 3 1, and the first row of the 4 x 4 is
                // 0 8 2 10.
                next[y * size + x] = 4 * m;
                next[y * size + x + s] = 4 * m + 2;
                next[(y + s) * size + x] = 4 * m + 3;
                next[(y + s) * size + x + s] = 4 * m + 1;
            }
        ranks = std::move(next);
        s = size;
    }
    // Uses the size reached, not n: a request for 3 yields a 4 x 4 matrix.
    return matrix_from_ranks(s, s, ranks, s * s);
}

ThresholdMatrix matrix_from_ranks(std::size_t width, std::size_t height, std::span<const std::uint64_t> ranks,
                                  std::size_t levels) {
    ensure(width > 0 && height > 0 && levels > 0 && ranks.size() == width * height,
           "matrix_from_ranks: the ranks do not fill the matrix");
    ThresholdMatrix m{{}, width, height, levels};
    m.values.reserve(ranks.size());
    const std::uint64_t cells = width * height;
    // Multiplying before the integer division matters, as rank / cells alone would be 0 for every
    // valid rank. With 16 levels and 64 cells, rank 7 gives 112 / 64 = 1 and the threshold
    // 0.09375.
    for (std::uint64_t rank : ranks)
        m.values.push_back((static_cast<float>(levels * rank / cells) + 0.5f) / static_cast<float>(levels));
    return m;
}

std::vector<std::uint64_t> row_ranks(std::size_t columns, std::size_t rows) {
    std::vector<std::uint64_t> ranks;
    ranks.reserve(columns * rows);
    // With 2 columns and 4 rows, row 1 reverses to 2 and holds ranks 4 and 5, while row 2 holds 2
    // and 3.
    for (std::size_t f = 0; f < rows; ++f)
        for (std::size_t k = 0; k < columns; ++k)
            ranks.push_back(columns * reverse_bits(f, rows) + reverse_bits(k, columns));
    return ranks;
}

// Picks the cells one by one, and a cell's rank is its turn. Each pick raises the energy around
// it, which pushes the following picks away. Sigma must not be zero, because the exponent divides
// by g.
std::vector<std::uint64_t> build_diagonal_ranks(std::size_t width, std::size_t height, float horizontal_scale,
                                                float sigma) {
    const std::size_t cells = width * height;
    const float g = sigma * 2.0f * sigma;
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    // What a pick adds to a cell depends only on their offset: the 25 wrapped terms of each offset
    // are worked out once (the same bits as found for each pair of cells) and added in their order.
    constexpr int wraps = 5;
    // Offsets between two cells run from -(width - 1) to width - 1, so a width of 8 needs 15
    // entries.
    const std::size_t span_x = 2 * width - 1, span_y = 2 * height - 1;
    std::vector<std::array<float, wraps * wraps>> terms(span_x * span_y);
    for (std::size_t oy = 0; oy < span_y; ++oy)
        for (std::size_t ox = 0; ox < span_x; ++ox) {
            const float offset_x = static_cast<float>(ox) - (w - 1), offset_y = static_cast<float>(oy) - (h - 1);
            auto& t = terms[oy * span_x + ox];
            // Copies of the tile up to two away on each side are included, so a pick near one edge
            // also repels cells at the opposite edge and the pattern repeats without a seam.
            for (int i = -2; i <= 2; ++i)
                for (int k = -2; k <= 2; ++k) {
                    const float dx = (offset_x + static_cast<float>(i) * w) * horizontal_scale;
                    const float dy = offset_y + static_cast<float>(k) * h;
                    t[static_cast<std::size_t>((i + 2) * wraps + k + 2)] = std::exp(-(dx * dx + dy * dy) / g);
                }
        }

    std::vector<float> energy(cells, 0.0f);
    std::vector<bool> assigned(cells, false);
    std::vector<std::uint64_t> ranks(cells, 0);
    for (std::size_t j = 0; j < cells; ++j) {
        // The value cells stands for no pick yet. Only a lower energy replaces the pick, so ties
        // go to the lowest index and the first pick is cell 0.
        std::size_t pick = cells;
        for (std::size_t c = 0; c < cells; ++c)
            if (!assigned[c] && (pick == cells || total_less(energy[c], energy[pick]))) pick = c;
        assigned[pick] = true;
        ranks[pick] = j;
        const std::size_t x0 = pick % width, y0 = pick / width;
        for (std::size_t c = 0; c < cells; ++c) {
            // Width - 1 is added before x0 is taken away, which keeps the unsigned value from
            // wrapping. At width 8, column 2 against a pick in column 5 gives index 4, meaning
            // offset -3.
            const std::size_t ox = c % width + width - 1 - x0, oy = c / width + height - 1 - y0;
            // The terms are added singly because a sum made beforehand could round differently and
            // change a later pick.
            for (const float term : terms[oy * span_x + ox]) energy[c] += term;
        }
    }
    return ranks;
}

// With as many levels as cells the scaling leaves each rank as it is.
ThresholdMatrix build_blue_noise(float horizontal_scale) {
    return matrix_from_ranks(BLUE_NOISE_SIZE, BLUE_NOISE_SIZE, blue_noise_ranks(horizontal_scale),
                             BLUE_NOISE_SIZE * BLUE_NOISE_SIZE);
}

const std::vector<std::uint64_t>& diagonal_rank_table() {
    // The language runs a local static's initialiser once even when threads arrive together, and
    // the returned reference stays valid for the program's life.
    static const std::vector<std::uint64_t> table = build_diagonal_ranks(8, 8, 2.0f, 1.5f);
    return table;
}

ThresholdMatrix build_dither_matrix(std::uint8_t kind, std::size_t pixel_width, std::size_t pixel_height,
                                    WidePixels wide) {
    const bool is_wide = pixel_width > pixel_height;
    // The wide mode is dropped for square and tall pixels, so they fall through to the last return
    // of each case.
    const WidePixels mode = is_wide ? wide : WidePixels(WidePixels::classic);
    switch (kind) {
        case DitherMethod::bayer2:
            if (mode == WidePixels::diagonal) return fixed_matrix(4, 4, 4, DIAGONAL_A);
            if (mode == WidePixels::rows) return rows_matrix(1, 4);
            return bayer_matrix(2);
        case DitherMethod::bayer8:
            if (mode == WidePixels::diagonal) return diagonal_matrix(64);
            if (mode == WidePixels::rows) return rows_matrix(8, 8);
            return bayer_matrix(8);
        case DitherMethod::blue:
            // Returned by value, so the caller gets its own copy of the shared table.
            return blue_noise_table(is_wide);
        case DitherMethod::pair2:
            // The wide layouts have 8 levels here against 4 for the classic one, so pair mixing
            // gets finer proportions from them.
            if (mode == WidePixels::diagonal) return diagonal_matrix(8);
            if (mode == WidePixels::rows) return rows_matrix(2, 4);
            return bayer_matrix(2);
        case DitherMethod::pair4:
            if (mode == WidePixels::diagonal) return diagonal_matrix(16);
            if (mode == WidePixels::rows) return rows_matrix(4, 4);
            return bayer_matrix(4);
        default:  // bayer4 and every kind without a matrix of its own
            // The three layouts of this case share 16 levels, so the mode changes the arrangement
            // but not the number of steps.
            if (mode == WidePixels::diagonal) return fixed_matrix(4, 4, 16, DIAGONAL_B);
            if (mode == WidePixels::rows) return rows_matrix(4, 4);
            return bayer_matrix(4);
    }
}

}  // namespace kelvorin::core

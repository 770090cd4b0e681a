/*
 * Turns a picture into palette indices, each pixel decided by itself, and builds the pair table
 * whose order `ColorPairTable::index` computes without a lookup.
 */
#include "core/color/quantize.hpp"

#include "core/error.hpp"
#include "core/parallel.hpp"

namespace kelvorin::core {

std::vector<std::uint8_t> quantize_nearest(const RgbImage& picture, const LabPalette& palette,
                                           std::optional<std::span<const ColorMask>> masks) {
    // A longer mask list passes, and its surplus masks are never read.
    ensure(!masks || masks->size() >= picture.data.size(), "quantize_nearest: a mask is missing for some pixel");
    std::vector<std::uint8_t> out(picture.data.size());
    parallel_for_ranges(out.size(), 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            out[i] = nearest_allowed_color(rgb_to_lab(picture.data[i]), masks ? (*masks)[i] : ALL_COLORS, palette);
    });
    return out;
}

const std::array<ColorPair, ColorPairTable::count>& ColorPairTable::pairs() {
    static const std::array<ColorPair, count> table = [] {
        std::array<ColorPair, count> t{};
        std::size_t n = 0;
        // This loop order and the formula in `index` must change together: (0,0) to (0,15) fill
        // 0-15, (1,1) is 16, and (1,2) is 17, as 15 * 1 + 2 - 0.
        for (std::uint8_t a = 0; a < 16; ++a)
            for (std::uint8_t b = a; b < 16; ++b) t[n++] = {a, b};
        return t;
    }();
    return table;
}

static_assert(ColorPairTable::index(0, 0) == 0 && ColorPairTable::index(0, 15) == 15 &&
              ColorPairTable::index(1, 1) == 16 && ColorPairTable::index(2, 2) == 31 &&
              ColorPairTable::index(15, 15) == 135);

}  // namespace kelvorin::core

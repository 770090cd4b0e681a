// Fields of a picture: where its source passes a test in every pixel near enough, block by block.
// The dither's scan keeps some of its rules to them, and the cell solver reads them as well.
#pragma once

#include "core/image.hpp"
#include "core/parallel.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvorin::core {

// Per block of 4 x 4 pixels, 1 where every source pixel of the block and of the eight around it
// passes a test (`breaks` says which fail): a field a pixel's error stays within, at least four
// pixels from any that fails. The whole picture is read at once: its pixels are known before the
// scan's bands.
struct BlockField {
    static constexpr std::size_t side = 4;
    std::size_t blocks_across = 0;
    std::vector<std::uint8_t> set;

    bool at(std::size_t x, std::size_t y) const { return set[(y / side) * blocks_across + x / side] != 0; }

    template <class Breaks>
    static BlockField of(const RgbImage& picture, const Breaks& breaks) {
        const std::size_t w = picture.w, h = picture.h;
        const std::size_t bw = (w + side - 1) / side, bh = (h + side - 1) / side;
        std::vector<std::uint8_t> broken(bw * bh, 0);
        parallel_for(bh, [&](std::size_t by) {
            std::uint8_t* out = &broken[by * bw];
            for (std::size_t y = by * side; y < std::min(h, (by + 1) * side); ++y)
                for (std::size_t x = 0; x < w; ++x)
                    if (breaks(x, y)) out[x / side] = 1;
        });
        BlockField field{bw, std::vector<std::uint8_t>(bw * bh, 0)};
        for (std::size_t by = 0; by < bh; ++by)
            for (std::size_t bx = 0; bx < bw; ++bx) {
                bool any = false;
                for (std::size_t j = by > 0 ? by - 1 : 0; j <= std::min(bh - 1, by + 1); ++j)
                    for (std::size_t i = bx > 0 ? bx - 1 : 0; i <= std::min(bw - 1, bx + 1); ++i)
                        any = any || broken[j * bw + i] != 0;
                field.set[by * bw + bx] = any ? 0 : 1;
            }
        return field;
    }
};

// Where the source is grey (its channels within 2 of each other): shuffling the error there moves
// no colour's hue in a picture of some.
BlockField grey_field(const RgbImage& picture);

// Where the source is smooth (no channel moves by more than 2 to the next pixel across or down).
BlockField smooth_field(const RgbImage& picture);

}  // namespace kelvorin::core

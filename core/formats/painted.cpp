/*
 * Merges hand edits into a copy of the converted pixels, then hands the result to the picture
 * object, or to the plain view when there is none. Edits are first widened to the blocks and
 * column pairs the format can show, and the same rules are applied again to the merged pixels.
 */
#include "core/formats/painted.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/painted.hpp"
#include "core/mixed/mixed.hpp"

#include <algorithm>

namespace kelvorin::core {
namespace {

// The lines whose columns 4q + 2 and 4q + 3 show one colour (a Hires 240 picture, or the hires band
// of a mixed picture at 48 MHz); [0, 0) when none.
std::pair<std::size_t, std::size_t> paired_lines(const Settings& s, std::size_t h) {
    const FormatFamily family = describe_format(s.format).family;
    if (family == FormatFamily::hires240) return {0, h};
    if (family == FormatFamily::mixed && s.clock == Clock::mhz48) return {s.mixed.y0, s.mixed.y1};
    return {0, 0};
}

}  // namespace

PictureView resolve_painted_pixels(const Conversion& conversion, const EditLayer* edits) {
    const Settings& s = conversion.settings;
    IndexImage pixels = conversion.pixels;
    const std::size_t w = pixels.w, h = pixels.h;
    const auto [pair_from, pair_to] = paired_lines(s, h);
    const bool mixed = describe_format(s.format).family == FormatFamily::mixed;
    if (edits) {
        std::optional<EditLayer> recoloured = apply_line_color_edits(conversion, *edits);
        EditLayer layer = recoloured ? std::move(*recoloured) : *edits;
        ensure(layer.w == w && layer.h == h, "edit layer of another size than the picture");
        if (mixed) {
            IndexImage spread(std::move(layer.data), w, h);
            spread_mixed_block_edits(spread, s.mixed);
            layer.data = std::move(spread.data);
        }
        // An edit on either pixel of a pair reaches both, the left one winning.
        for (std::size_t y = pair_from; y < std::min(pair_to, layer.h); ++y)
            for (std::size_t q = 0; q < layer.w / 4; ++q) {
                // For q = 1 these are columns 6 and 7. An unset left and a right of 5 make both 5;
                // 3 and 5 make both 3; two unset pixels stay unset. Without this step an edit on
                // the right pixel alone would be lost when the final pass copies left over right.
                std::uint8_t& left = layer.data[y * layer.w + 4 * q + 2];
                std::uint8_t& right = layer.data[y * layer.w + 4 * q + 3];
                const std::uint8_t v = left != EDIT_UNSET ? left : right;
                left = right = v;
            }
        for (std::size_t i = 0; i < pixels.data.size(); ++i)
            if (layer.data[i] != EDIT_UNSET) pixels.data[i] = layer.data[i] & 15;
    }
    if (mixed) fill_mixed_blocks(pixels, s.mixed);
    // This runs without edits too, so the view receives equal pairs whatever the conversion held.
    for (std::size_t y = pair_from; y < std::min(pair_to, h); ++y)
        for (std::size_t q = 0; q < w / 4; ++q) pixels.at(4 * q + 3, y) = pixels.at(4 * q + 2, y);
    if (conversion.picture) return conversion.picture->show(pixels);
    return plain_picture_view(s, conversion.background, std::move(pixels));
}

}  // namespace kelvorin::core

/*
 * Decides which format a picture of palette indices opens as, by its size first and by the colours
 * in its cells second. A size that may be an enlargement is shrunk and sent through the same
 * function again, so the later tests see the picture at factor 1. Those tests run from strict
 * formats to loose ones, and the first that fits wins. The size check for callers repeats the
 * sizes of that ladder without looking at pixels, so the two have to change together.
 */
#include "core/export/png/recognise.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <numeric>

namespace kelvorin::core {
namespace {

// Whole enlargements tried, largest first, and the sizes (at factor 1) each is tried for.
constexpr std::array<std::size_t, 7> ENLARGEMENTS{8, 7, 6, 5, 4, 3, 2};
constexpr std::array<std::array<std::size_t, 2>, 5> ENLARGED_SIZES{
    {{320, 200}, {160, 200}, {384, 200}, {384, 240}, {384, 272}}};

// The factor that may undo an enlargement of a picture this size, or none.
std::optional<std::size_t> enlargement_of(std::size_t w, std::size_t h, std::size_t from = 0) {
    for (const std::size_t e : ENLARGEMENTS) {
        // A `from` of 0 sets no limit; otherwise larger factors are skipped, which lets the caller
        // resume below a factor whose blocks weren't uniform.
        if (from != 0 && e > from) continue;
        for (const auto& size : ENLARGED_SIZES)
            if (w == size[0] * e && h == size[1] * e) return e;
    }
    return std::nullopt;
}

bool is_size(const IndexImage& picture, std::size_t w, std::size_t h) { return picture.w == w && picture.h == h; }

RecognisedPicture as(Format format, IndexImage picture, std::optional<std::string> note = std::nullopt) {
    return {std::move(picture), format, std::nullopt, std::move(note)};
}

}  // namespace

bool recognisable_size(std::size_t w, std::size_t h) {
    if (enlargement_of(w, h)) return true;
    if ((w == 384 && (h == 240 || h == 272)) || (w == 80 && h == 50)) return true;
    return w >= 1 && w <= 384 && h >= 1 && h <= 200;
}

EngineError not_a_c64_size(std::size_t w, std::size_t h) {
    return EngineError::msg(fmt::format(
        "A {} × {} picture isn't a C64 format's size: open it as a source picture to convert it instead.", w, h));
}

Result<RecognisedPicture> recognise_indexed_picture(const IndexImage& picture) {
    // A size can be more than one enlargement (1920 x 1200 is 320 x 200 six times and 384 x 240
    // five times): every factor that fits the size is tried, largest first.
    for (std::optional<std::size_t> e = enlargement_of(picture.w, picture.h); e;
         e = *e > 2 ? enlargement_of(picture.w, picture.h, *e - 1) : std::nullopt)
        if (picture.is_block_uniform(*e, *e)) return recognise_indexed_picture(picture.shrink(*e, *e));

    if (is_size(picture, 80, 50)) return as(Format::chunky80, picture);
    if (is_size(picture, 160, 200)) {
        if (const OptionalColor background = koala_background(picture)) {
            RecognisedPicture out = as(Format::koala, picture);
            out.background = background;
            return out;
        }
        // Koala comes first because blocks alone don't rule it out: a 4 x 8 cell holds four 2 x 4
        // blocks, so four colours at most, and one may be the shared background.
        if (picture.is_block_uniform(2, 4)) return as(Format::chunky80, picture.shrink(2, 4));
        return as(Format::chunky160, picture, "Its cells have more colors than Koala gives: opened as chunky 160 × 200.");
    }
    if (is_size(picture, 320, 200)) {
        if (picture.cells_fit(8, 2, 0)) return as(Format::hires, picture);
        // Doubled columns shrink to 160 x 200, and the second pass then chooses between Koala and
        // the chunky formats.
        if (picture.is_block_uniform(2, 1)) return recognise_indexed_picture(picture.shrink(2, 1));
        return as(Format::hires16, picture, "Its cells have more colors than hires gives: opened as hires-16.");
    }
    if (is_size(picture, 384, 240)) return as(Format::hires16full, picture);
    if (is_size(picture, 384, 272)) return as(Format::hires16pal, picture);
    if (picture.w >= 1 && picture.w <= 384 && picture.h >= 1 && picture.h <= 200)
        return as(Format::hires16, picture, fmt::format("A {} × {} picture: opened as hires-16.", picture.w, picture.h));
    return std::unexpected(not_a_c64_size(picture.w, picture.h));
}

OptionalColor koala_background(const IndexImage& picture) {
    std::array<std::size_t, 16> count{};
    for (const std::uint8_t v : picture.data) ++count[v & 15];
    std::array<std::uint8_t, 16> order{};
    std::iota(order.begin(), order.end(), std::uint8_t{0});
    // The sort has to be stable: `order` starts ascending, and that is what puts the lower colour
    // first on equal counts.
    std::stable_sort(order.begin(), order.end(), [&count](std::uint8_t a, std::uint8_t b) { return count[a] > count[b]; });
    // The mask frees one colour from the limit of three: colour 6 gives 1 << 6 = 0x40.
    for (const std::uint8_t b : order)
        if (picture.cells_fit(4, 3, static_cast<std::uint16_t>(1u << b))) return b;
    return std::nullopt;
}

}  // namespace kelvorin::core

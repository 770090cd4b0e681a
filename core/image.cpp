/*
 * Implements the raster helpers that are too long for the header, and compiles them for the three
 * pixel types in use. Block helpers work on index pictures, averaging helpers on colour pictures,
 * and the `requires` clauses keep the two apart. Both centring methods share `centered`, which
 * picks the screen width and the offset; the Hires 240 one then repairs the column pairs.
 */
#include "core/image.hpp"

#include <algorithm>
#include <bit>

namespace kelvorin::core {
namespace {

// Averages the stored components as they are; for Rgb that is not linear light, unlike
// `linear_mean` below.
Rgb mean(Rgb a, Rgb b) { return {(a.r + b.r) * 0.5f, (a.g + b.g) * 0.5f, (a.b + b.b) * 0.5f}; }
Lab mean(Lab a, Lab b) { return {(a.l + b.l) * 0.5f, (a.a + b.a) * 0.5f, (a.b + b.b) * 0.5f}; }

float linear_mean(float a, float b) {
    return linear_to_srgb((srgb_to_linear(a) + srgb_to_linear(b)) * 0.5f);
}

// Rounds the left margin down to a multiple of `offset_multiple`. A picture 300 wide on a 320
// screen has a margin of 10, which becomes 8 for a multiple of 4. Beyond 384 columns the right
// side is cut off. Uncovered columns are colour 0.
BandedPicture centered(const IndexImage& picture, std::size_t offset_multiple) {
    const std::size_t screen = picture.w <= 320 ? 320 : 384;
    const std::size_t n = std::min(picture.w, screen);
    const std::size_t offset = (screen - n) / 2 / offset_multiple * offset_multiple;
    IndexImage out(screen, picture.h, 0);
    for (std::size_t y = 0; y < picture.h; ++y) {
        auto source = picture.row(y).first(n);
        std::copy(source.begin(), source.end(), out.row(y).begin() + static_cast<std::ptrdiff_t>(offset));
    }
    // The band spans the full height, so no row is left to be shown in chunky blocks.
    return {std::move(out), 0, picture.h, Chunky::c2x2};
}

}  // namespace

template <class T>
Image<T> Image<T>::enlarge(std::size_t fx, std::size_t fy) const
    requires std::same_as<T, std::uint8_t>
{
    // Without this return a zero `fx` alone would give a picture of width 0 that still had a
    // height.
    if (fx == 0 || fy == 0) return {};
    Image out(w * fx, h * fy);
    for (std::size_t r = 0; r < out.h; ++r) {
        auto source = row(r / fy);
        auto target = out.row(r).begin();
        for (std::size_t x = 0; x < w; ++x) std::fill_n(target + static_cast<std::ptrdiff_t>(x * fx), fx, source[x]);
    }
    return out;
}

template <class T>
bool Image<T>::cells_fit(std::size_t cell_w, std::size_t n, std::uint16_t excluded) const
    requires std::same_as<T, std::uint8_t>
{
    ensure(cell_w > 0, "Image::cells_fit: a cell is at least one pixel wide");
    for (std::size_t cy = 0; cy < h / 8; ++cy)
        for (std::size_t cx = 0; cx < w / cell_w; ++cx) {
            // Bit i is set once colour i occurs, so repeats cost nothing. Colours 0, 1, 1, 6 give
            // 0b1000011; with colour 0 excluded two bits remain, which fits n = 2.
            std::uint16_t used = 0;
            for (std::size_t y = cy * 8; y < cy * 8 + 8; ++y) {
                const auto line = row(y).subspan(cx * cell_w, cell_w);
                for (const std::uint8_t v : line) used |= static_cast<std::uint16_t>(1u << (v & 15));
            }
            if (static_cast<std::size_t>(std::popcount(static_cast<std::uint16_t>(used & ~excluded))) > n)
                return false;
        }
    return true;
}

template <class T>
bool Image<T>::is_block_uniform(std::size_t a, std::size_t b) const
    requires std::same_as<T, std::uint8_t>
{
    ensure(a > 0 && b > 0, "Image::is_block_uniform: a block is at least one pixel");
    for (std::size_t y = 0; y < h; ++y) {
        // Each pixel is compared with its block's corner: with a = 4, column 6 is checked against
        // column 4. Incomplete blocks at the right and bottom are tested too.
        const auto line = row(y), top = row(y - y % b);
        for (std::size_t x = 0; x < w; ++x)
            if (line[x] != top[x - x % a]) return false;
    }
    return true;
}

template <class T>
Image<T> Image<T>::shrink(std::size_t a, std::size_t b) const
    requires std::same_as<T, std::uint8_t>
{
    ensure(a > 0 && b > 0, "Image::shrink: a block is at least one pixel");
    Image out(w / a, h / b);
    for (std::size_t y = 0; y < out.h; ++y) {
        const auto source = row(y * b);
        auto target = out.row(y);
        // Other pixels of the block are ignored, even when they differ; `is_block_uniform` tells
        // beforehand whether anything would be lost.
        for (std::size_t x = 0; x < out.w; ++x) target[x] = source[x * a];
    }
    return out;
}

template <class T>
Image<T> Image<T>::halve_width() const
    requires std::same_as<T, Rgb> || std::same_as<T, Lab>
{
    Image out(w / 2, h);
    for (std::size_t y = 0; y < out.h; ++y)
        for (std::size_t x = 0; x < out.w; ++x) out.at(x, y) = mean(at(2 * x, y), at(2 * x + 1, y));
    return out;
}

template <class T>
Image<T> Image<T>::squeeze_for_hires240() const
    requires std::same_as<T, Rgb>
{
    Image out(w - w / 4, h);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t k = 0; k < out.w; ++k) {
            // Output column 5 starts at source column 2 + 4 = 6 and is mixed with column 7.
            const std::size_t c = k % 3 + 4 * (k / 3);
            const Rgb a = at(c, y);
            // The bound matters when the width leaves a remainder of 3: at w = 7, column 6 has no
            // right neighbour and is kept unmixed.
            if (k % 3 == 2 && c + 1 < w) {
                const Rgb b = at(c + 1, y);
                out.at(k, y) = {linear_mean(a.r, b.r), linear_mean(a.g, b.g), linear_mean(a.b, b.b)};
            } else {
                out.at(k, y) = a;
            }
        }
    }
    return out;
}

template <class T>
BandedPicture Image<T>::center_in_screen() const
    requires std::same_as<T, std::uint8_t>
{
    return centered(*this, 1);
}

template <class T>
BandedPicture Image<T>::center_in_screen_hires240() const
    requires std::same_as<T, std::uint8_t>
{
    // An offset that is a multiple of 4 keeps the picture's column groups on the screen's groups;
    // any other would make the loop below pair the wrong columns.
    BandedPicture banded = centered(*this, 4);
    IndexImage& screen = banded.image;
    for (std::size_t y = 0; y < screen.h; ++y) {
        auto line = screen.row(y);
        for (std::size_t g = 0; g < screen.w / 4; ++g) line[4 * g + 3] = line[4 * g + 2];
    }
    return banded;
}

// These must stay below the definitions, since an explicit instantiation covers only members
// already defined. The header declares them extern, so another pixel type would need its own line
// in both places.
template struct Image<std::uint8_t>;
template struct Image<Rgb>;
template struct Image<Lab>;

IndexImage unpack_nybble_columns(std::span<const std::uint8_t> bytes, std::size_t w, std::size_t h) {
    IndexImage out(w, h);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            // Bytes run down a column pair before moving to the next: at h = 200, pixel (5, 2) is
            // in byte 2 * 200 + 2 = 402, in the high nybble because 5 is odd.
            const std::size_t i = (x / 2) * h + y;
            const std::uint8_t byte = i < bytes.size() ? bytes[i] : 0;
            out.at(x, y) = x % 2 == 0 ? byte & 0x0f : byte >> 4;
        }
    }
    return out;
}

}  // namespace kelvorin::core

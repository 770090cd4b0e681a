// The engine's one raster record, and the small raster helpers several components share.
//
// Pixels are stored row after row from the top with no gap; pixel (x, y) is data[y * w + x].
// An index picture holds C64 colours 0-15 (16 marks blanking in a television frame, 255 a pixel
// not set yet); a colour picture holds Rgb or Lab. Every helper returns a new picture.
#pragma once

#include "core/error.hpp"
#include "core/color/palette.hpp"
#include "core/settings/enums.hpp"
#include "platform/large_pages.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

struct BandedPicture;

// The size of one picture pixel in hires pixels and raster lines: 1 x 1 for hires, 2 x 1 for
// multicolour.
struct PixelShape {
    std::size_t w = 1;
    std::size_t h = 1;
    friend bool operator==(const PixelShape&, const PixelShape&) = default;
};

template <class T>
struct Image {
    std::vector<T> data;
    std::size_t w = 0;
    std::size_t h = 0;

    Image() = default;
    // A large picture is laid on large pages, and its pages mapped, before it is filled.
    Image(std::size_t width, std::size_t height, T fill = T{}) : w(width), h(height) {
        platform::reserve_prepared(data, width * height);
        data.assign(width * height, fill);
    }
    // A copy too, before the pixels are copied.
    Image(const Image& other) : w(other.w), h(other.h) {
        platform::reserve_prepared(data, other.data.size());
        data.assign(other.data.begin(), other.data.end());
    }
    Image(Image&&) noexcept = default;
    Image& operator=(const Image&) = default;
    Image& operator=(Image&&) noexcept = default;
    Image(std::vector<T> pixels, std::size_t width, std::size_t height)
        : data(std::move(pixels)), w(width), h(height) {
        ensure(data.size() == w * h, "Image: pixel count differs from width times height");
    }

    T& at(std::size_t x, std::size_t y) {
        ensure(x < w && y < h, "Image: pixel outside the picture");
        return data[y * w + x];
    }
    const T& at(std::size_t x, std::size_t y) const {
        ensure(x < w && y < h, "Image: pixel outside the picture");
        return data[y * w + x];
    }
    std::span<T> row(std::size_t y) {
        ensure(y < h, "Image: row outside the picture");
        return std::span<T>(data).subspan(y * w, w);
    }
    std::span<const T> row(std::size_t y) const {
        ensure(y < h, "Image: row outside the picture");
        return std::span<const T>(data).subspan(y * w, w);
    }

    friend bool operator==(const Image&, const Image&) = default;

    // Every pixel fx times across and every row fy times down; a zero factor gives an empty picture.
    Image enlarge(std::size_t fx, std::size_t fy) const
        requires std::same_as<T, std::uint8_t>;

    // Whether every whole cell `cell_w` pixels wide and 8 lines high holds at most `n` colours
    // outside `excluded` (bit i excludes colour i). Only the low four bits of a pixel count; a
    // partial cell at the right or bottom is not tested, so a picture smaller than a cell passes.
    bool cells_fit(std::size_t cell_w, std::size_t n, std::uint16_t excluded) const
        requires std::same_as<T, std::uint8_t>;
    // Whether every pixel equals the top-left pixel of its a x b block.
    bool is_block_uniform(std::size_t a, std::size_t b) const
        requires std::same_as<T, std::uint8_t>;
    // The top-left pixel of every whole a x b block: floor(w / a) x floor(h / b).
    Image shrink(std::size_t a, std::size_t b) const
        requires std::same_as<T, std::uint8_t>;

    // Each output pixel the mean of two neighbours across; an odd last column is dropped.
    Image halve_width() const
        requires std::same_as<T, Rgb> || std::same_as<T, Lab>;

    // Four columns become three: the first two kept, the last two mixed in linear light.
    Image squeeze_for_hires240() const
        requires std::same_as<T, Rgb>;

    // Centres the picture in a 320- or 384-pixel screen as one hires band.
    BandedPicture center_in_screen() const
        requires std::same_as<T, std::uint8_t>;

    // As center_in_screen, at a column offset that is a multiple of 4, every fourth pixel
    // repeating the third (the 1, 1, 2 pixel widths of the 240-pixel mode).
    BandedPicture center_in_screen_hires240() const
        requires std::same_as<T, std::uint8_t>;
};

using IndexImage = Image<std::uint8_t>;
using RgbImage = Image<Rgb>;
using LabImage = Image<Lab>;

// A 16-colour picture as the raced viewers take it: rows band_top up to band_end shown pixel for
// pixel, the rest in blocks of the `chunky` shape.
struct BandedPicture {
    IndexImage image;
    std::size_t band_top = 0;
    std::size_t band_end = 0;
    Chunky chunky = Chunky::c2x2;
};

// The helpers are compiled once, in image.cpp.
extern template struct Image<std::uint8_t>;
extern template struct Image<Rgb>;
extern template struct Image<Lab>;

// Unpacks 16-colour data stored by column pairs, two pixels a byte (even column in the low
// nybble); bytes beyond the data read as 0.
IndexImage unpack_nybble_columns(std::span<const std::uint8_t> bytes, std::size_t w, std::size_t h);

}  // namespace kelvorin::core

// Conversions made by hand for the export tests: pictures that keep their format's cell rules, the
// settings fitted to them, and the chunks of a PNG file walked as a reader would.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/convert/plain_picture.hpp"
#include "core/formats/table.hpp"

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace kelvorin::core::testing {

// Numbers from a fixed seed.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    std::uint8_t colour() { return static_cast<std::uint8_t>(next() % 16); }

private:
    std::uint32_t state_;
};

// Every cell_w x 8 cell draws its pixels from `fixed` (when set) and `n` colours of its own.
inline IndexImage cell_picture(std::size_t w, std::size_t h, std::size_t cell_w, std::size_t n,
                               std::optional<std::uint8_t> fixed, std::uint32_t seed) {
    Dice dice(seed);
    IndexImage out(w, h);
    for (std::size_t cy = 0; cy * 8 < h; ++cy)
        for (std::size_t cx = 0; cx * cell_w < w; ++cx) {
            std::vector<std::uint8_t> colours;
            if (fixed) colours.push_back(*fixed);
            for (std::size_t i = 0; i < n; ++i) colours.push_back(dice.colour());
            for (std::size_t y = cy * 8; y < std::min(h, cy * 8 + 8); ++y)
                for (std::size_t x = cx * cell_w; x < std::min(w, (cx + 1) * cell_w); ++x)
                    out.at(x, y) = colours[dice.next() % colours.size()];
        }
    return out;
}

// Any colour anywhere.
inline IndexImage noise_picture(std::size_t w, std::size_t h, std::uint32_t seed) {
    Dice dice(seed);
    IndexImage out(w, h);
    for (auto& v : out.data) v = dice.colour();
    return out;
}

// Any colour anywhere, from a generator no packer can find a pattern in.
inline IndexImage random_picture(std::size_t w, std::size_t h, unsigned seed) {
    std::mt19937 rng(seed);
    IndexImage out(w, h);
    for (auto& p : out.data) p = static_cast<std::uint8_t>(rng() % 16);
    return out;
}

// A conversion of `pixels` in `format` with the settings fitted to it; its picture object is the
// plain picture unless one is given.
inline Conversion fitted_conversion(Format format, IndexImage pixels, OptionalColor background, Settings settings = {},
                                SharedPicture picture = nullptr) {
    settings.format = format;
    settings.w = pixels.w;
    settings.h = pixels.h;
    Conversion c;
    c.settings = settings.effective();
    c.palette = conversion_palette(c.settings);
    c.background = background;
    c.picture = picture ? std::move(picture)
                        : std::make_shared<PlainPicture>(c.settings, c.palette, pixels, background,
                                                         format_code(c.settings.format));
    c.pixels = std::move(pixels);
    return c;
}

// One chunk of a PNG file as a reader meets it.
struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

inline std::uint32_t big_endian(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The chunks after the signature; stops at a chunk that runs past the end.
inline std::vector<Chunk> chunks_of(std::span<const std::uint8_t> png) {
    std::vector<Chunk> out;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = big_endian(png, at);
        if (at + 12 + length > png.size()) break;
        out.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                       std::vector<std::uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length)});
        at += 12 + length;
    }
    return out;
}

inline std::vector<std::string> chunk_types(std::span<const std::uint8_t> png) {
    std::vector<std::string> out;
    for (const Chunk& c : chunks_of(png)) out.push_back(c.type);
    return out;
}

}  // namespace kelvorin::core::testing

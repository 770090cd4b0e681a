// Targets for the SuperCPU solver's tests and benchmark: 160 x 200 pictures of wide pixels.
#pragma once

#include "core/color/to_lab.hpp"
#include "core/convert/prepare.hpp"
#include "core/formats/table.hpp"
#include "core/image.hpp"
#include "core/scpu/candidates.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace kelvorin::core::testing {

// Calls pixel line by line, x fastest, before returning, so a lambda that captures the caller's
// locals by reference is fine here. Pixel (x, y) lands at y * 160 + x: (3, 2) is entry 323.
inline RgbImage scpu_target(const std::function<Rgb(std::size_t, std::size_t)>& pixel) {
    RgbImage out(160, 200);
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 160; ++x) out.data[y * 160 + x] = pixel(x, y);
    return out;
}

// Sky gradients with a little noise over a green hill and a yellow sun, as a photo gives.
inline RgbImage photo_scpu_target() {
    return scpu_target([](std::size_t x, std::size_t y) {
        // The noise comes from the pixel's index alone, so each run gets the same picture. The
        // unsigned product wraps modulo 2^32, which is well defined.
        std::uint32_t seed = static_cast<std::uint32_t>(y * 160 + x) * 2654435761u;
        seed ^= seed >> 13;
        // seed % 24 is 0 to 23, so the noise runs from -12 to 11; pixel (0, 0) has seed 0 and gets
        // -12.
        const float noise = static_cast<float>(seed % 24) - 12.0f;
        const float sky = 1.0f - static_cast<float>(y) / 200.0f, fx = static_cast<float>(x), fy = static_cast<float>(y);
        float r = 60 + 150 * sky + 40 * std::sin(fx / 11.0f), g = 90 + 100 * sky + 50 * std::cos(fy / 17.0f + fx / 21.0f),
              b = 120 + 120 * sky;
        // An ellipse around (120, 50) with half axes of 15 pixels and 30 lines, which looks round
        // because the pixels are twice as wide as high.
        if ((fx - 120) * (fx - 120) * 4 + (fy - 50) * (fy - 50) < 900) r = 250, g = 220, b = 90;
        if (fy > 130 + 20 * std::sin(fx / 25.0f)) r = 40 + fx / 4, g = 100, b = 30;
        // One noise value shifts all three channels alike. The clamp is needed: red can reach 60 +
        // 150 + 40 = 250 at the top, and 11 more would pass 255.
        const auto c = [&](float v) { return std::clamp(v + noise, 0.0f, 255.0f); };
        return Rgb{c(r), c(g), c(b)};
    });
}

inline const PaletteColors& scpu_palette() { return builtin_palette("colodore"); }

// Palette colour c as a target colour.
inline Rgb palette_rgb(std::uint8_t c) {
    const auto& p = scpu_palette()[c];
    return Rgb{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

inline RgbImage flat_scpu_target(std::uint8_t colour) {
    return scpu_target([&](std::size_t, std::size_t) { return palette_rgb(colour); });
}

// A target and the solve context over it, with the default dither record but its method.
struct ScpuFixture {
    // Must stay declared before context: members are initialised in this order, and the context is
    // built from target after the picture has moved in.
    RgbImage target;
    ScpuSolveContext context;

    explicit ScpuFixture(RgbImage picture, ColorMask allowed = ALL_COLORS,
                         std::optional<std::uint8_t> reserve = std::nullopt, VicModel vic = VicModel::c64,
                         DitherMethod method = DitherMethod::floyd)
        : target(std::move(picture)),
          context{target, to_lab(target), scpu_palette(), palette_to_lab(scpu_palette()), dither_of(method), allowed,
                  reserve, false, vic, std::nullopt} {}
    // Deleting the copy also leaves the class without an implicit move, so a fixture stays where
    // it was built, together with the context made over its own target.
    ScpuFixture(const ScpuFixture&) = delete;

    static Dither dither_of(DitherMethod method) {
        Dither d;
        d.method = method;
        return d;
    }
    ScpuPricing pricing(bool refine) const { return scpu_pricing(context, context.dither.method, refine); }
};

// Effective koalascpu settings.
inline Settings scpu_settings(DitherMethod method, Quality quality, VicModel vic,
                              ResampleFilter filter = ResampleFilter::lanczos) {
    Settings s;
    s.format = Format::koalascpu;
    s.w = 160;
    s.h = 200;
    s.dither.method = method;
    s.quality = quality;
    s.scpu.vic = vic;
    s.frame.filter = filter;
    return s.effective();
}

// A photo-like source converted to koalascpu as a document converts it.
inline Conversion converted_scpu_photo(DitherMethod method, Quality quality, VicModel vic) {
    const Settings s = scpu_settings(method, quality, vic);
    const SourcePicture source = [] {
        SourcePicture p;
        p.w = 240;
        p.h = 150;
        p.rgba.resize(std::size_t{240} * 150 * 4);
        for (std::size_t y = 0; y < 150; ++y)
            for (std::size_t x = 0; x < 240; ++x) {
                const float sky = 1.0f - static_cast<float>(y) / 150.0f, fx = static_cast<float>(x);
                const bool hill = static_cast<float>(y) > 100 + 15 * std::sin(fx / 30.0f);
                // The formulas stay within a byte without a clamp: red on the sky runs from about
                // 21 to 250, green and blue reach at most 240. On the hill x / 6 is an integer
                // division, so x = 100 gives 40 + 16 = 56.
                const std::uint8_t rgb[3] = {
                    static_cast<std::uint8_t>(hill ? 40 + x / 6 : 60 + 150 * sky + 40 * std::sin(fx / 23.0f)),
                    static_cast<std::uint8_t>(hill ? 100 : 90 + 100 * sky + 50 * std::cos(static_cast<float>(y) / 17.0f)),
                    static_cast<std::uint8_t>(hill ? 30 : 120 + 120 * sky)};
                for (std::size_t k = 0; k < 3; ++k) p.rgba[(y * 240 + x) * 4 + k] = rgb[k];
                p.rgba[(y * 240 + x) * 4 + 3] = 255;
            }
        return p;
    }();
    auto prepared = prepare_source(source, s, std::nullopt);
    // A failed step throws with its own message, so a test stops here rather than on a missing
    // value further on.
    if (!prepared) throw Panic("converted_scpu_photo: the source didn't prepare");
    auto conversion = convert_picture(s, &*prepared);
    if (!conversion) throw Panic("converted_scpu_photo: " + conversion.error().display());
    return std::move(*conversion);
}

}  // namespace kelvorin::core::testing

/*
 * Turns the source's RGBA bytes into two float pictures of the same size: the colours over a
 * matte, and the alpha. Both functions check the byte count first, then fill pixel i from the four
 * bytes starting at 4 * i.
 */
#include "core/source_matte.hpp"

#include "core/parallel.hpp"

namespace kelvorin::core {
namespace {

// Pixels a task: enough to outweigh the scheduling, few enough to spread a small picture.
constexpr std::size_t pixel_grain = 16384;

// The loops index the bytes unchecked, so both callers run this before anything else.
void ensure_size(const SourcePicture& source) {
    ensure(source.rgba.size() == std::size_t{source.w} * source.h * 4, "source picture: byte count differs from its size");
}

}  // namespace

// Red is the lowest byte: 0x0000FF gives {255, 0, 0}.
Rgb matte_rgb(RgbTriple matte) {
    return {static_cast<float>(matte & 0xff), static_cast<float>((matte >> 8) & 0xff),
            static_cast<float>((matte >> 16) & 0xff)};
}

RgbImage flatten_on(const SourcePicture& source, RgbTriple matte) {
    ensure_size(source);
    const Rgb m = matte_rgb(matte);
    RgbImage out(source.w, source.h);
    // The ranges write separate pixels, so no lock is needed.
    parallel_for_ranges(out.data.size(), pixel_grain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint8_t* p = &source.rgba[4 * i];
            // Alpha 51 gives a = 0.2, so colour 0 on matte 255 becomes 204.
            const float a = static_cast<float>(p[3]) / 255.0f, rest = 1.0f - a;
            out.data[i] = {rest * m.r + a * static_cast<float>(p[0]), rest * m.g + a * static_cast<float>(p[1]),
                           rest * m.b + a * static_cast<float>(p[2])};
        }
    });
    return out;
}

RgbImage alpha_image(const SourcePicture& source) {
    ensure_size(source);
    RgbImage out(source.w, source.h);
    parallel_for_ranges(out.data.size(), pixel_grain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const float a = static_cast<float>(source.rgba[4 * i + 3]);
            out.data[i] = {a, a, a};
        }
    });
    return out;
}

}  // namespace kelvorin::core

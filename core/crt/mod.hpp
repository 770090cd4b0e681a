// The television view's entry: a picture framed as the VIC-II shows it, then decoded by the set
// once, or twice for the 6567R8 over composite, whose subcarrier phase alternates from frame to
// frame (the interface shows the two frames in turn, or blended, as the set's dot crawl).
#pragma once

#include "core/crt/chip.hpp"
#include "core/crt/frame.hpp"
#include "core/crt/options.hpp"
#include "core/image.hpp"
#include "core/color/palette.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

// The decoded frames and the geometry the interface draws them by.
struct CrtSignal {
    // frames × lines × samples_per_line × R, G, B, each binary16 little-endian.
    std::vector<std::uint8_t> samples;
    CrtRect picture{};
    std::uint64_t samples_per_line = 0;
    std::uint64_t lines = 0;
    std::uint64_t frames = 0;
    double samples_per_pixel = 0;
    double sample_offset = 0;  // sample k lies at frame x = (k + sample_offset) / samples_per_pixel
    double pixel_aspect = 0;
    std::uint64_t screen_w = 0;
    std::uint64_t screen_h = 0;
    std::uint64_t vis_w = 0;
    double frame_hz = 0;
    double fsc_mhz = 0;
    double sample_rate_mhz = 0;
    std::uint32_t top_raster = 0;
    std::int32_t vis_x = 0;
    std::int32_t x0 = 0;
    std::int32_t window_x = 0;
    std::int32_t window_y = 0;
    VicChip chip;
    bool ntsc = false;
};

// Two frames only where the subcarrier's phase differs between consecutive frames and shows.
std::size_t crt_frame_count(VicChip chip, SignalConnection connection);

// The picture (colour indices) on the chip's frame with `border` around it, the per-line border
// colours painted beside its lines when given, placed at `scale` and, when given, `top` raster
// lines from line 51; then rendered.
CrtSignal compose_crt_signal(const IndexImage& picture, const PaletteColors& palette, VicChip chip, PixelShape scale,
                             std::uint8_t border, std::optional<std::span<const std::uint8_t>> line_borders,
                             std::optional<std::int32_t> top, const SignalOptions& options);

CrtSignal render_crt_signal(const CrtFrame& frame, const PaletteColors& palette, const SignalOptions& options,
                            CrtRect picture);

}  // namespace kelvorin::core

/*
 * Puts a picture on the chip's frame and turns that frame into binary16 RGB samples.
 * compose_crt_signal builds the frame and ends in render_crt_signal, which clamps the options,
 * sizes one buffer for all the frames, has decode_crt_frame fill it and copies the chip's geometry
 * beside it. A caller that holds a CrtFrame may go straight to render_crt_signal, whose picture
 * rectangle is only passed through to the result.
 */
#include "core/crt/mod.hpp"

#include "core/crt/decode.hpp"
#include "core/parallel.hpp"

namespace kelvorin::core {

std::size_t crt_frame_count(VicChip chip, SignalConnection connection) {
    // 227.5 cycles a line × 263 lines leaves half a cycle; PAL's and the 6567R56A's frames are whole.
    return chip == VicChip::mos6567r8 && connection == SignalConnection::composite ? 2 : 1;
}

CrtSignal compose_crt_signal(const IndexImage& picture, const PaletteColors& palette, VicChip chip, PixelShape scale,
                             std::uint8_t border, std::optional<std::span<const std::uint8_t>> line_borders,
                             std::optional<std::int32_t> top, const SignalOptions& options) {
    CrtFrame frame(chip, border);
    // Border colours cover the whole unblanked width of their rows, so they go down before the
    // picture, which they would otherwise paint over.
    if (line_borders) frame.paint_line_borders(*line_borders, scale.h, top, picture.h);
    const CrtRect rect = frame.place_picture(picture, scale, top);
    return render_crt_signal(frame, palette, options, rect);
}

CrtSignal render_crt_signal(const CrtFrame& frame, const PaletteColors& palette, const SignalOptions& options,
                            CrtRect picture) {
    const SignalOptions o = options.clamped();
    const VicChip chip = frame.chip;
    const StandardFacts& s = standard_facts(chip);
    const ChipTiming& t = chip_timing(chip);

    CrtSignal out;
    out.frames = crt_frame_count(chip, o.connection);
    out.lines = static_cast<std::uint64_t>(s.height);
    out.samples_per_line = s.samples_per_line;
    // Six bytes a sample: three channels of two bytes.
    const std::size_t frame_bytes = s.samples_per_line * static_cast<std::size_t>(s.height) * 6;
    out.samples.assign(frame_bytes * out.frames, 0);
    const std::span<std::uint8_t> bytes(out.samples);
    if (out.frames == 1) {
        decode_crt_frame(frame, palette, o, 0, bytes);
    } else {
        // Each call writes its own half of the buffer and only reads the frame, palette and
        // options, so the two need no lock.
        parallel_invoke([&] { decode_crt_frame(frame, palette, o, 0, bytes.first(frame_bytes)); },
                        [&] { decode_crt_frame(frame, palette, o, 1, bytes.subspan(frame_bytes)); });
    }

    out.picture = picture;
    out.samples_per_pixel = s.samples_per_pixel;
    // Sample k is centred on half-sample 2k in build_edge_taps; the middle of that half-sample
    // lies 2k + 0.5 half-samples in, which is k + 0.25 samples.
    out.sample_offset = 0.25;
    out.pixel_aspect = s.pixel_aspect;
    out.screen_w = static_cast<std::uint64_t>(s.width);
    out.screen_h = static_cast<std::uint64_t>(s.height);
    out.vis_w = t.vis_w;
    out.frame_hz = t.frame_hz;
    out.fsc_mhz = s.fsc_mhz;
    out.sample_rate_mhz = sample_rate_mhz(chip);
    out.top_raster = s.top_raster;
    out.vis_x = vis_x(chip);
    out.x0 = x0_column(chip);
    out.window_x = out.x0 + 24;
    out.window_y = s.window_y;
    out.chip = chip;
    out.ntsc = is_ntsc(chip);
    return out;
}

}  // namespace kelvorin::core

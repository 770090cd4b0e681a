/*
 * Produces the television view's signal from the document. The command resolves the picture under
 * the hand edits, settles the border and the lines' colors, frames the picture as its format
 * needs, and passes it all to the signal's composer. The geometry goes back as JSON and the
 * samples as bytes. The framing functions take plain values instead of the app, so they can be
 * called without a document.
 */
#include "api/commands/crt.hpp"

#include "api/app.hpp"
#include "api/conversion_facts.hpp"
#include "api/crt_options.hpp"
#include "core/catalogue/catalogue.hpp"
#include "core/convert/conversion.hpp"
#include "core/formats/painted.hpp"
#include "core/crt/mod.hpp"
#include "core/pack16/layout.hpp"
#include "core/settings/lines.hpp"

#include <chrono>

namespace kelvorin::api {
namespace {

constexpr std::uint8_t light_grey = 15;

// Row y's colour in the report's "edge" list: its low 8 bits, 0 when there is no such entry.
std::uint8_t edge_color(const nlohmann::json& report, std::size_t y) {
    if (!report.is_object()) return 0;
    const auto edge = report.find("edge");
    if (edge == report.end() || !edge->is_array() || y >= edge->size()) return 0;
    const nlohmann::json& entry = (*edge)[y];
    if (!entry.is_number_integer() || entry.get<std::int64_t>() < 0) return 0;
    // Entry 271 gives 15, since 271 & 0xFF is 15. Negative entries were turned into 0 above, so
    // the unsigned read can't wrap.
    return static_cast<std::uint8_t>(entry.get<std::uint64_t>() & 0xFF);
}

// `band` columns before every row, row y's colour given by `color_of(y)`.
template <class ColorOf>
core::IndexImage with_left_band(const core::IndexImage& shown, std::size_t band, ColorOf color_of) {
    // A row 1 2 with a band of 3 in color 15 becomes 15 15 15 1 2. The color is asked for once a
    // row.
    core::IndexImage out(shown.w + band, shown.h);
    for (std::size_t y = 0; y < shown.h; ++y) {
        const std::span<std::uint8_t> row = out.row(y);
        std::fill_n(row.begin(), band, color_of(y));
        std::copy(shown.row(y).begin(), shown.row(y).end(), row.begin() + static_cast<std::ptrdiff_t>(band));
    }
    return out;
}

// Holds the geometry and timing only: the samples go into the reply's body, and the caller adds
// `ms`.
json::Value signal_reply(const core::CrtSignal& s) {
    json::Value picture = json::Value::array();
    for (const std::int32_t v : s.picture) picture.push_back(v);
    return {
        {"standard", core::standard_facts(s.chip).name},
        {"vic", s.chip.name()},
        {"samples", s.samples_per_line},
        {"lines", s.lines},
        {"frames", s.frames},
        {"samplesPerPixel", s.samples_per_pixel},
        {"sampleOffset", s.sample_offset},
        {"pixelAspect", s.pixel_aspect},
        {"screenW", s.screen_w},
        {"screenH", s.screen_h},
        {"topRaster", s.top_raster},
        {"visX", s.vis_x},
        {"visW", s.vis_w},
        {"x0", s.x0},
        {"windowX", s.window_x},
        {"windowY", s.window_y},
        {"picture", std::move(picture)},
        {"frameHz", s.frame_hz},
        {"fscMhz", s.fsc_mhz},
        {"sampleRateMhz", s.sample_rate_mhz},
    };
}

}  // namespace

std::uint8_t crt_border_color(core::Format format, core::OptionalColor border_setting, core::OptionalColor background,
                              std::uint8_t border_argument) {
    // The argument is used only when the format, setting and background give no color, and is cut
    // to the 16 colors: 18 becomes 2.
    return core::export_border_colour(format, border_setting, background).value_or(border_argument & 0x0F);
}

CrtPicture crt_picture(core::Format format, const core::IndexImage& shown, const nlohmann::json& report,
                       const std::optional<std::vector<std::uint8_t>>& line_backgrounds, std::uint8_t background) {
    // The scpu family is dealt with first and returns by itself, so its pictures don't reach the
    // band rules below.
    const core::FormatInfo& info = core::describe_format(format);
    const core::PixelShape px = info.px;
    if (info.family == core::FormatFamily::scpu) {
        // Each pixel doubled after the line's extra first pixel; the last half pixel falls off.
        core::IndexImage out(2 * shown.w, shown.h);
        // The width is tested because an empty row has no first pixel to write the edge color to.
        // With edge color e, a row a b becomes e a a b: a shows twice, b only once.
        for (std::size_t y = 0; y < shown.h && shown.w > 0; ++y) {
            const std::span<const std::uint8_t> from = shown.row(y);
            const std::span<std::uint8_t> to = out.row(y);
            to[0] = edge_color(report, y);
            for (std::size_t k = 0; k + 1 < to.size(); ++k) to[k + 1] = from[k / 2];
        }
        // The doubling is already in the pixels, so each of them covers a single frame pixel.
        return {std::move(out), {1, 1}};
    }
    // The band is in the picture's own pixels: on multicolour FLI 12 of them cover the 24 hidden columns.
    switch (info.band_shows) {
        case core::BandShows::light_grey:
            return {with_left_band(shown, info.band, [](std::size_t) { return light_grey; }), px};
        case core::BandShows::background:
            return {with_left_band(shown, info.band,
                                   [&](std::size_t y) {
                                       // Rows past the end of the list, or all rows without a
                                       // list, take the picture's background. With 100 entries,
                                       // row 99 uses its own and row 100 the background.
                                       return line_backgrounds && y < line_backgrounds->size() ? (*line_backgrounds)[y]
                                                                                               : background;
                                   }),
                    px};
        // Formats without a band leave the switch, and the picture is returned unchanged with the
        // format's pixel shape.
        case core::BandShows::none: break;
    }
    return {shown, px};
}

std::optional<std::int32_t> crt_picture_top(core::Format format, core::VicChip chip) {
    // A full-screen picture starts where its viewer starts it on the chip's standard, above the window.
    const auto layout = core::full_screen_layout(format);
    if (!layout) return std::nullopt;
    // An NTSC chip uses the NTSC start only if the layout has an `ntsc` value other than 0;
    // otherwise the PAL start holds for it too.
    const std::uint32_t first = core::is_ntsc(chip) && layout->ntsc != 0 ? layout->first_ntsc : layout->first_pal;
    return static_cast<std::int32_t>(first) - static_cast<std::int32_t>(core::STANDARD_SCREEN.first_line);
}

CommandReply handle_crt_signal(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_crt_signal_args(args);
    if (!read) return CommandReply::fail(read.error());
    const core::VicChip chip = read->vic;

    // Held until the command returns, so the edits and the conversion read below stay in step
    // while the signal is composed.
    auto doc = app.lock_document();
    const auto conversion = doc->conversion();
    if (!conversion) return CommandReply::fail(conversion.error().display());
    const core::Conversion& c = **conversion;
    // Without hand edits a null pointer is passed instead of an empty layer.
    const core::PictureView view = core::resolve_painted_pixels(c, doc->edits.any_edited() ? &doc->edits : nullptr);
    // Format and settings come from the conversion, not from the document, so they fit the pixels
    // being shown.
    const core::Format format = c.settings.format;
    const std::uint8_t background = c.background.value_or(0);
    // Settled before the lines, since both the line colors and the line borders take it. It gets
    // the background as an optional, so a missing one isn't mistaken for color 0.
    const std::uint8_t border = crt_border_color(format, c.settings.border, c.background, read->border.value_or(0));
    const core::ResolvedLines lines = core::LineColors::resolve(c.settings, background, border);
    const CrtPicture picture = crt_picture(format, view.shown, view.report, lines.bg, background);

    // The time covers the top, the line borders and the signal, not the conversion or the framing
    // before it.
    const auto start = std::chrono::steady_clock::now();
    const std::optional<std::int32_t> top = crt_picture_top(format, chip);
    // The FLI limit on border changes is the PAL viewer's.
    const std::optional<core::LineList> line_borders =
        core::line_borders(c.settings, background, border, chip == core::VicChip::mos6569);
    // Only a view into `line_borders`, which has to outlive the call below. It stays empty when
    // there is no list.
    std::optional<std::span<const std::uint8_t>> borders;
    if (line_borders) borders = *line_borders;
    core::CrtSignal signal = core::compose_crt_signal(picture.pixels, c.palette, chip, picture.scale, border, borders,
                                                      top, read->options.clamped());
    json::Value reply = signal_reply(signal);
    reply["ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return CommandReply::success(std::move(reply), std::move(signal.samples));
}

}  // namespace kelvorin::api

/*
 * Turns a conversion and the document's side of a render into one JSON reply and one run of bytes.
 * build_render_parts first resolves the shown picture from the conversion and the edits, then
 * derives the reply's facts from it. Most facts follow the settings the conversion was made with,
 * while the border and the frame tool follow the document's present settings, so the two must not
 * be swapped. The byte run has no header: a reader needs `w`, `h` and `has_sketch` from the JSON
 * to split it.
 */
#include "api/conversion_facts.hpp"

#include "api/replies.hpp"
#include "core/catalogue/catalogue.hpp"
#include "core/convert/conversion.hpp"
#include "core/formats/painted.hpp"
#include "core/convert/preview.hpp"
#include "core/flispr/owners.hpp"
#include "core/flispr/picture.hpp"
#include "core/frame/geometry.hpp"
#include "core/prg/fullraced/fit_report.hpp"
#include "core/prg/viewer_usage.hpp"
#include "core/settings/lines.hpp"

#include <algorithm>
#include <cmath>

namespace kelvorin::api {

namespace {

// JSON has no form for NaN or infinity, so those become null.
json::Value finite_or_null(double v) { return std::isfinite(v) ? json::Value(v) : json::Value(nullptr); }

json::Value placement_json(const core::Placement& p) {
    json::Value out = json::Value::array();
    for (const double v : p) out.push_back(finite_or_null(v));
    return out;
}

json::Value color_or_null(const core::OptionalColor& c) { return c ? json::Value(*c) : json::Value(nullptr); }

// How many of the painted pixels each band's colour shows, in band order: with a source only the
// edited pixels count, without one every pixel does. None for a picture of another family, or an
// edit layer of another size than the picture.
std::optional<json::Value> flispr_owns_painted(const core::Conversion& conv, const core::EditLayer& edits,
                                               bool has_source) {
    // Dereferences `conv.picture` unchecked; the caller tests it first.
    const auto* picture = core::picture_as<core::FlisprPicture>(*conv.picture);
    if (!picture || edits.data.size() != conv.pixels.data.size()) return std::nullopt;
    const core::FlisprLayers layers = core::split_flispr_picture(*picture, edits.overlay(conv.pixels));
    const std::vector<std::uint8_t> owners = core::map_flispr_pixel_owners(layers);
    // An owner at or past the band count belongs to no band and is skipped. With a source and
    // three edited pixels owned by bands 2, 2 and none, band 2 gets 2 and the others stay at 0.
    std::array<std::uint64_t, core::SPRITE_BAND_COUNT> counts{};
    for (std::size_t i = 0; i < std::min(edits.data.size(), owners.size()); ++i)
        if (owners[i] < core::SPRITE_BAND_COUNT && (!has_source || edits.data[i] != core::EDIT_UNSET))
            ++counts[owners[i]];
    return json::Value(counts);
}

}  // namespace

const core::Settings& conversion_settings(const core::Conversion& conversion) { return conversion.settings; }

bool frame_covered(const core::Settings& settings, std::size_t w, std::size_t h) {
    return core::check_frame_covered(settings, w, h);
}

void build_render_parts(const core::Conversion& conv, const RenderInputs& in, json::Value& reply,
                        std::vector<std::uint8_t>& bytes) {
    const core::PictureView view = core::resolve_painted_pixels(conv, in.edits.any_edited() ? &in.edits : nullptr);
    const auto elapsed = std::chrono::steady_clock::now() - in.start;
    // A start time later than now gives 0 instead of a negative duration.
    const double ms = elapsed.count() < 0 ? 0.0 : std::chrono::duration<double, std::milli>(elapsed).count();
    const core::IndexImage& image = view.shown;
    const std::size_t w = image.w, h = image.h;

    // True while the document asks for the fast quality but the conversion at hand was made with
    // the best one.
    const bool refined = conv.settings.quality == core::Quality::best && in.settings.quality == core::Quality::fast;
    // A sketch of another size than the picture is left out, because its plane is read by the
    // picture's `w` and `h`. The same flag goes into the JSON and decides whether the plane is
    // appended, so the two can't disagree.
    const bool has_sketch = in.want_sketch && in.sketch.any_visible() && in.sketch.w == w && in.sketch.h == h;

    std::array<std::size_t, 2> src_size{conv.source_size.w, conv.source_size.h};
    if (in.source_size) src_size = *in.source_size;
    std::array<std::uint64_t, 16> used{};
    // Counts the shown picture, edits included. The mask keeps the index inside the 16 counters.
    for (const auto v : image.data) ++used[v & 0x0F];

    const core::Format format = conv.settings.format;
    const auto& info = core::describe_format(format);

    // Stays null unless the format has line borders and some line sets one. Otherwise it has `h`
    // entries, null where a line is unset or past the list: a list of 2 on a picture of 200 lines
    // ends in 198 nulls.
    json::Value line_border(nullptr);
    const auto& border_list = conv.settings.lines.border;
    const bool any_set = std::any_of(border_list.begin(), border_list.end(), [](const auto& c) { return c.has_value(); });
    if (info.line_border && any_set) {
        line_border = json::Value::array();
        for (std::size_t i = 0; i < h; ++i)
            line_border.push_back(i < border_list.size() ? color_or_null(border_list[i]) : json::Value(nullptr));
    }
    // What the band beside the picture shows, one color a line: 15 throughout for light grey, or
    // each line's background, with 0 standing in when the conversion has none. Null for other
    // formats.
    json::Value strip(nullptr);
    if (info.band_shows == core::BandShows::light_grey) {
        strip = json::Value(std::vector<int>(h, 15));
    } else if (info.band_shows == core::BandShows::background) {
        strip = json::Value(core::line_backgrounds(conv.settings, conv.background.value_or(0)));
    }

    // The document's border: a change of it alone keeps the cached conversion.
    json::Value border = color_or_null(core::export_border_colour(in.settings, conv.background));

    json::Value clash = json::Value::array();
    for (const auto& cell : view.cells) clash.push_back({{"cx", cell[0]}, {"cy", cell[1]}});
    // A copy, so that `ownsPainted` can be added to the reply while the usage below is worked out
    // from the view's own report.
    json::Value report = view.report;
    json::Value usage = core::viewer_usage_json(conv.settings, image, view.report);
    if (conv.picture)
        if (std::optional<json::Value> owns = flispr_owns_painted(conv, in.edits, in.source_size.has_value()))
            report["ownsPainted"] = std::move(*owns);
    const std::optional<core::FitReport> fit = core::hires16_fit_report(format, image);

    // Null means the conversion kept no edge map, 0 that it has one with nothing marked. The sum
    // is 64 bits wide because a byte would wrap.
    json::Value edges(nullptr);
    if (conv.edges) {
        std::uint64_t sum = 0;
        for (const auto b : *conv.edges) sum += b;
        edges = sum;
    }

    // Uses the document's settings, whereas `crop` in the reply is the frame the conversion was
    // made with.
    const core::FrameLayout layout = core::frame_tool_geometry(in.settings, src_size[0], src_size[1]);
    json::Value frame = {{"band", layout.band}, {"fill", placement_json(layout.fill)}, {"fit", placement_json(layout.fit)},
                         {"place", placement_json(layout.place)},
                         {"screen", json::Value::array({layout.screen[0], layout.screen[1]})}};

    reply = {
        {"bg", color_or_null(conv.background)},
        {"border", std::move(border)},
        {"clash", std::move(clash)},
        {"crop", json::Value::array({finite_or_null(conv.frame.x0), finite_or_null(conv.frame.y0),
                                     finite_or_null(conv.frame.x1), finite_or_null(conv.frame.y1)})},
        {"edges", std::move(edges)},
        {"frame", std::move(frame)},
        {"h", h},
        {"has_sketch", has_sketch},
        {"lines", {{"border", std::move(line_border)}, {"strip", std::move(strip)}}},
        {"ms", ms},
        {"note", conv.note ? json::Value(*conv.note) : json::Value(nullptr)},
        {"packed", fit ? fit->to_json() : json::Value(nullptr)},
        {"palette", palette_rgb_json(conv.palette)},
        {"px", json::Value::array({info.px.w, info.px.h})},
        {"refined", refined},
        {"report", std::move(report)},
        {"screen", core::screen_placement_json(core::place_on_screen(format, w, h))},
        {"src_size", json::Value::array({src_size[0], src_size[1]})},
        {"usage", std::move(usage)},
        {"used", used},
        {"w", w},
    };

    // The planes follow each other without gaps: shown picture, converted picture, edits, then the
    // sketch at four bytes a pixel. For 320 x 200 with a sketch they start at 0, 64000, 128000 and
    // 192000, and the whole is 448000 bytes. Changing the order breaks any reader that works from
    // these offsets.
    bytes.clear();
    bytes.reserve(3 * w * h + (has_sketch ? 4 * w * h : 0));
    bytes.insert(bytes.end(), image.data.begin(), image.data.end());
    bytes.insert(bytes.end(), conv.pixels.data.begin(), conv.pixels.data.end());
    bytes.insert(bytes.end(), in.edits.data.begin(), in.edits.data.end());
    // Written low byte first whatever the machine's byte order: 0x11223344 becomes 44 33 22 11.
    if (has_sketch)
        for (const auto v : in.sketch.data)
            for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

}  // namespace kelvorin::api

/*
 * Turns the document's current pixels into what callers ask for: a view with its report, the data
 * bytes or a viewer program. Each request starts with a fresh encoding against the solved data, so
 * the results agree for the same pixels and no call depends on an earlier one.
 */
#include "core/scpu/picture.hpp"

#include "core/prg/program.hpp"
#include "core/prg/scpu_viewer.hpp"
#include "core/prg/usage.hpp"

#include <algorithm>

namespace kelvorin::core {

ScpuEncoding ScpuPicture::encode(const IndexImage& current) const {
    return encode_scpu(current.data, solved_data, palette, vic);
}

PictureView ScpuPicture::show(const IndexImage& current) const {
    ScpuEncoding encoding = encode(current);
    PictureView view;
    for (std::size_t strip = 0; strip < SCPU_STRIPS; ++strip) {
        const auto pixels = std::span(encoding.unshown).subspan(strip * 4, 4);
        if (std::ranges::any_of(pixels, [](std::uint8_t u) { return u != 0; }))
            view.cells.push_back({strip % SCPU_COLUMNS, strip / SCPU_COLUMNS});
    }
    view.report = describe_scpu_picture(encoding, vic);
    view.shown = std::move(encoding.shown);
    return view;
}

Result<std::vector<std::uint8_t>> ScpuPicture::data(const IndexImage& current) const {
    return scpu_data_bytes(encode(current).data);
}

Result<Program> ScpuPicture::program(const IndexImage& current, OptionalColor border) const {
    return build_scpu_viewer(scpu_data_bytes(encode(current).data), border.value_or(0));
}

// The edge list holds one colour a line, 200 in all, taken from the leftmost strip unless the grey
// dot covers it.
json::Value describe_scpu_picture(const ScpuEncoding& encoding, VicModel vic) {
    const ScpuData& data = encoding.data;
    json::Value edge = json::Value::array();
    // The C64C's grey dot lands on the left edge with the write that starts every line but a badline.
    for (std::size_t y = 0; y < SCPU_HEIGHT; ++y)
        edge.push_back(vic == VicModel::c64c && !is_scpu_badline(y) ? 15 : data.backgrounds[y * SCPU_COLUMNS]);
    json::Value out = json::Value::object();
    out["badlines"] = scpu_badline_colors(data);
    out["bytes"] = SCPU_DATA_BYTES;
    out["edge"] = std::move(edge);
    out["frame_use"] = scpu_viewer_usage().to_json();
    out["kind"] = "koalascpu";
    out["unshown"] = static_cast<std::size_t>(std::ranges::count(encoding.unshown, std::uint8_t{1}));
    return out;
}

}  // namespace kelvorin::core

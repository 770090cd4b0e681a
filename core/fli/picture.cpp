/*
 * Turns a stored conversion and the pixels handed in into a preview, a memory image or a runnable
 * viewer. Each path goes through the same encoding step with the picture's own colours, and the
 * preview adds a report and the cells to flag.
 */
#include "core/fli/picture.hpp"

#include "core/fli/frame_use.hpp"
#include "core/fli/program.hpp"
#include "core/fli/render.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace kelvorin::core {

// Takes the caller's pixels, not the picture's stored image, which may be older.
FliEncoding encode_fli_picture(const FliPicture& picture, const IndexImage& pixels) {
    return encode_fli(pixels.data, picture.mc, picture.bg, picture.lines, picture.palette);
}

FliViewerInput fli_viewer_input(const FliPicture& picture, const IndexImage& pixels, OptionalColor border) {
    FliViewerInput input{encode_fli_picture(picture, pixels).data, static_cast<std::uint8_t>(border.value_or(0) & 0x0F)};
    if (input.data.line_borders)
        for (std::size_t y = 0; y < input.data.line_borders->size(); ++y) {
            // A line beyond the end of the settings' list counts as unset and gets the viewer's
            // border colour.
            const OptionalColor own = y < picture.line_borders.size() ? picture.line_borders[y] : std::nullopt;
            (*input.data.line_borders)[y] = own ? *own & 0x0F : input.border;
        }
    return input;
}

json::Value describe_fli_picture(const FliPicture& picture, std::span<const std::uint8_t> unshown) {
    json::Value out = json::Value::object();
    out["kind"] = picture.mc ? "fli" : "afli";
    out["bg"] = picture.bg ? json::Value(*picture.bg) : json::Value(nullptr);
    out["unshown"] = static_cast<std::size_t>(std::ranges::count_if(unshown, [](std::uint8_t u) { return u != 0; }));
    out["bytes"] = picture.mc ? FLI_MEMORY_MC : FLI_MEMORY_HIRES;
    // Has to agree with the test in build_fli_viewer, where either list alone selects the kernels
    // with line colours.
    out["frame_use"] = fli_frame_use(picture.mc, picture.lines.bg.has_value() || picture.lines.border.has_value());
    return out;
}

PictureView FliPicture::show(const IndexImage& pixels) const {
    FliEncoding encoding = encode_fli_picture(*this, pixels);
    PictureView view;
    view.report = describe_fli_picture(*this, encoding.unshown);
    // A cell of every line: 8 x 1 hires, 4 x 1 multicolour, 37 across.
    const std::size_t width = fli_picture_width(mc), per_cell = mc ? 4 : 8, across = width / per_cell;
    // One flag a cell lists a cell once however many of its pixels can't be shown, and yields the
    // cells row by row.
    std::vector<bool> flagged(across * FLI_LINES, false);
    for (std::size_t i = 0; i < encoding.unshown.size(); ++i)
        if (encoding.unshown[i] != 0) flagged[i / width * across + i % width / per_cell] = true;
    for (std::size_t cell = 0; cell < flagged.size(); ++cell)
        if (flagged[cell]) view.cells.push_back({cell % across, cell / across});
    view.shown = std::move(encoding.shown);
    return view;
}

Result<std::vector<std::uint8_t>> FliPicture::data(const IndexImage& pixels) const {
    return build_fli_memory(encode_fli_picture(*this, pixels).data);
}

Result<Program> FliPicture::program(const IndexImage& pixels, OptionalColor border) const {
    const FliViewerInput input = fli_viewer_input(*this, pixels, border);
    return build_fli_viewer(input.data, input.border, FLI_KERNEL_CHIPS);
}

}  // namespace kelvorin::core

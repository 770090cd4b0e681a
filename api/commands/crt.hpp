// The television view's command: the picture the C64 shows, framed as the VIC-II shows its format,
// through the simulated signal of a PAL or NTSC set; the geometry as JSON, the samples as bytes.
//
// The framing's steps that depend on the format are functions of their own, so each format's rule
// can be checked with a picture of its own.
#pragma once

#include "api/channel.hpp"
#include "core/crt/chip.hpp"
#include "core/image.hpp"
#include "core/settings/enums.hpp"
#include "core/settings/fields.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::api {

CommandReply handle_crt_signal(App& app, const json::Value& args, std::span<const std::uint8_t>);

// The border around a picture: a format without a border of its own takes the argument's colour.
std::uint8_t crt_border_color(core::Format format, core::OptionalColor border_setting, core::OptionalColor background,
                              std::uint8_t border_argument);

// The picture the set is shown and the frame pixels each of its pixels covers.
struct CrtPicture {
    core::IndexImage pixels;
    core::PixelShape scale;
};

// afli and fli gain the band their FLI bug hides (light grey; each line's background), koalascpu
// is drawn at twice its width after its "edge" column; `line_backgrounds` is the resolved list, if
// any, and `background` the picture's.
CrtPicture crt_picture(core::Format format, const core::IndexImage& shown, const nlohmann::json& report,
                       const std::optional<std::vector<std::uint8_t>>& line_backgrounds, std::uint8_t background);

// The fixed top of the full-screen 16-colour formats, in raster lines from line 51; none centres.
std::optional<std::int32_t> crt_picture_top(core::Format format, core::VicChip chip);

}  // namespace kelvorin::api

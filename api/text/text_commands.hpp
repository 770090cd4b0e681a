// The text tool's two commands. Neither reads nor locks the document, and no argument fails.
//   fonts: {fonts: [{id, name}, …]}, the font list in order.
//   text {text, font, size, spacing, bold, px, shape}: {contours?, h, w} and the coverage map's
//     w × h bytes; `contours` (with `shape` true) is null for the pixel fonts.
#pragma once

#include "api/channel.hpp"
#include "api/text/text_request.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::api {

CommandReply handle_fonts(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_text(App& app, const json::Value& args, std::span<const std::uint8_t> body);

namespace text {

// The arguments of `text` with their defaults and clamps: a value of another kind, a number with
// a fraction or an exponent, or one out of the 64-bit range counts as absent.
struct TextArguments {
    TextRequest request;
    bool shape = false;
};
TextArguments read_text_arguments(const json::Value& args);

}  // namespace text

}  // namespace kelvorin::api

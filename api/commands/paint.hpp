// The paint commands' bodies: strokes travel as raw little-endian records, never inside the JSON
// arguments, and the guard that refuses a stroke drawn on a picture of another size.
#pragma once

#include "api/channel.hpp"
#include "core/document/document.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvorin::api {

// Whole 5-byte records (position u32 LE, edit-layer value) from the body's start; a short tail is
// ignored.
std::vector<core::PixelEdit> decode_paint_body(std::span<const std::uint8_t> body);
// The same split, for the sprite proposal.
std::vector<core::PixelEdit> decode_sprites_for_body(std::span<const std::uint8_t> body);
// Whole 8-byte records (position u32 LE, then R, G, B, A).
std::vector<core::SketchPaint> decode_sketch_body(std::span<const std::uint8_t> body);

// The picture's [width, height] the stroke was drawn on, when the interface sends it.
using StrokeSize = std::optional<std::array<std::uint64_t, 2>>;
// Nothing, or the message refusing a stroke whose size differs from the picture's.
std::optional<std::string> stroke_size_guard(std::size_t width, std::size_t height, const StrokeSize& size);

CommandReply handle_paint(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_sketch_paint(App& app, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api

// The three replies that describe the engine and the document: the start-up catalogue, the
// document's state after every change, and the picture with its byte planes.
#pragma once

#include "api/channel.hpp"
#include "core/color/palette.hpp"

namespace kelvorin::api {

// The catalogue: formats in menu order, palettes, colour names, dither names, default settings.
json::Value build_init_reply();

// 16 colours as [r, g, b] arrays.
json::Value palette_rgb_json(const core::PaletteColors& colors);

// The document's whole state; takes the document lock itself, so the caller must not hold it.
// Consumes a pending history note.
CommandReply build_state_reply(App& app);
// The state reply with the keys of an object added (or put in place of its own); a failed
// state reply stays the failure.
CommandReply state_reply_with(App& app, json::Value keys);
// A text, or null without one.
json::Value optional_text(const std::optional<std::string>& text);

// The converted picture's facts and its planes (shown, conversion, edit layer, and the sketch's
// RGBA when `sketch` and it has a visible pixel). Holds the document lock throughout.
CommandReply build_render_reply(App& app, bool sketch);

}  // namespace kelvorin::api

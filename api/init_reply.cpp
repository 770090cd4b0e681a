/*
 * Builds the JSON object that tells a client what it can offer before any document exists: format,
 * palette, dither and colour names, and the default settings. Its values come from fixed tables
 * and none from the App, so each call gives the same reply.
 */
#include "api/replies.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/color/palette.hpp"
#include "core/settings/settings.hpp"

#include <array>

namespace kelvorin::api {

namespace {

// The position is the C64 colour number, 0 for black to 15 for light gray, so reordering would
// rename colours.
constexpr std::array<std::string_view, 16> COLOR_NAMES{
    "black",  "white", "red",       "cyan",      "purple",      "green",      "blue",       "yellow",
    "orange", "brown", "light red", "dark gray", "gray",        "light green", "light blue", "light gray"};

}  // namespace

// Keeps the palette's order, so a colour's place in the outer array is still its number.
json::Value palette_rgb_json(const core::PaletteColors& colors) {
    json::Value out = json::Value::array();
    for (const auto& c : colors) out.push_back(json::Value::array({c[0], c[1], c[2]}));
    return out;
}

json::Value build_init_reply() {
    json::Value formats = json::Value::array();
    for (const auto f : core::FORMAT_MENU_ORDER) formats.push_back(core::format_info_json(core::describe_format(f)));
    json::Value palettes = json::Value::array();
    for (const auto& p : core::BUILTIN_PALETTES)
        palettes.push_back({{"id", p.id}, {"name", p.name}, {"rgb", palette_rgb_json(p.rgb)}});
    json::Value dithers = json::Value::array();
    for (const auto name : core::DitherMethod::names) dithers.push_back(name);
    json::Value colors = json::Value::array();
    for (const auto name : COLOR_NAMES) colors.push_back(name);
    // Freshly constructed, so the reply carries the built-in defaults and not the user's current
    // settings.
    const core::Settings defaults;
    return {
        {"color_names", std::move(colors)},
        {"defaults", defaults.to_json_value()},
        {"dithers", std::move(dithers)},
        {"formats", std::move(formats)},
        {"palettes", std::move(palettes)},
        {"version", "1.5.7"},
    };
}

}  // namespace kelvorin::api

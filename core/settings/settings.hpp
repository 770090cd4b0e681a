// The conversion settings: the one record that holds every choice of a conversion, and its fitting
// to the target format.
//
// A stored record keeps whatever the readers accepted; converters take it only through
// `Settings::effective`, which fits a copy to its format. A default-constructed `Settings` is the
// default record; every field has its default as its initialiser and the fields stand in the
// order of the JSON keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json/fwd.hpp"
#include "core/color/palette.hpp"
#include "core/settings/chars.hpp"
#include "core/settings/enums.hpp"
#include "core/settings/fields.hpp"
#include "core/settings/fli_mixed_scpu.hpp"
#include "core/settings/frame.hpp"
#include "core/settings/koala_sprites.hpp"
#include "core/settings/lines.hpp"
#include "core/settings/tone_dither.hpp"

namespace kelvorin::core {

// A palette loaded by the user.
struct Palette {
    PaletteColors rgb{};  // required in JSON

    static constexpr std::array<std::string_view, 1> keys{"rgb"};
    static constexpr std::size_t field_index(std::string_view key) { return key_index(keys, key); }
    // The value of `custom_palette`: null is no palette (core/settings/json.hpp).
    static json::JsonResult<std::optional<Palette>> from_json_value(const json::Value& value);
    friend bool operator==(const Palette&, const Palette&) = default;
};

// Hard edges kept free of dither.
struct Edges {
    float protect = 0;       // weight 0-1 with which edge pixels stay undithered; 0 is off
    std::uint32_t grow = 0;  // width of the protected outline, at most 8 once fitted

    static constexpr std::array<std::string_view, 2> keys{"protect", "grow"};
    static constexpr std::size_t field_index(std::string_view key) { return key_index(keys, key); }
    friend bool operator==(const Edges&, const Edges&) = default;
};

// Colours every cell of the bitmap formats has.
struct Cells {
    OptionalColor bg;       // absent lets the converter choose the background
    OptionalColor reserve;  // one further colour in every cell (colour memory filled with it); absent is off

    static constexpr std::array<std::string_view, 2> keys{"bg", "reserve"};
    static constexpr std::size_t field_index(std::string_view key) { return key_index(keys, key); }
    friend bool operator==(const Cells&, const Cells&) = default;
};

struct Settings {
    Format format = Format::koala;
    std::uint64_t w = 160;  // in the format's own pixels
    std::uint64_t h = 200;  // in lines
    FrameSettings frame;
    Tone tone;
    std::string palette = "colodore";  // a built-in palette id, or "custom"
    std::optional<Palette> custom_palette;  // used when `palette` is "custom"
    std::array<bool, 16> allowed{true, true, true, true, true, true, true, true,
                                 true, true, true, true, true, true, true, true};
    Dither dither;
    Edges edges;
    Cells cells;
    Mixed mixed;
    Ecm ecm;
    Chars chars;
    SpriteSheet sprites;
    KoalaSprites ks;
    Fli fli;
    Scpu scpu;
    LineColors lines;
    OptionalColor border;  // the $D020 the picture's program sets; absent is the format's own
    Quality quality = Quality::fast;
    Clock clock = Clock::mhz64;          // the turbo clock of the formats that race the beam
    std::optional<Clock> clock_choice;   // the user's clock, kept while a format forces `clock`

    static constexpr std::array<std::string_view, 23> keys{
        "format", "w",  "h",     "frame",   "tone",   "palette", "custom_palette", "allowed",
        "dither", "edges", "cells", "mixed", "ecm", "chars",   "sprites",        "ks",
        "fli",    "scpu",  "lines", "border", "quality", "clock", "clock_choice"};
    // The key's field number; 23 for any other key, which readers skip.
    static constexpr std::size_t field_index(std::string_view key) { return key_index(keys, key); }

    // JSON forms (core/settings/json.hpp). Reading from a tree gives messages without a position;
    // reading text leaves the reader right after the record and adds where it stopped.
    static json::JsonResult<Settings> from_json_value(const json::Value& value);
    static json::JsonResult<Settings> from_json(json::TextReader& reader);
    // The whole record as a tree; its objects keep their keys in byte order.
    json::Value to_json_value() const;
    // The entry "settings" of the object the writer has open, keys in declaration order.
    void to_json(json::TextWriter& writer) const;

    // The copy a conversion uses, fitted to `format`. Never fails; fitting twice changes nothing more.
    Settings effective() const;
    // Bit i set when colour i is allowed; every bit when none is.
    std::uint16_t allowed_mask() const;
    // The 16 colours the conversion measures with: the custom ones under the name "custom", else the
    // built-in palette of that name.
    PaletteColors palette_colors() const;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// The turbo clocks a format's viewer can run at, in the order offered; none for most formats.
struct FormatClocks {
    std::array<Clock, 2> clocks{};
    std::size_t count = 0;

    static FormatClocks of(Format format);
    std::span<const Clock> list() const { return std::span(clocks).first(count); }
    bool offers(Clock clock) const;
    // The clock a raced viewer runs at: a format's only clock whatever the setting says, else `chosen`.
    Clock racing(Clock chosen) const { return count == 1 ? clocks[0] : chosen; }
};

// The border colour ($D020) an export writes for a conversion with these settings that found
// `background`; none for the formats whose pictures have no border of their own.
OptionalColor export_border_colour(const Settings& settings, OptionalColor background);
// The same for a format, its border setting and its background.
OptionalColor export_border_colour(Format format, OptionalColor border, OptionalColor background);

// Fixes `background` in the setting that holds the format's background (`fli`.`bg`, the characters'
// $D021 or `cells`.`bg`), so edits tied to it keep their colour; false when the format has none or
// a setting fixes it already.
bool fix_background(Settings& settings, ColorNumber background);

}  // namespace kelvorin::core

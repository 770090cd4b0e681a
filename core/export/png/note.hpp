// The note every exported PNG carries: which format the picture was made in, at which size and in
// which palette, how the PNG's pixels show it, and the options its pixels alone don't tell. With
// it an exported PNG opens again as the very picture and settings it was made from.
//
// The note is one compact JSON object in a "tEXt" chunk with the keyword "Kelvorin". Its keys
// stand in the order of `Meta::keys`; a key whose value is absent is left out, except `bg` and
// `mixed`, which are written as null. A reader also takes the array form: the first 15 values in
// that order (`ecm`, added later, only travels in the object form).
#pragma once

#include "core/color/palette.hpp"
#include "core/settings/settings.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

struct Conversion;

// How a PNG's pixels show the picture: one pixel a picture pixel, resampled for a screen without
// border, or the whole display with its border.
inline constexpr std::string_view VIEW_NATIVE = "native";
inline constexpr std::string_view VIEW_SCREEN = "screen";
inline constexpr std::string_view VIEW_DISPLAY = "display";

// The keyword of the note's text chunk.
inline constexpr std::string_view NOTE_KEYWORD = "Kelvorin";

struct Meta {
    Format format = Format::koala;
    std::uint64_t w = 0;  // in the format's own pixels
    std::uint64_t h = 0;  // in lines
    OptionalColor bg;
    std::string view;     // one of the three views; the reader doesn't check which
    PaletteColors palette{};
    std::optional<Mixed> mixed;                    // format mixed only
    std::optional<Clock> clock;                    // the formats whose clock the user chooses
    std::optional<KoalaSprites> ks;                // the bitmaps with sprites: every placed sprite a pin
    std::optional<SpriteSheet> sheet;              // the sprite sheet's roles
    OptionalColor reserve;                         // the multicolour bitmaps' reserved colour
    std::optional<Chars> chars;                    // the character formats, their shared colours filled in
    std::optional<std::array<std::uint64_t, 2>> at;  // display view: the picture's top-left pixel
    std::optional<LineColors> lines;
    OptionalColor border;
    std::optional<Ecm> ecm;                        // the charset logo, so its mode comes back

    static constexpr std::array<std::string_view, 16> keys{
        "format", "w",     "h",       "bg",    "view", "palette", "mixed",  "clock",
        "ks",     "sheet", "reserve", "chars", "at",   "lines",   "border", "ecm"};
    // The array form holds the first 15.
    static constexpr std::size_t array_values = 15;

    // The note of the document's current conversion for a view; the export then sets a koala
    // picture's `bg` to its data's background and the display view's `at`.
    static Meta from_document(const Conversion& conversion, std::string_view view);

    // The compact JSON text.
    std::string to_json() const;
    // The note from its JSON text; none on any fault (a missing required key, a key given twice, a
    // value of the wrong type or out of range, anything but white space after the value).
    static std::optional<Meta> from_json(std::string_view text);
    // The note of a PNG file (its chunks walked from byte 8, CRCs not checked); none when it has
    // none before IEND, when a chunk runs past the end, or when the note can't be read.
    static std::optional<Meta> parse(std::span<const std::uint8_t> png);

    friend bool operator==(const Meta&, const Meta&) = default;
};

// A conversion's placed sprites or a sprite sheet's chosen roles, as settings.
struct PlacedPins {
    std::optional<KoalaSprites> ks;
    std::optional<SpriteSheet> sheet;
};

// The bitmap-with-sprites picture's sprite settings with every placed sprite as a pin, or the
// sprite sheet's roles (`auto` off); both none for any other picture. The note and the freezing
// of a conversion into edits read it.
PlacedPins ks_with_placed_pins(const Conversion& conversion);

// The pin rule: `settings` with its pins replaced by the placed sprites (each given as a pin of
// kind hires or mc with its own colour), in their order, and $D025/$D026 set. A sprite takes the id
// of the first settings pin at its place that no earlier sprite took; then ids are made unique.
KoalaSprites pin_placed_sprites(const KoalaSprites& settings, std::vector<Pin> placed, ColorNumber d025,
                                ColorNumber d026);

}  // namespace kelvorin::core

// Freezing the conversion into hand edits: every pixel the C64 shows becomes an edit, and each
// automatic choice the edits depend on (a background, FLI sprite colours, placed sprites, a sprite
// sheet's roles) becomes a fixed setting, so later settings leave the picture as it is.
#pragma once

#include "core/document/document.hpp"
#include "core/json/value.hpp"

#include <functional>
#include <optional>
#include <string>

namespace kelvorin::core {

// What the shown picture gives freezing: its pixels and the format's report.
struct ShownPicture {
    IndexImage pixels;
    json::Value report = json::Value::object();
};

// The conversion's services freezing reads, filled by the application with the real ones.
struct FreezeServices {
    // Document::shown_picture of a conversion under the edits.
    std::function<ShownPicture(const Conversion&, const EditLayer&)> shown;
    // ks_with_placed_pins: for a bitmap with sprite overlays, its sprite settings with every placed
    // sprite pinned and the shared colours set; none for any other picture.
    std::function<std::optional<KoalaSprites>(const Conversion&)> ks_with_placed_pins;
    // For a sprite sheet picture, the sheet settings of the roles it chose (auto off); else none.
    std::function<std::optional<SpriteSheet>(const Conversion&)> sheet_roles;
};

inline constexpr std::string_view FREEZE_LABEL = "Freeze conversion into edits";

// `Document::freeze_conversion`: one undo step, and the note saying what was fixed; nothing is
// recorded and there is no note when the picture already is what it shows.
Result<std::optional<std::string>> freeze_conversion(Document& document, const FreezeServices& services);

// The array under `key` of an object: its non-negative integers cut to a byte, others skipped.
std::vector<std::uint8_t> json_byte_list(const json::Value& value, std::string_view key);

}  // namespace kelvorin::core

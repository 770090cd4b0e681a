// The sprite overlay records of the bitmap-with-sprites formats: how many sprites the converter
// places and of which kinds, their shared colours, and the pins and sprite-free zones the user drew.
//
// Positions and sizes are on the format's whole canvas (open borders included): x and widths in
// hires pixels, y and heights in raster lines. A sprite's box is 24 × 21.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/json/fwd.hpp"
#include "core/settings/enums.hpp"
#include "core/settings/fields.hpp"

namespace kelvorin::core {

// A sprite the user placed; every conversion keeps it.
struct Pin {
    std::int32_t x = 0;  // left edge of the box; required in JSON
    std::int32_t y = 0;  // top line of the box; required in JSON
    PinKind kind = PinKind::automatic;
    OptionalColor own;      // the sprite's own colour; absent lets the converter choose
    std::uint32_t id = 0;   // identity across edits; 0 is no id yet

    static constexpr std::array<std::string_view, 5> keys{"x", "y", "kind", "own", "id"};
    static constexpr std::size_t field_index(std::string_view key) { return key_index(keys, key); }
    friend bool operator==(const Pin&, const Pin&) = default;
};

// A rectangle sprites keep out of.
struct Zone {
    std::int32_t x = 0;  // required in JSON
    std::int32_t y = 0;  // required in JSON
    std::int32_t w = 24;
    std::int32_t h = 21;

    static constexpr std::array<std::string_view, 4> keys{"x", "y", "w", "h"};
    static constexpr std::size_t field_index(std::string_view key) { return key_index(keys, key); }
    // The list under "zones" (or "avoid") read from text at the reader's position
    // (core/settings/json.hpp).
    static json::JsonResult<std::vector<Zone>> from_json(json::TextReader& reader);
    friend bool operator==(const Zone&, const Zone&) = default;
};

struct KoalaSprites {
    std::uint64_t auto_ = 64;  // key "auto": sprites the converter places itself; above 64 acts as 64
    SpriteKinds kinds = SpriteKinds::both;
    OptionalColor d025;  // shared multicolour 1; absent lets the converter choose
    OptionalColor d026;  // shared multicolour 2
    float blend = 0.5f;  // edge blend, 0 a hard edge
    std::vector<Pin> pins;
    std::vector<Zone> zones;  // readers also take the key "avoid"
    bool zone_dma = true;     // a zone also keeps out sprites whose data fetch (the line above) meets it

    static constexpr std::array<std::string_view, 8> keys{"auto", "kinds", "d025",  "d026",
                                                          "blend", "pins", "zones", "zone_dma"};
    // "avoid" is the second name of "zones".
    static constexpr std::size_t field_index(std::string_view key) {
        return key == "avoid" ? key_index(keys, "zones") : key_index(keys, key);
    }
    // The PNG note's entry "ks", which may be null (core/settings/json.hpp).
    static json::JsonResult<std::optional<KoalaSprites>> from_json_bytes(json::TextReader& reader);
    static void to_json_compact(json::TextWriter& writer, const std::optional<KoalaSprites>& ks);
    friend bool operator==(const KoalaSprites&, const KoalaSprites&) = default;
};

}  // namespace kelvorin::core

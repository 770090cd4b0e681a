// The place-sprites assistant: new sprites for a bitmap-with-sprites picture where what was painted
// doesn't show, or over a chosen area, and their pinning in a copy of the settings so that the next
// conversion keeps them.
//
// The assistant weighs the area's pixels, chooses the shared colours when the picture has no
// multicolour sprite yet, places sprites greedily around the picture's pins and centres each new
// one on what it is there for. The converter's own sprites are left out: the next conversion
// places them again around the new pins. Neither function changes what it is given.
#pragma once

#include "core/image.hpp"
#include "core/koalaspr/layers.hpp"
#include "core/koalaspr/picture.hpp"
#include "core/koalaspr/records.hpp"
#include "core/settings/settings.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvorin::core {

// Where sprites should go: where the painted pixels don't show (needs) or over the area (cover),
// within the mask when one is given (a byte a canvas pixel, non-zero inside).
struct AssistArea {
    bool needs = true;
    std::optional<std::span<const std::uint8_t>> mask{};
};

struct AssistRequest {
    std::size_t most = 0;        // the sprite budget; 0 asks for nothing
    OptionalColor d025{}, d026{};  // the settings' shared colours; none lets the assistant choose
    OptionalColor own{};           // every new sprite's own colour
    OptionalColor prefer{};        // an own colour that gets a small bonus
    PinKind kind = PinKind::automatic;
};

// The least a new sprite must gain.
inline constexpr double NEEDS_MIN_GAIN = 4.0, COVER_MIN_GAIN = 40.0;

struct AssistResult {
    std::vector<PlacedSprite> sprites;  // in placement order, none pinned
    SharedColors shared{};              // $D025, $D026 the new sprites need
    std::array<bool, 2> chose{};        // the shared colour was the assistant's (automatic in the settings)
    friend bool operator==(const AssistResult&, const AssistResult&) = default;
};

// Sprites over `pixels`, the canvas as the user sees it (conversion with hand edits). Pixels of
// another size than the canvas, a mask of another size or a budget of 0 give no sprites, the
// picture's shared colours and both flags off; so does a list without a multicolour sprite, as to
// the colours and flags.
AssistResult assist_place_sprites(const KoalasprPicture& picture, const IndexImage& pixels, const AssistArea& area,
                                  const AssistRequest& request);

struct PinAddition {
    Settings settings;                  // a copy with the sprites added as pins
    std::vector<PlacedSprite> added;    // the sprites that became pins, at their pins' positions
    std::optional<std::string> note;    // when it fixed shared colours that were automatic
};

// Each sprite, made even and kept inside the format's sprite area, becomes a pin unless the picture
// has 64 pins, its own colour is above 15 or it lies within a sprite's box of a pin; a multicolour
// pin fixes each shared colour that `chose` marks and the settings leave automatic to `shared`'s.
PinAddition add_sprite_pins(const Settings& settings, std::span<const PlacedSprite> sprites, SharedColors shared,
                            std::array<bool, 2> chose);

}  // namespace kelvorin::core

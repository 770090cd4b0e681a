/*
 * Builds the sentence pieces of sprite notes; the last one compares each unpinned sprite of the
 * picture with the pins by their boxes.
 */
#include "api/sprite_notes.hpp"

#include "core/clash/recolor.hpp"

#include <algorithm>

namespace kelvorin::api {

std::string count_sprites_text(std::size_t n) { return core::count_with_noun(n, "sprite"); }

std::string note_with_space(const std::string& text) { return " " + text; }

std::string own_sprites_in_way_note(std::span<const core::PlacedSprite> picture_sprites,
                                    std::span<const core::PlacedSprite> pinned) {
    const bool in_way = std::ranges::any_of(picture_sprites, [&](const core::PlacedSprite& own) {
        // Pinned sprites are skipped, or one that is also in `pinned` would count as in its own
        // way.
        return !own.pinned() && std::ranges::any_of(pinned, [&](const core::PlacedSprite& p) {
                   return core::sprite_boxes_meet(own.x, own.y, p.x, p.y);
               });
    });
    return in_way ? " The converter's own sprites in their way move." : "";
}

}  // namespace kelvorin::api

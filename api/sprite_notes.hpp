// The pieces of the notes the sprite-pinning commands reply with.
#pragma once

#include "core/koalaspr/records.hpp"

#include <cstddef>
#include <span>
#include <string>

namespace kelvorin::api {

// "1 sprite", "2 sprites", "1,024 sprites".
std::string count_sprites_text(std::size_t n);

// A space, then the text: a sentence appended to a note.
std::string note_with_space(const std::string& text);

// " The converter's own sprites in their way move." when a sprite of the picture that no pin made
// lies within a sprite's box of one of `pinned`; else the empty text.
std::string own_sprites_in_way_note(std::span<const core::PlacedSprite> picture_sprites,
                                    std::span<const core::PlacedSprite> pinned);

}  // namespace kelvorin::api

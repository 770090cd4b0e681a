// The sprite tools of the bitmap + sprites formats: which sprites would let painted pixels show as
// painted, and placing and pinning sprites where the painting doesn't show or over an area.
#pragma once

#include "api/channel.hpp"
#include "core/convert/conversion.hpp"
#include "core/document/document.hpp"
#include "core/koalaspr/picture.hpp"
#include "core/settings/enums.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace kelvorin::api {

// The conversion's bitmap + sprites picture, or "not a Multicolor or Hires + sprites picture".
std::expected<const core::KoalasprPicture*, std::string> koala_sprites_picture_of(const core::Conversion& conversion);

// The mask of a sprite proposal: every canvas pixel of the 8 x 8 cells (cut at the edges) that
// hold a painted pixel; pixels past the canvas mark nothing.
std::vector<std::uint8_t> painted_cells_mask(std::span<const core::PixelEdit> edits, std::size_t w, std::size_t h);

// The kind of sprite the assistant may place under the settings' sprite kinds.
core::PinKind pin_kind_of(core::SpriteKinds kinds);

CommandReply handle_sprites_for(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_place_sprites(App& app, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api

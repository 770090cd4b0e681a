// The font of the last text request, kept parsed for the next one: the interface asks again on
// every change of the text or its settings.
#pragma once

#include "api/text/text_font.hpp"
#include "core/error.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kelvorin::api::text {

// A font id's file and face: the text before the last "#" and the unsigned 32-bit number after
// it, or the whole id and face 0 when what follows the "#" is no such number.
struct FontSource {
    std::string path;
    std::uint32_t index = 0;
    friend bool operator==(const FontSource&, const FontSource&) = default;
};
FontSource split_font_id(std::string_view id);

// The file's face: "{path}: {system text}" when the file can't be read, "{path}: not a font this
// can draw" when the face can't be read as an outline font.
core::Result<std::shared_ptr<TextFont>> open_text_font(const FontSource& source);

// The font of an id of the font list ("no such font: {id}" otherwise), from the one-entry cache
// when it holds this id, else read and put in its place. A failure leaves the cache as it was.
core::Result<std::shared_ptr<TextFont>> load_text_font(std::string_view id);

}  // namespace kelvorin::api::text

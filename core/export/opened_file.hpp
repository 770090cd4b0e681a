// A file opened as a picture to edit (an exported PNG, a C64 picture file, raw data): the picture
// and the settings the file tells. Every reader of such files fills one; the document builds the
// picture and its settings from it, starting from the default settings.
#pragma once

#include "core/color/palette.hpp"
#include "core/image.hpp"
#include "core/settings/settings.hpp"

#include <optional>
#include <string>
#include <utility>

namespace kelvorin::core {

struct OpenedFile {
    IndexImage picture;   // one colour 0-15 a pixel; its size becomes the settings' w and h
    std::string read_as;  // what the file was read as, for the user
    std::optional<LineColors> lines;
    std::optional<SpriteSheet> sheet;
    std::optional<KoalaSprites> ks;
    std::optional<std::string> note;  // a sentence shown once after opening
    std::optional<Chars> chars;
    std::optional<Ecm> ecm;
    std::optional<Mixed> mixed;
    OptionalColor bg;
    OptionalColor border;
    OptionalColor reserve;
    std::optional<PaletteColors> palette;
    std::optional<Clock> clock;
    Format format = Format::koala;

    OpenedFile() = default;
    // Every field but these three at its default.
    OpenedFile(Format f, IndexImage p, std::string read) : picture(std::move(p)), read_as(std::move(read)), format(f) {}

    friend bool operator==(const OpenedFile&, const OpenedFile&) = default;
};

}  // namespace kelvorin::core

// Screenshot recognition: a picture that already is a C64 hires or multicolour bitmap in some C64
// palette, perhaps scaled up by a whole factor and framed by an emulator's border, is found out so
// that it can open in that format a pixel each and convert back exactly.
#pragma once

#include "core/color/palette.hpp"
#include "core/settings/enums.hpp"
#include "core/source/source.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvorin::core {

// The palettes of the VICE emulator (rows 0-21), then the same without "frodo" as VICE shows them
// at its default colour settings (rows 22-42). The order is the search order and the tie-break.
extern const std::array<PaletteEntry, 43> VICE_PALETTES;

struct ScreenshotMatch {
    // Where the whole source lies on the format's canvas, as fractions of its width and height:
    // x0, y0, x1, y1, the value for the frame's `place`.
    std::array<double, 4> frame_place{};
    std::optional<std::string> palette_id;    // the built-in palette that matched strictly
    std::optional<std::string> palette_name;  // the VICE palette that matched
    PaletteColors colors{};                   // the palette to convert with
    std::uint64_t picture_w = 0;              // in the format's pixels
    std::uint64_t picture_h = 0;
    std::uint64_t scale = 1;                  // source pixels per C64 pixel each way, 1-8
    std::uint8_t fill_color = 0;              // the canvas around the picture and its transparent pixels
    Format format = Format::hires;            // hires or koala
    bool multicolor = false;                  // exactly when format is koala
    // The common background of a koala match. A hires bitmap has none, and none must be forced
    // into its cells, or the picture would not convert back exactly.
    std::optional<std::uint8_t> background;
    std::optional<std::uint8_t> border_color;  // when an emulator frame with border was recognised
};

// The match, or none when the picture is not recognised (it then converts as any other).
// Pure computation on the calling thread, bounded by the size limits whatever the input.
std::optional<ScreenshotMatch> detect_c64_screenshot(const SourcePicture& source);

}  // namespace kelvorin::core

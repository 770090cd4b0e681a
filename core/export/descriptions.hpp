// What each export target's description says for one picture: what the file holds, its size in
// bytes for this very picture, what machine or program it is for, and how it opens again. Byte
// counts are written with thousands separators, every other number plainly.
#pragma once

#include "core/catalogue/format.hpp"
#include "core/settings/enums.hpp"
#include "core/settings/settings.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvorin::core {

// "1 sprite", "1,000 sprites".
std::string count_text(std::uint64_t n, std::string_view noun);

// A sprite sheet's sprites across and down.
struct SheetSize {
    std::uint64_t across = 0, down = 0;
    std::uint64_t count() const { return across * down; }
    // The sheet's width is worth keeping in a file name: neither 8 across nor one row.
    bool width_in_name() const { return across != 8 && down != 1; }
};
SheetSize sheet_size(const Settings& settings);

// The cells of a character picture, or of the ECM logo: w / 4 across for multicolour characters.
struct CellCount {
    std::uint64_t across = 0, down = 0;
    std::uint64_t count() const { return across * down; }
};
CellCount character_cells(const Settings& settings);
// The charset's glyphs: 64 in ECM, 256 otherwise.
std::uint64_t glyph_count(const Settings& settings);

std::string raw_data_description(const Settings& settings);
std::string charset_only_description(const Settings& settings);
std::string screen_map_only_description(const Settings& settings);
std::string colors_only_description(const Settings& settings);
std::string sprites_only_description(const Settings& settings);
std::string data_source_description(Format format);
std::string charpad_description(const Settings& settings);
std::string spritepad_description(const Settings& settings);

std::string png_description(const Settings& settings);
std::string screen_png_description(const Settings& settings);
std::string display_png_description(PixelAspect aspect, Format format);
std::string program_description(const Settings& settings);

inline constexpr std::string_view GIF_DISPLAY_DESCRIPTION =
    "The same screen with its border, as a plain GIF: square pixels, nothing else in it.";
inline constexpr std::string_view VIEWER_SOURCE_DESCRIPTION =
    "The C64 program as one assembly source, to build your own project on: its code with labels and notes, the "
    "picture's data as labeled blocks, each part at its address, a header with the memory map. Assembled unchanged "
    "it builds the same program as the C64 program export, byte for byte. For KickAssembler or ACME (choose below).";

}  // namespace kelvorin::core

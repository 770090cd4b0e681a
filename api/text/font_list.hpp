// The font list: the two built-in pixel fonts, then every named face of the font files in the
// system's and the user's font folders, sorted by name. Built once per run; the text tool draws
// only fonts of this list, so it reads no font file from anywhere else.
#pragma once

#include "api/text/font_faces.hpp"

#include <filesystem>
#include <string_view>
#include <vector>

namespace kelvorin::api::text {

inline constexpr std::string_view BUILTIN_8X8 = "builtin:8x8";
inline constexpr std::string_view BUILTIN_3X5 = "builtin:3x5";

// The folders to search, system before user; some may not exist (see font_folders.cpp).
std::vector<std::filesystem::path> font_folders();

// Appends the paths of the .ttf, .otf, .ttc and .otc files (any ASCII case) in `folder` and, down
// to `depth` levels, its subfolders, in the order the system lists them; links are followed.
void collect_font_files(const std::filesystem::path& folder, int depth, std::vector<std::filesystem::path>& paths);

// Builds the list afresh: built-ins first, then the faces sorted by their lower-case names (stable),
// of several faces with one name only the one found first.
std::vector<FontEntry> list_fonts();

// The list built by the first call, unchanged for the rest of the run.
const std::vector<FontEntry>& cached_font_list();

}  // namespace kelvorin::api::text

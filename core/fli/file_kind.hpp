// The three FLI files of other C64 programs: AFLI for hires FLI, FLI Designer and Blackmail FLI for
// multicolour FLI. Each row names the file for the open dialog and the export, and says where it
// loads; its ext is also the export target's id.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelvorin::core {

struct FliFileKind {
    std::string_view id;
    std::string_view label;  // the open dialog's and the export's title
    std::string_view ext;    // the same text as the id
    std::string_view description;
    std::size_t size = 0;    // bytes, load address included
    std::uint16_t load_address = 0;
    bool mc = false;
};

inline constexpr std::array<FliFileKind, 3> FLI_FILE_KINDS{{
    {"afl", "AFLI (.afl)", "afl",
     "Hires FLI as AFLI: load address $4000, 16,385 bytes (eight screens, the bitmap at $6000). Other viewers show "
     "garbage or nothing in the left 24 pixels (the FLI bug).",
     16'385, 0x4000, false},
    {"fli", "FLI Designer (.fli)", "fli",
     "Multicolor FLI as FLI Designer saves it: load address $3C00, 17,409 bytes (color RAM, eight screens, the "
     "bitmap). It has no background color: viewers show black.",
     17'409, 0x3C00, true},
    {"bml", "Blackmail FLI (.bml)", "bml",
     "Multicolor FLI as Blackmail FLI: load address $3B00, 17,474 bytes (a background color for each line, color "
     "RAM, eight screens, the bitmap).",
     17'474, 0x3B00, true},
}};

// The rows in their fixed order: afl, fli, bml.
inline std::span<const FliFileKind> fli_file_kinds() { return FLI_FILE_KINDS; }

}  // namespace kelvorin::core

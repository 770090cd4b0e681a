// The forms a converted picture can leave the program in, in the order the export dialog shows
// them: the C64 program, files for other C64 programs, the raw data and its pieces, assembly
// source, the four pictures and the viewer source. Which a picture offers depends on its format
// and on facts of the picture itself; the export refuses any target its list doesn't hold.
#pragma once

#include "core/catalogue/enumeration.hpp"
#include "core/catalogue/format.hpp"
#include "core/convert/conversion.hpp"
#include "core/image.hpp"
#include "core/settings/enums.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// The group a target is shown in.
struct ExportKind : Enumeration<ExportKind> {
    enum Value : std::uint8_t { bin, standardfile, png, prg, source };
    static constexpr std::array<std::string_view, 5> names{"bin", "standardfile", "png", "prg", "source"};
    KELVORIN_ENUMERATION_BODY(ExportKind, bin)
};

struct ExportTarget {
    std::string_view id;  // unique within one picture's list
    std::string name;
    std::string_view ext;  // without the dot
    std::string description;
    ExportKind kind;
    friend bool operator==(const ExportTarget&, const ExportTarget&) = default;
};

// The targets of the conversion for `image` (its pixels with the hand edits laid over them). Never
// fails: a check that fails only leaves out the targets that depend on it.
std::vector<ExportTarget> list_export_targets(const Conversion& conversion, const IndexImage& image);

// One object a target: description, ext, id, kind, name.
nlohmann::json export_targets_to_json(const std::vector<ExportTarget>& targets);

// For hiresspr and koalaspr only: the plain bitmap data (9,000 or 10,001 bytes) of a picture that
// placed no sprite, else none.
std::optional<std::vector<std::uint8_t>> bitmap_data_without_sprites(const Conversion& conversion,
                                                                     const IndexImage& image);

// The single targets with their descriptions.
ExportTarget png_target(const Conversion& conversion);
ExportTarget screen_png_target(const Conversion& conversion);
std::array<ExportTarget, 2> display_targets(PixelAspect aspect, Format format);
ExportTarget program_target(const Conversion& conversion);
// The rows of the standard-file table whose multicolour flag is `multicolor`, in table order.
void add_standard_file_targets(std::vector<ExportTarget>& list, bool multicolor);

}  // namespace kelvorin::core

// Opening the files that aren't source pictures: exported PNGs and data, the standard C64 picture
// files, data sources, and the refusals of files that look like pictures but can't be one.
//
// `open_picture_file` tries the kinds in a fixed order and hands the bytes to the first reader that
// applies; every reader answers the same record, `OpenedFile`, from which the document is made.
#pragma once

#include "core/catalogue/format.hpp"
#include "core/color/palette.hpp"
#include "core/error.hpp"
#include "core/export/opened_file.hpp"
#include "core/image.hpp"
#include "core/settings/settings.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// The file name lower-cased (ASCII letters only) and split: after the last "/" or "\", its
// extension after the last ".", its tag between the second-last and the last ".".
struct FileNameParts {
    std::string file;
    std::string extension;
    std::string tag;  // `name_tag`
};
FileNameParts split_file_name(std::string_view name);
std::string name_tag(std::string_view name);

// "Koala Painter (.koa)" and the six after it, in the standard files' order.
std::vector<std::string> standard_file_labels();

// The standard file the bytes and extension are, decoded; none when no row matches. A row's own
// decoding failure is returned.
Result<std::optional<OpenedFile>> open_standard_file(std::span<const std::uint8_t> bytes, std::string_view extension);

EngineError c64_program_error();

// The picture the file holds, or a sentence saying why it can't be opened.
Result<OpenedFile> open_picture_file(std::span<const std::uint8_t> bytes, std::string_view name);

}  // namespace kelvorin::core

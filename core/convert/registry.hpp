// One table from format to code: for every format, the solver that converts it and the slots the
// rest of its code fills (its C64 data, the reading and writing of its files, its viewer program).
//
// A format's code lives in its family's folder; core/convert/registry.cpp is the one file that
// names every family and fills the table, so a new format is a folder and a row. An empty slot is
// work not built yet: it answers with the one stand-in sentence, never a wrong result.
#pragma once

#include "core/convert/conversion.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

// A C64 file opened as a picture; defined by the file openers.
struct OpenedFile;

// The work a format's code does; each is one slot of its row.
enum class Work : std::uint8_t { convert, data, read_file, write_file, program };

struct FormatCode {
    Format format;
    // The format's solver: the context of one conversion to the solved picture, or the user's message.
    Result<Solved> (*solve)(const ConvertContext& context) = nullptr;
    // The raw C64 data of the picture for `pixels` (the conversion with the hand edits laid over it).
    Result<std::vector<std::uint8_t>> (*data)(const Picture& picture, const IndexImage& pixels) = nullptr;
    // A C64 file of the format's own, opened as a picture.
    Result<OpenedFile> (*read_file)(std::span<const std::uint8_t> bytes) = nullptr;
    // The format's own C64 file of the picture for `pixels`.
    Result<std::vector<std::uint8_t>> (*write_file)(const Picture& picture, const IndexImage& pixels) = nullptr;
    // The self-showing viewer of the picture for `pixels`; an absent border is the picture's own.
    Result<Program> (*program)(const Picture& picture, const IndexImage& pixels, OptionalColor border) = nullptr;
};

// The row of `format`.
const FormatCode& format_code(Format format);

// The stand-in for work not built yet, for example "Converting to {name} isn't available in this
// version yet: choose another format."
EngineError not_built(Work work, Format format);

// The data and program slots of a picture of `format`, or the stand-in where a slot is empty: every
// picture type answers `Picture::data` and `Picture::program` through these.
Result<std::vector<std::uint8_t>> format_data(Format format, const Picture& picture, const IndexImage& pixels);
Result<Program> format_program(Format format, const Picture& picture, const IndexImage& pixels,
                               OptionalColor border);

}  // namespace kelvorin::core

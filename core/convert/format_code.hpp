// The work a format's code does, as the slots of its row in the format table: the solver the driver
// hands a conversion to, and the data and program the plain picture answers with. The table that
// fills a row for every format stands at the top of the engine (core/formats/table.hpp), so the
// conversion layer never names a family. An empty slot is work not built yet: it answers with the one
// stand-in sentence, never a wrong result.
#pragma once

#include "core/convert/conversion.hpp"

#include <cstdint>
#include <vector>

namespace kelvorin::core {

// The work a format's code does; each is one slot of its row.
enum class Work : std::uint8_t { convert, data, program };

struct FormatCode {
    Format format;
    // The format's solver: the context of one conversion to the solved picture, or the user's message.
    Result<Solved> (*solve)(const ConvertContext& context) = nullptr;
    // The raw C64 data of the picture for `pixels` (the conversion with the hand edits laid over it).
    Result<std::vector<std::uint8_t>> (*data)(const Picture& picture, const IndexImage& pixels) = nullptr;
    // The self-showing viewer of the picture for `pixels`; an absent border is the picture's own.
    Result<Program> (*program)(const Picture& picture, const IndexImage& pixels, OptionalColor border) = nullptr;
};

// The stand-in for work not built yet, for example "Converting to {name} isn't available in this
// version yet: choose another format."
EngineError not_built(Work work, Format format);

// The data and program slots of `code` for a picture, or the stand-in where a slot is empty.
Result<std::vector<std::uint8_t>> code_data(const FormatCode& code, const Picture& picture, const IndexImage& pixels);
Result<Program> code_program(const FormatCode& code, const Picture& picture, const IndexImage& pixels,
                             OptionalColor border);

}  // namespace kelvorin::core

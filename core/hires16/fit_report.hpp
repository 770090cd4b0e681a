// Whether a full-screen 16-colour picture packs into its C64 program, as a small JSON object:
// {"bytes", "room", "fits"} and, when it doesn't fit, "why". The last answer is kept for the
// process, so asking again about the same pixels and format is free.
#pragma once

#include "core/catalogue/format.hpp"
#include "core/image.hpp"

#include <nlohmann/json.hpp>

#include <optional>

namespace kelvorin::core {

// None for every format but hires16full and hires16pal, and for a picture not 384 wide and as
// high as its format's screen.
std::optional<nlohmann::json> hires16_fit_report(Format format, const IndexImage& picture);

}  // namespace kelvorin::core

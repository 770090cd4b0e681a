// The generic cell-and-dither path, which converts the plain bitmaps (hires, koala) and the
// 16-colour formats (hires16, its two full screens, chunky160, chunky80): the target, cells chosen
// from pair costs where the format has them, the dither, the better of two candidates by the
// perceptual error, the refinement at quality best, and the full screens fitted to their viewer.
// With the majority filter: each pixel the nearest colour its cell allows, undithered.
#pragma once

#include "core/catalogue/catalogue.hpp"
#include "core/convert/conversion.hpp"

#include <optional>
#include <string>
#include <vector>

namespace kelvorin::core {

// What the generic path gives back.
struct GenericResult {
    IndexImage pixels;
    RgbImage target;
    std::optional<std::vector<std::uint8_t>> edges;
    std::optional<std::string> note;
    OptionalColor background;
    float error = 0;  // the chosen candidate's error when two competed, or the refined one; else 0
};

// Cannot fail.
GenericResult convert_generic(const ConvertContext& context, const FormatInfo& info);

// The path as the formats' solver: its pixels and background in a plain picture.
Result<Solved> solve_generic(const ConvertContext& context);

}  // namespace kelvorin::core

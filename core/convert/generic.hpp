// The generic cell-and-dither path, which converts the plain bitmaps (hires, koala) and the
// 16-colour formats (hires16, its two full screens, chunky160, chunky80): the target, cells chosen
// from pair costs where the format has them, the dither, the better of two candidates by the
// perceptual error, the refinement at quality best, and a last fitting step a format may add (the
// packed full screens fit their picture to their viewer). Cells of their own colours under a
// diffusion are solved a band of cell rows at a time on the workers while the diffusion's scan draws
// the rows above.
// With the majority filter: each pixel the nearest colour its cell allows, undithered.
#pragma once

#include "core/catalogue/catalogue.hpp"
#include "core/convert/conversion.hpp"
#include "core/dither/pixel_lists.hpp"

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

// The last step a format adds to the path: its pixels changed in place to fit what its viewer holds,
// each retreat told in the note.
struct GenericFit {
    // With the majority filter, from the target picture.
    void (*undithered)(const ConvertContext& context, IndexImage& pixels, const RgbImage& target,
                       std::optional<std::string>& note);
    // Dithered, from the dither's input picture and its edges.
    void (*dithered)(const ConvertContext& context, IndexImage& pixels, const RgbImage& picture, OptionalEdges edges,
                     std::optional<std::string>& note);
};

// Cannot fail.
GenericResult convert_generic(const ConvertContext& context, const FormatInfo& info, const GenericFit* fit = nullptr);

// The path as the formats' solver: its pixels and background in a plain picture, fitted by `fit`
// when there is one.
Result<Solved> solve_generic_fitted(const ConvertContext& context, const GenericFit* fit);
Result<Solved> solve_generic(const ConvertContext& context);

}  // namespace kelvorin::core

// Error diffusion walked over one block of a picture, for the refiners that try a cell's other
// colours under a diffusing dither without diffusing the whole picture again.
//
// Each pixel starts from the working colour the last full diffusion left it (its source plus all the
// error it received) and takes on, from the earlier pixels of the block, only the difference between
// their error under the candidate's masks and under the masks that diffusion had. No error leaves
// the block, and none enters or leaves an edge pixel. Under the diffusion's own masks every
// difference is 0, so the walk gives back what the full diffusion chose.
#pragma once

#include "core/dither/diffusion.hpp"
#include "core/dither/pixel_lists.hpp"
#include "core/dither/threshold.hpp"
#include "core/image.hpp"
#include "core/optimize/refine_diffused.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

// What every walk over one diffused picture reads; all of it outlives the walks.
struct BlockWalk {
    const DiffusionSetup& setup;               // kernel, palette, pre-pass, strength, serpentine
    std::span<const WorkColor> work;           // the last full diffusion's working colours
    std::span<const Lab> target_lab;           // the target, for the pattern's pair
    std::span<const WorkColor> target_linear;  // the target in linear light, for its lightness
    OptionalEdges edges;
    std::size_t width = 0;
    const ThresholdMatrix* pattern = nullptr;  // diffusion_pattern of the kernel
};

// The threshold matrix a kernel's pattern weight steers by, or none without a weight.
const ThresholdMatrix* diffusion_pattern(const DiffusionKernel& kernel);

// Every pixel of a picture in linear light, as the diffusion's source.
std::vector<WorkColor> linear_picture(const RgbImage& picture);

// The w x h block at (x0, y0) walked with block pixel b allowed candidate[b], where the full
// diffusion allowed current[b]; its colours into out, row by row.
void diffuse_block(const BlockWalk& walk, std::size_t x0, std::size_t y0, std::size_t w, std::size_t h,
                   std::span<const ColorMask> candidate, std::span<const ColorMask> current,
                   std::span<std::uint8_t> out);

}  // namespace kelvorin::core

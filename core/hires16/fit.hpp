// Making a full-screen 16-colour picture fit the viewer that streams it while the screen is drawn:
// giving up first the dither's pattern, then part of its strength, then the dither, and last single
// pixels merged by the packer. Each retreat is told in the note.
#pragma once

#include "core/hires16/packer.hpp"
#include "core/dither/pixel_lists.hpp"
#include "core/settings/tone_dither.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin::core {

// The two packer operations the fitting asks; the real ones by default, a fake in tests.
struct PackerOps {
    std::function<bool(const IndexImage&, const FullScreenLayout&)> packs;
    std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>, std::size_t, std::size_t,
                                            const FullScreenLayout&, const RgbImage&, const LabPalette&,
                                            std::optional<std::string>&)>
        simplify;
};
const PackerOps& real_packer();

std::vector<std::uint8_t> fit_packed_data(std::vector<std::uint8_t> pixels, std::size_t w, std::size_t h,
                                          const FullScreenLayout& layout, const RgbImage& picture,
                                          const LabPalette& palette, const Dither& dither, OptionalMasks masks,
                                          OptionalEdges edges, std::optional<std::string>& note,
                                          const PackerOps& packer = real_packer());

}  // namespace kelvorin::core

// Stand-in for the 16-colour packer, which comes with the viewer programs. Until then no picture
// counts as packing, and the simplifier leaves the pixels as they are and says the packer is missing,
// so a full-screen 16-colour conversion still gives a picture with an honest note.
#include "core/hires16/packer.hpp"

namespace kelvorin::core {

bool hires16_packs(const IndexImage&, const FullScreenLayout&) { return false; }

std::vector<std::uint8_t> simplify_to_pack(std::vector<std::uint8_t> pixels, std::size_t, std::size_t,
                                           const FullScreenLayout&, const RgbImage&, const LabPalette&,
                                           std::optional<std::string>& note) {
    note = "The packer of the full-screen 16-colour viewer isn't available in this version yet: the picture "
           "may not fit its C64 program.";
    return pixels;
}

}  // namespace kelvorin::core

/*
 * Writes the settled edits into the document as pixel edits and words the outcome. The counts mix
 * two moments: cells come from the edits before recolouring, pixels from the bytes that settling
 * changed, and recolor_note picks its sentence from the pair.
 */
#include "core/clash/recolor.hpp"

#include <algorithm>

namespace kelvorin::core {

Result<RecolorCounts> recolor_clashing_cells(Document& d, const ClashServices& services, std::string label) {
    auto converted = d.conversion();
    if (!converted) return std::unexpected(std::move(converted.error()));
    const Conversion& c = **converted;
    const EditLayer before = d.edits;

    RecolorCounts counts;
    counts.cells = clashing_cell_count(services, c, before);

    const EditLayer settled = settle_clashing_edits(services, c, before);
    std::vector<PixelEdit> list;
    // Only bytes that settling changed go in the list, at positions both layers have.
    const std::size_t n = std::min(settled.data.size(), d.edits.data.size());
    for (std::size_t i = 0; i < n; ++i)
        if (settled.data[i] != d.edits.data[i])
            list.push_back(PixelEdit{static_cast<std::uint32_t>(i), settled.data[i]});
    d.apply_pixel_edits(std::move(label), list);
    counts.pixels = list.size();
    return counts;
}

std::string count_with_noun(std::uint64_t count, std::string_view noun) {
    // Only 1 goes without the s: 0 gives "0 cells".
    return format_thousands(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::string recolor_note(const RecolorCounts& counts, bool sprite_sheet, bool has_picture) {
    const std::string_view noun = sprite_sheet ? "sprite" : "cell";
    if (counts.cells == 0) return "No " + std::string(noun) + "s clash.";
    const std::string cells = count_with_noun(counts.cells, noun);
    // Settling may leave the edit bytes as they were although cells are over the limit, so zero
    // pixels needs a note of its own.
    if (counts.pixels == 0) return cells + " over the limit, but recoloring changes none of their pixels.";
    const std::string pixels = count_with_noun(counts.pixels, "pixel");
    if (has_picture)
        return pixels + " in " + cells +
               " that clashed now hold the colors the C64 showed for them, as the picture already did (Undo brings "
               "them back).";
    return pixels + " recolored in " + cells + " that clashed (Undo brings them back).";
}

}  // namespace kelvorin::core

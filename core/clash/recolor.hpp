// Recolouring clashing cells as one undo step, and the note that tells what it did.
#pragma once

#include "core/clash/settle.hpp"
#include "core/document/document.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvorin::core {

struct RecolorCounts {
    std::size_t cells = 0;   // over the format's limit before recolouring
    std::size_t pixels = 0;  // edit bytes changed
    friend bool operator==(const RecolorCounts&, const RecolorCounts&) = default;
};

// `Document::recolor_clashing_cells`: one undo step with the label, or none when nothing changes.
Result<RecolorCounts> recolor_clashing_cells(Document& document, const ClashServices& services, std::string label);

// The note of the command: "No cells clash." and the others; `sprite_sheet` names the cells
// sprites, `has_picture` tells a conversion with data of its own.
std::string recolor_note(const RecolorCounts& counts, bool sprite_sheet, bool has_picture);

// "1,234 pixels", "1 cell".
std::string count_with_noun(std::uint64_t count, std::string_view noun);

}  // namespace kelvorin::core

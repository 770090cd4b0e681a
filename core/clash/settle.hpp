// Settling clashing edits: hand edits that ask for a colour the format can't show in their cell
// are rewritten to what the C64 shows there, so the edit layer tells the truth about the picture.
//
// The format knowledge (which cells clash, what the exported data shows, how background-tied edits
// follow the backgrounds, how characters split) belongs to the conversion's own services; this
// component takes them as `ClashServices` and only walks the passes. It names the conversion's
// types without their header, so the document side can use it too.
#pragma once

#include "core/layers/edits.hpp"
#include "core/image.hpp"
#include "core/json/value.hpp"

#include <cstddef>
#include <functional>
#include <optional>

namespace kelvorin::core {

struct Conversion;
struct PictureView;

struct ClashServices {
    // resolve_painted_pixels: the picture as shown under the edits, with its clashing cells.
    std::function<PictureView(const Conversion&, const EditLayer&)> resolve;
    // picture_as_shown: what the format's own data shows for a view.
    std::function<IndexImage(const Conversion&, const PictureView&)> as_shown;
    // apply_line_color_edits: the layer with background-tied edits following the backgrounds, or
    // none when nothing changes.
    std::function<std::optional<EditLayer>(const Conversion&, const EditLayer&)> follow_line_colors;
    // For the character formats: the cells chars_of_picture marks in a painted picture.
    std::function<std::size_t(const Conversion&, const IndexImage&)> marked_char_cells;
};

// The conversion's pixels with the edited colours laid over them (over the shorter length).
IndexImage painted_picture(const Conversion& conversion, const EditLayer& edits);

// At most four passes: every edited pixel of a clashing cell ends up holding what the C64 shows,
// and loses its edit where that is the conversion's own colour.
EditLayer settle_clashing_edits(const ClashServices& services, const Conversion& conversion, const EditLayer& edits);

// The cells over the format's limit under the edits: the character split's marks for a character
// picture, else the clashing cells of the shown picture.
std::size_t clashing_cell_count(const ClashServices& services, const Conversion& conversion, const EditLayer& edits);

// What a picture under edits shows: its pixels, the format's report and how many cells clash.
struct ClashSummary {
    IndexImage shown;
    json::Value report = json::Value::object();
    std::size_t cells = 0;
};
ClashSummary summarize_clashes(const ClashServices& services, const Conversion& conversion, const EditLayer& edits);

}  // namespace kelvorin::core

// What the replies need to know of a conversion, kept in one file so the reply builders that work
// on the Document need not see the conversion's own headers.
#pragma once

#include "core/layers/edits.hpp"
#include "core/image.hpp"
#include "core/json/value.hpp"
#include "core/settings/settings.hpp"
#include "core/layers/sketch.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

namespace kelvorin::core {
struct Conversion;
}

namespace kelvorin::api {

namespace json = core::json;

// The settings a conversion was made with.
const core::Settings& conversion_settings(const core::Conversion& conversion);

// Whether the framed source covers the canvas.
bool frame_covered(const core::Settings& settings, std::size_t w, std::size_t h);

// The document's side of a render reply.
struct RenderInputs {
    const core::Settings& settings;
    const core::EditLayer& edits;
    const core::SketchLayer& sketch;
    std::optional<std::array<std::size_t, 2>> source_size;  // the source picture's, when there is one
    bool want_sketch;
    std::chrono::steady_clock::time_point start;  // when the command began, for `ms`
};

// The render reply's JSON and planes: the shown picture with its clashing cells and report is
// worked out here, from the conversion and the edits.
void build_render_parts(const core::Conversion& conversion, const RenderInputs& in, json::Value& reply,
                        std::vector<std::uint8_t>& bytes);

}  // namespace kelvorin::api

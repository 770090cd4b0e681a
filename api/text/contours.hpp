// The letters' outlines as closed polylines in the map's pixels, from which the interface builds
// selections of exactly the text's shape. Curves are flattened while the text is drawn, with the
// drawing's own pen, baseline and scale, and moved to the trimmed map's corner at the end.
#pragma once

#include "api/text/text_request.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::api::text {

// A point in font units, y up.
struct OutlinePoint {
    float x = 0;
    float y = 0;
    friend bool operator==(const OutlinePoint&, const OutlinePoint&) = default;
};

// A line (2 points), a quadratic Bézier (3) or a cubic Bézier (4).
struct OutlineCurve {
    std::uint8_t count = 2;
    std::array<OutlinePoint, 4> p{};
};

struct CanvasPoint {
    float x = 0;
    float y = 0;
};

// Appends the glyph's polylines: (u, v) maps to (u × hs + pen, baseline − v × vs). A curve that
// does not start exactly where the one before ended starts a new polyline; a curve ending on the
// polyline's start closes it. Each curve adds 1-256 points, ending on its end point.
void glyph_contours(std::span<const OutlineCurve> curves, float pen, float baseline, float hs, float vs,
                    std::vector<TextContour>& contours);

// Drops near-repeated points (and a last point repeating the first) of the working polyline,
// keeps it when 3 points or more remain, and empties it.
void finish_contour(std::vector<CanvasPoint>& working, std::vector<TextContour>& contours);

// Bold appends every contour again one pixel to the right; then all values are moved by the
// trimmed map's left and top and rounded to thousandths.
void finalize_text_contours(std::vector<TextContour>& contours, bool bold, std::size_t left, std::size_t top);

}  // namespace kelvorin::api::text

/*
 * Turns a glyph's curves into closed polylines in canvas pixels. glyph_contours maps and flattens
 * one glyph at a time into a working polyline, and finish_contour cleans that up and appends it to
 * the shared list. finalize_text_contours must run once, after the last glyph, since it shifts
 * every contour in the list.
 */
#include "api/text/contours.hpp"

#include "core/error.hpp"

#include <algorithm>
#include <cmath>

namespace kelvorin::api::text {
namespace {

constexpr float TOLERANCE = 0.1f;
constexpr float SAME_POINT = 0.0001f;

float length(CanvasPoint p) { return std::sqrt(p.x * p.x + p.y * p.y); }

// The second difference of three points, whose length bounds how far a curve bends.
CanvasPoint bend(CanvasPoint a, CanvasPoint b, CanvasPoint c) {
    return {a.x - 2.0f * b.x + c.x, a.y - 2.0f * b.y + c.y};
}

// The segment count grows with the square root of the bend: d = 8 with factor 0.25 gives sqrt(20)
// = 4.47, so 5 steps.
std::uint32_t steps_for(float d, float factor) {
    const float n = std::ceil(std::sqrt(d * factor / TOLERANCE));
    if (!(n >= 1.0f)) return 1;  // zero, negative or not a number
    // Compared before the cast, because converting a float too large for the integer type is
    // undefined; infinity ends up as 256 too.
    return n >= 256.0f ? 256 : static_cast<std::uint32_t>(n);
}

bool near(CanvasPoint a, CanvasPoint b) {
    return std::fabs(a.x - b.x) < SAME_POINT && std::fabs(a.y - b.y) < SAME_POINT;
}

}  // namespace

void finish_contour(std::vector<CanvasPoint>& working, std::vector<TextContour>& contours) {
    std::vector<CanvasPoint> kept;
    if (working.size() >= 2) {
        kept.push_back(working.front());
        // Each point is compared with the last one kept, not with its neighbour, so a run of tiny
        // steps still yields a point once it has moved far enough.
        for (std::size_t i = 1; i < working.size(); ++i)
            if (!near(working[i], kept.back())) kept.push_back(working[i]);
        if (kept.size() >= 2 && near(kept.back(), kept.front())) kept.pop_back();
    }
    if (kept.size() >= 3) {
        TextContour contour;
        contour.reserve(kept.size() * 2);
        for (const CanvasPoint& p : kept) contour.insert(contour.end(), {p.x, p.y});
        contours.push_back(std::move(contour));
    }
    working.clear();
}

void glyph_contours(std::span<const OutlineCurve> curves, float pen, float baseline, float hs, float vs,
                    std::vector<TextContour>& contours) {
    const auto map = [&](OutlinePoint p) { return CanvasPoint{p.x * hs + pen, baseline - p.y * vs}; };
    std::vector<CanvasPoint> working;
    // Kept in font units, so the tests for joined and closed curves compare the input's exact
    // values, free of rounding from the mapping.
    OutlinePoint start, last;
    for (const OutlineCurve& curve : curves) {
        ensure(curve.count >= 2 && curve.count <= 4, "glyph_contours: a curve has 2 to 4 points");
        const OutlinePoint p0 = curve.p[0];
        if (!working.empty() && !(p0 == last)) finish_contour(working, contours);
        if (working.empty()) {
            working.push_back(map(p0));
            start = p0;
        }
        const CanvasPoint P0 = map(p0), P1 = map(curve.p[1]);
        if (curve.count == 2) {
            working.push_back(P1);
        } else if (curve.count == 3) {
            const CanvasPoint P2 = map(curve.p[2]);
            const std::uint32_t n = steps_for(length(bend(P0, P1, P2)), 0.25f);
            // Starts at 1 because the curve's first point is already in the polyline; at i = n, u
            // is 0 and the point is P2 itself.
            for (std::uint32_t i = 1; i <= n; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(n), u = 1.0f - t;
                working.push_back({u * u * P0.x + 2.0f * u * t * P1.x + t * t * P2.x,
                                   u * u * P0.y + 2.0f * u * t * P1.y + t * t * P2.y});
            }
        } else {
            const CanvasPoint P2 = map(curve.p[2]), P3 = map(curve.p[3]);
            // A cubic has two second differences and the larger one sets the step count. The
            // factors 0.25 and 0.75 are degree × (degree − 1) / 8 for degrees 2 and 3.
            const float d = std::max(length(bend(P0, P1, P2)), length(bend(P1, P2, P3)));
            const std::uint32_t n = steps_for(d, 0.75f);
            for (std::uint32_t i = 1; i <= n; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(n), u = 1.0f - t;
                const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, e = t * t * t;
                working.push_back({a * P0.x + b * P1.x + c * P2.x + e * P3.x, a * P0.y + b * P1.y + c * P2.y + e * P3.y});
            }
        }
        last = curve.p[curve.count - 1];
        if (last == start) finish_contour(working, contours);
    }
    // Keeps an outline whose last curve didn't return to its start; after a closed one `working`
    // is empty and this adds nothing.
    finish_contour(working, contours);
}

void finalize_text_contours(std::vector<TextContour>& contours, bool bold, std::size_t left, std::size_t top) {
    if (bold) {
        // Fixed before the loop, as the appended copies must not be copied again.
        const std::size_t count = contours.size();
        for (std::size_t k = 0; k < count; ++k) {
            TextContour shifted = contours[k];
            for (std::size_t i = 0; i < shifted.size(); i += 2) shifted[i] += 1.0f;
            contours.push_back(std::move(shifted));
        }
    }
    const float dx = static_cast<float>(left), dy = static_cast<float>(top);
    for (TextContour& contour : contours)
        for (std::size_t i = 0; i < contour.size(); ++i) {
            // Even indexes are x and odd ones y. With left = 2, an x of 12.34567 becomes 10.346.
            const float v = contour[i] - (i % 2 == 0 ? dx : dy);
            contour[i] = std::round(v * 1000.0f) / 1000.0f;
        }
}

}  // namespace kelvorin::api::text

/*
 * Brings a tone curve into one canonical form, so that a curve with no effect becomes an empty
 * list.
 */
#include "core/tone.hpp"

#include <algorithm>
#include <cmath>

namespace kelvorin::core {

std::vector<CurvePoint> normalize_curve_points(std::vector<CurvePoint> points) {
    // Goes first: a NaN would pass through clamp and break the ordering the sort relies on.
    std::erase_if(points, [](const CurvePoint& p) { return !std::isfinite(p.x) || !std::isfinite(p.y); });
    for (CurvePoint& p : points) {
        p.x = std::clamp(p.x, 0.0f, 1.0f);
        p.y = std::clamp(p.y, 0.0f, 1.0f);
    }
    std::stable_sort(points.begin(), points.end(), [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
    // The gap is measured from the last point kept: x of 0, 0.005 and 0.012 leaves 0 and 0.012.
    std::vector<CurvePoint> kept;
    for (const CurvePoint& p : points)
        if (kept.empty() || p.x - kept.back().x >= 0.0099f) kept.push_back(p);
    if (kept.size() > 16) kept.resize(16);
    const bool identity = kept.size() == 2 && kept[0] == CurvePoint{0, 0} && kept[1] == CurvePoint{1, 1};
    if (kept.size() < 2 || identity) return {};
    return kept;
}

}  // namespace kelvorin::core

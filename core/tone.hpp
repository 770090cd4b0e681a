// Tone adjustment: the user's tone curve and, later, the whole Tone record applied in Lab.
#pragma once

#include <vector>

namespace kelvorin::core {

// A point of a tone curve: input and output lightness as fractions of L 0-100.
struct CurvePoint {
    float x = 0;
    float y = 0;
    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

// The canonical form of a curve: empty, or 2-16 finite points in 0-1, x strictly increasing by at
// least 0.0099, never just the identity (0,0)-(1,1).
std::vector<CurvePoint> normalize_curve_points(std::vector<CurvePoint> points);

}  // namespace kelvorin::core

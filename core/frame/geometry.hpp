// Framing geometry: which rectangle of the (rotated) source fills a format's canvas.
#pragma once

#include <cstddef>

namespace kelvorin::core {

// A rectangle of the rotated source, in its pixels; it may reach beyond the source, where the matte
// shows.
struct CropRect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    friend bool operator==(const CropRect&, const CropRect&) = default;
};

// Degrees reduced to [0, 360); anything not finite counts as no rotation.
double reduce_angle(double degrees);

// The size of a w x h picture turned by `degrees`: its bounding box, at least 1 x 1; exact for the
// quarter turns.
struct RotatedSize {
    std::size_t w;
    std::size_t h;
};
RotatedSize rotated_size(std::size_t w, std::size_t h, double degrees);

}  // namespace kelvorin::core

// The text of floating-point numbers in JSON and in messages.
//
// A float is written with the shortest significant digits that read back to the same value at its
// own precision (a 32-bit float at 32-bit precision), in plain notation while the decimal exponent
// of its first digit stays in a middle range (-5..15 for a double, -6..12 for a float) and in
// exponent notation ("1e+16", "1.5e-7") outside it. A whole value keeps ".0", so it never reads
// back as an integer. The callers write null for a value that is not finite.
#pragma once

#include <string>

namespace kelvorin::core::json {

// Appends the text of a finite double; ensures the value is finite.
void append_f64(std::string& out, double value);
// Appends the text of a finite float at float precision; ensures the value is finite.
void append_f32(std::string& out, float value);

std::string f64_text(double value);
std::string f32_text(float value);

// The float nearest to `value`, infinite beyond the float range, as a conversion that rounds to
// nearest does it (a plain cast is undefined there).
float narrow_to_f32(double value);

}  // namespace kelvorin::core::json

/*
 * Brings the set's four numeric controls into range and leaves its connection, decoder, chroma and
 * delay line as they are.
 */
#include "core/crt/options.hpp"

#include <algorithm>
#include <cmath>

namespace kelvorin::core {
namespace {

float within(float value, float lo, float hi, float fallback) {
    // An infinity takes the fallback too, not the nearer limit; std::clamp alone would let a NaN
    // through.
    return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

}  // namespace

SignalOptions SignalOptions::clamped() const {
    SignalOptions out = *this;
    out.phase_error = within(phase_error, -30.0f, 30.0f, 0.0f);
    out.saturation = within(saturation, 0.0f, 2.0f, 1.0f);
    out.brightness = within(brightness, -0.3f, 0.3f, 0.0f);
    out.contrast = within(contrast, 0.5f, 1.5f, 1.0f);
    return out;
}

}  // namespace kelvorin::core

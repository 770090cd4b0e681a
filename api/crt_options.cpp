#include "api/crt_options.hpp"

#include "core/json/record.hpp"


#include <algorithm>
#include <cmath>

namespace kelvorin::core::json {

template <>
struct Description<api::SignalOptions> {
    static constexpr std::string_view name = "SignalOptions";
    static constexpr std::array fields{
        field<&api::SignalOptions::connection>("connection"),
        field<&api::SignalOptions::decoder>("decoder"),
        field<&api::SignalOptions::chroma>("chroma"),
        field<&api::SignalOptions::delay_line>("delayLine"),
        field<&api::SignalOptions::phase_error>("phaseError"),
        field<&api::SignalOptions::saturation>("saturation"),
        field<&api::SignalOptions::brightness>("brightness"),
        field<&api::SignalOptions::contrast>("contrast"),
    };
};

template <>
struct Description<api::CrtSignalArgs> {
    static constexpr std::string_view name = "CrtSignalArgs";
    static constexpr std::array fields{
        field<&api::CrtSignalArgs::vic>("vic"),
        field<&api::CrtSignalArgs::options>("options"),
        field<&api::CrtSignalArgs::border>("border"),
    };
};

}  // namespace kelvorin::core::json

namespace kelvorin::api {

namespace {

float within(float value, float lo, float hi, float fallback) {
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

ArgResult<CrtSignalArgs> read_crt_signal_args(const json::Value& args) {
    auto read = read_args<CrtSignalArgs>(args);
    if (read && read->border) read->border = static_cast<std::uint8_t>(*read->border & 0x0F);
    return read;
}

}  // namespace kelvorin::api

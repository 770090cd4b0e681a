#include "api/crt_options.hpp"

#include "core/json/record.hpp"

#include <fmt/format.h>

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

}  // namespace kelvorin::core::json

namespace kelvorin::api {

namespace {

float within(float value, float lo, float hi, float fallback) {
    return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

std::unexpected<std::string> fail(std::string_view key, const core::JsonError& error) {
    return std::unexpected(fmt::format("{}: {}", key, error.message));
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
    CrtSignalArgs out;
    auto vic = json::from_value<std::optional<VicChip>>(arg_value(args, "vic"));
    if (!vic) return fail("vic", vic.error());
    out.vic = vic->value_or(VicChip::mos6569);
    auto options = json::from_value<std::optional<SignalOptions>>(arg_value(args, "options"));
    if (!options) return fail("options", options.error());
    out.options = options->value_or(SignalOptions{});
    const auto border = arg_opt_color(args, "border");
    if (!border) return std::unexpected(border.error());
    if (*border) out.border = static_cast<std::uint8_t>(**border & 0x0F);
    return out;
}

}  // namespace kelvorin::api

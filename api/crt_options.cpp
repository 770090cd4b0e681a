#include "api/crt_options.hpp"

#include "core/json/record.hpp"

#include <fmt/format.h>

namespace kelvorin::core::json {

template <>
struct Description<SignalOptions> {
    static constexpr std::string_view name = "SignalOptions";
    static constexpr std::array fields{
        field<&SignalOptions::connection>("connection"),
        field<&SignalOptions::decoder>("decoder"),
        field<&SignalOptions::chroma>("chroma"),
        field<&SignalOptions::delay_line>("delayLine"),
        field<&SignalOptions::phase_error>("phaseError"),
        field<&SignalOptions::saturation>("saturation"),
        field<&SignalOptions::brightness>("brightness"),
        field<&SignalOptions::contrast>("contrast"),
    };
};

}  // namespace kelvorin::core::json

namespace kelvorin::api {

namespace {

std::unexpected<std::string> fail(std::string_view key, const core::JsonError& error) {
    return std::unexpected(fmt::format("{}: {}", key, error.message));
}

}  // namespace

ArgResult<CrtSignalArgs> read_crt_signal_args(const json::Value& args) {
    CrtSignalArgs out;
    auto vic = json::from_value<std::optional<core::VicChip>>(arg_value(args, "vic"));
    if (!vic) return fail("vic", vic.error());
    out.vic = vic->value_or(core::VicChip::mos6569);
    auto options = json::from_value<std::optional<core::SignalOptions>>(arg_value(args, "options"));
    if (!options) return fail("options", options.error());
    out.options = options->value_or(core::SignalOptions{});
    const auto border = arg_opt_color(args, "border");
    if (!border) return std::unexpected(border.error());
    if (*border) out.border = static_cast<std::uint8_t>(**border & 0x0F);
    return out;
}

}  // namespace kelvorin::api

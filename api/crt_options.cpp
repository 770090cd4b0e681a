/*
 * Ties the JSON keys of the television view's arguments to their fields, so that read_args can
 * fill a CrtSignalArgs with the SignalOptions nested in it.
 */
#include "api/crt_options.hpp"

#include "core/json/record.hpp"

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

// Lists the keys in the order in which the header promises their failures, so a new order here
// could change which error is reported first.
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

ArgResult<CrtSignalArgs> read_crt_signal_args(const json::Value& args) {
    auto read = read_args<CrtSignalArgs>(args);
    // Wraps instead of failing: a border of 30 becomes 14. A failed read or an absent border
    // passes through as it is.
    if (read && read->border) read->border = static_cast<std::uint8_t>(*read->border & 0x0F);
    return read;
}

}  // namespace kelvorin::api

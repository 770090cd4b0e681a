// The arguments of the television view (`crt_signal`): the chip, the signal options and the
// border colour, read and checked before the picture is looked at.
#pragma once

#include "api/args.hpp"
#include "core/crt/chip.hpp"
#include "core/crt/options.hpp"

#include <cstdint>
#include <optional>

namespace kelvorin::api {

struct CrtSignalArgs {
    core::VicChip vic;
    core::SignalOptions options;         // as read: `clamped` once the picture has been taken
    std::optional<std::uint8_t> border;  // the low four bits of the argument
    friend bool operator==(const CrtSignalArgs&, const CrtSignalArgs&) = default;
};

// `vic`, `options` and `border` in that order; the first failure is "{key}: {reason}".
ArgResult<CrtSignalArgs> read_crt_signal_args(const json::Value& args);

}  // namespace kelvorin::api

// The arguments of the television view (`crt_signal`): the chip, the signal options and the
// border colour, read and checked before the picture is looked at.
#pragma once

#include "api/args.hpp"
#include "core/settings/enums.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvorin::api {

struct VicChip : core::Enumeration<VicChip> {
    enum Value : std::uint8_t { mos6569, mos6567r8, mos6567r56a };
    static constexpr std::array<std::string_view, 3> names{"6569", "6567r8", "6567r56a"};
    constexpr VicChip(Value v = mos6569) : Enumeration(static_cast<std::uint8_t>(v)) {}
    constexpr operator Value() const { return static_cast<Value>(index()); }
};

struct SignalConnection : core::Enumeration<SignalConnection> {
    enum Value : std::uint8_t { composite, yc, rgb };
    static constexpr std::array<std::string_view, 3> names{"composite", "yc", "rgb"};
    constexpr SignalConnection(Value v = composite) : Enumeration(static_cast<std::uint8_t>(v)) {}
    constexpr operator Value() const { return static_cast<Value>(index()); }
};

struct SignalDecoder : core::Enumeration<SignalDecoder> {
    enum Value : std::uint8_t { notch, comb };
    static constexpr std::array<std::string_view, 2> names{"notch", "comb"};
    constexpr SignalDecoder(Value v = notch) : Enumeration(static_cast<std::uint8_t>(v)) {}
    constexpr operator Value() const { return static_cast<Value>(index()); }
};

struct SignalChroma : core::Enumeration<SignalChroma> {
    enum Value : std::uint8_t { tv, iq };
    static constexpr std::array<std::string_view, 2> names{"tv", "iq"};
    constexpr SignalChroma(Value v = tv) : Enumeration(static_cast<std::uint8_t>(v)) {}
    constexpr operator Value() const { return static_cast<Value>(index()); }
};

struct SignalOptions {
    SignalConnection connection;
    SignalDecoder decoder;
    SignalChroma chroma;
    bool delay_line = true;
    float phase_error = 0.0f;
    float saturation = 1.0f;
    float brightness = 0.0f;
    float contrast = 1.0f;

    // The four numbers brought into their ranges; one that isn't finite takes its default.
    SignalOptions clamped() const;
    friend bool operator==(const SignalOptions&, const SignalOptions&) = default;
};

struct CrtSignalArgs {
    VicChip vic;
    SignalOptions options;             // as read: `clamped` once the picture has been taken
    std::optional<std::uint8_t> border;  // the low four bits of the argument
    friend bool operator==(const CrtSignalArgs&, const CrtSignalArgs&) = default;
};

// `vic`, `options` and `border` in that order; the first failure is "{key}: {reason}".
ArgResult<CrtSignalArgs> read_crt_signal_args(const json::Value& args);

}  // namespace kelvorin::api

// The television set's connection and controls, as the television view's options choose them.
//
// The field order is also the order of the options' array form.
#pragma once

#include "core/settings/enums.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvorin::core {

struct SignalConnection : Enumeration<SignalConnection> {
    enum Value : std::uint8_t { composite, yc, rgb };
    static constexpr std::array<std::string_view, 3> names{"composite", "yc", "rgb"};
    constexpr SignalConnection(Value v = composite) : Enumeration(static_cast<std::uint8_t>(v)) {}
    constexpr operator Value() const { return static_cast<Value>(index()); }
};

// How a composite signal's luminance and chrominance are separated.
struct SignalDecoder : Enumeration<SignalDecoder> {
    enum Value : std::uint8_t { notch, comb };
    static constexpr std::array<std::string_view, 2> names{"notch", "comb"};
    constexpr SignalDecoder(Value v = notch) : Enumeration(static_cast<std::uint8_t>(v)) {}
    constexpr operator Value() const { return static_cast<Value>(index()); }
};

// The colour-difference bandwidth of an NTSC set: a consumer set's U and V, or broadcast I and Q.
struct ChromaBandwidth : Enumeration<ChromaBandwidth> {
    enum Value : std::uint8_t { tv, iq };
    static constexpr std::array<std::string_view, 2> names{"tv", "iq"};
    constexpr ChromaBandwidth(Value v = tv) : Enumeration(static_cast<std::uint8_t>(v)) {}
    constexpr operator Value() const { return static_cast<Value>(index()); }
};

struct SignalOptions {
    SignalConnection connection;
    SignalDecoder decoder;
    ChromaBandwidth chroma;
    bool delay_line = true;
    float phase_error = 0.0f;  // degrees
    float saturation = 1.0f;
    float brightness = 0.0f;
    float contrast = 1.0f;

    // The four numbers brought into their ranges; one that isn't finite takes its default.
    // Applying it twice changes nothing.
    SignalOptions clamped() const;
    friend bool operator==(const SignalOptions&, const SignalOptions&) = default;
};

}  // namespace kelvorin::core

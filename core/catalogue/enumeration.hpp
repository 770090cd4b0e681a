// The named enumerations every stored list uses: a fixed list of names whose position is the
// stored value, so no list may be reordered.
//
// A value converts to its `Value` enumerator, so it works in switch statements and comparisons
// (`format == Format::koala`); `index()` is the stored 8-bit number, `name()` the JSON name. Order
// carries no meaning beyond that: nothing compares values by their position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kelvorin::core {

// The shared behaviour of every enumeration; `Self` provides `Value`, `names` and optionally an
// `alias` (a second name that reads as one value and stands before it in error lists).
template <class Self>
class Enumeration {
public:
    constexpr std::uint8_t index() const { return index_; }
    constexpr std::string_view name() const { return Self::names[index_]; }

    static constexpr std::size_t count() { return Self::names.size(); }

    static std::optional<Self> from_index(std::size_t index) {
        if (index >= count()) return std::nullopt;
        return Self(static_cast<typename Self::Value>(index));
    }

    // Exact, case-sensitive; fails with "unknown variant `{name}`, expected {the accepted names}".
    static std::expected<Self, std::string> from_name(std::string_view name) {
        if constexpr (requires { Self::alias; })
            if (name == Self::alias.first) return Self(Self::alias.second);
        for (std::size_t i = 0; i < count(); ++i)
            if (Self::names[i] == name) return Self(static_cast<typename Self::Value>(i));
        return std::unexpected("unknown variant `" + std::string(name) + "`, expected " + expected_names());
    }

    // "`a` or `b`" for two names, else "one of `a`, `b`, …", the alias before the name it reads as.
    static std::string expected_names() {
        std::array<std::string_view, Self::names.size() + 1> accepted{};
        std::size_t n = 0;
        for (std::size_t i = 0; i < count(); ++i) {
            if constexpr (requires { Self::alias; })
                if (static_cast<std::size_t>(Self::alias.second) == i) accepted[n++] = Self::alias.first;
            accepted[n++] = Self::names[i];
        }
        if (n == 2) return "`" + std::string(accepted[0]) + "` or `" + std::string(accepted[1]) + "`";
        std::string out = "one of ";
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) out += ", ";
            out += "`" + std::string(accepted[i]) + "`";
        }
        return out;
    }

protected:
    constexpr explicit Enumeration(std::uint8_t index) : index_(index) {}

private:
    std::uint8_t index_;
};

// Declares the constructor from the enumerator, the default value and the conversion back.
#define KELVORIN_ENUMERATION_BODY(Self, fallback)                                         \
    constexpr Self(Value v = fallback) : Enumeration(static_cast<std::uint8_t>(v)) {}     \
    constexpr operator Value() const { return static_cast<Value>(index()); }

}  // namespace kelvorin::core

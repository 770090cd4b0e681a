// The building blocks every settings record is made of: colour numbers and the key tables through
// which readers and writers find a record's fields.
//
// Each record lists its JSON keys in declaration order in a `keys` table; a key's position there is
// its field index, and a key the record lacks maps to the table's size, the "skip it" index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvorin::core {

// A C64 colour index as the settings store it. Eight bits, so the readers can take 16-255;
// only a fitted record (`Settings::effective`) guarantees 0-15.
using ColorNumber = std::uint8_t;
// A colour the user may leave to the converter: absent means "choose it".
using OptionalColor = std::optional<ColorNumber>;

// The position of `key` in `keys`, compared exactly and case-sensitively; `keys.size()` when absent.
template <std::size_t N>
constexpr std::size_t key_index(const std::array<std::string_view, N>& keys, std::string_view key) {
    for (std::size_t i = 0; i < N; ++i)
        if (keys[i] == key) return i;
    return N;
}

}  // namespace kelvorin::core

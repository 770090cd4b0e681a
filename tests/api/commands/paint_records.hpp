// Paint records as the interface sends them, for the command tests' bodies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvorin::api::testing {

// One record: the pixel's index (32 bits, little-endian), then its edit-layer value.
inline void put_paint_record(std::vector<std::uint8_t>& body, std::size_t at, std::uint8_t value) {
    for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<std::uint8_t>(at >> shift));
    body.push_back(value);
}

}  // namespace kelvorin::api::testing

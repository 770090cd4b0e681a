/*
 * Builds a reply as a four-byte length of the JSON text, the text, then the raw bytes, whose own
 * length is whatever remains.
 */
#include "app/command_channel.hpp"

namespace kelvorin::app {

std::vector<std::uint8_t> frame_reply(std::string_view json_text, std::span<const std::uint8_t> bytes) {
    const auto n = static_cast<std::uint32_t>(json_text.size());
    std::vector<std::uint8_t> out;
    out.reserve(4 + json_text.size() + bytes.size());
    // Lowest byte first: a length of 300 goes out as 44, 1, 0, 0.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(n >> shift));
    out.insert(out.end(), json_text.begin(), json_text.end());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

}  // namespace kelvorin::app

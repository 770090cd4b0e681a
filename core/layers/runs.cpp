/*
 * Cuts a run-length text at its commas and checks each run's count against the pixels still to
 * fill, so that a caller can insert that many values without passing the picture's total.
 */
#include "core/layers/runs.hpp"

#include <algorithm>
#include <limits>

namespace kelvorin::core {

std::vector<std::string_view> run_pieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    // With <= a trailing comma still gives its empty last piece: "a," is "a" and "".
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        pieces.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    return pieces;
}

Result<std::uint64_t> split_run(std::string_view count, std::uint64_t filled, std::uint64_t total) {
    if (!std::ranges::all_of(count, [](char c) { return c >= '0' && c <= '9'; }))
        return std::unexpected(EngineError::msg(fmt::format("a run's count '{}' isn't a number", count)));
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t n = count.empty() ? 1 : 0;
    for (char c : count) {
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Stays at the largest value instead of wrapping, so an overlong count can't come round to
        // a small one that fits.
        n = n > (largest - digit) / 10 ? largest : n * 10 + digit;
    }
    // filled > total is tested before the subtraction, which would wrap.
    if (n < 1 || filled > total || n > total - filled)
        return std::unexpected(
            EngineError::msg(fmt::format("a run of {} pixels doesn't fit the picture's {}", count, total)));
    return n;
}

}  // namespace kelvorin::core

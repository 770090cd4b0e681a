// The run-length texts the project file keeps its layers in (the edits, the sketch, the saved
// selections' masks): runs of equal values between commas.
//
// The edits and the sketch write a run as its count, left out for 1, and its value's token ("3a",
// "L5", ".", "#rrggbbaa"); a selection's mask writes only counts, alternating from "not selected".
#pragma once

#include "core/error.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// Calls fn(value, count) for each run of equal values, in order.
template <class T, class Fn>
void for_each_run(std::span<const T> values, Fn&& fn) {
    for (std::size_t i = 0; i < values.size();) {
        std::size_t end = i + 1;
        while (end < values.size() && values[end] == values[i]) ++end;
        fn(values[i], end - i);
        i = end;
    }
}

// Each run as its count (left out for 1) and the token `token(out, value)` appends, joined by ",".
template <class T, class Token>
std::string runs_to_text(std::span<const T> values, Token&& token) {
    std::string out;
    for_each_run(values, [&](const T& value, std::size_t count) {
        if (!out.empty()) out += ',';
        if (count > 1) out += fmt::to_string(count);
        token(out, value);
    });
    return out;
}

// The pieces between the commas, in order, the empty ones included ("" is one empty piece).
std::vector<std::string_view> run_pieces(std::string_view text);

// The pixel count of one run, from its count text ("" is 1), the pixels filled before it and the
// picture's pixel count.
Result<std::uint64_t> split_run(std::string_view count, std::uint64_t filled, std::uint64_t total);

// The `total` values of a text of "{count}{token}" runs, the empty pieces skipped: `token_at(piece)`
// gives where a piece's token begins (or the piece's failure), `value(token)` the token's value.
// A text of another pixel count fails with "{whose} {n} pixels, the picture {total}".
template <class T, class TokenAt, class Value>
Result<std::vector<T>> runs_from_text(std::string_view text, std::uint64_t total, std::string_view whose,
                                      TokenAt&& token_at, Value&& value) {
    std::vector<T> values;
    values.reserve(static_cast<std::size_t>(total));
    std::uint64_t filled = 0;
    for (const std::string_view piece : run_pieces(text)) {
        if (piece.empty()) continue;
        const Result<std::size_t> at = token_at(piece);
        if (!at) return std::unexpected(at.error());
        const auto count = split_run(piece.substr(0, *at), filled, total);
        if (!count) return std::unexpected(count.error());
        const Result<T> v = value(piece.substr(*at));
        if (!v) return std::unexpected(v.error());
        values.insert(values.end(), static_cast<std::size_t>(*count), *v);
        filled += *count;
    }
    if (filled != total)
        return std::unexpected(EngineError::msg(fmt::format("{} {} pixels, the picture {}", whose, filled, total)));
    return values;
}

}  // namespace kelvorin::core

// The JSON value tree and the message texts shared by every JSON reader.
//
// The tree is nlohmann::json: its objects are std::maps, so their keys stay unique and sorted in
// ascending byte order. Our readers put a non-negative integer in as unsigned, a negative one as
// signed and every number written with a fraction or an exponent as a double, so the kind of a
// number survives; nlohmann's own == ignores that kind (1 == 1.0), `strictly_equal` does not.
// A failure is a JsonError: a message, and the line and column where reading stopped when the
// input was text (0 for a value tree).
#pragma once

#include "core/error.hpp"
#include "core/json/fwd.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::core::json {

// A JSON number in one of its three kinds.
struct Number {
    enum class Kind : std::uint8_t { unsigned_integer, negative_integer, floating };
    Kind kind = Kind::unsigned_integer;
    std::uint64_t u = 0;  // unsigned_integer
    std::int64_t i = 0;   // negative_integer
    double f = 0;         // floating

    static Number of_unsigned(std::uint64_t v) { return {Kind::unsigned_integer, v, 0, 0}; }
    static Number of_signed(std::int64_t v) {
        return v < 0 ? Number{Kind::negative_integer, 0, v, 0}
                     : Number{Kind::unsigned_integer, static_cast<std::uint64_t>(v), 0, 0};
    }
    static Number of_float(double v) { return {Kind::floating, 0, 0, v}; }
};

// The number a value holds, or nothing when it holds no number.
std::optional<Number> number_of(const Value& value);
// The tree's form of a number: an unsigned, a negative signed or a double value.
Value number_value(const Number& number);

// Equal as JSON values, an integer never equal to a float: 1 and 1.0 differ, 1 and 1 do not
// whichever integer type holds them.
bool strictly_equal(const Value& a, const Value& b);

// How messages name a value that was met: "null", "boolean `true`", "integer `-1`",
// "floating point `160.0`", "string \"koala\"", "sequence", "map".
std::string unexpected_text(const Value& value);
std::string unexpected_text(const Number& number);
std::string unexpected_string(std::string_view text);

// The failure templates.
std::string invalid_type(std::string_view unexpected, std::string_view expected);
std::string invalid_value(std::string_view unexpected, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);

// A failure without a position, as the value-tree readers give it.
inline std::unexpected<JsonError> failure(std::string message) {
    return std::unexpected(JsonError{std::move(message), 0, 0});
}

}  // namespace kelvorin::core::json

/*
 * Converts numbers between value trees and the Number type, compares trees without mixing integers
 * and floats, and builds the message texts that readers put in their failures. Both the comparison
 * and the wording first ask number_of() whether a value is a number, and handle the other types
 * only after that. The functions share no state; the message builders return plain strings, which
 * callers such as Record wrap into a failure.
 */
#include "core/json/value.hpp"

#include "core/json/number_text.hpp"

#include <cmath>

namespace kelvorin::core::json {

std::optional<Number> number_of(const Value& value) {
    // Must come before the signed test, since is_number_integer() holds for unsigned values too:
    // 18446744073709551615 would otherwise be read as a signed 64-bit integer and come out as -1.
    if (value.is_number_unsigned()) return Number::of_unsigned(value.get<std::uint64_t>());
    if (value.is_number_integer()) return Number::of_signed(value.get<std::int64_t>());
    if (value.is_number_float()) return Number::of_float(value.get<double>());
    return std::nullopt;
}

Value number_value(const Number& number) {
    switch (number.kind) {
        case Number::Kind::unsigned_integer: return Value(number.u);
        case Number::Kind::negative_integer: return Value(number.i);
        case Number::Kind::floating: break;
    }
    // JSON has no text for NaN or infinity, so these become null and do not survive a round trip.
    return std::isfinite(number.f) ? Value(number.f) : Value(nullptr);
}

// Integer 1 and float 1.0 differ here, though the library's own == calls them equal. A NaN equals
// nothing, itself included.
bool strictly_equal(const Value& a, const Value& b) {
    const auto na = number_of(a);
    const auto nb = number_of(b);
    if (na || nb) {
        if (!na || !nb) return false;
        const bool fa = na->kind == Number::Kind::floating;
        const bool fb = nb->kind == Number::Kind::floating;
        if (fa || fb) return fa && fb && na->f == nb->f;
        // Both members are compared whatever the kind, so equality relies on the one a kind does
        // not use holding the same value in both numbers.
        return na->kind == nb->kind && na->u == nb->u && na->i == nb->i;
    }
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!strictly_equal(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        // Walks both objects in step, which works because a tree keeps its keys sorted. The size
        // check above keeps `ib` from running past its end.
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
            if (ia.key() != ib.key() || !strictly_equal(ia.value(), ib.value())) return false;
        return true;
    }
    // Numbers and containers have returned by now, so == meets no value it could convert.
    return a == b;
}

std::string unexpected_string(std::string_view text) { return "string " + debug_quoted(text); }

std::string unexpected_text(const Number& number) {
    switch (number.kind) {
        case Number::Kind::unsigned_integer: return "integer `" + std::to_string(number.u) + "`";
        case Number::Kind::negative_integer: return "integer `" + std::to_string(number.i) + "`";
        case Number::Kind::floating: break;
    }
    // Our reader never makes a number that is not finite; a tree built by code might.
    if (std::isnan(number.f)) return "floating point `NaN`";
    if (std::isinf(number.f)) return number.f > 0 ? "floating point `inf`" : "floating point `-inf`";
    return "floating point `" + f64_text(number.f) + "`";
}

std::string unexpected_text(const Value& value) {
    // Numbers leave here, so the switch below needs no case for them.
    if (const auto number = number_of(value)) return unexpected_text(*number);
    switch (value.type()) {
        case Value::value_t::null: return "null";
        case Value::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Value::value_t::string: return unexpected_string(value.get_ref<const std::string&>());
        case Value::value_t::array: return "sequence";
        case Value::value_t::object: return "map";
        default: break;
    }
    return "bytes";
}

// Both parts arrive already worded: for a tree holding 7, Record passes "integer `7`" and "struct
// Zone".
std::string invalid_type(std::string_view unexpected, std::string_view expected) {
    return "invalid type: " + std::string(unexpected) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view unexpected, std::string_view expected) {
    return "invalid value: " + std::string(unexpected) + ", expected " + std::string(expected);
}

// `length` is what the input held: five values for a four-field record give "invalid length 5,
// expected fewer elements in array".
std::string invalid_length(std::size_t length, std::string_view expected) {
    return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

// Record passes the field's main key, even when the second match came through its alias.
std::string duplicate_field(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

}  // namespace kelvorin::core::json

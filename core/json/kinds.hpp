// Field kinds: how one kind of value is read from a value tree or from text and written to both.
//
// A kind is a struct with
//     using Type = …;                                        // the C++ type it reads and writes
//     static JsonResult<Type> from_value(const Value&);      // from a tree: no position
//     static JsonResult<Type> from_text(TextReader&);        // from text: reads just the value
//     static Value to_value(const Type&);
//     static void to_text(TextWriter&, const Type&);
// and fails with the reader messages: "invalid type: {met}, expected {kind}" for a value of the
// wrong kind, "invalid value: integer `300`, expected u8" for an integer outside its type,
// "invalid length {n}, expected …" for a short array. A value tree names an array that is too long
// "invalid length {n}, expected fewer elements in array"; text says "trailing characters" (or
// "trailing comma") at the first element too many.
//
// `KindOf<T>` is the usual kind of a C++ type: integers by their width ("u8", "u32", "usize",
// "i32"), float "f32", double "f64", bool "a boolean", std::string "a string", the setting
// enumerations by name, std::optional (null is absent), std::array ("an array of length N"),
// std::vector ("a sequence") and every record with a Description (core/json/record.hpp).
#pragma once

#include "core/json/number_text.hpp"
#include "core/json/reader.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "core/settings/enums.hpp"

#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace kelvorin::core::json {

template <class T>
struct KindFor;
template <class T>
using KindOf = typename KindFor<T>::type;

namespace detail {

template <class T>
constexpr std::string_view integer_name() {
    static_assert(std::is_same_v<std::size_t, std::uint64_t>, "usize is the 64-bit unsigned integer");
    if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
    else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
    else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<T, std::uint64_t>) return "usize";
    else if constexpr (std::is_same_v<T, std::int8_t>) return "i8";
    else if constexpr (std::is_same_v<T, std::int16_t>) return "i16";
    else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
    else if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
    else static_assert(sizeof(T) == 0, "an integer type with a JSON name");
}

inline std::unexpected<JsonError> unexpected(JsonError error) { return std::unexpected(std::move(error)); }

template <class T>
struct IntegerName {
    static constexpr std::string_view text = integer_name<T>();
};

}  // namespace detail

// An integer field: any JSON integer within T's range. Messages name it by its width unless `Name`
// gives another name (`Name::text`).
template <class T, class Name = detail::IntegerName<T>>
struct Integer {
    using Type = T;
    static constexpr std::string_view expecting = Name::text;

    // The integer, or the message that refuses the number.
    static std::expected<T, std::string> from_number(const Number& n) {
        switch (n.kind) {
            case Number::Kind::unsigned_integer:
                if (n.u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(n.u);
                break;
            case Number::Kind::negative_integer:
                if constexpr (std::is_signed_v<T>)
                    if (n.i >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) return static_cast<T>(n.i);
                break;
            case Number::Kind::floating: return std::unexpected(invalid_type(unexpected_text(n), expecting));
        }
        return std::unexpected(invalid_value(unexpected_text(n), expecting));
    }
    static JsonResult<T> from_value(const Value& v) {
        const auto n = number_of(v);
        if (!n) return failure(invalid_type(unexpected_text(v), expecting));
        auto out = from_number(*n);
        if (!out) return failure(std::move(out.error()));
        return *out;
    }
    static JsonResult<T> from_text(TextReader& r) {
        if (r.peek() != Next::number) return detail::unexpected(r.invalid_type(expecting));
        auto n = r.number();
        if (!n) return detail::unexpected(std::move(n.error()));
        auto out = from_number(*n);
        if (!out) return detail::unexpected(r.fail(std::move(out.error())));
        return *out;
    }
    static Value to_value(T v) {
        if constexpr (std::is_signed_v<T>)
            if (v < 0) return Value(static_cast<std::int64_t>(v));
        return Value(static_cast<std::uint64_t>(v));
    }
    static void to_text(TextWriter& w, T v) {
        if constexpr (std::is_signed_v<T>) w.signed_integer(v);
        else w.unsigned_integer(v);
    }
};

// A floating-point field: any JSON number, taken to the nearest T (a float beyond the float range
// is infinite). Written as null when not finite; a tree holds a float as the double of its value.
template <class T>
struct Float {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
    using Type = T;
    static constexpr std::string_view expecting = std::is_same_v<T, float> ? "f32" : "f64";

    static T from_number(const Number& n) {
        switch (n.kind) {
            case Number::Kind::unsigned_integer: return static_cast<T>(n.u);
            case Number::Kind::negative_integer: return static_cast<T>(n.i);
            case Number::Kind::floating: break;
        }
        if constexpr (std::is_same_v<T, float>) return narrow_to_f32(n.f);
        else return n.f;
    }
    static JsonResult<T> from_value(const Value& v) {
        const auto n = number_of(v);
        if (!n) return failure(invalid_type(unexpected_text(v), expecting));
        return from_number(*n);
    }
    static JsonResult<T> from_text(TextReader& r) {
        if (r.peek() != Next::number) return detail::unexpected(r.invalid_type(expecting));
        auto n = r.number();
        if (!n) return detail::unexpected(std::move(n.error()));
        return from_number(*n);
    }
    static Value to_value(T v) {
        if (!std::isfinite(v)) return Value(nullptr);
        return Value(static_cast<double>(v));
    }
    static void to_text(TextWriter& w, T v) {
        if constexpr (std::is_same_v<T, float>) w.f32(v);
        else w.f64(v);
    }
};

struct Bool {
    using Type = bool;
    static constexpr std::string_view expecting = "a boolean";
    static JsonResult<bool> from_value(const Value& v) {
        if (!v.is_boolean()) return failure(invalid_type(unexpected_text(v), expecting));
        return v.get<bool>();
    }
    static JsonResult<bool> from_text(TextReader& r) {
        if (r.peek() != Next::boolean) return detail::unexpected(r.invalid_type(expecting));
        return r.boolean();
    }
    static Value to_value(bool v) { return Value(v); }
    static void to_text(TextWriter& w, bool v) { w.boolean(v); }
};

struct String {
    using Type = std::string;
    static constexpr std::string_view expecting = "a string";
    static JsonResult<std::string> from_value(const Value& v) {
        if (!v.is_string()) return failure(invalid_type(unexpected_text(v), expecting));
        return v.get<std::string>();
    }
    static JsonResult<std::string> from_text(TextReader& r) {
        if (r.peek() != Next::string) return detail::unexpected(r.invalid_type(expecting));
        return r.string();
    }
    static Value to_value(const std::string& v) { return Value(v); }
    static void to_text(TextWriter& w, const std::string& v) { w.string(v); }
};

// A setting enumeration: its name as a string, or an object whose one key is the name and whose
// value is null. In a tree any other value fails "expected string or map"; in text a value that
// is neither a string nor an object fails "expected value", as does an object with no key or with
// more than its one entry.
template <class E>
struct Enum {
    using Type = E;
    static JsonResult<E> from_value(const Value& v) {
        if (v.is_string()) {
            auto e = E::from_name(v.get_ref<const std::string&>());
            if (!e) return failure(std::move(e.error()));
            return *e;
        }
        if (v.is_object()) {
            if (v.size() != 1) return failure(invalid_value("map", "map with a single key"));
            const auto entry = v.begin();
            auto e = E::from_name(entry.key());
            if (!e) return failure(std::move(e.error()));
            if (!entry.value().is_null()) return failure(invalid_type(unexpected_text(entry.value()), "unit"));
            return *e;
        }
        return failure(invalid_type(unexpected_text(v), "string or map"));
    }
    static JsonResult<E> from_text(TextReader& r) {
        switch (r.peek()) {
            case Next::string: {
                auto name = r.string();
                if (!name) return detail::unexpected(std::move(name.error()));
                auto e = E::from_name(*name);
                if (!e) return detail::unexpected(r.fail(std::move(e.error())));
                return *e;
            }
            case Next::object: {
                KELVORIN_JSON_TRY(r.begin_object());
                auto name = r.next_key();
                if (!name) return detail::unexpected(std::move(name.error()));
                if (!*name) return detail::unexpected(r.fail_next("expected value"));
                auto e = E::from_name(**name);
                if (!e) return detail::unexpected(r.fail_after_key(std::move(e.error())));
                if (r.peek() != Next::null) return detail::unexpected(r.invalid_type("unit"));
                KELVORIN_JSON_TRY(r.null());
                if (r.next_is('}')) {
                    KELVORIN_JSON_TRY(r.end_object());
                    return *e;
                }
                if (r.peek() == Next::end) return detail::unexpected(r.fail("EOF while parsing an object"));
                return detail::unexpected(r.fail("expected value"));
            }
            case Next::end: return detail::unexpected(r.fail_next("EOF while parsing a value"));
            default: return detail::unexpected(r.fail_next("expected value"));
        }
    }
    static Value to_value(E v) { return Value(std::string(v.name())); }
    static void to_text(TextWriter& w, E v) { w.string(v.name()); }
};

// null is absent; any other value is read as the inner kind.
template <class K>
struct Optional {
    using Type = std::optional<typename K::Type>;
    static JsonResult<Type> from_value(const Value& v) {
        if (v.is_null()) return Type{};
        auto inner = K::from_value(v);
        if (!inner) return detail::unexpected(std::move(inner.error()));
        return Type(std::move(*inner));
    }
    static JsonResult<Type> from_text(TextReader& r) {
        if (r.peek() == Next::null) {
            KELVORIN_JSON_TRY(r.null());
            return Type{};
        }
        auto inner = K::from_text(r);
        if (!inner) return detail::unexpected(std::move(inner.error()));
        return Type(std::move(*inner));
    }
    static Value to_value(const Type& v) { return v ? K::to_value(*v) : Value(nullptr); }
    static void to_text(TextWriter& w, const Type& v) {
        if (v) K::to_text(w, *v);
        else w.null();
    }
};

// Exactly N elements, each of kind K; the elements are read, in order, before the length fails.
template <class K, std::size_t N>
struct Fixed {
    using Type = std::array<typename K::Type, N>;
    static std::string expecting() { return "an array of length " + std::to_string(N); }

    static JsonResult<Type> from_value(const Value& v) {
        if (!v.is_array()) return failure(invalid_type(unexpected_text(v), expecting()));
        Type out{};
        for (std::size_t i = 0; i < N; ++i) {
            if (i >= v.size()) return failure(invalid_length(v.size(), expecting()));
            auto element = K::from_value(v[i]);
            if (!element) return detail::unexpected(std::move(element.error()));
            out[i] = std::move(*element);
        }
        if (v.size() > N) return failure(invalid_length(v.size(), "fewer elements in array"));
        return out;
    }
    static JsonResult<Type> from_text(TextReader& r) {
        if (r.peek() != Next::array) return detail::unexpected(r.invalid_type(expecting()));
        KELVORIN_JSON_TRY(r.begin_array());
        Type out{};
        for (std::size_t i = 0; i < N; ++i) {
            auto more = r.next_element();
            if (!more) return detail::unexpected(std::move(more.error()));
            if (!*more) {
                KELVORIN_JSON_TRY(r.end_array());
                return detail::unexpected(r.fail(invalid_length(i, expecting())));
            }
            auto element = K::from_text(r);
            if (!element) return detail::unexpected(std::move(element.error()));
            out[i] = std::move(*element);
        }
        KELVORIN_JSON_TRY(r.end_array());
        return out;
    }
    static Value to_value(const Type& v) {
        Value out = Value::array();
        for (const auto& element : v) out.push_back(K::to_value(element));
        return out;
    }
    static void to_text(TextWriter& w, const Type& v) {
        w.begin_array();
        for (const auto& element : v) K::to_text(w, element);
        w.end_array();
    }
};

// Any number of elements of kind K.
template <class K>
struct List {
    using Type = std::vector<typename K::Type>;
    static constexpr std::string_view expecting = "a sequence";

    static JsonResult<Type> from_value(const Value& v) {
        if (!v.is_array()) return failure(invalid_type(unexpected_text(v), expecting));
        Type out;
        out.reserve(v.size());
        for (const auto& element : v) {
            auto read = K::from_value(element);
            if (!read) return detail::unexpected(std::move(read.error()));
            out.push_back(std::move(*read));
        }
        return out;
    }
    static JsonResult<Type> from_text(TextReader& r) {
        if (r.peek() != Next::array) return detail::unexpected(r.invalid_type(expecting));
        KELVORIN_JSON_TRY(r.begin_array());
        Type out;
        for (;;) {
            auto more = r.next_element();
            if (!more) return detail::unexpected(std::move(more.error()));
            if (!*more) break;
            auto read = K::from_text(r);
            if (!read) return detail::unexpected(std::move(read.error()));
            out.push_back(std::move(*read));
        }
        KELVORIN_JSON_TRY(r.end_array());
        return out;
    }
    static Value to_value(const Type& v) {
        Value out = Value::array();
        for (const auto& element : v) out.push_back(K::to_value(element));
        return out;
    }
    static void to_text(TextWriter& w, const Type& v) {
        w.begin_array();
        for (const auto& element : v) K::to_text(w, element);
        w.end_array();
    }
};

// A type held in JSON as another kind's form: `to` gives the form, `from` the type back (a tone
// curve point as its [x, y] array, say).
template <class T, class K, auto to, auto from>
struct Mapped {
    using Type = T;
    static JsonResult<T> from_value(const Value& v) {
        auto inner = K::from_value(v);
        if (!inner) return detail::unexpected(std::move(inner.error()));
        return from(std::move(*inner));
    }
    static JsonResult<T> from_text(TextReader& r) {
        auto inner = K::from_text(r);
        if (!inner) return detail::unexpected(std::move(inner.error()));
        return from(std::move(*inner));
    }
    static Value to_value(const T& v) { return K::to_value(to(v)); }
    static void to_text(TextWriter& w, const T& v) { K::to_text(w, to(v)); }
};

// Any JSON value, kept as a tree (text keeps the last of repeated keys).
struct Any {
    using Type = Value;
    static JsonResult<Value> from_value(const Value& v) { return v; }
    static JsonResult<Value> from_text(TextReader& r) { return r.value(DuplicateKeys::keep_last); }
    static Value to_value(const Value& v) { return v; }
    static void to_text(TextWriter& w, const Value& v) { w.value(v); }
};

template <> struct KindFor<bool> { using type = Bool; };
template <> struct KindFor<std::uint8_t> { using type = Integer<std::uint8_t>; };
template <> struct KindFor<std::uint16_t> { using type = Integer<std::uint16_t>; };
template <> struct KindFor<std::uint32_t> { using type = Integer<std::uint32_t>; };
template <> struct KindFor<std::uint64_t> { using type = Integer<std::uint64_t>; };
template <> struct KindFor<std::int8_t> { using type = Integer<std::int8_t>; };
template <> struct KindFor<std::int16_t> { using type = Integer<std::int16_t>; };
template <> struct KindFor<std::int32_t> { using type = Integer<std::int32_t>; };
template <> struct KindFor<std::int64_t> { using type = Integer<std::int64_t>; };
template <> struct KindFor<float> { using type = Float<float>; };
template <> struct KindFor<double> { using type = Float<double>; };
template <> struct KindFor<std::string> { using type = String; };
template <> struct KindFor<Value> { using type = Any; };
template <class E>
    requires std::derived_from<E, Enumeration<E>>
struct KindFor<E> {
    using type = Enum<E>;
};
template <class T>
struct KindFor<std::optional<T>> {
    using type = Optional<KindOf<T>>;
};
template <class T, std::size_t N>
struct KindFor<std::array<T, N>> {
    using type = Fixed<KindOf<T>, N>;
};
template <class T>
struct KindFor<std::vector<T>> {
    using type = List<KindOf<T>>;
};

}  // namespace kelvorin::core::json

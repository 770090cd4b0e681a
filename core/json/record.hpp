// Records described once as a table of fields, read from a value tree or from text and written to
// a tree or to text by the same description.
//
// A record is described by specialising Description:
//
//     template <> struct json::Description<Zone> {
//         static constexpr std::string_view name = "Zone";        // "struct Zone" in messages
//         static constexpr std::array fields{
//             json::field<&Zone::x>("x", {.required = true}),
//             json::field<&Zone::y>("y", {.required = true}),
//             json::field<&Zone::w>("w"),
//             json::field<&Zone::h>("h"),
//         };
//         static Zone initial();  // optional: where missing keys come from; Zone{} otherwise
//     };
//
// A field is a key, the member it fills and the member's kind (KindOf its type unless given:
// `json::field<&Tone::curve, json::List<CurvePointKind>>("curve")`). Options: `required` (no
// default: "missing field `x`"), `alias` (a second key for the same field) and `omit_when_absent`
// (an optional member whose key is left out when it holds nothing).
//
// Reading: an object gives the values by key, in the order of the input (byte order in a tree,
// text order in text); unknown keys are skipped unread (in text they must still be well formed);
// a field met twice fails "duplicate field `{key}`" (in a tree only through an alias); keys not
// met keep the initial record's values, required ones failing in declaration order. An array gives
// the values by position; when it ends early the rest keep their initial values, but a required
// field fails "invalid length {n}, expected struct Zone with 4 elements". Any other value fails
// "invalid type: {met}, expected struct Zone". Writing gives an object with every key in
// declaration order (a tree then keeps its keys sorted).
#pragma once

#include "core/json/kinds.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::core::json {

template <class R>
struct Description;

struct FieldOptions {
    bool required = false;
    std::string_view alias{};
    bool omit_when_absent = false;
};

// One row of a record's table.
template <class R>
struct Field {
    std::string_view key;
    FieldOptions options;
    JsonResult<void> (*from_value)(const Value&, R&);
    JsonResult<void> (*from_text)(TextReader&, R&);
    Value (*to_value)(const R&);
    void (*to_text)(TextWriter&, const R&);
    bool (*present)(const R&);

    bool answers_to(std::string_view name) const {
        return name == key || (!options.alias.empty() && name == options.alias);
    }
};

namespace detail {

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};

template <class T>
constexpr bool is_optional = false;
template <class T>
constexpr bool is_optional<std::optional<T>> = true;

template <auto member, class K>
struct FieldOps {
    using R = typename MemberOf<decltype(member)>::Class;
    using T = typename MemberOf<decltype(member)>::Type;
    static_assert(std::is_same_v<typename K::Type, T>, "a field's kind reads the member's type");

    static JsonResult<void> from_value(const Value& v, R& out) {
        auto read = K::from_value(v);
        if (!read) return unexpected(std::move(read.error()));
        out.*member = std::move(*read);
        return {};
    }
    static JsonResult<void> from_text(TextReader& r, R& out) {
        auto read = K::from_text(r);
        if (!read) return unexpected(std::move(read.error()));
        out.*member = std::move(*read);
        return {};
    }
    static Value to_value(const R& r) { return K::to_value(r.*member); }
    static void to_text(TextWriter& w, const R& r) { K::to_text(w, r.*member); }
    static bool present(const R& r) {
        if constexpr (is_optional<T>) return (r.*member).has_value();
        else return true;
    }
};

}  // namespace detail

template <auto member, class K = KindOf<typename detail::MemberOf<decltype(member)>::Type>>
constexpr Field<typename detail::MemberOf<decltype(member)>::Class> field(std::string_view key,
                                                                            FieldOptions options = {}) {
    using Ops = detail::FieldOps<member, K>;
    return {key, options, &Ops::from_value, &Ops::from_text, &Ops::to_value, &Ops::to_text, &Ops::present};
}

// The position of a key among a record's fields (its aliases included), or nothing.
template <class R>
std::optional<std::size_t> field_index(std::string_view key) {
    const auto& fields = Description<R>::fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].answers_to(key)) return i;
    return std::nullopt;
}

// The kind of a described record.
template <class R>
struct Record {
    using Type = R;
    static constexpr std::size_t count = Description<R>::fields.size();

    static std::string expecting() { return "struct " + std::string(Description<R>::name); }
    // How the array form names the record when it ends before a required field.
    static std::string positional_expecting() {
        return expecting() + " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
    }
    static R initial() {
        if constexpr (requires { Description<R>::initial(); }) return Description<R>::initial();
        else return R{};
    }

    static JsonResult<R> from_value(const Value& v) {
        const auto& fields = Description<R>::fields;
        R out = initial();
        if (v.is_object()) {
            std::array<bool, count> seen{};
            for (auto entry = v.begin(); entry != v.end(); ++entry) {
                const auto i = field_index<R>(entry.key());
                if (!i) continue;
                if (seen[*i]) return failure(duplicate_field(fields[*i].key));
                seen[*i] = true;
                KELVORIN_JSON_TRY(fields[*i].from_value(entry.value(), out));
            }
            for (std::size_t i = 0; i < count; ++i)
                if (fields[i].options.required && !seen[i]) return failure(missing_field(fields[i].key));
            return out;
        }
        if (v.is_array()) {
            for (std::size_t i = 0; i < count; ++i) {
                if (i >= v.size()) {
                    if (any_required_from(i)) return failure(invalid_length(v.size(), positional_expecting()));
                    return out;
                }
                KELVORIN_JSON_TRY(fields[i].from_value(v[i], out));
            }
            if (v.size() > count) return failure(invalid_length(v.size(), "fewer elements in array"));
            return out;
        }
        return failure(invalid_type(unexpected_text(v), expecting()));
    }

    static JsonResult<R> from_text(TextReader& r) {
        const auto& fields = Description<R>::fields;
        R out = initial();
        switch (r.peek()) {
            case Next::object: {
                KELVORIN_JSON_TRY(r.begin_object());
                std::array<bool, count> seen{};
                for (;;) {
                    auto key = r.next_key();
                    if (!key) return detail::unexpected(std::move(key.error()));
                    if (!*key) break;
                    const auto i = field_index<R>(**key);
                    if (!i) {
                        KELVORIN_JSON_TRY(r.skip_value());
                        continue;
                    }
                    if (seen[*i]) return detail::unexpected(r.fail_after_key(duplicate_field(fields[*i].key)));
                    seen[*i] = true;
                    KELVORIN_JSON_TRY(fields[*i].from_text(r, out));
                }
                KELVORIN_JSON_TRY(r.end_object());
                for (std::size_t i = 0; i < count; ++i)
                    if (fields[i].options.required && !seen[i])
                        return detail::unexpected(r.fail(missing_field(fields[i].key)));
                return out;
            }
            case Next::array: {
                KELVORIN_JSON_TRY(r.begin_array());
                for (std::size_t i = 0; i < count; ++i) {
                    auto more = r.next_element();
                    if (!more) return detail::unexpected(std::move(more.error()));
                    if (!*more) {
                        KELVORIN_JSON_TRY(r.end_array());
                        if (any_required_from(i))
                            return detail::unexpected(r.fail(invalid_length(i, positional_expecting())));
                        return out;
                    }
                    KELVORIN_JSON_TRY(fields[i].from_text(r, out));
                }
                KELVORIN_JSON_TRY(r.end_array());
                return out;
            }
            default: return detail::unexpected(r.invalid_type(expecting()));
        }
    }

    static Value to_value(const R& record) {
        Value out = Value::object();
        auto& entries = out.get_ref<Value::object_t&>();
        for (const auto& f : Description<R>::fields) {
            if (f.options.omit_when_absent && !f.present(record)) continue;
            entries.insert_or_assign(std::string(f.key), f.to_value(record));
        }
        return out;
    }

    static void to_text(TextWriter& w, const R& record) {
        w.begin_object();
        for (const auto& f : Description<R>::fields) {
            if (f.options.omit_when_absent && !f.present(record)) continue;
            w.key(f.key);
            f.to_text(w, record);
        }
        w.end_object();
    }

private:
    static bool any_required_from(std::size_t first) {
        for (std::size_t i = first; i < count; ++i)
            if (Description<R>::fields[i].options.required) return true;
        return false;
    }
};

template <class R>
    requires requires { Description<R>::fields; }
struct KindFor<R> {
    using type = Record<R>;
};

// Entry points, the kind the type's usual one unless given.

template <class T, class K = KindOf<T>>
JsonResult<T> from_value(const Value& value) {
    return K::from_value(value);
}

// Reads one value at the reader's position and leaves the reader right after it.
template <class T, class K = KindOf<T>>
JsonResult<T> from_text(TextReader& reader) {
    return K::from_text(reader);
}

// Reads a whole text that holds one value and nothing more.
template <class T, class K = KindOf<T>>
JsonResult<T> from_text(std::string_view text) {
    TextReader reader(text);
    auto out = K::from_text(reader);
    if (!out) return out;
    KELVORIN_JSON_TRY(reader.finish());
    return out;
}

template <class T, class K = KindOf<T>>
Value to_value(const T& value) {
    return K::to_value(value);
}

template <class T, class K = KindOf<T>>
void to_text(TextWriter& writer, const T& value) {
    K::to_text(writer, value);
}

// Writes one entry, key and value, into the object the writer has open.
template <class T, class K = KindOf<T>>
void write_entry(TextWriter& writer, std::string_view key, const T& value) {
    writer.key(key);
    K::to_text(writer, value);
}

// Puts one entry into the object being built.
template <class T, class K = KindOf<T>>
void put_entry(Value& object, std::string_view key, const T& value) {
    ensure(object.is_object(), "entries go into an object");
    object.get_ref<Value::object_t&>().insert_or_assign(std::string(key), K::to_value(value));
}

}  // namespace kelvorin::core::json

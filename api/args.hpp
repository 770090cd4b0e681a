// The typed readers of a command's arguments.
//
// A command's arguments are one record described once (core/json/record.hpp) and read by
// `read_args`: each field from its key, in the order of the description. A value that is no
// object has no keys, so a missing key and null are the same: null leaves a field that isn't
// required at its initial value (its default) and fails a required one through its kind. The first
// failure is "{key}: {reason}" with the JSON reader's reason. Values are never clamped.
//
// The single-value readers read one key in the same way, for the arguments a handler reads apart.
#pragma once

#include "core/document/guides.hpp"
#include "core/export/options.hpp"
#include "core/json/record.hpp"
#include "core/settings/settings.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::api {

namespace json = core::json;

template <class T>
using ArgResult = std::expected<T, std::string>;

// The value under `key`, or null.
const json::Value& arg_value(const json::Value& args, std::string_view key);
// "{key}: {reason}".
std::string arg_failure(std::string_view key, const core::JsonError& error);

// The whole argument value as the record R.
template <class R>
ArgResult<R> read_args(const json::Value& args) {
    R out = json::Record<R>::initial();
    for (const auto& field : json::Description<R>::fields) {
        const json::Value& value = arg_value(args, field.key);
        if (value.is_null() && !field.options.required) continue;
        if (auto read = field.from_value(value, out); !read) return std::unexpected(arg_failure(field.key, read.error()));
    }
    return out;
}

// One argument read by the kind K; null goes to the kind, which may refuse it.
template <class K>
ArgResult<typename K::Type> read_arg(const json::Value& args, std::string_view key) {
    auto read = K::from_value(arg_value(args, key));
    if (!read) return std::unexpected(arg_failure(key, read.error()));
    return std::move(*read);
}

// Kinds of the arguments beside the JSON layer's own.

// A JSON string taken as a file path: "path string" in messages. A NUL character in it is refused.
struct PathText : json::String {
    static constexpr std::string_view expecting = "path string";
    static json::JsonResult<std::string> from_value(const json::Value& v);
    static json::JsonResult<std::string> from_text(json::TextReader& r);
};

// A 64-bit whole number named "u64" in messages, as an undo step's number or a pin's.
struct U64Name {
    static constexpr std::string_view text = "u64";
};
using U64 = json::Integer<std::uint64_t, U64Name>;

// Two values of kind K, a width and a height say: "a tuple of size 2" in messages.
template <class K>
struct Pair {
    using Type = std::array<typename K::Type, 2>;
    static constexpr std::string_view expecting = "a tuple of size 2";
    static json::JsonResult<Type> from_value(const json::Value& v) {
        if (!v.is_array()) return json::failure(json::invalid_type(json::unexpected_text(v), expecting));
        Type out{};
        for (std::size_t i = 0; i < 2; ++i) {
            if (i >= v.size()) return json::failure(json::invalid_length(v.size(), expecting));
            auto element = K::from_value(v[i]);
            if (!element) return std::unexpected(std::move(element.error()));
            out[i] = *element;
        }
        if (v.size() > 2) return json::failure(json::invalid_length(v.size(), "fewer elements in array"));
        return out;
    }
    static json::JsonResult<Type> from_text(json::TextReader& r) { return json::Fixed<K, 2>::from_text(r); }
    static json::Value to_value(const Type& v) { return json::Fixed<K, 2>::to_value(v); }
    static void to_text(json::TextWriter& w, const Type& v) { json::Fixed<K, 2>::to_text(w, v); }
};
using UsizePair = Pair<json::Integer<std::uint64_t>>;
// Two colours, $D025 and $D026 say.
using ColorPair = Pair<json::Integer<std::uint8_t>>;
using BoolPair = Pair<json::Bool>;

ArgResult<std::string> arg_path(const json::Value& args);
ArgResult<std::optional<std::string>> arg_opt_path(const json::Value& args, std::string_view key);
ArgResult<std::string> arg_string(const json::Value& args, std::string_view key);
ArgResult<std::optional<std::string>> arg_opt_string(const json::Value& args, std::string_view key);
ArgResult<std::optional<bool>> arg_opt_bool(const json::Value& args, std::string_view key);
ArgResult<std::uint64_t> arg_u64(const json::Value& args, std::string_view key);
ArgResult<std::optional<std::uint64_t>> arg_opt_u64(const json::Value& args, std::string_view key);
ArgResult<std::optional<std::uint64_t>> arg_step(const json::Value& args);
ArgResult<std::optional<std::uint32_t>> arg_max(const json::Value& args);
ArgResult<std::int32_t> arg_i32(const json::Value& args, std::string_view key);
ArgResult<std::optional<std::uint8_t>> arg_opt_color(const json::Value& args, std::string_view key);
ArgResult<std::optional<std::array<std::uint64_t, 2>>> arg_opt_pair(const json::Value& args, std::string_view key);
ArgResult<std::vector<std::string>> arg_remove(const json::Value& args);
ArgResult<core::Settings> arg_settings(const json::Value& args);
ArgResult<std::vector<core::Guide>> arg_guides(const json::Value& args);
// `new`'s format, read by the format's own name reader.
ArgResult<core::Format> arg_format(const json::Value& args);

// The arguments of the commands that take just a name, or just a path.
struct NameArgs {
    std::string name;
};
struct PathArgs {
    std::string path;
};

// The export options and the assembler dialect are the engine's records (core/export/options.hpp);
// this layer reads them.
using core::Assembler;
using core::ExportAspect;
using core::ExportOptions;

struct SpriteKindName : core::Enumeration<SpriteKindName> {
    enum Value : std::uint8_t { hires, mc };
    static constexpr std::array<std::string_view, 2> names{"hires", "mc"};
    constexpr SpriteKindName(Value v = hires) : Enumeration(static_cast<std::uint8_t>(v)) {}
    constexpr operator Value() const { return static_cast<Value>(index()); }
};

// A sprite a stroke asks to pin, as the sprite proposal names it: an object, or an array of its
// values in this order.
struct Sprite {
    std::int32_t x = 0, y = 0;  // the box's left column and top line
    SpriteKindName kind;
    std::uint8_t own = 0;
    std::optional<std::uint64_t> pin;  // the pin it belongs to, when it has one
};

// Absent: the defaults.
ArgResult<ExportOptions> arg_export_options(const json::Value& args);

// Name readers: the name as a string, or an object whose only key is the name with null as its
// value. The reason alone, without a key.
ArgResult<Assembler> read_assembler_name(const json::Value& value);
ArgResult<SpriteKindName> read_sprite_kind_name(const json::Value& value);

}  // namespace kelvorin::api

namespace kelvorin::core::json {

template <>
struct Description<api::NameArgs> {
    static constexpr std::string_view name = "NameArgs";
    static constexpr std::array fields{field<&api::NameArgs::name>("name", {.required = true})};
};

template <>
struct Description<api::PathArgs> {
    static constexpr std::string_view name = "PathArgs";
    static constexpr std::array fields{field<&api::PathArgs::path, api::PathText>("path", {.required = true})};
};

template <>
struct Description<api::Sprite> {
    static constexpr std::string_view name = "Sprite";
    static constexpr std::array fields{
        field<&api::Sprite::x>("x", {.required = true}),       field<&api::Sprite::y>("y", {.required = true}),
        field<&api::Sprite::kind>("kind", {.required = true}), field<&api::Sprite::own>("own", {.required = true}),
        field<&api::Sprite::pin, Optional<api::U64>>("pin"),
    };
};

// An object or an array of the values in this order.
template <>
struct Description<ExportOptions> {
    static constexpr std::string_view name = "ExportOptions";
    static constexpr std::array fields{
        field<&ExportOptions::scale>("scale"), field<&ExportOptions::aspect>("aspect"),
        field<&ExportOptions::border>("border"), field<&ExportOptions::ntsc>("ntsc"),
        field<&ExportOptions::asm_>("asm"), field<&ExportOptions::file>("file"),
    };
};

}  // namespace kelvorin::core::json

#include "api/args.hpp"

#include "core/json/kinds.hpp"
#include "core/settings/json.hpp"

#include <fmt/format.h>

#include <limits>
#include <span>

namespace kelvorin::api {

namespace {

using json::invalid_length;
using json::invalid_type;
using json::invalid_value;
using json::unexpected_text;

std::unexpected<std::string> fail(std::string_view key, std::string_view reason) {
    return std::unexpected(fmt::format("{}: {}", key, reason));
}

// An integer within [lo, hi], or the reader's reason naming `expected`.
template <class T>
std::expected<T, std::string> integer(const json::Value& v, std::string_view expected) {
    const auto n = json::number_of(v);
    if (!n) return std::unexpected(invalid_type(unexpected_text(v), expected));
    switch (n->kind) {
        case json::Number::Kind::unsigned_integer:
            if (n->u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(n->u);
            break;
        case json::Number::Kind::negative_integer:
            if constexpr (std::is_signed_v<T>)
                if (n->i >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) return static_cast<T>(n->i);
            break;
        case json::Number::Kind::floating: return std::unexpected(invalid_type(unexpected_text(*n), expected));
    }
    return std::unexpected(invalid_value(unexpected_text(*n), expected));
}

std::expected<std::string, std::string> string_of(const json::Value& v, std::string_view expected) {
    if (!v.is_string()) return std::unexpected(invalid_type(unexpected_text(v), expected));
    return v.get<std::string>();
}

// A name of `names`, as a string or a one-key object holding null.
template <class E, std::size_t N>
std::expected<E, std::string> name_choice(const json::Value& v, const std::array<std::string_view, N>& names) {
    const std::string* name = nullptr;
    if (v.is_string()) {
        name = &v.get_ref<const std::string&>();
    } else if (v.is_object()) {
        if (v.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
        const auto entry = v.begin();
        if (!entry.value().is_null())
            return std::unexpected(invalid_type(unexpected_text(entry.value()), "unit"));
        name = &entry.key();
    } else {
        return std::unexpected(invalid_type(unexpected_text(v), "string or map"));
    }
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == *name) return static_cast<E>(i);
    std::string list;
    if (N == 2) {
        list = fmt::format("`{}` or `{}`", names[0], names[1]);
    } else {
        list = "one of ";
        for (std::size_t i = 0; i < N; ++i) list += fmt::format("{}`{}`", i ? ", " : "", names[i]);
    }
    return std::unexpected(fmt::format("unknown variant `{}`, expected {}", *name, list));
}

constexpr std::array<std::string_view, 3> ASSEMBLER_NAMES{"kickass", "acme", "ca65"};
constexpr std::array<std::string_view, 2> SPRITE_KIND_NAMES{"hires", "mc"};
constexpr std::array<std::string_view, 3> ASPECT_NAMES{"square", "pal", "ntsc"};
constexpr std::array<std::string_view, 2> AXIS_NAMES{"x", "y"};

template <class T>
ArgResult<std::optional<T>> optional_integer(const json::Value& args, std::string_view key, std::string_view expected) {
    const auto& v = arg_value(args, key);
    if (v.is_null()) return std::optional<T>{};
    auto n = integer<T>(v, expected);
    if (!n) return fail(key, n.error());
    return std::optional<T>(*n);
}

std::expected<core::Guide, std::string> guide_of(const json::Value& v) {
    core::Guide guide;
    if (v.is_object()) {
        // Keys in byte order, so `at` is checked before `axis`; a missing `axis` is named first.
        bool has_axis = false, has_at = false;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it.key() == "axis") {
                auto axis = name_choice<core::GuideAxis>(it.value(), AXIS_NAMES);
                if (!axis) return std::unexpected(axis.error());
                guide.axis = *axis;
                has_axis = true;
            } else if (it.key() == "at") {
                auto at = integer<std::int32_t>(it.value(), "i32");
                if (!at) return std::unexpected(at.error());
                guide.at = *at;
                has_at = true;
            }
        }
        if (!has_axis) return std::unexpected(json::missing_field("axis"));
        if (!has_at) return std::unexpected(json::missing_field("at"));
        return guide;
    }
    if (v.is_array()) {
        if (v.size() < 2) return std::unexpected(invalid_length(v.size(), "struct Guide with 2 elements"));
        auto axis = name_choice<core::GuideAxis>(v[0], AXIS_NAMES);
        if (!axis) return std::unexpected(axis.error());
        auto at = integer<std::int32_t>(v[1], "i32");
        if (!at) return std::unexpected(at.error());
        if (v.size() > 2) return std::unexpected(invalid_length(v.size(), "fewer elements in array"));
        return core::Guide{*axis, *at};
    }
    return std::unexpected(invalid_type(unexpected_text(v), "struct Guide"));
}

// One field of the export options from its JSON value.
std::expected<void, std::string> export_field(ExportOptions& o, std::size_t index, const json::Value& v) {
    switch (index) {
        case 0: {
            auto n = integer<std::uint64_t>(v, "usize");
            if (!n) return std::unexpected(n.error());
            o.scale = *n;
            return {};
        }
        case 1: {
            auto a = name_choice<ExportAspect>(v, ASPECT_NAMES);
            if (!a) return std::unexpected(a.error());
            o.aspect = *a;
            return {};
        }
        case 2: {
            if (v.is_null()) return {};
            auto n = integer<std::uint8_t>(v, "u8");
            if (!n) return std::unexpected(n.error());
            o.border = *n;
            return {};
        }
        case 3:
            if (v.is_null()) return {};
            if (!v.is_boolean()) return std::unexpected(invalid_type(unexpected_text(v), "a boolean"));
            o.ntsc = v.get<bool>();
            return {};
        case 4: {
            auto a = name_choice<Assembler>(v, ASSEMBLER_NAMES);
            if (!a) return std::unexpected(a.error());
            o.asm_ = *a;
            return {};
        }
        default: {
            if (v.is_null()) return {};
            auto s = string_of(v, "a string");
            if (!s) return std::unexpected(s.error());
            o.file = std::move(*s);
            return {};
        }
    }
}

constexpr std::array<std::string_view, 6> EXPORT_KEYS{"scale", "aspect", "border", "ntsc", "asm", "file"};

}  // namespace

const json::Value& arg_value(const json::Value& args, std::string_view key) {
    static const json::Value null_value;
    if (!args.is_object()) return null_value;
    const auto it = args.find(key);
    return it == args.end() ? null_value : *it;
}

ArgResult<std::string> arg_path(const json::Value& args) {
    auto s = string_of(arg_value(args, "path"), "path string");
    if (!s) return fail("path", s.error());
    return s;
}

ArgResult<std::optional<std::string>> arg_opt_path(const json::Value& args, std::string_view key) {
    const auto& v = arg_value(args, key);
    if (v.is_null()) return std::optional<std::string>{};
    auto s = string_of(v, "path string");
    if (!s) return fail(key, s.error());
    return std::optional<std::string>(std::move(*s));
}

ArgResult<std::string> arg_string(const json::Value& args, std::string_view key) {
    auto s = string_of(arg_value(args, key), "a string");
    if (!s) return fail(key, s.error());
    return s;
}

ArgResult<std::optional<std::string>> arg_opt_string(const json::Value& args, std::string_view key) {
    const auto& v = arg_value(args, key);
    if (v.is_null()) return std::optional<std::string>{};
    auto s = string_of(v, "a string");
    if (!s) return fail(key, s.error());
    return std::optional<std::string>(std::move(*s));
}

ArgResult<std::optional<bool>> arg_opt_bool(const json::Value& args, std::string_view key) {
    const auto& v = arg_value(args, key);
    if (v.is_null()) return std::optional<bool>{};
    if (!v.is_boolean()) return fail(key, invalid_type(unexpected_text(v), "a boolean"));
    return std::optional<bool>(v.get<bool>());
}

ArgResult<std::uint64_t> arg_u64(const json::Value& args, std::string_view key) {
    auto n = integer<std::uint64_t>(arg_value(args, key), "usize");
    if (!n) return fail(key, n.error());
    return n;
}

ArgResult<std::optional<std::uint64_t>> arg_opt_u64(const json::Value& args, std::string_view key) {
    return optional_integer<std::uint64_t>(args, key, "usize");
}

ArgResult<std::optional<std::uint64_t>> arg_step(const json::Value& args) {
    return optional_integer<std::uint64_t>(args, "step", "u64");
}

ArgResult<std::optional<std::uint32_t>> arg_max(const json::Value& args) {
    return optional_integer<std::uint32_t>(args, "max", "u32");
}

ArgResult<std::int32_t> arg_i32(const json::Value& args, std::string_view key) {
    auto n = integer<std::int32_t>(arg_value(args, key), "i32");
    if (!n) return fail(key, n.error());
    return n;
}

ArgResult<std::optional<std::uint8_t>> arg_opt_color(const json::Value& args, std::string_view key) {
    return optional_integer<std::uint8_t>(args, key, "u8");
}

ArgResult<std::optional<std::array<std::uint64_t, 2>>> arg_opt_pair(const json::Value& args, std::string_view key) {
    using Pair = std::array<std::uint64_t, 2>;
    const auto& v = arg_value(args, key);
    if (v.is_null()) return std::optional<Pair>{};
    if (!v.is_array()) return fail(key, invalid_type(unexpected_text(v), "a tuple of size 2"));
    Pair pair{};
    for (std::size_t i = 0; i < 2; ++i) {
        if (i >= v.size()) return fail(key, invalid_length(v.size(), "a tuple of size 2"));
        auto n = integer<std::uint64_t>(v[i], "usize");
        if (!n) return fail(key, n.error());
        pair[i] = *n;
    }
    if (v.size() > 2) return fail(key, invalid_length(v.size(), "fewer elements in array"));
    return std::optional<Pair>(pair);
}

ArgResult<std::vector<std::string>> arg_remove(const json::Value& args) {
    const auto& v = arg_value(args, "remove");
    if (v.is_null()) return std::vector<std::string>{};
    if (!v.is_array()) return fail("remove", invalid_type(unexpected_text(v), "a sequence"));
    std::vector<std::string> out;
    for (const auto& e : v) {
        auto s = string_of(e, "a string");
        if (!s) return fail("remove", s.error());
        out.push_back(std::move(*s));
    }
    return out;
}

ArgResult<core::Settings> arg_settings(const json::Value& args) {
    auto s = core::arg_settings(args);
    if (!s) return std::unexpected(s.error().display());
    return std::move(*s);
}

ArgResult<std::vector<core::Guide>> arg_guides(const json::Value& args) {
    const auto& v = arg_value(args, "guides");
    if (!v.is_array()) return fail("guides", invalid_type(unexpected_text(v), "a sequence"));
    std::vector<core::Guide> out;
    out.reserve(v.size());
    for (const auto& e : v) {
        auto g = guide_of(e);
        if (!g) return fail("guides", g.error());
        out.push_back(*g);
    }
    return out;
}

ArgResult<core::Format> arg_format(const json::Value& args) {
    auto f = json::Enum<core::Format>::from_value(arg_value(args, "format"));
    if (!f) return fail("format", f.error().message);
    return *f;
}

ArgResult<ExportOptions> arg_export_options(const json::Value& args) {
    const auto& v = arg_value(args, "opts");
    ExportOptions o;
    if (v.is_null()) return o;
    if (v.is_object()) {
        for (std::size_t i = 0; i < EXPORT_KEYS.size(); ++i) {
            const auto it = v.find(EXPORT_KEYS[i]);
            if (it == v.end()) continue;
            if (auto r = export_field(o, i, *it); !r) return fail("opts", r.error());
        }
        return o;
    }
    if (v.is_array()) {
        for (std::size_t i = 0; i < v.size() && i < EXPORT_KEYS.size(); ++i)
            if (auto r = export_field(o, i, v[i]); !r) return fail("opts", r.error());
        if (v.size() > EXPORT_KEYS.size()) return fail("opts", invalid_length(v.size(), "fewer elements in array"));
        return o;
    }
    return fail("opts", invalid_type(unexpected_text(v), "struct ExportOptions"));
}

ArgResult<Assembler> read_assembler_name(const json::Value& value) {
    return name_choice<Assembler>(value, ASSEMBLER_NAMES);
}

ArgResult<SpriteKindName> read_sprite_kind_name(const json::Value& value) {
    return name_choice<SpriteKindName>(value, SPRITE_KIND_NAMES);
}

}  // namespace kelvorin::api

/*
 * Turns the JSON arguments of a command into typed values or a sentence saying what was wrong.
 * Nearly every reader picks a kind, which checks and converts one value, and leaves the lookup and
 * the "key: reason" text to read_arg. The optional readers go through read_opt_arg, which wraps
 * the kind so that a missing key gives an empty optional instead of a failure. Nothing here keeps
 * state between calls, and a failure comes back as a value for the caller to pass on.
 */
#include "api/args.hpp"

#include "core/project/project_file.hpp"  // the guides' record
#include "core/settings/json.hpp"

#include <fmt/format.h>

namespace kelvorin::api {

namespace {

// Only absence becomes an empty optional; a value that is present but of the wrong type still
// fails with K's reason.
template <class K>
ArgResult<std::optional<typename K::Type>> read_opt_arg(const json::Value& args, std::string_view key) {
    return read_arg<json::Optional<K>>(args, key);
}

// Takes the value itself, not a record and a key, so the error carries the bare reason and the
// caller can put its own key in front.
template <class E>
ArgResult<E> read_name(const json::Value& value) {
    auto name = json::Enum<E>::from_value(value);
    if (!name) return std::unexpected(std::move(name.error().message));
    return *name;
}

}  // namespace

const json::Value& arg_value(const json::Value& args, std::string_view key) {
    // Static because the function returns a reference: the null has to outlive the call. A
    // reference to a found value lives only as long as args does.
    static const json::Value null_value;
    if (!args.is_object()) return null_value;
    const auto it = args.find(key);
    return it == args.end() ? null_value : *it;
}

std::string arg_failure(std::string_view key, const core::JsonError& error) {
    return fmt::format("{}: {}", key, error.message);
}

namespace {

// The system reads a path only up to a NUL, so such a text would name another file than it says.
constexpr std::string_view WITHOUT_NUL = "a path without a NUL character";

}  // namespace

json::JsonResult<std::string> PathText::from_value(const json::Value& v) {
    // The type is checked here and not left to json::String, so that the message says "path
    // string".
    if (!v.is_string()) return json::failure(json::invalid_type(json::unexpected_text(v), expecting));
    std::string path = v.get<std::string>();
    // A std::string can hold a NUL in its middle, so the search covers the whole length and not
    // just the part a C string would show.
    if (path.find('\0') != std::string::npos) return json::failure(json::invalid_value(json::unexpected_text(v), WITHOUT_NUL));
    return path;
}

// The same two checks as from_value, made while reading from text; peek looks at the kind of the
// next value before anything is read as a string.
json::JsonResult<std::string> PathText::from_text(json::TextReader& r) {
    if (r.peek() != json::Next::string) return std::unexpected(r.invalid_type(expecting));
    auto path = r.string();
    if (path && path->find('\0') != std::string::npos)
        return json::failure(json::invalid_value(json::unexpected_text(json::Value(*path)), WITHOUT_NUL));
    // Also reached when reading the string failed: the test above skips an empty result, and the
    // reader's own error goes out unchanged.
    return path;
}

ArgResult<std::string> arg_path(const json::Value& args) { return read_arg<PathText>(args, "path"); }

ArgResult<std::optional<std::string>> arg_opt_path(const json::Value& args, std::string_view key) {
    return read_opt_arg<PathText>(args, key);
}

ArgResult<std::string> arg_string(const json::Value& args, std::string_view key) {
    return read_arg<json::String>(args, key);
}

ArgResult<std::optional<std::string>> arg_opt_string(const json::Value& args, std::string_view key) {
    return read_opt_arg<json::String>(args, key);
}

ArgResult<std::optional<bool>> arg_opt_bool(const json::Value& args, std::string_view key) {
    return read_opt_arg<json::Bool>(args, key);
}

ArgResult<std::uint64_t> arg_u64(const json::Value& args, std::string_view key) {
    return read_arg<json::Integer<std::uint64_t>>(args, key);
}

ArgResult<std::optional<std::uint64_t>> arg_opt_u64(const json::Value& args, std::string_view key) {
    return read_opt_arg<json::Integer<std::uint64_t>>(args, key);
}

// Uses U64 and not the plain integer kind, so that a refusal names the type "u64".
ArgResult<std::optional<std::uint64_t>> arg_step(const json::Value& args) { return read_opt_arg<U64>(args, "step"); }

ArgResult<std::optional<std::uint32_t>> arg_max(const json::Value& args) {
    return read_opt_arg<json::Integer<std::uint32_t>>(args, "max");
}

ArgResult<std::int32_t> arg_i32(const json::Value& args, std::string_view key) {
    return read_arg<json::Integer<std::int32_t>>(args, key);
}

ArgResult<std::optional<std::uint8_t>> arg_opt_color(const json::Value& args, std::string_view key) {
    return read_opt_arg<json::Integer<std::uint8_t>>(args, key);
}

// Takes exactly two numbers: [320, 200] is read, while [320] and [320, 200, 1] fail on their
// length.
ArgResult<std::optional<std::array<std::uint64_t, 2>>> arg_opt_pair(const json::Value& args, std::string_view key) {
    return read_opt_arg<UsizePair>(args, key);
}

// A missing list and an empty one both come back as an empty vector, so callers can loop over the
// result without a test.
ArgResult<std::vector<std::string>> arg_remove(const json::Value& args) {
    auto remove = read_opt_arg<json::List<json::String>>(args, "remove");
    if (!remove) return std::unexpected(std::move(remove.error()));
    return std::move(*remove).value_or(std::vector<std::string>{});
}

ArgResult<core::Settings> arg_settings(const json::Value& args) {
    return read_arg<json::KindOf<core::Settings>>(args, "settings");
}

ArgResult<std::vector<core::Guide>> arg_guides(const json::Value& args) {
    return read_arg<json::KindOf<std::vector<core::Guide>>>(args, "guides");
}

ArgResult<core::Format> arg_format(const json::Value& args) { return read_arg<json::Enum<core::Format>>(args, "format"); }

// Checks in two steps: the record reader settles types and names, then the border's range is
// tested here. A border of 15 passes and 16 is refused; an absent border counts as 0 for the test
// and stays absent in the result.
ArgResult<ExportOptions> arg_export_options(const json::Value& args) {
    auto options = read_opt_arg<json::Record<ExportOptions>>(args, "opts");
    if (!options) return std::unexpected(std::move(options.error()));
    // A border is a C64 colour: a larger number would be written as its low four bits.
    if (*options && (*options)->border.value_or(0) > 15) return std::unexpected(std::string("opts: border: 0 to 15"));
    return options->value_or(ExportOptions{});
}

ArgResult<Assembler> read_assembler_name(const json::Value& value) { return read_name<Assembler>(value); }

ArgResult<SpriteKindName> read_sprite_kind_name(const json::Value& value) { return read_name<SpriteKindName>(value); }

}  // namespace kelvorin::api

// The typed readers of a command's arguments.
//
// Each reader looks its key up in the argument object (a value that is no object has no keys), so
// a missing key and null are the same. Optional readers give nothing for it; required ones fail.
// A failure is "{key}: {reason}" with the JSON reader's reason. Values are never clamped.
#pragma once

#include "core/document/guides.hpp"
#include "core/json/value.hpp"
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

enum class ExportAspect : std::uint8_t { square, pal, ntsc };
enum class Assembler : std::uint8_t { kickass, acme, ca65 };
enum class SpriteKindName : std::uint8_t { hires, mc };

// The options sent with an export.
struct ExportOptions {
    std::uint64_t scale = 2;
    ExportAspect aspect = ExportAspect::square;
    std::optional<std::uint8_t> border;
    std::optional<bool> ntsc;
    Assembler asm_ = Assembler::kickass;
    std::optional<std::string> file;
    friend bool operator==(const ExportOptions&, const ExportOptions&) = default;
};
// Absent: the defaults.
ArgResult<ExportOptions> arg_export_options(const json::Value& args);

// Name readers: the name as a string, or an object whose only key is the name with null as its
// value. The reason alone, without a key.
ArgResult<Assembler> read_assembler_name(const json::Value& value);
ArgResult<SpriteKindName> read_sprite_kind_name(const json::Value& value);

}  // namespace kelvorin::api

#include "api/commands/run.hpp"

#include "api/args.hpp"
#include "core/json/reader.hpp"
#include "run/text.hpp"
#include "run/ultimate.hpp"
#include "run/vice/find.hpp"

namespace kelvorin::api {

CommandReply handle_vice_find(App&, const json::Value& args, std::span<const std::uint8_t>) {
    auto vice = arg_opt_path(args, "vice");
    if (!vice) return CommandReply::fail(std::move(vice.error()));
    const auto found = run::find_vice(false, *vice);
    if (!found) return CommandReply::success(json::Value{{"vice", nullptr}});
    const std::string& text = found->native();
    // A reply carries text only; such a name can't be shown, let alone passed on.
    if (!core::json::valid_utf8(text))
        return CommandReply::fail("VICE was found under a folder name that isn't UTF-8 text: rename it or set VICE's path");
    return CommandReply::success(json::Value{{"vice", text}});
}

CommandReply handle_ultimate_info(App&, const json::Value& args, std::span<const std::uint8_t>) {
    auto host = arg_string(args, "host");
    if (!host) return CommandReply::fail(std::move(host.error()));
    auto info = run::fetch_ultimate_info(*host);
    if (!info) return CommandReply::fail(info.error().display());
    const auto config = run::fetch_ultimate_config(*host, "U64 Specific Settings", "Turbo Control");
    // An answer that is neither an object nor null can't take the key: it goes back as it came.
    if (config && (info->is_object() || info->is_null()))
        (*info)["turbo_control"] = find_current_value(*config).value_or(json::Value());
    return CommandReply::success(std::move(*info));
}

std::optional<json::Value> find_current_value(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    if (const auto current = value.find("current"); current != value.end()) return *current;
    for (const json::Value& member : value)
        if (auto found = find_current_value(member)) return found;
    return std::nullopt;
}

ArgResult<std::string> read_ultimate_address(const json::Value& args) {
    auto host = arg_opt_string(args, "host");
    if (!host) return std::unexpected(std::move(host.error()));
    if (!*host || run::trim_white_space(**host).empty())
        return std::unexpected("set your C64 Ultimate's address in Preferences first");
    return std::move(**host);
}

}  // namespace kelvorin::api

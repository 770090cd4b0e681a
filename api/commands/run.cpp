#include "api/commands/run.hpp"

#include "api/args.hpp"
#include "core/json/reader.hpp"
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

}  // namespace kelvorin::api

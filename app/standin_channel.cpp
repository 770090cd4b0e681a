/*
 * Answers commands with a JSON object written as text and then framed into reply bytes. Errors
 * take the same road under the key "error", so a caller has to look at the reply's key to tell
 * them from results. Both entry points decide by the command name alone and leave arguments and
 * body unread.
 */
#include "app/standin_channel.hpp"

#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "core/settings/enums.hpp"

#include <string>

namespace kelvorin::app {

namespace {

std::vector<std::uint8_t> framed(const core::json::Value& value) {
    core::json::TextWriter writer;
    writer.value(value);
    return frame_reply(writer.text());
}

std::vector<std::uint8_t> not_yet(std::string_view cmd) {
    return framed(core::json::Value{{"error", std::string(cmd) + " isn't available in this build yet."}});
}

}  // namespace

std::vector<std::uint8_t> StandinChannel::call(std::string_view cmd, std::string_view,
                                               std::span<const std::uint8_t>) {
    if (cmd != "init") return not_yet(cmd);
    // Created as an array, so the key holds a list even with no names to add.
    core::json::Value formats = core::json::Value::array();
    for (const auto name : core::Format::names) formats.push_back(std::string(name));
    return framed(core::json::Value{{"formats", std::move(formats)}});
}

std::vector<std::uint8_t> StandinChannel::off_thread(std::string_view cmd, std::string_view,
                                                     std::span<const std::uint8_t>) {
    // These two belong off the window's thread and are only unavailable; other names, "init"
    // included, are told they came to the wrong entry point.
    if (cmd == "check_update" || cmd == "read_clipboard") return not_yet(cmd);
    return framed(core::json::Value{{"error", std::string(cmd) + " doesn't run off the window's thread"}});
}

}  // namespace kelvorin::app

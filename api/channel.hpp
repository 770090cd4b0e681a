// The command channel: one engine command as the shell delivers it, the guard around running it,
// and the framed byte string that goes back to the interface.
//
// A request carries the command name in the header "x-cmd", the arguments as percent-encoded
// JSON text in "x-args" and bulk data as the raw body. A reply is the JSON text's length (32-bit
// little-endian), the compact JSON text, then the raw bytes of the command.
#pragma once

#include "core/json/value.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::api {

namespace json = core::json;

class App;

struct CommandRequest {
    std::string name;                   // empty when the header is missing or unreadable
    json::Value args;                   // null when missing, undecodable or not one JSON value
    std::span<const std::uint8_t> body; // read in place: the caller keeps the bytes alive
};

// Success (JSON and raw bytes, often none) or a failure sentence for the user.
struct CommandReply {
    json::Value json;
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> failure;

    static CommandReply success(json::Value value, std::vector<std::uint8_t> raw = {}) {
        return {std::move(value), std::move(raw), std::nullopt};
    }
    static CommandReply fail(std::string message) { return {json::Value(), {}, std::move(message)}; }
    bool ok() const { return !failure.has_value(); }
};

// A header value as the shell hands it over: none when the header is missing.
struct RequestHeaders {
    std::optional<std::string_view> cmd;
    std::optional<std::string_view> args;
};

// Percent-decoding as URI components are encoded: "%" and two hex digits become that byte, any
// other "%" stays; "+" is not a space.
std::string percent_decode(std::string_view text);
// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Never fails: an unreadable name is the empty name, unreadable arguments are null.
CommandRequest parse_command_request(const RequestHeaders& headers, std::span<const std::uint8_t> body);

// `dispatch_command`, with every exception turned into "internal error in {name}: {text}".
CommandReply run_command_caught(App& app, std::string_view name, const json::Value& args,
                                std::span<const std::uint8_t> body);

// A failure becomes {"error": message} with no bytes; then framed.
std::vector<std::uint8_t> make_command_reply(const CommandReply& reply);
std::vector<std::uint8_t> frame_command_reply(const json::Value& value, std::span<const std::uint8_t> bytes);

// The shell's "call": runs the command on the calling (window's) thread.
std::vector<std::uint8_t> handle_call(App& app, const RequestHeaders& headers, std::span<const std::uint8_t> body);
// The shell's "off_thread": only the commands the command table runs off the window's thread; the
// caller runs this on a worker thread.
std::vector<std::uint8_t> handle_off_thread(App& app, const RequestHeaders& headers,
                                            std::span<const std::uint8_t> body);
// Whether a command may run through off_thread.
bool runs_off_thread(std::string_view name);

}  // namespace kelvorin::api

// Opening files: a picture the user opens becomes a new document, or the source of the current one.
//
// A C64 picture file is told by its name's extension, and an exported PNG by the program's own note
// inside it; everything else is decoded as an ordinary picture. Reading and decoding happen before
// the document is locked.
#pragma once

#include "api/channel.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvorin::api {

// The name of a picture that came without one.
std::string default_pasted_name();

// The text after the name's last "." (the whole name without one), ASCII lower case.
std::string name_extension(std::string_view name);

// By the extension; a PNG only when it carries the note the exported PNG pictures hold.
bool is_c64_picture_file(std::string_view name, std::span<const std::uint8_t> bytes);

// The message for a path whose file couldn't be read; the interface drops a path from its recent
// files on the words "isn't there any more", so that wording is fixed.
std::string explain_missing_picture(const std::filesystem::path& path, const std::string& error);

// The open logic behind `open_file` and `open_file_bytes`: the state reply with `note` and
// `to_frame`, or the message.
CommandReply open_picture_bytes(App& app, const std::string& name, std::span<const std::uint8_t> bytes,
                                const std::optional<std::string>& path, bool keep, bool auto_tone);

CommandReply handle_open_file(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_open_file_bytes(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_open_source(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_open_source_bytes(App& app, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api

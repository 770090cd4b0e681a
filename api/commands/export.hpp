// The export commands: the picture's export targets, one target exported to a file or as bytes,
// and the program the run commands start. None of them changes the document or its history.
#pragma once

#include "api/channel.hpp"
#include "core/convert/conversion.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::api {

class App;

// {"targets"}: the current picture's targets, in the export dialog's order.
CommandReply handle_export_targets(App& app, const json::Value& args, std::span<const std::uint8_t> body);

// With `name_only` {"clash", "name"}; with `path` {"clash", "name", "path", "size"} and the file
// written; else {"clash", "name", "size"} and the file's bytes.
CommandReply handle_export(App& app, const json::Value& args, std::span<const std::uint8_t> body);

// The name a target's file gets from `stem` ("picture" when there is none), without its data.
std::string default_export_name(const core::Conversion& conversion, const core::IndexImage& shown,
                                std::string_view target, const std::optional<std::string>& stem);

// The export's file put in place whole or not at all; `before_rename` is the atomic writer's hook,
// for tests. A failure is the system's description of it.
std::expected<void, std::string> write_export(const std::string& path, std::span<const std::uint8_t> data,
                                              const std::function<void()>& before_rename = {});

// The picture's program as the "prg" export makes it with the default options, or why it can't be
// built. Holds the document only while it builds.
std::expected<std::vector<std::uint8_t>, std::string> build_run_program(App& app);

// Whether the picture's format needs a SuperCPU.
bool is_supercpu_picture(App& app);

}  // namespace kelvorin::api

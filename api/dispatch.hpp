// The dispatcher: the one place where a command name becomes work.
//
// Every command is one row of the command table: its name, its handler (`handle_{name}` in
// api/commands/) and the thread it runs on, in the command layer's order. Names are matched byte
// for byte against the commands of the same length, so no case folding, trimming or prefix ever
// selects a command. Each handler reads its argument record first, holds the document lock only
// around its document work and builds the state reply after releasing it.
#pragma once

#include "api/channel.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvorin::api {

// Every handler has this form; the body is the request's raw bytes, empty for most commands.
using CommandHandler = CommandReply (*)(App& app, const json::Value& args, std::span<const std::uint8_t> body);

// The window's thread (the shell's `call`), or a worker of the shell (`off_thread`).
enum class CommandThread : std::uint8_t { main, off_thread };

struct Command {
    std::string_view name;
    CommandHandler handler;  // none: the stand-in, "{name} isn't available in this build yet."
    CommandThread thread = CommandThread::main;
};

inline constexpr std::size_t COMMAND_COUNT = 70;

extern const std::array<Command, COMMAND_COUNT> COMMANDS;
// The commands' names, in the table's order.
extern const std::array<std::string_view, COMMAND_COUNT> COMMAND_NAMES;

// The command of that name, or none.
const Command* find_command(std::string_view name);

CommandReply dispatch_command(App& app, std::string_view name, const json::Value& args,
                              std::span<const std::uint8_t> body);

// "{what} isn't available in this build yet.": what a part missing from this build says.
std::string not_in_this_build(std::string_view what);

}  // namespace kelvorin::api

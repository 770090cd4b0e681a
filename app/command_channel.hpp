// What the shell asks of the command layer: the two interface commands, each given the engine
// command's name (header x-cmd), its arguments as sent (header x-args, still percent-encoded) and
// the raw body, each answering the framed reply bytes. The shell knows nothing of the commands.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelvorin::app {

class CommandChannel {
public:
    virtual ~CommandChannel() = default;
    // Runs on the window's thread, one command at a time.
    virtual std::vector<std::uint8_t> call(std::string_view cmd, std::string_view x_args,
                                           std::span<const std::uint8_t> body) = 0;
    // Runs on a worker thread of the shell's pool; may overlap a `call`.
    virtual std::vector<std::uint8_t> off_thread(std::string_view cmd, std::string_view x_args,
                                                 std::span<const std::uint8_t> body) = 0;
};

}  // namespace kelvorin::app

// The command channel of this build until the engine's command layer answers: `init` gives the
// format names, every other command says it isn't available yet.
#pragma once

#include "app/command_channel.hpp"

namespace kelvorin::app {

class StandinChannel final : public CommandChannel {
public:
    std::vector<std::uint8_t> call(std::string_view cmd, std::string_view x_args,
                                   std::span<const std::uint8_t> body) override;
    std::vector<std::uint8_t> off_thread(std::string_view cmd, std::string_view x_args,
                                         std::span<const std::uint8_t> body) override;
};

}  // namespace kelvorin::app

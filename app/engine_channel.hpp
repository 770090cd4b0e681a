// The command channel the program runs on: the engine's command layer behind the shell's two
// interface commands, holding the one shared application state.
#pragma once

#include "api/app.hpp"
#include "app/command_channel.hpp"

namespace kelvorin::app {

class EngineChannel final : public CommandChannel {
public:
    EngineChannel();

    std::vector<std::uint8_t> call(std::string_view cmd, std::string_view x_args,
                                   std::span<const std::uint8_t> body) override;
    std::vector<std::uint8_t> off_thread(std::string_view cmd, std::string_view x_args,
                                         std::span<const std::uint8_t> body) override;
    // The system's clipboard, handed over once the shell's window exists.
    void use_clipboard(std::shared_ptr<api::ClipboardSource> clipboard) { app_.set_clipboard(std::move(clipboard)); }

private:
    api::App app_;
};

}  // namespace kelvorin::app

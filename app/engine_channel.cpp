/*
 * Passes both of the shell's commands on to the api layer with the same app_, so a call on the
 * window's thread and an off-thread one can be using that state at once.
 */
#include "app/engine_channel.hpp"

#include "api/channel.hpp"

namespace kelvorin::app {

EngineChannel::EngineChannel() : app_(api::default_pipeline()) {}

std::vector<std::uint8_t> EngineChannel::call(std::string_view cmd, std::string_view x_args,
                                              std::span<const std::uint8_t> body) {
    return api::handle_call(app_, {cmd, x_args}, body);
}

std::vector<std::uint8_t> EngineChannel::off_thread(std::string_view cmd, std::string_view x_args,
                                                    std::span<const std::uint8_t> body) {
    return api::handle_off_thread(app_, {cmd, x_args}, body);
}

}  // namespace kelvorin::app

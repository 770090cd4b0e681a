/*
 * Answers the paste command through read_clipboard; arguments and body are ignored.
 */
#include "api/commands/clipboard.hpp"

#include "api/clipboard.hpp"

namespace kelvorin::api {

CommandReply handle_read_clipboard(App& app, const json::Value&, std::span<const std::uint8_t>) {
    return read_clipboard(app);
}

}  // namespace kelvorin::api

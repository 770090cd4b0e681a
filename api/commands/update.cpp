/*
 * Fetches the update manifest without touching the App, so it needs no document lock.
 */
#include "api/commands/update.hpp"

#include "api/update.hpp"

namespace kelvorin::api {

CommandReply handle_check_update(App&, const json::Value&, std::span<const std::uint8_t>) {
    return CommandReply::success(fetch_update_manifest(update_manifest_address(), PROGRAM_VERSION));
}

}  // namespace kelvorin::api

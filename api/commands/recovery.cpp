/*
 * Connects the recovery commands to the functions that do the work: a handler reads its arguments,
 * where it has some, and returns that function's reply as its own. Arguments that can't be read
 * end the command with the reader's message, before a copy is recovered or discarded.
 */
#include "api/commands/recovery.hpp"

#include "api/args.hpp"
#include "api/recovery.hpp"

namespace kelvorin::api {

namespace {

struct RecoverArgs {
    std::string id;
};

struct DiscardRecoveryArgs {
    std::optional<std::string> id;  // none: this instance's own copy
};

}  // namespace

}  // namespace kelvorin::api

namespace kelvorin::core::json {

// The specialization has to be declared above the handler whose read_args call uses it, and in the
// template's own namespace, which is why api is closed and reopened around it.
template <>
struct Description<api::RecoverArgs> {
    static constexpr std::string_view name = "RecoverArgs";
    static constexpr std::array fields{field<&api::RecoverArgs::id>("id", {.required = true})};
};

template <>
struct Description<api::DiscardRecoveryArgs> {
    static constexpr std::string_view name = "DiscardRecoveryArgs";
    static constexpr std::array fields{field<&api::DiscardRecoveryArgs::id>("id")};
};

}  // namespace kelvorin::core::json

namespace kelvorin::api {

CommandReply handle_recovery(App& app, const json::Value&, std::span<const std::uint8_t>) {
    return list_recovery_copies(app);
}

CommandReply handle_recover(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<RecoverArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    return recover_copy(app, read->id);
}

CommandReply handle_discard_recovery(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<DiscardRecoveryArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    return discard_recovery_copy(app, read->id);
}

CommandReply handle_autosave(App& app, const json::Value&, std::span<const std::uint8_t>) { return autosave_now(app); }

}  // namespace kelvorin::api

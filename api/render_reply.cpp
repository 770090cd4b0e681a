/*
 * Takes the document lock, gets the conversion and lets build_render_parts fill the reply's JSON
 * and bytes from it; a failed conversion becomes a failed reply.
 */
#include "api/replies.hpp"

#include "api/app.hpp"
#include "api/conversion_facts.hpp"

#include <chrono>

namespace kelvorin::api {

CommandReply build_render_reply(App& app, bool sketch) {
    // Read before the lock is taken, so waiting for the lock counts in the time measured from
    // `start`.
    const auto start = std::chrono::steady_clock::now();
    auto doc = app.lock_document();

    auto conversion = doc->conversion();
    if (!conversion) return CommandReply::fail(conversion.error().display());
    std::optional<std::array<std::size_t, 2>> source_size;
    if (doc->source && doc->source->picture) source_size = {{doc->source->picture->w, doc->source->picture->h}};
    const RenderInputs inputs{doc->settings, doc->edits, doc->sketch, source_size, sketch, start};
    CommandReply reply = CommandReply::success(json::Value::object());
    build_render_parts(**conversion, inputs, reply.json, reply.bytes);
    return reply;
}

}  // namespace kelvorin::api

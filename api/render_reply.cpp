#include "api/replies.hpp"

#include "api/app.hpp"
#include "api/conversion_facts.hpp"

#include <chrono>

namespace kelvorin::api {

CommandReply build_render_reply(App& app, bool sketch) {
    const auto start = std::chrono::steady_clock::now();
    auto doc = app.lock_document();

    auto shown = doc->shown_image();
    if (!shown) return CommandReply::fail(shown.error().display());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const double ms = elapsed.count() < 0 ? 0.0 : std::chrono::duration<double, std::milli>(elapsed).count();

    auto conversion = doc->conversion();
    if (!conversion) return CommandReply::fail(conversion.error().display());
    std::optional<std::array<std::size_t, 2>> source_size;
    if (doc->source && doc->source->picture) source_size = {{doc->source->picture->w, doc->source->picture->h}};
    const RenderInputs inputs{doc->settings, *shown, doc->edits, doc->sketch, source_size, sketch, ms};
    CommandReply reply = CommandReply::success(json::Value::object());
    build_render_parts(**conversion, inputs, reply.json, reply.bytes);
    return reply;
}

}  // namespace kelvorin::api

#include "api/commands/paint.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/replies.hpp"
#include "core/sketch.hpp"

namespace kelvorin::api {

namespace {

std::uint32_t read_u32_le(std::span<const std::uint8_t> b) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

}  // namespace

std::vector<core::PixelEdit> decode_paint_body(std::span<const std::uint8_t> body) {
    std::vector<core::PixelEdit> edits;
    edits.reserve(body.size() / 5);
    for (std::size_t at = 0; at + 5 <= body.size(); at += 5)
        edits.push_back({read_u32_le(body.subspan(at, 4)), body[at + 4]});
    return edits;
}

std::vector<core::PixelEdit> decode_sprites_for_body(std::span<const std::uint8_t> body) {
    return decode_paint_body(body);
}

std::vector<core::SketchPaint> decode_sketch_body(std::span<const std::uint8_t> body) {
    std::vector<core::SketchPaint> edits;
    edits.reserve(body.size() / 8);
    for (std::size_t at = 0; at + 8 <= body.size(); at += 8)
        edits.push_back({read_u32_le(body.subspan(at, 4)),
                         core::sketch_rgba(body[at + 4], body[at + 5], body[at + 6], body[at + 7])});
    return edits;
}

std::optional<std::string> stroke_size_guard(std::size_t width, std::size_t height, const json::Value& args) {
    const auto size = arg_opt_pair(args, "size");
    if (!size) return size.error();
    if (*size && ((**size)[0] != width || (**size)[1] != height))
        return "The picture changed size before this stroke landed, so it wasn't painted. Draw it again.";
    return std::nullopt;
}

CommandReply handle_paint(App& app, const json::Value& args, std::span<const std::uint8_t> body) {
    const auto label = arg_opt_string(args, "label");
    if (!label) return CommandReply::fail(label.error());
    const std::string step_label = label->value_or("Paint");
    const auto edits = decode_paint_body(body);
    // Only a plain stroke tells the interface which step it recorded.
    std::optional<json::Value> step;
    {
        auto doc = app.lock_document();
        if (auto refused = stroke_size_guard(doc->edits.w, doc->edits.h, args)) return CommandReply::fail(*refused);
        const auto refined = arg_opt_bool(args, "refined");
        if (!refined) return CommandReply::fail(refined.error());
        const auto amend = arg_opt_bool(args, "amend");
        if (!amend) return CommandReply::fail(amend.error());
        const bool amending = amend->value_or(false);
        const auto wanted = amending ? arg_step(args) : ArgResult<std::optional<std::uint64_t>>{};
        if (!wanted) return CommandReply::fail(wanted.error());
        if (*refined == false) doc->unrefine();
        if (amending) {
            doc->paint_amend(step_label, edits, *wanted);
        } else if (!arg_value(args, "pins").is_null()) {
            // No format of this build places sprites, so a stroke with pins takes the sprite
            // path's plain fallback: painted, without a `step` key.
            doc->apply_pixel_edits(step_label, edits);
        } else {
            const auto before = doc->made;
            doc->apply_pixel_edits(step_label, edits);
            step = doc->made != before ? json::Value(doc->made) : json::Value(nullptr);
        }
    }
    CommandReply reply = build_state_reply(app);
    if (reply.ok() && step) reply.json["step"] = std::move(*step);
    return reply;
}

CommandReply handle_sketch_paint(App& app, const json::Value& args, std::span<const std::uint8_t> body) {
    const auto label = arg_opt_string(args, "label");
    if (!label) return CommandReply::fail(label.error());
    const auto edits = decode_sketch_body(body);
    {
        auto doc = app.lock_document();
        if (auto refused = stroke_size_guard(doc->edits.w, doc->edits.h, args)) return CommandReply::fail(*refused);
        doc->paint_sketch(label->value_or("Sketch"), edits);
    }
    return build_state_reply(app);
}

}  // namespace kelvorin::api

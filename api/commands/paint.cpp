#include "api/commands/paint.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/replies.hpp"
#include "core/layers/sketch.hpp"

namespace kelvorin::api {

namespace {

struct PaintArgs {
    std::string label = "Paint";
    StrokeSize size;
    std::optional<bool> refined;
    bool amend = false;
    // Any value but null takes the sprite path.
    std::optional<json::Value> pins;
};

struct SketchPaintArgs {
    std::string label = "Sketch";
    StrokeSize size;
};

}  // namespace

}  // namespace kelvorin::api

namespace kelvorin::core::json {

template <>
struct Description<api::PaintArgs> {
    static constexpr std::string_view name = "PaintArgs";
    static constexpr std::array fields{
        field<&api::PaintArgs::label>("label"),
        field<&api::PaintArgs::size, Optional<api::UsizePair>>("size"),
        field<&api::PaintArgs::refined>("refined"),
        field<&api::PaintArgs::amend>("amend"),
        field<&api::PaintArgs::pins>("pins"),
    };
};

template <>
struct Description<api::SketchPaintArgs> {
    static constexpr std::string_view name = "SketchPaintArgs";
    static constexpr std::array fields{
        field<&api::SketchPaintArgs::label>("label"),
        field<&api::SketchPaintArgs::size, Optional<api::UsizePair>>("size"),
    };
};

}  // namespace kelvorin::core::json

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

std::optional<std::string> stroke_size_guard(std::size_t width, std::size_t height, const StrokeSize& size) {
    if (size && ((*size)[0] != width || (*size)[1] != height))
        return "The picture changed size before this stroke landed, so it wasn't painted. Draw it again.";
    return std::nullopt;
}

CommandReply handle_paint(App& app, const json::Value& args, std::span<const std::uint8_t> body) {
    const auto read = read_args<PaintArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    // The step counts only for the second half of a stroke.
    const auto wanted = read->amend ? arg_step(args) : ArgResult<std::optional<std::uint64_t>>{};
    if (!wanted) return CommandReply::fail(wanted.error());
    const std::string& step_label = read->label;
    const auto edits = decode_paint_body(body);
    // Only a plain stroke tells the interface which step it recorded.
    std::optional<json::Value> step;
    {
        auto doc = app.lock_document();
        if (auto refused = stroke_size_guard(doc->edits.w, doc->edits.h, read->size)) return CommandReply::fail(*refused);
        if (read->refined == false) doc->unrefine();
        if (read->amend) {
            doc->paint_amend(step_label, edits, *wanted);
        } else if (read->pins) {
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
    const auto read = read_args<SketchPaintArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    const auto edits = decode_sketch_body(body);
    {
        auto doc = app.lock_document();
        if (auto refused = stroke_size_guard(doc->edits.w, doc->edits.h, read->size)) return CommandReply::fail(*refused);
        doc->paint_sketch(read->label, edits);
    }
    return build_state_reply(app);
}

}  // namespace kelvorin::api

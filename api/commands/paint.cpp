/*
 * Strokes arrive as raw bytes, become pixel or sketch edits, and are applied to the document under
 * its lock. Arguments and body are decoded before the lock is taken. Once it is held, the size
 * guard runs first, so the picture can't change size between the check and the painting. A pixel
 * stroke then amends a step, brings sprite pins with it, or is painted plainly; the last two
 * compare the document's `made` before and after to tell which step they recorded. The state reply
 * is built after the lock's block has closed.
 */
#include "api/commands/paint.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/commands/sprites.hpp"
#include "api/replies.hpp"
#include "api/sprite_notes.hpp"
#include "core/koalaspr/assist.hpp"
#include "core/layers/sketch.hpp"

#include <fmt/format.h>

namespace kelvorin::api {

namespace {

struct PaintArgs {
    std::string label = "Paint";
    StrokeSize size;
    // Only an explicit false has an effect; absent and true both leave the document's refinement
    // as it is.
    std::optional<bool> refined;
    bool amend = false;
    // The sprites a sprite-assisted stroke pins ([] too takes that path), with the shared colours
    // the proposal needs and which of them it chose.
    std::optional<std::vector<Sprite>> pins;
    // When absent, the colours count as two zeros with neither chosen, and a `chose` sent without
    // them is ignored.
    std::optional<std::array<std::uint8_t, 2>> shared;
    std::optional<std::array<bool, 2>> chose;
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
        field<&api::PaintArgs::shared, Optional<api::ColorPair>>("shared"),
        field<&api::PaintArgs::chose, Optional<api::BoolPair>>("chose"),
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

// Needs at least four bytes; both decoders check that a whole record is left before calling. Each
// byte is widened to 32 bits before its shift, so a high top byte can't run into a signed int's
// sign bit. The bytes 40 01 00 00 (hex) give 0x140, which is 320.
std::uint32_t read_u32_le(std::span<const std::uint8_t> b) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

// What a sprite-assisted stroke adds to its reply.
struct SpritePinsReply {
    std::optional<json::Value> step;  // none: the stroke was painted plainly
    std::optional<std::string> note;
};

// The stroke and its sprites as pins in one undo step, on a bitmap with sprite overlays; painted
// plainly on any other picture, or when the conversion fails.
SpritePinsReply paint_sprite_pins(core::Document& doc, const std::string& label, std::span<const core::PixelEdit> edits,
                                  const PaintArgs& args) {
    const auto converted = doc.conversion();
    const core::KoalasprPicture* picture = nullptr;
    if (converted)
        if (const auto found = koala_sprites_picture_of(**converted)) picture = *found;
    // Leaving `step` unset makes the reply carry no such key at all, unlike the null that is sent
    // when a stroke recorded nothing.
    if (!picture) {
        doc.apply_pixel_edits(label, edits);
        return {};
    }
    std::vector<core::PlacedSprite> requested;
    for (const Sprite& s : *args.pins)
        requested.push_back({std::nullopt, s.x, s.y, s.kind == SpriteKindName::mc, s.own});
    // Worded from the sprites as they stood before the stroke, so it has to come ahead of the
    // painting below.
    const std::string in_way = own_sprites_in_way_note(picture->sprites, requested);
    // Only a shared colour that the proposal chose may fix one the settings leave automatic.
    const core::SharedColors shared = args.shared.value_or(std::array<std::uint8_t, 2>{});
    const std::array<bool, 2> chose = args.shared ? args.chose.value_or(std::array<bool, 2>{}) : std::array<bool, 2>{};
    const core::PinAddition addition = core::add_sprite_pins(doc.settings, requested, shared, chose);

    const auto before = doc.made;
    doc.paint_with_settings(label, edits, addition.settings);
    // An unchanged `made` means no step was recorded, and the interface is told so with null.
    SpritePinsReply out{doc.made != before ? json::Value(doc.made) : json::Value(nullptr), std::nullopt};
    if (requested.empty() && addition.added.empty()) return out;
    // With three sprites requested and two added, the note says that 1 more had no room. The
    // comparison also keeps the unsigned subtraction from wrapping round when at least as many
    // were added as requested.
    const std::size_t added = addition.added.size();
    const std::string missing =
        added < requested.size()
            ? fmt::format(" ({} more had no room: the picture's pins changed meanwhile)",
                          core::format_thousands(requested.size() - added))
            : std::string();
    out.note = fmt::format("{} placed and pinned for it{}.{}{}", count_sprites_text(added), missing, in_way,
                           addition.note ? note_with_space(*addition.note) : std::string());
    return out;
}

}  // namespace

// Adding to `at` instead of subtracting from the size keeps an empty or very short body from
// wrapping the unsigned arithmetic. A 12-byte body gives two edits and its last two bytes are
// dropped.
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

// A stroke sent without a size passes. One drawn at 320 by 200 is refused once the picture is 160
// wide, because its positions were counted on the old picture. The answer holds only while the
// caller keeps the document locked.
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
    // Without `amend` this is a default-constructed result, which passes here, so a malformed step
    // sent with an ordinary stroke doesn't refuse it.
    if (!wanted) return CommandReply::fail(wanted.error());
    const std::string& step_label = read->label;
    const auto edits = decode_paint_body(body);
    // A plain or sprite-assisted stroke tells the interface which step it recorded.
    SpritePinsReply added;
    {
        auto doc = app.lock_document();
        if (auto refused = stroke_size_guard(doc->edits.w, doc->edits.h, read->size)) return CommandReply::fail(*refused);
        // Comes after the guard, so a refused stroke leaves the refinement alone as well.
        if (read->refined == false) doc->unrefine();
        // Amending wins over pins: if both are sent, the pins are ignored. The reply to an amended
        // stroke names no step.
        if (read->amend) {
            doc->paint_amend(step_label, edits, *wanted);
        } else if (read->pins) {
            added = paint_sprite_pins(*doc, step_label, edits, *read);
        } else {
            const auto before = doc->made;
            doc->apply_pixel_edits(step_label, edits);
            added.step = doc->made != before ? json::Value(doc->made) : json::Value(nullptr);
        }
    }
    // The reply locks the document itself, so the block above must have released it first.
    CommandReply reply = build_state_reply(app);
    if (!reply.ok()) return reply;
    if (added.step) reply.json["step"] = std::move(*added.step);
    if (added.note) reply.json["note"] = std::move(*added.note);
    return reply;
}

// Follows the same order as the pixel stroke, but its reply is the bare state, with no step or
// note.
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

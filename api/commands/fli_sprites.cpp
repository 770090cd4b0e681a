#include "api/commands/fli_sprites.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/commands/paint.hpp"
#include "core/flispr/painting.hpp"
#include "core/flispr/suggest.hpp"

#include <fmt/format.h>

#include <optional>
#include <vector>

namespace kelvorin::api {

namespace {

struct FliForArgs {
    std::uint64_t n = 0;
    StrokeSize size;
    std::optional<bool> refined;
};

}  // namespace

}  // namespace kelvorin::api

namespace kelvorin::core::json {

template <>
struct Description<api::FliForArgs> {
    static constexpr std::string_view name = "FliForArgs";
    static constexpr std::array fields{
        field<&api::FliForArgs::n>("n", {.required = true}),
        field<&api::FliForArgs::size, Optional<api::UsizePair>>("size"),
        field<&api::FliForArgs::refined>("refined"),
    };
};

}  // namespace kelvorin::core::json

namespace kelvorin::api {

namespace {

json::Value fli_for_json(const core::FliForReply& reply) {
    json::Value owns = json::Value::array(), blocked = json::Value::array(), kept = json::Value::array();
    for (const auto& own : reply.owns) owns.push_back({own.band, own.color});
    for (const std::uint8_t slot : reply.blocked) blocked.push_back(slot);
    for (const auto& k : reply.kept) kept.push_back({k.band, k.pixels, k.color});
    json::Value out{{"owns", std::move(owns)}, {"blocked", std::move(blocked)}, {"fits", reply.fits},
                    {"kept", std::move(kept)}};
    if (reply.d025) out["d025"] = *reply.d025;
    if (reply.d026) out["d026"] = *reply.d026;
    return out;
}

// The records inside the picture, in their order, each with the colour it paints: an unpaint asks
// for the conversion's own colour there.
std::vector<core::PixelEdit> resolve_stroke_colors(const std::vector<core::PixelEdit>& records,
                                                   const core::IndexImage& converted) {
    std::vector<core::PixelEdit> stroke;
    for (core::PixelEdit edit : records) {
        if (edit.pos >= converted.data.size()) continue;
        edit.value = edit.value == core::EDIT_UNSET ? converted.data[edit.pos] : static_cast<std::uint8_t>(edit.value & 15);
        stroke.push_back(edit);
    }
    return stroke;
}

}  // namespace

CommandReply handle_fli_for(App& app, const json::Value& args, std::span<const std::uint8_t> body) {
    const auto read = read_args<FliForArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    // Compared by division, so that a huge n can't overflow.
    if (read->n > body.size() / 5) return CommandReply::fail(fmt::format("fli_for: {} records, {} bytes", read->n, body.size()));
    const std::size_t records = static_cast<std::size_t>(read->n);

    auto doc = app.lock_document();
    if (auto refused = stroke_size_guard(doc->edits.w, doc->edits.h, read->size)) return CommandReply::fail(*refused);
    if (read->refined == false) doc->unrefine();
    const core::Fli fli = doc->settings.fli;
    const std::uint16_t allowed = doc->settings.allowed_mask();
    const auto conversion = doc->conversion();
    if (!conversion) return CommandReply::fail(conversion.error().display());
    const std::vector<std::uint8_t> hand_set = core::painted_pixels_mask(doc->edits, doc->source.has_value());
    const auto picture = core::fli_sprites_picture_of(**conversion);
    if (!picture) return CommandReply::fail(picture.error().display());
    const core::IndexImage& converted = (*conversion)->pixels;
    const core::IndexImage shown = doc->edits.overlay(converted);

    const std::span<const std::uint8_t> mask = body.subspan(records * 5);
    if (!mask.empty() && mask.size() != shown.data.size())
        return CommandReply::fail(fmt::format("the mask is {} pixels, the picture {}", mask.size(), shown.data.size()));

    const std::vector<core::PixelEdit> stroke = resolve_stroke_colors(decode_paint_body(body.first(records * 5)), converted);
    const auto selection = mask.empty() ? std::nullopt : std::optional(mask);
    return CommandReply::success(fli_for_json(
        core::suggest_flispr_colors(**picture, shown, stroke, selection, allowed, fli, hand_set)));
}

}  // namespace kelvorin::api

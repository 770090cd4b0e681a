/*
 * Proposes sprites for a bitmap + sprites picture and, on request, pins them in the document's
 * settings. Both handlers lock the document, take its converted picture, lay edits over it to get
 * the target, and give the placement search a mask and the room that the present pins leave.
 * handle_sprites_for lays the edits of the request body over a copy of the edit layer and returns
 * the bare proposal. handle_place_sprites reads its mask from the body instead, writes the pins
 * found and answers with the state and a note.
 */
#include "api/commands/sprites.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/commands/paint.hpp"
#include "api/replies.hpp"
#include "api/sprite_notes.hpp"
#include "core/koalaspr/assist.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace kelvorin::api {

namespace {

// The JSON reader takes any string for `how`; handle_place_sprites rejects words other than these
// two. An `own` or `prefer` of 16 or more is treated as if the key were absent.
struct PlaceSpritesArgs {
    std::string how;  // "needs" or "cover"
    core::PinKind kind = core::PinKind::automatic;
    std::optional<std::uint8_t> own;     // 16 or more: none
    std::optional<std::uint8_t> prefer;  // 16 or more: none
    std::optional<std::uint64_t> most;
};

}  // namespace

}  // namespace kelvorin::api

namespace kelvorin::core::json {

// Has to stand before the read_args call below, since C++ wants a specialization declared before
// its first use. Without `how` the read fails; the other keys may be left out.
template <>
struct Description<api::PlaceSpritesArgs> {
    static constexpr std::string_view name = "PlaceSpritesArgs";
    static constexpr std::array fields{
        field<&api::PlaceSpritesArgs::how>("how", {.required = true}),
        field<&api::PlaceSpritesArgs::kind>("kind"),
        field<&api::PlaceSpritesArgs::own>("own"),
        field<&api::PlaceSpritesArgs::prefer>("prefer"),
        field<&api::PlaceSpritesArgs::most>("most"),
    };
};

}  // namespace kelvorin::core::json

namespace kelvorin::api {

namespace {

// The sprites the settings' pins leave room for.
std::size_t free_sprite_budget(const core::Settings& settings) {
    const std::size_t pins = settings.ks.pins.size();
    // Compares before subtracting: the counts are unsigned, so more pins than the maximum would
    // wrap to a huge budget instead of giving 0.
    return pins >= core::MAX_PLACED_SPRITES ? 0 : core::MAX_PLACED_SPRITES - pins;
}

core::OptionalColor color_below_16(std::optional<std::uint8_t> color) {
    return color && *color < 16 ? core::OptionalColor(*color) : core::OptionalColor();
}

json::Value sprites_json(const core::AssistResult& assisted) {
    json::Value sprites = json::Value::array();
    for (const core::PlacedSprite& s : assisted.sprites)
        sprites.push_back({{"kind", s.multicolor ? "mc" : "hires"}, {"own", s.own}, {"x", s.x}, {"y", s.y}});
    return {{"chose", assisted.chose}, {"shared", assisted.shared}, {"sprites", std::move(sprites)}};
}

// Why nothing was placed: the first reason that applies.
std::string nothing_placed_reason(const core::KoalasprPicture& picture, const core::IndexImage& target,
                                  const std::optional<std::vector<std::uint8_t>>& mask, const core::Settings& settings,
                                  const PlaceSpritesArgs& args, const core::AssistResult& assisted, bool needs) {
    // Relies on handle_place_sprites having reduced the mask to 0 and 1; a raw byte of 255 would
    // not count as covered here.
    if (mask && std::ranges::none_of(*mask, [](std::uint8_t b) { return b == 1; }))
        return "there's nothing there to cover (a band outside a selection that fills the picture is empty)";
    if (settings.ks.pins.size() >= core::MAX_PLACED_SPRITES)
        return "the picture has 64 pins, all the multiplexer can show (pins left out count too: All ▾ Unpin all, or "
               "remove them)";
    // Tested just for an explicit multicolor request. With shared colors 1 and 2, an `own` of 2
    // gives this reason, while an `own` of 16 reads as none and falls through to the next.
    if (const auto own = color_below_16(args.own);
        args.kind == core::PinKind::mc && own && (*own == assisted.shared[0] || *own == assisted.shared[1]))
        return fmt::format("a multicolor sprite's own color can't be one of Sprite colors 1 and 2 ({} is)",
                           core::C64_COLOR_NAMES[*own]);
    // Splits the target into layers again to tell two cases apart: nothing in the mask (or in the
    // whole picture, without one) fails to show, or such pixels exist but no sprite could be
    // placed for them.
    if (needs) {
        const core::SpriteLayers layers = core::split_koalaspr_layers(picture, target);
        bool unshown = false;
        for (std::size_t i = 0; i < layers.unshown.size() && !unshown; ++i)
            unshown = layers.unshown[i] != 0 && (!mask || (i < mask->size() && (*mask)[i] != 0));
        if (!unshown) return "every pixel there shows as painted";
        return "where they would go, the lines have no room left (8 sprites a line), pinned sprites or sprite-free zones "
               "are in the way, the raster code couldn't be timed, or a sprite would show fewer than 4 more pixels as "
               "painted";
    }
    return "where they would go, the lines have no room left (8 sprites a line), pinned sprites or sprite-free zones are "
           "in the way, or the raster code couldn't be timed";
}

}  // namespace

// The pointer leads into the conversion, so it is valid no longer than the caller keeps that
// conversion alive.
std::expected<const core::KoalasprPicture*, std::string> koala_sprites_picture_of(const core::Conversion& conversion) {
    const auto* picture = conversion.picture ? core::picture_as<core::KoalasprPicture>(*conversion.picture) : nullptr;
    if (!picture) return std::unexpected("not a Multicolor or Hires + sprites picture");
    return picture;
}

std::vector<std::uint8_t> painted_cells_mask(std::span<const core::PixelEdit> edits, std::size_t w, std::size_t h) {
    std::vector<std::uint8_t> mask(w * h, 0);
    for (const core::PixelEdit& edit : edits) {
        // Also guards the divisions below: with a width of 0, w * h is 0 and no position gets past
        // this line.
        if (edit.pos >= w * h) continue;
        // Evaluated left to right, this rounds down to the cell's corner. On a 320 x 200 canvas
        // position 3210 is x 10, y 10, so x0 and y0 are both 8 and the loop fills columns 8 to 15
        // of rows 8 to 15.
        const std::size_t x0 = edit.pos % w / 8 * 8, y0 = edit.pos / w / 8 * 8;
        for (std::size_t y = y0; y < std::min(y0 + 8, h); ++y)
            std::fill(mask.begin() + y * w + x0, mask.begin() + y * w + std::min(x0 + 8, w), 1);
    }
    return mask;
}

core::PinKind pin_kind_of(core::SpriteKinds kinds) {
    if (kinds == core::SpriteKinds::hires) return core::PinKind::hires;
    if (kinds == core::SpriteKinds::mc) return core::PinKind::mc;
    return core::PinKind::automatic;
}

CommandReply handle_sprites_for(App& app, const json::Value&, std::span<const std::uint8_t> body) {
    const std::vector<core::PixelEdit> edits = decode_sprites_for_body(body);
    auto doc = app.lock_document();
    const core::Settings settings = doc->settings;
    const auto conversion = doc->conversion();
    if (!conversion) return CommandReply::fail(conversion.error().display());
    // A copy, so the painted pixels shape the target without entering the document's own edits.
    // Positions past the layer are dropped.
    core::EditLayer laid = doc->edits;
    for (const core::PixelEdit& edit : edits)
        if (edit.pos < laid.data.size()) laid.data[edit.pos] = core::normalize_edit_value(edit.value);
    const auto picture = koala_sprites_picture_of(**conversion);
    if (!picture) return CommandReply::fail(picture.error());
    const core::IndexImage& converted = (*conversion)->pixels;
    const core::IndexImage target = laid.overlay(converted);
    const std::vector<std::uint8_t> mask = painted_cells_mask(edits, converted.w, converted.h);
    // The area holds a span over `mask`, which therefore has to outlive this call. No own or
    // preferred color is asked for, and the kind follows the settings.
    const core::AssistResult assisted = core::assist_place_sprites(
        **picture, target, core::AssistArea{.needs = true, .mask = std::span<const std::uint8_t>(mask)},
        {free_sprite_budget(settings), settings.ks.d025, settings.ks.d026, std::nullopt, std::nullopt,
         pin_kind_of(settings.ks.kinds)});
    return CommandReply::success(sprites_json(assisted));
}

CommandReply handle_place_sprites(App& app, const json::Value& args, std::span<const std::uint8_t> body) {
    const auto read = read_args<PlaceSpritesArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    // Declared outside the block so that it outlives the document lock, which the block's end
    // releases before state_reply_with is called.
    std::string note;
    {
        auto doc = app.lock_document();
        const core::Settings settings = doc->settings;
        const std::size_t budget = free_sprite_budget(settings);
        // With room for 61 sprites, a `most` of 10 asks for 10, a `most` of 100 for 61, and no
        // `most` for 61. The minimum is taken in 64 bits, before a cast could cut a large number
        // down to a small one.
        const core::AssistRequest request{read->most ? static_cast<std::size_t>(std::min<std::uint64_t>(*read->most, budget))
                                                     : budget,
                                          settings.ks.d025,
                                          settings.ks.d026,
                                          color_below_16(read->own),
                                          color_below_16(read->prefer),
                                          read->kind};
        const auto conversion = doc->conversion();
        if (!conversion) return CommandReply::fail(conversion.error().display());
        const auto picture = koala_sprites_picture_of(**conversion);
        if (!picture) return CommandReply::fail(picture.error());
        const core::IndexImage& converted = (*conversion)->pixels;
        const core::IndexImage target = doc->edits.any_edited() ? doc->edits.overlay(converted) : converted;

        std::optional<std::vector<std::uint8_t>> mask;
        // An empty body means no area: "needs" then looks at the whole picture, and "cover" is
        // turned down below.
        if (!body.empty()) {
            if (body.size() != converted.w * converted.h)
                return CommandReply::fail(
                    fmt::format("the mask is {} pixels, the picture {} × {}", body.size(), converted.w, converted.h));
            mask.emplace(body.size());
            std::ranges::transform(body, mask->begin(), [](std::uint8_t b) { return std::uint8_t{b != 0}; });
        }
        if (read->how != "cover" && read->how != "needs")
            return CommandReply::fail(fmt::format("unknown placement {}", read->how));
        const bool needs = read->how == "needs";
        if (!needs && !mask) return CommandReply::fail("cover what? (no area)");

        core::AssistArea area{.needs = needs};
        if (mask) area.mask = std::span<const std::uint8_t>(*mask);
        const core::AssistResult assisted = core::assist_place_sprites(**picture, target, area, request);
        if (assisted.sprites.empty()) {
            note = fmt::format("No sprites placed: {}.", nothing_placed_reason(**picture, target, mask, settings, *read,
                                                                               assisted, needs));
        } else {
            const core::PinAddition addition =
                core::add_sprite_pins(settings, assisted.sprites, assisted.shared, assisted.chose);
            // Worked out from the sprites of the picture that the search ran on, before
            // set_settings changes the document.
            const std::string in_way = own_sprites_in_way_note((*picture)->sprites, addition.added);
            // The settings stay untouched when add_sprite_pins added none of the sprites; the note
            // then reports a count of 0.
            if (!addition.added.empty()) doc->set_settings(addition.settings, "Place sprites", false);
            note = fmt::format("{} placed and pinned.{}{}", count_sprites_text(addition.added.size()), in_way,
                               addition.note ? note_with_space(*addition.note) : std::string());
        }
    }
    return state_reply_with(app, {{"note", note}});
}

}  // namespace kelvorin::api

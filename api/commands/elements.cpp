/*
 * Answers questions about the converted picture, working on copies and sending back JSON, plus raw
 * pixels in one case. Each handler reads any arguments it needs first, then locks the document,
 * asks it for its conversion and fails with that conversion's own message when there is none.
 * Three of them then need a certain kind of picture or the hand edits laid over it, and the
 * helpers above them work out the answer. The lock is held until the reply is built, because the
 * pictures they read belong to the document's conversion.
 */
#include "api/commands/elements.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/commands/sprites.hpp"
#include "core/clash/settle.hpp"
#include "core/ecm/edit.hpp"
#include "core/koalaspr/checks.hpp"
#include "core/sprites/sheet.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace kelvorin::api {

namespace {

// The picture as the user sees it: the conversion with the hand edits over it.
core::Result<core::IndexImage> shown_picture(core::Document& doc) {
    const auto conversion = doc.conversion();
    if (!conversion) return std::unexpected(conversion.error());
    return core::painted_picture(**conversion, doc.edits);
}

// A refused spot is still a successful command: the reply says ok false and why, with the corner
// that was tested, which may differ from the one asked for because it has been clamped.
json::Value refused_spot(std::int32_t x, std::int32_t y, std::string why) {
    return {{"ok", false}, {"why", std::move(why)}, {"x", x}, {"y", y}};
}

// May a sprite sit at (x, y): a new one centred there (no `moved`), or sprite `moved` of the
// picture's list with its corner there.
json::Value check_sprite_spot(const core::KoalasprPicture& picture, std::optional<std::size_t> moved, std::int64_t x,
                              std::int64_t y) {
    // An index past the end means the caller's list is out of date. This must come before the
    // sprite is read below, and the reply has no x or y because no spot was tested yet.
    if (moved && *moved >= picture.sprites.size())
        return {{"ok", false}, {"why", "that sprite isn't there any more (the picture converted again)"}};
    // A new sprite is given by its centre, so half its size is taken off to get the corner that
    // the rest of the function works with. The sums are 64-bit, so even the lowest 32-bit x can't
    // overflow here.
    if (!moved) {
        x -= core::SPRITE_W / 2;
        y -= core::SPRITE_H / 2;
    }
    // The largest corner is worked out in signed 64-bit numbers, so a canvas smaller than a sprite
    // gives a negative limit and not a huge wrapped one.
    const core::CanvasGeometry& canvas = picture.geometry;
    const auto [sx, sy] = core::clamp_sprite_position(x, y, static_cast<std::int64_t>(canvas.w) - core::SPRITE_W,
                                                      static_cast<std::int64_t>(canvas.h) - core::SPRITE_H);

    // The pins, with the moved sprite among them.
    std::vector<core::PlacedSprite> pinned;
    // Becomes the moved sprite's index in `pinned`, not in the picture's list. With sprites 0, 2
    // and 3 pinned and 2 moved, it is 1. If the unpinned sprite 1 is moved, it is appended after
    // the loop and the index is 3.
    std::size_t moved_entry = 0;
    for (std::size_t i = 0; i < picture.sprites.size(); ++i) {
        if (moved == i) moved_entry = pinned.size();
        if (picture.sprites[i].pinned()) pinned.push_back(picture.sprites[i]);
    }
    if (moved && !picture.sprites[*moved].pinned()) {
        moved_entry = pinned.size();
        pinned.push_back(picture.sprites[*moved]);
    }

    // The zones are asked first and the pins next, so that an overlap can be reported with the
    // pin's number before the more general try below.
    if (auto refused = core::check_sprite_zones(picture.zones, picture.zone_dma, sx, sy))
        return refused_spot(sx, sy, std::move(*refused));
    for (std::size_t i = 0; i < pinned.size(); ++i) {
        // The moved sprite is skipped, or its old place would refuse a move of a few pixels.
        if ((moved && i == moved_entry) || !core::sprite_boxes_meet(pinned[i].x, pinned[i].y, sx, sy)) continue;
        // Only the moved entry can be unpinned, and it was skipped above, so there is a pin to
        // read here.
        const std::size_t pin = *pinned[i].pin;
        // The user sees the pin's id when the list has one, else its index counted from 1: pin 2
        // without an id is called 3.
        const std::uint64_t number = pin < picture.pin_ids.size() ? std::uint64_t{picture.pin_ids[pin]} : pin + 1;
        return refused_spot(
            sx, sy, fmt::format("it would overlap pinned sprite {} (sprites don't overlap: each pixel belongs to one)", number));
    }
    if (auto refused = core::try_sprite_at(pinned, moved.has_value(), moved_entry, sx, sy, canvas))
        return refused_spot(sx, sy, std::move(*refused));
    // Unpinned sprites in the way don't refuse the spot. They are counted, so that the caller can
    // tell how many boxes the sprite would meet.
    const auto bumped = std::ranges::count_if(picture.sprites, [&](const core::PlacedSprite& s) {
        return !s.pinned() && core::sprite_boxes_meet(s.x, s.y, sx, sy);
    });
    return {{"bumped", bumped}, {"ok", true}, {"x", sx}, {"y", sy}};
}

json::Value snap_json(const core::EcmSnap& snap) {
    return {{"changed", snap.changed}, {"cx", snap.cx}, {"cy", snap.cy}, {"like", snap.like}, {"px", snap.px}};
}

// Every lone cell snapped in turn, each snap seeing the ones before it.
json::Value snap_all_lone_ecm_cells(const core::IndexImage& shown) {
    // The snaps go into a copy, while the list of lone cells is taken once from the picture as
    // shown. A cell stays on the list even when an earlier snap has changed its neighbours or the
    // set of characters in use.
    core::IndexImage work = shown;
    std::size_t cells = 0, pixels = 0;
    for (const auto& [cx, cy] : core::ecm_lone_cells(core::ecm_glyphs(shown))) {
        const auto snap = core::snap_ecm_cell(work, 8 * cx, 8 * cy);
        if (!snap || snap->changed == 0) continue;
        // Writes the cell's 64 pixels back row by row, so that the next snap sees them. For cell
        // (2, 3) and r = 5, entries 40 to 47 of px go to row 29 from x 16 on.
        for (std::size_t r = 0; r < 8; ++r) std::ranges::copy(std::span(snap->px).subspan(8 * r, 8), work.row(8 * cy + r).begin() + 8 * cx);
        ++cells;
        pixels += snap->changed;
    }
    json::Value changes = json::Value::array();
    // A pixel is listed as its index in the picture and its new value, and only when it turns from
    // zero to non-zero or back. A change between two non-zero values is left out.
    for (std::size_t i = 0; i < shown.data.size(); ++i)
        if ((shown.data[i] != 0) != (work.data[i] != 0)) changes.push_back({i, work.data[i]});
    return {{"cells", cells}, {"changes", std::move(changes)}, {"pixels", pixels}};
}

}  // namespace

// The arguments are checked before the lock is taken, so a malformed call never waits for the
// document. Without a `k` the question is about a new sprite.
CommandReply handle_ks_check(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto k = arg_opt_u64(args, "k");
    if (!k) return CommandReply::fail(k.error());
    const auto x = arg_i32(args, "x");
    if (!x) return CommandReply::fail(x.error());
    const auto y = arg_i32(args, "y");
    if (!y) return CommandReply::fail(y.error());
    auto doc = app.lock_document();
    const auto conversion = doc->conversion();
    if (!conversion) return CommandReply::fail(conversion.error().display());
    const auto picture = koala_sprites_picture_of(**conversion);
    if (!picture) return CommandReply::fail(picture.error());
    std::optional<std::size_t> moved;
    // Capped before the cast: where size_t has 32 bits, 4294967297 would otherwise become sprite
    // 1. The capped index is refused as a sprite that isn't there.
    if (*k) moved = static_cast<std::size_t>(std::min<std::uint64_t>(**k, SIZE_MAX));
    return CommandReply::success(check_sprite_spot(**picture, moved, *x, *y));
}

// With `all` true, x and y aren't read at all. Anything else there, even a value that isn't a
// boolean, means a single cell, and the reply is null when there is nothing to snap at that pixel.
CommandReply handle_ecm_snap(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const json::Value& all = arg_value(args, "all");
    if (all.is_boolean() && all.get<bool>()) {
        auto doc = app.lock_document();
        const auto shown = shown_picture(*doc);
        if (!shown) return CommandReply::fail(shown.error().display());
        return CommandReply::success(snap_all_lone_ecm_cells(*shown));
    }
    const auto x = arg_u64(args, "x");
    if (!x) return CommandReply::fail(x.error());
    const auto y = arg_u64(args, "y");
    if (!y) return CommandReply::fail(y.error());
    auto doc = app.lock_document();
    const auto shown = shown_picture(*doc);
    if (!shown) return CommandReply::fail(shown.error().display());
    const auto snap = core::snap_ecm_cell(*shown, static_cast<std::size_t>(std::min<std::uint64_t>(*x, SIZE_MAX)),
                                          static_cast<std::size_t>(std::min<std::uint64_t>(*y, SIZE_MAX)));
    return CommandReply::success(snap ? snap_json(*snap) : json::Value(nullptr));
}

CommandReply handle_bitmap_only(App& app, const json::Value&, std::span<const std::uint8_t>) {
    auto doc = app.lock_document();
    const auto shown = shown_picture(*doc);
    if (!shown) return CommandReply::fail(shown.error().display());
    const auto conversion = doc->conversion();
    if (!conversion) return CommandReply::fail(conversion.error().display());
    const auto picture = koala_sprites_picture_of(**conversion);
    if (!picture) return CommandReply::fail(picture.error());
    // The pixels travel as the reply's bytes and the JSON carries their size. Moving the data out
    // leaves w and h as they were, so the order in which the two arguments are built doesn't
    // matter.
    core::IndexImage layer = core::render_bitmap_only(**picture, *shown);
    return CommandReply::success({{"h", layer.h}, {"w", layer.w}}, std::move(layer.data));
}

CommandReply handle_sheet_roles(App& app, const json::Value&, std::span<const std::uint8_t>) {
    auto doc = app.lock_document();
    const auto conversion = doc->conversion();
    if (!conversion) return CommandReply::fail(conversion.error().display());
    // A conversion may have no picture object at all. That gives a null sheet as well, and so the
    // same refusal as a picture of another kind.
    const auto* sheet =
        (*conversion)->picture ? core::picture_as<core::SpriteSheetPicture>(*(*conversion)->picture) : nullptr;
    if (!sheet) return CommandReply::fail("not a sprite sheet");
    const core::LabPalette lab = core::palette_to_lab((*conversion)->palette);
    // A picture narrower than one sprite still gets one column, so the reply has at least one
    // table.
    const std::size_t columns = std::max<std::size_t>((*conversion)->pixels.w / core::sprite_width, 1);
    json::Value luts = json::Value::array();
    for (std::size_t c = 0; c < columns; ++c) luts.push_back(sheet->roles.column_show_table(c, lab));
    return CommandReply::success({{"colors", sheet->roles.colors}, {"luts", std::move(luts)}, {"owns", sheet->roles.owns}});
}

}  // namespace kelvorin::api

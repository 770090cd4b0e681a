/*
 * Handles the sprite colours of FLI pictures with sprites: it suggests colours for a stroke, sets
 * them by hand or by pick, and fits them to what has been painted. Colours are addressed by slot,
 * the bands' own colours first and the two shared ones, $D025 and $D026, apart from them. A change
 * runs in one order: copy the settings, settle them into a new conversion, compare it with the old
 * picture, and only then apply settings and edits to the document. Whatever the comparison needs
 * is therefore read before the apply. The document is locked throughout, and the lock is released
 * before the state reply is built.
 */
#include "api/commands/fli_sprites.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/commands/paint.hpp"
#include "api/replies.hpp"
#include "core/clash/recolor.hpp"
#include "core/error.hpp"
#include "core/flispr/fit.hpp"
#include "core/flispr/follow.hpp"
#include "core/flispr/owners.hpp"
#include "core/flispr/painting.hpp"
#include "core/flispr/settle.hpp"
#include "core/flispr/suggest.hpp"
#include "core/json/writer.hpp"
#include "core/text/english.hpp"
#include "core/text/unicode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin::api {

namespace {

// `n` says how many paint records the body starts with; what follows them is the selection mask.
// `refined` has three states, and only an explicit false has an effect.
struct FliForArgs {
    std::uint64_t n = 0;
    StrokeSize size;
    std::optional<bool> refined;
};

// `d025` and `d026` are read apart: a missing key keeps the colour, null makes it Automatic.
struct FliColorsArgs {
    // Pairs of a band and its colour, kept as raw JSON here because each colour may be a number or
    // null. They are checked one by one later, with messages of their own.
    std::optional<std::vector<std::array<json::Value, 2>>> owns;
    // A picked colour gives way to one the user has set: such a slot keeps its colour.
    bool pick = false;
    // Leaves out the note and with it both counts of the cells that can't show as painted.
    bool quiet = false;
    // Whether painted pixels in a slot's old colour are repainted in its new one.
    bool follow = true;
    // When missing, it counts as true for a pick that comes with a stroke and false otherwise.
    std::optional<bool> strict;
    std::string label = "Sprite colors";
    StrokeSize size;
};

}  // namespace

}  // namespace kelvorin::api

namespace kelvorin::core::json {

// The specialisation has to stand in the namespace of the template it specialises, which is why
// the api namespace is closed above and opened again below. Each string is the JSON key, and `n`
// is the one key that must be there.
template <>
struct Description<api::FliForArgs> {
    static constexpr std::string_view name = "FliForArgs";
    static constexpr std::array fields{
        field<&api::FliForArgs::n>("n", {.required = true}),
        field<&api::FliForArgs::size, Optional<api::UsizePair>>("size"),
        field<&api::FliForArgs::refined>("refined"),
    };
};

// A missing key leaves the member's default from the struct, so the defaults are kept in one
// place. `d025` and `d026` aren't listed, because a missing key and a null would look the same
// here.
template <>
struct Description<api::FliColorsArgs> {
    static constexpr std::string_view name = "FliColorsArgs";
    static constexpr std::array fields{
        field<&api::FliColorsArgs::owns, Optional<List<Fixed<Any, 2>>>>("owns"),
        field<&api::FliColorsArgs::pick>("pick"),
        field<&api::FliColorsArgs::quiet>("quiet"),
        field<&api::FliColorsArgs::follow>("follow"),
        field<&api::FliColorsArgs::strict>("strict"),
        field<&api::FliColorsArgs::label>("label"),
        field<&api::FliColorsArgs::size, Optional<api::UsizePair>>("size"),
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
    // A shared colour's key is left out when the reply has none, which keeps "nothing to say"
    // apart from a colour.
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
        // The unset mark must be tested before the mask, which would turn it into an ordinary
        // colour. Other values keep their low four bits: 18 becomes 2.
        edit.value = edit.value == core::EDIT_UNSET ? converted.data[edit.pos] : static_cast<std::uint8_t>(edit.value & 15);
        stroke.push_back(edit);
    }
    return stroke;
}

}  // namespace

// The body is `n` records of five bytes, then either nothing or a mask of one byte per pixel. This
// suggests colours and paints nothing, though it may drop the refined conversion first when the
// caller asks for that.
CommandReply handle_fli_for(App& app, const json::Value& args, std::span<const std::uint8_t> body) {
    const auto read = read_args<FliForArgs>(args);
    // With 12 bytes, 12 / 5 is 2: two records pass, with two bytes left for the mask, and three
    // are refused. The check also keeps the two cuts of the body further down inside it.
    if (!read) return CommandReply::fail(read.error());
    // Compared by division, so that a huge n can't overflow.
    if (read->n > body.size() / 5) return CommandReply::fail(fmt::format("fli_for: {} records, {} bytes", read->n, body.size()));
    const std::size_t records = static_cast<std::size_t>(read->n);

    auto doc = app.lock_document();
    if (auto refused = stroke_size_guard(doc->edits.w, doc->edits.h, read->size)) return CommandReply::fail(*refused);
    // Must come before the conversion is asked for, so that the suggestion rests on the unrefined
    // picture. A missing `refined` or a true one changes nothing.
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
    // The mask can be checked only now, since its length must match the picture that the
    // conversion gave.
    if (!mask.empty() && mask.size() != shown.data.size())
        return CommandReply::fail(fmt::format("the mask is {} pixels, the picture {}", mask.size(), shown.data.size()));

    const std::vector<core::PixelEdit> stroke = resolve_stroke_colors(decode_paint_body(body.first(records * 5)), converted);
    // No mask means no selection, which is passed as nothing and not as an empty span.
    const auto selection = mask.empty() ? std::nullopt : std::optional(mask);
    return CommandReply::success(fli_for_json(
        core::suggest_flispr_colors(**picture, shown, stroke, selection, allowed, fli, hand_set)));
}

namespace {

// One entry of the change list: a colour slot and its colour, none for Automatic.
struct SlotChange {
    std::size_t slot = 0;
    core::OptionalColor color;
};

// Null means Automatic and gives an empty colour. Unsigned and signed numbers are tested apart, so
// that a huge unsigned value is compared as it is, not read as a signed one first. 15 passes,
// while 16, -1 and 3.0 are refused, the last because it isn't an integer.
ArgResult<core::OptionalColor> slot_color_arg(std::string_view key, const json::Value& value) {
    if (value.is_null()) return core::OptionalColor{};
    const bool in_range = (value.is_number_unsigned() && value.get<std::uint64_t>() <= 15) ||
                          (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() >= 0 &&
                           value.get<std::int64_t>() <= 15);
    if (in_range) return core::OptionalColor(static_cast<std::uint8_t>(value.get<std::int64_t>()));
    return std::unexpected(fmt::format("{}: a color 0-15 or null, not {}", key, json::compact_text(value)));
}

// $D025 and $D026 when their keys are there, then the bands of `owns`; a slot given more than once
// counts where its last entry stands.
ArgResult<std::vector<SlotChange>> read_slot_changes(const json::Value& args, const FliColorsArgs& read) {
    std::vector<SlotChange> list;
    for (const auto& [key, slot] : {std::pair{"d025", core::Fli::d025_slot}, std::pair{"d026", core::Fli::d026_slot}}) {
        // Looks at the raw arguments, since only they tell a missing key from a null one. The
        // object test comes first because only an object has keys.
        if (!args.is_object() || !args.contains(key)) continue;
        auto color = slot_color_arg(key, args[key]);
        if (!color) return std::unexpected(std::move(color.error()));
        list.push_back({slot, *color});
    }
    for (const auto& [band_value, color_value] : read.owns.value_or(std::vector<std::array<json::Value, 2>>{})) {
        const auto band = json::Integer<std::uint64_t>::from_value(band_value);
        if (!band) return std::unexpected(arg_failure("owns", band.error()));
        // From here on a band's number is used directly as its slot number, so this check is also
        // what keeps it inside the slot arrays.
        if (*band >= core::SPRITE_BAND_COUNT)
            return std::unexpected(fmt::format("owns: no band {} (0-{})", *band, core::SPRITE_BAND_COUNT - 1));
        auto color = slot_color_arg("owns", color_value);
        if (!color) return std::unexpected(std::move(color.error()));
        list.push_back({static_cast<std::size_t>(*band), *color});
    }
    // An entry is kept when no later one names the same slot. With bands 2, 4 and 2 given the
    // colours 5, 1 and 7, what remains is band 4 with 1 and band 2 with 7. Later code can thus
    // rely on one change per slot.
    std::vector<SlotChange> last;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (std::none_of(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, list.end(),
                         [&](const SlotChange& later) { return later.slot == list[i].slot; }))
            last.push_back(list[i]);
    return last;
}

// The layer is taken by value, so the caller's stays as it is and the result is a trial copy.
// Edits are laid in order, the last one at a position wins, and positions outside the layer are
// passed over.
core::EditLayer with_edits(core::EditLayer layer, std::span<const core::PixelEdit> edits) {
    for (const core::PixelEdit& e : edits)
        if (e.pos < layer.data.size()) layer.data[e.pos] = core::normalize_edit_value(e.value);
    return layer;
}

// The pixels, among the unpainted pixels kept and those that followed, nobody had painted.
std::size_t count_newly_painted_pixels(const core::EditLayer& layer, std::span<const core::PixelEdit> unpainted,
                                       std::span<const core::PixelEdit> moved) {
    // A pixel can be in both lists or twice in one; the marks make it count once. `layer` must be
    // the layer from before the change, or the pixels would already be painted.
    std::vector<std::uint8_t> seen(layer.data.size(), 0);
    std::size_t count = 0;
    for (const auto& list : {unpainted, moved})
        for (const core::PixelEdit& e : list)
            if (e.pos < seen.size() && layer.data[e.pos] == core::EDIT_UNSET && seen[e.pos] == 0) {
                seen[e.pos] = 1;
                ++count;
            }
    return count;
}

// The painted pixels outside the stroke's cells that showed and no longer would.
std::size_t count_spoiled_pixels(const core::FlisprLayers& now, const core::FlisprLayers& before,
                                 const core::EditLayer& layer, bool has_source,
                                 std::span<const core::PixelEdit> records, core::FlisprKind kind) {
    // The records mark whole cells, and pixels in those cells are left out of the count, since the
    // stroke itself is meant to change them. Outside them a pixel counts when it showed before and
    // doesn't now. With a source it must also be painted by hand; without one every pixel counts
    // as painted.
    const std::size_t width = core::flispr_width(kind), n = width * core::FLISPR_LINES;
    std::vector<std::uint8_t> stroke_cells(core::SCORE_CELLS, 0);
    for (const core::PixelEdit& r : records)
        if (r.pos < n) stroke_cells[core::stroke_cell_index(r.pos % width, r.pos / width, kind)] = 1;
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (now.unshown[i] != 0 && before.unshown[i] == 0 &&
            stroke_cells[core::stroke_cell_index(i % width, i / width, kind)] == 0 &&
            (!has_source || layer.data[i] != core::EDIT_UNSET))
            ++count;
    return count;
}

std::string refusal_text(const std::vector<SlotChange>& changes, const core::SlotColors& old, std::size_t spoiled,
                         bool has_source) {
    // Only a slot that was given a colour other than its old one can be said to "stay". When none
    // qualifies, such as a return to Automatic, the general sentence is used. One item gives "the
    // new color", two or more "the new colors".
    std::vector<std::string> items;
    for (const SlotChange& c : changes)
        if (c.color && *c.color != old[c.slot])
            items.push_back(fmt::format("{} stays {}", core::sprite_color_slot_label(c.slot), core::color_text(old[c.slot])));
    std::string subject = "The sprite colors stay as they are", object = "the change";
    if (!items.empty()) {
        subject = core::text::capitalize_first(core::text::join_english_list(items));
        object = items.size() == 1 ? "the new color" : "the new colors";
    }
    return fmt::format("{}: {} would stop {}{} outside the stroke from showing as painted.", subject, object,
                       core::count_with_noun(spoiled, "pixel"), has_source ? " you painted" : "");
}

// The counts behind the sentences of colors_text. `moved` and `newly_painted` may overlap: an
// unpainted pixel that followed a colour is in both.
struct ColorsOutcome {
    std::size_t moved = 0;
    std::size_t newly_painted = 0;
    std::size_t kept = 0;
    bool background_kept = false;
    bool has_source = false;
};

// What changed, trimmed: the slots' new colours, then what followed and what was kept.
std::string colors_text(const std::vector<SlotChange>& changes, const core::SlotColors& old,
                        const core::SlotColors& now, const ColorsOutcome& o) {
    // Compares with what the settling really gave, not with what was asked. A slot set to the
    // colour it already showed gets no sentence, while one made Automatic always does, with "was"
    // added only if its colour changed.
    std::vector<std::string> items;
    for (const SlotChange& c : changes) {
        const std::string label = core::sprite_color_slot_label(c.slot);
        const bool differs = old[c.slot] != now[c.slot];
        if (!c.color)
            items.push_back(fmt::format("{} is Automatic again ({}{})", label, core::color_text(now[c.slot]),
                                        differs ? ", was " + core::color_text(old[c.slot]) : ""));
        else if (differs)
            items.push_back(fmt::format("{} is now {} (was {})", label, core::color_text(now[c.slot]),
                                        core::color_text(old[c.slot])));
    }
    // Each later sentence begins with a space, so the text can start with one when no slot is
    // listed; the trim at the end takes it off.
    std::string text;
    if (!items.empty()) text = fmt::format("{}.", core::text::capitalize_first(core::text::join_english_list(items)));
    if (o.moved > 0)
        text += fmt::format(" {} {} the old color took the new one.", core::count_with_noun(o.moved, "pixel"),
                            o.has_source ? "painted in" : "in");
    if (o.newly_painted > 0)
        text += fmt::format(" {} became painted pixels, to keep their color or take the new one.",
                            core::count_with_noun(o.newly_painted, "unpainted pixel"));
    if (o.kept > 0)
        text += fmt::format(" {} that would have changed with it kept {} color.",
                            core::count_with_noun(o.kept, "other sprite color"), o.kept == 1 ? "its" : "their");
    if (o.background_kept) text += " The background kept its color.";
    return core::text::trim_white_space_utf8(text);
}

// The cells are mentioned only when their number changed in a picture with painting. From 3 to 0
// it adds "Every cell shows as painted now (3 before)."; from 3 to 3 it adds nothing.
std::string fli_colors_note(std::string colors, std::size_t before, std::size_t after, bool painted) {
    if (after != before && painted) {
        const std::string cells = after == 0 ? "Every cell shows as painted now"
                                             : fmt::format("{} can't show as painted now", core::count_with_noun(after, "cell"));
        colors += fmt::format(" {} ({} before).", cells, core::format_thousands(before));
    }
    return core::text::trim_white_space_utf8(colors);
}

// The change made on the locked document: the keys the reply adds to the state.
ArgResult<json::Value> set_fli_colors(core::Document& doc, const FliColorsArgs& read,
                                      const std::vector<SlotChange>& changes,
                                      const std::vector<core::PixelEdit>& records, bool strict) {
    const auto failed = [](const core::EngineError& e) { return std::unexpected(e.display()); };
    // A copy: the document's own settings stay as they were until the apply, so an error or a
    // refusal on the way leaves them alone.
    core::Settings s = doc.settings;
    core::SlotSet asked{};
    for (const SlotChange& c : changes) {
        asked[c.slot] = true;
        // A pick never replaces a colour the user has set, and it is stored as a pick, which
        // slot_choice can later tell from a set one. Null goes to the other branch even for a
        // pick, and makes the slot Automatic.
        if (c.color && read.pick) {
            if (core::slot_choice(s.fli, c.slot) != core::SlotChoice::user_set) core::pick_slot_colour(s.fli, c.slot, *c.color);
        } else {
            s.fli.set_slot_colour(c.slot, c.color);
        }
    }

    // Counted before anything changes, for the "before" part of the note.
    std::size_t before = 0;
    if (!read.quiet) {
        const auto counted = core::count_unshown_cells(doc);
        if (!counted) return failed(counted.error());
        before = *counted;
    }
    const auto converted = doc.conversion();
    if (!converted) return failed(converted.error());
    // The shared pointer is held because `picture` points into this conversion, which the document
    // may replace further on. The layer, `made` and the flags are copied for the same reason: they
    // are compared after the apply.
    const std::shared_ptr<core::Conversion> conversion = *converted;
    const core::EditLayer layer = doc.edits;
    const bool has_source = doc.source.has_value();
    const std::uint64_t made = doc.made;
    // The stroke isn't in the layer yet, so it is counted as hand edits here.
    const bool hand_edits = !records.empty() || layer.any_edited();
    const bool refined = core::counts_as_refined(doc, !records.empty());

    const auto picture = core::fli_sprites_picture_of(*conversion);
    if (!picture) return failed(picture.error());
    const core::FlisprKind kind = (*picture)->kind;
    const core::SlotColors old = core::sprite_slot_colors(**picture);
    const core::IndexImage old_shown = layer.overlay(conversion->pixels);
    const core::FlisprLayers old_split = core::split_flispr_picture(**picture, old_shown);
    const core::SlotSet showing = core::slots_showing_painted(core::map_flispr_pixel_owners(old_split), layer);
    core::SlotSet keep{};
    // The slots whose colour the settling should hold still. With a pick these are all the slots
    // not asked for; otherwise just those through which painted pixels show, leaving the rest to
    // the converter.
    for (std::size_t slot = 0; slot < core::Fli::slots; ++slot) keep[slot] = !asked[slot] && (read.pick || showing[slot]);

    const auto settled = core::settle_sprite_colors(doc, s, keep, old, (*picture)->bg, refined);
    if (!settled) return failed(settled.error());
    const auto settled_picture = core::fli_sprites_picture_of(*settled->conversion);
    if (!settled_picture) return failed(settled_picture.error());
    const core::SlotColors now = core::sprite_slot_colors(**settled_picture);
    const core::IndexImage& settled_pixels = settled->conversion->pixels;
    // Compares the settled settings with the document's, which are still the old ones. After the
    // apply both would be the same and nothing would count as kept.
    ColorsOutcome outcome{.kept = core::count_kept_slots(settled->settings.fli, doc.settings.fli, asked),
                          .background_kept = settled->settings.fli.bg && !doc.settings.fli.bg,
                          .has_source = has_source};

    // The edits: unpainted pixels keeping their colour (every pixel counts as painted without a
    // source), the pixels that follow a changed colour, then the stroke.
    std::vector<core::PixelEdit> edits;
    // With a source an unpainted pixel may take whatever the new conversion gives it. Without one
    // the pixels are the picture itself, so those that the settling would alter are written down
    // as edits in their old colour.
    if (!has_source) edits = core::unpainted_color_changes(conversion->pixels, layer, settled_pixels);
    const std::size_t unpainted = edits.size();
    std::vector<core::PixelEdit> moves;
    // With a source only painted pixels follow, so an empty layer has nothing to move.
    if (read.follow && (!has_source || layer.any_edited())) {
        core::SlotColors target = old;
        // Only slots given a colour get a new target. One made Automatic keeps its old colour as
        // the target, so its pixels aren't repainted.
        for (const SlotChange& c : changes)
            if (c.color) target[c.slot] = now[c.slot];
        // The stroke is laid last, so that what it covers is judged in the stroke's own colours.
        core::EditLayer laid = with_edits(with_edits(layer, edits), records);
        const core::FlisprLayers split = core::split_flispr_picture(**settled_picture, laid.overlay(settled_pixels));
        // With a source the raw layer is passed, where an unpainted pixel still has its unset
        // mark. Without one it is the whole shown picture, as every pixel counts as painted.
        moves = core::follow_band_color_changes(kind, has_source ? layer.data : old_shown.data, split.unshown,
                                                old_split.unshown, old, target);
    }
    outcome.moved = moves.size();
    outcome.newly_painted =
        count_newly_painted_pixels(layer, std::span(edits).first(unpainted), moves);
    // The order decides who wins on a shared pixel: the kept colours first, then the pixels that
    // follow, and the stroke on top of both.
    edits.insert(edits.end(), moves.begin(), moves.end());
    edits.insert(edits.end(), records.begin(), records.end());

    // The trial is made with the full list of edits on a copy of the layer, before the apply, so a
    // refusal leaves no step to undo. The refusal is a normal reply with `step` null, not a failed
    // command.
    if (strict) {
        const core::FlisprLayers split =
            core::split_flispr_picture(**settled_picture, with_edits(layer, edits).overlay(settled_pixels));
        if (const std::size_t spoiled = count_spoiled_pixels(split, old_split, layer, has_source, records, kind))
            return json::Value{{"refused", refusal_text(changes, old, spoiled, has_source)}, {"colors", ""},
                               {"step", nullptr}};
    }

    const auto applied =
        core::apply_sprite_color_settings(doc, settled->settings, read.label, settled->conversion, hand_edits, edits);
    if (!applied) return failed(applied.error());
    json::Value moved = json::Value::array();
    for (const core::PixelEdit& m : moves) moved.push_back(m.pos);
    const std::string colors = colors_text(changes, old, now, outcome);
    // `step` is null when the apply made no new step, which shows as an unchanged `made`.
    json::Value out{{"colors", colors},
                    {"moved", std::move(moved)},
                    {"step", doc.made != made ? json::Value(doc.made) : json::Value(nullptr)}};
    if (read.quiet) return out;
    // The change stands even when the count fails: one undo takes it back.
    const auto after = core::count_unshown_cells(doc);
    const std::string note = after ? fli_colors_note(colors, before, *after, layer.any_edited()) : after.error().display();
    if (!note.empty()) out["note"] = note;
    return out;
}

}  // namespace

CommandReply handle_fli_colors(App& app, const json::Value& args, std::span<const std::uint8_t> body) {
    const auto read = read_args<FliColorsArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    const std::vector<core::PixelEdit> records = decode_paint_body(body);
    // A pick with a stroke is strict unless told otherwise, so that painting on its own doesn't
    // spoil other painted pixels; a plain change of colours goes through.
    const bool strict = read->strict.value_or(read->pick && !records.empty());
    // Read before the lock but reported after the size guard, so a stroke made for a picture of
    // another size is refused for that reason first.
    const auto changes = read_slot_changes(args, *read);
    json::Value keys;
    {
        auto doc = app.lock_document();
        if (auto refused = stroke_size_guard(doc->edits.w, doc->edits.h, read->size)) return CommandReply::fail(*refused);
        if (!changes) return CommandReply::fail(changes.error());
        auto made = set_fli_colors(*doc, *read, *changes, records, strict);
        if (!made) return CommandReply::fail(made.error());
        keys = std::move(*made);
    }
    // The block above has ended the lock by now. state_reply_with gets the app and not the locked
    // document, and adds `keys` to the state.
    return state_reply_with(app, std::move(keys));
}

namespace {

using namespace std::chrono_literals;

// The fit's share of the command's time, from its start: less when the picture counts as refined,
// whose settling converts at best quality.
constexpr std::chrono::milliseconds FIT_TIME_REFINED = 900ms, FIT_TIME = 1100ms;
// A second settle is tried only while the time spent and the first settle's length stay below this.
constexpr std::chrono::milliseconds SECOND_SETTLE_LIMIT = 1700ms;

constexpr std::string_view OUTSIDE_EVERY_SPRITE =
    "the selection is outside every sprite (the rightmost 8 hires pixels have none)";
constexpr std::string_view ALL_SET_BY_YOU = "every sprite color there is one you set";
// Begins with a space because it is put straight after a full stop.
constexpr std::string_view COLORS_YOU_SET_TAIL =
    " The colors you set stay as they are (Automatic gives a color back to the converter).";

// The slots whose band rectangle holds a selected pixel; never $D025 or $D026.
core::SlotSet slots_in_selection(std::span<const std::uint8_t> mask, std::size_t width, core::FlisprKind kind) {
    core::SlotSet slots{};
    for (std::size_t band = 0; band < core::SPRITE_BAND_COUNT; ++band) {
        const core::BandRect r = core::band_rectangle(band, kind);
        for (std::size_t y = r.y0; y < r.y1 && !slots[band]; ++y)
            for (std::size_t x = r.x0; x < r.x1 && !slots[band]; ++x) slots[band] = mask[y * width + x] != 0;
    }
    return slots;
}

// Tells a search that was cut short from one that found nothing better, since the first may
// succeed on another try.
std::string no_better_fit_note(const std::string& cells, std::string_view tail, bool timed_out) {
    return timed_out ? fmt::format("Fit ran out of time before it found sprite colors that show more of the painting "
                                   "as painted; {}. Nothing changed.{}",
                                   cells, tail)
                     : fmt::format("No other sprite colors show more of the painting as painted; {}. Nothing changed.{}",
                                   cells, tail);
}

// The two colour tables are references, so they must outlive this object; it is built as a
// temporary for one call. It is filled by position, so a member moved here must be moved there
// too.
struct FittedOutcome {
    std::vector<std::size_t> changed;  // slots, ascending
    const core::SlotColors& old_colors;
    const core::SlotColors& new_colors;
    std::size_t before = 0, after = 0, stopped = 0, kept = 0;
    bool background_kept = false;
};

std::string fitted_note(const FittedOutcome& o) {
    const auto item = [&](std::size_t slot) {
        return fmt::format("{} to {} (was {})", core::sprite_color_slot_label(slot), core::color_text(o.new_colors[slot]),
                           core::color_text(o.old_colors[slot]));
    };
    std::vector<std::string> items;
    std::vector<std::size_t> bands;
    // Slots from band_slots on are the shared colours. They are listed before the bands, although
    // they come later in `changed`.
    for (const std::size_t slot : o.changed)
        if (slot >= core::Fli::band_slots)
            items.push_back(item(slot));
        else
            bands.push_back(slot);
    // Up to three bands are named one by one, more are summed up: $D025 and five bands give one
    // item for $D025 and "the own colors of 5 bands".
    if (bands.size() > 3)
        items.push_back(fmt::format("the own colors of {} bands", bands.size()));
    else
        for (const std::size_t band : bands) items.push_back(item(band));
    // "Still" is used when the number stayed the same and isn't zero. With 0 before and 0 after it
    // would read wrongly, so that case takes the other form, ending in "(0 before)".
    const std::string cells = o.after == o.before && o.before != 0
                                  ? fmt::format("still {}", core::cells_status_text(o.before))
                                  : fmt::format("{} ({} before)", core::cells_status_text(o.after),
                                                core::format_thousands(o.before));
    const std::string stopped =
        o.stopped == 0 ? std::string()
                       : fmt::format(" {} that showed as painted no longer {} (more started showing).",
                                     core::count_with_noun(o.stopped, "pixel"), o.stopped == 1 ? "does" : "do");
    std::string kept = o.kept == 0 ? std::string()
                                   : fmt::format(" {} that would have changed with them kept {} color.",
                                                 core::count_with_noun(o.kept, "other sprite color"),
                                                 o.kept == 1 ? "its" : "their");
    if (o.background_kept) kept = fmt::format("{} The background kept its color.", kept);
    return fmt::format("Fitted the sprite colors to the painting: {}; {}.{}{}", core::text::join_english_list(items),
                       cells, stopped, kept);
}

// The pixels that showed as painted before and no longer do, counting only hand-edited ones when
// the document has a source.
std::vector<std::size_t> stopped_pixels(const core::PaintingScore& old_score, const core::PaintingScore& new_score,
                                        const core::EditLayer& edits, bool has_source) {
    std::vector<std::size_t> out;
    // The shorter of the two lengths bounds the loop, so scores of unequal size can't be read past
    // their end.
    const std::size_t n = std::min(old_score.unshown.size(), new_score.unshown.size());
    for (std::size_t i = 0; i < n; ++i)
        if (new_score.unshown[i] != 0 && old_score.unshown[i] == 0 &&
            (!has_source || (i < edits.data.size() && edits.data[i] != core::EDIT_UNSET)))
            out.push_back(i);
    return out;
}

// What the fit reads of the locked document before anything changes.
struct FitStart {
    core::Settings settings;                       // the stored settings, S0
    std::size_t before = 0;                        // cells that can't show as painted
    std::shared_ptr<core::Conversion> conversion;  // its picture is an FLI + sprites one
    const core::FlisprPicture* picture = nullptr;
    core::EditLayer edits;
    core::IndexImage shown;
    bool has_source = false;
    bool refined = false;
};

// The outcome of settling and applying the fitted colours: the note, and when they were applied the
// pixels that stopped showing as painted.
struct FitApplied {
    std::string note;
    // Empty means that nothing was applied. A list without entries means that colours were applied
    // and no pixel stopped showing.
    std::optional<std::vector<std::size_t>> stopped;
};

// Settles the changed slots' new colours (a second time, keeping every slot that didn't change, when
// the first isn't better and there is time) and applies them when the painting shows better; none
// when it doesn't. `timed_out` is set when there was no time for the second try.
core::Result<std::optional<FitApplied>> settle_and_apply(core::Document& doc, const FitStart& start,
                                                         const std::vector<std::size_t>& changed,
                                                         const core::SlotColors& old_colors,
                                                         const core::SlotColors& new_colors,
                                                         const core::MonotonicClock& clock, core::MonotonicTime t0,
                                                         bool& timed_out, std::size_t& passes) {
    // Works on a copy of the settings; the document gets them only at the apply near the end. The
    // fitted colours are stored as picks, so a later fit is free to change them again.
    core::Settings s1 = start.settings;
    core::SlotSet changed_set{};
    for (const std::size_t slot : changed) {
        core::pick_slot_colour(s1.fli, slot, new_colors[slot]);
        changed_set[slot] = true;
    }
    const auto old_score = core::score_painting(*start.conversion, start.edits, std::nullopt);
    if (!old_score) return std::unexpected(old_score.error());
    // The first try holds the slots through which painted pixels show, except those being changed,
    // and leaves the others to the converter.
    core::SlotSet keep = core::slots_showing_painted(
        core::map_flispr_pixel_owners(core::split_flispr_picture(*start.picture, start.shown)), start.edits);
    for (const std::size_t slot : changed) keep[slot] = false;
    // Without a source the settled conversion may have other pixels of its own, so the old ones
    // are passed along to score against.
    const std::optional<core::IndexImage> scored_old =
        start.has_source ? std::nullopt : std::optional<core::IndexImage>(start.conversion->pixels);

    std::optional<core::SettledSpriteColors> settled;
    std::optional<core::PaintingScore> score;
    // Settles and scores with a keep set; true when the result shows more of the painting.
    const auto settle = [&](const core::SlotSet& kept) -> core::Result<bool> {
        auto tried = core::settle_sprite_colors(doc, s1, kept, old_colors, start.picture->bg, start.refined);
        if (!tried) return std::unexpected(std::move(tried.error()));
        passes += tried->passes;
        auto tried_score = core::score_painting(*tried->conversion, start.edits, scored_old);
        if (!tried_score) return std::unexpected(std::move(tried_score.error()));
        if (!tried_score->better_than(*old_score)) return false;
        settled = std::move(*tried);
        score = std::move(*tried_score);
        return true;
    };
    const core::MonotonicTime t1 = clock();
    auto better = settle(keep);
    if (!better) return std::unexpected(std::move(better.error()));
    if (!*better) {
        // The time spent so far plus the first try's length is a guess at when a second one would
        // end. With 1400 ms spent and a first try of 300 ms the sum is 1700 ms and it gives up;
        // with 1390 and 290 it goes on.
        const core::MonotonicTime now = clock();
        if ((now - t0) + (now - t1) >= SECOND_SETTLE_LIMIT) {
            timed_out = true;
            return std::nullopt;
        }
        // The second try holds every slot that the fit left alone, so that the converter can't
        // undo the gain by choosing other colours for them.
        core::SlotSet unchanged{};
        for (std::size_t slot = 0; slot < core::Fli::slots; ++slot) unchanged[slot] = !changed_set[slot];
        better = settle(unchanged);
        if (!better) return std::unexpected(std::move(better.error()));
        if (!*better) return std::nullopt;
    }

    FitApplied out;
    // The pixels and the counts must be taken before the apply, which replaces the settings in
    // `doc` that they are compared with.
    out.stopped = stopped_pixels(*old_score, *score, start.edits, start.has_source);
    const std::size_t kept = core::count_kept_slots(settled->settings.fli, doc.settings.fli, changed_set);
    const bool background_kept = settled->settings.fli.bg && !doc.settings.fli.bg;
    if (auto done = core::apply_fitted_sprite_colors(doc, settled->settings, settled->conversion,
                                                     start.edits.any_edited(), start.has_source,
                                                     start.conversion->pixels, start.edits);
        !done)
        return std::unexpected(std::move(done.error()));
    // The step stands even when the count fails: its failure is the note.
    if (const auto after = core::count_unshown_cells(doc); !after)
        out.note = after.error().display();
    else
        out.note = fitted_note(
            {changed, old_colors, new_colors, start.before, *after, out.stopped->size(), kept, background_kept});
    return out;
}

// Steps of the fit on the locked document, from the slots the selection frees to the note.
core::Result<FitApplied> fit_sprite_colors(core::Document& doc, std::span<const std::uint8_t> mask,
                                           const core::MonotonicClock& clock, core::MonotonicTime t0,
                                           const SpriteColorSearch& search, std::size_t& passes) {
    // Everything is read up front, because the settling and the apply further on change the
    // document. Nothing below this point reads the old state from `doc` again except the kept
    // counts.
    FitStart start;
    start.settings = doc.settings;
    const auto before = core::count_unshown_cells(doc);
    if (!before) return std::unexpected(before.error());
    start.before = *before;
    const auto conversion = doc.conversion();
    if (!conversion) return std::unexpected(conversion.error());
    start.conversion = *conversion;
    start.edits = doc.edits;
    start.has_source = doc.source.has_value();
    start.refined = core::counts_as_refined(doc, false);
    const auto found = core::fli_sprites_picture_of(*start.conversion);
    if (!found) return std::unexpected(found.error());
    start.picture = *found;
    const core::FlisprPicture& picture = **found;
    start.shown = start.edits.overlay(start.conversion->pixels);

    // The slots the selection frees, and the colours that stay.
    core::SlotSet in_selection{};
    // Without a mask all slots take part, the shared ones included. With one only bands can, since
    // $D025 and $D026 reach beyond any selection, so a fit of a selection keeps them as they are.
    if (mask.empty())
        in_selection.fill(true);
    else
        in_selection = slots_in_selection(mask, start.edits.w, picture.kind);
    core::SlotSet free{};
    bool any_in_selection = false, any_free = false, any_set = false;
    for (std::size_t slot = 0; slot < core::Fli::slots; ++slot) {
        if (!in_selection[slot]) continue;
        any_in_selection = true;
        // Only a colour the user has set is left alone; an Automatic or a picked one may be fitted
        // again.
        const bool set = core::slot_choice(start.settings.fli, slot) == core::SlotChoice::user_set;
        free[slot] = !set;
        any_free = any_free || !set;
        any_set = any_set || set;
    }
    const std::string_view tail = any_set ? COLORS_YOU_SET_TAIL : std::string_view();
    // Two cases end here: the selection touches no band, or it touches only bands with colours the
    // user set. In the first case `tail` is empty, as no set slot was met.
    if (!any_free)
        return FitApplied{fmt::format("Nothing fitted: {}.{}", any_in_selection ? ALL_SET_BY_YOU : OUTSIDE_EVERY_SPRITE, tail),
                          std::nullopt};

    const core::SlotColors old_colors = core::sprite_slot_colors(picture);
    // A slot that isn't free is fixed at the colour it shows now, be it set by the user or outside
    // the selection, so the search works around what will really be there.
    core::Fli fixed;
    for (std::size_t slot = 0; slot < core::Fli::slots; ++slot)
        if (!free[slot]) fixed.set_slot_colour(slot, old_colors[slot]);
    // The pixels that count: those of painted cells, or every one without a source.
    std::vector<std::uint8_t> painted_cells;
    if (start.has_source) painted_cells = core::edited_cells_mask(picture, start.edits);
    // The span looks into `painted_cells`, which is why that vector is declared outside the
    // condition: it must live until the search is done.
    const auto counted =
        start.has_source ? std::optional<std::span<const std::uint8_t>>(painted_cells) : std::nullopt;
    // Measured from the start of the command, so time spent on the count and the conversion above
    // comes off the search's share.
    const core::MonotonicTime deadline = t0 + (start.refined ? FIT_TIME_REFINED : FIT_TIME);
    const std::uint16_t allowed = start.settings.allowed_mask();
    // A search passed in takes the place of the built-in one and gets the same arguments. An empty
    // one, as from handle_fli_fit, means the built-in.
    const core::SpriteColorFit fit =
        search ? search(picture, start.shown.data, allowed, fixed, counted, deadline, clock)
               : core::fit_flispr_colors(picture, start.shown.data, allowed, fixed, counted, deadline, clock);
    core::SlotColors new_colors = old_colors;
    // The bands fill the first slots. The two shared colours come packed in one number, $D025 in
    // the low byte and $D026 above it: 0x0B05 gives 5 and 11.
    std::ranges::copy(fit.band_colors, new_colors.begin());
    new_colors[core::Fli::d025_slot] = static_cast<std::uint8_t>(fit.shared & 0xFF);
    new_colors[core::Fli::d026_slot] = static_cast<std::uint8_t>(fit.shared >> 8);
    // A swap of the two shared colours shows the same picture: keep the picture's order.
    if (new_colors[core::Fli::d025_slot] == old_colors[core::Fli::d026_slot] &&
        new_colors[core::Fli::d026_slot] == old_colors[core::Fli::d025_slot]) {
        new_colors[core::Fli::d025_slot] = old_colors[core::Fli::d025_slot];
        new_colors[core::Fli::d026_slot] = old_colors[core::Fli::d026_slot];
    }

    std::vector<std::size_t> changed;
    // Goes through the slots in rising order, which the note relies on. Slots that aren't free are
    // passed over even if the search returned another colour for them.
    for (std::size_t slot = 0; slot < core::Fli::slots; ++slot)
        if (free[slot] && new_colors[slot] != old_colors[slot]) changed.push_back(slot);
    bool timed_out = fit.timed_out;
    if (!changed.empty()) {
        // An empty result means that no settled version was better, and nothing was applied. The
        // code then falls through to the note below, with `timed_out` raised if the second try had
        // to be skipped; `start.before` is still the right count for it.
        auto applied = settle_and_apply(doc, start, changed, old_colors, new_colors, clock, t0, timed_out, passes);
        if (!applied) return std::unexpected(std::move(applied.error()));
        if (*applied) return std::move(**applied);
    }
    const std::string cells = start.before > 0 ? fmt::format("{} still can't", core::count_with_noun(start.before, "cell"))
                                               : std::string("every cell shows as painted");
    return FitApplied{no_better_fit_note(cells, tail, timed_out), std::nullopt};
}

}  // namespace

CommandReply handle_fli_fit(App& app, const json::Value&, std::span<const std::uint8_t> body) {
    // Passes the steady clock, which doesn't jump when the system's time is set. The clock is a
    // parameter so that a caller can supply its own.
    return run_fli_fit(app, body, [] { return std::chrono::steady_clock::now(); }).reply;
}

FliFitRun run_fli_fit(App& app, std::span<const std::uint8_t> body, const core::MonotonicClock& clock,
                      const SpriteColorSearch& search) {
    // Read before the lock is asked for, so waiting for the document counts against the command's
    // time as well.
    const core::MonotonicTime t0 = clock();
    FliFitRun run;
    // The lambda is there for the lock, which ends with it. The reply below is built from the app,
    // after the document is free again.
    core::Result<FitApplied> fitted = [&]() -> core::Result<FitApplied> {
        auto doc = app.lock_document();
        // The mask is checked before anything, the cached conversion included, can change.
        const std::size_t width = doc->edits.w, height = doc->edits.h;
        if (!body.empty() && body.size() != width * height)
            return std::unexpected(core::EngineError::msg(
                fmt::format("the mask is {} pixels, the picture {} \u00d7 {}", body.size(), width, height)));
        // The passes are added up in `run` itself, so they are there even when the fit fails.
        return fit_sprite_colors(*doc, body, clock, t0, search, run.settle_passes);
    }();
    if (!fitted) {
        run.reply = CommandReply::fail(fitted.error().display());
        return run;
    }
    json::Value keys{{"note", std::move(fitted->note)}};
    // The key is present only when colours were applied, and then even if the list is empty, so a
    // caller can tell an applied fit from one that changed nothing.
    if (fitted->stopped) {
        json::Value pixels = json::Value::array();
        for (const std::size_t i : *fitted->stopped) pixels.push_back(i);
        keys["stopped"] = std::move(pixels);
    }
    run.reply = state_reply_with(app, std::move(keys));
    return run;
}

}  // namespace kelvorin::api

/*
 * Answers the two commands that clear clashing cells: one plans the result and shows it, the other
 * carries it out. Both give core the same services, among them a callback from here that picks
 * places for sprites, and the same `sprites` switch, so the preview is planned under the
 * conditions of the real run. The preview turns the plan into JSON plus picture bytes, while the
 * real run turns its outcome into a sentence sent with the new state.
 */
#include "api/commands/resolve.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/clash_services.hpp"
#include "api/commands/sprites.hpp"
#include "api/replies.hpp"
#include "api/sprite_notes.hpp"
#include "core/clash/recolor.hpp"
#include "core/clash/resolve.hpp"
#include "core/koalaspr/assist.hpp"

#include <fmt/format.h>

namespace kelvorin::api {

namespace {

// The field isn't required, so arguments without it keep the default and allow sprites as well as
// recolouring.
struct ResolveArgs {
    bool sprites = true;  // false: only recolour
};

}  // namespace

}  // namespace kelvorin::api

namespace kelvorin::core::json {

template <>
struct Description<api::ResolveArgs> {
    static constexpr std::string_view name = "ResolveArgs";
    static constexpr std::array fields{field<&api::ResolveArgs::sprites>("sprites")};
};

}  // namespace kelvorin::core::json

namespace kelvorin::api {

namespace {

// On a bitmap with sprite overlays, sprites go where the painted pixels don't show, pinned in a
// copy of the settings; none when nothing was pinned.
std::optional<core::SpritePlacement> place_sprites_over_clashes(const core::Conversion& conversion,
                                                                const core::IndexImage& painted,
                                                                const core::Settings& settings, std::size_t budget) {
    const auto found = koala_sprites_picture_of(conversion);
    if (!found) return std::nullopt;
    const core::KoalasprPicture* picture = *found;
    const core::KoalaSprites& ks = settings.ks;
    const core::AssistResult assisted = core::assist_place_sprites(
        *picture, painted, core::AssistArea{.needs = true, .mask = std::nullopt},
        {budget, ks.d025, ks.d026, std::nullopt, std::nullopt, pin_kind_of(ks.kinds)});
    core::PinAddition addition = core::add_sprite_pins(settings, assisted.sprites, assisted.shared, assisted.chose);
    if (addition.added.empty()) return std::nullopt;
    const auto& pins = addition.settings.ks.pins;
    // The new pins are taken from the tail of the list: of 5 pins with 2 added, those at index 3
    // and 4. That relies on add_sprite_pins appending them. The copy must be made before the
    // settings are moved out, since `pins` refers into them.
    std::vector<core::Pin> placed(pins.end() - static_cast<std::ptrdiff_t>(addition.added.size()), pins.end());
    return core::SpritePlacement{std::move(addition.settings), std::move(placed), std::move(addition.note)};
}

// Built on the first call and kept until the program ends, so the reference stays valid for both
// handlers. A local static is initialized once even when two threads arrive together.
const core::ResolveServices& resolve_services() {
    static const core::ResolveServices services{conversion_clash_services(), place_sprites_over_clashes};
    return services;
}

// Joins only the parts that apply. With 4 cells, nothing placed, 9 pixels recoloured and 1 cell
// left, `parts` holds just the pixel count, and the sentence on what recolouring can't fix follows
// it; with `left` at 0 that sentence drops out.
std::string resolve_note(const core::ClashResolution& plan) {
    if (plan.cells == 0) return "Nothing clashes: nothing to resolve.";
    std::string parts;
    if (!plan.placed.empty()) parts = count_sprites_text(plan.placed.size()) + " placed and pinned";
    if (plan.recolored > 0) {
        if (!parts.empty()) parts += ", ";
        parts += core::count_with_noun(plan.recolored, "pixel") + " recolored";
    }
    if (parts.empty()) parts = "Nothing changed";
    const std::string left =
        plan.left == 0 ? std::string()
                       : fmt::format(" {} still can't show as painted: recoloring can't fix them.",
                                     core::count_with_noun(plan.left, "cell"));
    const std::string set = plan.note ? " " + *plan.note : std::string();
    return fmt::format("Resolved {} that clashed: {} (Undo brings it back).{}{}", core::count_with_noun(plan.cells, "cell"),
                       parts, left, set);
}

}  // namespace

CommandReply handle_resolve_preview(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<ResolveArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    auto doc = app.lock_document();
    auto plan = core::plan_clash_resolution(*doc, resolve_services(), read->sprites);
    if (!plan) return CommandReply::fail(plan.error().display());
    json::Value placed = json::Value::array();
    for (const auto& pin : plan->placed)
        placed.push_back({{"kind", pin.kind == core::PinKind::mc ? "mc" : "hires"},
                          {"own", pin.own ? json::Value(*pin.own) : json::Value(nullptr)},
                          {"x", pin.x},
                          {"y", pin.y}});
    // A report that isn't an object yields end() without a lookup. No object, no `sprites` key and
    // a `sprites` that isn't an array therefore all end as an empty array in the reply.
    const auto listed = plan->report.is_object() ? plan->report.find("sprites") : plan->report.end();
    json::Value reply = {{"cells", plan->cells},
                         {"left", plan->left},
                         {"placed", std::move(placed)},
                         {"recolored", plan->recolored},
                         {"set", optional_text(plan->note)},
                         {"sprites", listed != plan->report.end() && listed->is_array() ? *listed : json::Value::array()}};
    return CommandReply::success(std::move(reply), std::move(plan->shown.data));
}

CommandReply handle_resolve(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<ResolveArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    std::string note;
    {
        // The block gives up the lock before state_reply_with is called with the app; `note` is
        // declared outside so that it outlives the plan.
        auto doc = app.lock_document();
        const auto plan = core::resolve_clashes(*doc, resolve_services(), "Resolve clashes", read->sprites);
        if (!plan) return CommandReply::fail(plan.error().display());
        note = resolve_note(*plan);
    }
    return state_reply_with(app, {{"note", note}});
}

}  // namespace kelvorin::api

// The render reply's report of a bitmap-with-sprites picture and its sprite use.
#include "core/koalaspr/picture.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace kelvorin::core {
namespace {

// A frame's cycles: 312 lines of 63 on PAL, 263 of 65 on NTSC.
constexpr double PAL_FRAME = 19656, NTSC_FRAME = 17095;

json::Value optional_color(OptionalColor c) { return c ? json::Value(*c) : json::Value(nullptr); }

// A pin index beyond the stored ids falls back to its position counted from 1, so index 2 with no
// ids gives 3.
std::uint32_t pin_id_of(const KoalasprPicture& picture, std::size_t pin) {
    return pin < picture.pin_ids.size() ? picture.pin_ids[pin] : static_cast<std::uint32_t>(pin + 1);
}

}  // namespace

// Counts the sprites by kind, puts the counts into sentences and hands them to count_sprite_use
// with one 21-line span per sprite, in canvas lines.
SpriteUse build_koalaspr_sprite_use(const KoalasprPicture& picture) {
    // Several placed sprites can share a hardware sprite, so the distinct numbers are counted: an
    // assignment of 0, 1, 0 gives 2.
    const std::set<std::uint8_t> slots(picture.plan.hardware.begin(), picture.plan.hardware.end());
    // With no assignment in the plan, the count is the number of sprites, held to the chip's 8.
    const std::uint64_t hardware = picture.plan.hardware.empty() ? std::min<std::size_t>(picture.sprites.size(), 8)
                                                                 : slots.size();
    const std::string_view base = picture.hires ? "the hires bitmap" : "the Koala";
    const auto hires = static_cast<std::size_t>(std::ranges::count(picture.sprites, false, &PlacedSprite::multicolor));
    const std::size_t mc = picture.sprites.size() - hires;
    // Pins are counted across both kinds, so this number overlaps the two before it and the three
    // don't add up to the sprite total.
    const auto pinned = static_cast<std::size_t>(std::ranges::count_if(picture.sprites, &PlacedSprite::pinned));
    std::vector<std::string> roles;
    if (hires > 0) roles.push_back(fmt::format("{} hires (a color of its own each), over {}", hires, base));
    if (mc > 0) roles.push_back(fmt::format("{} multicolor (its own color and the shared $D025, $D026), over {}", mc, base));
    if (pinned > 0) roles.push_back(fmt::format("{} placed by pins", pinned));
    if (!picture.plan.timed) roles.push_back(fmt::format("can't be timed: {}", picture.plan.message));
    std::vector<SpriteSpan> spans;
    for (const PlacedSprite& s : picture.sprites) spans.push_back({s.y, SPRITE_H});
    return count_sprite_use(hardware, spans, picture.geometry.h, std::move(roles));
}

// A plan that couldn't be timed is described too: `timed` and `why` carry the outcome, and a
// sprite without an entry in plan.hardware gets a null slot.
json::Value describe_koalaspr_picture(const KoalasprPicture& picture, std::span<const std::uint8_t> unshown) {
    const CanvasGeometry& g = picture.geometry;
    const RasterPlan& plan = picture.plan;
    json::Value sprites = json::Value::array();
    std::size_t hires = 0;
    for (std::size_t i = 0; i < picture.sprites.size(); ++i) {
        const PlacedSprite& s = picture.sprites[i];
        hires += s.multicolor ? 0 : 1;
        sprites.push_back({{"kind", s.multicolor ? "mc" : "hires"},
                           {"own", s.own},
                           {"pin", s.pin ? json::Value(*s.pin) : json::Value(nullptr)},
                           {"pin_id", s.pin ? json::Value(pin_id_of(picture, *s.pin)) : json::Value(nullptr)},
                           {"slot", i < plan.hardware.size() ? json::Value(plan.hardware[i]) : json::Value(nullptr)},
                           {"x", s.x},
                           {"y", s.y}});
    }
    json::Value dropped = json::Value::array();
    for (const PinFailure& f : picture.dropped) dropped.push_back({f.pin, pin_id_of(picture, f.pin), f.message});
    // Multiplying by 1000 before the rounding and dividing by 10 after it leaves one decimal: 1966
    // cycles on PAL give 100.02, then 100, then 10.0 percent.
    const double pct = std::round(static_cast<double>(plan.cycles) * 1000.0 / (g.ntsc ? NTSC_FRAME : PAL_FRAME)) / 10.0;
    const std::size_t n = picture.sprites.size();
    json::Value out = json::Value::object();
    out["base"] = picture.hires ? "hires" : "koala";
    out["bg"] = optional_color(picture.bg);
    // Eight sprites over a Koala give 9003 + 560 + 1001 = 10564; over a hires bitmap the last term
    // falls away.
    out["bytes"] = 9003 + 70 * n + (picture.hires ? 0 : 1001);
    // The second number is exclusive: a bitmap_x of 32 gives 32 and 352, the last bitmap column
    // being 351. `window` does the same for lines.
    out["columns"] = {g.bitmap_x, g.bitmap_x + 320};
    out["cycles"] = plan.cycles;
    out["dropped"] = std::move(dropped);
    out["frame_use"] = picture.frame_use ? picture.frame_use->to_json() : json::Value(nullptr);
    out["handlers"] = plan.handlers.size();
    out["hires"] = hires;
    out["mc"] = n - hires;
    out["most"] = plan.most;
    out["raster_pct"] = std::isfinite(pct) ? json::Value(pct) : json::Value(nullptr);
    out["reserve"] = optional_color(picture.reserve);
    out["shared"] = {picture.shared[0], picture.shared[1]};
    out["sprite_use"] = build_koalaspr_sprite_use(picture).to_json();
    // Moved from here, so the array must be complete by now; the sprite use above reads the
    // picture, not this array.
    out["sprites"] = std::move(sprites);
    out["timed"] = plan.timed;
    out["unshown"] = static_cast<std::size_t>(std::ranges::count_if(unshown, [](std::uint8_t u) { return u != 0; }));
    // Stays null on a 200-line canvas, even when its geometry says NTSC.
    out["video"] = g.bordered() ? json::Value(g.ntsc ? "ntsc" : "pal") : json::Value(nullptr);
    out["why"] = plan.message;
    out["window"] = {g.bitmap_y, g.bitmap_y + 200};
    return out;
}

}  // namespace kelvorin::core

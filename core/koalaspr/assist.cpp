/*
 * Proposes sprites for a picture and, in a separate call, turns such a list into pins in a copy of
 * the settings. `assist_place_sprites` goes from pixel weights to shared colours to gain maps,
 * gives these to the greedy placement together with the existing pins, and then centres what is
 * new. The order is fixed, because the gains of a multicolour sprite depend on the shared colours,
 * which in turn may depend on the weights. Its shared colours and `chose` flags are what
 * `add_sprite_pins` needs to keep multicolour pins in their colours.
 */
#include "core/koalaspr/assist.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/color/palette.hpp"
#include "core/error.hpp"
#include "core/koalaspr/checks.hpp"
#include "core/koalaspr/place.hpp"
#include "core/koalaspr/plan.hpp"
#include "core/parallel.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kelvorin::core {
namespace {

// An index above 15 counts as no colour, which keeps later shifts and comparisons within the
// sixteen colours.
OptionalColor valid_color(OptionalColor c) { return c && *c < 16 ? c : std::nullopt; }

// An unset colour matches nothing, so it excludes nothing and earns no bonus.
bool is(OptionalColor c, std::uint8_t k) { return c && *c == k; }

// What a pixel of the area weighs: in cover mode 1 inside the area; in needs mode 0 where it shows
// as painted, else the more the further what shows is from what was painted.
std::vector<float> pixel_weights(const KoalasprPicture& picture, const IndexImage& pixels, const SpriteLayers& layers,
                                 const AssistArea& area) {
    std::vector<float> out(pixels.data.size());
    // Each index belongs to one range, so the ranges write to `out` without sharing an element.
    parallel_for_ranges(out.size(), 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const bool inside = !area.mask || (*area.mask)[i] != 0;
            if (!area.needs) {
                out[i] = inside ? 1.0f : 0.0f;
                continue;
            }
            // Skipped pixels keep the 0 that the vector was filled with.
            if (!inside || layers.unshown[i] == 0) continue;
            const float d = std::sqrt(squared_distance(picture.palette.at(pixels.data[i]),
                                                       picture.palette.at(layers.shown.data[i])));
            // A pixel that doesn't show weighs at least 1, however close the two colours are; a
            // squared distance of 2500 gives d = 50 and a weight of 1.5.
            out[i] = 1.0f + d / 100.0f;
        }
    });
    return out;
}

// $D025 and $D026: the picture's once it shows a multicolour sprite (or only hires ones may come),
// else the settings' where they fix them and otherwise the colours that weigh most in the area,
// never the background, the own colour or the preferred one.
SharedColors choose_shared_colors(const KoalasprPicture& picture, const IndexImage& pixels,
                                  std::span<const float> weights, const AssistRequest& request, OptionalColor own,
                                  OptionalColor prefer) {
    const bool has_multicolor = std::ranges::any_of(picture.sprites, &PlacedSprite::multicolor);
    // Existing multicolour sprites are drawn with the picture's pair, so it is returned as it is,
    // without a look at the request's `d025` and `d026`.
    if (has_multicolor || request.kind == PinKind::hires) return picture.shared;
    const std::uint8_t background = picture.bg.value_or(0);
    const auto excluded = [&](std::uint8_t c) { return c == background || is(own, c) || is(prefer, c); };

    std::array<double, 16> weight{};
    // `at` throws for a pixel value above 15 instead of writing past the array.
    for (std::size_t i = 0; i < weights.size(); ++i) weight.at(pixels.data[i]) += weights[i];
    std::vector<std::uint8_t> candidates;
    for (std::uint8_t c = 0; c < 16; ++c)
        if (weight[c] > 0) candidates.push_back(c);
    // The stable sort leaves equal weights in ascending colour order, so the same input gives the
    // same choice.
    std::ranges::stable_sort(candidates, std::greater<>{}, [&](std::uint8_t c) { return weight[c]; });
    // Fallbacks for when the area has too few colours: first the picture's pair, then all sixteen.
    // Duplicates do no harm, as the first match is taken.
    candidates.push_back(picture.shared[0]);
    candidates.push_back(picture.shared[1]);
    for (std::uint8_t c = 0; c < 16; ++c) candidates.push_back(c);

    const auto first = [&](auto&& fits) {
        const auto found = std::ranges::find_if(candidates, fits);
        // At most four colours are ruled out for a slot: the background, the own, the preferred
        // and the other slot's colour. With all sixteen in the list, one is left.
        ensure(found != candidates.end(), "the place-sprites assistant: no shared colour left");
        return *found;
    };
    const OptionalColor d025 = valid_color(request.d025), d026 = valid_color(request.d026);
    // Colours fixed by the request are taken without the exclusions. A chosen one also avoids the
    // other slot: with background 0 and colours 6 and 14 weighing most, the pair is 6 and 14, but
    // with `d026` fixed to 6 the first slot takes 14.
    const std::uint8_t a = d025 ? *d025 : first([&](std::uint8_t c) { return !excluded(c) && !is(d026, c); });
    const std::uint8_t b = d026 ? *d026 : first([&](std::uint8_t c) { return !excluded(c) && c != a; });
    return {a, b};
}

// What a sprite of each kind and own colour gains over each wide pixel.
SpriteGainMaps assistant_gains(const IndexImage& pixels, std::span<const float> weights, bool needs,
                               std::uint8_t background, SharedColors shared, OptionalColor prefer) {
    const std::size_t w = pixels.w, wide_w = w / 2;
    // Sixteen gains, one per own colour, lie together for each wide pixel, which is two canvas
    // pixels across; the maps start at 0.
    SpriteGainMaps gains{std::vector<float>(16 * wide_w * pixels.h), std::vector<float>(16 * wide_w * pixels.h)};
    const auto sprite_color = [&](std::uint8_t c, std::size_t k) { return c == k || c == shared[0] || c == shared[1]; };
    parallel_for(pixels.h, [&](std::size_t v) {
        for (std::size_t u = 0; u < wide_w; ++u) {
            const std::size_t left = v * w + 2 * u;
            const float wl = weights[left], wr = weights[left + 1];
            if (wl == 0 && wr == 0) continue;
            const std::uint8_t cl = pixels.data[left], cr = pixels.data[left + 1];
            float* hires = gains.hires.data() + 16 * (v * wide_w + u);
            float* multicolor = gains.multicolor.data() + 16 * (v * wide_w + u);
            for (std::size_t k = 0; k < 16; ++k) {
                if (needs) {
                    // In needs mode only a pixel shown in its painted colour counts. A multicolour
                    // dot is two pixels wide, so both must have the same colour: with weights of
                    // 1, colours 2 and 5 side by side give hires 1 for own colour 2 and
                    // multicolour 0, while 2 and 2 give both kinds 2.
                    hires[k] = (cl == k ? wl : 0.0f) + (cr == k ? wr : 0.0f);
                    multicolor[k] = cl == cr && sprite_color(cl, k) ? wl + wr : 0.0f;
                } else {
                    // In cover mode the covered area counts and a matching colour adds only 5 %:
                    // two pixels of weight 1 give 2.0, or 2.1 when both match. Background pixels
                    // earn no such extra.
                    hires[k] = wl + wr + 0.05f * ((cl == k && cl != background ? wl : 0.0f) +
                                                  (cr == k && cr != background ? wr : 0.0f));
                    multicolor[k] = wl + wr + 0.05f * ((cl != background && sprite_color(cl, k) ? wl : 0.0f) +
                                                       (cr != background && sprite_color(cr, k) ? wr : 0.0f));
                }
                // A bonus of 0.1 % of the weight, enough to decide between own colours that
                // otherwise gain the same.
                if (is(prefer, static_cast<std::uint8_t>(k))) {
                    hires[k] += 0.001f * (wl + wr);
                    multicolor[k] += 0.001f * (wl + wr);
                }
            }
        }
    });
    return gains;
}

// Whether `list` with every sprite where it is keeps each badline of the bitmap window within what
// the side border's kernel has time for.
bool badlines_within_limit(std::span<const PlacedSprite> list, const CanvasGeometry& canvas) {
    const std::size_t limit = canvas.ntsc ? 3 : 2;
    for (std::int64_t i = 0; i < 25; ++i) {
        // Badlines come every eighth line, one for each of the 25 character rows.
        const std::int64_t line = static_cast<std::int64_t>(canvas.bitmap_y) + 8 * i;
        const auto covering = std::ranges::count_if(
            list, [&](const PlacedSprite& s) { return s.y <= line && line <= std::int64_t{s.y} + SPRITE_H - 1; });
        if (static_cast<std::size_t>(covering) > limit) return false;
    }
    return true;
}

// Moves each new sprite, where nothing stands in the way, so that the pixels it is there for sit in
// the middle of its box.
void centre_new_sprites(std::vector<PlacedSprite>& list, const KoalasprPicture& picture, const IndexImage& pixels,
                        std::span<const float> weights, bool needs, SharedColors shared) {
    const CanvasGeometry& canvas = picture.geometry;
    const auto W = static_cast<std::int64_t>(canvas.w), H = static_cast<std::int64_t>(canvas.h);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A copy, because accepting a move replaces the whole list. Later sprites are then tested
        // against the moved positions.
        const PlacedSprite s = list[i];
        if (s.pinned()) continue;
        // In needs mode the centring looks only at pixels in a colour this sprite can show; in
        // cover mode every weighted pixel counts.
        const auto counts = [&](std::uint8_t c) {
            if (!needs) return true;
            return c == s.own || (s.multicolor && (c == shared[0] || c == shared[1]));
        };
        // The bounds start inside out, so `maxx` still at -1 afterwards means that no pixel
        // counted.
        std::int64_t minx = W, maxx = -1, miny = H, maxy = -1;
        for (std::int64_t y = s.y; y < std::int64_t{s.y} + SPRITE_H; ++y)
            for (std::int64_t x = s.x; x < std::int64_t{s.x} + SPRITE_W; ++x) {
                const auto at = static_cast<std::size_t>(y * W + x);
                if (weights[at] <= 0 || !counts(pixels.data[at])) continue;
                minx = std::min(minx, x);
                maxx = std::max(maxx, x);
                miny = std::min(miny, y);
                maxy = std::max(maxy, y);
            }
        if (maxx < 0) continue;

        // The positions from which the box still holds all counted pixels and stays on the canvas.
        // x must be even, so the lower limit is rounded up and the upper one down.
        const std::int64_t x_from = (std::max<std::int64_t>(0, maxx - (SPRITE_W - 1)) + 1) / 2 * 2;
        const std::int64_t x_to = std::min(minx, W - SPRITE_W) / 2 * 2;
        const std::int64_t y_from = std::max<std::int64_t>(0, maxy - (SPRITE_H - 1));
        const std::int64_t y_to = std::min(miny, H - SPRITE_H);
        if (x_from > x_to || y_from > y_to) continue;
        // For counted pixels from x = 100 to 110 and a box 24 wide, the limits are 88 and 100, and
        // (210 - 23) / 2 = 93 is rounded down to the even 92. The clamp keeps x even, since both
        // limits are.
        const auto x = static_cast<std::int32_t>(std::clamp((minx + maxx - (SPRITE_W - 1)) / 2 / 2 * 2, x_from, x_to));
        const auto y = static_cast<std::int32_t>(std::clamp((miny + maxy - (SPRITE_H - 1)) / 2, y_from, y_to));
        if (x == s.x && y == s.y) continue;

        bool crowded = false;
        for (std::size_t j = 0; j < list.size() && !crowded; ++j)
            crowded = j != i && sprite_boxes_meet(list[j].x, list[j].y, x, y);
        // A box that meets another sprite, pinned or new, or a zone that objects leaves the sprite
        // where it was placed.
        if (crowded || check_sprite_zones(picture.zones, picture.zone_dma, x, y)) continue;
        // The move is tried on a copy, so a list that fails the badline or multiplex check is
        // dropped and the current one stays.
        std::vector<PlacedSprite> moved = list;
        moved[i].x = x;
        moved[i].y = y;
        if (canvas.side_borders() && !badlines_within_limit(moved, canvas)) continue;
        if (plan_sprite_multiplex(moved, canvas).timed) list = std::move(moved);
    }
}

// The picture's pins as the placement takes them: where they are, with their kind and own colour.
std::vector<Pin> pins_of(const KoalasprPicture& picture) {
    // The last field numbers the pins from 1 in the picture's order.
    std::vector<Pin> pins;
    for (const PlacedSprite& s : picture.sprites)
        if (s.pinned())
            pins.push_back({s.x, s.y, s.multicolor ? PinKind::mc : PinKind::hires, s.own,
                            static_cast<std::uint32_t>(pins.size() + 1)});
    return pins;
}

SpriteKinds kinds_of(PinKind kind) {
    if (kind == PinKind::hires) return SpriteKinds::hires;
    if (kind == PinKind::mc) return SpriteKinds::mc;
    // Any kind other than hires or mc leaves both open to the placement.
    return SpriteKinds::both;
}

}  // namespace

AssistResult assist_place_sprites(const KoalasprPicture& picture, const IndexImage& pixels, const AssistArea& area,
                                  const AssistRequest& request) {
    const CanvasGeometry& canvas = picture.geometry;
    const std::size_t n = canvas.w * canvas.h;
    // Returned when there is nothing to do, and also the starting point of the real result, which
    // therefore keeps the picture's colours unless a new sprite is multicolour.
    const AssistResult nothing{{}, picture.shared, {false, false}};
    // These sizes are checked first because the steps below use one index for pixels, mask,
    // weights and layers.
    if (pixels.w != canvas.w || pixels.h != canvas.h || pixels.data.size() != n || request.most == 0 ||
        (area.mask && area.mask->size() != n))
        return nothing;
    const OptionalColor own = valid_color(request.own), prefer = valid_color(request.prefer);

    const SpriteLayers layers = split_koalaspr_layers(picture, pixels);
    const std::vector<float> weights = pixel_weights(picture, pixels, layers, area);
    const SharedColors shared = choose_shared_colors(picture, pixels, weights, request, own, prefer);
    const std::uint8_t background = picture.bg.value_or(0);
    const SpriteGainMaps gains = assistant_gains(pixels, weights, area.needs, background, shared, prefer);

    SpriteOptions options;
    options.pins = pins_of(picture);
    options.zones = picture.zones;
    options.zone_dma = picture.zone_dma;
    // The comparison comes before the subtraction, which would wrap around for an unsigned count.
    // With a limit of 64, 60 pins leave room for 4, so a request for 10 is cut to 4.
    const std::size_t room = options.pins.size() > MAX_PLACED_SPRITES ? 0 : MAX_PLACED_SPRITES - options.pins.size();
    options.auto_ = std::min(request.most, room);
    options.blend = 0;
    options.kinds = kinds_of(request.kind);
    // A requested own colour leaves one bit, such as 1 << 5 for colour 5. Without one, cover mode
    // drops the background, while needs mode keeps it, since painted background pixels may be the
    // ones that don't show.
    ColorMask allowed = ALL_COLORS;
    if (own)
        allowed = static_cast<ColorMask>(1u << *own);
    else if (!area.needs)
        allowed = static_cast<ColorMask>(ALL_COLORS & ~(1u << background));

    std::vector<PlacedSprite> list =
        place_sprites_greedy(options, canvas, gains, allowed, shared[0], shared[1],
                             area.needs ? NEEDS_MIN_GAIN : COVER_MIN_GAIN, true)
            .sprites;
    // The list still holds the pins here, because the centring has to avoid them and count them in
    // the timing; they are left out of the result below.
    centre_new_sprites(list, picture, pixels, weights, area.needs, shared);

    AssistResult out = nothing;
    for (const PlacedSprite& s : list)
        if (!s.pinned()) out.sprites.push_back(s);
    if (std::ranges::any_of(out.sprites, &PlacedSprite::multicolor)) {
        out.shared = shared;
        // The flags follow the request alone, so they are also set when the pair was the picture's
        // own.
        out.chose = {!valid_color(request.d025), !valid_color(request.d026)};
    }
    return out;
}

PinAddition add_sprite_pins(const Settings& settings, std::span<const PlacedSprite> sprites, SharedColors shared,
                            std::array<bool, 2> chose) {
    PinAddition out{settings, {}, std::nullopt};
    KoalaSprites& ks = out.settings.ks;
    const CanvasGeometry area = describe_format(settings.format).family == FormatFamily::bitmap_sprites
                                    ? canvas_geometry(settings.format)
                                    : CanvasGeometry{};
    const auto place = [&](std::int64_t x, std::int64_t y) {
        return clamp_sprite_position(x, y, static_cast<std::int64_t>(area.w) - SPRITE_W,
                                     static_cast<std::int64_t>(area.h) - SPRITE_H);
    };
    std::vector<std::array<std::int32_t, 2>> taken;
    // Pins are compared where the clamping puts them, the same way as the new sprites.
    for (const Pin& pin : ks.pins) taken.push_back(place(pin.x, pin.y));
    const std::size_t room = ks.pins.size() > MAX_PLACED_SPRITES ? 0 : MAX_PLACED_SPRITES - ks.pins.size();

    for (const PlacedSprite& s : sprites) {
        if (out.added.size() >= room) break;
        if (s.own >= 16) continue;
        const auto [x, y] = place(s.x, s.y);
        const bool near = std::ranges::any_of(taken, [&](const auto& p) { return sprite_boxes_meet(p[0], p[1], x, y); });
        if (near) continue;
        // An accepted sprite blocks the later ones too, so of two sprites in the list that meet,
        // the earlier wins.
        taken.push_back({x, y});
        PlacedSprite added = s;
        added.x = x;
        added.y = y;
        out.added.push_back(added);
        ks.pins.push_back({x, y, s.multicolor ? PinKind::mc : PinKind::hires, s.own, 0});
    }

    if (!std::ranges::any_of(out.added, &PlacedSprite::multicolor)) return out;
    std::vector<std::string> pieces;
    // These point into the copied settings, so the caller's settings stay unchanged.
    OptionalColor* slots[2] = {&ks.d025, &ks.d026};
    for (std::size_t slot = 0; slot < 2; ++slot) {
        // A colour the settings already fix is kept, even when `chose` marks its slot.
        if (!chose[slot] || slots[slot]->has_value()) continue;
        // The mask keeps the index within the sixteen colour names: 22 becomes 6.
        const auto color = static_cast<std::uint8_t>(shared[slot] & 15);
        *slots[slot] = color;
        pieces.push_back(fmt::format("Sprite color {} to {}", slot + 1, C64_COLOR_NAMES[color]));
    }
    if (!pieces.empty())
        out.note = fmt::format("Set {} (Automatic before), so the multicolor pins keep their colors.",
                               fmt::join(pieces, " and "));
    return out;
}

}  // namespace kelvorin::core

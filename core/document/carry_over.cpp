/*
 * Works out which old pixels each new pixel takes when a settings change alters the canvas,
 * applies that to pixel layers, and clips zones and words the note for the user. layer_scale_map
 * picks the mapping and returns separate column and row ranges, in which an empty range means that
 * no old pixel lies there. resample_layer then reads a layer through those ranges, and
 * rescale_edit_layer chains the two for an edit layer. The zone clipping uses no map, only an
 * offset and the two canvas sizes. The describing functions turn the counts of a finished report
 * into text and change nothing.
 */
#include "core/document/carry_over.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/frame/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace kelvorin::core {
namespace {

bool is_full_width(Format f) { return opens_side_borders(describe_format(f).screen); }

std::string plural(std::size_t n) { return n == 1 ? "" : "s"; }

std::string pixels_phrase(std::size_t n, std::string_view word) {
    return fmt::format("{} {}pixel{}", format_thousands(n), word, plural(n));
}

// Zone coordinates are added in 64 bits and brought back here, so 3,000,000,000 becomes
// 2,147,483,647 instead of wrapping to a negative number.
std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// floor(a / b) for b > 0, toward minus infinity.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    // Integer division drops the fraction toward zero, so a quotient of unlike signs with a
    // remainder is one too high: -3 / 2 gives -1 and is lowered to -2.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A range of one old pixel, or an empty one when `at` lies outside [0, limit).
PixelRange single(std::int64_t at, std::size_t limit) {
    if (at < 0 || static_cast<std::uint64_t>(at) >= limit) return {};
    return {static_cast<std::size_t>(at), static_cast<std::size_t>(at) + 1};
}

// Old pixels [start, end) of new pixel x when new pixel x of `new_n` spans r_new and old pixels of
// `old_n` span r_old, both in source pixels.
PixelRange scaled_range(std::size_t x, std::size_t new_n, std::size_t old_n, double new0, double new1, double old0,
                        double old1) {
    const double nn = static_cast<double>(new_n), on = static_cast<double>(old_n);
    // a and b are the two edges of new pixel x, taken to source coordinates by the new span and
    // from there to old pixels by the old span. With equal spans, 160 new and 320 old columns, x =
    // 5 gives a = 10 and b = 12, so the range is [10, 12).
    const double a = ((static_cast<double>(x) * (new1 - new0) / nn + new0 - old0) / (old1 - old0)) * on;
    const double b = ((static_cast<double>(x + 1) * (new1 - new0) / nn + new0 - old0) / (old1 - old0)) * on;
    // The 1e-9 keeps rounding noise from pulling in a neighbour: a left edge computed as
    // 9.9999999999 counts as 10, and a right edge of 12.0000000001 as 12.
    double start = std::floor(a + 1e-9);
    double end = std::ceil(b - 1e-9);
    if (!(end >= start + 1)) end = start + 1;
    const auto limit = [on](double v) {
        // Infinite, NaN and negative bounds become 0 and large ones stop at old_n, so a pixel
        // wholly outside the old span gets start equal to end, an empty range. An old span of zero
        // width ends the same way.
        if (!std::isfinite(v) || v < 0) return std::size_t{0};
        return static_cast<std::size_t>(std::min(v, on));
    };
    return {limit(start), limit(end)};
}

// Lines both canvases up at their first pixel and measures in units of which a new pixel covers
// new_p and an old one old_p. The end rounds up: for i = 5, new_p 1 and old_p 2 give [2, 3), while
// 2 and 1 give [10, 12). Pixels past old_n get an empty range.
std::vector<PixelRange> shape_ranges(std::size_t new_n, std::size_t new_p, std::size_t old_p, std::size_t old_n) {
    std::vector<PixelRange> out(new_n);
    for (std::size_t i = 0; i < new_n; ++i) {
        const std::size_t start = i * new_p / old_p;
        const std::size_t end = std::max(((i + 1) * new_p + old_p - 1) / old_p, start + 1);
        out[i] = {std::min(start, old_n), std::min(end, old_n)};
    }
    return out;
}

}  // namespace

LayerMap layer_scale_map(const Settings& old_s, const Settings& new_s, std::optional<SourceSize> source,
                         const ScreenPlacer& place) {
    const PixelShape op = describe_format(old_s.format).px, np = describe_format(new_s.format).px;
    const std::size_t old_w = old_s.w, old_h = old_s.h, new_w = new_s.w, new_h = new_s.h;
    // Sizes are compared as pixels times pixel shape, so 160 columns of width 2 equal 320 of width
    // 1 and don't count as a difference.
    const bool screen_differs = old_w * op.w != new_w * np.w || old_h * op.h != new_h * np.h;

    const ScreenDescriptor& og = describe_format(old_s.format).screen;
    const ScreenDescriptor& ng = describe_format(new_s.format).screen;
    bool shift = false;
    if (og != ng) {
        const bool same_width = old_w * op.w == new_w * np.w;
        // carries_edits_by_border_shift is asked only when pixels are one line high on both sides
        // and either the widths agree or one of the formats is full width.
        const bool ask = ((same_width || is_full_width(old_s.format)) && op.h == 1 && np.h == 1) ||
                         (np.h == 1 && is_full_width(new_s.format) && op.h == 1);
        shift = ask && carries_edits_by_border_shift(old_s, new_s);
    }

    LayerMap map;
    const bool same_orientation = old_s.frame.rotate == new_s.frame.rotate && old_s.frame.flip_h == new_s.frame.flip_h &&
                                  old_s.frame.flip_v == new_s.frame.flip_v;
    // Scaling is tried first, so the shift has to be settled before it. scaled_range pairs columns
    // with columns and rows with rows in rising order, which can't express a turn or a mirror; a
    // changed orientation therefore falls through to the mappings below.
    if (source && screen_differs && !shift && same_orientation) {
        const CropRect ro = crop_rect_for_format(source->w, source->h, old_w, old_h, old_s.format, old_s.frame);
        const CropRect rn = crop_rect_for_format(source->w, source->h, new_w, new_h, new_s.format, new_s.frame);
        map.columns.resize(new_w);
        for (std::size_t x = 0; x < new_w; ++x)
            map.columns[x] = scaled_range(x, new_w, old_w, rn.x0, rn.x1, ro.x0, ro.x1);
        map.rows.resize(new_h);
        for (std::size_t y = 0; y < new_h; ++y) map.rows[y] = scaled_range(y, new_h, old_h, rn.y0, rn.y1, ro.y0, ro.y1);
        map.scaled = true;
        return map;
    }

    // The packed full screens place their pixels on the screen as their viewer shows them.
    const bool full_screen = describe_format(old_s.format).packed || describe_format(new_s.format).packed;
    if (op.h == 1 && np.h == 1 && full_screen && place) {
        const ScreenPosition o = place(old_s.format, old_w, old_h), n = place(new_s.format, new_w, new_h);
        map.rows.resize(new_h);
        for (std::size_t i = 0; i < new_h; ++i)
            map.rows[i] = single(static_cast<std::int64_t>(i) + (n.top - o.top), old_h);
        map.columns.resize(new_w);
        // New column i lies at n.left + i * np.w on the screen; taking off o.left and dividing by
        // op.w gives the old column. Rounding down matters left of the old picture: a distance of
        // -1 with op.w 2 gives -1 and an empty range, where truncation would give column 0.
        for (std::size_t i = 0; i < new_w; ++i)
            map.columns[i] = single(floor_div(n.left - o.left + static_cast<std::int64_t>(i * np.w),
                                              static_cast<std::int64_t>(op.w)),
                                    old_w);
        return map;
    }

    map.columns = shape_ranges(new_w, np.w, op.w, old_w);
    map.rows = shape_ranges(new_h, np.h, op.h, old_h);
    // Overrides the rows of the shape map: with og.y 0 and ng.y 8, new row 8 takes old row 0 and
    // rows 0 to 7 are empty. The columns keep the shape map when the x offsets agree.
    if (shift) {
        const std::int64_t dy = static_cast<std::int64_t>(og.y) - static_cast<std::int64_t>(ng.y);
        for (std::size_t k = 0; k < new_h; ++k) map.rows[k] = single(static_cast<std::int64_t>(k) + dy, old_h);
        if (og.x != ng.x) {
            // The offset difference is divided with truncation, as the hires pixels of both sides count.
            const std::int64_t dx =
                (static_cast<std::int64_t>(og.x) - static_cast<std::int64_t>(ng.x)) / static_cast<std::int64_t>(op.w);
            for (std::size_t i = 0; i < new_w; ++i)
                map.columns[i] = single(static_cast<std::int64_t>(i * np.w / op.w) + dx, old_w);
        }
    }
    return map;
}

std::vector<std::uint8_t> resample_layer(const LayerMap& map, std::span<const std::uint8_t> layer, std::size_t old_w,
                                         std::size_t new_w, std::size_t new_h, std::uint8_t fill) {
    ensure(map.columns.size() >= new_w && map.rows.size() >= new_h, "resample_layer: map smaller than the canvas");
    std::vector<std::uint8_t> out(new_w * new_h, fill);
    for (std::size_t y = 0; y < new_h; ++y) {
        if (map.rows[y].empty()) continue;
        for (std::size_t x = 0; x < new_w; ++x) {
            if (map.columns[x].empty()) continue;
            const std::size_t from = map.rows[y].start * old_w + map.columns[x].start;
            // The column test keeps a start past the row's end from reading the next row, and the
            // size test stops reads past the layer. Pixels that fail either keep `fill`.
            if (map.columns[x].start < old_w && from < layer.size()) out[y * new_w + x] = layer[from];
        }
    }
    return out;
}

// With neither a source nor a placer passed on, the map is the shape map, with the border shift if
// one applies, and never a scaled one.
EditLayer rescale_edit_layer(const EditLayer& picture, const Settings& old_s, const Settings& new_s) {
    if (!picture.any_edited()) return EditLayer(new_s.w, new_s.h);
    const LayerMap map = layer_scale_map(old_s, new_s, std::nullopt);
    return EditLayer(resample_layer(map, picture.data, picture.w, new_s.w, new_s.h, EDIT_UNSET), new_s.w, new_s.h);
}

bool clip_zone_to_canvas(Zone& zone, std::int32_t dx, std::int32_t dy, std::int32_t old_w, std::int32_t old_h,
                         std::int32_t new_w, std::int32_t new_h, std::size_t& cut) {
    std::int32_t x = saturate(std::int64_t{zone.x} + dx), y = saturate(std::int64_t{zone.y} + dy);
    std::int32_t right = saturate(std::int64_t{x} + std::max(zone.w, 0));
    std::int32_t bottom = saturate(std::int64_t{y} + std::max(zone.h, 0));
    // A zone that spans the old width spans the new one too, whatever dx is, and only then do its
    // top and bottom stick to canvas edges they reached. Going from 320 to 384 columns, x = 0 and
    // w = 320 become x = 0 and w = 384, and the widening doesn't count as a cut.
    if (zone.x < 1 && std::int64_t{zone.x} + zone.w >= old_w) {
        x = 0;
        right = new_w;
        if (zone.y < 1) y = 0;
        if (std::int64_t{zone.y} + zone.h >= old_h) bottom = new_h;
    }
    bool changed = false;
    const auto clamp = [&changed](std::int32_t& v, std::int32_t hi) {
        const std::int32_t c = std::clamp(v, std::int32_t{0}, std::max(hi, std::int32_t{0}));
        changed = changed || c != v;
        v = c;
    };
    clamp(right, new_w);
    clamp(bottom, new_h);
    clamp(x, new_w);
    clamp(y, new_h);
    const std::int32_t w = right - x, h = bottom - y;
    // Needs the zone's old size, so it comes before the assignment. With no offset, x = 300 and w
    // = 40 moved from 400 columns to 320 end at 320 instead of 340, leave w = 20 and count as cut.
    // A zone that had no area before is not counted.
    if (zone.w > 0 && zone.h > 0 && (changed || w <= 0 || h <= 0)) ++cut;
    zone = {x, y, w, h};
    return w > 0 && h > 0;
}

std::string describe_hand_edited(const CarryOverReport& report, std::size_t count) {
    if (!report.imported_name) return pixels_phrase(count, "hand-edited ");
    return fmt::format("{} of {}", pixels_phrase(count, ""), *report.imported_name);
}

std::optional<std::string> describe_carry_over(const CarryOverReport& r) {
    // The note for a scaled change is built from the edit and sketch counts alone; the pin and
    // zone sentences belong to the unscaled case.
    if (r.scaled) {
        const std::string first =
            r.imported_name ? fmt::format("The pixels of {} were scaled with the picture: {} became {}",
                                          *r.imported_name, pixels_phrase(r.edited_before, ""),
                                          format_thousands(r.edited_after))
                            : fmt::format("Hand edits were scaled with the picture: {} became {}",
                                          pixels_phrase(r.edited_before, "edited "), format_thousands(r.edited_after));
        const std::string cut =
            r.edits_cut != 0 ? fmt::format(" ({} fell outside the new size)", format_thousands(r.edits_cut)) : "";
        const std::string sketch =
            r.sketch_cut != 0 ? fmt::format("; {} fell outside it", pixels_phrase(r.sketch_cut, "sketch ")) : "";
        return fmt::format("{}{}{}. Undo (Ctrl+Z) brings them back as painted.", first, cut, sketch);
    }

    std::string pins, zones;
    if (r.pins_moved != 0)
        pins = fmt::format("{} in a border the picture no longer has: moved to its edge.",
                           r.pins_moved == 1 ? std::string("A sprite pin was")
                                             : fmt::format("{} sprite pins were", format_thousands(r.pins_moved)));
    if (r.zones_cut != 0)
        zones = fmt::format("{} into a border the picture no longer has: cut at its edge.",
                            r.zones_cut == 1
                                ? std::string("A sprite-free zone reached")
                                : fmt::format("{} sprite-free zones reached", format_thousands(r.zones_cut)));
    // When one sentence is empty, plain joining yields the other without a stray space.
    const std::string sprites = !pins.empty() && !zones.empty() ? fmt::format("{} {}", pins, zones) : pins + zones;

    if (r.edits_cut == 0 && r.sketch_cut == 0) {
        if (sprites.empty()) return std::nullopt;
        return sprites;
    }
    std::string lost;
    if (r.edits_cut != 0 && r.sketch_cut != 0)
        lost = fmt::format("{} and {}", describe_hand_edited(r, r.edits_cut), pixels_phrase(r.sketch_cut, "sketch "));
    else if (r.edits_cut != 0)
        lost = describe_hand_edited(r, r.edits_cut);
    else
        lost = pixels_phrase(r.sketch_cut, "sketch ");
    // The pronoun follows the sum of both counts, so one edited pixel and one sketch pixel
    // together give "them".
    return fmt::format("{} fell outside the new size. Undo (Ctrl+Z) brings {} back.{}", lost,
                       r.edits_cut + r.sketch_cut == 1 ? "it" : "them", sprites.empty() ? "" : " " + sprites);
}

}  // namespace kelvorin::core

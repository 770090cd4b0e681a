/*
 * Converts a framed picture to a multicolour sprite sheet and serves its display, report, data and
 * viewer program. convert_sprite_sheet gets one role a pixel, either from solve_sprite_sheet,
 * which also chooses the colours, or from match_sheet_roles, which keeps the settings' colours.
 * The roles are then stored as C64 colours in a SpriteSheetPicture. Its methods take pixels that
 * may have changed since, so each snaps them to the sheet's colours before reading roles from
 * them. The measured frame use is the one state shared between calls, a cache by sheet size behind
 * a mutex.
 */
#include "core/sprites/sheet.hpp"

#include "core/color/tone.hpp"
#include "core/convert/target.hpp"
#include "core/error.hpp"
#include "core/frame/resample.hpp"
#include "core/parallel.hpp"
#include "core/prg/element_viewers.hpp"
#include "core/prg/program.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>

namespace kelvorin::core {
namespace {

// One past the last colour, so it can share an array with the colours and serve as the index of
// the 17th vote.
constexpr std::uint8_t TRANSPARENT = 16;

Rgb matte_of(const ConvertContext& context) { return matte_rgb(parse_hex_color(context.settings.frame.matte)); }

// The comparison is exact, so a single pixel slightly off the matte makes the picture count as
// having content. A source without pixels counts as only matte.
bool only_matte(const ConvertContext& context) {
    const Rgb matte = matte_of(context);
    return std::ranges::all_of(context.source.data, [&](const Rgb& p) { return p == matte; });
}

// Whether an alpha plane holds both see-through and opaque parts.
bool alpha_mixed(const ConvertContext& context) {
    // A plane that is wholly opaque or wholly see-through separates nothing, so it gives false,
    // just as a missing plane does, and the callers then work without a mask.
    if (!context.alpha) return false;
    bool low = false, high = false;
    for (const Rgb& a : context.alpha->data) {
        (a.r < 128 ? low : high) = true;
        if (low && high) return true;
    }
    return false;
}

// The alpha plane framed at w x h with the box filter: 1 where a sample is see-through.
std::vector<std::uint8_t> see_through(const ConvertContext& context, std::size_t w, std::size_t h) {
    // Dereferences the alpha plane, so callers ask alpha_mixed first. The frame is the one used
    // for the colours, which keeps the mask aligned with them. One channel is enough to read, as
    // alpha_image gives all three the same value.
    const RgbImage alpha = resample_region_filtered(*context.alpha, context.frame, w, h, ResampleFilter::box, Rgb{}, false);
    std::vector<std::uint8_t> out(alpha.data.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = alpha.data[i].r < 127.5f;
    return out;
}

// Needs at least one candidate. On equal distances the lower colour number wins whatever the order
// of the list, so the result does not depend on how callers arrange it.
std::uint8_t nearest_of(const Lab& c, std::span<const std::uint8_t> candidates, const LabPalette& palette) {
    std::uint8_t best = candidates.front();
    float best_d = squared_distance(c, palette[best]);
    for (const std::uint8_t k : candidates.subspan(1)) {
        const float d = squared_distance(c, palette[k]);
        if (d < best_d || (d == best_d && k < best)) best = k, best_d = d;
    }
    return best;
}

// Only the plural ending, which is also used for 0.
std::string_view sprite_noun(std::size_t n) { return n == 1 ? "" : "s"; }

}  // namespace

std::optional<std::uint8_t> most_common_color(const std::array<std::uint32_t, 16>& counts,
                                              std::span<const std::optional<std::uint8_t>> leave_out) {
    std::optional<std::uint8_t> best;
    for (std::uint8_t c = 0; c < 16; ++c) {
        // An unset entry in leave_out equals no colour, so callers can pass a choice that came out
        // empty without filtering it.
        if (counts[c] == 0 || std::ranges::find(leave_out, std::optional<std::uint8_t>(c)) != leave_out.end()) continue;
        // The strict comparison keeps the lowest colour number on a tie.
        if (!best || counts[c] > counts[*best]) best = c;
    }
    return best;
}

// Counts the pixels whose colour the plan shows exactly. Within a column, $D025, the second colour
// and the own colour must differ, or pixels would be counted twice; solve_sprite_sheet ensures
// this by leaving out the colours already chosen.
std::uint64_t plan_coverage(std::span<const std::array<std::uint32_t, 16>> columns, std::optional<std::uint8_t> d025,
                            const SheetPlan& plan) {
    std::uint64_t sum = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (d025) sum += columns[c][*d025];
        if (plan.second) sum += columns[c][*plan.second];
        if (c < plan.owns.size() && plan.owns[c]) sum += columns[c][*plan.owns[c]];
    }
    return sum;
}

// Tries the preferred colour first, even one outside the mask, then the lowest free allowed
// colour, then the lowest free colour of all. With 0 preferred but taken, and only 0, 3 and 7
// allowed, it gives 3. The choice is added to taken, so a following call with the same list avoids
// it; the colours in also are avoided but not extended.
std::uint8_t pick_spare_color(ColorMask allowed, std::uint8_t preferred, std::vector<std::uint8_t>& taken,
                              std::span<const std::uint8_t> also) {
    const auto free = [&](std::uint8_t c) {
        return std::ranges::find(taken, c) == taken.end() && std::ranges::find(also, c) == also.end();
    };
    std::optional<std::uint8_t> pick;
    if (free(preferred)) pick = preferred;
    for (std::uint8_t c = 0; c < 16 && !pick; ++c)
        if ((allowed >> c & 1u) && free(c)) pick = c;
    for (std::uint8_t c = 0; c < 16 && !pick; ++c)
        if (free(c)) pick = c;
    const std::uint8_t chosen = pick.value_or(preferred);
    taken.push_back(chosen);
    return chosen;
}

SolvedSheet solve_sprite_sheet(const ConvertContext& context, const SheetRoles& settings) {
    const Settings& eff = context.settings;
    const std::size_t w = eff.w, h = eff.h, sw = 4 * w, sh = 4 * h;
    // An empty mask means all sixteen colours. nearest_of reads its first candidate unchecked, so
    // the list must not end up empty.
    const ColorMask allowed = context.allowed == 0 ? ColorMask{0xFFFF} : context.allowed;
    std::vector<std::uint8_t> allowed_list;
    for (std::uint8_t c = 0; c < 16; ++c)
        if (allowed >> c & 1u) allowed_list.push_back(c);

    // Four by four samples a pixel, each the nearest allowed colour.
    const RgbImage samples = apply_tone(
        resample_region_filtered(context.source, context.frame, sw, sh, ResampleFilter::box, matte_of(context), false),
        eff.tone);
    std::vector<std::uint8_t> sample_colors(samples.data.size());
    parallel_for_ranges(sample_colors.size(), 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            sample_colors[i] = nearest_of(rgb_to_lab(samples.data[i]), allowed_list, context.lab);
    });
    const bool masked = alpha_mixed(context);
    // Stays empty without a mask; the vote tests masked before it indexes this.
    const std::vector<std::uint8_t> clear = masked ? see_through(context, sw, sh) : std::vector<std::uint8_t>();

    // The vote: the commonest of 17 values, the lowest colour on a tie; transparent only with more.
    std::vector<std::uint8_t> value(w * h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            // Sixteen samples vote on each pixel, and a see-through sample votes for transparency
            // instead of its colour.
            std::array<std::uint32_t, 17> votes{};
            for (std::size_t j = 0; j < 4; ++j)
                for (std::size_t i = 0; i < 4; ++i) {
                    const std::size_t s = (4 * y + j) * sw + 4 * x + i;
                    ++votes[masked && clear[s] ? TRANSPARENT : sample_colors[s]];
                }
            std::uint8_t lead = 0;
            for (std::uint8_t c = 1; c < 16; ++c)
                if (votes[c] > votes[lead]) lead = c;
            // Transparency has to beat the leading colour, not all colours together: 6 see-through
            // samples against 5 and 5 of two colours win, while 8 against 8 of one colour lose.
            value[y * w + x] = votes[TRANSPARENT] > votes[lead] ? TRANSPARENT : lead;
        }

    // Without a mask, the commonest edge colour around the picture, when it holds half the edge, is
    // the background: what of it touches the edge goes see-through.
    if (!masked && w > 0 && h > 0) {
        std::vector<std::size_t> edge;
        // Corners are collected once: a 24 x 21 picture has 86 edge pixels, so the background
        // colour needs at least 43 of them.
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x)
                if (y == 0 || y + 1 == h || x == 0 || x + 1 == w) edge.push_back(y * w + x);
        std::array<std::uint32_t, 16> counts{};
        // Without a mask no vote went to transparency, so the values here are all below 16 and fit
        // the array.
        for (const std::size_t i : edge) ++counts[value[i]];
        std::uint8_t b = 0;
        for (std::uint8_t c = 1; c < 16; ++c)
            if (counts[c] > counts[b]) b = c;
        if (2 * counts[b] >= edge.size()) {
            std::deque<std::size_t> queue;
            for (const std::size_t i : edge)
                if (value[i] == b) {
                    // Marked when queued rather than when taken out, so a pixel cannot enter the
                    // queue twice.
                    value[i] = TRANSPARENT;
                    queue.push_back(i);
                }
            while (!queue.empty()) {
                const std::size_t i = queue.front();
                queue.pop_front();
                const std::size_t x = i % w, y = i / w;
                // Spreads through the four direct neighbours only. An area of the background
                // colour that is enclosed, or touches the outside just at a corner, keeps its
                // colour.
                const auto visit = [&](std::size_t j) {
                    if (value[j] == b) {
                        value[j] = TRANSPARENT;
                        queue.push_back(j);
                    }
                };
                if (x > 0) visit(i - 1);
                if (x + 1 < w) visit(i + 1);
                if (y > 0) visit(i - w);
                if (y + 1 < h) visit(i + w);
            }
        }
    }

    // Rounded up so that a partial column is counted too. The limit of 8 matches sheet_column,
    // which keeps the index into columns in range.
    const std::size_t cols = std::clamp<std::size_t>((w + sprite_width - 1) / sprite_width, 1, 8);
    std::array<std::uint32_t, 16> totals{};
    std::vector<std::array<std::uint32_t, 16>> columns(cols);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == TRANSPARENT) continue;
        ++totals[value[i]];
        ++columns[sheet_column(i % w)][value[i]];
    }

    // Empty only when no opaque pixel is left; every later choice is then empty too, and the
    // settings supply the colours.
    const std::optional<std::uint8_t> d025 = most_common_color(totals, {});
    SheetPlan column_first, two_commonest;
    std::vector<std::optional<std::uint8_t>> out{d025};
    // First plan: each column takes its commonest colour besides $D025, and the second shared
    // colour is picked from what no column took.
    for (std::size_t c = 0; c < cols; ++c) column_first.owns.push_back(most_common_color(columns[c], out));
    std::vector<std::optional<std::uint8_t>> used{d025};
    for (const auto& own : column_first.owns)
        if (own) used.push_back(own);
    column_first.second = most_common_color(totals, used);
    // Second plan: the shared colours are the two commonest of the whole picture, and the columns
    // choose from the rest.
    two_commonest.second = most_common_color(totals, out);
    const std::vector<std::optional<std::uint8_t>> both{d025, two_commonest.second};
    for (std::size_t c = 0; c < cols; ++c) two_commonest.owns.push_back(most_common_color(columns[c], both));
    // Besides $D025, let column 0 hold 60 pixels of colour 1 and 50 of colour 2, and column 1 hold
    // 40 and 45. The first plan gives the columns 1 and 2 and covers 105; the second shares 1,
    // gives both columns 2 and covers 195, so it wins. A tie keeps the first plan.
    const SheetPlan& plan = plan_coverage(columns, d025, two_commonest) > plan_coverage(columns, d025, column_first)
                                ? two_commonest
                                : column_first;

    // What the picture left empty, from the settings' colours.
    std::vector<std::uint8_t> shared, own_list;
    if (d025) shared.push_back(*d025);
    if (plan.second) shared.push_back(*plan.second);
    for (const auto& own : plan.owns)
        if (own) own_list.push_back(*own);
    // The order matters: a spare chosen here joins shared, so the next two picks avoid it.
    // own_list keeps the shared spares off the columns' own colours.
    const std::uint8_t d = d025 ? *d025 : pick_spare_color(allowed, settings.colors[1], shared, own_list);
    const std::uint8_t second = plan.second ? *plan.second : pick_spare_color(allowed, settings.colors[3], shared, own_list);
    const auto first_own = std::ranges::find_if(plan.owns, [](const auto& o) { return o.has_value(); });
    // A column without an own colour, or beyond the picture, borrows that of the first column that
    // has one. A spare is needed only if no column does, and own_list is then empty, so there is
    // nothing more to avoid. A wholly transparent picture with settings {4, 0, 12, 1} ends up with
    // exactly those colours.
    const std::uint8_t fill = first_own != plan.owns.end() ? **first_own
                                                            : pick_spare_color(allowed, settings.colors[2], shared, {});
    std::array<std::uint8_t, 8> owns{};
    for (std::size_t c = 0; c < 8; ++c) owns[c] = c < plan.owns.size() && plan.owns[c] ? *plan.owns[c] : fill;

    // The transparent colour: the settings', unless a role took it.
    const auto taken = [&](std::uint8_t c) { return c == d || c == second || std::ranges::find(owns, c) != owns.end(); };
    std::uint8_t t = settings.colors[0];
    // The roles hold at most ten colours, two shared and eight own, so one of the sixteen is
    // always free for the search.
    if (taken(t))
        for (std::uint8_t c = 0; c < 16; ++c)
            if (!taken(c)) {
                t = c;
                break;
            }

    SolvedSheet solved;
    solved.role_pixels.resize(w * h);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == TRANSPARENT) {
            // The role for see-through parts is a setting and need not be 0.
            solved.role_pixels[i] = settings.clear;
            continue;
        }
        const std::uint8_t own = owns[sheet_column(i % w)];
        const std::array<std::uint8_t, 3> three{d, second, own};
        // A colour that has a role in this column is at distance 0 from itself and keeps it; any
        // other takes the nearest of the three. Role 0 is not a candidate, so an opaque pixel does
        // not become transparent here.
        const std::uint8_t pick = nearest_of(context.lab[value[i]], three, context.lab);
        solved.role_pixels[i] = pick == d ? 1 : pick == own ? 2 : 3;
    }
    const auto rgb = [&](std::uint8_t c) { return context.palette[c]; };
    solved.roles.owns = owns;
    // Role order, with owns[0] repeated in slot 2 as SheetRoles requires.
    solved.roles.colors = {t, d, owns[0], second};
    // Roles 1 to 3 now stand for the palette's values of the chosen colours. Transparency has no
    // picture colour to take, so its match stays as set.
    solved.roles.matches = {settings.matches[0], rgb(d), rgb(owns[0]), rgb(second)};
    solved.roles.clear = settings.clear;
    return solved;
}

std::vector<std::uint8_t> match_sheet_roles(const ConvertContext& context, const SheetRoles& roles) {
    const Settings& eff = context.settings;
    const std::size_t w = eff.w, h = eff.h;
    // A blank source without alpha becomes wholly transparent. Matching it instead would give
    // every pixel the role whose match is nearest to the matte.
    if (!context.alpha && only_matte(context)) return std::vector<std::uint8_t>(w * h, 0);
    std::array<Lab, 4> matches;
    for (std::size_t k = 0; k < 4; ++k)
        matches[k] = rgb_to_lab(Rgb{float(roles.matches[k][0]), float(roles.matches[k][1]), float(roles.matches[k][2])});
    // Six by six samples a pixel, reduced to one role by the majority step below.
    RgbImage samples =
        resample_region_filtered(context.source, context.frame, 6 * w, 6 * h, ResampleFilter::box, matte_of(context), false);
    // Rounds to whole values, halves upwards, before the tone step, so 127.5 goes in as 128.
    for (Rgb& s : samples.data) s = {std::floor(s.r + 0.5f), std::floor(s.g + 0.5f), std::floor(s.b + 0.5f)};
    samples = apply_tone(samples, eff.tone);
    IndexImage sample_roles(samples.w, samples.h, 0);
    parallel_for_ranges(samples.data.size(), 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const Lab c = rgb_to_lab(samples.data[i]);
            std::uint8_t best = 0;
            // The strict comparison gives a tie to the lower role, so transparency wins over an
            // equally near colour.
            for (std::uint8_t r = 1; r < 4; ++r)
                if (squared_distance(c, matches[r]) < squared_distance(c, matches[best])) best = r;
            sample_roles.data[i] = best;
        }
    });
    // The image holds roles in place of colours here, so the majority is taken over roles and no
    // in-between value can arise.
    std::vector<std::uint8_t> out = majority_downscale_masked(sample_roles, w, std::nullopt).colors.data;
    if (alpha_mixed(context)) {
        // Read at one sample a pixel and laid over the finished roles, whereas solve_sprite_sheet
        // lets see-through samples vote with the colours.
        const std::vector<std::uint8_t> clear = see_through(context, w, h);
        for (std::size_t i = 0; i < out.size(); ++i)
            if (clear[i]) out[i] = roles.clear;
    }
    return out;
}

Result<Solved> convert_sprite_sheet(const ConvertContext& context) {
    const Settings& eff = context.settings;
    const std::size_t across = eff.w / sprite_width, down = eff.h / sprite_height;
    // Everything later counts on these limits: there are eight own colours, and the blocks are
    // laid out by whole sprites.
    if (across < 1 || across > sheet_max_across || down < 1 || down > sheet_max_down)
        return std::unexpected(EngineError::msg(fmt::format("a sprite sheet is 1 to {} sprites across and 1 to {} down",
                                                            sheet_max_across, sheet_max_down)));
    auto picture = std::make_shared<SpriteSheetPicture>();
    picture->roles = SheetRoles::from_settings(eff.sprites);
    std::vector<std::uint8_t> roles;
    // A blank source without alpha has no colours to solve for, so it takes the matching branch,
    // which returns all role 0, and auto_ is not set even if the setting is on.
    if (eff.sprites.auto_ && (context.alpha || !only_matte(context))) {
        SolvedSheet solved = solve_sprite_sheet(context, picture->roles);
        // Replaced before colorize runs: the role pixels only make sense with the colours solved
        // along with them.
        picture->roles = solved.roles;
        roles = std::move(solved.role_pixels);
        picture->auto_ = true;
    } else {
        roles = match_sheet_roles(context, picture->roles);
    }
    picture->base_pixels = picture->roles.colorize(roles, eff.w, eff.h);
    // Kept because every later snap needs the same palette to find the nearest role colour.
    picture->palette = context.lab;
    return Solved{std::move(picture), build_target_picture(context, eff.w, eff.h), std::nullopt, std::nullopt};
}

SpriteUse sheet_sprite_use(std::size_t across, std::size_t down) {
    std::vector<SpriteSpan> spans;
    // The division comes first, so all sprites of a row share a top line: with 8 across, sprite 9
    // starts at 9 / 8 * 21 = 21.
    for (std::size_t i = 0; i < across * down; ++i)
        spans.push_back({static_cast<std::int64_t>(i / across * sprite_height), static_cast<std::int64_t>(sprite_height)});
    std::vector<std::string> roles{fmt::format("the sheet's sprites, multicolor, {} across", across)};
    if (down > 1) roles.push_back(fmt::format("moved down after each row: {} rows of {} lines", down, sprite_height));
    return count_sprite_use(across, spans, down * sprite_height, std::move(roles));
}

// Builds and measures a viewer with blank sprites, so the result is filed under the sheet's size
// alone. If building or measuring fails the value stays null, and that null is cached too, so the
// size is not tried again.
json::Value sheet_frame_use(std::size_t across, std::size_t down) {
    static std::mutex lock;
    static std::map<std::pair<std::size_t, std::size_t>, json::Value> measured;
    {
        const std::lock_guard guard(lock);
        if (const auto it = measured.find({across, down}); it != measured.end()) return it->second;
    }
    // Measured with the lock released: two threads may both measure a size; their values are equal.
    const std::vector<std::array<std::uint8_t, 64>> blocks(across * down, std::array<std::uint8_t, 64>{});
    const std::vector<std::uint8_t> owns(8, 0);
    SpriteSheetInput in;
    in.sprites = blocks;
    in.colors = owns;
    in.across = across;
    in.down = down;
    json::Value value(nullptr);
    if (const auto program = build_sprite_sheet_viewer(in)) {
        const auto usage = measure_viewer_usage(program->prg, "One interrupt at line 40 polls the raster down to the "
                                                              "last row's end, the sprites' Y and pointers set again "
                                                              "between the rows.");
        if (usage) value = usage->to_json();
    }
    const std::lock_guard guard(lock);
    measured[{across, down}] = value;
    return value;
}

// Expects a picture already snapped by snap_to_sheet, since role_pixels would count any foreign
// colour as transparent. The snapped picture no longer shows which pixels were changed, so their
// number comes in as unshown.
json::Value sheet_report(const IndexImage& snapped, const SheetRoles& roles, std::size_t unshown) {
    const std::size_t cols = snapped.w / sprite_width, rows = snapped.h / sprite_height;
    const std::vector<std::uint8_t> role = roles.role_pixels(snapped);
    json::Value empty = json::Value::array();
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c) {
            // A sprite is empty when all its pixels have role 0; the scan stops at the first other
            // role. Entries give the column before the row.
            bool any = false;
            for (std::size_t y = r * sprite_height; y < (r + 1) * sprite_height && !any; ++y)
                for (std::size_t x = c * sprite_width; x < (c + 1) * sprite_width && !any; ++x)
                    any = role[y * snapped.w + x] != 0;
            if (!any) empty.push_back({c, r});
        }
    std::array<std::uint64_t, 4> pixels{};
    for (const std::uint8_t r : role) ++pixels[r & 3];
    const SpriteSheet written = roles.to_settings();
    json::Value out = json::Value::object();
    out["cols"] = cols;
    out["rows"] = rows;
    out["sprites"] = cols * rows;
    out["empty"] = std::move(empty);
    out["pixels"] = pixels;
    out["colors"] = roles.colors;
    // Only the columns the sheet has, not the filled-in colours beyond them.
    out["owns"] = std::vector<std::uint8_t>(roles.owns.begin(), roles.owns.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(cols, 8)));
    out["matches"] = written.matches;
    out["unshown"] = unshown;
    out["warnings"] = json::Value::array();
    if (unshown > 0)
        out["warnings"].push_back(fmt::format("{} painted pixel{} in colors no role has: they show as the nearest of "
                                              "their column's four.",
                                              unshown, sprite_noun(unshown)));
    return out;
}

PictureView SpriteSheetPicture::show(const IndexImage& pixels) const {
    SheetSnap snap = snap_to_sheet(pixels, roles, palette);
    const std::size_t across = pixels.w / sprite_width, down = pixels.h / sprite_height;
    PictureView view;
    for (std::size_t r = 0; r < down; ++r)
        for (std::size_t c = 0; c < across; ++c) {
            // Marks each sprite with at least one pixel in a colour the sheet does not have,
            // column before row as in the report's empty list.
            bool any = false;
            for (std::size_t y = r * sprite_height; y < (r + 1) * sprite_height && !any; ++y)
                for (std::size_t x = c * sprite_width; x < (c + 1) * sprite_width && !any; ++x)
                    any = snap.unshown[y * pixels.w + x] != 0;
            if (any) view.cells.push_back({c, r});
        }
    const auto unshown = static_cast<std::size_t>(std::ranges::count(snap.unshown, std::uint8_t{1}));
    // The report reads snap.shown, so it has to come before the move into the view below.
    view.report = sheet_report(snap.shown, roles, unshown);
    view.report["auto"] = auto_;
    view.report["sprite_use"] = sheet_sprite_use(across, down).to_json();
    view.report["frame_use"] = sheet_frame_use(across, down);
    view.shown = std::move(snap.shown);
    return view;
}

Result<std::vector<std::uint8_t>> SpriteSheetPicture::data(const IndexImage& pixels) const {
    // Snapping first matters for a colour that belongs to another column: with own colours 12 and
    // 5, a 5 in column 0 becomes 12 and is stored as role 2. Packed directly, it would be stored
    // as transparent.
    return sprite_sheet_bytes(snap_to_sheet(pixels, roles, palette).shown, roles);
}

Result<Program> SpriteSheetPicture::program(const IndexImage& pixels, OptionalColor) const {
    // Packs the same bytes as data, so the program shows what the exported sheet holds.
    const std::vector<std::uint8_t> bytes = sprite_sheet_bytes(snap_to_sheet(pixels, roles, palette).shown, roles);
    const std::size_t across = pixels.w / sprite_width, down = pixels.h / sprite_height;
    std::vector<std::array<std::uint8_t, 64>> blocks(across * down);
    // The blocks lie at the front of the data, 64 bytes each; the colours after them are not
    // copied, as the program gets them from the roles.
    for (std::size_t i = 0; i < blocks.size(); ++i) std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(64 * i), 64, blocks[i].begin());
    SpriteSheetInput in;
    in.sprites = blocks;
    // One own colour a column; first needs across to be at most 8.
    in.colors = std::span<const std::uint8_t>(roles.owns).first(across);
    in.across = across;
    in.down = down;
    in.multicolor1 = roles.colors[1];
    in.multicolor2 = roles.colors[3];
    in.background = roles.colors[0];
    return build_sprite_sheet_viewer(in);
}

}  // namespace kelvorin::core

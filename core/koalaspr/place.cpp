/*
 * Chooses where sprites go on the canvas and drops those that don't earn their place.
 * place_sprites_greedy tries the pins in order, bars the zones, then lets AutomaticPlacement take
 * the best-ranked candidate, ask the raster planner whether the list still works, and commit or
 * close it. PlacementState is shared by these steps: commit_sprite must follow an accepted sprite,
 * because it bars overlapping places, counts the sprite's lines and rescores the gains near it.
 * Once there are solved pixels, drop_sprites_in_rounds removes sprites that don't lower the error
 * enough and then those that can't be planned, solving again after a removal.
 */
#include "core/koalaspr/place.hpp"

#include "core/dither/total_order.hpp"
#include "core/error.hpp"
#include "core/koalaspr/checks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>

namespace kelvorin::core {
namespace {

constexpr std::size_t CHARACTER_ROWS = 25;
constexpr std::uint32_t MOST_ON_A_LINE = 8;

// C++ division rounds towards zero, while the grid sums below need rounding down for negative
// values: floor_div(-3, 21) is -1 and mod(-3, 21) is 18, so mod stays in 0..b - 1 for a positive
// b.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
std::int64_t mod(std::int64_t a, std::int64_t b) { return a - b * floor_div(a, b); }

// What decides whether a trial sprite plans like another: two sprites with equal keys on one list
// are refused alike.
struct PlanKey {
    std::int32_t y = 0;
    bool high = false, multicolor = false, sprite_zero = false, sprite_one = false;
    std::uint8_t own = 0;
    std::size_t before = 0;  // sprites of the list on line y left of it
    auto operator<=>(const PlanKey&) const = default;
};

PlanKey plan_key(const CanvasGeometry& canvas, std::span<const PlacedSprite> list, std::int32_t x, std::int32_t y,
                 SpriteChoice choice) {
    // Bit 8 of the sprite's x register is part of the key. The count of sprites to the left ties a
    // key to one list, so keys may be compared only while that list is unchanged.
    PlanKey key{y, (sprite_x_register(x, canvas) >> 8 & 1u) != 0, choice.multicolor,
                hardware_sprite_reaches(0, x, y, canvas), hardware_sprite_reaches(1, x, y, canvas), choice.own, 0};
    key.before = static_cast<std::size_t>(
        std::ranges::count_if(list, [&](const PlacedSprite& s) { return s.y == y && s.x < x; }));
    return key;
}

// A candidate's place in the order of trial: the greater gain, then (right border first) the
// greater border key, then the smaller index.
struct Ranked {
    double gain = 0;
    std::int64_t border_key = 0;
    std::size_t index = 0;
};

std::int64_t gain_key(double gain) { return total_order_key(gain == 0 ? 0.0 : gain); }  // -0 and +0 are equal gains

// The index settles the last tie, so two different candidates never rank equal and the scan and
// the heap in AutomaticPlacement agree on the best one.
bool ranks_above(const Ranked& a, const Ranked& b) {
    const std::int64_t ga = gain_key(a.gain), gb = gain_key(b.gain);
    if (ga != gb) return ga > gb;
    if (a.border_key != b.border_key) return a.border_key > b.border_key;
    return a.index < b.index;
}

bool ranks_below(const Ranked& a, const Ranked& b) { return ranks_above(b, a); }

struct Position {
    std::int32_t x = 0, y = 0;
};

// Candidates run row by row, two pixels apart across and one line apart down. On a 320-wide
// canvas, with 149 columns, candidate 500 is column 53 of row 3, at x 106, y 3.
Position position_of(const PlacementState& state, std::size_t candidate) {
    return {static_cast<std::int32_t>(2 * (candidate % state.maps.cols)),
            static_cast<std::int32_t>(candidate / state.maps.cols)};
}

bool in_right_border(const CanvasGeometry& canvas, std::int64_t x) {
    return x + SPRITE_W > static_cast<std::int64_t>(canvas.bitmap_x) + 320;
}
bool in_left_border(const CanvasGeometry& canvas, std::int64_t x) {
    return x < static_cast<std::int64_t>(canvas.bitmap_x);
}

Ranked ranked(const PlacementState& state, std::size_t candidate) {
    const std::int32_t x = position_of(state, candidate).x;
    // Among equal gains the outermost place in the right border wins; x + 1 stays above the 0 that
    // other candidates get.
    const bool border_first = state.canvas.side_borders() && !state.assist && in_right_border(state.canvas, x);
    return {state.maps.best[candidate], border_first ? x + 1 : 0, candidate};
}

// The character rows whose badline line lies on lines y..y + 20.
template <class Body>
void badlines_under(const CanvasGeometry& canvas, std::int64_t y, Body body) {
    for (std::size_t r = 0; r < CHARACTER_ROWS; ++r) {
        const auto line = static_cast<std::int64_t>(canvas.bitmap_y + 8 * r);
        if (line >= y && line <= y + SPRITE_H - 1) body(r);
    }
}

// The span tested equals the span commit_sprite counts, the extra lines below the sprite included,
// so the two must change together. A sprite on the last row still stays within line_counts, which
// is longer than the canvas by those extra lines.
bool lines_full(const PlacementState& state, std::int64_t y) {
    for (std::int64_t line = y; line <= y + SPRITE_H - 1 + state.extra; ++line)
        if (state.line_counts.at(static_cast<std::size_t>(line)) >= MOST_ON_A_LINE) return true;
    return false;
}

bool badline_full(const PlacementState& state, std::int64_t y) {
    if (!state.canvas.side_borders()) return false;
    bool full = false;
    badlines_under(state.canvas, y,
                   [&](std::size_t r) { full = full || state.badline_counts[r] >= state.badline_limit; });
    return full;
}

void recompute_rows(PlacementState& state) {
    for (std::size_t r = 0; r < state.maps.rows; ++r) {
        const auto y = static_cast<std::int64_t>(r);
        state.usable_rows[r] = !lines_full(state, y) && !badline_full(state, y);
    }
}

// Every candidate whose box, or with `zone_dma` the line above it, meets a zone is disallowed,
// through a difference array over the grid so a long zone list costs no more than one pass.
void keep_out_of_zones(PlacementState& state, std::span<const SpriteZone> zones, bool zone_dma) {
    const std::size_t cols = state.maps.cols, rows = state.maps.rows;
    const std::int64_t fetch = zone_dma ? 1 : 0;
    std::vector<std::int32_t> marks((rows + 1) * (cols + 1), 0);
    for (const SpriteZone& z : zones) {
        // A box 2c..2c + 23 across, r - fetch..r + 20 down meets the zone.
        const std::int64_t c0 = std::max<std::int64_t>(floor_div(std::int64_t{z.left} - SPRITE_W, 2) + 1, 0);
        // Right and bottom are exclusive. For a zone from 100 to 110 across, c0 is 39 (box
        // 78..101) and c1 is 54 (box 108..131), the first and last columns that touch it.
        const std::int64_t c1 = std::min<std::int64_t>(-floor_div(-std::int64_t{z.right}, 2) - 1, cols - 1);
        const std::int64_t r0 = std::max<std::int64_t>(std::int64_t{z.top} - (SPRITE_H - 1), 0);
        const std::int64_t r1 = std::min<std::int64_t>(std::int64_t{z.bottom} + fetch - 1, rows - 1);
        if (c0 > c1 || r0 > r1) continue;
        const auto at = [&](std::int64_t r, std::int64_t c) -> std::int32_t& {
            return marks[static_cast<std::size_t>(r) * (cols + 1) + static_cast<std::size_t>(c)];
        };
        // Four corner marks stand for the whole rectangle: the running sums below bring 1 inside
        // it and 0 beyond it. The spare row and column of marks take those that fall just past the
        // grid.
        ++at(r0, c0);
        --at(r0, c1 + 1);
        --at(r1 + 1, c0);
        ++at(r1 + 1, c1 + 1);
    }
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c) {
            // The sums are built in place, row by row, so the neighbours above and to the left are
            // final. The diagonal one is contained in both and is taken off once. The result is
            // the number of zones that bar the candidate.
            std::int32_t& m = marks[r * (cols + 1) + c];
            if (r > 0) m += marks[(r - 1) * (cols + 1) + c];
            if (c > 0) m += marks[r * (cols + 1) + c - 1];
            if (r > 0 && c > 0) m -= marks[(r - 1) * (cols + 1) + c - 1];
            if (m > 0) state.allowed[state.maps.candidate(c, r)] = 0;
        }
}

// Why a pin can't be placed where it asks, or nothing.
std::optional<std::string> pin_refusal(const PlacementState& state, const SpriteOptions& options,
                                       std::vector<PlacedSprite>& list, const PlacedSprite& pin,
                                       PlacementCounts& counts) {
    // Pins are checked against the zones directly, since the zones are marked on the grid only
    // after the pins. The planner runs last, so plan_runs counts just the pins that pass the other
    // tests.
    if (auto zone = check_sprite_zones(options.zones, options.zone_dma, pin.x, pin.y)) return zone;
    for (const PlacedSprite& s : list)
        if (sprite_boxes_meet(pin.x, pin.y, s.x, s.y)) return "it overlaps another sprite";
    if (lines_full(state, pin.y)) return "a line would have more than 8 sprites";
    if (badline_full(state, pin.y))
        return fmt::format("a badline's line would have more than {} sprites (with the side borders open it has time "
                           "for {})",
                           state.badline_limit, state.badline_limit);
    list.push_back(pin);
    ++counts.plan_runs;
    RasterPlan plan = plan_sprite_multiplex(list, state.canvas);
    list.pop_back();
    if (!plan.timed) return std::move(plan.message);
    return std::nullopt;
}

// Where a candidate reaching into a side border is tried: on its border's 24-pixel columns, and
// beside the sprites in its column on their 21-line cadence, as far as that keeps its gain.
std::size_t snapped(const PlacementState& state, std::span<const PlacedSprite> list, std::size_t selected,
                    SpriteChoice remembered) {
    const CanvasGeometry& canvas = state.canvas;
    // The gain to hold on to is that of the original place in the remembered kind and colour. Both
    // moves are measured against it, so their losses can't add up.
    const double selected_base = state.maps.base[kind_index(remembered)][remembered.own][selected];
    auto [x, y] = position_of(state, selected);
    std::int64_t across = x;
    // Columns are counted from the outer canvas edge: with w 384, x 340 moves right by mod(20, 24)
    // to 360, where the box ends on the edge. On the left, x 30 moves to 24 and x 10 to 0.
    if (in_right_border(canvas, x))
        across = x + mod(static_cast<std::int64_t>(canvas.w) - SPRITE_W - x, SPRITE_W);
    else if (in_left_border(canvas, x))
        across = SPRITE_W * floor_div(x, SPRITE_W);
    if (across != x && candidate_still_good(state, static_cast<std::int32_t>(across), y, remembered, selected_base))
        x = static_cast<std::int32_t>(across);

    std::optional<std::int64_t> above, below;
    for (const PlacedSprite& s : list) {
        if (std::abs(s.x - x) > SPRITE_W - 1) continue;
        if (s.y + SPRITE_H <= y && (!above || s.y + SPRITE_H > *above)) above = s.y + SPRITE_H;
        if (s.y >= y + SPRITE_H && (!below || s.y < *below)) below = s.y;
    }
    // The cost is the lines missing to a whole number of sprite heights from the nearest
    // neighbours. With a sprite ending at 50 and none below, y 75 costs mod(25, 21) = 4 and y 71
    // costs 0, so 71 is tried.
    const auto cost = [&](std::int64_t v) {
        return (above ? mod(v - *above, SPRITE_H) : 0) + (below ? mod(*below - v - SPRITE_H, SPRITE_H) : 0);
    };
    std::vector<std::int64_t> lines;
    if (above) lines.push_back(y - mod(y - *above, SPRITE_H));
    if (below) lines.push_back(y + mod(*below - y - SPRITE_H, SPRITE_H));
    std::erase_if(lines, [&](std::int64_t v) { return v == y || cost(v) >= cost(y); });
    std::ranges::stable_sort(lines, {}, cost);
    for (const std::int64_t v : lines)
        if (v >= 0 && v <= static_cast<std::int64_t>(canvas.h) - SPRITE_H &&
            candidate_still_good(state, x, static_cast<std::int32_t>(v), remembered, selected_base)) {
            y = static_cast<std::int32_t>(v);
            break;
        }
    return state.candidate_at(x, y);
}

// The automatic sprites, one a cycle, until a limit or the gains run out.
class AutomaticPlacement {
public:
    AutomaticPlacement(PlacementState& state, const SpriteOptions& options, PlacementResult& result, ColorMask allowed,
                       std::uint8_t d025, std::uint8_t d026)
        : state_(state), options_(options), result_(result), allowed_(allowed), d025_(d025), d026_(d026),
          failed_(state.allowed.size(), 0) {}

    // The loop ends because a refusal closes the tried place for good and an acceptance counts
    // towards the limit. select returns the best candidate left, so once its gain is under
    // min_gain the rest are too.
    void run() {
        std::size_t placed = 0;
        while (placed < options_.auto_ && result_.sprites.size() < MAX_PLACED_SPRITES &&
               result_.counts.failures < PLACEMENT_FAILURE_LIMIT) {
            const std::optional<std::size_t> selected = select();
            if (!selected || state_.maps.best[*selected] < state_.min_gain) return;
            if (try_candidate(*selected)) ++placed;
        }
    }

private:
    SpriteChoice choice_at(std::int32_t x, std::int32_t y) const {
        return best_kind_and_color(state_.maps, x, y, PinKind::automatic, std::nullopt, allowed_, d025_, d026_);
    }

    // allowed lasts for the whole run; failed_ is lifted again when a sprite is accepted.
    bool open(std::size_t k) const { return state_.allowed[k] && !failed_[k]; }

    // The first pick of a cycle scans the grid and refreshes the usable rows. After a refusal the
    // picks come from the heap, and the rows needn't be looked at again, since the line counts
    // change only in commit_sprite.
    std::optional<std::size_t> select() {
        if (!heap_) {
            recompute_rows(state_);
            std::optional<std::size_t> best;
            for (std::size_t k = 0; k < state_.allowed.size(); ++k) {
                if (!open(k) || !state_.usable_rows[k / state_.maps.cols]) continue;
                if (!best || ranks_above(ranked(state_, k), ranked(state_, *best))) best = k;
            }
            return best;
        }
        while (!heap_->empty()) {
            std::ranges::pop_heap(*heap_, ranks_below);
            const std::size_t k = heap_->back().index;
            heap_->pop_back();
            // Candidates closed after they were pushed are still in the heap and are skipped here.
            if (open(k)) return k;
        }
        return std::nullopt;
    }

    void push(std::size_t k) {
        heap_->push_back(ranked(state_, k));
        std::ranges::push_heap(*heap_, ranks_below);
    }

    // Whether the sprite tried for `selected` was accepted.
    bool try_candidate(std::size_t selected) {
        const CanvasGeometry& canvas = state_.canvas;
        std::size_t tried = selected;
        const Position at = position_of(state_, selected);
        if (canvas.side_borders() && !state_.assist && (in_left_border(canvas, at.x) || in_right_border(canvas, at.x)))
            tried = snapped(state_, result_.sprites, selected, choice_at(at.x, at.y));
        const auto [x, y] = position_of(state_, tried);
        const SpriteChoice choice = choice_at(x, y);
        const PlanKey key = plan_key(canvas, result_.sprites, x, y, choice);

        std::vector<PlacedSprite>& list = result_.sprites;
        list.push_back({std::nullopt, x, y, choice.multicolor, choice.own});
        // A key in the cache was refused for this same list, so the planner is spared and the
        // place is refused at once.
        const bool cached = cache_.contains(key);
        if (!cached) ++result_.counts.plan_runs;
        if (!cached && plan_sprite_multiplex(list, canvas).timed) {
            accept(selected, x, y);
            return true;
        }
        list.pop_back();
        cache_.insert(key);
        // With assist a refusal closes the whole line y, not just the place tried.
        if (state_.assist) {
            for (std::size_t c = 0; c < state_.maps.cols; ++c) state_.allowed[state_.maps.candidate(c, y)] = 0;
        } else {
            state_.allowed[tried] = 0;
        }
        if (canvas.bordered() && !state_.assist) spread_failure(key, tried);
        // On a bordered canvas a refusal known from the cache doesn't count as a failure; on
        // others it does.
        if (!canvas.bordered() || !cached) ++result_.counts.failures;
        if (heap_) {
            // A refusal of the snapped place leaves the selected one open, so it returns to the
            // heap. Next time snapping can't choose the closed place again.
            if (tried != selected && state_.allowed[selected]) push(selected);
        } else {
            // The heap is built on a cycle's first refusal, so a cycle whose first pick is
            // accepted never pays for it. selected is still included if only its snapped place was
            // closed.
            heap_.emplace();
            constexpr double nothing = -std::numeric_limits<double>::infinity();
            for (std::size_t k = 0; k < state_.allowed.size(); ++k)
                if (state_.maps.best[k] > nothing && open(k) && state_.usable_rows[k / state_.maps.cols])
                    heap_->push_back(ranked(state_, k));
            std::ranges::make_heap(*heap_, ranks_below);
        }
        return false;
    }

    // The candidates of the rejected row that would plan as the rejected one did fail too, this cycle.
    void spread_failure(const PlanKey& key, std::size_t tried) {
        const CanvasGeometry& canvas = state_.canvas;
        const std::size_t row = tried / state_.maps.cols;
        for (std::size_t c = 0; c < state_.maps.cols; ++c) {
            const std::size_t k = state_.maps.candidate(c, row);
            if (k == tried || !open(k)) continue;
            const auto [x, y] = position_of(state_, k);
            // Border candidates may be snapped to another place before planning, so a key from
            // their own place doesn't settle their fate.
            if (canvas.side_borders() && (in_left_border(canvas, x) || in_right_border(canvas, x))) continue;
            if (plan_key(canvas, result_.sprites, x, y, choice_at(x, y)) != key) continue;
            failed_[k] = 1;
            failed_list_.push_back(k);
        }
    }

    void accept(std::size_t selected, std::int32_t x, std::int32_t y) {
        // The ranks are read before commit_sprite rescores the maps. Failed candidates that ranked
        // above the accepted one are closed for good; lower ones were not yet due and become open
        // again.
        const Ranked chosen = ranked(state_, selected);
        for (const std::size_t k : failed_list_) {
            failed_[k] = 0;
            if (ranks_above(ranked(state_, k), chosen)) state_.allowed[k] = 0;
        }
        failed_list_.clear();
        commit_sprite(state_, x, y);
        // Cached refusals and heap ranks belong to the list and gains before this sprite, so both
        // start over.
        cache_.clear();
        heap_.reset();
    }

    PlacementState& state_;
    const SpriteOptions& options_;
    PlacementResult& result_;
    ColorMask allowed_;
    std::uint8_t d025_, d026_;
    std::vector<std::uint8_t> failed_;
    std::vector<std::size_t> failed_list_;
    std::set<PlanKey> cache_;
    std::optional<std::vector<Ranked>> heap_;
};

}  // namespace

std::size_t PlacementState::candidate_at(std::int32_t x, std::int32_t y) const {
    ensure(x >= 0 && y >= 0 && x % 2 == 0 && static_cast<std::size_t>(x / 2) < maps.cols &&
               static_cast<std::size_t>(y) < maps.rows,
           "the sprite placement: a position off the candidate grid");
    return maps.candidate(static_cast<std::size_t>(x / 2), static_cast<std::size_t>(y));
}

PlacementState start_placement(PlacementMaps maps, const CanvasGeometry& canvas, double min_gain, bool assist) {
    // A 320 x 200 canvas has 320 / 2 - 11 = 149 columns and 180 rows; the last box starts at x
    // 296, y 179 and ends flush with the canvas.
    ensure(maps.cols == canvas.w / 2 - 11 && maps.rows == canvas.h - 20, "start_placement: maps of another canvas");
    PlacementState state;
    state.canvas = canvas;
    state.maps = std::move(maps);
    state.min_gain = min_gain;
    state.assist = assist;
    state.allowed.assign(state.maps.cols * state.maps.rows, 1);
    state.usable_rows.assign(state.maps.rows, 1);
    state.extra = canvas.bordered() ? 4 : 2;
    state.line_counts.assign(canvas.h + static_cast<std::size_t>(state.extra), 0);
    state.badline_limit = canvas.ntsc ? 3 : 2;
    return state;
}

void commit_sprite(PlacementState& state, std::int32_t x, std::int32_t y) {
    PlacementMaps& maps = state.maps;
    const std::size_t k = state.candidate_at(x, y);
    const auto rows = static_cast<std::int64_t>(maps.rows), cols = static_cast<std::int64_t>(maps.cols);
    // Bars the places whose box would overlap the new one, those starting within 20 lines and 22
    // pixels of it. With x 100 that is columns 39 to 61, or x 78 to 122.
    const std::int64_t r0 = std::max<std::int64_t>(y - 20, 0), r1 = std::min<std::int64_t>(y + 20, rows - 1);
    const std::int64_t c0 = std::max<std::int64_t>(floor_div(std::int64_t{x} - 22, 2), 0);
    const std::int64_t c1 = std::min<std::int64_t>(floor_div(std::int64_t{x} + 24, 2) - 1, cols - 1);
    for (std::int64_t r = r0; r <= r1; ++r)
        for (std::int64_t c = c0; c <= c1; ++c)
            state.allowed[maps.candidate(static_cast<std::size_t>(c), static_cast<std::size_t>(r))] = 0;

    for (std::int64_t line = y; line <= y + SPRITE_H - 1 + state.extra; ++line)
        ++state.line_counts.at(static_cast<std::size_t>(line));
    if (state.canvas.side_borders()) badlines_under(state.canvas, y, [&](std::size_t r) { ++state.badline_counts[r]; });

    const std::size_t u = k % maps.cols;
    // The box is cleared before the rescoring, which is asked for 25 lines and 30 pixels around,
    // further than the places barred above. Those bounds aren't clamped here and can be negative.
    clear_sprite_box(maps, u, k / maps.cols);
    const auto c = static_cast<std::int64_t>(u);
    rescore_candidates(maps, std::int64_t{y} - 25, std::int64_t{y} + 25, c - 15, c + 15);
}

bool candidate_still_good(const PlacementState& state, std::int32_t x, std::int32_t y, SpriteChoice remembered,
                          double selected_base) {
    // usable_rows is as fresh as the last recompute_rows, so this answer holds between a select
    // and the next commit. Against a base of 100 a place needs 95 or more in the remembered kind
    // and colour.
    const std::size_t k = state.candidate_at(x, y);
    return state.allowed[k] && state.usable_rows[static_cast<std::size_t>(y)] && state.maps.best[k] >= state.min_gain &&
           state.maps.base[kind_index(remembered)][remembered.own][k] >= 0.95 * selected_base;
}

PlacementResult place_sprites_greedy(const SpriteOptions& options, const CanvasGeometry& canvas,
                                     const SpriteGainMaps& gains, ColorMask allowed, std::uint8_t d025,
                                     std::uint8_t d026, double min_gain, bool assist) {
    PlacementState state = start_placement(
        build_placement_maps(gains, allowed, d025, d026, options.kinds, options.blend, canvas.w, canvas.h), canvas,
        min_gain, assist);
    PlacementResult result;
    for (std::size_t i = 0; i < options.pins.size(); ++i) {
        const Pin& pin = options.pins[i];
        // The choice uses the maps as the earlier accepted pins left them, so the order of the
        // pins matters.
        const SpriteChoice choice =
            best_kind_and_color(state.maps, pin.x, pin.y, pin.kind, pin.own, allowed, d025, d026);
        const PlacedSprite sprite{i, pin.x, pin.y, choice.multicolor, choice.own};
        if (auto refusal = pin_refusal(state, options, result.sprites, sprite, result.counts)) {
            result.pin_failures.push_back({i, std::move(*refusal)});
            continue;
        }
        result.sprites.push_back(sprite);
        commit_sprite(state, pin.x, pin.y);
    }
    if (!options.zones.empty()) keep_out_of_zones(state, options.zones, options.zone_dma);
    AutomaticPlacement(state, options, result, allowed, d025, d026).run();
    return result;
}

std::vector<PlacedSprite> drop_sprites_until_plannable(std::span<const PlacedSprite> sprites,
                                                       const CanvasGeometry& canvas) {
    std::vector<PlacedSprite> list(sprites.begin(), sprites.end());
    while (!list.empty()) {
        // The plan is made again after a removal, because erasing shifts the indexes and the blame
        // can move to another sprite.
        const RasterPlan plan = check_sprite_plan(list, canvas);
        if (plan.timed) return list;
        std::optional<std::size_t> drop;
        if (plan.blamed && *plan.blamed < list.size() && !list[*plan.blamed].pinned()) {
            drop = plan.blamed;
        } else {
            for (std::size_t i = list.size(); i-- > 0;)
                if (!list[i].pinned()) {
                    drop = i;
                    break;
                }
        }
        // With just pins left the list is returned as it is, still unplannable, so a caller can't
        // take the result as proof of a working plan.
        if (!drop) return list;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*drop));
    }
    return list;
}

std::vector<PlacedSprite> drop_unhelpful_sprites(std::span<const PlacedSprite> sprites,
                                                 std::span<const float> reference, std::span<const float> current,
                                                 std::size_t width) {
    ensure(width > 0 && reference.size() == current.size(), "drop_unhelpful_sprites: error maps of different canvases");
    const auto w = static_cast<std::int64_t>(width), rows = static_cast<std::int64_t>(current.size() / width);
    std::vector<PlacedSprite> kept;
    for (const PlacedSprite& s : sprites) {
        if (s.pinned()) {
            kept.push_back(s);
            continue;
        }
        // A margin of 2 pixels is judged with the box: 28 x 25 = 700 pixels inside the canvas,
        // fewer at its edges.
        const std::int64_t x0 = std::max<std::int64_t>(s.x - 2, 0), x1 = std::min<std::int64_t>(s.x + 26, w);
        const std::int64_t y0 = std::max<std::int64_t>(s.y - 2, 0), y1 = std::min<std::int64_t>(s.y + 23, rows);
        ensure(x0 < x1 && y0 < y1, "drop_unhelpful_sprites: a sprite off the canvas");
        double before = 0, after = 0;
        for (std::int64_t y = y0; y < y1; ++y)
            for (std::int64_t x = x0; x < x1; ++x) {
                const auto i = static_cast<std::size_t>(y * w + x);
                before += reference[i];
                after += current[i];
            }
        const auto count = static_cast<double>((x1 - x0) * (y1 - y0));
        // The mean error must fall by more than 0.05: from 1.00 to 0.90 keeps the sprite, to 0.96
        // drops it.
        if (before / count - 0.05 > after / count) kept.push_back(s);
    }
    return kept;
}

IndexImage drop_sprites_in_rounds(std::vector<PlacedSprite>& sprites, IndexImage pixels, const IndexImage& alone,
                                  const PlacementTarget& placement, const CanvasGeometry& canvas,
                                  const std::function<IndexImage()>& solve, std::size_t& error_maps) {
    constexpr std::size_t PRUNE_ROUNDS = 3, PLAN_ROUNDS = 8;
    if (!sprites.empty()) {
        // The error of alone is the fixed yardstick for the pruning rounds, while the current
        // error is measured again after a solve.
        const std::vector<float> reference = placement_error_map(placement, alone);
        ++error_maps;
        for (std::size_t round = 0; round < PRUNE_ROUNDS; ++round) {
            const std::vector<float> current = placement_error_map(placement, pixels);
            ++error_maps;
            std::vector<PlacedSprite> kept = drop_unhelpful_sprites(sprites, reference, current, canvas.w);
            if (kept.size() == sprites.size()) break;
            // The caller's list is updated before solve runs, since solve takes no arguments and
            // can't be handed the remaining sprites.
            sprites = std::move(kept);
            pixels = solve();
        }
    }
    for (std::size_t round = 0; round < PLAN_ROUNDS && !sprites.empty(); ++round) {
        std::vector<PlacedSprite> kept = drop_sprites_until_plannable(sprites, canvas);
        if (kept.size() == sprites.size()) break;
        sprites = std::move(kept);
        pixels = solve();
    }
    return pixels;
}

}  // namespace kelvorin::core

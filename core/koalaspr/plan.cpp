// The raster multiplex plan: the hardware-sprite assignment, what a failed assignment blames, the
// repair search of the bordered canvases and the trial build of the side border's kernel.
#include "core/koalaspr/plan.hpp"

#include "core/error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <numeric>

namespace kelvorin::core {
namespace {

constexpr std::size_t CHARACTER_ROWS = 25;

// Bit n stands for hardware sprite n, the layout that BadlineMasks and allowed_on_badline use too,
// so the table entries compare directly with a row's mask. For example, set_of({1, 4}) gives 2 |
// 16 = 18.
constexpr std::uint8_t set_of(std::initializer_list<int> sprites) {
    std::uint8_t mask = 0;
    for (const int n : sprites) mask = static_cast<std::uint8_t>(mask | 1u << n);
    return mask;
}

// The hardware sprites that may share one badline's line with the side borders open: the kernel has
// time for the fetches of these sets only.
constexpr std::array<std::uint8_t, 21> PAL_BADLINE_SETS{
    set_of({}),     set_of({1}),    set_of({2}),    set_of({1, 2}), set_of({3}),    set_of({2, 3}), set_of({4}),
    set_of({1, 4}), set_of({3, 4}), set_of({5}),    set_of({1, 5}), set_of({2, 5}), set_of({4, 5}), set_of({6}),
    set_of({5, 6}), set_of({7}),    set_of({1, 7}), set_of({2, 7}), set_of({3, 7}), set_of({4, 7}), set_of({6, 7})};
// In both tables every subset of a listed set is listed as well. The assignment depends on this:
// it fills a row's mask one sprite at a time and tests each partial set, so a missing subset would
// turn away a combination that is allowed once complete. The PAL table has no set with sprite 0
// and none above two members, while this one reaches four.
constexpr std::array<std::uint8_t, 65> NTSC_BADLINE_SETS{
    set_of({}),           set_of({0}),          set_of({1}),          set_of({0, 1}),       set_of({2}),
    set_of({0, 2}),       set_of({1, 2}),       set_of({0, 1, 2}),    set_of({3}),          set_of({0, 3}),
    set_of({1, 3}),       set_of({0, 1, 3}),    set_of({2, 3}),       set_of({0, 2, 3}),    set_of({1, 2, 3}),
    set_of({0, 1, 2, 3}), set_of({4}),          set_of({0, 4}),       set_of({1, 4}),       set_of({2, 4}),
    set_of({0, 2, 4}),    set_of({3, 4}),       set_of({2, 3, 4}),    set_of({5}),          set_of({0, 5}),
    set_of({1, 5}),       set_of({2, 5}),       set_of({1, 2, 5}),    set_of({3, 5}),       set_of({4, 5}),
    set_of({1, 4, 5}),    set_of({3, 4, 5}),    set_of({6}),          set_of({0, 6}),       set_of({1, 6}),
    set_of({0, 1, 6}),    set_of({2, 6}),       set_of({1, 2, 6}),    set_of({3, 6}),       set_of({2, 3, 6}),
    set_of({4, 6}),       set_of({3, 4, 6}),    set_of({5, 6}),       set_of({0, 5, 6}),    set_of({1, 5, 6}),
    set_of({2, 5, 6}),    set_of({3, 5, 6}),    set_of({4, 5, 6}),    set_of({3, 4, 5, 6}), set_of({7}),
    set_of({0, 7}),       set_of({1, 7}),       set_of({2, 7}),       set_of({0, 2, 7}),    set_of({1, 2, 7}),
    set_of({3, 7}),       set_of({2, 3, 7}),    set_of({4, 7}),       set_of({5, 7}),       set_of({0, 5, 7}),
    set_of({3, 5, 7}),    set_of({6, 7}),       set_of({1, 6, 7}),    set_of({2, 6, 7}),    set_of({5, 6, 7})};

// The lines that must lie between the last line of one sprite and the first line of the next on
// the same hardware sprite. After a sprite at y = 50, the next may start at 73 with a gap of 2, or
// at 75 with a gap of 4.
std::int32_t reuse_gap(const CanvasGeometry& canvas) { return canvas.bordered() ? 4 : 2; }

bool covers(const PlacedSprite& s, std::int64_t line) { return s.y <= line && line < std::int64_t{s.y} + SPRITE_H; }

// The character rows whose first line lies within the sprite's 21 lines.
template <class Body>
void rows_under(const CanvasGeometry& canvas, const PlacedSprite& s, Body body) {
    // Badlines are 8 lines apart, so a 21-line sprite meets at most three of them, and none when
    // it lies wholly above or below the bitmap window.
    for (std::size_t r = 0; r < CHARACTER_ROWS; ++r)
        if (covers(s, static_cast<std::int64_t>(canvas.bitmap_y + 8 * r))) body(r);
}

void check_inside(std::span<const PlacedSprite> sprites, const CanvasGeometry& canvas) {
    for (const PlacedSprite& s : sprites) {
        // The sums are made in 64 bits, so a coordinate near the limit of its type can't wrap
        // round and pass the test.
        ensure(s.x >= 0 && std::int64_t{s.x} + SPRITE_W <= static_cast<std::int64_t>(canvas.w) && s.y >= 0 &&
                   std::int64_t{s.y} + SPRITE_H <= static_cast<std::int64_t>(canvas.h),
               "the raster plan: a sprite outside the canvas");
        ensure(std::int64_t{canvas.first_line} + s.y + SPRITE_H - 1 <= 312,
               "the raster plan: a sprite past the frame's last raster line");
    }
}

// The plan keeps its default timed = false, and its hardware list stays empty because no
// assignment came out.
RasterPlan failure(std::string message, std::optional<std::size_t> blamed) {
    RasterPlan plan;
    plan.message = std::move(message);
    plan.blamed = blamed;
    return plan;
}

// Why no hardware sprites could be given, and whom to blame.
RasterPlan assignment_failure(std::span<const PlacedSprite> sprites, const CanvasGeometry& canvas,
                              std::size_t failed_on) {
    constexpr std::string_view EIGHT = "more than 8 sprites on a line";
    // Without open side borders the reuse gap is the only thing that can refuse a hardware sprite,
    // so there is no badline to look for and no sprite is blamed.
    if (!canvas.side_borders()) return failure(std::string(EIGHT), std::nullopt);
    const std::size_t badline_limit = canvas.ntsc ? 3 : 2;
    const auto count_on = [&](std::int64_t line) {
        return static_cast<std::size_t>(std::ranges::count_if(sprites, [&](const PlacedSprite& s) { return covers(s, line); }));
    };
    // Sheer numbers are looked at first, from the top line down. What follows this loop is reached
    // only when every line is within its limit, so the cause there is which hardware sprites meet,
    // not how many.
    for (std::int64_t line = 0; line < static_cast<std::int64_t>(canvas.h); ++line) {
        const bool badline = is_badline_line(canvas, line);
        const std::size_t limit = badline ? badline_limit : 8;
        if (count_on(line) <= limit) continue;
        if (!badline) return failure(std::string(EIGHT), blame_sprite_on_line(sprites, line));
        return failure(fmt::format("more than {} sprites on line {} (with the side borders open, a badline's line has "
                                   "time for {})",
                                   limit, line, limit),
                       blame_sprite_on_line(sprites, line));
    }
    if (canvas.ntsc) {
        std::optional<std::size_t> blamed;
        if (!sprites[failed_on].pinned()) {
            blamed = failed_on;
        } else {
            for (std::size_t i = 0; i < sprites.size(); ++i)
                if (!sprites[i].pinned() && std::abs(sprites[i].y - sprites[failed_on].y) <= 20 &&
                    (!blamed || sprites[i].y >= sprites[*blamed].y))
                    blamed = i;
        }
        return failure("the sprites beside each other on a badline's line can't be given hardware sprites that fit "
                       "there (with the side borders open only some sets can)",
                       blamed);
    }
    std::optional<std::size_t> blamed;
    // Counts above 2 have already returned, and sprites 1 to 7 may each stand alone on a badline,
    // so pairs are what remains to blame. The search goes up from the bottom and stops at the
    // first badline with a pair, even when both its sprites are pinned and the blame stays empty.
    for (std::int64_t line = static_cast<std::int64_t>(canvas.h) - 1; line >= 0; --line)
        if (is_badline_line(canvas, line) && count_on(line) == 2) {
            blamed = blame_sprite_on_line(sprites, line);
            break;
        }
    return failure("the sprites beside each other on a badline's line can't be given hardware sprites that fit there "
                   "(with the side borders open only some pairs can)",
                   blamed);
}

// One try of the repair search: an assignment and its timing.
struct Attempt {
    // The pairs gathered over all passes so far; each new try copies them and adds one, so earlier
    // repairs stay in force.
    std::vector<ForcedPair> forced;
    std::vector<std::uint8_t> hardware;
    RasterPlan plan;
};

}  // namespace

bool allowed_on_badline(std::uint8_t set, bool ntsc) {
    const auto sets = ntsc ? std::span<const std::uint8_t>(NTSC_BADLINE_SETS) : std::span<const std::uint8_t>(PAL_BADLINE_SETS);
    return std::ranges::find(sets, set) != sets.end();
}

bool is_badline_line(const CanvasGeometry& canvas, std::int64_t line) {
    const std::int64_t in_window = line - static_cast<std::int64_t>(canvas.bitmap_y);
    // The test for a negative offset has to be there, since -8 % 8 is 0 as well. The offsets that
    // pass are 0, 8 and so on up to 192, which makes 25 rows.
    return in_window >= 0 && in_window < 200 && in_window % 8 == 0;
}

std::size_t most_sprites_on_a_line(std::span<const PlacedSprite> sprites, const CanvasGeometry& canvas) {
    // Each sprite adds one from its first line and takes it back after its last.
    std::vector<std::int32_t> change(canvas.h + SPRITE_H + 1, 0);
    for (const PlacedSprite& s : sprites) {
        // A start outside the canvas would index outside `change`. The last valid start, h - 1,
        // takes its one back at h + 20, which the 22 spare entries have room for.
        if (s.y < 0 || static_cast<std::size_t>(s.y) >= canvas.h) continue;
        ++change[static_cast<std::size_t>(s.y)];
        --change[static_cast<std::size_t>(s.y) + SPRITE_H];
    }
    std::int32_t on = 0, most = 0;
    for (std::size_t line = 0; line < canvas.h; ++line) most = std::max(most, on += change[line]);
    return static_cast<std::size_t>(most);
}

// Only the last sprite given to each hardware sprite is remembered, so the answer holds only when
// sprites are offered in order of rising y.
bool hardware_sprite_fits(std::uint8_t n, const PlacedSprite& sprite, const HardwareState& state,
                          const BadlineMasks& masks, const CanvasGeometry& canvas) {
    if (state.used[n] && sprite.y < state.last_y[n] + reuse_gap(canvas) + SPRITE_H) return false;
    if (!canvas.side_borders()) return true;
    if (!hardware_sprite_reaches(n, sprite.x, sprite.y, canvas)) return false;
    bool fits = true;
    rows_under(canvas, sprite, [&](std::size_t r) {
        if (!allowed_on_badline(static_cast<std::uint8_t>(masks[r] | 1u << n), canvas.ntsc)) fits = false;
    });
    return fits;
}

bool hardware_sprite_reaches(std::uint8_t n, std::int64_t x, std::int64_t y, const CanvasGeometry& canvas) {
    if (!canvas.side_borders()) return true;
    // Sprites 0 and 1 show right of these x only past the side border's kernel writes.
    if (n == 1) return x + SPRITE_W <= 376;
    if (n != 0) return true;
    // The right edge must stay at 370 or less for sprite 0, against 376 for sprite 1.
    if (x + SPRITE_W >= 371) return false;
    const std::int64_t start = std::int64_t{canvas.first_line} + y;
    // On PAL the first raster line decides: 31 and 245 pass, 32 and 244 don't. NTSC has no such
    // limit.
    return canvas.ntsc || start < 32 || start > 244;
}

std::expected<std::vector<std::uint8_t>, std::size_t> assign_hardware_sprites(std::span<const PlacedSprite> sprites,
                                                                              std::span<const ForcedPair> forced,
                                                                              const CanvasGeometry& canvas) {
    const std::int32_t gap = reuse_gap(canvas);
    std::vector<std::size_t> order(sprites.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The sweep down the screen needs rising y for the reuse test. Ties go by x and then by list
    // order, so the same list gives the same assignment each time; `out` is still indexed by the
    // caller's order.
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        return sprites[a].y != sprites[b].y ? sprites[a].y < sprites[b].y : sprites[a].x < sprites[b].x;
    });
    HardwareState state;
    BadlineMasks masks{};
    std::vector<std::uint8_t> out(sprites.size(), 0);
    for (const std::size_t i : order) {
        const PlacedSprite& s = sprites[i];
        std::optional<std::uint8_t> chosen;
        const auto pair = std::ranges::find(forced, i, &ForcedPair::first);
        if (pair != forced.end()) {
            // A forced pair gets no substitute. If its hardware sprite doesn't fit, the whole
            // assignment fails on this sprite and the repair search moves on to its next try.
            if (!hardware_sprite_fits(pair->second, s, state, masks, canvas)) return std::unexpected(i);
            chosen = pair->second;
        } else {
            // A hardware sprite a forced pair needs before this sprite would free it stays free for it.
            const auto needed_elsewhere = [&](std::uint8_t n) {
                return std::ranges::any_of(forced, [&](const ForcedPair& f) {
                    // Given to this sprite, n would be free again only at s.y + gap + 21. With a
                    // gap of 4 and s.y = 100, a forced sprite starting at 100 to 124 therefore
                    // keeps n reserved, and one at 125 doesn't.
                    return f.first != i && f.second == n && sprites[f.first].y >= s.y &&
                           sprites[f.first].y <= s.y + gap + 20;
                });
            };
            // The scan goes upward and replaces the choice only for a strictly better one, so ties
            // keep the lowest number. With 0 and 1 both unused, 0 is taken; with all used and both
            // 2 and 5 fitting, last y 40 and 30, 5 is taken.
            for (std::uint8_t n = 0; n < 8; ++n) {
                if (!hardware_sprite_fits(n, s, state, masks, canvas) || needed_elsewhere(n)) continue;
                // A never-used hardware sprite beats a used one; of two used ones, the one whose last
                // sprite started higher.
                if (!chosen || (!state.used[n] && state.used[*chosen]) ||
                    (state.used[n] && state.used[*chosen] && state.last_y[n] < state.last_y[*chosen]))
                    chosen = n;
            }
            if (!chosen) return std::unexpected(i);
        }
        out[i] = *chosen;
        state.used[*chosen] = true;
        state.last_y[*chosen] = s.y;
        if (canvas.side_borders())
            rows_under(canvas, s, [&](std::size_t r) { masks[r] = static_cast<std::uint8_t>(masks[r] | 1u << *chosen); });
    }
    return out;
}

RasterPlan plan_sprite_multiplex(std::span<const PlacedSprite> sprites, const CanvasGeometry& canvas) {
    check_inside(sprites, canvas);
    auto assigned = assign_hardware_sprites(sprites, {}, canvas);
    if (!assigned) return assignment_failure(sprites, canvas, assigned.error());
    RasterPlan first = time_raster_handlers(sprites, *assigned, canvas);
    if (first.timed || !canvas.bordered()) return first;

    // Repair: give the blamed sprite another hardware sprite, pass after pass, following the try whose
    // failure moved furthest down the screen.
    Attempt current{{}, *assigned, first};
    // At most 8 passes of 7 alternatives each, so up to 56 more assignments and timings. A failure
    // that blames no sprite ends the search, as there is nothing to move.
    for (int pass = 0; pass < 8 && current.plan.blamed; ++pass) {
        const std::size_t blamed = *current.plan.blamed;
        std::optional<Attempt> best;
        for (std::uint8_t j = 0; j < 8; ++j) {
            if (j == current.hardware[blamed]) continue;
            std::vector<ForcedPair> forced = current.forced;
            forced.emplace_back(blamed, j);
            auto again = assign_hardware_sprites(sprites, forced, canvas);
            if (!again) continue;
            RasterPlan plan = time_raster_handlers(sprites, *again, canvas);
            if (plan.timed) return plan;
            if (!plan.blamed) continue;
            const std::int32_t y = sprites[*plan.blamed].y;
            // The new blame must lie strictly lower than the old one, so no sprite is forced twice
            // and the search can't circle. With the blame at y = 60 and tries failing at 60, 90
            // and 130, the one at 130 is followed.
            if (y > sprites[blamed].y && (!best || y > sprites[*best->plan.blamed].y))
                best = Attempt{std::move(forced), std::move(*again), std::move(plan)};
        }
        if (!best) break;
        current = std::move(*best);
    }
    // When the repair fails, the caller gets the message and blame of the plain assignment, not
    // those of a half-repaired one.
    return first;
}

RasterPlan check_sprite_plan(std::span<const PlacedSprite> sprites, const CanvasGeometry& canvas,
                             const KernelBuilder& build) {
    RasterPlan plan = plan_sprite_multiplex(sprites, canvas);
    if (!plan.timed || !canvas.side_borders()) return plan;
    // Only whether the build succeeds matters here, so the picture data is zeros of the right
    // sizes and the finished program is thrown away.
    FullscreenInput input;
    input.initial_writes = plan.start_writes;
    input.timed_writes = plan.line_writes;
    input.bitmap.assign(8000, 0);
    input.screen.assign(1000, 0);
    input.colors = std::vector<std::uint8_t>(1000, 0);
    input.multicolor = true;
    input.sprite_blocks.assign(sprites.size(), SpriteBlock{});
    input.ntsc = canvas.ntsc;
    auto built = build(input);
    if (built) return plan;

    // A failure without a line counts as just below the canvas, which puts the blame on the lowest
    // unpinned sprite.
    const std::int64_t line = built.error().line ? std::int64_t{*built.error().line}
                                                 : std::int64_t{canvas.first_line} + static_cast<std::int64_t>(canvas.h);
    std::optional<std::size_t> blamed;
    std::int64_t nearest = 0;
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        if (sprites[i].pinned()) continue;
        const std::int64_t top = std::int64_t{canvas.first_line} + sprites[i].y, bottom = top + SPRITE_H - 1;
        const std::int64_t distance = line < top ? top - line : line > bottom ? line - bottom : 0;
        if (!blamed || distance < nearest) {
            blamed = i;
            nearest = distance;
        }
    }
    // The plan had succeeded up to here, so its success has to be taken back by hand. The hardware
    // list and the start writes stay filled in, so callers must go by `timed`.
    plan.timed = false;
    plan.line_writes.clear();
    plan.message = fmt::format("the side border's kernel can't be made: {}", built.error().text);
    plan.blamed = blamed;
    return plan;
}

std::optional<std::size_t> blame_sprite_on_line(std::span<const PlacedSprite> sprites, std::int64_t line) {
    std::optional<std::size_t> blamed;
    for (std::size_t i = 0; i < sprites.size(); ++i)
        if (!sprites[i].pinned() && covers(sprites[i], line) && (!blamed || sprites[i].y >= sprites[*blamed].y))
            blamed = i;
    return blamed;
}

std::uint8_t first_spare_color(ColorMask allowed, std::span<const std::uint8_t> taken) {
    std::optional<std::uint8_t> lowest;
    for (std::uint8_t c = 0; c < 16; ++c) {
        if ((allowed >> c & 1u) == 0) continue;
        // Kept as the fallback for when every allowed colour is taken. With colours 1 and 3
        // allowed, taken {1} gives 3, and taken {1, 3} gives 1. The 0 for an empty mask is not an
        // allowed colour.
        if (!lowest) lowest = c;
        if (std::ranges::find(taken, c) == taken.end()) return c;
    }
    return lowest.value_or(0);
}

}  // namespace kelvorin::core

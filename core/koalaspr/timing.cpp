// The timing of the raster plan's register writes: the jobs the raster code has in a frame (reusing
// a hardware sprite, opening the borders, Y values the frame's start can't hold), fitted into the
// CPU cycles the VIC-II leaves on each raster line.
#include "core/koalaspr/plan.hpp"

#include "core/error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>

namespace kelvorin::core {
namespace {

// Each hardware sprite has an X and Y register pair, so those addresses step by 2, while colours
// and pointers step by 1. X_HIGH, ENABLE and MULTICOLOR hold one bit per hardware sprite.
constexpr std::uint16_t SPRITE_X = 0xD000, SPRITE_Y = 0xD001, X_HIGH = 0xD010, CONTROL = 0xD011,
                        ENABLE = 0xD015, MULTICOLOR = 0xD01C, SPRITE_COLOR = 0xD027, POINTERS = 0x43F8;
constexpr std::uint8_t BORDERS_OPEN = 0x33, BORDERS_CLOSED = 0x3B;
// Cycle charges: 6 for a register write, as an immediate load and an absolute store take, and 14
// for entering a handler.
constexpr std::int32_t WRITE = 6, ENTRY = 14;
constexpr std::size_t FRAME_LINES = 312;

std::int32_t y_value(const CanvasGeometry& canvas, const PlacedSprite& s) {
    return static_cast<std::int32_t>(canvas.first_line) + s.y - 1;
}

std::uint32_t x_value(const CanvasGeometry& canvas, const PlacedSprite& s) { return sprite_x_register(s.x, canvas); }

std::uint8_t bit(std::uint8_t n) { return static_cast<std::uint8_t>(1u << n); }

enum class JobKind : std::uint8_t { reuse, border, y_write };

// One piece of work for the raster code. Its writes may start on line `earliest` and must be
// finished by the end of line `deadline`.
struct Job {
    JobKind kind;
    std::uint8_t value = 0;   // a Y write's value
    std::size_t sprite = 0;   // a reuse's new sprite
    std::uint8_t n = 0;       // the hardware sprite
    std::int32_t earliest = 0, deadline = 0;
};

// What the sprite registers hold as the frame goes on.
struct Registers {
    // Only registers whose write can be skipped are tracked; Y, the low X byte and the pointer are
    // written at every reuse.
    std::array<std::uint8_t, 8> color{};
    std::uint8_t x_high = 0, multicolor = 0;
};

using Writes = std::vector<RegisterWrite>;

// A job's writes against the registers as they are, and the registers after them.
Writes writes_of(const Job& job, std::span<const PlacedSprite> sprites, const CanvasGeometry& canvas,
                 Registers& regs) {
    const std::uint8_t n = job.n;
    const auto at = [n](std::uint16_t base, std::uint8_t step) { return static_cast<std::uint16_t>(base + step * n); };
    switch (job.kind) {
        case JobKind::border: return {{CONTROL, BORDERS_OPEN}};
        case JobKind::y_write: return {{at(SPRITE_Y, 2), job.value}};
        case JobKind::reuse: break;
    }
    const PlacedSprite& s = sprites[job.sprite];
    const std::uint32_t x = x_value(canvas, s);
    // These three writes are always needed. Up to three more follow, so a reuse costs 18 to 36
    // cycles depending on what the registers hold. The pointer selects a 64-byte block of the
    // VIC-II's memory bank, with placed sprite 0 at block 16.
    Writes out{{at(SPRITE_Y, 2), static_cast<std::uint8_t>(y_value(canvas, s) & 0xFF)},
               {at(SPRITE_X, 2), static_cast<std::uint8_t>(x & 0xFF)},
               {at(POINTERS, 1), static_cast<std::uint8_t>(job.sprite + 16)}};
    if ((s.own & 15) != regs.color[n]) {
        regs.color[n] = s.own & 15;
        out.push_back({at(SPRITE_COLOR, 1), regs.color[n]});
    }
    const bool high = (x >> 8) != 0;
    // The register is shared by all eight hardware sprites, so the tracked byte is changed in one
    // bit and written whole. A wrong tracked value would move other sprites by 256 pixels.
    if (high != ((regs.x_high & bit(n)) != 0)) {
        regs.x_high = static_cast<std::uint8_t>(high ? regs.x_high | bit(n) : regs.x_high & ~bit(n));
        out.push_back({X_HIGH, regs.x_high});
    }
    if (s.multicolor != ((regs.multicolor & bit(n)) != 0)) {
        regs.multicolor = static_cast<std::uint8_t>(s.multicolor ? regs.multicolor | bit(n) : regs.multicolor & ~bit(n));
        out.push_back({MULTICOLOR, regs.multicolor});
    }
    return out;
}

// What both kernels start from.
struct Prepared {
    std::array<std::vector<std::size_t>, 8> groups;  // each hardware sprite's sprites, top first
    std::size_t most = 0;
    std::array<std::int32_t, FRAME_LINES> free{};
    Writes start;
    Registers regs;
    std::vector<Job> jobs;
};

// Splits the sprites by hardware sprite and separates the work: the top sprite of each group goes
// into the start writes, and everything later in the frame becomes a job with a range of lines. It
// also checks the assignment, so the code after it can index by hardware number.
Prepared prepare(std::span<const PlacedSprite> sprites, std::span<const std::uint8_t> hardware,
                 const CanvasGeometry& canvas) {
    ensure(hardware.size() == sprites.size(), "the raster timing: a hardware sprite a placed sprite");
    Prepared p;
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        ensure(hardware[i] < 8, "the raster timing: a hardware sprite out of 0-7");
        p.groups[hardware[i]].push_back(i);
    }
    // Top first matters below: the front sprite is set at the frame's start, and each later one is
    // timed against the one before it.
    for (auto& group : p.groups)
        std::ranges::stable_sort(group, {}, [&](std::size_t i) { return sprites[i].y; });
    p.most = most_sprites_on_a_line(sprites, canvas);
    p.free = free_cycles_per_line(sprites, hardware, canvas);

    const bool wide = canvas.side_borders();
    std::array<std::optional<Job>, 8> late, park;
    std::uint8_t enable = 0;
    for (std::uint8_t n = 0; n < 8; ++n) {
        if (p.groups[n].empty()) continue;
        const std::size_t k = p.groups[n].front();
        const PlacedSprite& s = sprites[k];
        const std::int32_t y = y_value(canvas, s);
        std::uint8_t start_y = static_cast<std::uint8_t>(y & 0xFF);
        // A first sprite past raster line 255 can't be set at the frame's start: its Y is written later.
        if (!wide && y > 256) {
            start_y = 0;
            late[n] = Job{JobKind::y_write, static_cast<std::uint8_t>(y - 256), 0, n, y - 255, 255};
        } else if (wide && y > 255) {
            start_y = 255;
            late[n] = Job{JobKind::y_write, static_cast<std::uint8_t>(y - 256), 0, n, y - 255, 254};
        }
        const std::uint32_t x = x_value(canvas, s);
        p.start.push_back({static_cast<std::uint16_t>(SPRITE_Y + 2 * n), start_y});
        p.start.push_back({static_cast<std::uint16_t>(SPRITE_X + 2 * n), static_cast<std::uint8_t>(x & 0xFF)});
        p.start.push_back({static_cast<std::uint16_t>(POINTERS + n), static_cast<std::uint8_t>(k + 16)});
        p.start.push_back({static_cast<std::uint16_t>(SPRITE_COLOR + n), static_cast<std::uint8_t>(s.own & 15)});
        p.regs.color[n] = s.own & 15;
        if (x >> 8) p.regs.x_high |= bit(n);
        if (s.multicolor) p.regs.multicolor |= bit(n);
        enable |= bit(n);
        // On PAL a sprite left at a Y below 27 would show again on the lines past 255 of a bordered frame.
        const PlacedSprite& lowest = sprites[p.groups[n].back()];
        if (!canvas.ntsc && canvas.bordered() && y_value(canvas, lowest) <= 26)
            park[n] = Job{JobKind::y_write, 39, 0, n, static_cast<std::int32_t>(canvas.first_line) + lowest.y + 21,
                          y_value(canvas, lowest) + 255};
    }
    // These registers cover all eight sprites, so they are written once, after the loop has
    // collected every bit. The start comes to four writes per used hardware sprite plus three.
    p.start.push_back({X_HIGH, p.regs.x_high});
    p.start.push_back({MULTICOLOR, p.regs.multicolor});
    p.start.push_back({ENABLE, enable});

    const auto reuses = [&](std::uint8_t n) {
        const auto& group = p.groups[n];
        for (std::size_t j = 1; j < group.size(); ++j) {
            const auto first_line = static_cast<std::int32_t>(canvas.first_line);
            p.jobs.push_back(Job{JobKind::reuse, 0, group[j], n, first_line + sprites[group[j - 1]].y + 21,
                                 first_line + sprites[group[j]].y - 2});
        }
    };
    // The lines between the two border comparisons, 247 and 251.
    const Job border{JobKind::border, 0, 0, 0, 248, 250};
    // The order of the list decides ties between jobs in both timing methods, so it affects which
    // plan comes out.
    if (wide) {
        for (std::uint8_t n = 0; n < 8; ++n) {
            if (late[n]) p.jobs.push_back(*late[n]);
            reuses(n);
            if (park[n]) p.jobs.push_back(*park[n]);
        }
        p.jobs.push_back(border);
    } else {
        for (std::uint8_t n = 0; n < 8; ++n) reuses(n);
        if (canvas.bordered()) p.jobs.push_back(border);
        for (const auto& job : late)
            if (job) p.jobs.push_back(*job);
        for (const auto& job : park)
            if (job) p.jobs.push_back(*job);
    }
    return p;
}

// Keeps the hardware assignment and the sprite count so that a refused plan can still be reported.
// `blamed` is set only when one sprite's reuse is at fault.
RasterPlan failed(std::string message, std::optional<std::size_t> blamed, std::size_t most,
                  std::span<const std::uint8_t> hardware) {
    RasterPlan plan;
    plan.message = std::move(message);
    plan.blamed = blamed;
    plan.most = most;
    plan.hardware.assign(hardware.begin(), hardware.end());
    return plan;
}

// Where the CPU is in the frame: a raster line and the cycles used on it.
struct Cursor {
    std::int32_t line = 0, used = 0;
};

// Lines outside the table count as 63 free cycles, so advance always comes to an end when the work
// runs past the frame.
std::int32_t free_on(const std::array<std::int32_t, FRAME_LINES>& free, std::int32_t line) {
    return line >= 0 && static_cast<std::size_t>(line) < FRAME_LINES ? free[static_cast<std::size_t>(line)] : 63;
}

// Spends cycles from the cursor on, carrying what doesn't fit to the following lines. With 20
// free, 14 used and 10 to spend, 6 go here and 4 to the next line. An exactly filled line keeps
// the cursor on it.
void advance(Cursor& c, std::int32_t cycles, const std::array<std::int32_t, FRAME_LINES>& free) {
    const std::int32_t left = free_on(free, c.line) - c.used;
    if (cycles <= left) {
        c.used += cycles;
        return;
    }
    cycles -= std::max(left, 0);
    ++c.line;
    // A line with no free cycles is passed over whole, as the CPU gets nothing done on it.
    while (cycles > free_on(free, c.line)) {
        cycles -= free_on(free, c.line);
        ++c.line;
    }
    c.used = cycles;
}

// The first job of `left` (list order) that is best by `less`.
template <class Less>
std::size_t first_best(const std::vector<Job>& jobs, const std::vector<bool>& left, Less less) {
    // jobs.size() stands for no job found, and a strict `less` keeps the earlier job on a tie.
    std::size_t best = jobs.size();
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (left[i] && (best == jobs.size() || less(jobs[i], jobs[best]))) best = i;
    return best;
}

// Raster lines past 255 need the counter's ninth bit, which lies in another register than the low
// eight; waiting for them is charged 7 cycles more.
std::int32_t wait_cost(std::int32_t line) { return line < 256 ? 13 : 20; }

// A handler still being filled. Its cost covers the entry, waits and writes; the exit is added
// when the plan is put together.
struct OpenHandler {
    RasterHandler handler;
    std::int32_t cost = ENTRY;
    std::int32_t latest = 0;  // its line and its waits' lines, the latest of them
};

}  // namespace

// Starts from a line's cycles and takes off the bitmap's and the sprites' fetches. Hardware
// numbers must be below 8, which prepare checks before calling this.
std::array<std::int32_t, 312> free_cycles_per_line(std::span<const PlacedSprite> sprites,
                                                   std::span<const std::uint8_t> hardware,
                                                   const CanvasGeometry& canvas) {
    ensure(hardware.size() == sprites.size(), "free_cycles_per_line: a hardware sprite a placed sprite");
    // The hardware sprites fetched on each line: those that show a sprite on it or on the next.
    std::array<std::uint8_t, FRAME_LINES> counted{};
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const std::int64_t top = std::int64_t{canvas.first_line} + sprites[i].y;
        for (std::int64_t line = top - 1; line <= top + 20; ++line)
            if (line >= 0 && line < static_cast<std::int64_t>(FRAME_LINES))
                counted[static_cast<std::size_t>(line)] |= bit(hardware[i]);
    }
    std::array<std::int32_t, 312> out{};
    for (std::size_t line = 0; line < FRAME_LINES; ++line) {
        std::int32_t f = canvas.ntsc ? 61 : 59;
        // Every eighth line of the bitmap, 51 to 243, is a bad line, on which the VIC-II takes the
        // bus to fetch a row's colours.
        if (line >= 48 && line <= 247 && line % 8 == 3) f -= 43;
        const std::uint8_t m = counted[line];
        // A run of consecutive sprite numbers costs 3 more: it starts at sprite 0 or after a gap.
        const std::uint8_t run_starts = static_cast<std::uint8_t>(m & ~(m << 1));
        // Sprites 0 and 1 cost 4 + 3 = 7 cycles, 0 and 2 cost 4 + 6 = 10 because of the gap. All
        // eight on a PAL bad line give 59 - 43 - 19 = -3, held to 0.
        f -= 2 * std::popcount(m) + 3 * std::popcount(run_starts);
        out[line] = std::max(f, 0);
    }
    return out;
}

// Builds a chain of raster handlers greedily: take the most urgent job that may run now, or else
// the next to open up, and put it in the current handler or a new one. A cursor follows the CPU
// over the free cycles, and the first missed deadline ends the attempt without trying another
// order.
RasterPlan time_raster_handlers(std::span<const PlacedSprite> sprites, std::span<const std::uint8_t> hardware,
                                const CanvasGeometry& canvas) {
    if (canvas.side_borders()) return time_border_kernel(sprites, hardware, canvas);
    Prepared p = prepare(sprites, hardware, canvas);
    const bool bordered = canvas.bordered();
    const std::int32_t exit = bordered ? 40 : 34;

    std::vector<OpenHandler> chain(1);
    chain[0].handler.line = static_cast<std::uint16_t>(!bordered ? 251 : canvas.ntsc ? 5 : 1);
    chain[0].latest = chain[0].handler.line;
    for (const RegisterWrite& w : p.start) chain[0].handler.steps.push_back(HandlerStep::write(w.address, w.value));
    chain[0].cost += WRITE * static_cast<std::int32_t>(p.start.size());

    std::optional<Cursor> cursor;
    // Only a bordered start shares its frame with the jobs. Otherwise the cursor stays empty, and
    // the first job opens a handler of its own.
    if (bordered) {
        cursor = Cursor{chain[0].handler.line, 0};
        advance(*cursor, chain[0].cost, p.free);
    }

    std::vector<bool> left(p.jobs.size(), true);
    std::size_t remaining = p.jobs.size();
    std::optional<std::size_t> opener;  // the handler that opened the borders
    bool any_done = false;
    while (remaining > 0) {
        std::size_t pick = p.jobs.size();
        if (cursor) {
            const std::int32_t now = cursor->line;
            std::vector<bool> ready = left;
            for (std::size_t i = 0; i < p.jobs.size(); ++i) ready[i] = left[i] && p.jobs[i].earliest <= now;
            // Among jobs already allowed to run, the earliest deadline goes first.
            pick = first_best(p.jobs, ready, [](const Job& a, const Job& b) { return a.deadline < b.deadline; });
        }
        if (pick == p.jobs.size()) {
            pick = first_best(p.jobs, left, [](const Job& a, const Job& b) {
                return a.earliest != b.earliest ? a.earliest < b.earliest : a.deadline < b.deadline;
            });
            const Job& job = p.jobs[pick];
            bool start_new = !cursor;
            if (cursor) {
                Cursor after = *cursor;
                advance(after, exit, p.free);
                start_new = after.line < job.earliest - 1;
            }
            if (start_new) {
                if (cursor) advance(*cursor, exit, p.free);
                // The size before the push is the index the new handler will get.
                chain.back().handler.next = chain.size();
                OpenHandler next;
                next.handler.line = static_cast<std::uint16_t>(job.earliest);
                next.latest = job.earliest;
                chain.push_back(std::move(next));
                cursor = Cursor{job.earliest, 0};
                advance(*cursor, ENTRY, p.free);
            }
        }
        const Job& job = p.jobs[pick];
        // Taken after the push above, which can move the chain's elements and would leave an older
        // reference dangling.
        OpenHandler& current = chain.back();
        // A wait is added and paid for even when the cursor is already past the line; only a line
        // the handler has started on or waited for is skipped.
        if (job.earliest > current.latest) {
            current.handler.steps.push_back(HandlerStep::wait(static_cast<std::uint16_t>(job.earliest)));
            current.latest = job.earliest;
            current.cost += wait_cost(job.earliest);
            if (cursor->line < job.earliest) *cursor = Cursor{job.earliest, 0};
            advance(*cursor, wait_cost(job.earliest), p.free);
        }
        // This updates the tracked registers, so jobs must be turned into writes in the order they
        // will run.
        const Writes writes = writes_of(job, sprites, canvas, p.regs);
        for (const RegisterWrite& w : writes) current.handler.steps.push_back(HandlerStep::write(w.address, w.value));
        const auto cost = WRITE * static_cast<std::int32_t>(writes.size());
        current.cost += cost;
        advance(*cursor, cost, p.free);
        if (job.kind == JobKind::border) opener = chain.size() - 1;
        // Checked after the writes are paid for: ending on the deadline line itself is still in
        // time.
        if (job.deadline < cursor->line) {
            switch (job.kind) {
                case JobKind::reuse: {
                    // A reuse's deadline lies 2 lines above its sprite, so deadline + 2 in the
                    // message is the raster line where the sprite starts.
                    const PlacedSprite& s = sprites[job.sprite];
                    return failed(fmt::format("sprite {} at {}, {}: its raster code can't be done in time (it ends "
                                              "on line {}, the sprite starts on {})",
                                              job.sprite, s.x, s.y, cursor->line, job.deadline + 2),
                                  job.sprite, p.most, hardware);
                }
                case JobKind::border:
                    return failed(fmt::format("the borders can't be opened in time (the write ends on line {}, it "
                                              "must end before line 251)",
                                              cursor->line),
                                  std::nullopt, p.most, hardware);
                case JobKind::y_write:
                    return failed(fmt::format("hardware sprite {}'s Y can't be set in time (the write ends on line "
                                              "{}, it must by line {})",
                                              job.n, cursor->line, job.deadline),
                                  std::nullopt, p.most, hardware);
            }
        }
        left[pick] = false;
        --remaining;
        any_done = true;
    }
    // With normal borders and no jobs there is no cursor to advance.
    if (bordered || any_done) {
        advance(*cursor, exit, p.free);
        const std::int32_t limit = !bordered ? 251 : canvas.ntsc ? 268 : 283;
        if (cursor->line >= limit)
            return failed(bordered ? "the raster code runs into the frame's end" : "the raster code runs into the frame start",
                          std::nullopt, p.most, hardware);
    }

    RasterPlan plan;
    plan.hardware.assign(hardware.begin(), hardware.end());
    plan.most = p.most;
    plan.timed = true;
    for (OpenHandler& h : chain) {
        plan.cycles += h.cost + exit;
        plan.handlers.push_back(std::move(h.handler));
    }
    // Closes the chain into a loop; a bordered PAL frame then puts one more handler behind this
    // one.
    plan.handlers.back().next = 0;
    if (bordered) {
        // Taken before the switch-off handler is added, so that one gets the closed value below.
        const std::size_t last = plan.handlers.size() - 1;
        if (!canvas.ntsc) {
            // The PAL frame's end turns the sprites off before the next frame's top border.
            RasterHandler off;
            off.steps.push_back(HandlerStep::write(ENABLE, 0));
            off.line = 283;
            plan.handlers.back().next = plan.handlers.size();
            plan.handlers.push_back(std::move(off));
            plan.cycles += 60;
        }
        ensure(opener.has_value(), "the raster timing: a bordered frame whose borders no handler opened");
        for (std::size_t i = 0; i < plan.handlers.size(); ++i) {
            plan.handlers[i].open = true;
            plan.handlers[i].d011 = i >= *opener && i <= last ? BORDERS_OPEN : BORDERS_CLOSED;
        }
    }
    return plan;
}

// Places jobs on single raster lines instead of building handlers. Line by line it gives the free
// cycles to the jobs already allowed, nearest deadline first, and fails as soon as one is left
// over at its deadline.
RasterPlan time_border_kernel(std::span<const PlacedSprite> sprites, std::span<const std::uint8_t> hardware,
                              const CanvasGeometry& canvas) {
    Prepared p = prepare(sprites, hardware, canvas);
    const std::int32_t first = canvas.ntsc ? 31 : 15, last = canvas.ntsc ? 266 : 282;
    const std::int32_t side_from = canvas.ntsc ? 34 : 18;
    RasterPlan plan;
    plan.hardware.assign(hardware.begin(), hardware.end());
    plan.most = p.most;
    std::vector<bool> left(p.jobs.size(), true);
    std::vector<std::size_t> due;
    for (std::int32_t line = first; line <= last; ++line) {
        // From side_from on, 14 cycles of each line are held back from the jobs.
        std::int32_t budget = std::max(free_on(p.free, line) - (line >= side_from ? 14 : 0), 0);
        due.clear();
        for (std::size_t i = 0; i < p.jobs.size(); ++i)
            if (left[i] && p.jobs[i].earliest <= line) due.push_back(i);
        std::ranges::stable_sort(due, {}, [&](std::size_t i) { return p.jobs[i].deadline; });
        for (const std::size_t i : due) {
            // The cost depends on the registers, so the job is tried on a copy that replaces the
            // real state only if it fits. A skipped job must leave no trace.
            Registers after = p.regs;
            const Writes writes = writes_of(p.jobs[i], sprites, canvas, after);
            const auto cost = WRITE * static_cast<std::int32_t>(writes.size());
            // A job is never split over two lines. One that is too long waits for a later line,
            // and a shorter one behind it may still use this one.
            if (cost > budget) continue;
            for (const RegisterWrite& w : writes)
                plan.line_writes.push_back({static_cast<std::uint16_t>(line), static_cast<std::uint16_t>(line),
                                            w.address, w.value});
            p.regs = after;
            budget -= cost;
            plan.cycles += cost;
            left[i] = false;
        }
        for (std::size_t i = 0; i < p.jobs.size(); ++i) {
            // This line was the job's last chance, so it is checked after the placing, not before.
            if (!left[i] || p.jobs[i].deadline > line) continue;
            const Job& job = p.jobs[i];
            switch (job.kind) {
                case JobKind::reuse: {
                    const PlacedSprite& s = sprites[job.sprite];
                    return failed(fmt::format("sprite {} at {}, {}: its raster code can't be done in time (the "
                                              "kernel's lines up to {} are full)",
                                              job.sprite, s.x, s.y, job.deadline),
                                  job.sprite, p.most, hardware);
                }
                case JobKind::border:
                    return failed("the borders can't be opened in time (the kernel's lines 248-250 are full)",
                                  std::nullopt, p.most, hardware);
                case JobKind::y_write:
                    return failed(fmt::format("hardware sprite {}'s Y can't be set in time (the kernel's lines up "
                                              "to {} are full)",
                                              job.n, job.deadline),
                                  std::nullopt, p.most, hardware);
            }
        }
    }
    // Handed over apart from the line writes, and not counted in plan.cycles.
    plan.start_writes = std::move(p.start);
    plan.timed = true;
    return plan;
}

}  // namespace kelvorin::core

// Raster plans for the full-screen viewer's tests, made the way the bitmap-with-sprites planner
// times a 384-wide kernel: sprites already given their hardware sprites, the start writes from
// each hardware sprite's topmost sprite, and each later sprite's writes slotted into the kernel
// lines between its predecessor's end and its own start, as the lines' free cycles allow.
#pragma once

#include "core/prg/fullscreen.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kelvorin::core::testing {

// A sprite of the picture: its hardware sprite, canvas position (x even, y its box's top line),
// mode and own colour; its data block is its index in the list.
struct Placed {
    std::uint8_t hw = 0;
    int x = 0;
    int y = 0;
    bool multicolour = false;
    std::uint8_t colour = 1;
};

// The 384-wide canvases: 384 x 264 from raster line 19 (PAL), 384 x 232 from line 35 (NTSC); the
// bitmap window at (32, 32) or (32, 16).
struct Canvas {
    bool ntsc = false;
    int h = 264;
    int first_line = 19;
    int bitmap_y = 32;
};
inline Canvas canvas_of(bool ntsc) { return ntsc ? Canvas{true, 232, 35, 16} : Canvas{}; }

inline int y_register(const Placed& s, const Canvas& c) { return c.first_line + s.y - 1; }
inline int x_register(const Placed& s, const Canvas& c) {
    const int x = s.x + 24 - 32;
    return c.ntsc ? (x & 511) : ((x % 504) + 504) % 504;
}

struct Plan {
    std::vector<RegisterWrite> start;
    std::vector<LineWrite> lines;
};

// The writes, or nothing when a write can't be slotted in before its deadline.
inline std::optional<Plan> time_plan(const std::vector<Placed>& sprites, const Canvas& c) {
    std::array<std::vector<std::size_t>, 8> by_hw;
    for (std::size_t i = 0; i < sprites.size(); ++i) by_hw[sprites[i].hw].push_back(i);
    for (auto& list : by_hw)
        std::ranges::stable_sort(list, [&](std::size_t a, std::size_t b) { return sprites[a].y < sprites[b].y; });

    // Free cycles of each raster line: badlines, and each hardware sprite shown on the line or
    // the next (2 each, 3 for each run of neighbouring numbers).
    std::array<int, 320> free{};
    for (int line = 0; line < 320; ++line) {
        if (line >= 312) {
            free[line] = 63;
            continue;
        }
        int f = c.ntsc ? 61 : 59;
        if (line >= 48 && line <= 247 && line % 8 == 3) f -= 43;
        std::array<bool, 8> counted{};
        for (const Placed& s : sprites) {
            const int top = c.first_line + s.y;
            if ((line >= top && line < top + 21) || (line + 1 >= top && line + 1 < top + 21)) counted[s.hw] = true;
        }
        for (int n = 0; n < 8; ++n)
            if (counted[n]) f -= 2 + ((n == 0 || !counted[n - 1]) ? 3 : 0);
        free[line] = std::max(f, 0);
    }

    Plan plan;
    std::array<int, 8> colour{}, high{}, mc{};
    std::uint8_t d010 = 0, d01c = 0, d015 = 0;
    for (std::uint8_t n = 0; n < 8; ++n) {
        if (by_hw[n].empty()) continue;
        const Placed& s = sprites[by_hw[n].front()];
        if (y_register(s, c) > 255) throw std::logic_error("the test plans start no sprite past line 255");
        plan.start.push_back({static_cast<std::uint16_t>(0xD001 + 2 * n), static_cast<std::uint8_t>(y_register(s, c))});
        plan.start.push_back({static_cast<std::uint16_t>(0xD000 + 2 * n), static_cast<std::uint8_t>(x_register(s, c))});
        plan.start.push_back(
            {static_cast<std::uint16_t>(0x43F8 + n), static_cast<std::uint8_t>(by_hw[n].front() + 16)});
        plan.start.push_back({static_cast<std::uint16_t>(0xD027 + n), s.colour});
        colour[n] = s.colour, high[n] = x_register(s, c) > 255, mc[n] = s.multicolour;
        d010 = static_cast<std::uint8_t>(d010 | high[n] << n);
        d01c = static_cast<std::uint8_t>(d01c | mc[n] << n);
        d015 = static_cast<std::uint8_t>(d015 | 1 << n);
    }
    plan.start.push_back({0xD010, d010});
    plan.start.push_back({0xD01C, d01c});
    plan.start.push_back({0xD015, d015});

    // The jobs: each reuse of a hardware sprite in hardware-sprite order, then the borders' opening.
    struct Job {
        std::size_t sprite = 0;  // the sprite a reuse shows; the opening has none
        bool opening = false;
        int earliest = 0, deadline = 0;
    };
    std::vector<Job> jobs;
    for (std::uint8_t n = 0; n < 8; ++n)
        for (std::size_t k = 1; k < by_hw[n].size(); ++k)
            jobs.push_back({by_hw[n][k], false, c.first_line + sprites[by_hw[n][k - 1]].y + 21,
                            c.first_line + sprites[by_hw[n][k]].y - 2});
    jobs.push_back({0, true, 248, 250});

    const int first_kernel = c.ntsc ? 31 : 15, last_kernel = c.ntsc ? 266 : 282, side = c.ntsc ? 34 : 18;
    for (int line = first_kernel; line <= last_kernel; ++line) {
        int budget = free[line] - (line >= side ? 14 : 0);
        std::vector<std::size_t> ready;
        for (std::size_t j = 0; j < jobs.size(); ++j)
            if (jobs[j].earliest <= line) ready.push_back(j);
        std::ranges::stable_sort(ready,
                                 [&](std::size_t a, std::size_t b) { return jobs[a].deadline < jobs[b].deadline; });
        std::vector<std::size_t> done;
        const auto at = [&](std::uint16_t address, std::uint8_t value) {
            plan.lines.push_back({static_cast<std::uint16_t>(line), static_cast<std::uint16_t>(line), address, value});
        };
        for (const std::size_t j : ready) {
            const Job& job = jobs[j];
            if (job.opening) {
                if (budget < 6) continue;
                at(0xD011, 0x33);
                budget -= 6;
                done.push_back(j);
                continue;
            }
            const Placed& s = sprites[job.sprite];
            const int n = s.hw;
            const int x = x_register(s, c);
            const int writes = 3 + (colour[n] != s.colour) + (high[n] != (x > 255)) + (mc[n] != s.multicolour);
            if (6 * writes > budget) continue;
            at(static_cast<std::uint16_t>(0xD001 + 2 * n), static_cast<std::uint8_t>(y_register(s, c)));
            at(static_cast<std::uint16_t>(0xD000 + 2 * n), static_cast<std::uint8_t>(x));
            at(static_cast<std::uint16_t>(0x43F8 + n), static_cast<std::uint8_t>(job.sprite + 16));
            if (colour[n] != s.colour) at(static_cast<std::uint16_t>(0xD027 + n), s.colour);
            if (high[n] != (x > 255)) {
                d010 = static_cast<std::uint8_t>((d010 & ~(1 << n)) | (x > 255) << n);
                at(0xD010, d010);
            }
            if (mc[n] != s.multicolour) {
                d01c = static_cast<std::uint8_t>((d01c & ~(1 << n)) | s.multicolour << n);
                at(0xD01C, d01c);
            }
            colour[n] = s.colour, high[n] = x > 255, mc[n] = s.multicolour;
            budget -= 6 * writes;
            done.push_back(j);
        }
        std::ranges::sort(done);
        for (auto j = done.rbegin(); j != done.rend(); ++j) jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(*j));
        for (const Job& job : jobs)
            if (job.deadline <= line) return std::nullopt;
    }
    return plan;
}

// Dense plans over the whole screen: all eight sprites in the top and in the bottom border, and
// in the bitmap's rows the sets of sprites a badline leaves time for with the side borders open
// (on PAL pairs without sprite 0, on NTSC up to four), each hardware sprite reused again and again.
inline std::vector<Placed> dense_sprites(bool ntsc) {
    std::vector<Placed> out;
    const auto group = [&](int y, std::initializer_list<int> hws, int x0, int step) {
        int x = x0;
        for (const int n : hws) {
            out.push_back({static_cast<std::uint8_t>(n), x, y, (n + y) % 3 == 0,
                           static_cast<std::uint8_t>(1 + (n * 5 + y) % 15)});
            x += step;
        }
    };
    if (!ntsc) {
        for (int n = 0; n < 8; ++n) group(n, {n}, 4 + 46 * n, 0);
        group(36, {1, 2}, 0, 180);
        group(60, {3, 4}, 60, 200);
        group(84, {5, 6}, 120, 90);
        group(108, {1, 7}, 200, 160);
        group(132, {2, 3}, 10, 24);
        group(156, {4, 5}, 300, 60);
        group(180, {6, 7}, 150, 30);
        group(204, {1, 2}, 340, -300);
        for (int n = 0; n < 8; ++n) group(232 + n, {n}, 336 - 46 * n, 0);
    } else {
        group(0, {0, 1, 2, 3}, 0, 90);
        group(28, {4, 5, 6}, 40, 110);
        group(54, {0, 1, 2}, 330, -150);
        group(80, {3, 4, 5}, 100, 100);
        group(106, {0, 2, 7}, 20, 170);
        group(132, {1, 6, 7}, 250, 40);
        group(158, {2, 3, 6}, 5, 140);
        group(184, {1, 4, 5}, 300, -130);
        for (int n = 0; n < 8; ++n) group(209 + n % 3, {n}, 6 + 46 * n, 0);
    }
    return out;
}

// A picture of generated bytes with the plan's writes and one data block a sprite.
inline FullscreenInput input_with(const std::vector<Placed>& sprites, const Plan& plan, bool ntsc, bool multicolor,
                                  std::uint32_t seed = 1) {
    FullscreenInput in;
    std::uint32_t state = seed;
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(state >> 16);
    };
    in.bitmap.resize(8000);
    in.screen.resize(1000);
    for (auto& b : in.bitmap) b = next();
    for (auto& s : in.screen) s = next();
    if (multicolor) {
        in.colors.emplace(1000);
        for (auto& b : *in.colors) b = next() & 0x0F;
    }
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        SpriteBlock block{};
        for (std::size_t k = 0; k < 63; ++k) block[k] = next();
        in.sprite_blocks.push_back(block);
    }
    in.initial_writes = plan.start;
    in.timed_writes = plan.lines;
    in.multicolor = multicolor;
    in.ntsc = ntsc;
    in.background = 6, in.border = 14, in.sprite_multicolor0 = 1, in.sprite_multicolor1 = 7;
    in.sprite_priority = multicolor ? 0x00 : 0xFF;
    return in;
}

// All-zero picture data with no writes: what the conversion builds to check a plan.
inline FullscreenInput blank_input(bool ntsc, bool multicolor = true) {
    FullscreenInput in;
    in.bitmap.assign(8000, 0);
    in.screen.assign(1000, 0);
    if (multicolor) in.colors.emplace(1000, 0);
    in.multicolor = multicolor;
    in.ntsc = ntsc;
    return in;
}

}  // namespace kelvorin::core::testing

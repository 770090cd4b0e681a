// What the C64 shows of an FLI viewer, worked out from the chip's rules and not from the encoder or
// the builder, for holding the emulator's screen against it: the 320 x 200 window with the FLI bug's
// columns as the real chip draws them, and the whole screen with each raster line's border.
#pragma once

#include "core/fli/program.hpp"
#include "tests/core/prg/bitmap/kernel_code.hpp"
#include "tests/core/prg/bitmap/lined_screen.hpp"
#include "tests/core/prg/element_viewers/built.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace kelvorin::core::testing {

// FLI on the real chip: line 0 is an ordinary badline; on lines 1-196 the colours are fetched too
// late for the leftmost three character columns, which show the bus's $FF (light grey) and, for
// multicolour %11, the low nybble of the opcode the processor fetches then, the one after the
// line's $D011 store (`after_store[y]`). Lines 197-199 fetch nothing and keep line 196's colours,
// bug columns included.
inline IndexImage fli_window(const FliData& d, std::span<const std::uint8_t, 200> after_store) {
    const std::vector<std::uint8_t> image = build_fli_memory(d);
    const std::size_t screens = d.mc ? 1280 : 0;
    const auto screen_of = [&](std::size_t y, std::size_t c) -> std::uint8_t {
        if (y > 0 && c < 3) return 0xFF;
        const std::size_t line = std::min<std::size_t>(y, 196);
        return image[screens + 1024 * (line % 8) + line / 8 * 40 + c];
    };
    const std::vector<std::uint8_t> colors = d.mc ? std::vector<std::uint8_t>(image.begin() + 256, image.begin() + 1256)
                                                  : std::vector<std::uint8_t>(1000, 0);
    const std::span<const std::uint8_t> bitmap(image.begin() + static_cast<std::ptrdiff_t>(screens + 8192), 8000);
    const auto background_of = [&](std::size_t y) { return image[d.mc ? y : 0]; };
    IndexImage out = bitmap_window(bitmap, screen_of, colors, d.mc, background_of);
    for (std::size_t y = 1; y < 200; ++y) {
        const IndexImage bug = bitmap_window(
            bitmap, screen_of, std::vector<std::uint8_t>(1000, after_store[std::min<std::size_t>(y, 196)]), d.mc,
            background_of);
        for (std::size_t x = 0; x < 24; ++x) out.at(x, y) = bug.at(x, y);
    }
    return out;
}

// The opcode after each picture line's $D011 store in a chip's kernel.
inline std::array<std::uint8_t, 200> opcodes_after_stores(const Program& p, std::string_view chip) {
    const Block::Code& code = code_of(p);
    const Asm& a = code.assembler;
    const std::string k = fmt::format("k_{}", chip), next = chip == "pal" ? "k_r8" : "rti";
    std::vector<std::uint16_t> stores = instruction_addresses(a, k, next, "sta $D011");
    const std::vector<std::uint16_t> indexed = instruction_addresses(a, k, next, "sta $D011,y");
    stores.insert(stores.end(), indexed.begin(), indexed.end());
    std::ranges::sort(stores);
    EXPECT_EQ(stores.size(), 196u);
    std::array<std::uint8_t, 200> out{};
    for (std::size_t e = 1; e <= 196 && e <= stores.size(); ++e) out[e] = code.bytes.at(stores[e - 1] + 3 - a.origin());
    return out;
}

// The emulator's screen of the viewer `program` built from `d` with `border`: the window, and each
// raster line's border as the chip's kernel writes it (the PAL kernel holds some a line).
inline IndexImage fli_screen(const FliData& d, const Program& program, std::uint8_t border, ViceModel model) {
    const bool pal = model == ViceModel::pal;
    const IndexImage window = fli_window(d, opcodes_after_stores(program, pal ? "pal" : "r8"));
    const bool lists = d.line_backgrounds.has_value() || d.line_borders.has_value();
    const std::vector<FliLineWrite> plan =
        plan_fli_line_writes({d.line_backgrounds, d.line_borders}, d.background.value_or(0), border, pal);
    std::vector<std::uint8_t> shown(201, border);
    std::uint8_t current = border;
    for (std::size_t e = 0; e < 201; ++e) {
        if (lists && plan[e].write_border) current = plan[e].border;
        shown[e] = current;
    }
    const auto border_of = [&](std::size_t line) { return line >= 51 && line <= 250 ? shown[line - 51] : shown[200]; };
    return lined_screen(window, border_of, model);
}

// Runs the viewer `program` of `d` in VICE and holds what it shows against `shown` (296 x 200 or
// 148 x 200) right of the FLI bug's columns, the columns as the chip draws them and each line's
// border as the kernel writes it.
inline void expect_vice_shows_fli(const Vice& vice, const FliData& d, const Program& program, std::uint8_t border,
                                  const IndexImage& shown, ViceModel model) {
    const bool pal = model == ViceModel::pal;
    const IndexImage window = fli_window(d, opcodes_after_stores(program, pal ? "pal" : "r8"));
    const std::size_t scale = d.mc ? 2 : 1;
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 24; x < 320; ++x)
            ASSERT_EQ(window.at(x, y), shown.at((x - 24) / scale, y)) << x << ", " << y;
    const auto shot = vice.run(program.prg, model);
    ASSERT_TRUE(shot) << shot.error();
    EXPECT_EQ(screen_diff(fli_screen(d, program, border, model), *shot), "");
}

}  // namespace kelvorin::core::testing

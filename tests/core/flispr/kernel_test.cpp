#include "core/flispr/kernel.hpp"
#include "tests/core/flispr/kernel_code.hpp"
#include "tests/core/prg/listing.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using testing::Store;

const FlisprKernelChip& PAL = FLISPR_KERNEL_CHIPS[0];
const FlisprKernelChip& R8 = FLISPR_KERNEL_CHIPS[1];

// Takes the chip by value, so a test can alter its budgets while the shared chip table stays as it
// is for the other tests.
FlisprKernelChip cut(FlisprKernelChip chip, auto change) {
    change(chip);
    return chip;
}

// Band r's colour is 16 + r in the tests' eyes: low four bits r mod 16, so the kernel's masking
// shows too.
std::array<std::uint8_t, SPRITE_BAND_COUNT> band_colors() {
    std::array<std::uint8_t, SPRITE_BAND_COUNT> out{};
    // 7 and 16 have no common factor, so sixteen bands in a row get sixteen different colours and
    // a mixed-up band shows. The 0x10 on top must be gone from the emitted immediates: band 3 is
    // 0x15 here and has to be stored as 5.
    for (std::size_t r = 0; r < out.size(); ++r) out[r] = static_cast<std::uint8_t>(0x10 + (r * 7) % 16);
    return out;
}

// How many band writes fit in a row. Each costs 6 cycles, lda immediate (2) plus sta absolute (4),
// and the division rounds down. Two slots are held back on each row, one more when line
// backgrounds are on, and one more on rows with j % 4 == 3, which also restore $D011. A budget of
// 45 without either extra leaves 45 / 6 - 2 = 5.
std::int32_t capacity(const FlisprKernelChip& chip, std::int32_t row, bool backgrounds) {
    const std::int32_t j = (row - 1) / 2;
    return (j % 4 == 0 ? chip.plain_budget : chip.fli_budget) / 6 - 2 - backgrounds - (j % 4 == 3);
}

// A failed schedule is reported here and an empty one returned, so the caller carries on without
// reading a missing value; its counts then fail too.
FlisprSchedule schedule(const FlisprKernelChip& chip, bool backgrounds) {
    auto s = schedule_flispr_writes(chip, backgrounds);
    EXPECT_TRUE(s) << s.error().display();
    return s ? *s : FlisprSchedule{};
}

TEST(FlisprSchedule, ColourWritesOnTheLineBeforeTheBandAfterTheSpritesRightEdge) {
    // The earliest cycle for each sprite's colour store, indexed by sprite 0 to 6.
    const std::array<std::int32_t, 7> earliest{20, 26, 32, 38, 44, 50, 55};
    for (const auto& chip : FLISPR_KERNEL_CHIPS) {
        std::size_t colours = 0;
        for (const auto& [row, writes] : schedule(chip, false))
            for (const KernelWrite& w : writes) {
                if (w.reg < 0xD027 || w.reg > 0xD02D) continue;
                const unsigned s = w.reg - 0xD027u;
                EXPECT_EQ(w.cycle, earliest[s]) << chip.name << " row " << row;
                EXPECT_FALSE(w.has_value);
                // Row + 1 is the new band's first line, so it must lie a whole number of bands
                // below the sprite's first band. Sprite 6's first band starts at line -12, so row
                // 29 gives 30 + 12 = 42, one band.
                EXPECT_EQ((row + 1 - SPRITE_BANDS[s == 0 ? 0 : 5 * s].first_line) % BAND_LINES, 0) << row;
                ++colours;
            }
        EXPECT_EQ(colours, 29u) << chip.name;  // every band but the seven first ones
    }
}

// Builds the set of expected writes with the rows each may use, then strikes out one entry per
// scheduled write. A write that is unknown, or scheduled twice, finds no entry and stops the test;
// what is left at the end was never scheduled.
TEST(FlisprSchedule, EveryWriteInItsWindowOnAnOddRowAndNoRowOverItsCapacity) {
    for (const auto& chip : FLISPR_KERNEL_CHIPS)
        for (const bool backgrounds : {false, true}) {
            SCOPED_TRACE(fmt::format("{}{}", chip.name, backgrounds ? ", line backgrounds" : ""));
            const FlisprSchedule s = schedule(chip, backgrounds);
            // Where each write may go, by register and value: Y and pointers name their band by value.
            std::map<std::pair<std::uint16_t, int>, std::pair<std::int32_t, std::int32_t>> windows;
            for (std::size_t r = 0; r < SPRITE_BAND_COUNT; ++r) {
                const SpriteBand& b = SPRITE_BANDS[r];
                if (b.band == 0) continue;
                const std::int32_t l = b.first_line;
                windows[{static_cast<std::uint16_t>(0xD001 + 2 * b.sprite), l + 50}] = {std::max(l - 40, 1), l - 3};
                // Four consecutive pairs use the four screens once each, so a band needs its
                // pointer in each of them. Pair e shows screen e % 4, and its pointer has five
                // lines, three of them rows, to arrive in: for e = 15 it is screen 3, rows 25 to
                // 29.
                for (std::int32_t e = l / 2; e < l / 2 + 4; ++e)
                    windows[{static_cast<std::uint16_t>(0x43F8 + 0x400 * (e % 4) + b.sprite), static_cast<int>(r + 64)}] =
                        {2 * e - 5, 2 * e - 1};
                // Colour writes carry no value in the schedule, so the negated band number stands
                // in as key. The window is the single row before the band.
                windows[{static_cast<std::uint16_t>(0xD027 + b.sprite), -static_cast<int>(b.band)}] = {l - 1, l - 1};
            }
            std::map<int, std::int32_t> most;  // by class: 0 plain, 1 FLI, 3 FLI with the $D011 restore
            std::size_t placed = 0;
            for (const auto& [row, writes] : s) {
                EXPECT_EQ(row % 2, 1);
                EXPECT_LE(static_cast<std::int32_t>(writes.size()), capacity(chip, row, backgrounds)) << row;
                const std::int32_t j = (row - 1) / 2;
                std::int32_t& m = most[j % 4 == 0 ? 0 : j % 4 == 3 ? 3 : 1];
                m = std::max(m, static_cast<std::int32_t>(writes.size()));
                for (const KernelWrite& w : writes) {
                    int key = w.value;
                    // Recovers the band number from the row: for sprite 6 in row 71, (72 + 12) /
                    // 42 = 2, hence key -2.
                    if (!w.has_value) key = -((row + 1 - SPRITE_BANDS[w.reg == 0xD027 ? 0 : 5 * (w.reg - 0xD027)].first_line) /
                                              BAND_LINES);
                    const auto window = windows.find({w.reg, key});
                    ASSERT_NE(window, windows.end()) << fmt::format("${:04X} = {} in row {}", w.reg, w.value, row);
                    EXPECT_GE(row, window->second.first);
                    EXPECT_LE(row, window->second.second);
                    windows.erase(window);
                    ++placed;
                }
            }
            // Each class of row is filled to its capacity somewhere.
            EXPECT_EQ(most[0], capacity(chip, 1, backgrounds));
            // Rows 1, 3 and 7 are pairs 0, 1 and 3, one sample from each class.
            EXPECT_EQ(most[1], capacity(chip, 3, backgrounds));
            EXPECT_EQ(most[3], capacity(chip, 7, backgrounds));
            // Left out: sprite 6's last band's pointer in screen 2, rows 199-203, past the kernel.
            EXPECT_EQ(placed, 173u);
            // The 29 later bands need one Y, four pointers and one colour each, 174 writes in all,
            // so with 173 placed exactly one window remains.
            ASSERT_EQ(windows.size(), 1u);
            EXPECT_EQ(windows.begin()->first, (std::pair<std::uint16_t, int>{0x4BFE, 99}));
            EXPECT_EQ(windows.begin()->second, (std::pair<std::int32_t, std::int32_t>{199, 203}));
        }
}

TEST(FlisprSchedule, FailuresOfChipsWhoseBudgetsAreCut) {
    const auto none = std::nullopt;
    std::optional<std::array<std::uint8_t, 200>> striped;
    striped.emplace();
    // Consecutive odd lines get 1, 0, 2, 1, 0, 2 and so on, so the background changes at each pair
    // and no row can do without its $D021 store.
    for (std::size_t y = 0; y < 200; ++y) (*striped)[y] = static_cast<std::uint8_t>(y % 3);
    struct Case {
        const char* what;
        FlisprKernelChip chip;
        bool backgrounds;
        const char* message;
    };
    // Each message names the first place where the cut budget fails. With 17 cycles, 17 / 6 - 2
    // leaves no slot at all, so already the Y of sprite 6's second band finds no row. Row 73 is
    // pair 36, which has no FLI write and follows the overrun of row 71, so there the altered
    // plain_budget and overrun_carry meet.
    const std::vector<Case> cases{
        {"no room in any row", cut(PAL, [](auto& c) { c.fli_budget = c.plain_budget = 17; }), false,
         "pal: no line for $D00D (rows 1-27)"},
        {"one cycle short of sprite 6's colour", cut(PAL, [](auto& c) { c.fli_budget = 45; }), false,
         "pal row 29: 2 cycles too many"},
        {"an odd cycle after a carry", cut(PAL, [](auto& c) { c.plain_budget = 42, c.overrun_carry = 4; }), false,
         "pal row 73: an odd cycle left"},
        {"fits, but not with line backgrounds",
         cut(PAL, [](auto& c) { c.fli_start = 15, c.fli_budget = 40, c.plain_budget = 39; }), true,
         "pal: no line for $4FFD (rows 33-37)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Asm a(0x1000);
        const Result<void> done = emit_flispr_kernel(a, c.chip, band_colors(), c.backgrounds ? striped : none);
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().display(), c.message);
    }
    // The last chip's kernel builds without the line backgrounds.
    Asm a(0x1000);
    EXPECT_TRUE(emit_flispr_kernel(a, cases.back().chip, band_colors(), none));
}

// A taken branch costs a cycle more when it crosses a page, which would upset the delay. With the
// ldy at $10FD the loop would start at $10FF and branch back from $1102, so one nop moves it to
// $1100. The filler after the loop shrinks to match, and with three nops in front the loop also
// runs one round fewer, keeping the total the same.
TEST(FlisprKernel, TheFirstBandsYThenTheDelayLoopOnOnePage) {
    struct Case {
        const char* what;
        const FlisprKernelChip& chip;
        std::uint16_t ldy;  // where the loop's ldy comes, or its nops
        std::vector<std::string> delay;
    };
    const std::vector<Case> cases{
        {"PAL", PAL, 0x1023, {"ldy #$87", "dl_pal:", "dey", "bne $1025", "nop", "nop", "bit $00"}},
        {"6567R8", R8, 0x1023, {"ldy #$8D", "dl_r8:", "dey", "bne $1025", "bit $00"}},
        {"PAL, three bytes before a page", PAL, 0x10FD,
         {"nop", "ldy #$87", "dl_pal:", "dey", "bne $1100", "nop", "bit $00"}},
        {"PAL, four bytes before a page", PAL, 0x10FC,
         {"nop", "nop", "ldy #$87", "dl_pal:", "dey", "bne $1100", "bit $00"}},
        {"PAL, five bytes before a page", PAL, 0x10FB,
         {"nop", "nop", "nop", "ldy #$86", "dl_pal:", "dey", "bne $1100", "nop", "nop", "nop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The seven first-band Y stores take 5 bytes each, lda immediate and sta absolute, so the
        // delay starts 35 bytes after the origin.
        const Asm a = testing::kernel_alone(c.chip, band_colors(), std::nullopt, static_cast<std::uint16_t>(c.ldy - 35));
        const std::vector<std::string> after = testing::listing_after(a, fmt::format("k_{}", c.chip.name));
        std::vector<std::string> first_bands;
        for (const auto& [sprite, line] : first_band_lines().first) {
            first_bands.push_back(fmt::format("lda #${:02X}", line));
            first_bands.push_back(fmt::format("sta ${:04X}", 0xD001 + 2 * sprite));
        }
        ASSERT_GE(after.size(), 14 + c.delay.size());
        EXPECT_EQ(std::vector(after.begin(), after.begin() + 14), first_bands);
        EXPECT_EQ(std::vector(after.begin() + 14, after.begin() + 14 + static_cast<std::ptrdiff_t>(c.delay.size())),
                  c.delay);
        // The first pair's nops follow.
        EXPECT_EQ(after[14 + c.delay.size()], "nop");

        const std::uint16_t loop = a.labels().at(fmt::format("dl_{}", c.chip.name));
        // Loop + 3 is the address after the one-byte dey and two-byte bne, the one the processor
        // compares with the target's page.
        EXPECT_EQ(loop >> 8, (loop + 3) >> 8) << "the loop's branch crosses a page";
        // Everything from the jmp (kvec) on: its 5 cycles, the Y stores and the delay make the lead-in.
        std::int32_t cycles = 5 + 6 * 7;
        const std::int32_t rounds = std::stoi(std::ranges::find_if(c.delay, [](const std::string& s) {
                                                  return s.starts_with("ldy");
                                              })->substr(6),
                                              nullptr, 16);
        // Each round is dey (2) and a taken bne (3); the last bne falls through and saves one. The
        // label, dey and bne lines therefore count 0 here. For PAL, $87 is 135 rounds: 2 + 675 - 1
        // = 676 cycles.
        for (const std::string& s : c.delay)
            cycles += s == "nop" ? 2 : s == "bit $00" ? 3 : s.starts_with("ldy") ? 2 + 5 * rounds - 1 : 0;
        EXPECT_EQ(cycles, c.chip.lead_in);
    }
}

TEST(FlisprKernel, ScreensAndScrollsOfTheLinePairs) {
    for (const auto& chip : FLISPR_KERNEL_CHIPS) {
        SCOPED_TRACE(chip.name);
        const Asm a = testing::kernel_alone(chip, band_colors());
        std::vector<std::uint8_t> d018, d011;
        for (const Store& s : testing::stores_of(a)) {
            if (s.reg == 0xD018) d018.push_back(s.value);
            if (s.reg == 0xD011) d011.push_back(s.value);
        }
        std::vector<std::uint8_t> screens, scrolls;
        for (int j = 0; j < 99; ++j) {
            // The high four bits choose the screen of the next pair, (j + 1) % 4, since the store
            // comes on the second line of pair j.
            screens.push_back(std::array<std::uint8_t, 4>{0x18, 0x28, 0x38, 0x08}[j % 4]);
            if (j % 4 != 0) scrolls.push_back(static_cast<std::uint8_t>(0x38 | (2 * j + 3) % 8));
            if (j % 4 == 3) scrolls.push_back(0x3B);
        }
        EXPECT_EQ(d018, screens);
        EXPECT_EQ(d011, scrolls);
    }
}

// A pair that runs one cycle over: on PAL the next pair starts as ever (the sprite fetches stop
// the processor anyway); on the 6567R8 it starts a cycle later, so its FLI write drops the nop and
// stores through absolute,X. Sprite 6's colour (cycle 55) overruns rows 29, 71, 113, 155 and 197.
TEST(FlisprKernel, TheOverrunCarry) {
    for (const auto& chip : FLISPR_KERNEL_CHIPS) {
        SCOPED_TRACE(chip.name);
        const Asm a = testing::kernel_alone(chip, band_colors());
        const std::vector<std::string> code = testing::listing_after(a, "k_" + std::string(chip.name));
        std::vector<std::string> fli;  // each FLI write with the instruction before its lda
        for (std::size_t i = 2; i < code.size(); ++i)
            if (code[i].starts_with("sta $D011") && code[i - 1] != "lda #$3B") fli.push_back(code[i - 2] + " | " + code[i]);
        // Of the 99 pairs, 25 have j % 4 == 0 and no FLI write, which leaves 74.
        ASSERT_EQ(fli.size(), 74u);
        // Pairs 15, 57 and 78 follow rows 29, 113 and 155; pair 36 (after row 71) has no FLI write.
        for (std::size_t n = 0; n < fli.size(); ++n) {
            // Turns the index among FLI writes back into a pair number by skipping each fourth
            // pair: n = 11 gives 3 * 4 + 2 + 1 = 15. The overrun in row 197 has no entry because
            // no pair follows it.
            const int j = static_cast<int>(n / 3 * 4 + n % 3 + 1);
            const bool after_overrun = j == 15 || j == 57 || j == 78;
            if (chip.name == "pal")
                EXPECT_EQ(fli[n].substr(fli[n].find('|')), "| sta $D011") << j;
            else if (after_overrun)
                EXPECT_EQ(fli[n].substr(fli[n].find('|')), "| sta $D011,x") << j;
            else
                EXPECT_EQ(fli[n].substr(0, 3) + fli[n].substr(fli[n].find('|')), "nop| sta $D011") << j;
        }
    }
}

TEST(FlisprKernel, AnOddCycleLeftGoesToTheLastStore) {
    // With two more cycles in the pairs without an FLI write, row 113 (sprite 6's colour at 55)
    // has one to spare: its colour store takes it.
    const Asm a = testing::kernel_alone(cut(PAL, [](auto& c) { c.plain_budget = 47; }), band_colors());
    std::vector<bool> indexed;
    for (const Store& s : testing::stores_of(a))
        if (s.reg == 0xD02D) indexed.push_back(s.indexed);
    // Sprite 6's colours fall in rows 29, 71, 113, 155 and 197, and of these only row 113 (pair
    // 56) belongs to a pair without an FLI write. The indexed store takes 5 cycles instead of 4
    // and so uses up the spare one.
    EXPECT_EQ(indexed, (std::vector<bool>{false, false, true, false, false}));
}

// Compares the values per register in emission order, so a right value written at the wrong turn
// fails as well. The mask 0x3F8 picks the last eight bytes of each 1K screen, where the sprite
// pointers are.
TEST(FlisprKernel, BandValuesAsImmediates) {
    const auto colors = band_colors();
    for (const auto& chip : FLISPR_KERNEL_CHIPS) {
        SCOPED_TRACE(chip.name);
        std::map<std::uint16_t, std::vector<std::uint8_t>> got, want;
        for (const Store& s : testing::stores_of(testing::kernel_alone(chip, colors)))
            if ((s.reg >= 0xD027 && s.reg <= 0xD02D) || (s.reg >= 0xD001 && s.reg <= 0xD00D && s.reg % 2 == 1) ||
                (s.reg & 0x3F8) == 0x3F8)
                got[s.reg].push_back(s.value);
        for (const auto& [sprite, line] : first_band_lines().first)
            want[static_cast<std::uint16_t>(0xD001 + 2 * sprite)].push_back(static_cast<std::uint8_t>(line));
        for (std::size_t r = 0; r < SPRITE_BAND_COUNT; ++r) {
            const SpriteBand& b = SPRITE_BANDS[r];
            if (b.band == 0) continue;
            want[static_cast<std::uint16_t>(0xD027 + b.sprite)].push_back(colors[r] & 0x0F);
            want[static_cast<std::uint16_t>(0xD001 + 2 * b.sprite)].push_back(static_cast<std::uint8_t>(b.first_line + 50));
            for (std::int32_t e = b.first_line / 2; e < b.first_line / 2 + 4; ++e)
                if (2 * e - 5 <= 197)
                    want[static_cast<std::uint16_t>(0x43F8 + 0x400 * (e % 4) + b.sprite)].push_back(
                        static_cast<std::uint8_t>(r + 64));
        }
        // Pointers go to each screen in the order of their rows, which is band order for a sprite.
        EXPECT_EQ(got, want);
    }
}

TEST(FlisprKernel, LineBackgroundsWhereTheyChange) {
    std::array<std::uint8_t, 200> lines{};
    for (std::size_t y = 0; y < 200; ++y) lines[y] = static_cast<std::uint8_t>(0x30 + (y / 5) % 3);
    lines[199] = 0x39;
    for (const auto& chip : FLISPR_KERNEL_CHIPS) {
        SCOPED_TRACE(chip.name);
        const Asm a = testing::kernel_alone(chip, band_colors(), lines);
        std::vector<std::uint8_t> got, want;
        for (const Store& s : testing::stores_of(a))
            if (s.reg == 0xD021) got.push_back(s.value);
        std::uint8_t c = lines[0] & 0x0F;
        for (std::size_t y = 1; y < 200; y += 2)
            if ((lines[y] & 0x0F) != c) want.push_back(c = lines[y] & 0x0F);
        EXPECT_EQ(got, want);
        // Line 199's comes after the last pair's row, a line's worth of filler later.
        const std::vector<std::string> end = testing::listing_after(a, "k_" + std::string(chip.name));
        EXPECT_EQ(std::vector(end.end() - 4, end.end()),
                  (std::vector<std::string>{fmt::format("lda #${:02X}", lines[199] & 0x0F), "sta $D021",
                                            fmt::format("jmp ${:04X}", a.labels().at("frame")), "frame:"}));
    }
}

TEST(FlisprKernel, Filler) {
    const std::vector<std::pair<std::int32_t, std::vector<std::string>>> cases{
        {0, {}},
        {2, {"nop"}},
        {3, {"bit $00"}},
        {4, {"nop", "nop"}},
        {5, {"nop", "bit $00"}},
        {8, {"nop", "nop", "nop", "nop"}},
        {9, {"nop", "nop", "nop", "bit $00"}},
    };
    for (const auto& [n, want] : cases) {
        Asm a(0x1000);
        emit_filler(a, n);
        EXPECT_EQ(testing::listing(a), want) << n;
    }
    // No instruction takes a single cycle, so 1 cannot be filled, and neither can a negative
    // count; both must panic instead of emitting code with the wrong timing.
    for (const std::int32_t n : {1, -2}) {
        Asm a(0x1000);
        EXPECT_THROW(emit_filler(a, n), Panic) << n;
    }
}

}  // namespace
}  // namespace kelvorin::core

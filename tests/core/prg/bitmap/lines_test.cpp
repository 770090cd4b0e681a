/*
 * Tests the bitmap viewer that gives each raster line its own border and background colour, going
 * from the data to the picture. make_line_tables is checked alone; then built programs are
 * examined by their blocks, labels and bytes, by the waits in each chip's kernel, and by the
 * cycles the kernels take when run from their bytes. The last tests run whole programs on a model
 * machine and in VICE, and compare the hashes of two fixed pictures. Many tests build through
 * viewer(), whose picture data is all zero because only the line lists matter to them.
 */
#include "core/prg/bitmap/lines.hpp"

#include "core/prg/bitmap/lines_usage.hpp"

#include "tests/core/prg/bitmap/kernel_code.hpp"
#include "tests/core/prg/bitmap/lined_screen.hpp"
#include "tests/core/prg/bitmap/model_runs.hpp"
#include "tests/core/prg/element_viewers/built.hpp"
#include "tests/core/prg/element_viewers/vic_picture.hpp"
#include "tests/core/prg/prg_hash.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::code_of;

// The sizes the builder asks for; zero_cells serves as the screen and, in multicolour, as the
// colour RAM too.
const Bytes zero_bitmap(8000, 0), zero_cells(1000, 0);

// A list of n colours rising by `step` a line. Values wrap at 256 and aren't cut to 16 colours,
// which is left to the tables: ramp(200, 7) ends in 199 * 7 = 1393, stored as $71, which shows as
// colour 1.
LineList ramp(std::size_t n, std::uint8_t step) {
    LineList out(n);
    for (std::size_t y = 0; y < n; ++y) out[y] = static_cast<std::uint8_t>(y * step);
    return out;
}

// Multicolour is asked for by passing colour RAM; nullopt builds the hires viewer. `lines` and
// `chips` have to be ones that build, since the program is moved out at the end.
Program viewer(bool multicolor, const ResolvedLines& lines, std::uint8_t background = 6, std::uint8_t border = 14,
               std::span<const LineKernelChip> chips = LINE_KERNEL_CHIPS) {
    auto program = build_line_colors_viewer(zero_bitmap, zero_cells,
                                            multicolor ? std::optional(std::span(zero_cells)) : std::nullopt,
                                            background, border, lines, chips);
    EXPECT_TRUE(program) << program.error().display();
    return std::move(*program);
}

TEST(LineTables, TheLowerBorderAndShortLists) {
    struct Case {
        std::string_view name;
        ResolvedLines lines;
        std::uint8_t background, border;
        // entries 0, 1, 99, 199, 200 of each table
        std::array<std::uint8_t, 5> borders, backgrounds;
    };
    for (const Case& c : {
             Case{"full lists", {ramp(200, 1), ramp(200, 3)}, 6, 14, {0, 3, 9, 5, 14}, {0, 1, 3, 7, 7}},
             Case{"no lists", {}, 6, 14, {14, 14, 14, 14, 14}, {6, 6, 6, 6, 6}},
             Case{"a border list only", {std::nullopt, LineList(200, 9)}, 0, 2, {9, 9, 9, 9, 2}, {0, 0, 0, 0, 0}},
             Case{"lists of 100 lines", {ramp(100, 1), ramp(100, 1)}, 6, 14, {0, 1, 3, 14, 14}, {0, 1, 3, 6, 6}},
             Case{"colours above 15",
                  {LineList(200, 0x1F), LineList(200, 0xF3)},
                  0x26,
                  0x4E,
                  {3, 3, 3, 3, 14},
                  {15, 15, 15, 15, 15}},
             Case{"an empty list", {LineList{}, LineList{}}, 0x16, 0x1E, {14, 14, 14, 14, 14}, {6, 6, 6, 6, 6}},
         }) {
        SCOPED_TRACE(c.name);
        const LineTables t = make_line_tables(c.lines, c.background, c.border);
        std::array<std::uint8_t, 5> borders{}, backgrounds{};
        const std::array<std::size_t, 5> at{0, 1, 99, 199, 200};
        for (std::size_t i = 0; i < at.size(); ++i)
            borders[i] = t.line_borders[at[i]], backgrounds[i] = t.line_backgrounds[at[i]];
        EXPECT_EQ(borders, c.borders);
        EXPECT_EQ(backgrounds, c.backgrounds);
    }
}

TEST(LineColorsViewer, RefusesDataOfOtherSizes) {
    const Bytes c999(999, 0), b7999(7999, 0);
    const std::string message = "a bitmap viewer needs 8,000 bytes of bitmap, 1,000 of screen (and 1,000 of colors)";
    const ResolvedLines lines{std::nullopt, LineList(200, 1)};
    // Each round has one input a byte short: the colours, the bitmap, then the screen. The message
    // is the same for all three, even when no colours are passed.
    for (const auto& [bitmap, screen, colors] :
         {std::tuple{std::span<const std::uint8_t>(zero_bitmap), std::span<const std::uint8_t>(zero_cells),
                     std::optional(std::span<const std::uint8_t>(c999))},
          std::tuple{std::span<const std::uint8_t>(b7999), std::span<const std::uint8_t>(zero_cells),
                     std::optional<std::span<const std::uint8_t>>{}},
          std::tuple{std::span<const std::uint8_t>(zero_bitmap), std::span<const std::uint8_t>(c999),
                     std::optional<std::span<const std::uint8_t>>{}}}) {
        const auto program = build_line_colors_viewer(bitmap, screen, colors, 0, 0, lines, LINE_KERNEL_CHIPS);
        EXPECT_EQ(program ? "built" : program.error().display(), message);
    }
}

TEST(LineColorsViewer, BlocksNotesAndTexts) {
    const ResolvedLines lines{ramp(200, 1), ramp(200, 5)};
    for (const bool multicolor : {false, true}) {
        SCOPED_TRACE(multicolor ? "multicolour" : "hires");
        const Program p = viewer(multicolor, lines);
        std::vector<std::string> names, descriptions;
        std::vector<std::uint16_t> addresses;
        for (const Block& b : p.blocks)
            names.push_back(b.name), descriptions.push_back(b.description), addresses.push_back(b.address);
        EXPECT_EQ(names, (std::vector<std::string>{"basic", "code", "screen", "bitmap"}));
        EXPECT_EQ(addresses, (std::vector<std::uint16_t>{0x0801, 0x0830, 0x4000, 0x6000}));
        EXPECT_EQ(descriptions[1], multicolor
                                       ? "the viewer and its kernels, the line tables, then the color RAM's bytes"
                                       : "the viewer and its kernels, then the line tables");
        EXPECT_EQ(descriptions[2],
                  multicolor ? "the screen, a byte a cell, row by row: two of its colors (high, low nybble)"
                             : "the screen, a byte a cell, row by row: its two colors (high: 1 bits, low: 0 bits)");
        EXPECT_EQ(descriptions[3], "the bitmap, cell by cell (8 bytes a cell, 40 cells a row)");
        ASSERT_EQ(p.notes.size(), 7u);
        EXPECT_EQ(p.notes[0],
                  "$01 = $35: BASIC and the KERNAL switched out, I/O in. The IRQ vector ($FFFE) is set each frame "
                  "(irq1, irq2: interrupts at lines 45 and 46 for a stable raster); NMI ($FFFA) points at `rti`. The "
                  "interrupts never return: the stack is reset each frame.");
        EXPECT_EQ(p.notes[5],
                  "The kernels hold the CPU from line 45 to line 251; the rest of the frame is the wait in `idle` "
                  "(free time from line 252 to 44, but the frame's code at line 251 must stay on time).");
        EXPECT_EQ(p.notes[6], "It never returns.");
        EXPECT_EQ(p.written_at_run_time, (std::vector<RunTimeRegion>{{0xFFFA, 0xFFFF, "the NMI and IRQ vectors"}}));
        EXPECT_EQ(p.per_picture,
                  multicolor ? "the screen, bitmap and color_ram blocks and the line_borders and line_backgrounds "
                               "tables (and the background and border immediates at the start): the kernels are the "
                               "same for any picture"
                             : "the screen and bitmap blocks and the line_borders table (and the background and border "
                               "immediates at the start): the kernels are the same for any picture");

        // The labels: the frame's, three kernels' and, with loops, their wait loops'.
        std::set<std::string> labels;
        // Names that begin with `dl_` or `w_` are dropped, so wait loops can be cut differently
        // without touching the list below; `w0` has no underscore and stays in.
        for (const auto& [name, address] : code_of(p).assembler.labels())
            if (!name.starts_with("dl_") && !name.starts_with("w_")) labels.insert(name);
        std::set<std::string> want{"start",    "rti",    "t1",       "t2",           "f1",
                                   "f2",       "chip",   "not_r56a", "frame",        "w0",
                                   "idle",     "irq1",   "irq2",     "d1",           "sync",
                                   "sync_end", "stable", "kvec",     "kvec_lo",      "kvec_hi",
                                   "sync0",    "sync1",  "sync2",    "line_borders", "line_backgrounds"};
        for (const std::string chip : {"pal", "r8", "r56a"})
            want.insert({"k_" + chip, "row_" + chip, "next_" + chip, "end_" + chip});
        if (multicolor) want.insert({"ccopy", "color_ram"});
        EXPECT_EQ(labels, want);
    }
}

TEST(LineColorsViewer, TablesVectorsAndImmediatesInTheCode) {
    const ResolvedLines lines{ramp(200, 3), ramp(150, 1)};
    for (const bool multicolor : {false, true}) {
        SCOPED_TRACE(multicolor ? "multicolour" : "hires");
        Bytes colors(1000);
        for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = static_cast<std::uint8_t>(i % 16);
        // Both plain colours carry a high nybble, so the stores checked at the end show that it is
        // cut off.
        auto program = build_line_colors_viewer(
            zero_bitmap, zero_cells, multicolor ? std::optional(std::span<const std::uint8_t>(colors)) : std::nullopt,
            0x16, 0x2E, lines, LINE_KERNEL_CHIPS);
        ASSERT_TRUE(program) << program.error().display();
        const Block::Code& code = code_of(*program);
        const Asm& a = code.assembler;
        const auto at = [&](std::string_view label, std::size_t n) {
            const std::size_t offset = a.labels().at(std::string(label)) - a.origin();
            return Bytes(code.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                         code.bytes.begin() + static_cast<std::ptrdiff_t>(offset + n));
        };
        const LineTables want = make_line_tables(lines, 0x16, 0x2E);
        for (const auto& [label, table] :
             {std::pair{"line_borders", &want.line_borders}, std::pair{"line_backgrounds", &want.line_backgrounds}}) {
            // From the start of a page, an index of 0 to 200 stays inside that page. An indexed
            // read that crossed into the next would take one cycle more and shift the writes after
            // it.
            EXPECT_EQ(a.labels().at(label) & 0xFF, 0) << label << " starts a page";
            EXPECT_EQ(at(label, LINE_TABLE_BYTES), Bytes(table->begin(), table->end())) << label;
        }
        EXPECT_EQ(a.labels().count("color_ram"), multicolor ? 1u : 0u);
        if (multicolor) {
            EXPECT_EQ(at("color_ram", 1000), colors);
        }

        // The chips' waits: jmp sync_end, bit $0000, nop and bit $00.
        const std::uint16_t sync_end = a.labels().at("sync_end");
        // Each table holds one byte position for all three chips, so an instruction reads
        // downwards. Entry 0 is 4C lo hi, jmp sync_end, 3 cycles; entry 1 is EA 24 00, nop and bit
        // $00, 5 cycles; entry 2 is 2C 00 00, bit $0000, 4 cycles.
        EXPECT_EQ(at("sync0", 3), (Bytes{0x4C, 0xEA, 0x2C}));
        EXPECT_EQ(at("sync1", 3), (Bytes{static_cast<std::uint8_t>(sync_end & 0xFF), 0x24, 0x00}));
        EXPECT_EQ(at("sync2", 3), (Bytes{static_cast<std::uint8_t>(sync_end >> 8), 0x00, 0x00}));
        EXPECT_EQ(at("sync", 3), (Bytes{0xEA, 0xEA, 0xEA}));
        Bytes lo, hi;
        // The kernels' addresses lie split in two tables in this one order, so the same chip
        // number picks both halves.
        for (const std::string chip : {"pal", "r8", "r56a"}) {
            const std::uint16_t k = a.labels().at("k_" + chip);
            lo.push_back(static_cast<std::uint8_t>(k & 0xFF)), hi.push_back(static_cast<std::uint8_t>(k >> 8));
        }
        EXPECT_EQ(at("kvec_lo", 3), lo);
        EXPECT_EQ(at("kvec_hi", 3), hi);
        // The 6502 doesn't carry into the pointer's high byte: with kvec at $0AFF it would read
        // the low byte there and the high one from $0A00.
        EXPECT_NE(a.labels().at("kvec") & 0xFF, 0xFF) << "jmp (kvec) would read its high byte from the wrong page";
        // d1 + 3 is the address behind the loop's one-byte decrement and two-byte branch. A branch
        // taken to a page other than that address's costs 4 cycles and not 3, which would lengthen
        // the delay on each pass.
        const std::uint16_t d1 = a.labels().at("d1");
        EXPECT_EQ(d1 >> 8, (d1 + 3) >> 8) << "d1's loop crosses a page";

        // The picture's immediates, cut to four bits, and the mode.
        const std::vector<testing::ImmediateStore> stores = testing::immediate_stores(a);
        // The values stored in `reg` under the label not_r56a. Comparing them with a single byte
        // also shows that there is just one such store.
        const auto stored = [&](std::uint16_t reg) {
            std::vector<std::uint8_t> out;
            for (const auto& s : stores)
                if (s.label == "not_r56a" && s.address == reg) out.push_back(s.value);
            return out;
        };
        // Bit 4 of $D016 turns multicolour on; bit 3 selects 40 columns and is set in both modes.
        EXPECT_EQ(stored(0xD016), (Bytes{static_cast<std::uint8_t>(multicolor ? 0x18 : 0x08)}));
        EXPECT_EQ(stored(0xD020), (Bytes{0x0E}));
        EXPECT_EQ(stored(0xD021), (Bytes{0x06}));
    }
}

// The start delay, badline pad, lines 1-6 and line 7 waits of each chip's kernel.
TEST(LineColorsViewer, KernelWaitsFollowTheChipsSplits) {
    struct Split {
        std::string_view chip;
        std::vector<std::string> start, badline, lines, line7;
    };
    // A counted loop as it looks once its label and bne are gone. With the branch it takes 2 + 5n
    // - 1 cycles while it stays in one page: $08 gives 41.
    const auto loop = [](std::string_view k) { return std::vector<std::string>{fmt::format("ldy #${}", k), "dey"}; };
    const auto join = [](std::vector<std::string> a, std::initializer_list<std::string> b) {
        a.insert(a.end(), b);
        return a;
    };
    const std::vector<Split> splits{
        {"pal", join(loop("2B"), {"bit $00"}), {"nop"}, join(loop("08"), {"nop", "nop"}), join(loop("07"), {"nop"})},
        {"r8",
         join(loop("2C"), {"nop", "nop", "nop"}),
         {"nop", "nop"},
         join(loop("08"), {"nop", "nop", "nop"}),
         join(loop("07"), {"nop", "nop"})},
        {"r56a", join(loop("2B"), {"nop", "nop", "bit $00"}), {"bit $00"}, loop("09"), join(loop("07"), {"bit $00"})},
    };
    for (const bool multicolor : {false, true}) {
        const Program p = viewer(multicolor, {std::nullopt, ramp(200, 1)});
        const Asm& a = code_of(p).assembler;
        for (std::size_t i = 0; i < splits.size(); ++i) {
            const Split& s = splits[i];
            SCOPED_TRACE(fmt::format("{} {}", multicolor ? "multicolour" : "hires", s.chip));
            const std::string next = i + 1 < splits.size() ? fmt::format("k_{}", splits[i + 1].chip) : "rti";
            std::vector<std::string> code = testing::listing_between(a, fmt::format("k_{}", s.chip), next);
            // Drop the labels and the loops' branches: what is left is each wait's split.
            std::erase_if(code, [](const std::string& l) { return l.ends_with(":") || l.starts_with("bne "); });
            // Cut the listing at the writes: [start delay, ldx/lda/ldy], then each line's block.
            std::vector<std::vector<std::string>> blocks(1);
            for (const std::string& l : code) {
                if (l == "sta $D020") blocks.emplace_back();
                blocks.back().push_back(l);
            }
            ASSERT_EQ(blocks.size(), 10u) << "the start, a row of 8 lines and the lower border";
            // A nop moved in front of a loop that would cross a page stands for one of the nops after it.
            const auto wait_of = [](std::vector<std::string> block, std::size_t from, std::size_t drop_end) {
                std::vector<std::string> wait(block.begin() + static_cast<std::ptrdiff_t>(from),
                                              block.end() - static_cast<std::ptrdiff_t>(drop_end));
                // Undoes that move so that both forms compare equal: nop, ldy, dey, nop turns into
                // ldy, dey, nop, nop. The test on wait[1] leaves a wait made only of nops alone;
                // without it the loop would turn such a wait round for ever.
                while (wait.size() > 1 && wait.front() == "nop" && wait[1] != "nop" && wait.back() == "nop") {
                    wait.erase(wait.begin());
                    wait.push_back("nop");
                }
                return wait;
            };
            // The two numbers drop the kernel's own instructions in front of the wait and behind
            // it, so a change to a line's fixed work has to be matched here.
            EXPECT_EQ(wait_of(blocks[0], 0, 3), s.start);
            EXPECT_EQ(wait_of(blocks[1], 5, 0), s.badline);
            for (std::size_t line = 1; line <= 6; ++line) EXPECT_EQ(wait_of(blocks[line + 1], 3, 2), s.lines) << line;
            EXPECT_EQ(wait_of(blocks[8], 3, 6), s.line7);
        }
    }
}

// Read from the bytes (no VIC): the delay to the first row, then each line's block; a badline's
// block is 43 cycles short, which the VIC takes. The old NTSC chip's kernel can only be checked so.
TEST(LineColorsViewer, EveryKernelKeepsTheLineRhythmByItsBytes) {
    for (const bool multicolor : {false, true}) {
        const Program p = viewer(multicolor, {ramp(200, 7), ramp(200, 1)});
        const Block::Code& code = code_of(p);
        const Asm& a = code.assembler;
        for (std::size_t i = 0; i < LINE_KERNEL_CHIPS.size(); ++i) {
            const LineKernelChip& chip = LINE_KERNEL_CHIPS[i];
            SCOPED_TRACE(fmt::format("{} {}", multicolor ? "multicolour" : "hires", chip.name));
            const std::string k = fmt::format("k_{}", chip.name);
            const std::string next =
                i + 1 < LINE_KERNEL_CHIPS.size() ? fmt::format("k_{}", LINE_KERNEL_CHIPS[i + 1].name) : "rti";
            // Eight writes for the lines of a row, which the kernel goes through 25 times, and a
            // ninth for the lower border.
            const std::vector<std::uint16_t> stores = testing::instruction_addresses(a, k, next, "sta $D020");
            ASSERT_EQ(stores.size(), 9u);
            auto run = testing::run_straight(code.bytes, a.origin(), a.labels().at(k), stores[0]);
            ASSERT_TRUE(run);
            EXPECT_EQ(run->cycles, chip.start - 5) << "the first row starts on the last cycle of raster line 50";
            for (std::size_t y = 0; y < 200; ++y) {
                const std::uint16_t to = y == 199 ? stores[8] : stores[(y + 1) % 8];
                // x and y are carried from one stretch to the next. x counts the lines and stands
                // at 200 after the last one, the index of the lower border's table entry.
                run = testing::run_straight(code.bytes, a.origin(), stores[y % 8], to, {0, run->x, run->y});
                ASSERT_TRUE(run) << y;
                EXPECT_EQ(run->cycles, y % 8 == 0 ? chip.cycles - 43 : chip.cycles) << "line " << y;
            }
            EXPECT_EQ(run->x, 200);
        }
    }
}

TEST(LineColorsViewer, ChipAndSizeFailures) {
    std::array<LineKernelChip, 3> chips = LINE_KERNEL_CHIPS;
    // The raster waits seen above take 3, 4 or 5 cycles; 6 is refused, and the message names the
    // chip that asked for it.
    chips[1].sync = 6;
    auto program =
        build_line_colors_viewer(zero_bitmap, zero_cells, std::nullopt, 0, 0, {std::nullopt, LineList(200)}, chips);
    EXPECT_EQ(program ? "built" : program.error().display(), "r8: no stable raster wait of 6 cycles");
    // Start delays of millions of cycles: loops enough to reach the screen.
    chips = LINE_KERNEL_CHIPS;
    for (auto& chip : chips) chip.start = 5'000'000;
    program =
        build_line_colors_viewer(zero_bitmap, zero_cells, std::nullopt, 0, 0, {std::nullopt, LineList(200)}, chips);
    ASSERT_FALSE(program);
    // Only the two ends are compared, since the address in between follows from the size of the
    // code.
    EXPECT_TRUE(program.error().display().starts_with("the viewer's code reaches $"));
    EXPECT_TRUE(program.error().display().ends_with(", past the screen at $4000"));
}

std::uint16_t label_address(const Program& p, const std::string& name) {
    return code_of(p).assembler.labels().at(name);
}

TEST(LineColorsViewerOnTheModel, EachLinesColoursLandOnCycles2And6) {
    const ResolvedLines lines{ramp(200, 7), ramp(190, 3)};
    for (const bool multicolor : {false, true})
        for (const Standard standard : {Standard::pal, Standard::ntsc}) {
            SCOPED_TRACE(fmt::format("{}, {}", multicolor ? "multicolour" : "hires",
                                     standard == Standard::pal ? "PAL" : "NTSC"));
            const Program p = viewer(multicolor, lines, 6, 14);
            const LineTables t = make_line_tables(lines, 6, 14);
            std::vector<TracedWrite> want;
            for (std::uint64_t line = 51; line <= 251; ++line) {
                want.push_back({3, line, 2, 0xD020, t.line_borders[line - 51]});
                want.push_back({3, line, 6, 0xD021, t.line_backgrounds[line - 51]});
            }
            // The whole list is compared, so an extra write to either register in that frame fails
            // the test as a late one does.
            EXPECT_EQ(testing::steady_frame_writes(p, standard, {0xD020, 0xD021}), want);
            const std::vector<std::pair<std::uint64_t, std::uint64_t>> stable(3, {47, 3});
            EXPECT_EQ(testing::arrivals(p, standard, label_address(p, "stable"), 3), stable);
        }
}

TEST(LineColorsViewerOnTheModel, ItsUsageIsMeasuredOnceForEveryCaller) {
    std::vector<const Usage*> seen(8);
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &lines_viewer_usage_once(); });
    // Destroying a jthread joins it, so from here on the pointers are all written and can be read.
    // Each thread has its own element of `seen`, so no lock is needed.
    threads.clear();
    for (const Usage* u : seen) EXPECT_EQ(u, seen.front());
    const Usage& usage = *seen.front();
    EXPECT_EQ(usage.clock, "1 MHz");
    EXPECT_TRUE(usage.how.starts_with("The kernel: interrupts at raster lines 45 and 46 for a stable raster"));
    // From line 45 to 251 the kernel holds the processor; the 25 badlines take 43 cycles each.
    for (const auto& [m, line] : {std::pair{usage.pal, 63u}, std::pair{usage.ntsc, 65u}}) {
        EXPECT_EQ(m.vic, 25u * 43u);
        EXPECT_GE(m.kernel, 206u * line);
        EXPECT_LE(m.kernel, 208u * line);
        EXPECT_EQ(m.left, m.frame - m.kernel);
    }
    EXPECT_FALSE(usage.whole);
}

// Noise for the bitmap, screen and colour RAM, and every line a border and a background of its own
// (a hires bitmap shows no background).
TEST(LineColorsViewer, TheC64ShowsEachLinesColoursPixelForPixel) {
    KELVORIN_NEED_VICE(vice);
    const Bytes bitmap = testing::noise(8000, 1), screen = testing::noise(1000, 2), colors = testing::noise(1000, 3);
    LineList borders(200), backgrounds(200);
    // Neighbouring borders differ by 5 modulo 16, so a border written a line late shows at once;
    // the backgrounds change every third line.
    for (std::size_t y = 0; y < 200; ++y)
        borders[y] = static_cast<std::uint8_t>((y * 5 + 3) % 16),
        backgrounds[y] = static_cast<std::uint8_t>(y / 3 % 16);
    const std::uint8_t border = 9, background = 6;
    for (const bool multicolor : {false, true}) {
        const auto program = build_line_colors_viewer(
            bitmap, screen, multicolor ? std::optional(std::span<const std::uint8_t>(colors)) : std::nullopt,
            background, border, {backgrounds, borders}, LINE_KERNEL_CHIPS);
        ASSERT_TRUE(program) << program.error().display();
        // The expected window is worked out from the picture data alone. In hires the backgrounds
        // are passed too but don't affect it.
        const IndexImage window = testing::bitmap_window(
            bitmap, [&](std::size_t y, std::size_t c) { return screen[y / 8 * 40 + c]; }, colors, multicolor,
            [&](std::size_t y) { return backgrounds[y]; });
        // The lower border's colour from raster 251 to the next frame's line 50.
        const auto border_of = [&](std::size_t line) {
            return line >= 51 && line <= 250 ? borders[line - 51] : border;
        };
        // Four models share three kernels, so at least two of them run the same one.
        for (const auto model : {testing::ViceModel::pal, testing::ViceModel::ntsc, testing::ViceModel::old_ntsc,
                                 testing::ViceModel::drean}) {
            SCOPED_TRACE(
                fmt::format("{}, VICE model {}", multicolor ? "multicolour" : "hires", static_cast<int>(model)));
            const auto shot = vice.run(program->prg, model);
            ASSERT_TRUE(shot) << shot.error();
            EXPECT_EQ(testing::screen_diff(testing::lined_screen(window, border_of, model), *shot), "");
        }
    }
}

// The whole PRG of fixed pictures, as the viewer builds it today: a change to how its code is
// written must not move a byte.
TEST(LineColorsViewer, TheWholeProgramOfFixedPictures) {
    // These formulas feed both hashes below, so changing either of them changes both. The cells
    // serve as screen and, in multicolour, as colour RAM.
    Bytes bitmap(8000), cells(1000);
    for (std::size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::uint8_t>(i * 13 + i / 40);
    struct Case {
        bool multicolor;
        ResolvedLines lines;
        std::string hash;
    };
    // The hires picture has only a border list. The multicolour one has both, and its border list
    // ends after 120 lines, so the fall back to the plain border is part of its hash.
    for (const Case& c : {Case{false, {std::nullopt, ramp(200, 5)}, "0xdc5ca5de7013051a"},
                          Case{true, {ramp(200, 3), ramp(120, 7)}, "0x3b779fea00a6a5d7"}}) {
        SCOPED_TRACE(c.multicolor ? "multicolour" : "hires");
        const auto colors = c.multicolor ? std::optional(std::span<const std::uint8_t>(cells)) : std::nullopt;
        const auto p = build_line_colors_viewer(bitmap, cells, colors, 9, 0x1E, c.lines, LINE_KERNEL_CHIPS);
        ASSERT_TRUE(p) << p.error().display();
        // A wanted change to the emitted code needs new values here, best taken once the timing
        // and screen tests above pass.
        EXPECT_EQ(fmt::format("{:#x}", testing::prg_hash(p->prg)), c.hash);
    }
}

}  // namespace
}  // namespace kelvorin::core

/*
 * Tests the FLI viewer from its plan to the screen. `plan_fli_line_writes` decides which colour
 * registers a line writes, `emit_fli_lines` turns such a plan into code of fixed length, and
 * `build_fli_viewer` joins kernels, screens and bitmap into a program. The tests follow these
 * stages: the plan's entries, the instructions and their cycles, the program's blocks, the
 * register writes of a frame on the model, and the picture in VICE. Timing ties them together,
 * since a cycle more or less on one line shifts the writes after it. Hashes of whole programs
 * catch any other change.
 */
#include "core/fli/program.hpp"

#include "tests/core/fli/fli_data.hpp"
#include "tests/core/fli/fli_screen.hpp"
#include "tests/core/prg/bitmap/kernel_code.hpp"
#include "tests/core/prg/bitmap/lined_screen.hpp"
#include "tests/core/prg/bitmap/model_runs.hpp"
#include "tests/core/prg/element_viewers/built.hpp"
#include "tests/core/prg/element_viewers/vic_picture.hpp"
#include "tests/core/prg/prg_hash.hpp"
#include "tests/core/prg/vice_text.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::code_of;

// All-zero data of the right sizes, 160 or 320 pixels by 200 lines, for tests that set just the
// fields they need. The comma puts both the colour RAM and the background under the `if`, so hires
// data has neither.
FliData blank(bool mc) {
    FliData d;
    d.mc = mc;
    d.bitmap.assign(mc ? 32'000 : 64'000, 0);
    d.screen.assign(FLI_SCREEN_PAIRS, {0, 0});
    if (mc) d.color_ram = Bytes(1000, 0), d.background = 0;
    return d;
}

Program viewer(const FliData& d, std::uint8_t border = 14, std::span<const FliKernelChip> chips = FLI_KERNEL_CHIPS) {
    auto program = build_fli_viewer(d, border, chips);
    EXPECT_TRUE(program) << program.error().display();
    return std::move(*program);
}

// Flags and colours of one entry, as "b7 g5" (border 7, background 5), "-" for no write.
std::string shown(const FliLineWrite& w) {
    std::string out;
    if (w.write_border) out += fmt::format("b{}", w.border);
    if (w.write_background) out += fmt::format("{}g{}", out.empty() ? "" : " ", w.background);
    return out.empty() ? "-" : out;
}

TEST(FliLineWrites, ThePalKernelHoldsTheBorderALine) {
    // Background 0 until line 10, then 5; border 1 until line 10, then 7; line 20's background
    // changes to its border's colour; from line 197 on both change every line.
    LineList bg(200, 0), border(200, 1);
    for (std::size_t y = 10; y < 200; ++y) bg[y] = 5, border[y] = 7;
    bg[20] = 7, bg[21] = 5;
    for (std::size_t y = 197; y < 200; ++y)
        bg[y] = static_cast<std::uint8_t>(y - 190), border[y] = static_cast<std::uint8_t>(y - 180);
    const ResolvedLines lines{bg, border};
    struct Case {
        bool pal;
        std::vector<std::pair<std::size_t, std::string>> entries;
    };
    for (const Case& c : {
             Case{true,
                  {{0, "b1 g0"},
                   {1, "-"},
                   {10, "g5"},
                   {11, "b7"},
                   {12, "-"},
                   {20, "g7"},
                   {21, "g5"},
                   {196, "-"},
                   {197, "b1 g7"},
                   {198, "b2 g8"},
                   {199, "b3 g9"},
                   {200, "b14"}}},
             Case{false,
                  {{0, "b1 g0"},
                   {1, "-"},
                   {10, "b7 g5"},
                   {11, "-"},
                   {20, "g7"},
                   {21, "g5"},
                   {197, "b1 g7"},
                   {200, "b14"}}},
         }) {
        SCOPED_TRACE(c.pal ? "PAL" : "6567R8");
        const std::vector<FliLineWrite> plan = plan_fli_line_writes(lines, 0, 14, c.pal);
        ASSERT_EQ(plan.size(), 201u);
        for (const auto& [e, want] : c.entries) EXPECT_EQ(shown(plan[e]), want) << "entry " << e;
        // Every entry carries its line's colours, written or not.
        EXPECT_EQ(plan[12].border, 7);
        EXPECT_EQ(plan[12].background, 5);
    }
    // A background change to the line's own border colour writes both on PAL too.
    LineList same_bg(200, 0), same_border(200, 0);
    same_bg[50] = 3, same_border[50] = 3;
    EXPECT_EQ(shown(plan_fli_line_writes({same_bg, same_border}, 0, 0, true)[50]), "b3 g3");
}

TEST(FliLineWrites, ShortAndMissingListsAndHighColours) {
    // A border list of 100 lines: the rest take the border colour (cut to four bits); no
    // background list: the picture's background.
    const ResolvedLines lines{std::nullopt, LineList(100, 0x13)};
    const std::vector<FliLineWrite> plan = plan_fli_line_writes(lines, 6, 0x2E, false);
    EXPECT_EQ(shown(plan[0]), "b3 g6");
    EXPECT_EQ(shown(plan[99]), "-");
    EXPECT_EQ(shown(plan[100]), "b14");
    EXPECT_EQ(shown(plan[200]), "b14");
    EXPECT_EQ(plan[150].background, 6);
}

// One line of each kind, as the chips' tables give them, and every line 12 + b cycles.
TEST(FliLines, EachLineOfEachKind) {
    std::vector<FliLineWrite> writes(201);
    writes[1] = {};                   // no write
    writes[2] = {true, 7, false, 0};  // the border
    writes[3] = {false, 0, true, 5};  // the background
    writes[4] = {true, 9, true, 9};   // both, one colour
    writes[5] = {true, 1, true, 2};   // both, two colours (the 6567R8's only)
    struct Case {
        // The cycles between the $D018 store and the load for $D011. With 12 for these two pairs
        // of load and store, a line takes 23 or 25 cycles. The 40 that a badline takes from the
        // processor make it 63 or 65, the length of a raster line on PAL and on the 6567R8.
        std::uint64_t budget;
        std::vector<std::vector<std::string>> lines;  // lines 1-5 after lda/sta $D018
    };
    const auto d011 = [](std::size_t e, bool indexed) {
        return std::vector<std::string>{fmt::format("lda #${:02X}", 0x38 + (e + 3) % 8),
                                        indexed ? "sta $D011,y" : "sta $D011"};
    };
    const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    for (const Case& c : {
             // The code before the load for $D011 fills 11 cycles: four `nop` and `bit $00` take 4
             // * 2 + 3, and one colour write with its padding 2 + 4 + 2 + 3. One colour for both
             // registers takes 2 + 4 + 4 = 10, and the indexed store adds the last cycle.
             Case{11,
                  {with({"nop", "nop", "nop", "nop", "bit $00"}, d011(1, false)),
                   with({"ldx #$07", "stx $D020", "nop", "bit $00"}, d011(2, false)),
                   with({"ldx #$05", "stx $D021", "nop", "bit $00"}, d011(3, false)),
                   with({"ldx #$09", "stx $D020", "stx $D021"}, d011(4, true))}},
             Case{13,
                  {with({"nop", "nop", "nop", "nop", "nop", "bit $00"}, d011(1, false)),
                   with({"nop", "ldx #$07", "stx $D020", "nop", "bit $00"}, d011(2, false)),
                   with({"nop", "ldx #$05", "stx $D021", "nop", "bit $00"}, d011(3, false)),
                   with({"bit $00", "ldx #$09", "stx $D020", "stx $D021"}, d011(4, false)),
                   with({"ldx #$01", "stx $D020", "ldx #$02", "stx $D021"}, d011(5, true))}},
         }) {
        SCOPED_TRACE(fmt::format("budget {}", c.budget));
        std::vector<FliLineWrite> list = writes;
        // Entry 5 has two colours, which a budget of 11 refuses with a Panic, as the check at the
        // end of the test shows.
        if (c.budget == 11) list[5] = {};
        Asm a(0x1000);
        emit_fli_lines(a, c.budget, list);
        const std::vector<std::string> code = testing::listing(a);
        // A line starts at the lda before each sta $D018.
        std::vector<std::vector<std::string>> lines;
        for (std::size_t i = 0; i < code.size(); ++i) {
            // The listing is flat, so it is split wherever the next instruction is the $D018
            // store. The assertion below makes sure that the first instruction opens a line.
            if (i + 1 < code.size() && code[i + 1] == "sta $D018") lines.emplace_back();
            ASSERT_FALSE(lines.empty());
            lines.back().push_back(code[i]);
        }
        ASSERT_EQ(lines.size(), 196u);
        for (std::size_t e = 1; e <= c.lines.size(); ++e) {
            const std::vector<std::string> d018{fmt::format("lda #${:02X}", (e % 8) * 16 + 8), "sta $D018"};
            EXPECT_EQ(lines[e - 1], with(d018, c.lines[e - 1])) << "line " << e;
        }
        const auto bytes = a.assemble();
        ASSERT_TRUE(bytes);
        const auto run = testing::run_straight(*bytes, 0x1000, 0x1000, a.current_address());
        ASSERT_TRUE(run);
        // The run counts the instructions' own cycles, without the 40 of the badlines: 196 * 23 =
        // 4508, or 196 * 25 = 4900.
        EXPECT_EQ(run->cycles, 196 * (12 + c.budget));
    }
    Asm a(0x1000);
    EXPECT_THROW(emit_fli_lines(a, 11, writes), Panic) << "two colours on PAL";
}

TEST(FliViewer, BlocksNotesAndTexts) {
    for (const bool mc : {false, true})
        for (const bool lists : {false, true}) {
            SCOPED_TRACE(fmt::format("{}, {} line lists", mc ? "multicolour" : "hires", lists ? "with" : "no"));
            FliData d = blank(mc);
            for (std::size_t i = 0; i < d.screen.size(); ++i)
                d.screen[i] = {static_cast<std::uint8_t>(i % 16), static_cast<std::uint8_t>(i / 16 % 16)};
            for (std::size_t i = 0; i < d.bitmap.size(); ++i) d.bitmap[i] = static_cast<std::uint8_t>(i * 7 % 5);
            if (lists) d.line_borders = LineList(200, 3);
            const Program p = viewer(d);
            const Bytes image = build_fli_memory(d);

            std::vector<std::string> names;
            for (const Block& b : p.blocks) names.push_back(b.name);
            EXPECT_EQ(names, (std::vector<std::string>{"basic", "code", "screens", "bitmap"}));
            EXPECT_EQ(p.blocks[1].description,
                      mc ? "the viewer and its kernels, then the color RAM's bytes" : "the viewer and its kernels");
            EXPECT_EQ(p.blocks[2].address, 0x4000);
            EXPECT_EQ(p.blocks[2].description, "eight screens of 1 KB ($D018 picks one a line)");
            const auto& screens = std::get<Block::Data>(p.blocks[2].kind);
            // The multicolour image has 256 bytes of line backgrounds and 1024 of colour RAM ahead
            // of the screens, while the hires image starts with the screens. The colour RAM bytes
            // go into the code block, where the end of this test looks for them.
            const std::size_t at = mc ? 1280 : 0;
            EXPECT_EQ(screens.bytes, Bytes(image.begin() + at, image.begin() + at + 8192));
            EXPECT_EQ(screens.per_line, 40u);
            ASSERT_EQ(screens.sections.size(), 8u);
            EXPECT_EQ(screens.sections[5],
                      (DataSection{1024, "screen 5: the colors of every line y with y mod 8 = 5"}));
            EXPECT_EQ(p.blocks[3].address, 0x6000);
            EXPECT_EQ(p.blocks[3].description,
                      mc ? "the multicolor bitmap, cell by cell" : "the hires bitmap, cell by cell");
            EXPECT_EQ(std::get<Block::Data>(p.blocks[3].kind).bytes,
                      Bytes(image.begin() + at + 8192, image.begin() + at + 8192 + 8000));

            ASSERT_EQ(p.notes.size(), lists ? 7u : 6u);
            EXPECT_EQ(p.notes[4], lists ? "The kernels hold the CPU from line 35 to line 251; the rest of the frame is "
                                          "the wait in `idle` (free time from line 252 to 34, but the frame's code at "
                                          "line 251 must stay on time)."
                                        : "The kernels hold the CPU from line 35 to line 247; the rest of the frame is "
                                          "the wait in `idle` (free time from line 248 to 34, but the frame's code at "
                                          "line 251 must stay on time).");
            if (lists) {
                EXPECT_TRUE(p.notes[5].starts_with("Colors set line by line: "));
            }
            EXPECT_EQ(p.notes.back(), "It never returns.");
            EXPECT_EQ(p.per_picture, std::string("the screens, bitmap and color_ram blocks, and the background and "
                                                 "border immediates in the code ($D021, $D020 at the start)") +
                                         (lists ? ", and the kernels' line color writes (their code too)" : ""));

            const Asm& a = code_of(p).assembler;
            std::set<std::string> labels;
            // Labels that start with dl_ are left out. The others are compared as a whole set, so
            // adding, renaming or removing one in the viewer fails this test.
            for (const auto& [name, address] : a.labels())
                if (!name.starts_with("dl_")) labels.insert(name);
            std::set<std::string> want{"start", "rti",     "t1",      "t2",    "f1",    "f2",    "chip",     "frame",
                                       "w0",    "idle",    "irq1",    "irq2",  "d1",    "sync",  "sync_end", "stable",
                                       "kvec",  "kvec_lo", "kvec_hi", "sync0", "sync1", "sync2", "k_pal",    "k_r8",
                                       "not_r56a", "old_ntsc", "on.clr", "on.l0", "on.l1", "on.l2", "on.stop",
                                       "on.t0", "on.t1", "on.t2"};
            if (mc) want.insert({"ccopy", "color_ram"});
            EXPECT_EQ(labels, want);
            if (mc) {
                const std::size_t offset = a.labels().at("color_ram") - a.origin();
                EXPECT_EQ(Bytes(code_of(p).bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                code_of(p).bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1000)),
                          Bytes(image.begin() + 256, image.begin() + 1256));
            }
        }
}

// By the bytes: the first line's code starts T + 11 cycles after the kernel's entry, and the lines
// after it take their 12 + b cycles (the badlines' 40 come on top).
TEST(FliViewer, KernelsStartTheirLinesOnTime) {
    for (const bool lists : {false, true}) {
        FliData d = blank(true);
        if (lists) d.line_backgrounds = LineList(200, 2);
        const Program p = viewer(d);
        const Block::Code& code = code_of(p);
        const Asm& a = code.assembler;
        for (std::size_t i = 0; i < FLI_KERNEL_CHIPS.size(); ++i) {
            const FliKernelChip& chip = FLI_KERNEL_CHIPS[i];
            SCOPED_TRACE(fmt::format("{}, {} line lists", chip.name, lists ? "with" : "no"));
            // The search for a kernel's stores needs the label after it as its end: k_r8 for the
            // PAL kernel, which comes first in the table, and rti for the second.
            const std::string k = fmt::format("k_{}", chip.name), next = i == 0 ? "k_r8" : "rti";
            const std::vector<std::uint16_t> d018 = testing::instruction_addresses(a, k, next, "sta $D018");
            ASSERT_EQ(d018.size(), 196u);
            // Back to the line's lda #.
            const auto run = testing::run_straight(code.bytes, a.origin(), a.labels().at(k), d018[0] - 2);
            ASSERT_TRUE(run);
            EXPECT_EQ(run->cycles, chip.start + 11);
            // The code ahead of the first line must leave Y at 0, or the indexed store would write
            // to another address than $D011.
            EXPECT_EQ(run->y, 0) << "sta $D011,y needs Y = 0";
        }
    }
}

TEST(FliViewer, Failures) {
    std::array<FliKernelChip, 2> chips = FLI_KERNEL_CHIPS;
    // A wait length that can't be built must come back as an error that names the chip, not as a
    // program with a wrong delay.
    chips[0].sync = 7;
    auto program = build_fli_viewer(blank(false), 0, chips);
    EXPECT_EQ(program ? "built" : program.error().display(), "pal: no stable raster wait of 7 cycles");
    chips = FLI_KERNEL_CHIPS;
    for (auto& chip : chips) chip.start = 2'000'000;
    program = build_fli_viewer(blank(true), 0, chips);
    ASSERT_FALSE(program);
    EXPECT_TRUE(program.error().display().starts_with("the viewer reaches $"));
    EXPECT_TRUE(program.error().display().ends_with(", past the screens at $4000"));
}

TEST(FliViewerOnTheModel, EachLinesWritesLandOnTheirCycles) {
    // Lines changing the border, the background, both to one colour and both to two colours.
    LineList bg(200, 0), border(200, 1);
    for (std::size_t y = 0; y < 200; ++y) {
        // The border has to be set before the background reads it. It changes every third line.
        // The background takes a new colour on multiples of 4, the border's on the other multiples
        // of 7, and otherwise keeps that of the line before. Together they give all the kinds of
        // line that are counted below.
        border[y] = static_cast<std::uint8_t>(y / 3 % 16);
        bg[y] = static_cast<std::uint8_t>(y % 4 == 0 ? y / 4 % 16 : y % 7 == 0 ? border[y] : bg[y > 0 ? y - 1 : 0]);
    }
    for (const bool mc : {false, true})
        for (const bool lists : {false, true})
            for (const Standard standard : {Standard::pal, Standard::ntsc}) {
                SCOPED_TRACE(fmt::format("{}, {} line lists, {}", mc ? "multicolour" : "hires", lists ? "with" : "no",
                                         standard == Standard::pal ? "PAL" : "NTSC"));
                FliData d = blank(mc);
                if (lists) d.line_backgrounds = bg, d.line_borders = border;
                const std::uint8_t lower = 12;
                const Program p = viewer(d, lower);
                const bool pal = standard == Standard::pal;

                std::vector<TracedWrite> want;
                for (std::uint64_t e = 1; e <= 196; ++e) {
                    want.push_back({3, 50 + e, 59, 0xD018, static_cast<std::uint8_t>((e % 8) * 16 + 8)});
                    want.push_back({3, 51 + e, 13, 0xD011, static_cast<std::uint8_t>(0x38 + (e + 3) % 8)});
                }
                // Without line lists no colour writes are expected, so a stray one in the traced
                // frame fails the comparison.
                if (lists) {
                    const std::vector<FliLineWrite> plan =
                        plan_fli_line_writes({bg, border}, d.background.value_or(0), lower, pal);
                    std::size_t kinds[4] = {};
                    // Entry 0 sets both registers from separate loads, so the writes are 2 + 4 = 6
                    // cycles apart.
                    want.push_back({3, 51, 2, 0xD020, plan[0].border});
                    want.push_back({3, 51, 8, 0xD021, plan[0].background});
                    for (std::uint64_t e = 1; e <= 196; ++e) {
                        const FliLineWrite& w = plan[e];
                        const std::uint64_t R = 51 + e;
                        // With one colour for both, no load comes between the stores and they are
                        // 4 cycles apart. The 6567R8 runs `bit $00` first, which on its longer
                        // line puts the pair one cycle later than on PAL.
                        if (w.write_border && w.write_background && w.border == w.background) {
                            ++kinds[2];
                            want.push_back({3, R, pal ? 2u : 3u, 0xD020, w.border});
                            want.push_back({3, R, pal ? 6u : 7u, 0xD021, w.background});
                        } else if (w.write_border && w.write_background) {
                            // The first load starts right after the $D018 store: 59 + 2 + 4 = 65
                            // is cycle 0 of the next 65-cycle line, and the second write follows 6
                            // cycles later.
                            ++kinds[3];
                            want.push_back({3, R, 0, 0xD020, w.border});
                            want.push_back({3, R, 6, 0xD021, w.background});
                        } else if (w.write_border || w.write_background) {
                            ++kinds[1];
                            want.push_back({3, R, 2, w.write_border ? std::uint16_t{0xD020} : std::uint16_t{0xD021},
                                            w.write_border ? w.border : w.background});
                        }
                    }
                    EXPECT_GT(kinds[1], 10u);
                    EXPECT_GT(kinds[2], 3u);
                    EXPECT_EQ(kinds[3] > 3, !pal) << "two colours on one line on the 6567R8 only";
                    for (std::uint64_t e = 197; e <= 199; ++e) {
                        // These three lines write both registers whether the colours change or
                        // not. They have no badline to wait for.
                        want.push_back({3, 51 + e, 2, 0xD020, border[e]});
                        want.push_back({3, 51 + e, 8, 0xD021, bg[e]});
                    }
                    want.push_back({3, 251, 2, 0xD020, lower});
                }
                std::vector<TracedWrite> got =
                    testing::steady_frame_writes(p, standard, {0xD011, 0xD018, 0xD020, 0xD021});
                // The frame's own $D011 = $3B and $D018 = $08 at line 251.
                std::erase_if(got, [](const TracedWrite& w) {
                    return w.line == 251 &&
                           ((w.address == 0xD011 && w.value == 0x3B) || (w.address == 0xD018 && w.value == 0x08));
                });
                // `want` was put together by kind of write, so it has to be sorted by time. `got`
                // is compared in the order in which it was traced.
                const auto order = [](const TracedWrite& a, const TracedWrite& b) {
                    return std::tie(a.line, a.cycle, a.address) < std::tie(b.line, b.cycle, b.address);
                };
                std::ranges::sort(want, order);
                EXPECT_EQ(got, want);
            }
}

// Synthetic pictures: noise for the bitmap, the screens and colour RAM, and with line lists a
// border and a background changing on many lines, so that the PAL kernel holds borders.
TEST(FliViewer, TheC64ShowsThePicturePixelForPixel) {
    KELVORIN_NEED_VICE(vice);
    for (const bool mc : {false, true})
        for (const bool lists : {false, true}) {
            FliData d = blank(mc);
            // One run of noise is shared out: the bitmap's values first, then two bytes for each
            // colour pair, and the last 1000 for colour RAM.
            const Bytes noise = testing::noise(d.bitmap.size() + 2 * d.screen.size() + 1000, mc ? 11 : 12);
            for (std::size_t i = 0; i < d.bitmap.size(); ++i) d.bitmap[i] = noise[i] & 3;
            for (std::size_t i = 0; i < d.screen.size(); ++i)
                d.screen[i] = {static_cast<std::uint8_t>(noise[d.bitmap.size() + 2 * i] & 15),
                               static_cast<std::uint8_t>(noise[d.bitmap.size() + 2 * i + 1] & 15)};
            if (mc) {
                d.color_ram = Bytes(noise.end() - 1000, noise.end());
                d.background = 6;
            }
            if (lists) {
                d.line_borders = LineList(200);
                d.line_backgrounds = LineList(200);
                for (std::size_t y = 0; y < 200; ++y) {
                    (*d.line_borders)[y] = static_cast<std::uint8_t>(y / 2 % 16);
                    (*d.line_backgrounds)[y] = static_cast<std::uint8_t>(y % 3 == 0 ? (y / 3 + 5) % 16 : (y / 2) % 16);
                }
            }
            const std::uint8_t border = 13;
            const auto program = build_fli_viewer(d, border, FLI_KERNEL_CHIPS);
            ASSERT_TRUE(program) << program.error().display();
            // `fli_screen` expects the k_r8 kernel's writes for any model other than `pal`, so
            // drean is held to the same plan as ntsc.
            for (const auto model : {testing::ViceModel::pal, testing::ViceModel::ntsc, testing::ViceModel::drean}) {
                SCOPED_TRACE(fmt::format("{}, {} line lists, VICE model {}", mc ? "multicolour" : "hires",
                                         lists ? "with" : "no", static_cast<int>(model)));
                const auto shot = vice.run(program->prg, model);
                ASSERT_TRUE(shot) << shot.error();
                EXPECT_EQ(testing::screen_diff(testing::fli_screen(d, *program, border, model), *shot), "");
            }
        }
}

// No kernel is timed for the old NTSC chip's 64-cycle lines: there the viewer shows its message.
TEST(FliViewerInVice, TheOldNtscChipShowsTheMessage) {
    KELVORIN_NEED_VICE(vice);
    KELVORIN_NEED_CHARACTER_ROM(rom);
    for (const bool mc : {false, true}) {
        SCOPED_TRACE(mc ? "multicolour" : "hires");
        const auto program = build_fli_viewer(blank(mc), 13, FLI_KERNEL_CHIPS);
        ASSERT_TRUE(program) << program.error().display();
        const auto shot = vice.run(program->prg, testing::ViceModel::old_ntsc);
        ASSERT_TRUE(shot) << shot.error();
        EXPECT_EQ(testing::screen_diff(testing::notice_screen(OLD_NTSC_NOTICE, rom, testing::ViceModel::old_ntsc),
                                       *shot),
                  "");
    }
}

// The whole PRG of fixed pictures, as the viewer builds it today: a change to how its code is
// written must not move a byte.
TEST(FliViewer, TheWholeProgramOfFixedPictures) {
    struct Case {
        bool mc, line_lists;
        std::string hash;
    };
    for (const Case& c : {Case{false, false, "0x89bc2d318e4a0f42"}, Case{false, true, "0xa5e58979744708b1"},
                          Case{true, false, "0xd58045feede89cc1"}, Case{true, true, "0x1eece732f3facd4d"}}) {
        SCOPED_TRACE(fmt::format("{}{}", c.mc ? "multicolour" : "hires", c.line_lists ? " with line lists" : ""));
        // The hashes need the same data on every run. `random_fli_data` gives that: the standard
        // fixes the output of `std::mt19937` for a seed, and the helper cuts it down with `%`, not
        // with a library distribution. Changing the order of its draws would change the hashes
        // even with the viewer untouched.
        const Program p = viewer(testing::random_fli_data(c.mc, 3, c.line_lists));
        EXPECT_EQ(fmt::format("{:#x}", testing::prg_hash(p.prg)), c.hash);
    }
}

}  // namespace
}  // namespace kelvorin::core

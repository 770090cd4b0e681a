/*
 * Tests the builders of the raced viewers at 64 and 48 MHz: which input they refuse, how the
 * written code fills a raster line, and where routines, tables and picture data lie in memory.
 * Most tests build from banded_picture, whose numbers are the width, the height and the hires
 * band's first line and end, then read the program as a listing, by label or as raw bytes. Where
 * the picture's division into parts matters, the test calls plan_mixed_parts itself and holds the
 * program against that plan. One test runs the program in the emulator, and the last pins whole
 * programs by hash.
 */
#include "core/prg/raced.hpp"

#include "core/mixed/mixed.hpp"
#include "core/prg/raced/blocks.hpp"
#include "tests/core/prg/prg_hash.hpp"
#include "tests/core/prg/raced/built.hpp"
#include "tests/core/prg/vice_text.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using testing::banded_picture;
using testing::label_of;
using Lines = std::vector<std::string>;

// Turns success into an empty string, so one EXPECT_EQ covers both outcomes: a case that must
// build expects "", a case that must fail its exact message.
std::string failure(const Result<Program>& built) { return built ? "" : built.error().display(); }

// Some cases break two rules at once to pin the order of the checks: 321 x 0 gets the width
// message, not the one about lines, and 5000 / 28 at 48 MHz the one about D1's minimum, although
// 5000 is far above the 719 that no longer fits on PAL.
TEST(RacedViewer, ChecksItsInputInOrder) {
    struct Case {
        Clock clock;
        std::size_t w, h;
        std::uint64_t ntsc, pal;
        std::string message;
    };
    // Each delay pair is NTSC's, then PAL's, as in the messages. The closing delay takes what the
    // line has left, 12 cycles at least: on NTSC at 64 MHz 4095 - 55 - 2800 - 1228 = 12 builds,
    // while 1229 leaves 11 and fails. At 384 wide PAL's limit drops from 1102 to 542, as the wider
    // picture takes 560 cycles more of the line.
    const std::vector<Case> cases{
        {Clock::mhz64, 321, 0, 744, 744, "a raced picture is 320 or 384 wide, not 321"},
        {Clock::mhz64, 320, 0, 744, 744, "a raced picture has 1-200 lines, not 0"},
        {Clock::mhz64, 320, 201, 744, 744, "a raced picture has 1-200 lines, not 201"},
        {Clock::mhz64, 320, 200, 1102, 1102, ""},  // PAL's closing delay is exactly 12
        {Clock::mhz64, 320, 200, 1103, 1103, "D1 1103 / 1103 doesn't fit a line"},
        {Clock::mhz64, 320, 200, 1229, 744, "D1 1229 / 744 doesn't fit a line"},  // NTSC's W 11
        {Clock::mhz64, 320, 200, 1228, 744, ""},
        {Clock::mhz64, 320, 200, 28, 744, "the first write's delay D1 must be 29 cycles or more"},
        {Clock::mhz64, 320, 200, 29, 29, ""},
        {Clock::mhz64, 384, 200, 436, 436, ""},
        {Clock::mhz64, 384, 200, 542, 542, ""},
        {Clock::mhz64, 384, 200, 542, 543, "D1 542 / 543 doesn't fit a line"},
        {Clock::mhz48, 320, 200, 28, 28, "the first write's delay D1 must be 29 cycles or more"},
        {Clock::mhz48, 320, 200, 5000, 28, "the first write's delay D1 must be 29 cycles or more"},
        {Clock::mhz48, 320, 200, 718, 718, ""},
        {Clock::mhz48, 320, 200, 719, 719, "D1 719 / 719 doesn't fit a line"},
        {Clock::mhz48, 384, 1, 240, 240, ""},
        {Clock::mhz48, 400, 1, 240, 240, "a raced picture is 320 or 384 wide, not 400"},
    };
    for (const Case& c : cases) {
        const BandedPicture picture = banded_picture(c.w, c.h, 0, c.h);
        const auto built = c.clock == Clock::mhz64 ? build_raced_viewer(picture, c.ntsc, c.pal)
                                                   : build_raced48_viewer(picture, c.ntsc, c.pal);
        EXPECT_EQ(failure(built), c.message) << c.w << " x " << c.h << ", D1 " << c.ntsc << " / " << c.pal;
    }
}

// What follows the jsr of a standard's line loop: the closing delay, then inc $02.
Lines closing_delay(const Program& program, const std::string& stem) {
    const Lines lines = testing::listing(testing::code_asm(program));
    auto from = std::ranges::find(lines, stem + ".js:");
    EXPECT_NE(from, lines.end());
    from += 2;
    return Lines(from, std::find(from, lines.end(), "inc $02"));
}

// With ldx #n the loop takes 5n + 1 cycles: 2 for ldx, 5 a pass for dex and a taken bne, 1 less on
// the last pass. Single instructions fill the rest. On PAL n = 1 gives 6 and three nops 6 more,
// together 12. On NTSC n = 26 gives 131, and clc, bcc and nop add 2 + 3 + 2, together 138.
TEST(RacedViewer, ClosingDelaysFillTheLine) {
    const auto built = build_raced_viewer(banded_picture(320, 200, 0, 200), 1102, 1102);
    ASSERT_TRUE(built) << failure(built);
    // W = 3969 - 55 - 2800 - 1102 = 12 on PAL: the shortest tail.
    EXPECT_EQ(testing::shape_of(closing_delay(*built, "mx_spal")),
              (Lines{"ldx #$01", "dl:", "dex", "bne", "nop", "nop", "nop"}));
    // NTSC: 4095 - 55 - 2800 - 1102 = 138 cycles.
    EXPECT_EQ(testing::shape_of(closing_delay(*built, "mx_sntsc")),
              (Lines{"ldx #$1A", "dl:", "dex", "bne", "clc", "bcc", "nop"}));
}

TEST(RacedViewer, SyncLineAndPictureLines) {
    struct Case {
        Clock clock;
        std::size_t h;
        unsigned t;
        std::string lines;
    };
    for (const Case& c : {Case{Clock::mhz64, 200, 44, "51-250"}, Case{Clock::mhz64, 1, 143, "150-150"},
                          Case{Clock::mhz48, 200, 48, "51-250"}, Case{Clock::mhz48, 1, 147, "150-150"}}) {
        const auto built = testing::build_raced(banded_picture(320, c.h, 0, c.h), c.clock);
        ASSERT_TRUE(built) << failure(built);
        const Lines lines = testing::listing(testing::code_asm(*built));
        const auto frame = std::ranges::find(lines, "mx_frame:");
        // Also catches a missing label: the distance is then 0, and the test stops before frame +
        // 4 is read.
        ASSERT_GE(lines.end() - frame, 5);
        EXPECT_EQ(*(frame + 4), fmt::format("cmp #${:02X}", c.t)) << c.h;
        EXPECT_EQ(built->notes[6], fmt::format("Each frame from line {} the CPU is the picture's: the sync, then lines {} "
                                               "(a loop pass a raster line each). It never returns.",
                                               c.t, c.lines));
        // The loop ends after h lines.
        EXPECT_NE(std::ranges::find(lines, fmt::format("cmp #${:02X}", c.h)), lines.end());
    }
}

TEST(RacedViewer, AHires16PictureIsThreeParts) {
    const BandedPicture picture = banded_picture(320, 200, 0, 200);
    const MixedPlan plan = plan_mixed_parts(200, Mixed{0, 200, picture.chunky}, 320, false);
    std::vector<std::size_t> rows;
    for (const MixedPart& part : plan.parts) rows.push_back(part.rows);
    EXPECT_EQ(rows, (std::vector<std::size_t>{128, 64, 8}));
    EXPECT_EQ(plan.line_map.size(), 200u);

    const auto built = build_raced_viewer(picture, 744, 744);
    ASSERT_TRUE(built) << failure(built);
    const auto& labels = testing::code_asm(*built).labels();
    EXPECT_TRUE(labels.contains("mx_r2"));
    EXPECT_FALSE(labels.contains("mx_r3"));
    // Each line's row, and its routine's address split over mx_kl and mx_kh.
    const auto row = testing::memory_at(*built, label_of(*built, "mx_row"), 200);
    const auto kl = testing::memory_at(*built, label_of(*built, "mx_kl"), 200);
    const auto kh = testing::memory_at(*built, label_of(*built, "mx_kh"), 200);
    for (std::size_t y = 0; y < 200; ++y) {
        const std::size_t part = y < 128 ? 0 : y < 192 ? 1 : 2;
        const std::size_t first = part == 0 ? 0 : part == 1 ? 128 : 192;
        EXPECT_EQ(row[y], y - first) << y;
        EXPECT_EQ(kl[y] | kh[y] << 8, label_of(*built, fmt::format("mx_r{}", part))) << y;
    }
    EXPECT_EQ(testing::data_of(*built, "picture"), encode_mixed_data(picture.image, Mixed{0, 200, picture.chunky}, false));
}

TEST(RacedViewer, BlocksOfFourLinesShareARow) {
    const BandedPicture picture = banded_picture(320, 200, 40, 200, Chunky::c4x4);
    const auto built = build_raced_viewer(picture, 744, 744);
    ASSERT_TRUE(built) << failure(built);
    const auto row = testing::memory_at(*built, label_of(*built, "mx_row"), 48);
    for (std::size_t y = 0; y < 40; ++y) EXPECT_EQ(row[y], y / 4) << y;
    for (std::size_t y = 40; y < 48; ++y) EXPECT_EQ(row[y], y - 40) << y;
    const auto kl = testing::memory_at(*built, label_of(*built, "mx_kl"), 48);
    const auto kh = testing::memory_at(*built, label_of(*built, "mx_kh"), 48);
    EXPECT_EQ(kl[0] | kh[0] << 8, label_of(*built, "mx_r0"));
    EXPECT_EQ(kl[40] | kh[40] << 8, label_of(*built, "mx_r1"));
}

// On the 6502 family an indexed read across a page boundary takes a cycle more. From the start of
// a page an 8-bit index can't reach the next one, so the time of a read doesn't depend on the
// line, as code with counted cycles needs.
TEST(RacedViewer, EveryTableAndRoutineStartsAPage) {
    for (const Clock clock : {Clock::mhz64, Clock::mhz48})
        for (const BandedPicture& picture :
             {banded_picture(320, 200, 0, 200), banded_picture(384, 137, 20, 100, Chunky::c2x1),
              banded_picture(320, 1, 0, 0, Chunky::c4x4), banded_picture(384, 200, 0, 0, Chunky::c2x2)}) {
            const auto built = testing::build_raced(picture, clock);
            ASSERT_TRUE(built) << failure(built);
            std::vector<std::string> names{"mx.speed", "mx_sntsc", "mx_spal", "mx_hi", "mx_row",
                                           "mx_kl",    "mx_kh",    "picture"};
            // The plan decides how many mx_r labels to look up, so it has to be made with the
            // built picture's own band, shape and width, and its last argument has to follow the
            // clock: true for 48 MHz.
            const MixedPlan plan = plan_mixed_parts(picture.image.h, Mixed{picture.band_top, picture.band_end,
                                                                          picture.chunky},
                                                    picture.image.w, clock == Clock::mhz48);
            for (std::size_t k = 0; k < plan.parts.size(); ++k) {
                names.push_back(fmt::format("mx_r{}", k));
                EXPECT_EQ(plan.parts[k].offset % 256, 0u);
            }
            for (const std::string& name : names)
                EXPECT_EQ(label_of(*built, name) % 256, 0) << name << " at " << picture.image.w << " x "
                                                           << picture.image.h;
            EXPECT_EQ(testing::block_named(*built, "picture").address, label_of(*built, "picture"));
        }
}

// $D200 is 512 above the $D000 limit. ChecksItsInputInOrder shows that a delay of 436 is accepted
// at this width, so the size alone is what fails here.
TEST(RacedViewer, APictureEndingPastTheIoAreaFails) {
    // 384 wide, a hires band of 199 lines and one line of 2 x 1 blocks.
    EXPECT_EQ(failure(build_raced_viewer(banded_picture(384, 200, 0, 199, Chunky::c2x1), 436, 436)),
              "the picture and its kernels need $D200 bytes of RAM, past $D000 (a .prg can't load past the I/O area): "
              "make the hires band or the picture smaller, or the blocks bigger");
    // The same picture in one band fits.
    const auto fits = build_raced_viewer(banded_picture(384, 200, 0, 200), 436, 436);
    ASSERT_TRUE(fits) << failure(fits);
    // Address plus size is the byte after the data, so a picture whose last byte is at $CFFF gives
    // $D000 and still passes.
    EXPECT_LE(label_of(*fits, "picture") + testing::data_of(*fits, "picture").size(), 0xD000u);
}

TEST(RacedViewer, BlocksNotesAndRanges) {
    // The zero page range follows the width: $B0-$D7 is 40 bytes and $B0-$DF 48, one for every 8
    // pixels of 320 and 384. The start of the first region written at run time follows the clock
    // instead.
    for (const auto& [clock, w, zero_page, out_from] :
         {std::tuple{Clock(Clock::mhz64), 320, "$B0-$D7", std::uint16_t{0x0340}},
          std::tuple{Clock(Clock::mhz64), 384, "$B0-$DF", std::uint16_t{0x0340}},
          std::tuple{Clock(Clock::mhz48), 320, "$B0-$D7", std::uint16_t{0x0343}},
          std::tuple{Clock(Clock::mhz48), 384, "$B0-$DF", std::uint16_t{0x0343}}}) {
        const BandedPicture picture = banded_picture(static_cast<std::size_t>(w), 100, 10, 90, Chunky::c2x2);
        const auto built = testing::build_raced(picture, clock);
        ASSERT_TRUE(built) << failure(built);
        std::vector<std::string> names;
        for (const Block& block : built->blocks) names.push_back(block.name);
        EXPECT_EQ(names, (std::vector<std::string>{"basic", "code", "picture"}));
        EXPECT_EQ(testing::block_named(*built, "code").description,
                  "the viewer, its line routines (mx_r0...) and tables");
        // 100 lines: 50 above the picture, the sync on line 94 (98 at 48 MHz).
        EXPECT_EQ(built->notes, raced_program_notes(clock, static_cast<std::size_t>(w), 100,
                                                    clock == Clock::mhz64 ? 94 : 98));
        EXPECT_NE(built->notes[0].find(zero_page), std::string::npos);
        EXPECT_NE(built->notes[7].find(zero_page), std::string::npos);
        EXPECT_EQ(built->written_at_run_time.front().from, out_from);
        EXPECT_EQ(built->per_picture, fmt::format("only the picture block: the code and tables are the same for any "
                                                  "picture of the same size ({} x 100 hires pixels), band and chunky "
                                                  "blocks (2 x 2) at {} MHz",
                                                  w, raced_mhz(clock)));
        // BASIC's SYS 2096, the code at $0830.
        EXPECT_EQ(label_of(*built, "start"), 0x0830);
        // $0830 is 2096 in decimal. Its digits start at offset 7 of the file, after two bytes of
        // load address, two of BASIC's link, two of line number and the SYS token.
        EXPECT_EQ(std::string(built->prg.begin() + 7, built->prg.begin() + 11), "2096");
    }
}

// The emulator has no turbo: $D031 reads $FF there, so both viewers show their turbo-off message
// within their first 10 frames, without the hold: not yet started at one count, the message 10
// frames later.
TEST(RacedViewer, RefusesTheEmulatorsOneMegahertzWithItsMessage) {
    KELVORIN_NEED_VICE(vice);
    KELVORIN_NEED_CHARACTER_ROM(rom);
    struct Case {
        Clock clock;
        testing::ViceModel model;
    };
    for (const Case& c : {Case{Clock::mhz64, testing::ViceModel::pal}, Case{Clock::mhz64, testing::ViceModel::ntsc},
                          Case{Clock::mhz48, testing::ViceModel::pal}}) {
        SCOPED_TRACE(raced_mhz(c.clock));
        const auto built = testing::build_raced(banded_picture(320, 200, 20, 180, Chunky::c2x1), c.clock);
        ASSERT_TRUE(built) << failure(built);
        // The first shot shows that the program hasn't started at this count, so the second really
        // limits the time to the message to 10 frames. Without it, a count that is too high would
        // hide a slow start.
        const unsigned before = testing::frames_before_start(c.model);
        const auto waiting = vice.run(built->prg, c.model, before, testing::STEADY_AUTOSTART);
        ASSERT_TRUE(waiting) << waiting.error();
        EXPECT_EQ(waiting->at(0, 0), testing::BASIC_BORDER) << "the program had started";
        const auto shot = vice.run(built->prg, c.model, before + 10, testing::STEADY_AUTOSTART);
        ASSERT_TRUE(shot) << shot.error();
        EXPECT_EQ(testing::screen_diff(testing::notice_screen(raced_messages(c.clock).turbo_off, rom, c.model), *shot),
                  "");
    }
}

// The whole PRG of fixed pictures at both speeds, as the viewers build them today: a change to how
// their code is written must not move a byte.
TEST(RacedViewer, TheWholeProgramOfFixedPictures) {
    struct Case {
        Clock clock;
        std::size_t w, h, top, end;
        Chunky shape;
        std::string hash;
    };
    for (const Case& c : {Case{Clock::mhz64, 320, 200, 40, 120, Chunky::c2x2, "0xc8350de62ff12f45"},
                          Case{Clock::mhz64, 384, 150, 0, 0, Chunky::c4x4, "0x75b80ad9df61209c"},
                          Case{Clock::mhz48, 320, 200, 40, 120, Chunky::c2x2, "0x583c6df4568c66fd"},
                          Case{Clock::mhz48, 384, 150, 0, 0, Chunky::c4x4, "0x4b5291077bc563fb"}}) {
        SCOPED_TRACE(fmt::format("{} MHz, {} x {}", c.clock == Clock::mhz64 ? 64 : 48, c.w, c.h));
        const auto p = testing::build_raced(banded_picture(c.w, c.h, c.top, c.end, c.shape), c.clock);
        ASSERT_TRUE(p) << p.error().display();
        // The hash tells that a byte moved, not which one. A change that is meant to alter the
        // program needs its new hash here.
        EXPECT_EQ(fmt::format("{:#x}", testing::prg_hash(p->prg)), c.hash);
    }
}

}  // namespace
}  // namespace kelvorin::core

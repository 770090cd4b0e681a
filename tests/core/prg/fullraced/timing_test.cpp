// The full-screen viewer on the PAL and NTSC timing models after its unpacking: every line pass
// exactly a raster line, the routine's call and its writes on the beam, the sync, the out values,
// and the PAL-only picture's message on NTSC.
#include "core/prg/notice.hpp"
#include "tests/core/pack16/pictures.hpp"
#include "tests/core/prg/fullraced/run.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>

namespace kelvorin::core {
namespace {

struct Screen {
    std::size_t rows;
    Standard standard;
    std::uint64_t line;   // CPU cycles a raster line
    std::uint64_t first;  // the picture's first raster line
};
constexpr Screen SCREENS[] = {
    {240, Standard::pal, 3969, 32}, {240, Standard::ntsc, 4095, 31}, {272, Standard::pal, 3969, 16}};

std::string name_of(const Screen& s) {
    return fmt::format("{} lines, {}", s.rows, s.standard == Standard::pal ? "PAL" : "NTSC");
}

// A line's writes, 8 cycles apart with one 7 in every eight (a group of four pairs takes a phi2
// cycle, 63 cycles), then the border colour 0 again 7 cycles after the last.
std::vector<std::uint64_t> line_gaps() {
    std::vector<std::uint64_t> out;
    for (std::size_t k = 1; k < 384; ++k) out.push_back(k % 8 == 6 ? 7 : 8);
    out.push_back(7);
    return out;
}

TEST(FullracedTiming, PassesAreRasterLinesAndWritesFallOnTheBeam) {
    for (const Screen& s : SCREENS) {
        SCOPED_TRACE(name_of(s));
        const IndexImage picture = pack16_test::photo_picture(384, s.rows, 5);
        const Program program = testing::fullraced_program(picture, PACK_FIXED_NEAR);
        const testing::FullracedRun run = testing::race_fullraced(program, s.standard, 3);
        const Machine& m = run.machine;
        EXPECT_EQ(m.vic[0x31], 0x8F);
        EXPECT_GE(m.ram[0xFD], 99);
        EXPECT_LE(m.ram[0xFD], 101);
        EXPECT_EQ(m.ram[0xFE], 0);
        EXPECT_EQ(m.ram[0x04], s.standard == Standard::pal ? 1 : 0);
        // Three frames have ended; the fourth is about to be raced.
        EXPECT_EQ(m.ram[0xFB], 3);
        const std::vector<std::uint64_t> gaps = line_gaps();
        const std::uint64_t frame_lines = lines_per_frame(s.standard);
        for (const auto& frame : run.frames) {
            ASSERT_EQ(frame.size(), s.rows);
            for (std::size_t y = 0; y < frame.size(); ++y) {
                const testing::FullracedPass& pass = frame[y];
                ASSERT_EQ(pass.writes.size(), 385u) << y;
                EXPECT_EQ(pass.writes.front().cycle - pass.start, 809u) << y;
                EXPECT_EQ(pass.call, 3379u) << y;
                EXPECT_EQ(pass.frame_line, (s.first + y) % frame_lines) << y;
                if (y > 0) {
                    EXPECT_EQ(pass.start - frame[y - 1].start, s.line) << y;
                }
                std::vector<std::uint64_t> got;
                std::vector<std::uint8_t> shown;
                for (std::size_t k = 0; k < pass.writes.size(); ++k) {
                    if (k > 0) got.push_back(pass.writes[k].cycle - pass.writes[k - 1].cycle);
                    shown.push_back(pass.writes[k].value & 0x0F);
                }
                EXPECT_EQ(got, gaps) << y;
                EXPECT_EQ(shown.back(), 0) << y;
                shown.pop_back();
                const auto row = picture.row(y);
                EXPECT_TRUE(std::equal(shown.begin(), shown.end(), row.begin(), row.end())) << y;
            }
        }
        // Every frame's first pass starts on the same cycle of its line.
        std::set<std::uint64_t> starts;
        for (std::size_t f = 1; f < run.frames.size(); ++f)
            starts.insert((run.frames[f].front().start - run.frames[f - 1].front().start) % s.line);
        EXPECT_EQ(starts, (std::set<std::uint64_t>{0}));
    }
}

TEST(FullracedTiming, TheFreeTimeIsCountedBetweenFrames) {
    // From the picture's end to the sync's line, 18 cycles a count (a few more where a count
    // carries), less the count's own start and end: 65 lines on PAL, 16 on NTSC for hires16full;
    // 33 for hires16pal.
    struct Case {
        std::size_t rows;
        Standard standard;
        std::uint64_t free;
    };
    for (const Case& c : {Case{240, Standard::pal, 65 * 3969}, Case{240, Standard::ntsc, 16 * 4095},
                          Case{272, Standard::pal, 33 * 3969}}) {
        const Program program = testing::fullraced_program(pack16_test::photo_picture(384, c.rows, 2), PACK_FIXED_NEAR);
        const testing::FullracedRun run = testing::race_fullraced(program, c.standard, 2);
        const Machine& m = run.machine;
        const std::uint64_t count = m.ram[0xF8] | m.ram[0xF9] << 8 | m.ram[0xFA] << 16;
        EXPECT_LE(count * 18, c.free) << c.rows;
        EXPECT_GE(count * 18 + 1000, c.free) << c.rows;
    }
}

// The bytes a line routine should be, from its plan: the zero-page copies, then each pair's
// writes, then the border colour 0 again.
std::vector<std::uint8_t> routine_bytes(unsigned routine, std::uint8_t hi_page) {
    const auto pair_address = [&](std::size_t p) { return routine == 0 ? column_page(p) * 256 : 0xE000 + 16 * p; };
    std::vector<std::uint8_t> out;
    const auto absolute = [&](std::uint8_t op, std::size_t address) {
        out.insert(out.end(), {op, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8)});
    };
    for (std::size_t p = 3; p < 192; p += 4) {
        absolute(0xB9, pair_address(p));
        out.insert(out.end(), {0x85, static_cast<std::uint8_t>(0xB0 + p / 4)});
    }
    for (std::size_t p = 0; p < 192; ++p) {
        if (p % 4 == 3)
            out.insert(out.end(), {0xA6, static_cast<std::uint8_t>(0xB0 + p / 4)});
        else
            absolute(0xBE, pair_address(p));
        out.insert(out.end(), {0x8E, 0x20, 0xD0, 0xBD, 0x00, hi_page, 0x8D, 0x20, 0xD0});
    }
    out.insert(out.end(), {0xA5, 0x03, 0x8D, 0x20, 0xD0, 0x60});
    return out;
}

TEST(FullracedTiming, TheLineRoutinesAreWrittenTheSameForAnyPicture) {
    for (const std::size_t rows : {240, 272}) {
        SCOPED_TRACE(rows);
        std::vector<std::vector<std::uint8_t>> written;
        for (const IndexImage& picture : {pack16_test::photo_picture(384, rows, 8), IndexImage(384, rows, 6)}) {
            const Program program = testing::fullraced_program(picture, PACK_FIXED_FAR);
            Machine m = testing::run_until_unpacked(program, Standard::pal);
            // Run on until the first frame's wait: the writer has run.
            const std::uint16_t wait = testing::fullraced_label(program, "fr_p.frame");
            for (std::size_t n = 0; n < 2'000'000 && m.pc != wait; ++n) ASSERT_TRUE(m.step());
            ASSERT_EQ(m.pc, wait);
            const auto hi = static_cast<std::uint8_t>(testing::fullraced_label(program, "fr_hi") >> 8);
            const std::vector<std::uint8_t> zero = routine_bytes(0, hi);
            ASSERT_EQ(zero.size(), 2502u);
            EXPECT_TRUE(std::equal(zero.begin(), zero.end(), m.ram.begin() + 0xEC00));
            if (rows > 256) {
                const std::vector<std::uint8_t> one = routine_bytes(1, hi);
                EXPECT_TRUE(std::equal(one.begin(), one.end(), m.ram.begin() + 0xF5C6));
            }
            written.emplace_back(m.ram.begin() + 0xEC00, m.ram.begin() + 0xFF8C);
        }
        // Routine 1's bytes stand beyond a 240-line picture's routine 0 only where it has one.
        if (rows > 256) {
            EXPECT_EQ(written[0], written[1]);
        }
    }
}

TEST(FullracedTiming, APalPictureOnNtscShowsItsMessage) {
    const Program program = testing::fullraced_program(pack16_test::photo_picture(384, 272, 4), PACK_FIXED_NEAR);
    Machine m(Standard::ntsc, false);
    m.load_prg(program.prg);
    const std::uint16_t stop = testing::fullraced_label(program, "fr_np.stop");
    for (std::size_t n = 0; n < 5'000'000 && m.pc != stop; ++n) ASSERT_TRUE(m.step());
    ASSERT_EQ(m.pc, stop);
    EXPECT_EQ(m.ram[0xFE], 3);
    EXPECT_EQ(m.ram[0x04], 0);
    // Nothing was unpacked.
    EXPECT_EQ(m.ram[0x01], 0x35);
    const std::vector<std::string> lines{"THIS PICTURE IS PAL'S WHOLE SCREEN:", "IT NEEDS A PAL MACHINE.", "",
                                         "SET SYSTEM MODE TO PAL", "AND RUN IT AGAIN."};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::uint8_t> codes = screen_codes(lines[i]);
        const std::size_t at = 0x0451 + 40 * i;
        EXPECT_TRUE(std::equal(codes.begin(), codes.end(), m.ram.begin() + static_cast<std::ptrdiff_t>(at)))
            << lines[i];
    }
}

// $D031 reads $FF where there are no turbo registers (the $FF written here stands for them): within
// a few frames the turbo-off message, or on NTSC the PAL-only picture's own, which comes first.
TEST(FullracedTiming, WithoutTurboRegistersTheMessageComesAtOnce) {
    struct Case {
        std::size_t rows;
        Standard standard;
        std::string_view stop;
        std::uint8_t status;
    };
    for (const Case& c : {Case{240, Standard::pal, "fr.mr.stop", 1}, Case{240, Standard::ntsc, "fr.mr.stop", 1},
                          Case{272, Standard::pal, "fr.mr.stop", 1}, Case{272, Standard::ntsc, "fr_np.stop", 3}}) {
        SCOPED_TRACE(fmt::format("{} lines, {}", c.rows, c.standard == Standard::pal ? "PAL" : "NTSC"));
        const Program program = testing::fullraced_program(pack16_test::photo_picture(384, c.rows, 4), PACK_FIXED_NEAR);
        std::vector<std::uint8_t> prg = program.prg;
        for (std::size_t i = 0; i + 4 < prg.size(); ++i)
            if (prg[i] == 0xA9 && prg[i + 1] == 0x8F && prg[i + 2] == 0x8D && prg[i + 3] == 0x31 && prg[i + 4] == 0xD0)
                prg[i + 1] = 0xFF;
        Machine m(c.standard, false);
        m.load_prg(prg);
        const std::uint16_t stop = testing::fullraced_label(program, c.stop);
        const std::uint64_t begun = m.phi2(), frames10 = 10 * cycles_per_frame(c.standard);
        while (m.pc != stop && m.phi2() - begun < frames10) ASSERT_TRUE(m.step());
        ASSERT_EQ(m.pc, stop);
        EXPECT_EQ(m.ram[0xFE], c.status);
        EXPECT_EQ(m.ram[0x01], 0x35);  // nothing unpacked
        if (c.status == 1) {
            EXPECT_EQ(m.ram[0xFC], 0xFF);
            const std::vector<std::string>& lines = raced_messages(Clock::mhz64).turbo_off;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const std::vector<std::uint8_t> codes = screen_codes(lines[i]);
                EXPECT_TRUE(
                    std::equal(codes.begin(), codes.end(), m.ram.begin() + static_cast<std::ptrdiff_t>(0x0451 + 40 * i)))
                    << lines[i];
            }
        }
    }
}

// A copy whose lda #$8F before sta $D031 loads 0: the machine stays at 1 MHz through the hold.
TEST(FullracedTiming, AtOneMegahertzTheHoldEndsInTheWrongSpeedMessage) {
    const Program program = testing::fullraced_program(pack16_test::photo_picture(384, 240, 4), PACK_FIXED_NEAR);
    std::vector<std::uint8_t> prg = program.prg;
    std::size_t patched = 0;
    for (std::size_t i = 0; i + 4 < prg.size(); ++i)
        if (prg[i] == 0xA9 && prg[i + 1] == 0x8F && prg[i + 2] == 0x8D && prg[i + 3] == 0x31 && prg[i + 4] == 0xD0) {
            prg[i + 1] = 0;
            ++patched;
        }
    ASSERT_EQ(patched, 1u);
    // The hold's 400 frames: cut to one by its count (lda #$90 / lda #$02 to 1 and 1).
    const std::size_t hold = 2 + (testing::fullraced_label(program, "fr_hold") - 0x0801) - 8;
    ASSERT_EQ(std::vector<std::uint8_t>(prg.begin() + static_cast<std::ptrdiff_t>(hold),
                                        prg.begin() + static_cast<std::ptrdiff_t>(hold + 8)),
              (std::vector<std::uint8_t>{0xA9, 0x90, 0x85, 0x51, 0xA9, 0x02, 0x85, 0x52}));
    prg[hold + 1] = 1;
    prg[hold + 5] = 1;
    Machine m(Standard::pal, false);
    m.load_prg(prg);
    const std::uint16_t stop = testing::fullraced_label(program, "fr.ms.stop");
    for (std::size_t n = 0; n < 5'000'000 && m.pc != stop; ++n) ASSERT_TRUE(m.step());
    ASSERT_EQ(m.pc, stop);
    EXPECT_EQ(m.cycles_per_phi2(), 1u);
    EXPECT_EQ(m.ram[0xFE], 2);
    EXPECT_EQ(m.ram[0xFC], 0);
    const std::vector<std::string>& lines = raced_messages(Clock::mhz64).wrong_speed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::uint8_t> codes = screen_codes(lines[i]);
        EXPECT_TRUE(
            std::equal(codes.begin(), codes.end(), m.ram.begin() + static_cast<std::ptrdiff_t>(0x0451 + 40 * i)));
    }
}

}  // namespace
}  // namespace kelvorin::core

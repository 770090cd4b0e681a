// The raced viewers on the PAL and NTSC timing models: the speed check, each line pass exactly a
// raster line, the writes' spacing and values, the sync, the frame counter and the message shown
// at 1 MHz.
#include "core/prg/emu.hpp"
#include "core/prg/notice.hpp"
#include "core/prg/raced/blocks.hpp"
#include "tests/core/prg/raced/race.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using testing::banded_picture;
using testing::label_of;
using Cycles = std::vector<std::uint64_t>;

constexpr std::uint64_t line_of(Clock clock, Standard standard) {
    return raced_line_cycles(clock, standard == Standard::pal);
}

Program built(const BandedPicture& picture, Clock clock) {
    auto program = testing::build_raced(picture, clock);
    EXPECT_TRUE(program) << (program ? "" : program.error().display());
    return program ? std::move(*program) : Program{};
}

// `pattern` repeated to n entries.
Cycles repeated(const Cycles& pattern, std::size_t n) {
    Cycles out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(pattern[i % pattern.size()]);
    return out;
}

// The colours a picture line shows, in the order its writes make them.
std::vector<std::uint8_t> shown(const BandedPicture& picture, std::size_t y, Clock clock) {
    const MixedPlan plan = plan_mixed_parts(picture.image.h, Mixed{picture.band_top, picture.band_end, picture.chunky},
                                            picture.image.w, clock == Clock::mhz48);
    const MixedPart& part = plan.parts.at(plan.line_map.at(y).part);
    const std::size_t row_y = part.first_line + plan.line_map[y].row * part.block_h;
    std::vector<std::uint8_t> out;
    for (std::size_t x = 0; x < picture.image.w; x += part.block_w) {
        // Hires 240 shows three of every four columns.
        if (clock == Clock::mhz48 && !part.is_chunky && x % 4 == 3) continue;
        out.push_back(picture.image.at(x, row_y) & 0x0F);
    }
    return out;
}

struct Speed {
    Clock clock;
    Standard standard;
};
constexpr Speed SPEEDS[] = {{Clock::mhz64, Standard::pal}, {Clock::mhz64, Standard::ntsc},
                            {Clock::mhz48, Standard::pal}, {Clock::mhz48, Standard::ntsc}};

std::string name_of(const Speed& s) {
    return fmt::format("{} MHz {}", raced_mhz(s.clock), s.standard == Standard::pal ? "PAL" : "NTSC");
}

TEST(RacedTiming, PassesAreRasterLinesAndWritesFallOnTheBeam) {
    for (const Speed& s : SPEEDS)
        for (const std::size_t w : {320, 384}) {
            SCOPED_TRACE(fmt::format("{}, {} wide", name_of(s), w));
            const BandedPicture picture = banded_picture(w, 200, 0, 200);
            const Program program = built(picture, s.clock);
            const testing::RacedRun run = testing::race(program, testing::short_hold(program), s.standard, 3);
            const Machine& m = run.machine;
            // The speed check passed at the speed the viewer races at.
            const bool fast = s.clock == Clock::mhz64;
            EXPECT_EQ(m.vic[0x31], fast ? 0x8F : 0x8E);
            EXPECT_GE(m.ram[0x0345], fast ? 99 : 133);
            EXPECT_LE(m.ram[0x0345], fast ? 101 : 135);
            EXPECT_EQ(m.ram[0x0346], 0);
            EXPECT_EQ(m.ram[0x04], s.standard == Standard::pal ? 1 : 0);
            // The first write D1 + 37 + 7 x w/8 cycles into each pass.
            const std::uint64_t first = w == 320 ? (fast ? 1061 : 801) : (fast ? 809 : 613);
            for (const auto& frame : run.frames) {
                ASSERT_EQ(frame.size(), 200u);
                for (std::size_t k = 0; k < frame.size(); ++k) {
                    ASSERT_FALSE(frame[k].writes.empty());
                    EXPECT_EQ(frame[k].writes.front().cycle - frame[k].start, first) << k;
                    EXPECT_EQ(frame[k].frame_line, 51 + k) << k;
                    if (k == 0) continue;
                    EXPECT_EQ(frame[k].start - frame[k - 1].start, line_of(s.clock, s.standard)) << k;
                }
            }
        }
}

TEST(RacedTiming, TheSyncPutsEveryFrameOnTheSameCycle) {
    for (const Speed& s : SPEEDS) {
        SCOPED_TRACE(name_of(s));
        const BandedPicture picture = banded_picture(320, 37, 0, 37);
        const Program program = built(picture, s.clock);
        const testing::RacedRun run = testing::race(program, testing::short_hold(program), s.standard, 8);
        std::set<std::uint64_t> cycles;
        for (const auto& frame : run.frames)
            for (const testing::RacedPass& pass : frame) cycles.insert(pass.line_cycle);
        // The pass starts 4 cycles into line T + 7 at 64 MHz, 7 before line T + 3 at 48; the write
        // falls in the cycle before the count after it.
        const std::uint64_t want = s.clock == Clock::mhz64 ? 4 + 1061 - 1 : 801 - 7 - 1;
        EXPECT_EQ(cycles, (std::set<std::uint64_t>{want}));
        EXPECT_EQ(run.frames.front().front().frame_line, 51u + (200 - 37) / 2);
    }
}

TEST(RacedTiming, WritesComeAsThePartsRaceThem) {
    struct Case {
        Clock clock;
        Chunky shape;
        Cycles band, blocks;  // the gaps between a line's writes, repeating
        std::uint64_t band_close, blocks_close;
    };
    const std::vector<Case> cases{
        {Clock::mhz64, Chunky::c2x1, {8, 8, 8, 8, 8, 7, 8, 8}, {16, 15, 16, 16}, 7, 15},
        {Clock::mhz64, Chunky::c4x4, {8, 8, 8, 8, 8, 7, 8, 8}, {32, 31}, 7, 30},
        {Clock::mhz48, Chunky::c2x2, {8, 7, 8, 8, 8, 8}, {12, 12, 12, 11}, 8, 11},
        {Clock::mhz48, Chunky::c4x4, {8, 7, 8, 8, 8, 8}, {24, 23}, 8, 23},
    };
    for (const Case& c : cases)
        for (const Standard standard : {Standard::pal, Standard::ntsc}) {
            SCOPED_TRACE(fmt::format("{} MHz, chunky {}", raced_mhz(c.clock), c.shape.name()));
            // Chunky rows, then the hires band, then chunky rows again.
            const BandedPicture picture = banded_picture(320, 60, 16, 40, c.shape);
            const Program program = built(picture, c.clock);
            const testing::RacedRun run = testing::race(program, testing::short_hold(program), standard, 2);
            for (const auto& frame : run.frames)
                for (std::size_t y = 0; y < frame.size(); ++y) {
                    const bool band = y >= 16 && y < 40;
                    const Cycles got = testing::gaps(frame[y]);
                    ASSERT_FALSE(got.empty());
                    Cycles want = repeated(band ? c.band : c.blocks, got.size() - 1);
                    want.push_back(band ? c.band_close : c.blocks_close);  // the border colour 0 again
                    EXPECT_EQ(got, want) << "line " << y;
                    std::vector<std::uint8_t> values;
                    for (const testing::RacedWrite& write : frame[y].writes) values.push_back(write.value & 0x0F);
                    EXPECT_EQ(values.back(), 0) << "line " << y;
                    values.pop_back();
                    EXPECT_EQ(values, shown(picture, y, c.clock)) << "line " << y;
                }
        }
}

TEST(RacedTiming, CountsFramesAndTheirFreeTime) {
    for (const Standard standard : {Standard::pal, Standard::ntsc}) {
        const Program program = built(banded_picture(320, 200, 0, 200), Clock::mhz64);
        testing::RacedRun run = testing::race(program, testing::short_hold(program), standard, 4);
        const Machine& m = run.machine;
        // Three frames have ended; the fourth is being raced.
        EXPECT_EQ(m.ram[0x0343], 4);
        // From line 251 to line 44 of the next frame, 18 cycles a count, less the count's own
        // start and end.
        const std::uint64_t count = m.ram[0x0340] | m.ram[0x0341] << 8 | m.ram[0x0342] << 16;
        const std::uint64_t free = (standard == Standard::pal ? 105 * 3969 : 56 * 4095);
        EXPECT_LE(count * 18, free);
        EXPECT_GE(count * 18 + 1000, free);
    }
}

// A copy whose every lda #$8F before sta $D031 loads `value`.
std::vector<std::uint8_t> writing_d031(std::vector<std::uint8_t> prg, std::uint8_t value) {
    std::size_t patched = 0;
    for (std::size_t i = 0; i + 4 < prg.size(); ++i)
        if (prg[i] == 0xA9 && prg[i + 1] == 0x8F && prg[i + 2] == 0x8D && prg[i + 3] == 0x31 && prg[i + 4] == 0xD0) {
            prg[i + 1] = value;
            ++patched;
        }
    EXPECT_GE(patched, 1u);
    return prg;
}

// A copy whose lda #$8F before sta $D031 loads 0: the machine stays at 1 MHz.
std::vector<std::uint8_t> without_turbo(const Program& program) { return writing_d031(testing::short_hold(program), 0); }

// The message's lines stand on the text screen, centred from its third line.
void expect_message(const Machine& m, const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::uint8_t> codes = screen_codes(lines[i]);
        const std::size_t at = 0x0451 + 40 * i;
        EXPECT_EQ(std::vector<std::uint8_t>(m.ram.begin() + static_cast<std::ptrdiff_t>(at),
                                            m.ram.begin() + static_cast<std::ptrdiff_t>(at + codes.size())),
                  codes)
            << lines[i];
    }
}

// $D031 reads $FF where there are no turbo registers (the $FF written here stands for them): no
// turbo will come, so the turbo-off message shows within a few frames instead of after the hold.
TEST(RacedTiming, WithoutTurboRegistersTheMessageComesAtOnce) {
    for (const Speed& s : SPEEDS) {
        SCOPED_TRACE(fmt::format("{} MHz {}", raced_mhz(s.clock), s.standard == Standard::pal ? "PAL" : "NTSC"));
        const Program program = built(banded_picture(320, 200, 0, 200), s.clock);
        Machine m(s.standard, false);
        m.load_prg(writing_d031(program.prg, 0xFF));
        const std::uint16_t stop = label_of(program, "mx.mr.stop");
        const std::uint64_t begun = m.phi2(), frames10 = 10 * cycles_per_frame(s.standard);
        while (m.pc != stop && m.phi2() - begun < frames10) ASSERT_TRUE(m.step());
        ASSERT_EQ(m.pc, stop);
        EXPECT_EQ(m.ram[0x0346], 1);
        EXPECT_EQ(m.ram[0x0344], 0xFF);
        expect_message(m, raced_messages(s.clock).turbo_off);
    }
}

TEST(RacedTiming, AtOneMegahertzTheWrongSpeedMessageStands) {
    for (const Clock clock : {Clock::mhz64, Clock::mhz48}) {
        SCOPED_TRACE(raced_mhz(clock));
        const Program program = built(banded_picture(320, 200, 0, 200), clock);
        Machine m(Standard::pal, false);
        m.load_prg(without_turbo(program));
        const std::uint16_t stop = label_of(program, "mx.ms.stop");
        for (std::size_t n = 0; n < 5'000'000 && m.pc != stop; ++n) ASSERT_TRUE(m.step());
        ASSERT_EQ(m.pc, stop);
        EXPECT_EQ(m.cycles_per_phi2(), 1u);
        // $D031 reads the 0 written: the turbo registers are there, the speed is wrong.
        EXPECT_EQ(m.ram[0x0346], 2);
        expect_message(m, raced_messages(clock).wrong_speed);
        EXPECT_EQ(m.ram[0x0400], 0x20);
    }
}

// Runs `emit` from a page start at $1000 at 1 MHz with the display off, and gives its cycles.
template <class Emit>
std::uint64_t cycles_of(Emit emit) {
    RacedAsm racer(0x1000);
    emit(racer);
    const std::uint16_t end = racer.assembler.current_address();
    racer.assembler.op_value("jmp", AddrMode::Abs, end);
    const auto bytes = racer.assembler.assemble();
    EXPECT_TRUE(bytes);
    Machine m(Standard::pal, false);
    std::ranges::copy(*bytes, m.ram.begin() + 0x1000);
    m.vic[0x11] = 0x0B;  // no badlines
    m.pc = 0x1000;
    const std::uint64_t before = m.cpu_cycles();
    while (m.pc != end) EXPECT_TRUE(m.step());
    return m.cpu_cycles() - before;
}

TEST(RacedTiming, DelaysAreExact) {
    for (std::uint64_t n = 11; n <= 1285; n += n < 40 ? 1 : 37)
        EXPECT_EQ(cycles_of([n](RacedAsm& r) { emit_delay_tail(r, n); }), n) << n;
    EXPECT_EQ(cycles_of([](RacedAsm& r) { emit_delay_tail(r, 1285); }), 1285u);
    for (std::uint64_t n = 12; n <= 14000; n += n < 40 ? 1 : 211) {
        EXPECT_EQ(cycles_of([n](RacedAsm& r) { emit_delay_xy(r, n); }), n) << n;
        EXPECT_EQ(cycles_of([n](RacedAsm& r) { emit_delay_x(r, n); }), n) << n;
    }
    for (const std::uint64_t n : {1025, 1026, 2031, 2032, 6300, 257000})
        EXPECT_EQ(cycles_of([n](RacedAsm& r) { emit_delay_xy(r, n); }), n) << n;
}

TEST(RacedTiming, TheVerdictTakesOnlyItsWindow) {
    struct Case {
        std::uint8_t count, high;
        bool passes;
    };
    for (const Case& c : {Case{98, 0xFF, false}, Case{99, 0xFF, true}, Case{101, 0xFF, true}, Case{102, 0xFF, false},
                          Case{100, 0xFE, false}}) {
        RacedAsm racer(0x1000);
        Asm& a = racer.assembler;
        emit_speed_verdict(racer, "mx", 99, 101, 0x0345);
        a.label("ok").op_label("jmp", AddrMode::Abs, "ok");
        a.label("mx.fail").op_label("jmp", AddrMode::Abs, "mx.fail");
        const auto bytes = a.assemble();
        ASSERT_TRUE(bytes);
        Machine m(Standard::pal, false);
        std::ranges::copy(*bytes, m.ram.begin() + 0x1000);
        m.pc = 0x1000;
        m.a = c.count;
        m.ram[0x06] = c.high;
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(m.step());
        EXPECT_EQ(m.pc, a.labels().at(c.passes ? "ok" : "mx.fail")) << int{c.count} << " " << int{c.high};
        EXPECT_EQ(m.ram[0x0345], c.count);
    }
}

}  // namespace
}  // namespace kelvorin::core

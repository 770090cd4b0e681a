#include "core/prg/emu.hpp"

#include "tests/core/prg/test_programs.hpp"
#include "tests/core/run_tool.hpp"
#include "tests/core/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <sstream>
#include <functional>
#include <set>
#include <thread>
#include <tuple>

namespace kelvorin::core {
namespace {

using testing::burn_to;
using testing::CODE;
using testing::Code;
using testing::machine_with;
using testing::run_to;
using testing::run_until;
using testing::step_ok;
using testing::steps;

constexpr std::uint64_t PAL_LINE = 63;
// 7 bytes for lda #mask, sta $D015, lda #100, and eight stores of 3 bytes: 7 + 24 = 31.
// sprites_at_100 checks the sum, because run_to would otherwise aim at an address that is not the
// start of the loop.
constexpr std::uint16_t SPRITE_LOOP = CODE + 31;  // where sprites_at_100's set-up ends

// The raster interrupt's handler at $C000: acknowledge, return.
void irq_handler_at_c000(Machine& m) {
    // The interrupt vector, low byte first.
    m.ram[0xFFFE] = 0x00;
    m.ram[0xFFFF] = 0xC0;
    // lda #1, sta $D019, rti. Writing a 1 to bit 0 clears the raster flag; left set, it would
    // raise the interrupt again as soon as rti restores the flags.
    const std::uint8_t handler[] = {0xA9, 0x01, 0x8D, 0x19, 0xD0, 0x40};
    std::copy(std::begin(handler), std::end(handler), m.ram.begin() + 0xC000);
}

// A loop of nops at the end of `code`, long enough for any stall.
Code& nop_loop(Code& code) {
    // The jump returns to the first nop and not to the start of `code`, so set-up bytes before it
    // run once. A pass takes 16 * 2 + 3 = 35 cycles, and as nop and jmp write nothing, a stall
    // holds the loop from its first read cycle on.
    const std::uint16_t at = code.here();
    code.nops(16);
    return code({0x4C, static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(at >> 8)});
}

// The sprite windows (those starting at cycle 54 or later) of lines up to `line`, once the program
// has set the sprites up: the video runs on by itself, seen at each line's sprite check.
std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> sprite_windows(Machine& m, std::uint64_t line) {
    run_to(m, SPRITE_LOOP);
    std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> seen;
    for (std::uint64_t l = m.phi2() / PAL_LINE; l <= line; ++l) {
        m.advance_video(l * PAL_LINE + 54);
        // Badline windows start at cycle 11 and are left out by the test on read_from. A window
        // still listed at the next line's check is inserted again, and the set keeps one of it.
        for (const StallWindow& w : m.stall_windows())
            if (w.read_from % PAL_LINE >= 54) seen.insert({w.read_from, w.write_from, w.until});
    }
    return seen;
}

Code sprites_at_100(std::uint8_t mask) {
    Code code;
    // lda #mask, sta $D015 to switch the sprites on, lda #100. The loop then stores that 100 in
    // $D001, $D003 and so on to $D00F: the Y registers lie two apart, with the X registers between
    // them.
    code({0xA9, mask, 0x8D, 0x15, 0xD0, 0xA9, 100});
    for (std::uint8_t i = 0; i < 8; ++i) code({0x8D, static_cast<std::uint8_t>(1 + 2 * i), 0xD0});
    EXPECT_EQ(code.here(), SPRITE_LOOP);
    return nop_loop(code);
}

// The name goes into the trace of a failure. `run` takes no arguments because a case builds its
// own machines, so no state passes from one case to the next.
struct EdgeCase {
    const char* name;
    std::function<void()> run;
};

TEST(Machine, EdgeCases) {
    const std::vector<EdgeCase> cases{
        {"a fresh machine", [] {
             Machine m(Standard::pal, false);
             EXPECT_EQ(m.read(0xD011, 0), 0x1B);
             EXPECT_EQ(m.read(0xD011, 256 * PAL_LINE), 0x9B);
             EXPECT_EQ(m.read(0xD012, 0), 0);
             EXPECT_EQ(m.p, 0x24);
             EXPECT_EQ(m.s, 0xFF);
             EXPECT_EQ(m.ram[1], 0x37);
             EXPECT_EQ(m.cycles_per_phi2(), 1u);
             m.advance_video(PAL_LINE - 1);
             EXPECT_EQ(m.latch, 0);  // line 0's start raises nothing, though $D012 = 0
             m.advance_video(312 * PAL_LINE);
             EXPECT_EQ(m.latch, 1);  // the next frame's line 0 does
         }},
        {"LDA $D012 reads the line of its last cycle", [] {
             for (const auto& [burn, line] : {std::pair{58, 0}, std::pair{60, 1}}) {
                 Code code;
                 code.burn(burn);
                 const std::uint16_t probe = code.here();
                 Machine m = machine_with(code({0xAD, 0x12, 0xD0}).idle());
                 run_to(m, probe);
                 step_ok(m);
                 EXPECT_EQ(m.a, line) << burn;
             }
         }},
        {"line 300 on PAL", [] {
             Machine m = machine_with(Code()({0xAD, 0x11, 0xD0, 0x10, 0xFB})({0xAD, 0x12, 0xD0, 0xC9, 44, 0xD0, 0xF9})(
                                          {0xAE, 0x11, 0xD0, 0xAC, 0x12, 0xD0})
                                          .idle());
             run_to(m, CODE + 18);
             EXPECT_EQ(m.phi2() / PAL_LINE, 300u);
             EXPECT_EQ(m.x & 0x80, 0x80);
             EXPECT_EQ(m.y, 44);
         }},
        {"$D019 and its acknowledge", [] {
             Machine m = machine_with(Code()({0xA9, 0x01, 0x8D, 0x1A, 0xD0, 0xA9, 0x05, 0x8D, 0x12, 0xD0})(
                                          {0xAD, 0x19, 0xD0, 0x29, 0x01, 0xF0, 0xF9, 0xAE, 0x19, 0xD0})(
                                          {0xA9, 0x00, 0x8D, 0x19, 0xD0, 0xAC, 0x19, 0xD0})(
                                          {0xA9, 0x01, 0x8D, 0x19, 0xD0, 0xAD, 0x19, 0xD0})
                                          .idle());
             run_to(m, CODE + 36);
             // $F1 is the raster flag in bit 0, the interrupt request in bit 7, and bits 4 to 6,
             // which read as 1. After the acknowledge just those three are left: $70.
             EXPECT_EQ(m.x, 0xF1);
             EXPECT_EQ(m.y, 0xF1);  // writing 0 acknowledges nothing
             EXPECT_EQ(m.a, 0x70);
         }},
        {"an interrupt waits two cycles into its line", [] {
             // {when the probe starts, I set, whether the probe is interrupted}
             for (const auto& [start, masked, taken] :
                  {std::tuple{63, false, false}, std::tuple{64, false, false}, std::tuple{65, false, true},
                   std::tuple{65, true, false}}) {
                 Code code;
                 // cli takes two cycles itself, so the probe still begins at `start`. The event is
                 // at 63: starts at 63 and 64 come too early, and 65 is the first at which the
                 // interrupt is taken.
                 if (!masked) code({0x58}).burn(start - 2);
                 else code.burn(start);
                 const std::uint16_t probe = code.here();
                 code({0x58}).idle();
                 Machine m = machine_with(code);
                 irq_handler_at_c000(m);
                 m.vic[0x1A] = 1;
                 m.vic[0x12] = 1;
                 run_to(m, probe);
                 ASSERT_EQ(m.phi2(), static_cast<std::uint64_t>(start));
                 step_ok(m);
                 // Taking an interrupt is a step of its own: pc is at the handler's first byte
                 // afterwards, and neither the probe's instruction nor the handler's has run.
                 EXPECT_EQ(m.pc == 0xC000, taken) << start;
                 EXPECT_EQ(m.raster_event_time(), PAL_LINE);
                 if (masked) {
                     step_ok(m);  // the cli's effect: now it is taken
                     EXPECT_EQ(m.pc, 0xC000);
                 }
             }
         }},
        {"a badline stops reads from cycle 11 to 54; writes until 14", [] {
             const std::uint64_t s = 51 * PAL_LINE;  // the first badline: YSCROLL 3
             // {instruction, where it starts, where the next one starts, cycles stolen}; the access
             // is the last cycle
             const std::vector<std::tuple<std::vector<std::uint8_t>, std::uint64_t, std::uint64_t, std::uint64_t>> rows{
                 {{0xEA}, 10, 55, 43},                    // nop: its second cycle waits
                 {{0xAD, 0x20, 0xD0}, 9, 56, 43},         // lda: its read waits
                 {{0x8D, 0x20, 0xD0}, 8, 12, 0},          // sta: the write at 11 goes through
                 {{0xEE, 0x20, 0xD0}, 7, 13, 0},          // inc: writes at 11 and 12 go through
                 {{0x8D, 0x20, 0xD0}, 9, 56, 43},         // sta: a read cycle at 11 waits
             };
             for (const auto& [bytes, start, end, stolen] : rows) {
                 Code code;
                 // Puts the instruction's first cycle at s + start. The 43 stolen cycles are 54 -
                 // 11: nop at 10 runs one cycle, waits from 11 to 54 and ends at 55. sta at 8 has
                 // its three reads at 8, 9 and 10, so just its write meets the window, at 11, and
                 // it ends at 12.
                 code.burn(s + start);
                 const std::uint16_t probe = code.here();
                 code.bytes.insert(code.bytes.end(), bytes.begin(), bytes.end());
                 Machine m = machine_with(nop_loop(code));
                 run_to(m, probe);
                 ASSERT_EQ(m.phi2(), s + start);
                 step_ok(m);
                 EXPECT_EQ(m.phi2(), s + end) << start;
                 EXPECT_EQ(m.stolen(), stolen) << start;
                 // In both sta and inc the write is the last cycle, so its time is one less than
                 // the end, stall included: 55 for the sta that starts at 9.
                 if (m.last_io_write()) {
                     EXPECT_EQ(m.last_io_write()->phi2, s + end - 1);
                 }
                 // The three numbers are when reads stop, when writes stop as well, and when the
                 // processor goes on.
                 EXPECT_EQ(m.stall_windows()[0], (StallWindow{s + 11, s + 14, s + 54}));
             }
         }},
        {"badlines run from line 48 to line 247: YSCROLL 0 and 7 at their ends", [] {
             // {$D011, a line, whether it is a badline}
             for (const auto& [d011, line, badline] :
                  {std::tuple{0x18, 48, true}, std::tuple{0x18, 248, false}, std::tuple{0x1F, 247, true},
                   std::tuple{0x1F, 255, false}, std::tuple{0x1F, 47, false}}) {
                 // A badline needs the low three bits of the line to equal YSCROLL, the low three
                 // bits of $D011. 248 & 7 = 0 and 47 & 7 = 7 do match in their rows, so it is the
                 // range of lines alone that rules them out.
                 Code code;
                 code({0xA9, static_cast<std::uint8_t>(d011), 0x8D, 0x11, 0xD0});
                 Machine m = machine_with(nop_loop(code));
                 steps(m, 2);
                 const std::uint64_t s = static_cast<std::uint64_t>(line) * PAL_LINE;
                 // One cycle into the line is enough, as the window is listed before it opens at
                 // cycle 11.
                 m.advance_video(s + 1);
                 const auto windows = m.stall_windows();
                 EXPECT_EQ(std::find(windows.begin(), windows.end(), StallWindow{s + 11, s + 14, s + 54}) != windows.end(),
                           badline)
                     << "$D011 = " << d011 << ", line " << line;
             }
         }},
        {"an indexed read across a page takes a cycle more; a store takes its five either way", [] {
             // {the instruction after ldx/ldy #index, the index, its cycles}; $12FF + 1 crosses
             const std::vector<std::tuple<std::vector<std::uint8_t>, std::uint8_t, std::uint64_t>> rows{
                 {{0xBD, 0xFF, 0x12}, 0, 4}, {{0xBD, 0xFF, 0x12}, 1, 5},  // lda $12FF,x
                 {{0xB9, 0x00, 0x12}, 0xFF, 4},                           // lda $1200,y: $12FF
                 {{0xB9, 0x01, 0x12}, 0xFF, 5},                           // lda $1201,y: $1300
                 {{0xB1, 0x20}, 0, 5}, {{0xB1, 0x20}, 1, 6},              // lda ($20),y with $20 = $12FF
                 {{0x9D, 0xFF, 0x12}, 0, 5}, {{0x9D, 0xFF, 0x12}, 1, 5},  // sta $12FF,x
             };
             for (const auto& [bytes, index, cycles] : rows) {
                 // $BD and $9D index by X and need ldx ($A2) in front; $B9 and $B1 index by Y and
                 // need ldy ($A0).
                 const std::uint8_t load_index = bytes[0] == 0xBD || bytes[0] == 0x9D ? 0xA2 : 0xA0;  // ldx or ldy
                 Code code{{load_index, index}};
                 code.bytes.insert(code.bytes.end(), bytes.begin(), bytes.end());
                 Machine m = machine_with(code.idle());
                 // The pointer for lda ($20),y, low byte first. With Y = 1 the address is $1300, a
                 // page further than $12FF, and the read takes 6 cycles instead of 5.
                 m.ram[0x20] = 0xFF;
                 m.ram[0x21] = 0x12;
                 step_ok(m);
                 // Read after the index is loaded, so the difference covers the tested instruction
                 // alone.
                 const std::uint64_t before = m.cpu_cycles();
                 step_ok(m);
                 EXPECT_EQ(m.cpu_cycles() - before, cycles) << fmt::format("${:02X} with index {}", bytes[0], index);
             }
         }},
        {"eight sprites at Y = 100 share one window", [] {
             Machine m = machine_with(sprites_at_100(0xFF));
             std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> expected;
             for (std::uint64_t line = 100; line <= 120; ++line)
                 expected.insert({line * PAL_LINE + 54, line * PAL_LINE + 57, (line + 1) * PAL_LINE + 10});
             EXPECT_EQ(sprite_windows(m, 125), expected);
         }},
        {"sprites 0 and 3 take two windows, 0 and 2 one", [] {
             Machine split = machine_with(sprites_at_100(0x09));
             Machine merged = machine_with(sprites_at_100(0x05));
             std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> two, one;
             for (std::uint64_t line = 100; line <= 120; ++line) {
                 const std::uint64_t s = line * PAL_LINE;
                 // Sprite 0 is done at 59. Sprite 3 fetches from 63 and stops reads at 60, when
                 // the processor is already running again, so it has a window of its own. Sprite 2
                 // fetches from 61 and would stop reads at 58, before 59, so its window joins
                 // sprite 0's and ends at 63.
                 two.insert({s + 54, s + 57, s + 59});
                 two.insert({s + 60, s + 63, s + 65});
                 one.insert({s + 54, s + 57, s + 63});
             }
             EXPECT_EQ(sprite_windows(split, 125), two);
             EXPECT_EQ(sprite_windows(merged, 125), one);
         }},
        {"NTSC sprite fetches come a cycle later", [] {
             Machine m = machine_with(sprites_at_100(0x01), Standard::ntsc);
             // An NTSC line has 65 cycles here, and PAL's 54, 57 and 59 become 55, 58 and 60.
             run_until(m, 100 * 65 + 60);
             const auto windows = m.stall_windows();
             EXPECT_NE(std::find(windows.begin(), windows.end(), StallWindow{100 * 65 + 55, 100 * 65 + 58, 100 * 65 + 60}),
                       windows.end());
         }},
        {"a $D011 write makes a badline before cycle 54, up to line 247", [] {
             // {the line, the $D011 written, its cycle, the cycles the next instruction waits}: no
             // badline with YSCROLL 3 on any of these lines
             for (const auto& [line, d011, write_at, wait] :
                  {std::tuple{60u, 0x1C, 30u, 23u}, std::tuple{60u, 0x1C, 54u, 0u}, std::tuple{247u, 0x1F, 30u, 23u},
                   std::tuple{248u, 0x18, 30u, 0u}}) {
                 const std::uint64_t s = line * PAL_LINE;
                 Code code;
                 const std::uint16_t probe = code.here();
                 code({0xA9, static_cast<std::uint8_t>(d011), 0x8D, 0x11, 0xD0});
                 Machine m = machine_with(nop_loop(code));
                 // lda # takes two cycles and sta writes on its fourth, so the pair must start
                 // five cycles before the write. For a write at 30, lda runs at 25 and 26 and sta
                 // from 27 to 30.
                 ASSERT_TRUE(burn_to(m, s + write_at - 5, probe));
                 steps(m, 2);
                 ASSERT_EQ(m.last_io_write()->phi2, s + write_at);
                 // Kept for a difference, so that cycles stolen before this write do not count.
                 const std::uint64_t stolen = m.stolen();
                 const auto windows = m.stall_windows();
                 EXPECT_EQ(std::find(windows.begin(), windows.end(), StallWindow{s + 31, s + 34, s + 54}) != windows.end(),
                           wait > 0);
                 step_ok(m);
                 EXPECT_EQ(m.stolen() - stolen, wait) << "line " << line << ", cycle " << write_at;
             }
         }},
        {"display off at line 48: no badlines in that frame", [] {
             Code code;
             code({0xA9, 0x0B, 0x8D, 0x11, 0xD0});
             Machine m = machine_with(nop_loop(code));
             run_until(m, 100 * PAL_LINE);
             m.write(0xD011, 0x1B, m.phi2());
             run_until(m, 300 * PAL_LINE);
             EXPECT_EQ(m.stolen(), 0u);
             run_until(m, (312 + 60) * PAL_LINE);
             EXPECT_GT(m.stolen(), 0u);  // the next frame has them again
         }},
        {"the Ultimate's turbo at 64 MHz", [] {
             Machine m = machine_with(Code()({0xA9, 0x8F, 0x8D, 0x31, 0xD0, 0xAD, 0x12, 0xD0, 0xAD, 0x04, 0xDD}).idle());
             // Eight sprites at Y = 100, so that the lines run below hold both sprite fetches and
             // badlines that could stall the processor.
             m.vic[0x15] = 0xFF;
             for (int i = 0; i < 8; ++i) m.vic[1 + 2 * i] = 100;
             steps(m, 2);
             EXPECT_EQ(m.cycles_per_phi2(), 63u);
             std::uint64_t before = m.cpu_cycles();
             step_ok(m);
             EXPECT_EQ(m.cpu_cycles() - before, 5u);
             // lda $DD04 waits for the first processor cycle of the next phi2 cycle
             before = m.cpu_cycles();
             // The read is the fourth cycle of lda, at before + 3. Divided by 63 that gives the
             // phi2 cycle it falls in, and + 1 the one after. Were `before` 5 past the base, (5 +
             // 3) / 63 + 1 = 1, and the instruction would end at base + 63 + 1, the read having
             // taken the first processor cycle of phi2 cycle 1.
             const std::uint64_t next_phi2 =
                 m.base_phi2() + (before + 3 - m.base_cpu_cycles()) / 63 + 1;
             step_ok(m);
             EXPECT_EQ(m.cpu_cycles(), m.base_cpu_cycles() + (next_phi2 - m.base_phi2()) * 63 + 1);
             while (m.phi2() < 130 * PAL_LINE) {
                 step_ok(m);
                 ASSERT_TRUE(m.stall_windows().empty());
             }
             EXPECT_EQ(m.stolen(), 0u);
             EXPECT_EQ(m.read(0xD031, m.phi2()), 0x8F);
         }},
        {"48 MHz and back", [] {
             // lda #$8E, sta $D031, lda #0, sta $D030, sta $D031. The two stores to $D031 change
             // the speed, to 47 and back to 1; the one to $D030 leaves it alone.
             Machine m = machine_with(Code()({0xA9, 0x8E, 0x8D, 0x31, 0xD0, 0xA9, 0x00, 0x8D, 0x30, 0xD0})(
                                          {0x8D, 0x31, 0xD0})
                                          .idle());
             steps(m, 2);
             EXPECT_EQ(m.cycles_per_phi2(), 47u);
             steps(m, 2);  // $D030 again: $D031 still says 47
             EXPECT_EQ(m.cycles_per_phi2(), 47u);
             // Both are read before the store that moves them.
             const std::uint64_t base_phi2 = m.base_phi2(), base_cpu = m.base_cpu_cycles();
             steps(m, 1);
             EXPECT_EQ(m.cycles_per_phi2(), 1u);
             EXPECT_EQ(m.base_cpu_cycles(), m.cpu_cycles());
             // phi2 time is its base plus the processor cycles since then, divided by the speed.
             // If the base stayed put, the cycles run at 47 would now be divided by 1, and the
             // video would leap ahead.
             EXPECT_EQ(m.phi2(), base_phi2 + (m.cpu_cycles() - base_cpu) / 47);  // rebased: no jump
         }},
        {"SuperCPU at 20 MHz", [] {
             const std::uint64_t s = 51 * PAL_LINE;
             Code code;
             // sta $D07B switches to 20 MHz, and lda $D0B8 reads the state back: $80 now, and $C0
             // once sta $D07A below has switched to 1 MHz.
             code({0x8D, 0x7B, 0xD0, 0xAD, 0xB8, 0xD0});
             const std::uint16_t probe = code.here();
             code({0xAD, 0x20, 0xD0, 0x8D, 0x7A, 0xD0, 0xAE, 0xB8, 0xD0, 0x8D, 0x31, 0xD0, 0xAC, 0x31, 0xD0}).idle();
             Machine m = machine_with(code, Standard::pal, true);
             steps(m, 2);
             EXPECT_EQ(m.cycles_per_phi2(), 20u);
             EXPECT_EQ(m.a, 0x80);
             // Cycle 20 lies within the badline's span of 11 to 54, so the read of an I/O register
             // has to wait until 54. That wait is not added to stolen(), which stays 0.
             ASSERT_TRUE(burn_to(m, s + 20, probe));
             step_ok(m);  // lda $D020 waits out the badline
             EXPECT_EQ(m.phi2(), s + 54);
             EXPECT_EQ(m.stall_windows()[0], (StallWindow{s + 11, s + 14, s + 54}));
             EXPECT_EQ(m.stolen(), 0u);
             // sta $D07A, ldx $D0B8, sta $D031, ldy $D031.
             steps(m, 4);
             EXPECT_EQ(m.cycles_per_phi2(), 1u);
             EXPECT_EQ(m.x, 0xC0);
             EXPECT_EQ(m.y, 0xFF);  // $D031 reads $FF and sets no speed
         }},
        {"$E2: sep on a SuperCPU, a two-byte nop otherwise", [] {
             for (bool scpu : {true, false}) {
                 Machine m = machine_with(Code()({0xE2, 0x01}).idle(), Standard::pal, scpu);
                 step_ok(m);
                 // sep #$01 sets C, which turns $24 into $25. Both readings take two bytes and two
                 // cycles, so the flags alone tell them apart.
                 EXPECT_EQ(m.p, scpu ? 0x25 : 0x24);
                 EXPECT_EQ(m.pc, CODE + 2);
                 EXPECT_EQ(m.cpu_cycles(), 2u);
             }
         }},
        {"JMP ($12FF) wraps in its page", [] {
             Machine m = machine_with(Code()({0x6C, 0xFF, 0x12}));
             // The low byte comes from $12FF and the high byte from $1200, the start of the same
             // page: $1234. The $56 at $1300 exposes a read that goes on into the next page, as
             // the jump would then go to $5634.
             m.ram[0x12FF] = 0x34;
             m.ram[0x1200] = 0x12;
             m.ram[0x1300] = 0x56;
             step_ok(m);
             EXPECT_EQ(m.pc, 0x1234);
             EXPECT_EQ(m.cpu_cycles(), 5u);
         }},
        {"ADC with D set adds in binary", [] {
             // sed, clc, lda #$09, adc #$01, tax, lda #$99, adc #$01. The sums are $0A and $9A
             // with C clear; decimal sums would be $10 and $00 with C set.
             Machine m = machine_with(Code()({0xF8, 0x18, 0xA9, 0x09, 0x69, 0x01, 0xAA, 0xA9, 0x99, 0x69, 0x01}).idle());
             steps(m, 7);
             EXPECT_EQ(m.x, 0x0A);
             EXPECT_EQ(m.a, 0x9A);
             EXPECT_EQ(m.p & Machine::FLAG_C, 0);
             EXPECT_NE(m.p & Machine::FLAG_D, 0);
         }},
        {"INC $D019 writes once and leaves the flag", [] {
             Machine m = machine_with(Code()({0xEE, 0x19, 0xD0}).idle());
             m.vic[0x1A] = 1;
             m.latch = 1;
             step_ok(m);
             ASSERT_TRUE(m.last_io_write());
             // With the interrupt enabled and the latch set, $D019 reads $F1, so inc writes $F2.
             // Bit 0 of that is clear, and a clear bit acknowledges nothing.
             EXPECT_EQ(m.last_io_write()->value, 0xF2);
             EXPECT_EQ(m.last_io_write()->phi2, 5u);
             EXPECT_EQ(m.latch, 1);
             EXPECT_EQ(m.cpu_cycles(), 6u);
         }},
        {"in_idle_loop", [] {
             Code code;
             // Enables the raster interrupt at line $10 = 16 and clears I; the idle loop follows
             // at `main`.
             code({0xA9, 0x01, 0x8D, 0x1A, 0xD0, 0xA9, 0x10, 0x8D, 0x12, 0xD0, 0x58});
             const std::uint16_t main = code.here();
             Machine m = machine_with(code.idle());
             irq_handler_at_c000(m);
             run_to(m, main);
             EXPECT_TRUE(m.in_idle_loop());
             run_until(m, 16 * PAL_LINE + 2);
             ASSERT_EQ(m.pc, main);
             EXPECT_FALSE(m.in_idle_loop());  // the interrupt is due
             step_ok(m);
             EXPECT_EQ(m.pc, 0xC000);
             // The handler has cleared the flag and its rti leads back here, so the loop counts as
             // idle again.
             run_to(m, main);
             EXPECT_TRUE(m.in_idle_loop());
         }},
        {"CIA 2 timer A", [] {
             Machine m(Standard::pal, false);
             // Low byte 99, high byte 0. The $11 written to $DD0E at cycle 1000 loads the timer
             // and starts it. Times are passed in, so no program has to run.
             m.write(0xDD04, 99, 900);
             m.write(0xDD05, 0, 901);
             m.write(0xDD0E, 0x11, 1000);
             EXPECT_EQ(m.read(0xDD04, 1000), 99);
             // From 99 down to 0 is a round of 100 cycles, one more than the value loaded: 0 at
             // 1099, 99 again at 1100.
             EXPECT_EQ(m.read(0xDD04, 1099), 0);
             EXPECT_EQ(m.read(0xDD04, 1100), 99);
             EXPECT_EQ(m.read(0xDD05, 1100), 0);
             m.write(0xDD0E, 0x00, 1150);  // stopped: it keeps its value
             // 1150 is 50 cycles into the second round, and 99 - 50 = 49.
             EXPECT_EQ(m.read(0xDD04, 5000), 49);
         }},
        {"no opcode", [] {
             Machine m = machine_with(Code()({0x02}));
             // The failure comes back as a value; its text names the byte and the address it
             // stands at, here CODE itself.
             const Result<void> r = m.step();
             ASSERT_FALSE(r);
             EXPECT_EQ(r.error().display(), "no opcode $02 at $0830");
         }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed ASSERT returns from this function alone, so the cases after it still run.
        c.run();
    }
}

TEST(Machine, LoadPrgFindsTheSysInItsBasicLine) {
    const auto basic = [](std::string after_token) {
        // Load address $0801, link to the next line, line number 10, and the sys token $9E as file
        // byte 6. The text after it and the closing zeros complete the line.
        std::vector<std::uint8_t> prg{0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x9E};
        for (char c : after_token) prg.push_back(static_cast<std::uint8_t>(c));
        prg.insert(prg.end(), {0, 0, 0});
        return prg;
    };
    // Twelve filler bytes after the six of the header move the token to file byte 18. It is not
    // found there, although good digits follow.
    std::vector<std::uint8_t> late{0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00};
    late.insert(late.end(), 12, 0x8F);
    late.push_back(0x9E);  // file byte 18
    late.insert(late.end(), {'2', '0', '6', '1', 0});
    const std::vector<std::pair<std::vector<std::uint8_t>, std::uint16_t>> cases{
        {basic("2061"), 2061},  {basic(" 2061"), 0x1234}, {basic("70000"), 0x1234}, {basic("65535"), 65535},
        {basic(":"), 0x1234}, {late, 0x1234},
    };
    for (const auto& [prg, pc] : cases) {
        Machine m(Standard::pal, false);
        // A mark that no program in the list names: it is still there when the load finds no
        // usable number, as with a space before the digits, 70000 (above 65535) or no digits.
        m.pc = 0x1234;
        m.load_prg(prg);
        EXPECT_EQ(m.pc, pc);
        // The bytes after the load address must reach memory whether or not a sys was found.
        EXPECT_TRUE(std::equal(prg.begin() + 2, prg.end(), m.ram.begin() + 0x0801));
    }

    Machine m(Standard::pal, false);
    m.pc = 0x1234;
    // One byte is too short for a load address, and pc keeps its value.
    m.load_prg(std::vector<std::uint8_t>{0x01});
    EXPECT_EQ(m.pc, 0x1234);
    // From $FFFE there is room for two bytes, so the third is dropped.
    m.load_prg(std::vector<std::uint8_t>{0xFE, 0xFF, 0xAA, 0xBB, 0xCC});
    EXPECT_EQ(m.ram[0xFFFE], 0xAA);
    EXPECT_EQ(m.ram[0xFFFF], 0xBB);
    EXPECT_EQ(m.ram[0x0000], 0x00);  // cut at $FFFF, nothing wraps
}

TEST(Machine, IoPageHidesUnderTheProcessorPort) {
    // $34 in the processor port takes the I/O page away. The store to $D020 then lands in RAM, and
    // lda $D012 gets the $5A placed there and not the raster line.
    Machine m = machine_with(Code()({0xA9, 0x34, 0x85, 0x01, 0xA9, 0x07, 0x8D, 0x20, 0xD0, 0xAD, 0x12, 0xD0}).idle());
    m.ram[0xD012] = 0x5A;
    steps(m, 5);
    EXPECT_EQ(m.ram[0xD020], 0x07);  // RAM under the I/O page
    EXPECT_EQ(m.vic[0x20], 0x00);
    EXPECT_EQ(m.a, 0x5A);
    EXPECT_FALSE(m.last_io_write());
}

TEST(Machine, CopiesAreDeep) {
    Machine m = machine_with(sprites_at_100(0xFF));
    m.watched.insert(0x0840);
    run_until(m, 100 * PAL_LINE + 58);
    ASSERT_FALSE(m.stall_windows().empty());
    Machine copy = m;
    copy.watched.insert(0x0900);
    copy.ram[0x2000] = 1;
    // The copy goes first. If the two shared a counter or the window list, these 100 steps would
    // move the original too, and it would not match after its own 100.
    steps(copy, 100);
    EXPECT_FALSE(m.watched.contains(0x0900));
    EXPECT_TRUE(copy.watched.contains(0x0840));
    EXPECT_EQ(m.ram[0x2000], 0);
    // The original, stepped the same way, arrives at the same state.
    steps(m, 100);
    EXPECT_EQ(m.cpu_cycles(), copy.cpu_cycles());
    EXPECT_EQ(m.stolen(), copy.stolen());
    EXPECT_TRUE(std::ranges::equal(m.stall_windows(), copy.stall_windows()));
}

TEST(DecodeTable, NamesTheAssemblersOpcodes) {
    const DecodeTable& table = DECODE_TABLE.table();
    // The other 44 of the 256 bytes name no instruction, as $02 below.
    EXPECT_EQ(std::ranges::count_if(table, [](const DecodeEntry& e) { return e.is_opcode(); }), 212);
    EXPECT_EQ(DECODE_TABLE[0x00].mnemonic, "brk");
    EXPECT_EQ(DECODE_TABLE[0x00].addr_mode(), AddrMode::Imp);
    EXPECT_EQ(DECODE_TABLE[0xEA].mnemonic, "nop");
    EXPECT_EQ(DECODE_TABLE[0xEA].addr_mode(), AddrMode::Imp);
    EXPECT_EQ(DECODE_TABLE[0x02].mode, NO_OPCODE);
    EXPECT_EQ(DECODE_TABLE[0x02].mnemonic, "");
    EXPECT_EQ(DECODE_TABLE[0xCB].mnemonic, "sbx");
    EXPECT_EQ(DECODE_TABLE[0xE2].mode, NO_OPCODE);  // the step reads it itself
}

TEST(DecodeTable, IsBuiltOnceForEveryThread) {
    std::vector<const DecodeTable*> seen(8);
    {
        // The vector has its full size before a thread starts, and each thread writes its own
        // slot. The jthreads join at the end of this block, so the comparison after it reads
        // finished slots.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&seen, i] { seen[i] = &DECODE_TABLE.table(); });
    }
    for (const DecodeTable* t : seen) EXPECT_EQ(t, seen[0]);
    EXPECT_EQ(*seen[0], build_decode_table());
}

}  // namespace
}  // namespace kelvorin::core

namespace kelvorin::core {
namespace {

// da65's reading of one instruction's text as (our mnemonic, mode).
std::optional<std::pair<std::string, AddrMode>> read_da65(const std::string& line) {
    std::istringstream in(line);
    // Reading stops at white space, so text after the operand is dropped.
    std::string mnemonic, operand;
    in >> mnemonic >> operand;
    // The caller takes nullopt as no instruction and goes on to the next line.
    if (mnemonic.size() != 3 || mnemonic == "jam") return std::nullopt;
    const auto is_hex = [](std::string_view s) {
        return !s.empty() && std::ranges::all_of(s, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    };
    // "$12" or "$1234" or "L1234"; the digits tell zero page from absolute.
    const auto width = [&](std::string_view s) -> int {
        // Gives the number of hex digits, 2 for $12 and 4 for $1234; a label such as L1234 counts
        // as a full address. 0 means the text is neither.
        if (s.size() > 1 && (s[0] == '$' || s[0] == 'L') && is_hex(s.substr(1))) return s[0] == 'L' ? 4 : int(s.size() - 1);
        return 0;
    };
    const auto ends = [](std::string_view s, std::string_view tail) { return s.ends_with(tail); };
    AddrMode mode;
    std::string_view o = operand;
    // A branch prints a plain target address just as jmp does, so the mnemonic has to decide. bit
    // and brk start with b as well but do not branch.
    const bool branch = mnemonic[0] == 'b' && mnemonic != "bit" && mnemonic != "brk";
    if (o.empty()) mode = AddrMode::Imp;
    else if (o == "a") mode = AddrMode::Acc;
    else if (branch) mode = AddrMode::Rel;
    else if (o[0] == '#') mode = AddrMode::Imm;
    else if (o[0] == '(') {
        // ($34,x) ends in ",x)" and ($34),y in "),y"; what is left is jmp ($1234).
        if (ends(o, ",x)")) mode = AddrMode::Indx;
        else if (ends(o, "),y")) mode = AddrMode::Indy;
        else mode = AddrMode::Ind;
    } else {
        // Drops the index before the digits are counted: "$34,x" leaves "$34", two digits, so the
        // mode is Zpx.
        std::string_view base = o.substr(0, o.find(','));
        const bool zp = width(base) == 2;
        if (ends(o, ",x")) mode = zp ? AddrMode::Zpx : AddrMode::Absx;
        else if (ends(o, ",y")) mode = zp ? AddrMode::Zpy : AddrMode::Absy;
        else mode = zp ? AddrMode::Zp : AddrMode::Abs;
    }
    // da65 writes axs for our sbx. It also writes nop for the ones with an operand, which here are
    // top with a two-byte operand and dop with a one-byte one.
    if (mnemonic == "axs") mnemonic = "sbx";
    if (mnemonic == "nop" && mode != AddrMode::Imp)
        mnemonic = (mode == AddrMode::Abs || mode == AddrMode::Absx) ? "top" : "dop";
    return std::pair{mnemonic, mode};
}

TEST(DecodeTable, AgreesWithDa65) {
    testing::TempFolder folder;
    if (!testing::tool_runs("da65", "--version", folder)) GTEST_SKIP() << "da65 (cc65) is not installed";
    const std::string file = folder / "op.bin";
    for (int opcode = 0; opcode < 256; ++opcode) {
        const DecodeEntry& entry = DECODE_TABLE[static_cast<std::uint8_t>(opcode)];
        if (!entry.is_opcode()) continue;
        // The two bytes after the opcode read as $1234 or as $34. A shorter instruction leaves
        // some over, and da65 lists them further down, so the loop below stops at the first
        // instruction it can read.
        testing::put_file(file, std::string{static_cast<char>(opcode), '\x34', '\x12'});
        const testing::ToolRun listing = testing::run_tool({"da65", "--cpu", "6502x", "--start-addr", "0x1000", file}, folder);
        ASSERT_TRUE(listing.ok()) << listing.err;
        const std::string& text = listing.out;
        // The first instruction: an indented line that is no directive.
        std::istringstream lines(text);
        std::optional<std::pair<std::string, AddrMode>> seen;
        for (std::string line; !seen && std::getline(lines, line);)
            if (line.starts_with("        ") && line.find('.') == std::string::npos) seen = read_da65(line);
        ASSERT_TRUE(seen) << fmt::format("${:02X}: {}", opcode, text);
        EXPECT_EQ(seen->first, entry.mnemonic) << fmt::format("${:02X}", opcode);
        EXPECT_EQ(seen->second, entry.addr_mode()) << fmt::format("${:02X}", opcode);
    }
}

}  // namespace
}  // namespace kelvorin::core

namespace kelvorin::core {
namespace {

// Whatever bytes a program holds, the machine stays inside its memory and its window list: random
// programs at random places, on both standards, with and without a SuperCPU, stop only with the
// model's own error.
TEST(HostilePrg, RandomBytesRunWithinTheMachine) {
    // With a fixed seed, the trial and step numbers in a failure message lead back to the same
    // program.
    std::mt19937 random(0x6502);
    for (int trial = 0; trial < 400; ++trial) {
        const Standard standard = trial % 2 ? Standard::ntsc : Standard::pal;
        Machine m(standard, trial % 3 == 0);
        // 0 to 599 bytes, which includes programs too short to hold a load address.
        std::vector<std::uint8_t> prg(random() % 600);
        // Bytes that are no opcode stop the run, so most of them become opcodes.
        for (std::uint8_t& b : prg)
            do b = static_cast<std::uint8_t>(random());
            while (!DECODE_TABLE[b].is_opcode() && random() % 16 != 0);
        // Mostly I/O stores and jumps into the program, so the registers are hit often.
        for (std::size_t i = 2; i + 2 < prg.size(); i += 3 + random() % 8)
            if (random() % 2) {
                // sta absolute or sta absolute,x with a high byte of $D0 to $DF. The loop starts
                // at byte 2, so the load address in the first two stays random.
                prg[i] = (random() % 2) ? 0x8D : 0x9D;
                prg[i + 1] = static_cast<std::uint8_t>(random());
                prg[i + 2] = static_cast<std::uint8_t>(0xD0 | (random() % 16));
            }
        m.load_prg(prg);
        // Starts at the first loaded byte, wherever that is.
        if (prg.size() >= 2) m.pc = static_cast<std::uint16_t>(prg[0] | (prg[1] << 8));
        // Set after the load, so they hold even where the program covers them. An interrupt then
        // leads to a random address.
        for (std::uint16_t at : {0xFFFE, 0xFFFF, 0x0314, 0x0315}) m.ram[at] = static_cast<std::uint8_t>(random());
        // A random program can loop for ever; the limit ends such a trial.
        for (int step = 0; step < 20'000; ++step) {
            Result<void> r;
            ASSERT_NO_THROW(r = m.step()) << "trial " << trial << " step " << step;
            if (!r) {
                EXPECT_TRUE(r.error().display().starts_with("no opcode $")) << r.error().display();
                break;
            }
        }
        // Accesses up to 999 cycles ahead of the processor, which make the video catch up from
        // whatever state the program left.
        m.write(static_cast<std::uint16_t>(random()), static_cast<std::uint8_t>(random()), m.phi2() + random() % 1000);
        (void)m.read(static_cast<std::uint16_t>(random()), m.phi2() + random() % 1000);
    }
}

}  // namespace
}  // namespace kelvorin::core

// The FLI + sprites viewer on the timing model: where its writes land, line by line and cycle by
// cycle, on PAL and NTSC. A kernel's own cycle count numbers a line's cycles from 1, as the VIC-II's
// timing tables do; the model's and the trace's from 0 (cycle 0 shows the line in $D012), so a write
// the kernel counts at cycle c lands in the model's cycle c - 1.
#include "core/flispr/program.hpp"
#include "core/prg/emu.hpp"
#include "core/prg/trace.hpp"
#include "tests/core/flispr/flispr_picture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace kelvorin::core {
namespace {

constexpr std::uint64_t FIRST_LINE = 51;  // the raster line of picture line 0
constexpr std::uint64_t FRAMES = 6;       // the start takes three; the kernel runs in frames 3 on
constexpr std::uint64_t FRAME = 4;        // the frame the tests look at

struct Case {
    bool multicolor, line_backgrounds;
    Standard standard;
};

std::string name_of(const Case& c) {
    return fmt::format("{}{}, {}", c.multicolor ? "multicolour" : "hires", c.line_backgrounds ? " with line backgrounds" : "",
                       c.standard == Standard::pal ? "PAL" : "NTSC");
}

const std::vector<Case> CASES{
    {false, false, Standard::pal}, {false, false, Standard::ntsc}, {true, true, Standard::pal}, {true, true, Standard::ntsc}};

struct Viewer {
    testing::FlisprPicture picture;
    Program program;
    Standard standard;
    const FlisprKernelChip& chip;

    explicit Viewer(const Case& c)
        : picture(testing::noise_picture(c.multicolor, 5, c.line_backgrounds)),
          standard(c.standard),
          chip(FLISPR_KERNEL_CHIPS[c.standard == Standard::pal ? 0 : 1]) {
        auto built = picture.program();
        EXPECT_TRUE(built) << built.error().display();
        if (built) program = std::move(*built);
    }
    std::uint16_t label(const std::string& name) const {
        return std::get<Block::Code>(program.blocks.at(1).kind).assembler.labels().at(name);
    }
};

// A store on the model: where it landed and what; for an FLI write, the windows the VIC then holds.
struct Stored {
    std::uint64_t frame = 0, line = 0, cycle = 0;
    std::uint16_t address = 0;
    std::uint8_t value = 0;
    std::vector<StallWindow> windows;
};

struct ModelRun {
    std::vector<Stored> stores;              // every sta abs and sta abs,X
    std::vector<std::uint64_t> frame_entries;  // when the kernel came back to `frame`
    std::array<std::uint8_t, 3> sync{};        // the bytes at `sync` on the first arrival there
};

ModelRun run_on_model(const Viewer& v) {
    ModelRun out;
    Machine m(v.standard, false);
    m.load_prg(v.program.prg);
    const std::uint64_t line_cycles = cycles_per_line(v.standard), frame_cycles = cycles_per_frame(v.standard);
    const std::uint16_t frame = v.label("frame"), sync = v.label("sync");
    while (m.phi2() < FRAMES * frame_cycles) {
        const std::uint16_t pc = m.pc;
        const std::uint8_t opcode = m.ram[pc];
        const bool store = opcode == 0x8D || opcode == 0x9D;
        const auto address = static_cast<std::uint16_t>((m.ram[pc + 1] | m.ram[pc + 2] << 8) + (opcode == 0x9D ? m.x : 0));
        const std::uint8_t value = m.a;
        EXPECT_TRUE(m.step());
        if (m.pc == frame && out.frame_entries.empty()) out.sync = {m.ram[sync], m.ram[sync + 1], m.ram[sync + 2]};
        if (m.pc == frame) out.frame_entries.push_back(m.phi2());
        if (!store || m.pc != pc + 3) continue;  // not a store, or an interrupt came first
        const std::uint64_t t = m.phi2() - 1;     // a store writes on its last cycle
        Stored s{t / frame_cycles, t % frame_cycles / line_cycles, t % line_cycles, address, value, {}};
        if (address == 0xD011) s.windows.assign(m.stall_windows().begin(), m.stall_windows().end());
        out.stores.push_back(std::move(s));
    }
    return out;
}

// Band r's colour as the kernel writes it.
std::uint8_t color_of(const Viewer& v, std::uint16_t reg, std::int32_t first_line) {
    for (std::size_t r = 0; r < SPRITE_BAND_COUNT; ++r)
        if (0xD027 + SPRITE_BANDS[r].sprite == reg && SPRITE_BANDS[r].first_line == first_line)
            return v.picture.band_colors[r] & 0x0F;
    ADD_FAILURE() << "no band";
    return 0;
}

TEST(FlisprViewerOnTheModel, TheStartPatchesSyncForTheChip) {
    for (const Standard standard : {Standard::pal, Standard::ntsc}) {
        const Viewer v({false, false, standard});
        const std::uint16_t end = v.label("sync_end");
        EXPECT_EQ(run_on_model(v).sync,
                  standard == Standard::pal
                      ? (std::array<std::uint8_t, 3>{0x4C, static_cast<std::uint8_t>(end), static_cast<std::uint8_t>(end >> 8)})
                      : (std::array<std::uint8_t, 3>{0xEA, 0x24, 0x00}));
    }
}

// Every write of a frame's kernel on its row's line: the pair's FLI write on its first line (on the
// model's cycle 13, so the badline starts the VIC's fetches three characters late), the row's
// screen, scroll, background and sprite band writes on the line between, none before its cycle.
TEST(FlisprViewerOnTheModel, EveryStoreOnItsRowNoEarlierThanItsCycle) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(name_of(c));
        const Viewer v(c);
        const auto schedule = schedule_flispr_writes(v.chip, v.picture.line_backgrounds.has_value());
        ASSERT_TRUE(schedule);
        using Writes = std::multiset<std::pair<std::uint16_t, std::uint8_t>>;
        std::map<std::uint64_t, Writes> want, got;
        std::map<std::pair<std::uint16_t, std::uint8_t>, std::int32_t> earliest;  // the colours, by what they write
        const auto background = [&](std::size_t y) { return (*v.picture.line_backgrounds)[y] & 0x0F; };
        std::uint8_t current = v.picture.line_backgrounds ? background(0) : 0;
        for (std::int32_t j = 0; j < 99; ++j) {
            if (j % 4 != 0) want[FIRST_LINE + 2 * j].insert({0xD011, 0x38 | (2 * j + 3) % 8});
            const std::int32_t row = 2 * j + 1;
            Writes& w = want[FIRST_LINE + row];
            w.insert({0xD018, ((j + 1) % 4) * 16 + 8});
            if (j % 4 == 3) w.insert({0xD011, 0x3B});
            if (v.picture.line_backgrounds && background(row) != current) w.insert({0xD021, current = background(row)});
            if (const auto found = schedule->find(row); found != schedule->end())
                for (const KernelWrite& k : found->second) {
                    const std::uint8_t value = k.has_value ? k.value : color_of(v, k.reg, row + 1);
                    w.insert({k.reg, value});
                    if (k.cycle != 0) earliest[{k.reg, value}] = k.cycle;
                }
        }
        // Line 199's background: after line 198's filler the sprites' fetches hold the store until line 199.
        if (v.picture.line_backgrounds && background(199) != current)
            want[FIRST_LINE + 199].insert({0xD021, background(199)});

        for (const Stored& s : run_on_model(v).stores) {
            if (s.frame != FRAME || s.line < FIRST_LINE || s.line > FIRST_LINE + 199) continue;
            got[s.line].insert({s.address, s.value});
            if (s.address == 0xD011 && s.value != 0x3B) {
                EXPECT_EQ(s.cycle, 13u) << "line " << s.line;
            }
            if (const auto e = earliest.find({s.address, s.value}); e != earliest.end()) {
                EXPECT_GE(static_cast<std::int32_t>(s.cycle) + 1, e->second) << fmt::format("${:04X}, line {}", s.address, s.line);
            }
            // Line 199's background is in place before its display starts.
            if (s.line == FIRST_LINE + 199) {
                EXPECT_LT(s.cycle, 15u) << fmt::format("${:04X}", s.address);
            }
        }
        std::erase_if(want, [](const auto& line) { return line.second.empty(); });
        for (const auto& [line, writes] : want) EXPECT_EQ(got[line], writes) << "line " << line;
        for (const auto& [line, writes] : got) EXPECT_TRUE(want.contains(line)) << "line " << line;
    }
}

// After each forced $D011 write the VIC holds the bus from the next cycle to cycle 54: a badline.
TEST(FlisprViewerOnTheModel, EveryFliWriteForcesABadline) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(name_of(c));
        const Viewer v(c);
        const std::uint64_t line_cycles = cycles_per_line(c.standard), frame_cycles = cycles_per_frame(c.standard);
        std::size_t forced = 0;
        for (const Stored& s : run_on_model(v).stores) {
            if (s.frame != FRAME || s.address != 0xD011 || s.value == 0x3B || s.line < FIRST_LINE) continue;
            const std::uint64_t start = FRAME * frame_cycles + s.line * line_cycles;
            const StallWindow badline{start + 14, start + 17, start + 54};
            EXPECT_NE(std::ranges::find(s.windows, badline), s.windows.end()) << "line " << s.line;
            ++forced;
        }
        EXPECT_EQ(forced, 74u);
    }
}

// Y after the sprite's previous band has started and before the line of the new one; pointers on
// the rows between the old band's last use of their screen and the new band's first; colours on
// the line before the band.
TEST(FlisprViewerOnTheModel, BandWritesInsideTheirWindows) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(name_of(c));
        const Viewer v(c);
        const std::vector<Stored> stores = run_on_model(v).stores;
        std::size_t checked = 0;
        for (std::size_t r = 0; r < SPRITE_BAND_COUNT; ++r) {
            const SpriteBand& b = SPRITE_BANDS[r];
            if (b.band == 0) continue;
            const std::int32_t l = b.first_line;
            const auto row_of = [&](std::uint16_t address, std::uint8_t value) -> std::optional<std::int32_t> {
                for (const Stored& s : stores)
                    if (s.frame == FRAME && s.address == address && s.value == value && s.line >= FIRST_LINE)
                        return static_cast<std::int32_t>(s.line - FIRST_LINE);
                return std::nullopt;
            };
            const auto y = row_of(static_cast<std::uint16_t>(0xD001 + 2 * b.sprite), static_cast<std::uint8_t>(l + 50));
            ASSERT_TRUE(y) << "band " << r;
            EXPECT_GT(*y + 51, l - BAND_LINES + 50) << "band " << r;  // the old band's Y matched above it
            EXPECT_LE(*y, l - 3) << "band " << r;
            for (std::int32_t e = l / 2; e < l / 2 + 4; ++e) {
                const auto pointer = row_of(static_cast<std::uint16_t>(0x43F8 + 0x400 * (e % 4) + b.sprite),
                                            static_cast<std::uint8_t>(r + 64));
                if (2 * e - 5 > 197) {
                    EXPECT_FALSE(pointer) << "band " << r;  // the kernel has ended by then
                    continue;
                }
                ASSERT_TRUE(pointer) << "band " << r << " screen " << e % 4;
                EXPECT_GE(*pointer, 2 * e - 5);
                EXPECT_LE(*pointer, 2 * e - 1);
            }
            // The sprite's colours come in band order; bands may share a colour.
            std::vector<const Stored*> colors;
            for (const Stored& s : stores)
                if (s.frame == FRAME && s.address == 0xD027 + b.sprite && s.line >= FIRST_LINE) colors.push_back(&s);
            ASSERT_GE(colors.size(), b.band) << "band " << r;
            const Stored& color = *colors[b.band - 1];
            EXPECT_EQ(color.value, v.picture.band_colors[r] & 0x0F);
            EXPECT_EQ(color.line, static_cast<std::uint64_t>(l - 1) + FIRST_LINE) << "band " << r;
            ++checked;
        }
        EXPECT_EQ(checked, 29u);
    }
}

// The kernel ends before line 251 and jumps back to `frame`; one frame's writes are the next one's.
TEST(FlisprViewerOnTheModel, TheFrameRepeats) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(name_of(c));
        const Viewer v(c);
        const std::uint64_t line_cycles = cycles_per_line(c.standard), frame_cycles = cycles_per_frame(c.standard);
        const ModelRun run = run_on_model(v);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> entries;  // frame, line
        for (const std::uint64_t t : run.frame_entries) entries.emplace_back(t / frame_cycles, t % frame_cycles / line_cycles);
        const std::uint64_t back = c.line_backgrounds ? 250 : 249;
        EXPECT_EQ(std::vector(entries.end() - 3, entries.end()),
                  (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{3, back}, {4, back}, {5, back}}));

        auto trace = trace_writes(v.program.prg, {c.standard, false, FRAMES, {}});
        ASSERT_TRUE(trace) << trace.error().display();
        std::map<std::uint64_t, std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint16_t, std::uint8_t>>> frames;
        for (const TracedWrite& w : *trace) frames[w.frame].emplace_back(w.line, w.cycle, w.address, w.value);
        EXPECT_GT(frames[4].size(), 250u);
        EXPECT_EQ(frames[4], frames[5]);
    }
}

}  // namespace
}  // namespace kelvorin::core

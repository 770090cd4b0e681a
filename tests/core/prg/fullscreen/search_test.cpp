// The kernel search as the finished program shows it on the timing model: every side-border write
// on cycle 55 of its line, every restore in time, every timed write inside its lines, frame after
// frame the same; and the search's placing of due, optional, repeated, early and late writes.
#include "core/prg/fullscreen.hpp"

#include "tests/core/prg/fullscreen/kernel_stores.hpp"
#include "tests/core/prg/fullscreen/plans.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using testing::blank_input;
using testing::KernelStore;

// Passed to kernel_stores by each test that runs the program. The side border check asserts at
// least three frames, so a much smaller count would fail there before any store is looked at.
constexpr std::uint64_t FRAMES = 8;  // the set-up's frames, then at least four whole kernel frames

Standard standard_of(const FullscreenInput& in) { return in.ntsc ? Standard::ntsc : Standard::pal; }

// Relies on the kernel being the program's last block and a code block; std::get throws on any
// other kind. The comments come in program order, so front() and back() name the first and last
// block's raster lines.
std::vector<std::string> kernel_comments(const Program& program) {
    std::vector<std::string> out;
    for (const AsmItem& item : std::get<Block::Code>(program.blocks.back().kind).assembler.items())
        if (const auto* c = std::get_if<AsmItem::Comment>(&item.value)) out.push_back(c->text);
    return out;
}

bool is_d016(const KernelStore& s) { return s.address == 0xD016; }

// Each kernel line's 38-column write on cycle 55, its restore on the same line or on the next
// before cycle 54, and every frame's stores the same as the first's.
void expect_side_border_on_every_line(const std::map<std::uint64_t, std::vector<KernelStore>>& frames,
                                      const FullscreenInput& in) {
    const Standard standard = standard_of(in);
    const std::uint8_t d38 = d016_38_columns(in.multicolor), d40 = d016_40_columns(in.multicolor);
    // Also guards the begin() below against an empty map. An ASSERT in a helper leaves only the
    // helper, so the calling test goes on after a failure here.
    ASSERT_GE(frames.size(), 3u);
    const std::vector<KernelStore>& first = frames.begin()->second;
    for (const auto& [frame, stores] : frames) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        std::vector<KernelStore> d016;
        std::ranges::copy_if(stores, std::back_inserter(d016), is_d016);
        const std::uint64_t lines = last_kernel_line(standard) - first_kernel_line(standard) + 1u;
        // Fatal, because the loop below indexes the stores in pairs up to 2 * lines - 1. One store
        // too many or too few would also shift each later pair by one.
        ASSERT_EQ(d016.size(), 2 * lines);
        for (std::uint64_t i = 0; i < lines; ++i) {
            const KernelStore& side = d016[2 * i];
            const KernelStore& restore = d016[2 * i + 1];
            const std::uint64_t t = first_kernel_line(standard) + i;
            // Bit 3 of $D016 selects 40 columns. Where the scroll bits below it are zero, taking
            // one off clears it ($08 becomes $07), so a decrement of the register narrows the
            // screen as well as a store of the 38-column value does.
            EXPECT_TRUE(side.value == d38 || side.value == d40 - 1) << t;
            EXPECT_EQ(side.line, t);
            EXPECT_EQ(side.cycle, SIDE_BORDER_CYCLE) << t;
            EXPECT_EQ(restore.value, d40) << t;
            EXPECT_TRUE(restore.line == t || (restore.line == t + 1 && restore.cycle < 54)) << t;
        }
        // Compares all stores, not just those to $D016, with their lines and cycles. The frame
        // number differs by nature, so it is zeroed, in copies because the originals are const and
        // `first` serves again for the next frame.
        std::vector<KernelStore> same = stores, want = first;
        for (auto* list : {&same, &want})
            for (KernelStore& s : *list) s.frame = 0;
        EXPECT_EQ(same, want);
    }
}

// Each timed write made once a frame: a store of its value to its address on a line of its range
// (writes due before the kernel's first line on a line before it).
void expect_writes_in_their_lines(const std::map<std::uint64_t, std::vector<KernelStore>>& frames,
                                  const FullscreenInput& in) {
    const std::uint16_t first_line = first_kernel_line(standard_of(in));
    for (const auto& [frame, stores] : frames) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        std::vector<KernelStore> left;
        // Stores still unclaimed by a timed write. The $D016 ones are left out because the side
        // border check covers them.
        std::ranges::copy_if(stores, std::back_inserter(left), [](const KernelStore& s) { return !is_d016(s); });
        // Catches stores that no timed write asked for, which the loop below would not notice. It
        // is not fatal, so the loop can still name the missing ones.
        EXPECT_EQ(left.size(), in.timed_writes.size());
        for (const LineWrite& w : in.timed_writes) {
            const auto found = std::ranges::find_if(left, [&](const KernelStore& s) {
                const bool in_lines = w.last < first_line ? s.line < first_line : s.line >= w.first && s.line <= w.last;
                return s.address == w.address && s.value == w.value && in_lines;
            });
            if (found == left.end()) {
                ADD_FAILURE() << "no store of $" << std::hex << int{w.value} << " to $" << w.address << std::dec
                              << " on lines " << w.first << "-" << w.last;
                // Skips the erase below, which must not be given the end iterator.
                continue;
            }
            // A store answers for one write only, so two equal writes in the input need two stores
            // here.
            left.erase(found);
        }
    }
}

TEST(KernelSearch, BlankPicturesOpenTheSideBorderOnEveryLine) {
    for (const bool ntsc : {false, true})
        for (const bool multicolor : {false, true}) {
            SCOPED_TRACE(std::string(ntsc ? "NTSC" : "PAL") + (multicolor ? " multicolour" : " hires"));
            const FullscreenInput in = blank_input(ntsc, multicolor);
            const Result<Program> program = build_fullscreen_program(in);
            ASSERT_TRUE(program) << program.error().display();
            const std::vector<std::string> comments = kernel_comments(*program);
            // One comment for each kernel line: 266 - 34 + 1 = 233 on NTSC and 282 - 18 + 1 = 265
            // on PAL. With no timed writes there is no extra block before the first line.
            ASSERT_EQ(comments.size(), ntsc ? 233u : 265u);
            EXPECT_EQ(comments.front(), ntsc ? "line 34" : "line 18");
            EXPECT_EQ(comments.back(), ntsc ? "line 266" : "line 282");
            expect_side_border_on_every_line(
                testing::stores_by_frame(testing::kernel_stores(program->prg, standard_of(in), FRAMES)), in);
        }
}

TEST(KernelSearch, ADenseSpritePlanLandsEveryWriteInItsLines) {
    for (const bool ntsc : {false, true})
        for (const bool multicolor : {false, true}) {
            SCOPED_TRACE(std::string(ntsc ? "NTSC" : "PAL") + (multicolor ? " multicolour" : " hires"));
            const std::vector<testing::Placed> sprites = testing::dense_sprites(ntsc);
            const auto plan = testing::time_plan(sprites, testing::canvas_of(ntsc));
            ASSERT_TRUE(plan);
            // Keeps the test meaningful: a plan with few writes would pass without putting the
            // search under any load.
            ASSERT_GT(plan->lines.size(), 100u);
            const FullscreenInput in = testing::input_with(sprites, *plan, ntsc, multicolor);
            const Result<Program> program = build_fullscreen_program(in);
            ASSERT_TRUE(program) << program.error().display();
            const auto frames = testing::stores_by_frame(testing::kernel_stores(program->prg, standard_of(in), FRAMES));
            expect_side_border_on_every_line(frames, in);
            expect_writes_in_their_lines(frames, in);
        }
}

// Colour writes to the eight sprites' colour registers, all due on `line`.
std::vector<LineWrite> due_on(std::uint16_t line, std::size_t count) {
    std::vector<LineWrite> out;
    // The address wraps after eight while the value goes on: with a count of 9 the last write is 9
    // to $D027, which the first one gave 1. No two writes are equal for the counts used here, so
    // none can be dropped as a repeat.
    for (std::size_t i = 0; i < count; ++i)
        out.push_back({line, line, static_cast<std::uint16_t>(0xD027 + i % 8), static_cast<std::uint8_t>(i + 1)});
    return out;
}

std::vector<KernelStore> stores_to(const std::vector<KernelStore>& stores, std::uint16_t address) {
    std::vector<KernelStore> out;
    std::ranges::copy_if(stores, std::back_inserter(out), [&](const KernelStore& s) { return s.address == address; });
    return out;
}

TEST(KernelSearch, PlacesEachTimedWrite) {
    struct Row {
        const char* name;
        std::vector<LineWrite> writes;
        std::vector<std::uint64_t> d020_lines;  // the lines of the frame's stores to $D020
    };
    const LineWrite range{100, 110, 0xD020, 3};
    std::vector<Row> rows{
        {"a write due on line 100", {{100, 100, 0xD020, 5}}, {100}},
        {"a range whose first line is full", due_on(100, 8), {101}},
        {"two equal writes: one placed, both gone", due_on(100, 7), {100}},
        {"a write due before the kernel", {{0, 5, 0xD020, 9}}, {}},
        {"a range past the kernel's end, placed on its first line", {{100, 300, 0xD020, 7}}, {100}},
    };
    // The rows are picked by index, so a row inserted above these two would get the ranges
    // instead.
    rows[1].writes.push_back(range);
    rows[2].writes.push_back(range);
    rows[2].writes.push_back(range);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FullscreenInput in = blank_input(false);
        in.timed_writes = row.writes;
        const Result<Program> program = build_fullscreen_program(in);
        ASSERT_TRUE(program) << program.error().display();
        const auto frames = testing::stores_by_frame(testing::kernel_stores(program->prg, Standard::pal, FRAMES));
        ASSERT_FALSE(frames.empty());
        const std::vector<KernelStore> d020 = stores_to(frames.begin()->second, 0xD020);
        std::vector<std::uint64_t> lines;
        for (const KernelStore& s : d020) lines.push_back(s.line);
        if (row.writes.front().last < 18) {
            ASSERT_EQ(d020.size(), 1u);
            EXPECT_LT(d020.front().line, 18u);
            EXPECT_EQ(kernel_comments(*program).front(), "line 17");
        } else {
            EXPECT_EQ(lines, row.d020_lines);
        }
        // Placing the writes must not cost any line its side border, whichever way the row was
        // placed.
        expect_side_border_on_every_line(frames, in);
    }
}

TEST(KernelSearch, WritesThatCantBePlacedFailTheBuild) {
    struct Row {
        const char* name;
        std::vector<LineWrite> writes;
        FullscreenFailure failure;
    };
    const std::vector<Row> rows{
        {"nine writes due on one line",
         due_on(100, 9),
         {"line 100: the side border's write can't be made to land on cycle 55", 100}},
        {"a write for lines past the kernel",
         {{283, 300, 0xD020, 1}, {290, 300, 0xD021, 1}},
         {"a write for lines 283-300 couldn't be placed", std::nullopt}},
        {"a range that ends before it starts",
         {{120, 110, 0xD020, 1}},
         {"line 110: the side border's write can't be made to land on cycle 55", 110}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FullscreenInput in = blank_input(false);
        in.timed_writes = row.writes;
        // This entry point's error compares as a whole, text and line number together.
        const auto viewer = build_fullscreen_viewer(in);
        ASSERT_FALSE(viewer);
        EXPECT_EQ(viewer.error(), row.failure);
    }
}

}  // namespace
}  // namespace kelvorin::core

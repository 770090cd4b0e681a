// The viewers the assembler builds, run on the timing model: the plain bitmap viewer's set-up and
// its processor use, and the chip detection every timed viewer starts with.
#include "core/prg/bitmap/plain.hpp"
#include "core/prg/notice.hpp"
#include "core/prg/trace.hpp"
#include "core/prg/usage.hpp"
#include "tests/core/prg/test_programs.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

using testing::run_to;

// The sizes are those of a full screen: 40 by 25 cells of 8 bytes make 8,000, and one byte a cell
// makes 1,000. Passing the third list is what asks for multicolour; without it the viewer is
// hires.
Program plain_viewer(bool multicolor) {
    const std::vector<std::uint8_t> bitmap(8000, 0), cells(1000, 0);
    auto program =
        build_bitmap_viewer(bitmap, cells, multicolor ? std::optional(std::span(cells)) : std::nullopt, 0, 0);
    EXPECT_TRUE(program) << program.error().display();
    return std::move(*program);
}

// Goes through the blocks in order, passing over those that hold no assembled code, and returns
// the first match. A missing label throws, so a renamed one can't send run_to to a wrong address.
std::uint16_t label_of(const Program& program, const std::string& name) {
    for (const Block& block : program.blocks)
        if (const auto* code = std::get_if<Block::Code>(&block.kind))
            if (const auto found = code->assembler.labels().find(name); found != code->assembler.labels().end())
                return found->second;
    throw std::logic_error("no label " + name);
}

TEST(PlainViewerOnTheModel, ReachesMainWithTheVicSetUp) {
    for (const bool multicolor : {false, true})
        for (const Standard standard : {Standard::pal, Standard::ntsc}) {
            SCOPED_TRACE(std::string(multicolor ? "multicolour" : "hires") +
                         (standard == Standard::pal ? ", PAL" : ", NTSC"));
            const Program viewer = plain_viewer(multicolor);
            Machine m(standard, false);
            m.load_prg(viewer.prg);
            // 2096 is $0830, where the chip detection test below assembles its code too.
            EXPECT_EQ(m.pc, 2096);
            run_to(m, label_of(viewer, "main"));
            // $3B is bitmap mode, display on, 25 rows and a vertical scroll of 3. In $D016 below,
            // $10 on top of $08 adds multicolour.
            EXPECT_EQ(m.vic[0x11], 0x3B);
            EXPECT_EQ(m.vic[0x16], multicolor ? 0x18 : 0x08);
            EXPECT_EQ(m.vic[0x18], 0x08);
            // The low two bits select the VIC's bank inverted: 2 means $4000 to $7FFF.
            EXPECT_EQ(m.io[0xDD00 - 0xD000] & 3, 2);
            // $35 switches the BASIC and KERNAL ROMs out and keeps the I/O registers visible.
            EXPECT_EQ(m.ram[0x01], 0x35);
            EXPECT_TRUE(m.in_idle_loop());

            TraceOptions options{standard, false, 2, {0xD011}};
            const Result<std::vector<TracedWrite>> writes = trace_writes(viewer.prg, options);
            ASSERT_TRUE(writes) << writes.error().display();
            ASSERT_EQ(writes->size(), 2u);
            EXPECT_EQ(writes->front().value, 0x0B);
            EXPECT_EQ(writes->back().value, 0x3B);
            EXPECT_GE(writes->back().line, 256u);
        }
}

TEST(PlainViewerOnTheModel, ItsUsageIsAllIdle) {
    const Result<Usage> usage = measure_viewer_usage(plain_viewer(true).prg, "");
    ASSERT_TRUE(usage) << usage.error().display();
    for (const Measure& m : {usage->pal, usage->ntsc}) {
        EXPECT_EQ(m.kernel, 0u);
        EXPECT_GT(m.vic, 0u);
        // With nothing spent by the viewer's own code, what is left is the frame less the VIC's
        // share.
        EXPECT_EQ(m.left, m.frame - m.vic);
    }
    EXPECT_FALSE(usage->whole);
    EXPECT_TRUE(usage->how.starts_with("Counted by running"));
}

// Stops at the label chip, where X tells the standards apart: 0 for PAL and 1 for NTSC.
TEST(ChipDetectOnTheModel, TellsPalFromNtsc) {
    Asm a(0x0830);
    emit_chip_detect(a);
    // A jump to itself keeps the processor in place after the detection.
    a.label("idle").op_label("jmp", AddrMode::Abs, "idle");
    // The address has to be read before the assembler is moved into its block.
    const std::uint16_t chip = a.labels().at("chip");
    std::vector<Block> blocks{Block::basic(2096)};
    auto code = Block::code("code", "the chip detection", std::move(a));
    ASSERT_TRUE(code) << code.error().display();
    blocks.push_back(std::move(*code));
    const auto program = Program::build(std::move(blocks), {});
    ASSERT_TRUE(program) << program.error().display();

    Machine pal(Standard::pal, false);
    pal.load_prg(program->prg);
    run_to(pal, chip);
    EXPECT_EQ(pal.x, 0);
    // A count down from 65,535 by 19,656 leaves 45,879, which is $B337.
    EXPECT_EQ(pal.a, 0xB3);  // timer A's high byte after one frame of 19,656 cycles

    Machine ntsc(Standard::ntsc, false);
    ntsc.load_prg(program->prg);
    run_to(ntsc, chip);
    EXPECT_EQ(ntsc.x, 1);
    EXPECT_EQ(ntsc.a, 0x06);
}

}  // namespace
}  // namespace kelvorin::core

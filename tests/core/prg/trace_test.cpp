#include "core/prg/trace.hpp"

#include "tests/core/prg/test_programs.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

using testing::Code;
using testing::prg_of;

// Blanks the display, waits for line 256, shows it again, once a frame; then a byte that is no opcode
// when `stop` is set.
std::vector<std::uint8_t> blank_and_show(bool stop = false) {
    Code code;
    code({0x78, 0xA9, 0x0B, 0x8D, 0x11, 0xD0, 0xA9, 0x07, 0x8D, 0x20, 0xD0});  // sei; $D011 = $0B; $D020 = 7
    code({0xAD, 0x11, 0xD0, 0x10, 0xFB, 0xA9, 0x3B, 0x8D, 0x11, 0xD0});       // wait for 256; $D011 = $3B
    if (stop) code({0x02});
    return prg_of(code.idle());
}

TEST(TraceWrites, EachIoWriteWithItsLineAndCycle) {
    TraceOptions options;
    options.frames = 2;
    const Result<std::vector<TracedWrite>> all = trace_writes(blank_and_show(), options);
    ASSERT_TRUE(all) << all.error().display();
    // sei 0-1, lda 2-3, sta 4-7; lda 8-9, sta 10-13; the wait loop (7 cycles) reads line 256 at its
    // cycle 3, then bpl, lda and sta write at 11
    EXPECT_EQ(*all, (std::vector<TracedWrite>{{0, 0, 7, 0xD011, 0x0B}, {0, 0, 13, 0xD020, 0x07},
                                              {0, 256, 11, 0xD011, 0x3B}}));

    options.addresses = {0xD011};
    options.standard = Standard::ntsc;
    const Result<std::vector<TracedWrite>> ntsc = trace_writes(blank_and_show(), options);
    ASSERT_TRUE(ntsc);
    ASSERT_EQ(ntsc->size(), 2u);
    EXPECT_EQ((*ntsc)[1].line, 256u);
    EXPECT_EQ((*ntsc)[1].value, 0x3B);
}

TEST(TraceWrites, AModelErrorComesAfterTheWritesBeforeIt) {
    std::vector<TracedWrite> seen;
    const Result<void> r =
        trace_writes(blank_and_show(true), TraceOptions{}, [&](const TracedWrite& w) { seen.push_back(w); });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "no opcode $02 at $0845");
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace kelvorin::core

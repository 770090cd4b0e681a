/*
 * Checks that the emitted waits take exactly the cycles asked for, by assembling each one and
 * counting its cycles with run_straight. One test sweeps lengths and start addresses around a
 * page's end, one compares listings for chosen lengths, and one expects a panic for a wait of one
 * cycle. The first two go through the same helper, which hands back the assembler along with the
 * measured result so that items, labels and listing can be examined afterwards.
 */
#include "core/prg/bitmap/waits.hpp"

#include "tests/core/prg/bitmap/straight_cycles.hpp"
#include "tests/core/prg/listing.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

// The wait emitted at `origin`, run from its first byte to its end.
struct Emitted {
    Asm a;
    std::uint64_t cycles = 0;
    std::uint8_t x = 0;
};

// The run stops at the address just after the wait, so a wait of 0 ends at once with 0 cycles. X
// starts as $5A to show whether it is kept. Y isn't returned, because the loops count in it. A
// failed run gives X = 0, which can't pass for $5A.
Emitted emitted(std::uint16_t origin, std::uint64_t n, bool long_wait) {
    Asm a(origin);
    if (long_wait)
        emit_long_wait(a, n, "dl");
    else
        emit_short_wait(a, n, "w");
    const auto bytes = a.assemble();
    EXPECT_TRUE(bytes) << bytes.error().display();
    const auto run = testing::run_straight(*bytes, origin, origin, a.current_address(), {0, 0x5A, 0x77});
    return {std::move(a), run ? run->cycles : 0, run ? run->x : std::uint8_t{0}};
}

// Every loop's dey and the byte after its bne share a page, as its guard says.
void expect_loops_on_one_page(const Asm& a) {
    for (const AsmItem& item : a.items())
        if (const auto* guard = std::get_if<AsmItem::SamePage>(&item.value)) {
            EXPECT_EQ(guard->reason, DELAY_LOOP_GUARD);
            const std::uint16_t loop = a.labels().at(guard->label);
            // dey is one byte and bne two, so loop + 3 is where an untaken bne goes on. A taken
            // bne costs 3 cycles, but 4 if that address and the loop are on different pages: a
            // loop at $10FC fits, one at $10FD doesn't.
            EXPECT_EQ(loop >> 8, static_cast<std::uint16_t>(loop + 3) >> 8) << guard->label;
        }
}

TEST(Waits, TakeExactlyTheirCyclesAnywhereOnAPage) {
    // Start addresses around a page's end move the loops and put nops first.
    for (const bool long_wait : {false, true}) {
        for (std::uint16_t origin = 0x10F0; origin <= 0x1101; ++origin) {
            const std::vector<std::uint64_t> lengths =
                long_wait ? std::vector<std::uint64_t>{0, 2, 3, 59, 60, 61, 64, 219, 227, 849, 1283, 1284, 1290, 5000}
                          : std::vector<std::uint64_t>{0, 2, 3, 4, 5, 11, 12, 13, 16, 38, 39, 40, 45, 46, 47, 59};
            for (const std::uint64_t n : lengths) {
                SCOPED_TRACE(fmt::format("{} wait of {} at ${:04X}", long_wait ? "long" : "short", n, origin));
                const Emitted e = emitted(origin, n, long_wait);
                EXPECT_EQ(e.cycles, n);
                EXPECT_EQ(e.x, 0x5A) << "a wait keeps X";
                expect_loops_on_one_page(e.a);
                // With nop at 2 cycles and bit $00 at 3, odd lengths can be met. None of these
                // instructions writes memory or changes A or X.
                for (const std::string& line : testing::listing(e.a))
                    EXPECT_TRUE(line == "nop" || line == "bit $00" || line.starts_with("ldy #") || line == "dey" ||
                                line.starts_with("bne ") || line.ends_with(":"))
                        << line;
            }
        }
    }
}

TEST(Waits, LoopsAndTheirLabels) {
    struct Case {
        std::uint64_t n;
        bool long_wait;
        std::vector<std::string> code;
    };
    // At $1000, far from a page's end.
    for (const Case& c : {
             // A loop of r rounds takes 2 + 5r - 1 cycles, as the last bne isn't taken. 8 rounds
             // make 41, and two nops make 45. For 47, 9 rounds would leave 1 cycle, which no
             // instruction takes, so it is 8 rounds and three nops. 255 rounds make 1,276; 1,400
             // needs 124 more, 24 rounds (121) and bit $00.
             Case{45, false, {"ldy #$08", "w:", "dey", "bne $1002", "nop", "nop"}},
             Case{47, false, {"ldy #$08", "w:", "dey", "bne $1002", "nop", "nop", "nop"}},
             Case{46, false, {"ldy #$09", "w:", "dey", "bne $1002"}},
             Case{11, false, {"nop", "nop", "nop", "nop", "bit $00"}},
             Case{219, true, {"ldy #$2B", "dl_4098:", "dey", "bne $1002", "bit $00"}},
             Case{59, true, {"nop", "nop", "nop", "nop", "nop", "nop", "nop", "nop", "nop",    "nop",
                             "nop", "nop", "nop", "nop", "nop", "nop", "nop", "nop", "nop",    "nop",
                             "nop", "nop", "nop", "nop", "nop", "nop", "nop", "nop", "bit $00"}},
             // 255 rounds at most, then a second loop with a label of its own address.
             Case{1300,
                  true,
                  {"ldy #$FF", "dl_4098:", "dey", "bne $1002", "nop", "nop", "nop", "nop", "nop", "nop", "nop", "nop",
                   "nop", "nop", "nop", "nop"}},
             Case{1400,
                  true,
                  {"ldy #$FF", "dl_4098:", "dey", "bne $1002", "ldy #$18", "dl_4103:", "dey", "bne $1007", "bit $00"}},
         }) {
        SCOPED_TRACE(fmt::format("{} cycles", c.n));
        const Emitted e = emitted(0x1000, c.n, c.long_wait);
        EXPECT_EQ(testing::listing(e.a), c.code);
        EXPECT_EQ(e.cycles, c.n);
    }
    // Loops that would cross: nops first, until the loop fits its page.
    const Emitted moved = emitted(0x10FB, 45, false);
    // Without the nops the loop would start at $10FD and each taken bne would cost a cycle more.
    // Three nops (6) put it at $1100, then 7 rounds (36) and bit $00 (3) still make 45.
    EXPECT_EQ(testing::listing(moved.a),
              (std::vector<std::string>{"nop", "nop", "nop", "ldy #$07", "w:", "dey", "bne $1100", "bit $00"}));
}

TEST(Waits, NoWaitIsOneCycle) {
    // The shortest instructions take 2 cycles, so a request for 1 must panic rather than be
    // rounded.
    Asm a(0x1000);
    EXPECT_THROW(emit_short_wait(a, 1, "w"), Panic);
    EXPECT_THROW(emit_long_wait(a, 1, "dl"), Panic);
    EXPECT_THROW(emit_nop_wait(a, 1), Panic);
}

}  // namespace
}  // namespace kelvorin::core

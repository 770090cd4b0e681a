// The search's tries under the model's undo journal against the plain reference: every run on a
// whole copy of the model, the accepted one becoming the current model. Both must find the same
// kernel, byte for byte.
#include "core/prg/fullscreen.hpp"

#include "tests/core/prg/fullscreen/plans.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using testing::Placed;

class CopyTries final : public KernelTries {
public:
    void start(Machine model) override { current_ = std::move(model); }
    std::optional<std::vector<std::uint64_t>> run(std::uint16_t address, std::span<const KernelOp> ops) override {
        tried_ = *current_;
        ++runs_;
        return run_kernel_block(*tried_, address, ops);
    }
    void keep() override { current_ = std::move(tried_); }
    std::size_t runs() const { return runs_; }

private:
    std::optional<Machine> current_, tried_;
    std::size_t runs_ = 0;
};

// The eight hardware sprites one below the other, and one of them used again further down.
std::vector<Placed> sparse_sprites() {
    std::vector<Placed> out;
    for (int n = 0; n < 8; ++n) out.push_back({static_cast<std::uint8_t>(n), 10 + 44 * n, 26 * n, n % 2 == 1, 3});
    out.push_back({1, 150, 200, false, 7});
    return out;
}

struct Case {
    std::string name;
    FullscreenInput input;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const bool ntsc : {false, true}) {
        const std::string standard = ntsc ? "NTSC " : "PAL ";
        out.push_back({standard + "blank", testing::blank_input(ntsc)});
        for (const auto& [name, sprites] :
             {std::pair{"dense", testing::dense_sprites(ntsc)}, std::pair{"sparse", sparse_sprites()}}) {
            const auto plan = testing::time_plan(sprites, testing::canvas_of(ntsc));
            EXPECT_TRUE(plan) << name;
            if (plan) out.push_back({standard + name, testing::input_with(sprites, *plan, ntsc, !ntsc)});
        }
        // The dense plan's writes given ranges, with writes due before the kernel, repeated ones
        // and ones for lines past its end.
        Case ranged{standard + "ranges", out[out.size() - 2].input};
        for (std::size_t i = 0; i < ranged.input.timed_writes.size(); ++i) {
            LineWrite& w = ranged.input.timed_writes[i];
            if (i % 3 == 0) w.first = static_cast<std::uint16_t>(w.first - 9);
            if (i % 7 == 0) ranged.input.timed_writes.push_back(w);
        }
        ranged.input.timed_writes.push_back({2, 12, 0xD020, 4});
        ranged.input.timed_writes.push_back({150, 330, 0xD021, 2});
        out.push_back(std::move(ranged));
    }
    return out;
}

TEST(KernelSearch, TheJournalFindsTheKernelAPlainCopyFinds) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        JournalTries journal;
        CopyTries copies;
        const Result<Program> cheap = build_fullscreen_program(c.input, journal);
        const Result<Program> plain = build_fullscreen_program(c.input, copies);
        ASSERT_TRUE(cheap) << cheap.error().display();
        ASSERT_TRUE(plain) << plain.error().display();
        EXPECT_EQ(cheap->prg, plain->prg);
        EXPECT_EQ(journal.runs(), copies.runs());
    }
}

}  // namespace
}  // namespace kelvorin::core

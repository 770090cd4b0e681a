#include "core/prg/fullraced/unpacker.hpp"

#include "tests/core/pack16/pictures.hpp"
#include "tests/core/prg/fullraced/run.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace kelvorin::core {
namespace {

TEST(FullracedUnpacker, Scratch) {
    const IndexImage picture = pack16_test::photo_picture(384, 240, 3);
    const Program program = testing::fullraced_program(picture, PACK_FIXED_NEAR);
    const auto t0 = std::chrono::steady_clock::now();
    const Machine m = testing::run_until_unpacked(program, Standard::pal);
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("%f s, %llu cycles\n", std::chrono::duration<double>(t1 - t0).count(), (unsigned long long)m.cpu_cycles());
    const IndexImage got = testing::columns_picture(m, 240);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < got.data.size(); ++i) wrong += got.data[i] != picture.data[i];
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace kelvorin::core

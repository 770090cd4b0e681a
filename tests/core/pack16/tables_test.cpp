/*
 * Pins chosen rows of the coder's lookup tables and checks rules that hold over whole tables:
 * probabilities that fall row by row, successors that stay inside the state range, zeros past its
 * end.
 */
#include "core/pack16/tables.hpp"

#include <gtest/gtest.h>

#include <array>

namespace kelvorin::core {
namespace {

TEST(Pack16Tables, RangeLpsRows) {
    const auto& t = pack16_tables();
    EXPECT_EQ(t.RANGE_LPS[0], (std::array<std::uint16_t, 4>{18432, 22528, 26624, 30720}));
    EXPECT_EQ(t.RANGE_LPS[62], (std::array<std::uint16_t, 4>{80, 98, 116, 134}));
    EXPECT_EQ(t.RANGE_LPS[63], (std::array<std::uint16_t, 4>{74, 90, 106, 123}));
    EXPECT_DOUBLE_EQ(t.LPS_PROB[0], 0.5);
    EXPECT_NEAR(t.LPS_PROB[63], 0.002, 1e-12);
    for (std::size_t k = 1; k < CODER_ROWS; ++k) EXPECT_LT(t.LPS_PROB[k], t.LPS_PROB[k - 1]) << k;
}

// A state index's successors on the expected and the other bit, whether the other bit flips the
// sense, and its classes with sense 0 and 1, read back from the byte tables.
struct ModelRow {
    // Index i and sense s share one state number, 2·i + s; the successors are given as indices,
    // without the sense.
    std::size_t i, expected, other;
    bool flip;
    std::uint8_t class0, class1;
};

TEST(Pack16Tables, ModelRows) {
    const auto& t = pack16_tables();
    // First row, i 0: state 0 goes to 2 on the expected bit and, with the flip, to 3 on the other;
    // state 1 goes to 3 and 2.
    const ModelRow rows[] = {
        {0, 1, 1, true, 8, 8},     {1, 2, 3, false, 6, 9},     {3, 5, 5, true, 8, 8},
        {36, 85, 65, false, 3, 12}, {41, 45, 42, false, 7, 8}, {42, 43, 42, true, 8, 8},
        {43, 44, 42, false, 7, 8}, {121, 121, 73, false, 0, 15},
    };
    for (const ModelRow& r : rows) {
        for (std::size_t s = 0; s < 2; ++s) {
            const std::size_t state = 2 * r.i + s;
            EXPECT_EQ(t.MODEL_NEXT[state], 2 * r.expected + s) << "i " << r.i << " s " << s;
            EXPECT_EQ(t.MODEL_NEXT[256 + state], 2 * r.other + (s ^ (r.flip ? 1 : 0))) << "i " << r.i << " s " << s;
        }
        EXPECT_EQ(t.MODEL_CLASS[2 * r.i], r.class0) << r.i;
        EXPECT_EQ(t.MODEL_CLASS[2 * r.i + 1], r.class1) << r.i;
    }
    // A byte can index past the last state, so the rest of each half must hold 0.
    for (std::size_t s = MODEL_STATES; s < 256; ++s) {
        EXPECT_EQ(t.MODEL_NEXT[s], 0) << s;
        EXPECT_EQ(t.MODEL_NEXT[256 + s], 0) << s;
        EXPECT_EQ(t.MODEL_CLASS[s], 0) << s;
    }
    // No state leads outside the 244 that exist.
    for (std::size_t s = 0; s < MODEL_STATES; ++s) {
        EXPECT_LT(t.MODEL_NEXT[s], MODEL_STATES) << s;
        EXPECT_LT(t.MODEL_NEXT[256 + s], MODEL_STATES) << s;
    }
}

TEST(Pack16Tables, MixState) {
    EXPECT_EQ(MIX_STATE[0], 126);
    EXPECT_EQ(MIX_STATE[1], 100);
    // Sixteen entries to a row: row 8, column 8 is entry 136.
    EXPECT_EQ(MIX_STATE[8 * 16 + 8], 5);
    EXPECT_EQ(MIX_STATE[15 * 16 + 15], 117);
    EXPECT_EQ(MIX_STATE[14 * 16 + 0], 0);
    const std::array<std::uint8_t, 16> single{126, 88, 82, 70, 52, 34, 18, 4, 3, 19, 35, 51, 71, 81, 91, 127};
    // A seventeenth row follows the 16 × 16 square, at 256 to 271.
    for (std::size_t c = 0; c < 16; ++c) EXPECT_EQ(MIX_STATE[256 + c], single[c]) << c;
    for (std::uint8_t state : MIX_STATE) EXPECT_LT(state, 128);
}

}  // namespace
}  // namespace kelvorin::core

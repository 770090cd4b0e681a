#include "core/settings/fli_mixed_scpu.hpp"

#include <gtest/gtest.h>

#include "core/error.hpp"

namespace kelvorin::core {
namespace {

TEST(Fli, SetSlotColour) {
    Fli fli;
    fli.picked = std::vector<OptionalColor>(38, 9);
    fli.set_slot_colour(3, 5);
    EXPECT_EQ(fli.owns.size(), 36u);
    EXPECT_EQ(fli.owns[3], OptionalColor{5});
    EXPECT_EQ(fli.picked[3], std::nullopt);
    EXPECT_EQ(fli.picked[2], OptionalColor{9});

    fli.set_slot_colour(36, 1);
    fli.set_slot_colour(37, 2);
    EXPECT_EQ(fli.d025, OptionalColor{1});
    EXPECT_EQ(fli.d026, OptionalColor{2});
    EXPECT_EQ(fli.picked[36], std::nullopt);
    EXPECT_EQ(fli.picked[37], std::nullopt);
    EXPECT_EQ(fli.owns.size(), 36u);

    // An absent colour unfixes the slot.
    fli.set_slot_colour(3, std::nullopt);
    EXPECT_EQ(fli.owns[3], std::nullopt);

    // A longer list is cut; a short `picked` is left as long as it is.
    Fli longer;
    longer.owns = std::vector<OptionalColor>(40, 7);
    longer.picked = {4};
    longer.set_slot_colour(35, 8);
    EXPECT_EQ(longer.owns.size(), 36u);
    EXPECT_EQ(longer.owns[35], OptionalColor{8});
    EXPECT_EQ(longer.picked, std::vector<OptionalColor>{4});
    longer.set_slot_colour(0, 8);
    EXPECT_EQ(longer.picked, std::vector<OptionalColor>{std::nullopt});

    EXPECT_THROW(longer.set_slot_colour(38, 1), kelvorin::Panic);
}

TEST(Fli, SlotColourIsTheFixedElseThePicked) {
    Fli fli;
    fli.d026 = 2;
    fli.owns = {std::nullopt, 3};
    fli.picked = std::vector<OptionalColor>(37, 9);
    fli.picked[0] = std::nullopt;
    EXPECT_EQ(fli.slot_colour(0), std::nullopt);     // the converter's choice
    EXPECT_EQ(fli.slot_colour(1), OptionalColor{3});  // fixed wins over picked
    EXPECT_EQ(fli.slot_colour(2), OptionalColor{9});  // past the end of owns: picked
    EXPECT_EQ(fli.slot_colour(36), OptionalColor{9});
    EXPECT_EQ(fli.slot_colour(37), OptionalColor{2});  // past the end of picked: fixed
    fli.d026.reset();
    EXPECT_EQ(fli.slot_colour(37), std::nullopt);
    EXPECT_THROW((void)fli.slot_colour(38), kelvorin::Panic);
}

}  // namespace
}  // namespace kelvorin::core

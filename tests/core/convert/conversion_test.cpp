/*
 * Checks which palette a conversion uses for given settings: the custom colours need both the
 * exact name "custom" and a stored palette, and other names go through the built-in lookup.
 */
#include "core/convert/conversion.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

TEST(ConversionPalette, OnlyExactlyCustomWithColoursIsTheCustomPalette) {
    Palette custom;
    for (std::size_t i = 0; i < 16; ++i) custom.rgb[i] = {static_cast<std::uint8_t>(i), 1, 2};
    const PaletteColors& colodore = builtin_palette("colodore");
    const auto palette_of = [&](std::string name, bool with_custom) -> const PaletteColors& {
        // Static because the returned reference may point into the settings; the next call
        // overwrites them.
        static Settings s;
        s.palette = std::move(name);
        s.custom_palette = with_custom ? std::optional<Palette>(custom) : std::nullopt;
        return conversion_palette(s);
    };
    EXPECT_EQ(palette_of("custom", true), custom.rgb);
    EXPECT_EQ(palette_of("custom", false), colodore);
    EXPECT_EQ(palette_of("Custom", true), colodore);
    EXPECT_EQ(palette_of("pepto", true), builtin_palette("pepto"));
    EXPECT_EQ(palette_of("no such palette", false), colodore);
}

}  // namespace
}  // namespace kelvorin::core

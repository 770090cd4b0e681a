/*
 * Runs one table of texts through both hex colour parsers, which have to agree on every
 * well-formed text.
 */
#include "core/source.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

TEST(ParseHexColor, ColoursAndNotColours) {
    // Red lands in the lowest byte: #FF8000 is 0x0080ff.
    const std::pair<const char*, std::optional<RgbTriple>> cases[] = {
        {"#FF8000", 0x0080ff},
        {"  #ff8000\t\n", 0x0080ff},
        {"\xc2\xa0#ff8000\xe3\x80\x80", 0x0080ff},  // no-break space and ideographic space
        {"#000000", 0},
        {"ff8000", std::nullopt},
        {"#ff800", std::nullopt},
        {"#ff80000", std::nullopt},
        {"#gg0000", std::nullopt},
        {"", std::nullopt},
        {"# ff800", std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(parse_hex_color_opt(text), want) << text;
        // This form gives 0 for a malformed text as well as for black, so only the optional form
        // tells them apart.
        EXPECT_EQ(parse_hex_color(text), want.value_or(0)) << text;
    }
}

}  // namespace
}  // namespace kelvorin::core

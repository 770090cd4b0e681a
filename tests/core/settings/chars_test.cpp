/*
 * Checks how a stored character limit and a number of characters kept free turn into the limit a
 * converter works with. Both tests run a table of stored values against capacity, kept free and
 * final limit; the two records differ in how many characters they set aside.
 */
#include "core/settings/chars.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

// The wanted limit is the stored one held between kept free + 2 and the capacity. With 1000 and
// 300 in charset mode, 300 is cut to 254, and 254 + 2 already fills all 256.
TEST(Ecm, CharacterLimitAsTheLogoConverterReadsIt) {
    struct Case {
        EcmMode mode;
        std::uint64_t limit, reserved;
        std::uint64_t capacity, free, want;
    };
    const Case cases[] = {
        {EcmMode::ecm, 64, 0, 64, 0, 64},
        {EcmMode::ecm, 64, 100, 64, 62, 64},  // at most 62 kept free; the limit is raised to 64
        {EcmMode::ecm, 10, 20, 64, 20, 22},   // raised to the free characters, the blank and the full one
        {EcmMode::ecm, 500, 0, 64, 0, 64},
        {EcmMode::charset, 64, 0, 256, 0, 64},  // reading never ties the limit to the mode
        {EcmMode::charset, 1000, 300, 256, 254, 256},
        {EcmMode::charset, 0, 0, 256, 0, 2},
    };
    for (const Case& c : cases) {
        Ecm ecm;
        ecm.mode = c.mode;
        ecm.limit = c.limit;
        ecm.reserved = c.reserved;
        SCOPED_TRACE(testing::Message() << ecm.mode.name() << " " << c.limit << " " << c.reserved);
        EXPECT_EQ(ecm.capacity(), c.capacity);
        EXPECT_EQ(ecm.kept_free(), c.free);
        EXPECT_EQ(ecm.character_limit(), c.want);
    }
}

// Here the lower bound is kept free + 1, so a limit of 1 is possible. For ecmchars, 100 is cut to
// 63 and the limit of 40 rises to 64.
TEST(Chars, CharacterLimitAsTheCharacterConvertersReadIt) {
    struct Case {
        Format format;
        std::uint64_t limit, reserved;
        std::uint64_t capacity, free, want;
    };
    const Case cases[] = {
        {Format::hireschars, 10, 20, 256, 20, 21},  // a limit at or below the free characters
        {Format::hireschars, 256, 0, 256, 0, 256},
        {Format::mcchars, 300, 0, 256, 0, 256},
        {Format::mcchars, 21, 20, 256, 20, 21},
        {Format::ecmchars, 256, 0, 64, 0, 64},
        {Format::ecmchars, 40, 100, 64, 63, 64},
        {Format::ecmchars, 1, 0, 64, 0, 1},
    };
    for (const Case& c : cases) {
        Chars chars;
        chars.limit = c.limit;
        chars.reserved = c.reserved;
        SCOPED_TRACE(testing::Message() << Format(c.format).name() << " " << c.limit << " " << c.reserved);
        EXPECT_EQ(Chars::capacity(c.format), c.capacity);
        EXPECT_EQ(chars.kept_free(c.format), c.free);
        EXPECT_EQ(chars.character_limit(c.format), c.want);
    }
}

}  // namespace
}  // namespace kelvorin::core

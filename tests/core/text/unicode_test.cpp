/*
 * Checks decoding, lower-casing, trimming and splitting, on code points and on UTF-8 text. Broken
 * input is replaced by U+FFFD and never refused.
 */
#include "core/text/unicode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core::text {
namespace {

TEST(Unicode, DecodesValidTextAndReplacesEachBrokenSequenceOnce) {
    struct Case {
        std::string_view bytes;
        std::u32string decoded;
    };
    // ED cannot be followed by A0, so each byte of the surrogate is replaced by itself, while E2
    // 82 is a valid start and is replaced as one. Literals such as "\xFF" "a" are split because
    // the escape would otherwise take the a as another hex digit.
    const Case cases[] = {
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"a\u00E9\u20AC\U0001F600"},
        {"\xFF" "a", U"\uFFFDa"},               // never a lead byte
        {"\xC0\xAF", U"\uFFFD\uFFFD"},          // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xE2\x82", U"\uFFFD"},                // cut short: its valid start is one replacement
        {"\xE2\x82" "a", U"\uFFFDa"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_utf8(c.bytes), c.decoded) << c.bytes;
        // The lossy form has to equal decoding and encoding again, so both follow the same
        // replacement rule.
        EXPECT_EQ(utf8_lossy(c.bytes), encode_utf8(c.decoded)) << c.bytes;
    }
}

TEST(Unicode, LowerCaseIsFullUnicodeWithTheDottedCapitalI) {
    // İ becomes two code points, i and U+0307, so lower-casing can lengthen a text.
    EXPECT_EQ(to_lower(U"\u00C9COLE \u03A3\u039F\u03A6\u0399\u0391 \u0130"), U"\u00E9cole \u03C3\u03BF\u03C6\u03B9\u03B1 i\u0307");
    EXPECT_EQ(to_lower(U"ABC xyz 123"), U"abc xyz 123");
}

TEST(Unicode, WhiteSpaceIsTheUnicodeProperty) {
    EXPECT_EQ(trim_white_space(U"\t\u3000\u00A0 x y\u2028\u0085"), U"x y");
    EXPECT_EQ(trim_white_space(U"\u200Bx"), U"\u200Bx");  // zero width space is not white space
    EXPECT_TRUE(trim_white_space(U" \n\r\u2009").empty());
}

TEST(Unicode, Utf8TextLowersTrimsAndSplits) {
    EXPECT_EQ(to_lower_utf8("VICE \xC3\x89T\xC3\x89 \xC4\xB0"), "vice \xC3\xA9t\xC3\xA9 i\xCC\x87");
    EXPECT_EQ(trim_white_space_utf8("\xE3\x80\x80 x64sc \n"), "x64sc");
    EXPECT_EQ(split_white_space("  x64sc\xC2\xA0-remotemonitor\t\xE2\x80\x83" "a  "),
              (std::vector<std::string_view>{"x64sc", "-remotemonitor", "a"}));
    EXPECT_TRUE(split_white_space(" \u3000 ").empty());
}

}  // namespace
}  // namespace kelvorin::core::text

/*
 * Checks two helpers on JSON values: an equality that keeps integers and floats apart, and the
 * short description of a value used in "invalid type" messages. Inputs are written as JSON text
 * and parsed first, so number types are those the parser chooses.
 */
#include "core/json/value.hpp"

#include "core/json/reader.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core::json {
namespace {

// A failed parse is recorded as a test failure and yields a null value, so the remaining
// comparisons still run.
Value parsed(std::string_view text) {
    auto v = parse(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : Value();
}

TEST(JsonValue, StrictEqualityKeepsIntegersAndFloatsApart) {
    EXPECT_TRUE(parsed("1") == parsed("1.0"));  // nlohmann's own == does not tell them apart
    EXPECT_FALSE(strictly_equal(parsed("1"), parsed("1.0")));
    EXPECT_FALSE(strictly_equal(parsed("[1]"), parsed("[1.0]")));
    EXPECT_FALSE(strictly_equal(parsed(R"({"a": {"b": 0}})"), parsed(R"({"a": {"b": 0.0}})")));
    EXPECT_FALSE(strictly_equal(parsed("-1"), parsed("-1.0")));
    // Integers are equal by value, whichever integer type holds them.
    EXPECT_TRUE(strictly_equal(parsed("5"), Value(5)));
    EXPECT_TRUE(strictly_equal(parsed("-5"), Value(std::int64_t{-5})));
    // As 64-bit patterns these two are identical; the comparison has to respect the sign.
    EXPECT_FALSE(strictly_equal(parsed("18446744073709551615"), Value(-1)));
    EXPECT_TRUE(strictly_equal(parsed("0.0"), parsed("-0.0")));
    // Key order in the text does not count, but the order of array elements does.
    EXPECT_TRUE(strictly_equal(parsed(R"({"a": [1, 2.5, "x", null, true], "b": {}})"),
                               parsed(R"({"b": {}, "a": [1, 2.5, "x", null, true]})")));
    EXPECT_FALSE(strictly_equal(parsed(R"({"a": 1})"), parsed(R"({"b": 1})")));
    EXPECT_FALSE(strictly_equal(parsed("[1, 2]"), parsed("[1]")));
    EXPECT_FALSE(strictly_equal(parsed("\"1\""), parsed("1")));
    EXPECT_FALSE(strictly_equal(parsed("null"), parsed("false")));
}

TEST(JsonValue, UnexpectedValuesAreNamedAsMessagesShowThem) {
    // The text -0 becomes a float because an integer cannot hold the sign. Strings are shown
    // quoted and escaped, while sequences and maps show only their kind.
    const std::pair<const char*, const char*> cases[] = {
        {"null", "null"},
        {"true", "boolean `true`"},
        {"false", "boolean `false`"},
        {"0", "integer `0`"},
        {"-12", "integer `-12`"},
        {"18446744073709551615", "integer `18446744073709551615`"},
        {"160.0", "floating point `160.0`"},
        {"1e2", "floating point `100.0`"},
        {"-0", "floating point `-0.0`"},
        {"0.15000000596046448", "floating point `0.15000000596046448`"},
        {"1e300", "floating point `1e+300`"},
        {R"("koala")", "string \"koala\""},
        {R"("say \"hi\" \\ now")", "string \"say \\\"hi\\\" \\\\ now\""},
        {R"("tab\there")", "string \"tab\\there\""},
        {"[1]", "sequence"},
        {"{}", "map"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(unexpected_text(parsed(text)), expected) << text;
}

}  // namespace
}  // namespace kelvorin::core::json

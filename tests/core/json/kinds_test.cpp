/*
 * Tests how enumerations and numbers pass between C++ values, JSON trees and JSON text. One
 * template runs the same checks on every type listed in a tuple, while a single enumeration serves
 * for the exact failure messages. Reading from a tree and reading from text are separate routes
 * whose messages differ for some inputs, so each has its own table.
 */
#include "core/json/kinds.hpp"

#include "core/json/record.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace kelvorin::core::json {
namespace {

using Enumerations = std::tuple<Format, DitherMethod, DitherPattern, WidePixels, FrameMode, PixelAspect,
                                ResampleFilter, Chunky, EcmShape, EcmMode, SpriteKinds, PinKind, VicModel,
                                Quality, Clock>;

// Uses the displayed form of the error, which adds line and column to the message. A text that is
// read by mistake yields \"(read)\" and so fails the comparison.
std::string text_message(std::string_view text, auto reader) {
    auto read = reader(text);
    return read ? "(read)" : EngineError(read.error()).display();
}

// Every name reads from both sources as a string and as its one-key object, and writes as the
// string; anything else fails with the enumeration's message.
template <class E>
void check_enumeration() {
    for (std::size_t i = 0; i < E::count(); ++i) {
        const std::string name(E::names[i]);
        const Value as_string = name;
        // The object form carries the name as its key and null as its value.
        const Value as_object = Value::object({{name, nullptr}});
        EXPECT_EQ(from_value<E>(as_string)->index(), i) << name;
        EXPECT_EQ(from_value<E>(as_object)->index(), i) << name;
        EXPECT_EQ(from_text<E>(compact_text(as_string))->index(), i) << name;
        // Spaces around each token must not matter in the object form.
        EXPECT_EQ(from_text<E>(" { \"" + name + "\" : null } ")->index(), i) << name;
        // Writing picks the string form, even though the object form can be read as well.
        EXPECT_TRUE(strictly_equal(to_value(*E::from_index(i)), as_string)) << name;
        TextWriter writer;
        to_text(writer, *E::from_index(i));
        EXPECT_EQ(writer.text(), "\"" + name + "\"");
    }
    // The list of names comes from the type, so this check follows when a name is added. The bare
    // message is compared, without a position, which lets tree and text share one expectation.
    const std::string unknown = "unknown variant `x`, expected " + E::expected_names();
    EXPECT_EQ(from_value<E>(Value("x")).error().message, unknown);
    EXPECT_EQ(from_value<E>(Value::object({{"x", nullptr}})).error().message, unknown);
    EXPECT_EQ(from_text<E>(R"("x")").error().message, unknown);
    EXPECT_EQ(from_text<E>(R"({"x": null})").error().message, unknown);
}

TEST(JsonKinds, EveryEnumerationReadsItsNamesInBothForms) {
    // The tuple's values are unused; they serve to carry the types into the fold, which runs the
    // checks for one type after another. A type added to the tuple is covered without further
    // code, provided it can be default-constructed.
    std::apply([](auto... e) { (check_enumeration<decltype(e)>(), ...); }, Enumerations{});
}

TEST(JsonKinds, EnumerationFormsThatFail) {
    // A tree is complete before it is read, so the number of keys can be checked first. The name
    // comes before the content: `32` with the value 1 is reported as an unknown variant, not as a
    // wrong integer.
    const std::pair<std::string, std::string> tree_cases[] = {
        {"64", "invalid type: integer `64`, expected string or map"},
        {"true", "invalid type: boolean `true`, expected string or map"},
        {"null", "invalid type: null, expected string or map"},
        {R"(["64"])", "invalid type: sequence, expected string or map"},
        {"{}", "invalid value: map, expected map with a single key"},
        {R"({"48": null, "64": null})", "invalid value: map, expected map with a single key"},
        {R"({"48": 1})", "invalid type: integer `1`, expected unit"},
        {R"({"48": {}})", "invalid type: map, expected unit"},
        {R"({"32": 1})", "unknown variant `32`, expected `64` or `48`"},
    };
    for (const auto& [text, expected] : tree_cases)
        EXPECT_EQ(from_value<Clock>(*parse(text)).error().message, expected) << text;

    // Text is judged as it is read. With two keys the reader wants the closing brace after the
    // first null and stops at column 11, the last letter of that null. The unknown `32` fails at
    // column 5, the closing quote of its key, before the value is reached.
    const std::pair<std::string, std::string> text_cases[] = {
        {"64", "expected value at line 1 column 1"},
        {"true", "expected value at line 1 column 1"},
        {"null", "expected value at line 1 column 1"},
        {R"( ["64"])", "expected value at line 1 column 2"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{}", "expected value at line 1 column 2"},
        {R"({"48": null, "64": null})", "expected value at line 1 column 11"},
        {R"({"48": 1})", "invalid type: integer `1`, expected unit at line 1 column 8"},
        {R"({"48": null)", "EOF while parsing an object at line 1 column 11"},
        {R"({"32": 1})", "unknown variant `32`, expected `64` or `48` at line 1 column 5"},
        {R"("48" 1)", "trailing characters at line 1 column 6"},
    };
    for (const auto& [text, expected] : text_cases)
        EXPECT_EQ(text_message(text, [](std::string_view t) { return from_text<Clock>(t); }), expected) << text;
}

TEST(JsonKinds, FloatsWidenIntoTreesAndNarrowFromThem) {
    // The float nearest to 0.15 is widened exactly, and as a double it needs all these digits.
    // Narrowing the tree value below gives the same float back.
    EXPECT_EQ(compact_text(to_value(0.15f)), "0.15000000596046448");
    EXPECT_EQ(compact_text(to_value(0.5f)), "0.5");
    EXPECT_EQ(compact_text(to_value(1.0)), "1.0");
    // JSON has no notation for infinity or NaN, so both become null.
    EXPECT_EQ(compact_text(to_value(std::numeric_limits<float>::infinity())), "null");
    EXPECT_EQ(compact_text(to_value(std::nan(""))), "null");
    EXPECT_EQ(*from_value<float>(to_value(0.15f)), 0.15f);
    // 16777217 is 2^24 + 1, halfway between two floats; the tie goes to the even one, 16777216.
    EXPECT_EQ(*from_value<float>(Value(16777217)), 16777216.0f);  // an integer goes straight to the nearest float
    EXPECT_EQ(*from_value<double>(Value(std::int64_t{-3})), -3.0);
    // A number too large for float but within double range becomes infinity and is not an error.
    EXPECT_EQ(*from_text<float>("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(compact_text(to_value(std::int32_t{-3})), "-3");
    // The sign decides the stored kind, not the C++ type: a signed 3 becomes unsigned, the kind
    // the parser also gives to integers without a minus.
    EXPECT_EQ(to_value(std::int32_t{3}).type(), Value::value_t::number_unsigned);
    EXPECT_EQ(to_value(std::int32_t{-3}).type(), Value::value_t::number_integer);
}

TEST(JsonKinds, AnyValueKeepsTheLastOfRepeatedKeys) {
    // The later value replaces the earlier one entirely, even with another type.
    auto v = from_text<Value>(R"({"a": 1, "a": [2]})");
    ASSERT_TRUE(v);
    EXPECT_TRUE(strictly_equal(*v, Value::object({{"a", Value::array({2})}})));
}

}  // namespace
}  // namespace kelvorin::core::json

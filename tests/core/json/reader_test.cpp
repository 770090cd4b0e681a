/*
 * Tests the JSON parser and the step-by-step TextReader by exact results and exact error texts.
 * Line and column are part of most expectations, so a change in when the reader consumes a byte
 * shows up here even if the same texts are refused. Later tests cover the nesting limit through
 * several entry points and walk one text by hand to show the order of calls.
 */
#include "core/json/reader.hpp"

#include "core/json/record.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvorin::core::json {
namespace {

// Success becomes \"(read)\", so a text that should fail but parses shows up as an ordinary
// mismatch.
std::string message(const JsonResult<Value>& result) {
    return result ? "(read)" : EngineError(result.error()).display();
}

TEST(JsonReader, NumbersKeepTheirKind) {
    struct Case {
        const char* text;
        Value::value_t kind;
        double value;
    };
    using T = Value::value_t;
    // Integers are unsigned unless they carry a minus, and turn into floats once 64 bits cannot
    // hold them: 18446744073709551615 is the largest unsigned one and the next number is a float.
    // `-0` is a float because an integer zero would lose its sign. Numbers too small for a double
    // become a zero that keeps the sign.
    const Case cases[] = {
        {"0", T::number_unsigned, 0},
        {"160", T::number_unsigned, 160},
        {"-1", T::number_integer, -1},
        {"160.0", T::number_float, 160},
        {"1e2", T::number_float, 100},
        {"1E+2", T::number_float, 100},
        {"-0", T::number_float, -0.0},
        {"-0.0", T::number_float, -0.0},
        {"18446744073709551615", T::number_unsigned, 18446744073709551615.0},
        {"18446744073709551616", T::number_float, 18446744073709551616.0},
        {"-9223372036854775808", T::number_integer, -9223372036854775808.0},
        {"-9223372036854775809", T::number_float, -9223372036854775809.0},
        {"123456789012345678901234567890", T::number_float, 1.2345678901234568e29},
        {"1e-400", T::number_float, 0.0},
        {"-1e-400", T::number_float, -0.0},
        {"4.9e-324", T::number_float, 4.9e-324},
        {"0.15000000596046448", T::number_float, static_cast<double>(0.15f)},
    };
    for (const auto& c : cases) {
        auto v = parse(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(v->type(), c.kind) << c.text;
        EXPECT_EQ(v->get<double>(), c.value) << c.text;
        // -0.0 and 0.0 compare equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(v->get<double>()), std::signbit(c.value)) << c.text;
    }
    // As doubles, 2^64 - 1 and 2^64 are the same, so the table cannot prove that no digit was
    // lost. The limits are read again as integers.
    EXPECT_EQ(parse("18446744073709551615")->get<std::uint64_t>(), 18446744073709551615u);
    EXPECT_EQ(parse("-9223372036854775808")->get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
}

TEST(JsonReader, ObjectKeysAreUniqueAndInByteOrder) {
    auto v = parse(R"({"b": 1, "a": 2, "\u00e9": 3, "z": 4, "B": 5, "": 6, "a\u0000": 7})");
    ASSERT_TRUE(v);
    std::vector<std::string> keys;
    for (auto it = v->begin(); it != v->end(); ++it) keys.push_back(it.key());
    // Order follows the bytes of the decoded keys: `B` (0x42) precedes `a` (0x61), `a` precedes
    // the longer key it begins, and 0xC3 sorts after `z`. The explicit length keeps the zero byte
    // inside the string.
    EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", std::string("a\0", 2), "b", "z", "\xc3\xa9"}));

    auto last = parse(R"({"w": 1, "h": 2, "w": 3})");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->size(), 2u);
    EXPECT_EQ(last->at("w"), 3);
    // Column 20 is the closing quote of the second `w`; the key is refused before its value is
    // read.
    EXPECT_EQ(message(parse(R"({"w": 1, "h": 2, "w": 3})", DuplicateKeys::refuse)),
              "duplicate field `w` at line 1 column 20");
    // The choice also holds for objects nested inside arrays.
    EXPECT_EQ(message(parse(R"({"a": [{"x": 1, "x": 2}]})", DuplicateKeys::refuse)),
              "duplicate field `x` at line 1 column 19");
}

TEST(JsonReader, StringsDecodeEscapesAndMustBeUtf8) {
    // The literal is split because a raw string cannot hold \x7f as an escape. The byte 0x7F
    // itself reaches the parser and is accepted, since just bytes below 0x20 must be escaped.
    auto v = parse(R"(["\"\\\/\b\f\n\r\t", "\u00e9\u20AC", "\ud83d\ude00", "\u0000", "é€😀", "a)"
                   "\x7f"
                   R"("])");
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)[0], "\"\\/\b\f\n\r\t");
    EXPECT_EQ((*v)[1], "\xc3\xa9\xe2\x82\xac");
    // The two escapes are halves of one surrogate pair and combine into a single character of four
    // bytes.
    EXPECT_EQ((*v)[2], "\xf0\x9f\x98\x80");
    EXPECT_EQ((*v)[3], std::string("\0", 1));
    EXPECT_EQ((*v)[4], "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ((*v)[5], "a\x7f");

    const std::pair<std::string, std::string> failures[] = {
        {"\"\xc0\x80\"", "invalid unicode code point at line 1 column 4"},          // overlong
        {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},      // a surrogate
        {"\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 6"},  // beyond U+10FFFF
        {"\"\xe2\x82\"", "invalid unicode code point at line 1 column 4"},          // cut short
        {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        {"{\"\x80\": 1}", "invalid unicode code point at line 1 column 4"},
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {R"("\q")", "invalid escape at line 1 column 3"},
        {R"("\u12x4")", "invalid escape at line 1 column 6"},
        {R"("\u12)", "EOF while parsing a string at line 1 column 5"},
        {R"("\ud800")", "unexpected end of hex escape at line 1 column 8"},
        {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
        {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
        {R"("abc)", "EOF while parsing a string at line 1 column 4"},
    };
    for (const auto& [text, expected] : failures) EXPECT_EQ(message(parse(text)), expected) << text;
}

TEST(JsonReader, SyntaxFailuresSayWhereReadingStopped) {
    // The position is that of the offending byte, or of the last byte when the text ends too
    // early, so an empty text gives column 0. `tru` could still become `true` and counts as ended
    // early, while `trux` is wrong at its fourth byte. `1e400` is refused as out of range, unlike
    // `1e-400`, which reads as zero. A leading byte order mark is not skipped.
    const std::pair<std::string, std::string> cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"[\n1,\n]", "trailing comma at line 3 column 1"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
        {R"({"a":1,})", "trailing comma at line 1 column 8"},
        {R"({"a")", "EOF while parsing an object at line 1 column 4"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"trux", "expected ident at line 1 column 4"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"-", "invalid number at line 1 column 1"},
        {"-x", "invalid number at line 1 column 2"},
        {"01", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.x", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400", "number out of range at line 1 column 6"},
        {"+1", "expected value at line 1 column 1"},
        {".5", "expected value at line 1 column 1"},
        {"[1] x", "trailing characters at line 1 column 5"},
        {"{}\n\n  ]", "trailing characters at line 3 column 3"},
        {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(message(parse(text)), expected) << text;
}

// With no inner text the innermost level is an empty array, so depth equals the number of opening
// brackets.
std::string nested(std::size_t depth, std::string_view inner = "") {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(JsonReader, NestingStopsAt128Levels) {
    EXPECT_TRUE(parse(nested(128)));
    EXPECT_EQ(message(parse(nested(129))), std::string(too_deep) + " at line 1 column 129");
    // The object takes one level and five bytes. The 128th bracket is then level 129, at column 5
    // + 128 = 133.
    EXPECT_EQ(message(parse("{\"a\":" + nested(128) + "}")), std::string(too_deep) + " at line 1 column 133");

    // Ten thousand levels give the message, whichever reader walks them, and never a crash.
    const std::string deep = nested(10000);
    EXPECT_EQ(message(parse(deep)), std::string(too_deep) + " at line 1 column 129");
    // The objects are left unclosed, which does not matter because reading stops long before the
    // end.
    const std::string deep_objects = [] {
        std::string s;
        for (int i = 0; i < 10000; ++i) s += "{\"a\":";
        return s;
    }();
    // Each level adds five bytes, so the 129th brace stands at 128 * 5 + 1 = 641.
    EXPECT_EQ(message(parse(deep_objects)), std::string(too_deep) + " at line 1 column 641");
    // Skipping a value builds no tree but must respect the same limit.
    TextReader skipper(deep);
    auto skipped = skipper.skip_value();
    ASSERT_FALSE(skipped);
    EXPECT_EQ(skipped.error().message, too_deep);
    auto list = from_text<std::vector<std::vector<int>>>(deep);
    ASSERT_FALSE(list);
    // Two levels of vector are read, then the third bracket stands where an integer belongs. The
    // type error comes long before the depth limit.
    EXPECT_EQ(list.error().message, "invalid type: sequence, expected i32");
    auto any = from_text<Value>("{\"x\": " + deep + "}");
    ASSERT_FALSE(any);
    // The object is level 1 and its opening takes six bytes, so the bracket that exceeds the limit
    // is at 6 + 128 = 134.
    EXPECT_EQ(EngineError(any.error()).display(), std::string(too_deep) + " at line 1 column 134");
}

// next_element must come before each value: it moves past the comma and tells whether another
// element follows. The value must then be read or skipped before the next call.
TEST(JsonReader, StepsWalkATextAndLeaveTheReaderAfterEachValue) {
    TextReader reader(" [true, null, \"x\", -5, 2.5, {\"k\": [1]}] ");
    EXPECT_EQ(reader.peek(), Next::array);
    ASSERT_TRUE(reader.begin_array());
    ASSERT_TRUE(*reader.next_element());
    EXPECT_EQ(*reader.boolean(), true);
    ASSERT_TRUE(*reader.next_element());
    // Peeking consumes nothing, so the null still has to be read.
    EXPECT_EQ(reader.peek(), Next::null);
    EXPECT_TRUE(reader.null());
    ASSERT_TRUE(*reader.next_element());
    EXPECT_EQ(*reader.string(), "x");
    ASSERT_TRUE(*reader.next_element());
    const Number n = *reader.number();
    // The kind tells which member holds the value: i for a negative integer, f for a fraction as
    // in 2.5 below.
    EXPECT_EQ(n.kind, Number::Kind::negative_integer);
    EXPECT_EQ(n.i, -5);
    ASSERT_TRUE(*reader.next_element());
    EXPECT_EQ(reader.number()->f, 2.5);
    ASSERT_TRUE(*reader.next_element());
    // One call passes the whole object, including the array inside it.
    EXPECT_TRUE(reader.skip_value());
    // False means that the closing bracket is next; end_array still has to consume it.
    EXPECT_FALSE(*reader.next_element());
    EXPECT_TRUE(reader.end_array());
    // Spaces after the last value are accepted; other text there would be trailing characters.
    EXPECT_TRUE(reader.finish());
}

}  // namespace
}  // namespace kelvorin::core::json

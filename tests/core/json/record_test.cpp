/*
 * Checks how described records travel between C++ structs and JSON, both through a parsed value
 * tree and straight from or to text. The structs at the top get their JSON shape from the
 * Description specialisations below them, whose field lists set keys, positions and required
 * fields. The reading tests feed the same input to both readers and compare records or exact
 * messages, because the two differ in failure order, positions and duplicate keys. The writing
 * tests fix key order and number notation, then read the output back. Moving a field in a list
 * therefore changes the array form, the text output and several expected strings.
 */
#include "core/json/record.hpp"

#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "core/settings/enums.hpp"
#include "core/color/tone.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvorin::core {
namespace {

// Test-only records with every kind of field the settings have.

struct Spot {
    // Signed, so a position left of or above the origin can be held; the tests read and write -3
    // and both ends of the 32-bit range.
    std::int32_t x = 0;
    std::int32_t y = 0;
    // 24 and 21 are what a zone gets when its input stops early: [1, 2] and {"x": 10, "y": 20}
    // both end up 24 wide and 21 high.
    std::int32_t w = 24;
    std::int32_t h = 21;
};

// x and y must be given, the rest may be missing. The array [1, 2, "hires"] sets x, y and kind,
// leaves own empty and keeps id at 0.
struct Mark {
    std::int32_t x = 0;
    std::int32_t y = 0;
    PinKind kind;
    std::optional<std::uint8_t> own;
    // Unsigned 32 bits: 4294967295 survives a round trip, while 4294967296 is refused with
    // "expected u32".
    std::uint32_t id = 0;
};

// Sixteen rows of three bytes, all zero until set. Both dimensions are fixed, so in JSON this is
// an array of arrays with exact lengths.
struct Swatch {
    std::array<std::array<std::uint8_t, 3>, 16> rgb{};
};

// Together with point_from this gives a curve point the JSON form [x, y] instead of an object. The
// two must stay inverse to each other, or a written curve would not read back as the same points.
std::array<float, 2> point_form(const CurvePoint& p) { return {p.x, p.y}; }
// Indexing needs no length check because the parameter type fixes two elements; input such as
// [[0.5]] fails earlier with "invalid length 1, expected an array of length 2".
CurvePoint point_from(std::array<float, 2> a) { return {a[0], a[1]}; }
using PointKind = json::Mapped<CurvePoint, json::Fixed<json::Float<float>, 2>, &point_form, &point_from>;

// Each member's starting value is also its value when the input has no key for it, which is why {}
// and [] both read as a complete Panel.
struct Panel {
    // No initialiser is needed: a default Format is koala, as the written form of an untouched
    // Panel shows. In the same way pattern starts as "off" and clock as "64".
    Format format;
    // Messages call this type usize. Its upper limit, 18446744073709551615, is read and written in
    // the tests, which takes a 64-bit std::size_t.
    std::size_t w = 160;
    std::size_t h = 200;
    double zoom = 1.0;
    // When empty, this key is left out of the output altogether, unlike border below, which is
    // written as null.
    std::optional<std::array<double, 4>> place;
    // 0.15 has no exact float. Widened to double it is 0.15000000596046448, which is what a value
    // tree holds, while the text writer prints the short 0.15.
    float spread = 0.15f;
    bool serpentine = true;
    std::string matte = "#000000";
    std::array<bool, 16> allowed{true, true, true, true, true, true, true, true,
                                 true, true, true, true, true, true, true, true};
    std::optional<std::uint8_t> border;
    // The elements themselves may be null, so [null, 3] keeps two entries and the 3 stays at index
    // 1. An element above 255 is refused.
    std::vector<std::optional<std::uint8_t>> lines;
    DitherPattern pattern;
    Clock clock;
    // Separate from clock, which always has a value: empty here means no choice was made, and the
    // key is then not written.
    std::optional<Clock> clock_choice;
    std::vector<Spot> zones;
    std::vector<Mark> pins;
    std::optional<Swatch> custom_palette;
    std::vector<CurvePoint> curve;
};

// A record whose missing keys come from a default other than its members' own.
struct Sheet {
    // Zeros here and false below are not what a missing key gives; Description<Sheet>::initial()
    // supplies other values, so a test can tell the two sources apart.
    std::array<std::uint8_t, 4> colors{};
    bool automatic = false;
};

}  // namespace

// The unnamed namespace is closed before this point because a specialisation must be declared in a
// namespace that encloses its template, and json is nested in kelvorin::core, not in the unnamed
// namespace.
template <>
struct json::Description<Sheet> {
    static constexpr std::string_view name = "Sheet";
    // The key and the member name differ because auto is a C++ keyword and cannot name a member.
    static constexpr std::array fields{json::field<&Sheet::colors>("colors"), json::field<&Sheet::automatic>("auto")};
    // Reading starts from this record and overwrites what the input names. For {} the result is
    // colors 4, 0, 12, 1 and automatic true, not the zeros and false of a plain Sheet{}.
    static Sheet initial() { return Sheet{{4, 0, 12, 1}, true}; }
};

// x and y have no sensible fallback and are required; w and h fall back to the member values.
template <>
struct json::Description<Spot> {
    static constexpr std::string_view name = "Spot";
    // The order here is also the order of the array form: [3, 4, 5, 6] gives x 3, y 4, w 5, h 6. A
    // single number is too short because y is required, and a fifth has no field to go to.
    static constexpr std::array fields{
        json::field<&Spot::x>("x", {.required = true}),
        json::field<&Spot::y>("y", {.required = true}),
        json::field<&Spot::w>("w"),
        json::field<&Spot::h>("h"),
    };
};

template <>
struct json::Description<Mark> {
    static constexpr std::string_view name = "Mark";
    // The required fields come first so that a short array can leave out only the optional tail.
    // All five count in the message "struct Mark with 5 elements", required or not.
    static constexpr std::array fields{
        json::field<&Mark::x>("x", {.required = true}), json::field<&Mark::y>("y", {.required = true}),
        json::field<&Mark::kind>("kind"),  json::field<&Mark::own>("own"),
        json::field<&Mark::id>("id"),
    };
};

// With its one field required, an empty object fails with "missing field `rgb`" and an empty array
// with "invalid length 0". A palette that is not wanted must be null or left out of the Panel.
template <>
struct json::Description<Swatch> {
    static constexpr std::string_view name = "Swatch";
    static constexpr std::array fields{json::field<&Swatch::rgb>("rgb", {.required = true})};
};

template <>
struct json::Description<Panel> {
    static constexpr std::string_view name = "Panel";
    // Position matters three times: for the array form, where ["hires", 320, 200] fills format, w
    // and h; for the key order of written text; and for field_index, where curve is 17. The key
    // "avoid" is accepted for zones when reading, but writing uses "zones". curve names its
    // element form explicitly, so that each point goes through PointKind as a pair.
    static constexpr std::array fields{
        json::field<&Panel::format>("format"),
        json::field<&Panel::w>("w"),
        json::field<&Panel::h>("h"),
        json::field<&Panel::zoom>("zoom"),
        json::field<&Panel::place>("place", {.omit_when_absent = true}),
        json::field<&Panel::spread>("spread"),
        json::field<&Panel::serpentine>("serpentine"),
        json::field<&Panel::matte>("matte"),
        json::field<&Panel::allowed>("allowed"),
        json::field<&Panel::border>("border"),
        json::field<&Panel::lines>("lines"),
        json::field<&Panel::pattern>("pattern"),
        json::field<&Panel::clock>("clock"),
        json::field<&Panel::clock_choice>("clock_choice", {.omit_when_absent = true}),
        json::field<&Panel::zones>("zones", {.alias = "avoid"}),
        json::field<&Panel::pins>("pins"),
        json::field<&Panel::custom_palette>("custom_palette"),
        json::field<&Panel::curve, json::List<PointKind>>("curve"),
    };
};

namespace {

// The message of reading `input` as a Panel through a parsed value tree, or "" when it reads.
std::string tree_message(const std::string& input) {
    // Syntax errors end here and still carry a line and column, because the parser has the text in
    // front of it.
    auto tree = json::parse(input);
    if (!tree) return EngineError(tree.error()).display();
    // A finished tree no longer knows where its values stood, so errors from this step have no
    // position. That is why the expected tree messages for wrong types are the text messages
    // without their "at line" ending.
    auto panel = json::from_value<Panel>(*tree);
    return panel ? "" : EngineError(panel.error()).display();
}

// The same straight from the text.
std::string text_message(const std::string& input) {
    // Parsing and conversion happen in one pass, so the earliest problem in the text is the one
    // reported, be it syntax or type.
    auto panel = json::from_text<Panel>(input);
    return panel ? "" : EngineError(panel.error()).display();
}

// Puts the separator before each element but the first: "true" three times gives "true, true,
// true", and n of 0 gives an empty string. The expected columns depend on the two-character
// separator. Fifteen times "true" is 15 * 4 + 14 * 2 = 88 characters; after the 13 characters of
// {"allowed": [ the closing bracket is number 102, the column expected for the short array.
std::string repeated(std::string_view element, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += (i ? ", " : "") + std::string(element);
    return out;
}

// One input with the outcome for each reader. The two are kept apart because some inputs read
// through a tree but fail as text, such as an object that repeats a key.
struct Case {
    std::string input;
    std::string tree;  // expected message of the value-tree reader; "" reads
    std::string text;  // expected message of the text reader, with its position
};

// Compares whole messages, so wording, quoting and columns are all fixed here. Changing any of
// them in the readers means changing the table.
TEST(JsonRecord, MessagesOfEachSource) {
    // The list of names is taken from Format itself, so a new format does not break these rows.
    // The names of Clock and DitherPattern are spelled out and would need an edit.
    const std::string formats = "unknown variant `Koala`, expected " + Format::expected_names();
    const std::string trues15 = repeated("true", 15);
    // Columns count from 1. In {"w": -1} the digit is character 8, hence column 8; in {"matte":
    // ["#000000"]} the bracket is character 11 but is not yet consumed, hence column 10. A tree
    // holds one entry per key, so {"w": 1, "w": 2} reads there and fails only as text, while
    // "avoid" next to "zones" are two entries for one field and fail in both. A tree is also
    // walked in byte order of its keys: with w and h both negative it complains about h first, the
    // text reader about w.
    const Case cases[] = {
        // enumerations
        {R"({"format": "Koala"})", formats, formats + " at line 1 column 18"},
        {R"({"format": {"hires": 1}})", "invalid type: integer `1`, expected unit",
         "invalid type: integer `1`, expected unit at line 1 column 22"},
        {R"({"format": {}})", "invalid value: map, expected map with a single key", "expected value at line 1 column 13"},
        {R"({"format": {"hires": null, "koala": null}})", "invalid value: map, expected map with a single key",
         "expected value at line 1 column 25"},
        {R"({"format": 1})", "invalid type: integer `1`, expected string or map", "expected value at line 1 column 12"},
        {R"({"clock": 64})", "invalid type: integer `64`, expected string or map", "expected value at line 1 column 11"},
        {R"({"clock": null})", "invalid type: null, expected string or map", "expected value at line 1 column 11"},
        {R"({"clock": ["48"]})", "invalid type: sequence, expected string or map", "expected value at line 1 column 11"},
        {R"({"clock": "32"})", "unknown variant `32`, expected `64` or `48`",
         "unknown variant `32`, expected `64` or `48` at line 1 column 14"},
        {R"({"clock_choice": {"32": null}})", "unknown variant `32`, expected `64` or `48`",
         "unknown variant `32`, expected `64` or `48` at line 1 column 22"},
        {R"({"pattern": "Off"})",
         "unknown variant `Off`, expected one of `none`, `off`, `bayer2`, `bayer4`, `bayer8`, `blue`",
         "unknown variant `Off`, expected one of `none`, `off`, `bayer2`, `bayer4`, `bayer8`, `blue` at line 1 "
         "column 17"},
        // integers
        {R"({"w": 160.0})", "invalid type: floating point `160.0`, expected usize",
         "invalid type: floating point `160.0`, expected usize at line 1 column 11"},
        {R"({"w": 1e2})", "invalid type: floating point `100.0`, expected usize",
         "invalid type: floating point `100.0`, expected usize at line 1 column 9"},
        {R"({"w": -1})", "invalid value: integer `-1`, expected usize",
         "invalid value: integer `-1`, expected usize at line 1 column 8"},
        {R"({"w": null})", "invalid type: null, expected usize", "invalid type: null, expected usize at line 1 column 10"},
        {R"({"w": "160"})", "invalid type: string \"160\", expected usize",
         "invalid type: string \"160\", expected usize at line 1 column 11"},
        {R"({"w": 18446744073709551616})", "invalid type: floating point `1.8446744073709552e+19`, expected usize",
         "invalid type: floating point `1.8446744073709552e+19`, expected usize at line 1 column 26"},
        {R"({"border": 256})", "invalid value: integer `256`, expected u8",
         "invalid value: integer `256`, expected u8 at line 1 column 14"},
        {R"({"pins": [{"x": 2147483648, "y": 0}]})", "invalid value: integer `2147483648`, expected i32",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 26"},
        {R"({"pins": [{"x": -2147483649, "y": 0}]})", "invalid value: integer `-2147483649`, expected i32",
         "invalid value: integer `-2147483649`, expected i32 at line 1 column 27"},
        {R"({"pins": [{"x": 1, "y": 2, "id": 4294967296}]})", "invalid value: integer `4294967296`, expected u32",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 43"},
        {R"({"pins": [{"x": "3", "y": 1}]})", "invalid type: string \"3\", expected i32",
         "invalid type: string \"3\", expected i32 at line 1 column 19"},
        // the first failure: byte order of the keys in a tree, text order in text
        {R"({"w": -1, "h": -2})", "invalid value: integer `-2`, expected usize",
         "invalid value: integer `-1`, expected usize at line 1 column 8"},
        {R"({"zoom": "x", "matte": 3})", "invalid type: integer `3`, expected a string",
         "invalid type: string \"x\", expected f64 at line 1 column 12"},
        // other scalars
        {R"({"serpentine": 1})", "invalid type: integer `1`, expected a boolean",
         "invalid type: integer `1`, expected a boolean at line 1 column 16"},
        {R"({"spread": null})", "invalid type: null, expected f32", "invalid type: null, expected f32 at line 1 column 15"},
        {R"({"spread": true})", "invalid type: boolean `true`, expected f32",
         "invalid type: boolean `true`, expected f32 at line 1 column 15"},
        {R"({"zoom": "wide"})", "invalid type: string \"wide\", expected f64",
         "invalid type: string \"wide\", expected f64 at line 1 column 15"},
        {R"({"matte": ["#000000"]})", "invalid type: sequence, expected a string",
         "invalid type: sequence, expected a string at line 1 column 10"},
        {"{\n  \"w\": true\n}", "invalid type: boolean `true`, expected usize",
         "invalid type: boolean `true`, expected usize at line 2 column 11"},
        // fixed arrays and lists
        {R"({"allowed": [)" + trues15 + "]}", "invalid length 15, expected an array of length 16",
         "invalid length 15, expected an array of length 16 at line 1 column 102"},
        {R"({"allowed": [)" + repeated("true", 17) + "]}", "invalid length 17, expected fewer elements in array",
         "trailing characters at line 1 column 110"},
        {R"({"allowed": [)" + repeated("true", 16) + ",]}", "trailing comma at line 1 column 109",
         "trailing comma at line 1 column 109"},
        {R"({"allowed": [1, )" + trues15 + "]}", "invalid type: integer `1`, expected a boolean",
         "invalid type: integer `1`, expected a boolean at line 1 column 14"},
        {R"({"place": [1, 2, 3]})", "invalid length 3, expected an array of length 4",
         "invalid length 3, expected an array of length 4 at line 1 column 19"},
        {R"({"curve": [[0.5]]})", "invalid length 1, expected an array of length 2",
         "invalid length 1, expected an array of length 2 at line 1 column 16"},
        {R"({"lines": [1, null, 300]})", "invalid value: integer `300`, expected u8",
         "invalid value: integer `300`, expected u8 at line 1 column 23"},
        {R"({"lines": {}})", "invalid type: map, expected a sequence",
         "invalid type: map, expected a sequence at line 1 column 10"},
        // records
        {R"("koala")", "invalid type: string \"koala\", expected struct Panel",
         "invalid type: string \"koala\", expected struct Panel at line 1 column 7"},
        {"null", "invalid type: null, expected struct Panel",
         "invalid type: null, expected struct Panel at line 1 column 4"},
        {R"({"pins": [null]})", "invalid type: null, expected struct Mark",
         "invalid type: null, expected struct Mark at line 1 column 14"},
        {R"({"custom_palette": {}})", "missing field `rgb`", "missing field `rgb` at line 1 column 21"},
        {R"({"custom_palette": []})", "invalid length 0, expected struct Swatch with 1 element",
         "invalid length 0, expected struct Swatch with 1 element at line 1 column 21"},
        {R"({"pins": [{"y": 3}]})", "missing field `x`", "missing field `x` at line 1 column 18"},
        {R"({"pins": [{"x": 3}]})", "missing field `y`", "missing field `y` at line 1 column 18"},
        {R"({"pins": [[5]]})", "invalid length 1, expected struct Mark with 5 elements",
         "invalid length 1, expected struct Mark with 5 elements at line 1 column 13"},
        {R"({"zones": [[10]]})", "invalid length 1, expected struct Spot with 4 elements",
         "invalid length 1, expected struct Spot with 4 elements at line 1 column 15"},
        {R"({"zones": [[1, 2, 3, 4, 5]]})", "invalid length 5, expected fewer elements in array",
         "trailing characters at line 1 column 25"},
        {R"({"zones": [[1, 2, 3, 4, ]]})", "trailing comma at line 1 column 25", "trailing comma at line 1 column 25"},
        {R"({"avoid": [], "zones": []})", "duplicate field `zones`", "duplicate field `zones` at line 1 column 21"},
        {R"({"zones": [], "zones": []})", "", "duplicate field `zones` at line 1 column 21"},
        {R"({"w": 1, "w": 2})", "", "duplicate field `w` at line 1 column 12"},
        {R"({"pins": [{"x": 1, "y": 2, "x": 3}]})", "", "duplicate field `x` at line 1 column 30"},
        // unknown keys are skipped, but the text around them must be JSON
        {R"({"Format": "hires", "zoomx": {"a": [1, {"b": null}]}, "zoom": 2})", "", ""},
        {R"({"x": 1, "x": 2})", "", ""},
        {R"({"other": [1, {"a": }], "w": 1})", "expected value at line 1 column 21", "expected value at line 1 column 21"},
        // syntax
        {"", "EOF while parsing a value at line 1 column 0", "EOF while parsing a value at line 1 column 0"},
        {R"({"w": 1)", "EOF while parsing an object at line 1 column 7", "EOF while parsing an object at line 1 column 7"},
        {R"({"w": 1} x)", "trailing characters at line 1 column 10", "trailing characters at line 1 column 10"},
        {R"({"w": 1,})", "trailing comma at line 1 column 9", "trailing comma at line 1 column 9"},
        {R"({"w" 1})", "expected `:` at line 1 column 6", "expected `:` at line 1 column 6"},
        {R"({w: 1})", "key must be a string at line 1 column 2", "key must be a string at line 1 column 2"},
        {R"({"w": 01})", "invalid number at line 1 column 8", "invalid number at line 1 column 8"},
        {R"({"w": nul})", "expected ident at line 1 column 10", "expected ident at line 1 column 10"},
        {"{\"matte\": \"a\xff\"}", "invalid unicode code point at line 1 column 14",
         "invalid unicode code point at line 1 column 14"},
        {"{\"matte\": \"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 13",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 13"},
        {R"({"matte": "\x"})", "invalid escape at line 1 column 13", "invalid escape at line 1 column 13"},
        {R"({"zoom": 1e400})", "number out of range at line 1 column 14", "number out of range at line 1 column 14"},
        // what reads
        {"{}", "", ""},
        {"[]", "", ""},
        {R"(["hires", 320, 200])", "", ""},
        {R"({"border": null, "custom_palette": null, "format": {"hires": null}, "clock": {"48": null}})", "", ""},
    };
    // Both readers run on every row even after a mismatch, and the input is printed with each
    // failure because the rows have no names.
    for (const auto& c : cases) {
        EXPECT_EQ(tree_message(c.input), c.tree) << c.input;
        EXPECT_EQ(text_message(c.input), c.text) << c.input;
    }
}

// Both sources read the same record.
Panel read_both(const std::string& input) {
    // Meant for input that both readers accept; inputs that must fail belong in the message table.
    auto tree = json::parse(input);
    EXPECT_TRUE(tree) << input;
    auto from_tree = json::from_value<Panel>(*tree);
    auto from_text = json::from_text<Panel>(input);
    EXPECT_TRUE(from_tree && from_text) << input;
    // Compares the written trees rather than the structs, which covers the nested lists and
    // optionals without an operator== for each type. Strict equality still treats 0.0 and -0.0 as
    // equal, so a test that cares about the sign has to check it separately.
    EXPECT_TRUE(json::strictly_equal(json::to_value(*from_tree), json::to_value(*from_text))) << input;
    return *from_text;
}

TEST(JsonRecord, ArrayFormAndDefaults) {
    // An empty array is a valid Panel because none of its fields is required; each one keeps its
    // default.
    const Panel empty = read_both("[]");
    EXPECT_EQ(empty.format, Format::koala);
    EXPECT_EQ(empty.w, 160u);
    EXPECT_EQ(empty.spread, 0.15f);
    EXPECT_FALSE(empty.place);

    // Three elements fill the first three fields in list order. From zoom on, the defaults remain.
    const Panel short_form = read_both(R"(["hires", 320, 200])");
    EXPECT_EQ(short_form.format, Format::hires);
    EXPECT_EQ(short_form.w, 320u);
    EXPECT_EQ(short_form.h, 200u);
    EXPECT_EQ(short_form.zoom, 1.0);

    // Mixes the object and array forms in one list, under the alias key. The first two zones stop
    // after y and so get the default size; the third gives all four numbers, making h its last
    // one, 6.
    const Panel zones = read_both(R"({"avoid": [{"x": 10, "y": 20}, [1, 2], [3, 4, 5, 6]]})");
    ASSERT_EQ(zones.zones.size(), 3u);
    EXPECT_EQ(zones.zones[0].x, 10);
    EXPECT_EQ(zones.zones[0].w, 24);
    EXPECT_EQ(zones.zones[0].h, 21);
    EXPECT_EQ(zones.zones[1].y, 2);
    EXPECT_EQ(zones.zones[2].h, 6);

    // {"mc": null} is the long way to write "mc": a map with the name as its single key and null
    // as its content. Any other content is refused, as the message table shows with {"hires": 1}.
    const Panel pins = read_both(R"({"pins": [{"x": -3, "y": 4, "kind": {"mc": null}, "own": 7}, [1, 2, "hires"]]})");
    ASSERT_EQ(pins.pins.size(), 2u);
    EXPECT_EQ(pins.pins[0].x, -3);
    EXPECT_EQ(pins.pins[0].kind, PinKind::mc);
    EXPECT_EQ(pins.pins[0].own, std::optional<std::uint8_t>(7));
    EXPECT_EQ(pins.pins[1].kind, PinKind::hires);
    // The array ended before own was reached, so it stays empty, just as it would for a missing
    // key.
    EXPECT_FALSE(pins.pins[1].own);
}

TEST(JsonRecord, ValuesOfEachKind) {
    // Whole numbers are accepted where a float is expected, so 2 reads as 2.0. The reverse is not
    // true: w refuses 160.0 and 1e2 even though both are whole.
    const Panel p = read_both(
        R"({"format": "hires", "zoom": 2, "spread": 1, "clock": {"48": null}, "clock_choice": "48",
            "pattern": "none", "border": 16, "lines": [null, 3], "matte": "#FFaa00",
            "curve": [[0, 0.25], [1, 1e-3]], "place": [0, 1.5, -2, 1e2], "w": 18446744073709551615})");
    EXPECT_EQ(p.format, Format::hires);
    EXPECT_EQ(p.zoom, 2.0);
    EXPECT_EQ(p.spread, 1.0f);
    EXPECT_EQ(p.clock, Clock::mhz48);
    EXPECT_EQ(p.clock_choice, std::optional<Clock>(Clock::mhz48));
    // "none" is a second name for off on reading. Writing uses "off", so the input's spelling does
    // not survive a round trip.
    EXPECT_EQ(p.pattern, DitherPattern::off);
    EXPECT_EQ(p.border, std::optional<std::uint8_t>(16));
    EXPECT_EQ(p.lines, (std::vector<std::optional<std::uint8_t>>{std::nullopt, 3}));
    EXPECT_EQ(p.matte, "#FFaa00");
    EXPECT_EQ(p.curve, (std::vector<CurvePoint>{{0, 0.25f}, {1, 1e-3f}}));
    EXPECT_EQ(p.place, (std::optional<std::array<double, 4>>({0, 1.5, -2, 100})));
    // The largest 64-bit unsigned value must stay an integer all the way; through a double it
    // would be rounded up to 18446744073709551616.
    EXPECT_EQ(p.w, 18446744073709551615u);

    // A number beyond the float range is read as infinite; fitting deals with it later.
    const Panel big = read_both(R"({"spread": 1e39, "zoom": -1e308})");
    // 1e39 fits a double but lies above the largest float, about 3.4e38. A number too large even
    // for a double, such as 1e400, is not turned into infinity but refused as out of range.
    EXPECT_TRUE(std::isinf(big.spread) && big.spread > 0);
    // zoom is a double, so a value near the end of that range arrives unchanged.
    EXPECT_EQ(big.zoom, -1e308);
}

TEST(JsonRecord, WritersKeepDeclarationOrderInTextAndByteOrderInTrees) {
    Panel p;
    p.place = std::array<double, 4>{0, 0.5, 320, 200};
    p.curve = {{0, 0.15f}};
    // A null inside the list must be written as an element; dropping it would move the 2 to the
    // first position.
    p.lines = {std::nullopt, 2};
    p.zones = {{-3, 4, 24, 21}};
    json::TextWriter compact;
    json::to_text(compact, p);
    // Keys follow the field list. The empty border and custom_palette appear as null, the empty
    // clock_choice does not appear at all, and whole-valued floats keep their ".0" so that they
    // read back as floats.
    EXPECT_EQ(compact.text(),
              R"({"format":"koala","w":160,"h":200,"zoom":1.0,"place":[0.0,0.5,320.0,200.0],"spread":0.15,)"
              R"("serpentine":true,"matte":"#000000","allowed":[true,true,true,true,true,true,true,true,true,true,)"
              R"(true,true,true,true,true,true],"border":null,"lines":[null,2],"pattern":"off","clock":"64",)"
              R"("zones":[{"x":-3,"y":4,"w":24,"h":21}],"pins":[],"custom_palette":null,"curve":[[0.0,0.15]]})");
    // The same record as a tree: keys are sorted at each level, so a zone prints h, w, x, y.
    // Floats were widened when the tree was built, so 0.15 shows the digits of its double.
    EXPECT_EQ(json::compact_text(json::to_value(p)),
              R"({"allowed":[true,true,true,true,true,true,true,true,true,true,true,true,true,true,true,true],)"
              R"("border":null,"clock":"64","curve":[[0.0,0.15000000596046448]],"custom_palette":null,)"
              R"("format":"koala","h":200,"lines":[null,2],"matte":"#000000","pattern":"off","pins":[],)"
              R"("place":[0.0,0.5,320.0,200.0],"serpentine":true,"spread":0.15000000596046448,"w":160,)"
              R"("zones":[{"h":21,"w":24,"x":-3,"y":4}],"zoom":1.0})");

    // Left out when absent: place and clock_choice; present, clock_choice comes last.
    p.place.reset();
    p.clock_choice = Clock::mhz48;
    const json::Value tree = json::to_value(p);
    EXPECT_FALSE(tree.contains("place"));
    // Written as the name "48", a string. The number 48 would not read back, since a clock has to
    // be a string or a map.
    EXPECT_EQ(tree.at("clock_choice"), "48");
    json::TextWriter text;
    json::to_text(text, p);
    // Searching for the three neighbouring keys pins the position of clock_choice: between clock
    // and zones, where the field list has it.
    EXPECT_NE(text.text().find(R"("clock":"64","clock_choice":"48","zones")"), std::string::npos);
}

TEST(JsonRecord, WhatIsWrittenReadsBack) {
    // The values sit at the edges of their types or need special notation, so a loss of range,
    // precision or sign shows up after the round trip.
    Panel p;
    p.format = Format::koalafull_ntsc;
    p.w = 18446744073709551615u;
    // The sign of zero is easy to lose and strictly_equal does not notice it, hence the signbit
    // check at the end of the test.
    p.zoom = -0.0;
    p.place = std::array<double, 4>{1e-7, 1e16, -2.5, 0.1};
    // The float nearest to 1e-6, given with the digits of its double, so it tests that the short
    // text form leads back to the same float.
    p.spread = 9.999999974752427e-7f;
    p.allowed[3] = false;
    p.border = 255;
    p.lines = {1, std::nullopt, 15};
    p.pattern = DitherPattern::blue;
    p.clock_choice = Clock::mhz64;
    // The smallest 32-bit integer is built by subtraction because 2147483648 by itself does not
    // fit a 32-bit int.
    p.zones = {{-2147483647 - 1, 2147483647, 0, -1}};
    p.pins = {{1, 2, PinKind::mc, 3, 4294967295u}};
    p.custom_palette = Swatch{};
    // Setting the last of the sixteen rows makes a cut or shifted palette visible; the other rows
    // are all zero.
    p.custom_palette->rgb[15] = {255, 128, 0};
    p.curve = {{0.1f, 0.2f}, {1, 1}};
    // Needs three escapes in JSON, for the quote, the backslash and the tab, and has one character
    // outside ASCII.
    p.matte = "quote \" backslash \\ tab \t é";

    // This tree is the yardstick for the rest of the test: each way back to a record is turned
    // into a tree again and compared with it.
    const json::Value tree = json::to_value(p);
    auto from_tree = json::from_value<Panel>(tree);
    ASSERT_TRUE(from_tree);
    EXPECT_TRUE(json::strictly_equal(json::to_value(*from_tree), tree));
    // Printed and parsed again, the tree is the same tree.
    auto reparsed = json::parse(json::indented_text(tree));
    ASSERT_TRUE(reparsed);
    EXPECT_TRUE(json::strictly_equal(*reparsed, tree));

    // White space must not matter to the reader, so both layouts have to give the same record.
    for (const auto layout : {json::Layout::compact, json::Layout::indented}) {
        json::TextWriter writer(layout);
        json::to_text(writer, p);
        auto from_text = json::from_text<Panel>(writer.text());
        ASSERT_TRUE(from_text) << writer.text();
        // The text holds the short float forms and the tree the widened ones. They still agree,
        // because reading the short form gives the original float, which widens to the same
        // double.
        EXPECT_TRUE(json::strictly_equal(json::to_value(*from_text), tree));
        EXPECT_TRUE(std::signbit(from_text->zoom));
    }
}

TEST(JsonRecord, MissingKeysComeFromTheInitialRecord) {
    // None of the inputs names colors, so they must come from initial(). The last one names auto
    // with the value it already has, which shows that one present key does not reset the others.
    for (const auto& input : {std::string("{}"), std::string("[]"), std::string(R"({"auto": true})")}) {
        auto sheet = json::from_text<Sheet>(input);
        ASSERT_TRUE(sheet) << input;
        EXPECT_EQ(sheet->colors, (std::array<std::uint8_t, 4>{4, 0, 12, 1}));
        EXPECT_TRUE(sheet->automatic);
    }
    // The outer array is the Sheet in array form and the inner one its first field, colors.
    // automatic has no element and keeps the true from initial(), this time through the tree
    // reader.
    auto sheet = json::from_value<Sheet>(*json::parse(R"([[1, 2, 3, 4]])"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->colors, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(sheet->automatic);
}

TEST(JsonRecord, EntryWritersPutOneKeyIntoTheOpenObject) {
    // Differs from initial() in both fields, so the output can only come from this object.
    const Sheet sheet{{1, 2, 3, 4}, false};
    json::TextWriter writer(json::Layout::indented);
    // The caller opens and closes the object; write_entry adds just a key and its value, so
    // entries of different types can share one object.
    writer.begin_object();
    json::write_entry(writer, "kelvorin", std::uint32_t{1});
    json::write_entry(writer, "sheet", sheet);
    // An empty optional still gets its key, with null as the value. Leaving a key out is an option
    // of a record's field, not of a single entry.
    json::write_entry(writer, "mixed", std::optional<Sheet>{});
    writer.end_object();
    EXPECT_EQ(writer.text(),
              "{\n  \"kelvorin\": 1,\n  \"sheet\": {\n    \"colors\": [\n      1,\n      2,\n      3,\n"
              "      4\n    ],\n    \"auto\": false\n  },\n  \"mixed\": null\n}");

    json::Value object = json::Value::object();
    json::put_entry(object, "sheet", sheet);
    // The tree counterpart of write_entry. clock is added after sheet but printed before it, as a
    // tree orders its keys by bytes and not by insertion; inside sheet, auto likewise comes before
    // colors.
    json::put_entry(object, "clock", Clock(Clock::mhz48));
    EXPECT_EQ(json::compact_text(object), R"({"clock":"48","sheet":{"auto":false,"colors":[1,2,3,4]}})");
}

TEST(JsonRecord, FieldIndexAnswersToKeysAndAliases) {
    // Index 0 is a valid answer and must stay distinct from "not found", which is why the unknown
    // key below is tested as an empty result and not as a number.
    EXPECT_EQ(json::field_index<Panel>("format"), 0u);
    // The last of eighteen fields. Adding or removing a field ahead of curve changes this number.
    EXPECT_EQ(json::field_index<Panel>("curve"), 17u);
    EXPECT_EQ(json::field_index<Panel>("avoid"), json::field_index<Panel>("zones"));
    // Keys are matched with their case, so "Format" is unknown here and is skipped when a Panel is
    // read.
    EXPECT_FALSE(json::field_index<Panel>("Format"));
    EXPECT_EQ(json::Record<Mark>::positional_expecting(), "struct Mark with 5 elements");
}

TEST(JsonRecord, TextReaderStopsRightAfterTheRecord) {
    // The inner object has a key x that Panel does not know. Its array must be skipped completely,
    // or the reader would stand in the wrong place for "b".
    json::TextReader reader(R"({"a": {"w": 1, "x": [1, 2]}, "b": 5})");
    ASSERT_TRUE(reader.begin_object());
    auto key = reader.next_key();
    // Two questions in one check: the outer result says whether reading worked, the inner one
    // whether there was a key at all.
    ASSERT_TRUE(key && *key);
    EXPECT_EQ(**key, "a");
    // This overload reads one value from the reader's current place and leaves the rest alone. It
    // has to be called right after next_key, when the value is next.
    auto panel = json::from_text<Panel>(reader);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->w, 1u);
    key = reader.next_key();
    ASSERT_TRUE(key && *key);
    EXPECT_EQ(**key, "b");
    auto b = json::from_text<std::uint8_t>(reader);
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, 5);
    key = reader.next_key();
    ASSERT_TRUE(key);
    // Reading worked but no key was left: this is how the end of the object is told from an error.
    // Only then is end_object called, and finish last, to confirm that nothing follows.
    EXPECT_FALSE(*key);
    EXPECT_TRUE(reader.end_object());
    EXPECT_TRUE(reader.finish());
}

}  // namespace
}  // namespace kelvorin::core

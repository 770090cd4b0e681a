/*
 * Checks how a dither_piece request becomes a DitherPiece, in the two steps the tests go through:
 * read_dither_piece_args turns the JSON arguments into typed ones or an error message, and
 * prepare_dither_piece builds the piece and measures the body against its size and method. Between
 * them the steps fill in defaults, clamp numbers that are out of range and drop cells that don't
 * fit. request builds arguments that pass, the tests alter some of them, and prepared runs both
 * steps for tests that look at the finished piece.
 */
#include "api/dither_piece_args.hpp"

#include "core/json/reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace kelvorin::api {
namespace {

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

// Sixteen greys in steps of 16: the last is 15 * 16 = 240, so the values stay within the u8 that
// the reader demands of a palette entry.
json::Value grey_palette() {
    json::Value palette = json::Value::array();
    for (int i = 0; i < 16; ++i) palette.push_back({i * 16, i * 16, i * 16});
    return palette;
}

// A valid request of a w × h piece, changed by `extra`.
json::Value request(std::uint64_t w, std::uint64_t h, std::string_view method, const json::Value& extra = json::Value::object()) {
    json::Value args = {{"w", w}, {"h", h}, {"method", method}, {"palette", grey_palette()}, {"allowed", 0}};
    // A key that is there already is replaced and a new one is added: an allowed of 5 overrides
    // the 0 above, while px joins the five fields.
    for (const auto& [key, value] : extra.items()) args[key] = value;
    return args;
}

// Runs both steps and hands back an empty DitherPiece when either fails, so the calling test goes
// on and still reports its own comparisons. gtest evaluates the streamed error just when the check
// fails; a result that holds a value has no error to ask for.
DitherPiece prepared(const json::Value& args) {
    const auto read = read_dither_piece_args(args);
    EXPECT_TRUE(read) << args.dump() << ": " << read.error();
    if (!read) return {};
    // An ordered piece needs 17 bytes a pixel and the other methods 13, so this size serves both:
    // 4 x 2 gets 136 bytes, where floyd needs 104.
    const std::vector<std::uint8_t> body(17 * read->w * read->h);
    const auto piece = prepare_dither_piece(*read, body);
    EXPECT_TRUE(piece) << args.dump() << ": " << piece.error();
    return piece.value_or(DitherPiece{});
}

TEST(DitherPieceArgs, DefaultsAndTheToolsForm) {
    // No optional field is given, so the checks below pin the defaults.
    const DitherPiece piece = prepared(request(4, 2, "floyd"));
    EXPECT_EQ(piece.w, 4u);
    EXPECT_EQ(piece.h, 2u);
    EXPECT_EQ(piece.method, core::DitherMethod::floyd);
    EXPECT_FALSE(piece.ordered);
    EXPECT_EQ(piece.amount, 1.0f);
    EXPECT_EQ(piece.px, (std::array<std::uint64_t, 2>{1, 1}));
    EXPECT_EQ(piece.palette[15], (std::array<std::uint8_t, 3>{240, 240, 240}));
    EXPECT_EQ(piece.allowed, 0xFFFF);  // 0 allows all 16
    EXPECT_EQ(piece.spread, 0.15f);
    // For floyd these four have no default number: left out, they stay nullopt.
    EXPECT_EQ(piece.levels, std::nullopt);
    EXPECT_EQ(piece.cells, std::nullopt);
    EXPECT_EQ(piece.simplify, std::nullopt);
    EXPECT_EQ(piece.origin, std::nullopt);

    // Values for the optional fields, two of them out of range: the px side 0 is raised to 1 and
    // the spread of -1 to 0. The cells survive because 8 x 16 divides evenly into cells of 4 x 8.
    const DitherPiece given = prepared(request(
        8, 16, "atkinson",
        parse(R"({"amount":0.25,"px":[0,2],"allowed":5,"spread":-1,"levels":3,"simplify":0.75,"origin":[3,4],
                  "cells":{"cw":4,"ch":8,"n":2,"free":1,"lines":[0,255]}})")));
    EXPECT_EQ(given.amount, 0.25f);
    EXPECT_EQ(given.px, (std::array<std::uint64_t, 2>{1, 2}));
    // No pixel is wider than a screen, so the stages' sizes stay in range.
    EXPECT_EQ(prepared(request(2, 2, "floyd", parse(R"({"px":[18446744073709551615,65536]})"))).px,
              (std::array<std::uint64_t, 2>{MAX_PIECE_PIXEL_SIDE, MAX_PIECE_PIXEL_SIDE}));
    EXPECT_EQ(given.allowed, 5);
    EXPECT_EQ(given.spread, 0.0f);
    EXPECT_EQ(given.levels, 3u);
    EXPECT_EQ(given.simplify, 0.75f);
    EXPECT_EQ(given.origin, (std::array<std::uint64_t, 2>{3, 4}));
    // ASSERT ends the test here if the cells were dropped, since the next line reads through the
    // optional.
    ASSERT_TRUE(given.cells);
    EXPECT_EQ(given.cells->lines, (std::vector<std::uint8_t>{0, 255}));

    // The array form, all 13 values.
    json::Value array = json::Value::array({8, 8, "jjn", 0.5, json::Value::array({2, 1}), grey_palette(), 0, 0.25,
                                            nullptr, nullptr, json::Value::array({4, 8, 4, 0, nullptr}), nullptr, nullptr});
    // In the array form the position stands for the name: w, h, method, amount, px, palette,
    // allowed and spread come first, and the cells, an array themselves, come eleventh. A null
    // leaves an optional value unset.
    const DitherPiece positional = prepared(array);
    EXPECT_EQ(positional.method, core::DitherMethod::jjn);
    EXPECT_EQ(positional.amount, 0.5f);
    EXPECT_EQ(positional.px, (std::array<std::uint64_t, 2>{2, 1}));
    EXPECT_EQ(positional.spread, 0.25f);
    ASSERT_TRUE(positional.cells);
    EXPECT_EQ(positional.cells->cw, 4u);
}

TEST(DitherPieceArgs, MethodsAndMaps) {
    using M = core::DitherMethod;
    // Two names differ from their enumerators: "sierralite" is M::sierra, and "sierra" is
    // M::sierra3. Case matters, and an unknown name is no error but M::none; "bayer4" ends there
    // too, because it is a map and not a method.
    const std::pair<std::string_view, M::Value> methods[] = {
        {"floyd", M::floyd},   {"atkinson", M::atkinson}, {"sierralite", M::sierra}, {"jjn", M::jjn},
        {"stucki", M::stucki}, {"burkes", M::burkes},     {"sierra", M::sierra3},    {"sierra2", M::sierra2},
        {"hand2", M::hand2},   {"hand4", M::hand4},       {"Floyd", M::none},        {"bayer4", M::none},
        {"", M::none},
    };
    for (const auto& [name, method] : methods) {
        const DitherPiece piece = prepared(request(2, 2, name));
        EXPECT_EQ(piece.method, method) << name;
        EXPECT_FALSE(piece.ordered) << name;
    }
    // Every map outside the four Knoll ones mixes a pair, with bayer4's plan for its masks.
    const std::tuple<json::Value, M::Value, bool> maps[] = {
        {"bayer2", M::bayer2, false}, {"bayer4", M::bayer4, false}, {"bayer8", M::bayer8, false},
        {"blue", M::blue, false},     {"Blue", M::bayer4, true},    {"pair2", M::bayer4, true},
        {nullptr, M::bayer4, true},
    };
    for (const auto& [map, method, pair] : maps) {
        // With the method "ordered" it is the map that settles piece.method. An unknown or null
        // map is accepted as well and turns pair_branch on.
        const DitherPiece piece = prepared(request(2, 2, "ordered", {{"map", map}}));
        EXPECT_TRUE(piece.ordered);
        EXPECT_EQ(piece.method, method) << map.dump();
        EXPECT_EQ(piece.pair_branch, pair) << map.dump();
    }
    // The map counts for ordered pieces: under floyd a name outside the four leaves pair_branch
    // off.
    EXPECT_FALSE(prepared(request(2, 2, "floyd", {{"map", "line"}})).pair_branch);
}

TEST(DitherPieceArgs, StrengthSimplifyAndCells) {
    // The ceiling of the amount depends on the method: 5 becomes 1 for floyd but 2 for hand2, and
    // 1.5 passes unchanged for hand4.
    EXPECT_EQ(prepared(request(2, 2, "floyd", {{"amount", 5}})).amount, 1.0f);
    EXPECT_EQ(prepared(request(2, 2, "floyd", {{"amount", -1}})).amount, 0.0f);
    const DitherPiece hand = prepared(request(2, 2, "hand2", {{"amount", 5}}));
    EXPECT_EQ(hand.amount, 2.0f);
    // A hand method gets a simplify of 0.5 when none is given, where floyd leaves it unset.
    EXPECT_EQ(hand.simplify, 0.5f);
    EXPECT_EQ(prepared(request(2, 2, "hand4", {{"amount", 1.5}, {"simplify", 0.25}})).amount, 1.5f);
    EXPECT_EQ(prepared(request(2, 2, "hand4", {{"simplify", 0.25}})).simplify, 0.25f);

    const json::Value cells = parse(R"({"cw":4,"ch":8,"n":4,"free":0})");
    EXPECT_EQ(prepared(request(10, 8, "floyd", {{"cells", cells}})).cells, std::nullopt);  // 10 isn't a multiple of 4
    // The height has to fit too: 12 leaves 4 over after one cell of 8. Cells that don't fit are
    // dropped without an error, and the piece is still prepared.
    EXPECT_EQ(prepared(request(8, 12, "floyd", {{"cells", cells}})).cells, std::nullopt);
    EXPECT_TRUE(prepared(request(8, 16, "floyd", {{"cells", cells}})).cells.has_value());
    // A cell side of 0 also just drops the cells. A remainder by 0 is undefined in C++, so zero
    // has to be ruled out before a test for multiples.
    EXPECT_EQ(prepared(request(8, 8, "floyd", {{"cells", parse(R"({"cw":0,"ch":8,"n":4,"free":0})")}})).cells,
              std::nullopt);
}

TEST(DitherPieceArgs, TheBodyMustHoldThePiece) {
    // Returns "ok" or the message of the second step for a body of the given length. The bytes are
    // zeros, as it is the length that these cases vary.
    const auto check = [](const json::Value& args, std::size_t length) {
        const auto read = read_dither_piece_args(args);
        EXPECT_TRUE(read) << read.error();
        const std::vector<std::uint8_t> body(length);
        const auto piece = prepare_dither_piece(*read, body);
        return piece ? std::string("ok") : piece.error();
    };
    // 2 x 2 is 4 pixels, which makes 4 * 17 = 68 bytes for ordered and 4 * 13 = 52 for floyd. The
    // same 52 bytes are thus 16 short for the one and exact for the other.
    EXPECT_EQ(check(request(2, 2, "ordered"), 68), "ok");
    EXPECT_EQ(check(request(2, 2, "ordered"), 52), "dither_piece: 52 bytes for 2 x 2 (68 needed)");
    EXPECT_EQ(check(request(2, 2, "floyd"), 52), "ok");
    EXPECT_EQ(check(request(2, 2, "floyd"), 51), "dither_piece: 51 bytes for 2 x 2 (52 needed)");
    EXPECT_EQ(check(request(2, 2, "floyd"), 1000), "ok");  // a longer body is fine
    // A piece without pixels is refused although it needs 0 bytes, so a plain comparison of
    // lengths isn't enough; width and height are both tried.
    EXPECT_EQ(check(request(0, 5, "floyd"), 1000), "dither_piece: 1000 bytes for 0 x 5 (0 needed)");
    EXPECT_EQ(check(request(5, 0, "ordered"), 0), "dither_piece: 0 bytes for 5 x 0 (0 needed)");
    // A piece too large for any count of 64 bits is still refused, with its true need.
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // In 64 bits max * max wraps to 1, and 1 * 17 = 17 would fit in the 64 bytes given. The need
    // must therefore be worked out, and printed, in wider numbers.
    EXPECT_EQ(check(request(max, max, "ordered"), 64),
              "dither_piece: 64 bytes for 18446744073709551615 x 18446744073709551615 "
              "(5784800237655953878250179027833934839825 needed)");
    // 2^62 × 4 wraps to 0 in 64 bits; the product is not taken modulo anything.
    EXPECT_EQ(check(request(std::uint64_t{1} << 62, 4, "floyd"), 13),
              "dither_piece: 13 bytes for 4611686018427387904 x 4 (239807672958224171008 needed)");
}

TEST(DitherPieceArgs, Messages) {
    // Changes or adds one field of a good request, so the message can come from that field alone.
    const auto with = [](std::string_view key, const json::Value& value) {
        json::Value args = request(2, 2, "floyd");
        args[std::string(key)] = value;
        return args;
    };
    const auto without = [](std::string_view key) {
        json::Value args = request(2, 2, "floyd");
        args.erase(std::string(key));
        return args;
    };
    // Palettes with one flaw apiece: 15 entries, an entry of two channels, and a channel of 256,
    // one more than a u8 holds.
    json::Value fifteen = grey_palette();
    fifteen.erase(fifteen.size() - 1);
    json::Value short_entry = grey_palette();
    short_entry[3] = json::Value::array({1, 2});
    json::Value bright = grey_palette();
    bright[0][1] = 256;
    // Thirteen acceptable values and one too many. An array that is too long gets other words than
    // one that is too short.
    json::Value fourteen = json::Value::array({2, 2, "floyd", 1, json::Value::array({1, 1}), grey_palette(), 0, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});

    // Whole messages are compared, so a change of wording fails here. An integer outside its
    // type's range is an "invalid value", such as -1 for usize or 65536 for u16. Another kind of
    // JSON value is an "invalid type", and so is a fraction where an integer belongs. Errors
    // inside cells or the palette don't name the outer field: a missing `free` is reported like a
    // missing `method`.
    const std::pair<json::Value, std::string_view> cases[] = {
        {nullptr, "dither_piece: invalid type: null, expected struct Args"},
        {"floyd", R"(dither_piece: invalid type: string "floyd", expected struct Args)"},
        {parse(R"([2,2,"floyd"])"), "dither_piece: invalid length 3, expected struct Args with 13 elements"},
        {fourteen, "dither_piece: invalid length 14, expected fewer elements in array"},
        {without("method"), "dither_piece: missing field `method`"},
        {without("palette"), "dither_piece: missing field `palette`"},
        {without("allowed"), "dither_piece: missing field `allowed`"},
        {with("w", -1), "dither_piece: invalid value: integer `-1`, expected usize"},
        {with("h", 1.5), "dither_piece: invalid type: floating point `1.5`, expected usize"},
        {with("method", 3), "dither_piece: invalid type: integer `3`, expected a string"},
        {with("map", false), "dither_piece: invalid type: boolean `false`, expected a string"},
        {with("amount", "1"), R"(dither_piece: invalid type: string "1", expected f32)"},
        {with("spread", "1"), R"(dither_piece: invalid type: string "1", expected f32)"},
        {with("px", 3), "dither_piece: invalid type: integer `3`, expected a tuple of size 2"},
        {with("px", parse("[1]")), "dither_piece: invalid length 1, expected a tuple of size 2"},
        {with("px", parse("[1,2,3]")), "dither_piece: invalid length 3, expected fewer elements in array"},
        {with("px", parse("[1,-2]")), "dither_piece: invalid value: integer `-2`, expected usize"},
        {with("origin", parse("[1]")), "dither_piece: invalid length 1, expected a tuple of size 2"},
        {with("levels", -3), "dither_piece: invalid value: integer `-3`, expected usize"},
        {with("allowed", 65536), "dither_piece: invalid value: integer `65536`, expected u16"},
        {with("allowed", "all"), R"(dither_piece: invalid type: string "all", expected u16)"},
        {with("palette", fifteen), "dither_piece: invalid length 15, expected an array of length 16"},
        {with("palette", 0), "dither_piece: invalid type: integer `0`, expected an array of length 16"},
        {with("palette", short_entry), "dither_piece: invalid length 2, expected an array of length 3"},
        {with("palette", bright), "dither_piece: invalid value: integer `256`, expected u8"},
        {with("cells", 4), "dither_piece: invalid type: integer `4`, expected struct Cells"},
        {with("cells", parse("[4,8]")), "dither_piece: invalid length 2, expected struct Cells with 5 elements"},
        {with("cells", parse("[4,8,4,0,null,1]")), "dither_piece: invalid length 6, expected fewer elements in array"},
        {with("cells", parse(R"({"cw":4,"ch":8,"n":4})")), "dither_piece: missing field `free`"},
        {with("cells", parse(R"({"cw":4,"ch":8,"n":4,"free":70000})")),
         "dither_piece: invalid value: integer `70000`, expected u16"},
        {with("cells", parse(R"({"cw":4,"ch":8,"n":4,"free":0,"lines":[1,300]})")),
         "dither_piece: invalid value: integer `300`, expected u8"},
        {with("cells", parse(R"({"cw":4.5,"ch":8,"n":4,"free":0})")),
         "dither_piece: invalid type: floating point `4.5`, expected usize"},
    };
    for (const auto& [args, message] : cases) {
        const auto read = read_dither_piece_args(args);
        // These cases fail in the reading step, before a body is looked at. ASSERT is needed
        // because error() on the next line requires a failed result.
        ASSERT_FALSE(read) << args.dump();
        EXPECT_EQ(read.error(), message) << args.dump();
    }
    // Keys it doesn't know are skipped.
    EXPECT_TRUE(read_dither_piece_args(with("colour", "red")));
}

}  // namespace
}  // namespace kelvorin::api

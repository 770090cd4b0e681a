/*
 * Sends pieces of a picture to the dither_piece command, as JSON arguments and a binary body, and
 * checks the colour indices or the error text that come back. PieceRequest builds both parts: a
 * test changes its fields or arguments, takes body() after that, and passes the two to run(). A
 * pixel whose state is 1 gets a palette index, and one with another state gets 255. The tests go
 * from a plain piece to sizes, numbers and cell constraints at or past their limits.
 */
#include "api/commands/dither.hpp"

#include "api/app.hpp"
#include "api/channel.hpp"
#include "tests/api/dither/piece_requests.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>

namespace kelvorin::api {
namespace {

using dither::testing::PieceRequest;

struct DitherPieceCommand : ::testing::Test {
    App app{unavailable_pipeline(), std::filesystem::temp_directory_path() / "kelvorin-dither-piece-test"};

    CommandReply run(const json::Value& args, std::span<const std::uint8_t> body) {
        return run_command_caught(app, "dither_piece", args, body);
    }
    json::Value history() { return run_command_caught(app, "state", nullptr, {}).json["history"]; }
};

TEST_F(DitherPieceCommand, AnOrderedTwoByTwoPieceGivesFourBytes) {
    PieceRequest request(2, 2, "ordered");
    request.colors = {{0, 0, 0}, {255, 255, 255}, {129, 51, 56}, {120, 120, 120}};  // black, white, red
    // The last pixel is outside the piece, so its grey gives 255 and no index.
    request.states = {1, 1, 1, 0};
    const std::vector<std::uint8_t> body = request.body();
    // A pixel takes 17 bytes, three colour floats, one threshold float and one state byte: 4 x 17
    // = 68.
    ASSERT_EQ(body.size(), 68u);
    const CommandReply reply = run(request.args, body);
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_TRUE(reply.json["ms"].is_number_float());
    EXPECT_EQ(reply.json.size(), 1u);
    EXPECT_EQ(reply.bytes, (std::vector<std::uint8_t>{0, 1, 2, 255}));

    // As framed for the interface: the JSON's length, the JSON, then one byte a pixel.
    const std::vector<std::uint8_t> framed = make_command_reply(reply);
    // The length is four bytes, lowest first. It counts the JSON alone, not itself or the pixels
    // that follow.
    std::uint32_t length = 0;
    for (int k = 0; k < 4; ++k) length |= static_cast<std::uint32_t>(framed[k]) << (8 * k);
    ASSERT_EQ(framed.size(), 4u + length + 4u);
    EXPECT_EQ(std::string(framed.begin() + 4, framed.begin() + 4 + 6), "{\"ms\":");
    EXPECT_EQ(std::vector<std::uint8_t>(framed.end() - 4, framed.end()), reply.bytes);

    // Bytes past the piece are not read.
    std::vector<std::uint8_t> longer = body;
    longer.resize(200, 0xAB);
    EXPECT_EQ(run(request.args, longer).bytes, reply.bytes);
}

TEST_F(DitherPieceCommand, FailuresTellTheReadersTextAndChangeNothing) {
    PieceRequest request(2, 2, "ordered");
    const std::vector<std::uint8_t> body = request.body();
    const json::Value before = history();
    struct Case {
        json::Value args;
        std::size_t length;
        std::string_view error;
    };
    json::Value no_palette = request.args;
    no_palette.erase("palette");
    // In turn: a body too short, a missing argument and an empty piece. The last one has exactly
    // the 0 bytes it needs and is still refused, so a width of 0 doesn't pass as a piece with
    // nothing to do.
    const Case cases[] = {
        {request.args, 52, "dither_piece: 52 bytes for 2 x 2 (68 needed)"},
        {no_palette, 68, "dither_piece: missing field `palette`"},
        {PieceRequest(0, 4, "floyd").args, 0, "dither_piece: 0 bytes for 0 x 4 (0 needed)"},
    };
    for (const Case& c : cases) {
        const CommandReply reply = run(c.args, std::span(body).first(c.length));
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(*reply.failure, c.error);
        EXPECT_TRUE(reply.bytes.empty());
    }
    // A request that succeeds must leave the history alone too.
    ASSERT_TRUE(run(request.args, body).ok());
    EXPECT_EQ(history(), before);
}

// Hostile requests: each must come back as a reply of valid indices (or the size message), never
// a crash or a read past the body. Run under AddressSanitizer and UndefinedBehaviorSanitizer by
// scripts/test-sanitize.
TEST_F(DitherPieceCommand, HostileRequests) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const json::Value lines = json::Value::array({255, 17, 0, 200});
    struct Case {
        std::string_view method;
        json::Value extra;
    };
    // These arguments are extreme but must all be accepted. 1e39 is beyond the largest float,
    // about 3.4e38, so it becomes infinite when narrowed to one. Adding even 1 to max wraps round
    // to 0 in 64 bits.
    const Case cases[] = {
        {"floyd", {{"px", {max, max}}}},
        {"hand4", {{"px", {max, 1}}, {"origin", {max, max}}, {"simplify", 1e39}}},
        {"hand2", {{"px", {1, 65536}}, {"amount", -1e39}, {"cells", {{"cw", 1}, {"ch", 1}, {"n", max}, {"free", 65535}}}}},
        {"ordered", {{"levels", max}, {"map", "noise"}, {"spread", 1e39}}},
        {"ordered", {{"amount", 1e39}, {"spread", 1e39}, {"map", "bayer8"}}},
        {"ordered", {{"cells", {{"cw", 2}, {"ch", 2}, {"n", max}, {"free", 0}, {"lines", lines}}}}},
        {"sierra", {{"cells", {{"cw", 4}, {"ch", 4}, {"n", 2}, {"free", 1}, {"lines", lines}}}}},
        {"nearest", {{"cells", {{"cw", max}, {"ch", 1}, {"n", 2}, {"free", 1}}}}},
        {"jjn", {{"cells", {{"cw", 1}, {"ch", 4}, {"n", 0}, {"free", 0}, {"lines", lines}}}}},
    };
    const float odd[] = {nan, inf, -inf, 3.4e38f, -3.4e38f, 1e-45f, -0.0f};
    // Colour values at the ends of their range; the odd numbers go into the thresholds.
    const float edge[] = {0.0f, 255.0f, 1e-45f, -0.0f, 254.99998f};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.extra.dump());
        PieceRequest request(4, 4, c.method);
        for (std::size_t i = 0; i < 16; ++i) {
            const float v = edge[i % std::size(edge)];
            // The colours stay within 0 to 255, the last channel ending at 15 * 16 = 240, because
            // a value outside would have the request refused. The thresholds have no such limit.
            request.colors[i] = {v, edge[(i + 2) % std::size(edge)], static_cast<float>(i * 16)};
            request.thresholds[i] = odd[(i + 1) % std::size(odd)];
            request.states[i] = static_cast<std::uint8_t>(i * 37);  // 0, 37, 74, ... and some 1s below
        }
        // For i up to 15, i * 37 cut to a byte is not 1 anywhere, so exactly pixels 1, 5 and 10
        // belong to the piece. Other values, such as 37 or 74, count as outside just like 0.
        request.states[1] = request.states[5] = request.states[10] = 1;
        for (const auto& [key, value] : c.extra.items()) request.with(key, value);
        const std::vector<std::uint8_t> body = request.body();
        const CommandReply reply = run(request.args, body);
        ASSERT_TRUE(reply.ok()) << *reply.failure;
        ASSERT_EQ(reply.bytes.size(), 16u);
        for (std::size_t i = 0; i < 16; ++i) {
            if (request.states[i] == 1) EXPECT_LT(reply.bytes[i], 16) << i;
            else EXPECT_EQ(reply.bytes[i], 255) << i;
        }
        // One byte short of the piece is refused, not read past.
        const std::vector<std::uint8_t> short_body(body.begin(), body.end() - 1);
        EXPECT_FALSE(run(request.args, short_body).ok());
    }
    // Sizes whose byte count wraps round in 64 bits.
    PieceRequest huge(1, 1, "ordered");
    // 2^62 x 4 is 2^64, which is 0 in 64 bits. With such a product the piece would seem to need 0
    // bytes, and the 17 of this 1 x 1 body would look like enough. The message has to give the
    // full 17 x 2^64.
    huge.with("w", std::uint64_t{1} << 62).with("h", 4);
    const CommandReply wrapped = run(huge.args, huge.body());
    ASSERT_FALSE(wrapped.ok());
    EXPECT_EQ(*wrapped.failure, "dither_piece: 17 bytes for 4611686018427387904 x 4 (313594649253062377472 needed)");
}

// A NaN, infinite or huge colour value once gave every pixel colour 0, outside the allowed ones,
// and so did cells that may show no colour.
TEST_F(DitherPieceCommand, ColourValuesOutOfRangeAndCellsThatMayShowNothingAreRefused) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        std::string_view shown;
    } refused[] = {{std::numeric_limits<float>::quiet_NaN(), "nan"}, {inf, "inf"}, {-inf, "-inf"}, {1e30f, "1e+30"},
                   {-1.0f, "-1"}, {255.01f, "255.01"}, {256.0f, "256"}};
    for (const std::string_view method : {"floyd", "hand2", "ordered", "none"}) {
        SCOPED_TRACE(method);
        for (const auto& [value, shown] : refused) {
            PieceRequest request(2, 2, method);
            // A bit mask: 6 has bits 1 and 2 set, which allows colours 1 and 2.
            request.with("allowed", 6);
            // Index 3 in a piece two pixels wide is x = 1, y = 1, the place the message names. One
            // channel out of range is enough.
            request.colors[3].g = value;
            request.states[3] = 0;  // outside the piece, and still refused
            const CommandReply reply = run(request.args, request.body());
            ASSERT_FALSE(reply.ok()) << shown;
            EXPECT_EQ(*reply.failure, fmt::format("dither_piece: pixel 1, 1 has the colour value {}, outside 0 to 255", shown));
            EXPECT_TRUE(reply.bytes.empty());
        }
        // Both ends of the range are accepted, and so is -0.0. Black would fit colour 0 best, but
        // the mask leaves that out, so a 0 in the reply would show that the mask wasn't kept.
        PieceRequest limits(2, 2, method);
        limits.with("allowed", 6);
        limits.colors = {{0, 0, 0}, {255, 255, 255}, {-0.0f, 255, 0}, {0, 0, 255}};
        const CommandReply kept = run(limits.args, limits.body());
        ASSERT_TRUE(kept.ok()) << *kept.failure;
        for (const std::uint8_t c : kept.bytes) EXPECT_TRUE(c == 1 || c == 2) << int(c);
    }

    const json::Value rows = json::Value::array({3, 4, 5, 6});
    // n is 0 when a cell has no colours of its own to choose, and free is a bit mask of colours it
    // may show besides: 8 is bit 3, so colour 3.
    const auto cells = [](std::uint64_t n, std::uint16_t free) {
        return json::Value{{"cw", 2}, {"ch", 2}, {"n", n}, {"free", free}};
    };
    json::Value with_lines = cells(0, 0);
    with_lines["lines"] = rows;
    json::Value short_lines = cells(0, 0);
    short_lines["lines"] = json::Value::array({3, 4, 5});
    // With n and free both 0 a cell depends on its line colours, one for each row of the piece.
    // Three of them leave the fourth row with nothing to show, so that list is refused; the list
    // of four passes.
    const struct {
        json::Value cells;
        bool ok;
    } constraints[] = {{cells(0, 0), false}, {short_lines, false}, {cells(0, 8), true}, {cells(1, 0), true}, {with_lines, true}};
    for (const auto& [constraint, ok] : constraints) {
        SCOPED_TRACE(constraint.dump());
        PieceRequest request(4, 4, "floyd");
        request.with("allowed", 3).with("cells", constraint);
        const CommandReply reply = run(request.args, request.body());
        ASSERT_EQ(reply.ok(), ok);
        if (!ok) {
            EXPECT_EQ(*reply.failure, "dither_piece: the cells may show no colour (n is 0 and none is free)");
            continue;
        }
        // Black everywhere: each pixel a colour its cell may show, never colour 0 where it can't.
        for (std::size_t i = 0; i < 16; ++i) {
            const int c = reply.bytes[i];
            const bool line = constraint.contains("lines") && c == rows[i / 4].get<int>();
            // The mask 3 allows colours 0 and 1, and those count just where n isn't 0. Free and
            // line colours needn't be in the mask: with free 8 and n 0 each pixel has to be 3, and
            // with the line colours row 0 has to be 3, row 1 has to be 4, and so on to 6.
            EXPECT_TRUE((c < 2 && constraint["n"] != 0) || (c == 3 && constraint["free"] == 8) || line) << i << ": " << c;
        }
    }
}

}  // namespace
}  // namespace kelvorin::api

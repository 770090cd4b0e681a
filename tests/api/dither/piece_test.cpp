/*
 * Tests the whole way from a request's arguments and body to the indices of the dithered piece. A
 * test fills a request, dithers it, changes an argument or some states and dithers again, then
 * compares the two outputs or counts colours in them. Rules that hold for all methods run over
 * EVERY_FAMILY, with a trace that names the failing case. The inputs are fixed patterns or seeded
 * noise, so a difference between two runs comes from what the test changed.
 */
#include "api/dither/piece.hpp"

#include "core/parallel.hpp"
#include "tests/api/dither/piece_requests.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvorin::api::dither {
namespace {

using namespace testing;

TEST(DitherPiece, TheBodyIsReadLittleEndian) {
    PieceRequest request(2, 1, "ordered");
    // The colours outside 0 to 255 and the state 7 must come through just as they were sent:
    // reading clamps nothing.
    request.colors = {{1.5f, -2.0f, 300.0f}, {0.0f, 128.25f, 255.0f}};
    request.states = {1, 7};
    request.thresholds = {0.25f, -1.0f};
    const Piece piece = piece_of(request);
    EXPECT_EQ(piece.body.picture.data, request.colors);
    EXPECT_EQ(piece.body.states, request.states);
    EXPECT_EQ(piece.body.thresholds, request.thresholds);
    EXPECT_EQ(piece.lab, core::palette_to_lab(core::BUILTIN_PALETTES[0].rgb));
    // The request does hold thresholds, but its body leaves them out for "floyd".
    EXPECT_TRUE(piece_of(PieceRequest(2, 1, "floyd")).body.thresholds.empty());
}

TEST(DitherPiece, PixelsNotToDitherComeBack255) {
    for (const MethodCase& m : EVERY_FAMILY) {
        for (const bool cells : {false, true}) {
            SCOPED_TRACE(name_of(m) + (cells ? " with cells" : ""));
            PieceRequest request = request_for(m, 8, 8);
            fill_noise(request);
            // The states go 0, 1, 2 in turn, and 8 isn't a multiple of 3, so the pattern shifts
            // from row to row and each cell meets all three.
            for (std::size_t i = 0; i < request.states.size(); ++i) request.states[i] = i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : 2;
            if (cells) request.with("cells", {{"cw", 4}, {"ch", 8}, {"n", 3}, {"free", 1}});
            const auto out = dithered(request);
            ASSERT_EQ(out.size(), 64u);
            for (std::size_t i = 0; i < out.size(); ++i) {
                if (request.states[i] == 1) EXPECT_LT(out[i], 16) << i;
                else EXPECT_EQ(out[i], 255) << i;
            }
            // With nothing left to dither, the output still has one byte for each pixel.
            std::ranges::fill(request.states, 2);
            EXPECT_EQ(dithered(request), std::vector<std::uint8_t>(64, 255));
        }
    }
}

// Requests that must give the same bytes, and the one that must not where a case has it (so a
// rule that does nothing cannot pass).
TEST(DitherPiece, EquivalentRequests) {
    // `a` and `b` are keys set on top of the same basic request and must give equal bytes;
    // `different`, where it isn't empty, must give others.
    struct Case {
        std::string_view what;
        std::string_view method;
        json::Value a, b, different;
    };
    const json::Value none = json::Value::object();
    const json::Value koala = {{"cw", 4}, {"ch", 8}, {"n", 3}, {"free", 1}};
    // The values are picked so that a broken rule shows. Cells with n 1 and free 0 would hold each
    // cell to a single colour if they were used, but 3 doesn't divide the width of 16, so the
    // output must equal the one without cells. Map names are compared with their case: "Blue"
    // isn't "blue" and mixes a pair, as "checker" does. The amount ends at 1 for "floyd" but at 2
    // for "hand2".
    const Case cases[] = {
        {"allowed 0 is all 16", "floyd", {{"allowed", 0}}, {{"allowed", 65535}}, {{"allowed", 3}}},
        {"allowed 0 is all 16", "ordered", {{"allowed", 0}}, {{"allowed", 65535}}, {{"allowed", 3}}},
        {"allowed 0 is all 16", "hand4", {{"allowed", 0}}, {{"allowed", 65535}}, {{"allowed", 3}}},
        {"allowed 0 is all 16", "nearest", {{"allowed", 0}}, {{"allowed", 65535}}, {{"allowed", 3}}},
        {"levels 0 acts as 1", "ordered", {{"levels", 0}, {"map", "line"}}, {{"levels", 1}, {"map", "line"}},
         {{"levels", 4096}, {"map", "line"}}},
        {"levels past 4096 act as 4096", "ordered", {{"levels", 100000}, {"map", "line"}},
         {{"levels", 4096}, {"map", "line"}}, {{"levels", 1}, {"map", "line"}}},
        {"levels absent act as 16", "ordered", {{"map", "line"}}, {{"levels", 16}, {"map", "line"}},
         {{"levels", 2}, {"map", "line"}}},
        {"spread -1 acts as 0", "ordered", {{"spread", -1}, {"map", "noise"}}, {{"spread", 0}, {"map", "noise"}},
         {{"spread", 40}, {"map", "noise"}}},
        {"spread absent acts as 0.15", "ordered", {{"map", "bayer4"}}, {{"spread", 0.15}, {"map", "bayer4"}},
         {{"spread", 4}, {"map", "bayer4"}}},
        {"spread -1 acts as 0", "hand4", {{"spread", -1}}, {{"spread", 0}}, none},
        {"any map outside the four mixes a pair", "ordered", {{"map", "checker"}}, {{"map", "Blue"}}, {{"map", "blue"}}},
        {"no map mixes a pair", "ordered", none, {{"map", "checker"}}, {{"map", "bayer4"}}},
        {"a cw not dividing w is no cells", "floyd", {{"cells", {{"cw", 3}, {"ch", 8}, {"n", 1}, {"free", 0}}}}, none,
         {{"cells", koala}}},
        {"a cw of 0 is no cells", "ordered", {{"cells", {{"cw", 0}, {"ch", 8}, {"n", 1}, {"free", 0}}}}, none,
         {{"cells", koala}}},
        {"amount past the range is its end", "floyd", {{"amount", 5}}, {{"amount", 1}}, {{"amount", 0.25}}},
        {"amount past the range is its end", "hand2", {{"amount", 5}}, {{"amount", 2}}, none},
        {"hand without a digit is the nearest colour", "hand", none, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::string(c.method) + " " + c.a.dump());
        // Each run starts from a new request with the same noise, so keys of one run can't carry
        // over into another.
        const auto with = [&](std::string_view method, const json::Value& extra) {
            PieceRequest request(16, 16, method);
            fill_noise(request);
            for (const auto& [key, value] : extra.items()) request.with(key, value);
            return dithered(request);
        };
        const auto a = with(c.method, c.a);
        EXPECT_EQ(a, with(c.method, c.b));
        // In the row for "hand", `a` and `b` are the same empty request, so this comparison is its
        // real check.
        if (c.method == "hand") {
            EXPECT_EQ(a, with("nearest", none));
        }
        // An empty object here means that the row has no counterexample, not a request without
        // extra keys.
        if (!c.different.empty()) {
            EXPECT_NE(a, with(c.method, c.different));
        }
    }
}

TEST(DitherPiece, NearestTakesTheClosestAllowedColour) {
    PieceRequest request(4, 1, "nearest");
    const auto& palette = core::BUILTIN_PALETTES[0].rgb;
    const auto rgb = [&](int c, float shift) {
        return core::Rgb{palette[c][0] + shift, palette[c][1] + shift, palette[c][2] + shift};
    };
    request.colors = {rgb(6, 2), rgb(12, -3), rgb(1, -1), rgb(11, 0)};
    EXPECT_EQ(dithered(request), (std::vector<std::uint8_t>{6, 12, 1, 11}));
    // The mask is 1 + 2 = 3. Colours 6 and 11 now fall to black, and 12 to white.
    request.with("allowed", 1 << 0 | 1 << 1);  // black and white
    EXPECT_EQ(dithered(request), (std::vector<std::uint8_t>{0, 1, 1, 0}));
}

TEST(DitherPiece, OneAllowedColourIsTakenEverywhere) {
    for (const MethodCase& m : EVERY_FAMILY) {
        SCOPED_TRACE(name_of(m));
        PieceRequest request = request_for(m, 8, 8);
        fill_noise(request);
        // The mask holds colour 9 alone, so neither a threshold nor spread error may bring in
        // another index.
        request.with("allowed", 1 << 9);
        EXPECT_EQ(dithered(request), std::vector<std::uint8_t>(64, 9));
    }
}

TEST(DitherPiece, ErrorDiffusionSpreadsTheError) {
    // A flat mid grey between black and white only: about half the pixels come out white.
    PieceRequest request(16, 16, "floyd");
    std::ranges::fill(request.colors, core::Rgb{188, 188, 188});  // half the light of white
    request.with("allowed", 3);
    const auto out = dithered(request);
    const auto white = std::ranges::count(out, 1);
    // Half of 256 is 128. The bounds leave 32 either way, yet rule out a result of one flat
    // colour.
    EXPECT_GT(white, 96);
    EXPECT_LT(white, 160);
    request.with("amount", 0);
    EXPECT_EQ(dithered(request), std::vector<std::uint8_t>(256, 1));  // no diffusion: the nearer colour
}

TEST(DitherPiece, FixedPixelsPassNoErrorOn) {
    // A grey row between black and white, every other pixel fixed: the fixed pixels pass nothing on,
    // so each pixel to dither takes its own nearer colour.
    PieceRequest request(8, 1, "floyd");
    // 160 has only about 0.35 of white's light, yet white counts as the nearer, so black can only
    // come from error passed along the row.
    std::ranges::fill(request.colors, core::Rgb{160, 160, 160});
    request.with("allowed", 3);
    const auto free_run = dithered(request);
    // Some black must appear while all pixels are dithered, or the check below would prove nothing
    // about the fixed ones.
    EXPECT_NE(std::ranges::count(free_run, 0), 0);
    // Even pixels are dithered and their neighbours are all fixed; with a single row, error has no
    // other way to reach them.
    for (std::size_t i = 0; i < 8; ++i) request.states[i] = i % 2 == 0 ? 1 : 2;
    const auto out = dithered(request);
    for (std::size_t i = 0; i < 8; i += 2) EXPECT_EQ(out[i], 1) << i;  // white is the nearer
}

TEST(DitherPiece, HandShadingFollowsItsOrigin) {
    // hand2 mixes in a checkerboard whose phase is the piece's place in the picture.
    PieceRequest request(8, 8, "hand2");
    std::ranges::fill(request.colors, core::Rgb{188, 188, 188});
    // Two colours, with `simplify` and `spread` at 0, leave the plain checkerboard: 32 of the 64
    // pixels are white.
    request.with("allowed", 3).with("simplify", 0).with("spread", 0);
    const auto at0 = dithered(request);
    EXPECT_EQ(std::ranges::count(at0, 1), 32);
    request.with("origin", {1, 0});
    const auto at1 = dithered(request);
    // Only two colours are allowed, so a difference at each pixel means the board is exactly
    // swapped.
    for (std::size_t i = 0; i < 64; ++i) EXPECT_NE(at0[i], at1[i]) << i;
    request.with("origin", {5, 4});  // the same phase again
    EXPECT_EQ(dithered(request), at1);
    // 2^64 is a multiple of 4, so even a sum that wraps keeps its phase, and 3 is odd like 1,
    // which gives the same board.
    request.with("origin", {std::numeric_limits<std::uint64_t>::max(), 0});  // ≡ 3 (mod 4)
    EXPECT_EQ(dithered(request), at1);
    request.with("amount", 0);  // no gain is worth a mix
    EXPECT_EQ(dithered(request), std::vector<std::uint8_t>(64, 1));
}

TEST(DitherPiece, SameBytesWithOneWorkerOrEight) {
    // There are 32 lines for the 32 rows, as a shorter list would count as none; the 17 acts as
    // colour 1.
    const json::Value koala_lines = {{"cw", 4}, {"ch", 8}, {"n", 3}, {"free", 1},
                                     {"lines", json::Value::array({2, 5, 6, 9, 17, 0, 3, 4, 7, 8, 1, 2, 3, 4, 5, 6,
                                                                   2, 5, 6, 9, 17, 0, 3, 4, 7, 8, 1, 2, 3, 4, 5, 6})}};
    const json::Value koala = {{"cw", 4}, {"ch", 8}, {"n", 3}, {"free", 1}};
    for (const MethodCase& m : EVERY_FAMILY) {
        for (const json::Value* cells : {&koala, &koala_lines}) {
            SCOPED_TRACE(name_of(m) + " " + cells->dump());
            PieceRequest request = request_for(m, 96, 32);
            fill_noise(request, 7);
            for (std::size_t i = 0; i < request.states.size(); i += 11) request.states[i] = 2;
            request.with("cells", *cells).with("px", {2, 1});
            std::vector<std::uint8_t> one, eight;
            {
                // The inner scope ends this cap before the next one begins.
                const core::ThreadCap cap(1);
                one = dithered(request);
            }
            {
                const core::ThreadCap cap(8);
                eight = dithered(request);
            }
            EXPECT_EQ(one, eight);
        }
    }
}

TEST(DitherPiece, OddFloatsGiveValidIndices) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // 3e38 is finite, but its square overflows a float, so infinities can also arise in the middle
    // of the arithmetic.
    const float odd[] = {nan, inf, -inf, 3e38f, -3e38f, 255.5f, -0.5f};
    for (const MethodCase& m : EVERY_FAMILY) {
        for (const bool cells : {false, true}) {
            SCOPED_TRACE(name_of(m) + (cells ? " with cells" : ""));
            PieceRequest request = request_for(m, 8, 8);
            fill_noise(request);
            for (std::size_t i = 0; i < request.colors.size(); ++i) {
                const float v = odd[i % std::size(odd)];
                // Pixel 3 gets 3e38 in red alone and pixel 5 gets 255.5 in all channels; at pixel
                // 15 the next line overwrites this one.
                if (i % 3 == 0) request.colors[i].r = v;
                if (i % 5 == 0) request.colors[i] = {v, v, v};
                if (i % 2 == 0) request.thresholds[i] = odd[(i / 2) % std::size(odd)];
            }
            request.with("amount", 1e39);  // infinite as a 32-bit float
            if (cells)
                request.with("cells", {{"cw", 4}, {"ch", 4}, {"n", 2}, {"free", 1},
                                       {"lines", json::Value::array({1, 2, 3, 4, 5, 6, 7, 8})}});
            // All states are 1 here, so 255 would be wrong too.
            for (const std::uint8_t index : dithered(request)) EXPECT_LT(index, 16);
        }
    }
}

}  // namespace
}  // namespace kelvorin::api::dither

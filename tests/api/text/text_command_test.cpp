/*
 * Checks the "text" command from its JSON arguments to its reply: argument defaults and clamps,
 * the lookup of a font id, the limits on size, and the map and outlines that come back. The
 * TextCommand fixture runs commands through an App over the shared font list, or calls the
 * rasterizer directly when a test needs the map itself. Some tests overwrite the listed file
 * fonts.hostile to see when it is read again. They must restore it, because the list and its
 * folder serve the whole test program.
 */
#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/text/font_cache.hpp"
#include "api/text/rasterizer.hpp"
#include "api/text/text_commands.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "tests/api/text/font_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace kelvorin::api::text {
namespace {

using core::testing::file_text;
using core::testing::put_file;

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

TEST(TextArguments, EveryArgumentHasADefaultAndAClamp) {
    struct Case {
        const char* args;
        std::int32_t size, spacing;
        std::array<std::uint32_t, 2> px;
        bool bold, shape;
    };
    // Whole numbers are clamped: size to 4-200, spacing to -4-16 and each px entry to 1-8. A value
    // of another type gives the default instead, and 12.0 and 1e1 count as another type. The
    // largest unsigned 64-bit number gives the default as a size but clamps to 8 in px. A px entry
    // that is absent becomes 1 and a third is ignored. For bold and shape nothing but a JSON true
    // switches them on.
    const Case cases[] = {
        {"null", 8, 0, {1, 1}, false, false},
        {"[1, 2]", 8, 0, {1, 1}, false, false},
        {R"({"size": 3})", 4, 0, {1, 1}, false, false},
        {R"({"size": 500})", 200, 0, {1, 1}, false, false},
        {R"({"size": -7})", 4, 0, {1, 1}, false, false},
        {R"({"size": 12.0})", 8, 0, {1, 1}, false, false},
        {R"({"size": 12.5})", 8, 0, {1, 1}, false, false},
        {R"({"size": 1e1})", 8, 0, {1, 1}, false, false},
        {R"({"size": "12"})", 8, 0, {1, 1}, false, false},
        {R"({"size": 18446744073709551615})", 8, 0, {1, 1}, false, false},
        {R"({"size": -9223372036854775808})", 4, 0, {1, 1}, false, false},
        {R"({"spacing": -10})", 8, -4, {1, 1}, false, false},
        {R"({"spacing": 40})", 8, 16, {1, 1}, false, false},
        {R"({"spacing": 2.5})", 8, 0, {1, 1}, false, false},
        {R"({"px": [0, 9]})", 8, 0, {1, 8}, false, false},
        {R"({"px": [2]})", 8, 0, {2, 1}, false, false},
        {R"({"px": [-1, 2]})", 8, 0, {1, 2}, false, false},
        {R"({"px": [1.5, 2]})", 8, 0, {1, 2}, false, false},
        {R"({"px": "2x1"})", 8, 0, {1, 1}, false, false},
        {R"({"px": [18446744073709551615, 3, 5]})", 8, 0, {8, 3}, false, false},
        {R"({"bold": true, "shape": true})", 8, 0, {1, 1}, true, true},
        {R"({"bold": 1, "shape": "yes"})", 8, 0, {1, 1}, false, false},
        {R"({"shape": 1})", 8, 0, {1, 1}, false, false},
    };
    for (const Case& c : cases) {
        const TextArguments read = read_text_arguments(parse(c.args));
        EXPECT_EQ(read.request.size, c.size) << c.args;
        EXPECT_EQ(read.request.spacing, c.spacing) << c.args;
        EXPECT_EQ(read.request.px, c.px) << c.args;
        EXPECT_EQ(read.request.bold, c.bold) << c.args;
        EXPECT_EQ(read.shape, c.shape) << c.args;
        EXPECT_EQ(read.request.font, "builtin:3x5") << c.args;
        EXPECT_EQ(read.request.text, "") << c.args;
    }
    // An empty font name is kept as given; the default stands in when the argument is absent.
    EXPECT_EQ(read_text_arguments(parse(R"({"font": "", "text": 5})")).request.font, "");
    const std::string face = "\xF0\x9F\x98\x80";
    std::string long_text;
    // The limit of 400 counts characters, not bytes: each of these takes four bytes, so 401 of
    // them are cut to 1600 bytes and none is split.
    for (int i = 0; i < 401; ++i) long_text += face;
    const TextArguments cut = read_text_arguments(json::Value{{"text", long_text}});
    EXPECT_EQ(cut.request.text.size(), 1600u);
    EXPECT_EQ(cut.request.text, long_text.substr(0, 1600));
}

struct TextCommand : ::testing::Test {
    // Declared before app, whose initializer uses fonts.tree; members are initialized in the order
    // of their declaration.
    ListedFonts& fonts = listed_fonts();
    App app{unavailable_pipeline(), fonts.tree / "data"};

    CommandReply run(const json::Value& args) { return run_command_caught(app, "text", args, {}); }
    // A success also gives a string, so a test that expects a message shows a readable difference
    // when the command works.
    std::string failure(const json::Value& args) {
        const CommandReply reply = run(args);
        return reply.ok() ? "(no failure)" : *reply.failure;
    }
    // Goes straight to the rasterizer, not through the command. Outlines are asked for unless the
    // last argument turns them off, and a failed draw is recorded and gives an empty map.
    TextCoverage coverage(const std::string& font, const std::string& text, std::int32_t size, bool bold = false,
                          std::int32_t spacing = 0, bool shape = true) {
        auto drawn = render_text_coverage({text, font, size, spacing, bold, {1, 1}}, shape);
        EXPECT_TRUE(drawn.has_value()) << (drawn ? "" : drawn.error().display());
        return drawn ? *drawn : TextCoverage{};
    }
    void need_dejavu() {
        if (!fonts.has_dejavu) GTEST_SKIP() << "fonts-dejavu-core is not installed (scripts/setup)";
    }
};

TEST_F(TextCommand, RepliesTheMapAndOnlyTheKeysAsked) {
    // Without text the reply is still a map, one blank pixel, so a reader never meets a size of
    // zero here.
    const CommandReply blank = run(json::Value());
    ASSERT_TRUE(blank.ok());
    EXPECT_EQ(core::json::compact_text(blank.json), R"({"h":1,"w":1})");
    EXPECT_EQ(blank.bytes, std::vector<std::uint8_t>{0});

    // Outlines were asked for, so the key is present, but a pixel font has none and its value is
    // null. The bytes are one per pixel: 6 × 7 = 42.
    const CommandReply pixel = run(parse(R"({"text": "A", "font": "builtin:8x8", "shape": true})"));
    EXPECT_EQ(core::json::compact_text(pixel.json), R"({"contours":null,"h":7,"w":6})");
    EXPECT_EQ(pixel.bytes.size(), 42u);

    // "yes" is not a JSON true, so the contours key is missing altogether.
    const CommandReply no_shape = run(json::Value{{"text", "A"}, {"font", fonts.square}, {"shape", "yes"}});
    EXPECT_EQ(core::json::compact_text(no_shape.json), R"({"h":8,"w":8})");
    EXPECT_EQ(no_shape.bytes, std::vector<std::uint8_t>(64, 255));

    // The square at size 8: its corners on whole pixels of the map, written as doubles.
    const CommandReply square = run(json::Value{{"text", "A"}, {"font", fonts.square}, {"shape", true}});
    // A contour is one flat list of x and y in turn: four corners give eight numbers.
    EXPECT_EQ(core::json::compact_text(square.json), R"({"contours":[[0.0,8.0,0.0,0.0,8.0,0.0,8.0,8.0]],"h":8,"w":8})");
    // White space in an outline font gives an empty list, unlike the null of a pixel font.
    const CommandReply blank_outline = run(json::Value{{"text", " \n\t"}, {"font", fonts.square}, {"shape", true}});
    EXPECT_EQ(core::json::compact_text(blank_outline.json), R"({"contours":[],"h":1,"w":1})");

    EXPECT_EQ(failure(json::Value{{"text", "x"}, {"font", ""}}), "no such font: ");
}

TEST_F(TextCommand, FontIdsMustBeListedAndNameTheirFace) {
    // The file exists and is a font, but its path is not in the list, and that alone decides.
    EXPECT_EQ(failure(json::Value{{"text", "A"}, {"font", fixture_font("square.ttf")}}),
              "no such font: " + fixture_font("square.ttf"));
    // The faces differ in the width of their "A", so the map's width tells which face was drawn.
    const auto width = [&](const std::string& id) { return coverage(id, "A", 100).w; };
    EXPECT_EQ(width(fonts.three + "#1"), 80u);
    EXPECT_EQ(width(fonts.three + "#2"), 60u);
    EXPECT_EQ(width(fonts.hash_folder), 100u);  // "#x/font.ttf" is no face number: read whole
    // The id is split at its last "#", and only when a face number follows. One leading plus is
    // accepted. Otherwise the whole id is the path and the face is 0.
    EXPECT_EQ(split_font_id("/f/a.ttc#2"), (FontSource{"/f/a.ttc", 2}));
    EXPECT_EQ(split_font_id("/f/a.ttc#+7"), (FontSource{"/f/a.ttc", 7}));
    EXPECT_EQ(split_font_id("/f/a#b.ttc#4294967295"), (FontSource{"/f/a#b.ttc", 4294967295u}));
    // One more than the largest 32-bit number, so it is not taken as a face number but stays in
    // the path.
    EXPECT_EQ(split_font_id("/f/a.ttc#4294967296"), (FontSource{"/f/a.ttc#4294967296", 0}));
    EXPECT_EQ(split_font_id("/f/a.ttc#-1"), (FontSource{"/f/a.ttc#-1", 0}));
    EXPECT_EQ(split_font_id("/f/a.ttc#"), (FontSource{"/f/a.ttc#", 0}));
    EXPECT_EQ(split_font_id("/f/a#x"), (FontSource{"/f/a#x", 0}));
    // A face number past the end of the collection must be refused, not wrapped round to a face
    // that exists. The message names the path without the number.
    const auto high = open_text_font(split_font_id(fonts.three + "#70000"));
    ASSERT_FALSE(high.has_value());
    EXPECT_EQ(high.error().display(), fonts.three + ": not a font this can draw");
    EXPECT_EQ(open_text_font(split_font_id(fonts.three + "#3")).error().display(), fonts.three + ": not a font this can draw");
    EXPECT_EQ(open_text_font({fonts.folder + "/none.ttf", 0}).error().display(),
              fonts.folder + "/none.ttf: No such file or directory (os error 2)");

    // Blank text succeeds although the font id is unknown, so it is settled before the font is
    // looked up. The wide space U+3000 counts as blank too.
    const CommandReply blank = run(json::Value{{"text", " \u3000\n"}, {"font", "no/such/font"}});
    ASSERT_TRUE(blank.ok());
    EXPECT_EQ(blank.bytes, std::vector<std::uint8_t>{0});
}

TEST_F(TextCommand, SizeLimitsOfTheMapAndTheCanvas) {
    const auto text = [](std::size_t n, std::size_t lines) {
        std::string t;
        for (std::size_t i = 0; i < lines; ++i) t += (i ? "\n" : "") + std::string(n, 'A');
        return t;
    };
    // Gives the drawn size or the error as one string, so that accepted and refused texts are
    // compared in the same way.
    const auto message = [&](const std::string& t, std::int32_t size, bool bold = false) {
        const auto drawn = render_text_coverage({t, fonts.square, size, 0, bold, {1, 1}}, false);
        return drawn ? "(drawn " + std::to_string(drawn->w) + " x " + std::to_string(drawn->h) + ")"
                     : drawn.error().display();
    };
    // Size 129: each row and column of squares ends on a partly covered pixel, 6 × 129 + 1 = 775.
    EXPECT_EQ(message(text(6, 6), 129), "That text is 775 \u00D7 775 pixels: too big (a smaller size or shorter text).");
    // 1000 × 600 is 600,000 pixels and still allowed. The extra column of bold makes 600,600,
    // which is refused, and so is the 775 × 775 = 600,625 above.
    EXPECT_EQ(message(text(10, 6), 100), "(drawn 1000 x 600)");
    EXPECT_EQ(message(text(10, 6), 100, true), "That text is 1001 \u00D7 600 pixels: too big (a smaller size or shorter text).");
    // Empty glyphs widen the canvas though they ink nothing.
    EXPECT_EQ(message(std::string(399, 'x') + "A", 200), "That text is too big: a smaller size or shorter text.");
    // The same refusal by height: 200 lines at size 200. Both canvas messages give no dimensions,
    // unlike the one for the map.
    EXPECT_EQ(message(text(1, 200), 200), "That text is too big: a smaller size or shorter text.");
}

TEST_F(TextCommand, DejaVuSansKerningOutlinesAndBold) {
    need_dejavu();
    const auto font = open_text_font({fonts.dejavu, 0});
    ASSERT_TRUE(font.has_value());
    // A reference into what font holds, so font must stay in scope as long as face is used.
    TextFont& face = **font;
    const std::uint32_t a = face.glyph_of(U'A'), v = face.glyph_of(U'V');
    EXPECT_EQ(face.metrics().units_per_em, 2048);
    EXPECT_EQ(face.kerning(a, v), -131);

    // The V's outline lies (advance(A) − 131) × hs after the A's, in the map's own coordinates.
    const float hs = 48.0f / 2048.0f;
    const TextCoverage av = coverage(fonts.dejavu, "AV", 48);
    ASSERT_TRUE(av.contours.has_value());
    ASSERT_EQ(av.contours->size(), 3u);  // the A's outside and hole, the V
    // The x, in font units, of the point where a glyph's first curve starts; the glyph's first
    // contour in the map starts at the same point.
    const auto first_x = [&](std::uint32_t glyph) { return TextFont::curves(*face.outline(glyph)).front().p[0].x; };
    // The V's pen is one advance and the kerning past the A's, and each contour starts at its own
    // offset from its pen. Taking the difference of the two starts cancels the shift that cropping
    // gives the whole map.
    const float expected = (static_cast<float>(face.advance(a) - 131) + first_x(v) - first_x(a)) * hs;
    EXPECT_NEAR(av.contours->back()[0] - av.contours->front()[0], expected, 0.002f);

    EXPECT_EQ(coverage(fonts.dejavu, "O", 32).contours->size(), 2u);
    EXPECT_EQ(coverage(fonts.dejavu, "i", 32).contours->size(), 2u);
    // Spaces around the letter add no contour.
    EXPECT_EQ(coverage(fonts.dejavu, " O ", 32).contours->size(), 2u);

    const TextCoverage plain = coverage(fonts.dejavu, "Kelvorin\n64", 40);
    const TextCoverage bold = coverage(fonts.dejavu, "Kelvorin\n64", 40, true);
    // Bold draws the text again one pixel to the right, so the map gains a column and no row.
    EXPECT_EQ(bold.w, plain.w + 1);
    EXPECT_EQ(bold.h, plain.h);
    ASSERT_EQ(bold.contours->size(), 2 * plain.contours->size());
    // The bold list holds the plain contours first and then their shifted copies in the same
    // order, so copy k is at n + k.
    const std::size_t n = plain.contours->size();
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_EQ((*bold.contours)[k], (*plain.contours)[k]);
        const TextContour& copy = (*bold.contours)[n + k];
        // Steps by two to visit the x values, which are one greater than in the plain contour.
        for (std::size_t i = 0; i < copy.size(); i += 2) EXPECT_FLOAT_EQ(copy[i], (*plain.contours)[k][i] + 1.0f);
    }

    // A line feed at the end starts a line without ink, which the crop removes.
    const TextCoverage with_feed = coverage(fonts.dejavu, "Kelvorin\n64\n", 40);
    EXPECT_EQ(with_feed.coverage, plain.coverage);
    EXPECT_EQ(with_feed.contours, plain.contours);

    // No blank edge row or column, and a pixel shape twice as wide halves the width.
    for (const TextCoverage* map : {&plain, &bold, &av}) {
        const auto row_inked = [&](std::uint32_t y) {
            return std::any_of(map->coverage.begin() + y * map->w, map->coverage.begin() + (y + 1) * map->w,
                               [](std::uint8_t b) { return b != 0; });
        };
        const auto column_inked = [&](std::uint32_t x) {
            for (std::uint32_t y = 0; y < map->h; ++y)
                if (map->coverage[y * map->w + x]) return true;
            return false;
        };
        EXPECT_TRUE(row_inked(0) && row_inked(map->h - 1) && column_inked(0) && column_inked(map->w - 1));
    }
    const auto wide = render_text_coverage({"Kelvorin\n64", fonts.dejavu, 40, 0, false, {2, 1}}, false);
    // The tolerance is there because partly covered edge pixels can add to a halved width.
    EXPECT_NEAR(static_cast<double>(wide->w), plain.w / 2.0, 2.0);
    EXPECT_EQ(wide->h, plain.h);

    // Characters the face lacks draw its missing-glyph shape.
    const TextCoverage missing = coverage(fonts.dejavu, "\U0010FFFD", 40);
    // A blank map would be one pixel wide, so this proves that something is drawn. The next check
    // shows that two different characters share that shape.
    EXPECT_GT(missing.w, 1u);
    EXPECT_EQ(missing.coverage, coverage(fonts.dejavu, "\U000FFFFD", 40).coverage);
}

TEST_F(TextCommand, ASecondTextOfTheSameFontReadsNoFile) {
    const std::string original = file_text(fonts.hostile);
    // Loads the font and keeps it open, which is what the steps below depend on.
    ASSERT_TRUE(run(json::Value{{"text", "A"}, {"font", fonts.hostile}}).ok());
    put_file(fonts.hostile, "not a font");
    // The file is no longer a font, so this text can be drawn only from the copy that was kept.
    EXPECT_TRUE(run(json::Value{{"text", "AB"}, {"font", fonts.hostile}}).ok());
    // Drawing with another font takes the place of the one that was kept, so the next request for
    // it has to read the file.
    ASSERT_TRUE(run(json::Value{{"text", "A"}, {"font", fonts.square}}).ok());
    EXPECT_EQ(failure(json::Value{{"text", "A"}, {"font", fonts.hostile}}), fonts.hostile + ": not a font this can draw");
    put_file(fonts.hostile, original);
    // Works straight after a failed load: the failure is not remembered.
    EXPECT_TRUE(run(json::Value{{"text", "A"}, {"font", fonts.hostile}}).ok());
}

// Damaged copies of a listed font: cut at every table's start and end, with a huge table count,
// and with random bytes. Each gives a message or a map, never a crash or a read past the bytes.
TEST_F(TextCommand, HostileFontsGiveAMessageAndChangeNothing) {
    const std::string original = file_text(fixture_font("style-italic.ttf"));
    std::vector<std::string> damaged;
    // The casts keep bytes above 0x7F from turning negative before the shift. Both readers put the
    // high byte first.
    const auto u16 = [&](std::size_t at) { return (static_cast<unsigned char>(original[at]) << 8) | static_cast<unsigned char>(original[at + 1]); };
    const auto u32 = [&](std::size_t at) { return static_cast<std::size_t>(u16(at)) << 16 | u16(at + 2); };
    // The table count is at byte 4, and from byte 12 on each table has a record of 16 bytes with
    // its offset at 8 and its length at 12. For the first table these are bytes 20 and 24.
    for (std::size_t i = 0; i < static_cast<std::size_t>(u16(4)); ++i) {
        const std::size_t offset = u32(12 + 16 * i + 8), length = u32(12 + 16 * i + 12);
        // Cuts the file where the table starts, in its middle and one byte before its end.
        for (const std::size_t cut : {offset, offset + length / 2, offset + length - 1})
            if (cut < original.size()) damaged.push_back(original.substr(0, cut));
    }
    std::string huge = original;
    huge[4] = '\xFF', huge[5] = '\xFF';
    damaged.push_back(huge);
    std::mt19937 random(50);
    for (int round = 0; round < 24; ++round) {
        std::string garbage = original;
        // The first 12 bytes are spared, so the file header stays intact and the damage lands in
        // the table records and the tables.
        for (int k = 0; k < 24; ++k) garbage[12 + random() % (garbage.size() - 12)] = static_cast<char>(random());
        damaged.push_back(garbage);
    }
    std::string noise(2000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    damaged.push_back(noise);

    // Taken before the damaged fonts and compared after them, to show that neither a failed nor a
    // successful text changes the app's state.
    const std::string state = core::json::compact_text(run_command_caught(app, "state", json::Value(), {}).json);
    for (const std::string& bytes : damaged) {
        put_file(fonts.hostile, bytes);
        ASSERT_TRUE(run(json::Value{{"text", "A"}, {"font", fonts.square}}).ok());  // the next load reads the file
        const CommandReply reply = run(json::Value{{"text", "AB 01"}, {"font", fonts.hostile}, {"shape", true}, {"size", 60}});
        // Random damage may leave the font usable, so both outcomes are allowed: a refusal must
        // carry exactly this message, and a map must have one byte for each pixel of its stated
        // size.
        if (!reply.ok()) EXPECT_EQ(*reply.failure, fonts.hostile + ": not a font this can draw");
        else EXPECT_EQ(reply.bytes.size(), reply.json.at("w").get<std::size_t>() * reply.json.at("h").get<std::size_t>());
    }
    EXPECT_EQ(core::json::compact_text(run_command_caught(app, "state", json::Value(), {}).json), state);
    // Later tests share this file. The check that follows also shows that the damaged loads left
    // nothing behind that blocks the good font.
    put_file(fonts.hostile, original);
    EXPECT_EQ(failure(json::Value{{"text", "A"}, {"font", fonts.hostile}}), "(no failure)");
}

}  // namespace
}  // namespace kelvorin::api::text

/*
 * Runs the preview commands by name through run_command_caught and checks both halves of each
 * reply, the JSON facts and the raw bytes. The fixture gives each test a new App, and give_source
 * puts a made-up picture straight into the document, so no image file is read. Sizes are compared
 * with written-out numbers, while the histogram is compared with what the document itself
 * computes. A test outside the fixture covers a pipeline that can't convert.
 */
#include "api/app.hpp"
#include "api/channel.hpp"

#include "core/json/reader.hpp"
#include "core/source/source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace kelvorin::api {
namespace {

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

struct PreviewCommands : ::testing::Test {
    App app{default_pipeline(), std::filesystem::temp_directory_path() / "kelvorin-preview-test"};

    CommandReply run(std::string_view name, std::string_view args = "{}") {
        // The arguments must be valid JSON text; the last argument is the command's body, empty
        // for these commands.
        return run_command_caught(app, name, parse(args), {});
    }
    // A grey picture of the size, its first pixel see-through.
    void give_source(std::uint32_t w, std::uint32_t h) {
        core::SourcePicture picture;
        picture.w = w;
        picture.h = h;
        // Widening w first keeps the product out of 32-bit arithmetic. The fill also sets alpha to
        // 100, so the loop lifts each fourth byte to 255, and only after it may the first pixel's
        // alpha become 0.
        picture.rgba.assign(std::size_t{w} * h * 4, 100);
        for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
        picture.rgba[3] = 0;
        picture.has_alpha = true;
        app.lock_document()->replace_source(
            core::Source{"grey", std::nullopt, std::make_shared<const core::SourcePicture>(std::move(picture))}, "Source");
    }
};

TEST_F(PreviewCommands, SourcePreviewSizes) {
    EXPECT_EQ(*run("source_preview").failure, "no source picture");
    EXPECT_EQ(*run("transparent_mask").failure, "There is no source picture.");
    // There is still no source here, so this also shows that the argument is checked before the
    // source is looked for.
    EXPECT_EQ(*run("source_preview", R"({"max":-1})").failure, "max: invalid value: integer `-1`, expected u32");
    struct Case {
        std::uint32_t w, h;
        const char* args;
        const char* facts;
    };
    // With max 1600 the longer side goes from 4000 to 1600, a factor of 0.4, which takes 3000 to
    // 1200. Without max this small picture keeps its size, and max 0 still gives one pixel, not an
    // empty picture.
    const Case cases[] = {
        {4000, 3000, R"({"max":1600})", R"({"w":1600,"h":1200,"full":[4000,3000]})"},
        {400, 300, "{}", R"({"w":400,"h":300,"full":[400,300]})"},
        {400, 300, R"({"max":0})", R"({"w":1,"h":1,"full":[400,300]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facts);
        give_source(c.w, c.h);
        const auto reply = run("source_preview", c.args);
        // The failure is dereferenced only when the assertion fails, which is when there is one.
        ASSERT_TRUE(reply.ok()) << *reply.failure;
        EXPECT_EQ(reply.json, parse(c.facts));
        EXPECT_EQ(reply.bytes.size(), reply.json["w"].get<std::size_t>() * reply.json["h"].get<std::size_t>() * 4);
    }
    // A quarter turn swaps the sides.
    app.lock_document()->settings.frame.rotate = 90;
    EXPECT_EQ(run("source_preview").json["full"], parse("[300,400]"));
    app.lock_document()->settings.frame.rotate = 0;
    // Unscaled: the see-through pixel shows the black matte, the others their grey.
    give_source(400, 300);
    // Eight bytes are the first two pixels. The matte pixel comes out with alpha 255, so the
    // preview itself is opaque.
    const auto unscaled = run("source_preview");
    EXPECT_EQ(std::vector<std::uint8_t>(unscaled.bytes.begin(), unscaled.bytes.begin() + 8),
              (std::vector<std::uint8_t>{0, 0, 0, 255, 100, 100, 100, 255}));
}

TEST_F(PreviewCommands, TransparentMaskCountsTheSeeThroughPixels) {
    give_source(320, 200);
    const auto reply = run("transparent_mask");
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    // The mask has the document's 160 by 200 canvas, not the source's 320 by 200, and one byte for
    // each pixel.
    EXPECT_EQ(reply.json["w"], 160);
    EXPECT_EQ(reply.json["h"], 200);
    EXPECT_EQ(reply.bytes.size(), 160u * 200u);
    EXPECT_EQ(reply.json["count"], static_cast<std::size_t>(std::count_if(reply.bytes.begin(), reply.bytes.end(),
                                                                          [](auto b) { return b != 0; })));
}

TEST_F(PreviewCommands, FramedPreviewIsTheTargetAtTheCanvasSize) {
    give_source(320, 200);
    const auto reply = run("framed_preview");
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json, parse(R"({"w":160,"h":200})"));
    ASSERT_EQ(reply.bytes.size(), 160u * 200u * 4u);
    // Byte 403 is the alpha of pixel 100 in the top row, which has to be opaque.
    EXPECT_EQ(reply.bytes[4 * 100 + 3], 255);
}

TEST(PreviewFailures, FramedPreviewReportsTheConversionsFailure) {
    // The fixture's App has the default pipeline, so this test builds its own.
    App app{unavailable_pipeline(), std::filesystem::temp_directory_path() / "kelvorin-preview-test"};
    const auto reply = run_command_caught(app, "framed_preview", json::Value::object(), {});
    ASSERT_FALSE(reply.ok());
    EXPECT_FALSE(reply.failure->empty());
}

}  // namespace
}  // namespace kelvorin::api

namespace kelvorin::api {
namespace {

TEST_F(PreviewCommands, ToneHistogram) {
    const auto none = run("tone_histogram");
    ASSERT_TRUE(none.ok()) << *none.failure;
    // Having no source isn't a failure here, unlike for source_preview: the bins are null.
    EXPECT_EQ(none.json, parse(R"({"bins":null})"));
    give_source(40, 25);
    const auto r = run("tone_histogram");
    ASSERT_TRUE(r.ok()) << *r.failure;
    EXPECT_EQ(r.json.size(), 1u);
    const json::Value& bins = r.json["bins"];
    ASSERT_TRUE(bins.is_array());
    ASSERT_EQ(bins.size(), 64u);
    const auto expected = app.lock_document()->tone_histogram();
    ASSERT_TRUE(expected);
    // The sum guards against two histograms that agree only because both are all zeros.
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(bins[i], (*expected)[i]) << i;
        total += bins[i].get<std::uint64_t>();
    }
    EXPECT_GT(total, 0u);
    EXPECT_TRUE(r.bytes.empty());
}

}  // namespace
}  // namespace kelvorin::api

#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/replies.hpp"

#include "core/layers/sketch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

namespace kelvorin::api {
namespace {

struct Render : ::testing::Test {
    App app{default_pipeline(), std::filesystem::temp_directory_path() / "kelvorin-render-test"};

    CommandReply run(std::string_view name, const json::Value& args = json::Value::object()) {
        return run_command_caught(app, name, args, {});
    }
    void set(const std::function<void(json::Value&)>& change) {
        json::Value s = run("state").json["settings"];
        change(s);
        ASSERT_TRUE(run("set_settings", {{"settings", s}}).ok());
    }
};

TEST_F(Render, TheBlankKoalaPicture) {
    const auto r = run("render");
    ASSERT_TRUE(r.ok()) << *r.failure;
    const json::Value& j = r.json;
    EXPECT_EQ(j.size(), 21u);
    EXPECT_EQ(j["w"], 160);
    EXPECT_EQ(j["h"], 200);
    EXPECT_EQ(j["px"], json::Value::array({2, 1}));
    EXPECT_EQ(j["has_sketch"], false);
    EXPECT_EQ(j["clash"], json::Value::array());
    EXPECT_EQ(j["refined"], false);
    EXPECT_EQ(j["lines"], json::Value({{"border", nullptr}, {"strip", nullptr}}));
    EXPECT_EQ(j["palette"].size(), 16u);
    // Koala without a border setting shows its background colour as the border.
    EXPECT_EQ(j["border"], j["bg"].is_null() ? json::Value(0) : j["bg"]);
    std::uint64_t used = 0;
    for (const auto& n : j["used"]) used += n.get<std::uint64_t>();
    EXPECT_EQ(used, 160u * 200u);

    constexpr std::size_t n = 160 * 200;
    ASSERT_EQ(r.bytes.size(), 3 * n);
    // No hand edits: the shown plane is the conversion's, the edit plane all 0xFF.
    EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.begin() + n, r.bytes.begin() + n));
    EXPECT_TRUE(std::all_of(r.bytes.begin() + 2 * n, r.bytes.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST_F(Render, BorderOfTheSettingsAndOfHires) {
    set([](json::Value& s) { s["border"] = 0x1D; });
    EXPECT_EQ(run("render").json["border"], 0x0D);
    set([](json::Value& s) {
        s["border"] = nullptr;
        s["format"] = "hires";
        s["w"] = 320;
    });
    const auto r = run("render");
    ASSERT_TRUE(r.ok()) << *r.failure;
    EXPECT_EQ(r.json["border"], 0);
    EXPECT_EQ(r.json["px"], json::Value::array({1, 1}));
    EXPECT_EQ(r.bytes.size(), 3u * 320 * 200);
}

TEST_F(Render, TheSketchPlaneOnlyWhenAskedAndVisible) {
    {
        auto doc = app.lock_document();
        const std::array<core::SketchPaint, 1> transparent{{{5, core::sketch_rgba(1, 2, 3, 0)}}};
        doc->paint_sketch("Sketch", transparent);
    }
    EXPECT_EQ(run("render").bytes.size(), 3u * 160 * 200);
    {
        auto doc = app.lock_document();
        const std::array<core::SketchPaint, 1> visible{{{5, core::sketch_rgba(1, 2, 3, 200)}}};
        doc->paint_sketch("Sketch", visible);
    }
    const auto with = run("render");
    EXPECT_EQ(with.json["has_sketch"], true);
    ASSERT_EQ(with.bytes.size(), 7u * 160 * 200);
    const std::size_t at = 3 * 160 * 200 + 5 * 4;
    EXPECT_EQ(std::vector<std::uint8_t>(with.bytes.begin() + at, with.bytes.begin() + at + 4),
              (std::vector<std::uint8_t>{1, 2, 3, 200}));
    const auto without = run("render", {{"sketch", false}});
    EXPECT_EQ(without.json["has_sketch"], false);
    EXPECT_EQ(without.bytes.size(), 3u * 160 * 200);
}

TEST_F(Render, AFormatThatCanNotConvertRepliesItsMessageAndNoPlanes) {
    set([](json::Value& s) { s["format"] = "fli"; });
    const auto r = run("render");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.failure->find("isn't available"), std::string::npos) << *r.failure;
    EXPECT_TRUE(run("state").ok());
}

TEST_F(Render, SeeThroughFollowsTheSourcesAlpha) {
    auto picture = std::make_shared<core::SourcePicture>();
    picture->w = 2;
    picture->h = 2;
    picture->rgba = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 10};
    picture->has_alpha = true;
    app.lock_document()->replace_source(core::Source{"dot.png", "/pictures/dot.png", picture}, "Open");
    const auto s = run("state").json;
    EXPECT_EQ(s["see_through"], true);
    EXPECT_EQ(s["source"], json::Value({{"name", "dot.png"}, {"path", "/pictures/dot.png"}, {"w", 2}, {"h", 2},
                                        {"alpha", true}}));
    EXPECT_EQ(s["history"], json::Value::parse(R"([{"done":true,"label":"Open"}])"));
}

}  // namespace
}  // namespace kelvorin::api

namespace kelvorin::api {
namespace {

TEST_F(Render, TracingTheConversionIsOneStepAndTheSourceGoes) {
    auto picture = std::make_shared<core::SourcePicture>();
    picture->w = 32;
    picture->h = 20;
    picture->rgba.assign(32 * 20 * 4, 200);
    app.lock_document()->replace_source(core::Source{"grey.png", std::nullopt, picture}, "Open");
    const auto traced = run("trace_conversion");
    ASSERT_TRUE(traced.ok()) << *traced.failure;
    EXPECT_EQ(traced.json["source"], nullptr);
    EXPECT_EQ(traced.json["history"],
              json::Value::parse(R"([{"done":true,"label":"Open"},{"done":true,"label":"Trace the conversion"}])"));
    EXPECT_GT(traced.json["sketch"].get<std::uint64_t>(), 0u);
}

}  // namespace
}  // namespace kelvorin::api

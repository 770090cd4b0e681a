/*
 * Sends commands to an App and checks both halves of the reply: the JSON facts and the raw bytes
 * that go with them. The Render fixture fetches the settings through state, changes them and
 * returns them through set_settings, so that the next render shows the effect. The bytes hold the
 * shown picture, the conversion and the hand edits at one byte a pixel, followed by the sketch at
 * four bytes a pixel when it is sent. The last test goes round the App and hands
 * build_render_parts a made-up picture, to check usage that comes from the picture's own report.
 */
#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/conversion_facts.hpp"
#include "api/replies.hpp"
#include "tests/api/failing_pipeline.hpp"
#include "tests/api/test_pictures.hpp"

#include "core/convert/conversion.hpp"
#include "core/layers/sketch.hpp"
#include "core/prg/bitmap/lines_usage.hpp"
#include "core/prg/fullraced/fit_report.hpp"
#include "core/prg/program.hpp"
#include "core/prg/usage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace kelvorin::api {
namespace {

// gtest builds a new fixture for each test, so each starts with its own App. The directory is one
// fixed path that these tests share.
struct Render : ::testing::Test {
    App app{default_pipeline(), std::filesystem::temp_directory_path() / "kelvorin-render-test"};

    // The last argument is the command's raw input, empty here; the test that opens a file calls
    // run_command_caught itself to pass bytes. A failed command comes back as a reply with failure
    // set, so check ok() before reading json or bytes.
    CommandReply run(std::string_view name, const json::Value& args = json::Value::object()) {
        return run_command_caught(app, name, args, {});
    }
    // Sends back the whole settings object, not only the changed keys, so the other values stay as
    // state reported them. If the command refuses, ASSERT_TRUE leaves only this method: the test
    // counts as failed but still runs its next lines.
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
    // The exact count makes an added or dropped key fail here, even one that no check below names.
    // Adding a key to the reply means raising it.
    EXPECT_EQ(j.size(), 21u);
    EXPECT_EQ(j["w"], 160);
    EXPECT_EQ(j["h"], 200);
    // Width and height of one pixel: 160 columns of width 2 span as much as the 320 columns of
    // width 1 in hires.
    EXPECT_EQ(j["px"], json::Value::array({2, 1}));
    EXPECT_EQ(j["has_sketch"], false);
    EXPECT_EQ(j["clash"], json::Value::array());
    EXPECT_EQ(j["refined"], false);
    EXPECT_EQ(j["lines"], json::Value({{"border", nullptr}, {"strip", nullptr}}));
    EXPECT_EQ(j["palette"].size(), 16u);
    // Koala without a border setting shows its background colour as the border.
    EXPECT_EQ(j["border"], j["bg"].is_null() ? json::Value(0) : j["bg"]);
    // The counts in used must add up to one per pixel: 160 × 200 = 32000.
    std::uint64_t used = 0;
    for (const auto& n : j["used"]) used += n.get<std::uint64_t>();
    EXPECT_EQ(used, 160u * 200u);

    constexpr std::size_t n = 160 * 200;
    // Has to be an ASSERT: the comparisons below move iterators up to 2 * n = 64000 and would
    // leave a shorter buffer.
    ASSERT_EQ(r.bytes.size(), 3 * n);
    // No hand edits: the shown plane is the conversion's, the edit plane all 0xFF.
    EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.begin() + n, r.bytes.begin() + n));
    EXPECT_TRUE(std::all_of(r.bytes.begin() + 2 * n, r.bytes.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST_F(Render, BorderOfTheSettingsAndOfHires) {
    set([](json::Value& s) { s["border"] = 0x1D; });
    // Only the low four bits of the setting reach the reply: 0x1D is 29, and 29 mod 16 is 13, or
    // 0x0D.
    EXPECT_EQ(run("render").json["border"], 0x0D);
    set([](json::Value& s) {
        // A null border is an unset one. Koala then falls back to its background colour, while
        // hires must answer 0.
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
        // The braces end the life of the document guard before render runs on the same document.
        auto doc = app.lock_document();
        // Pixel 5 is painted with alpha 0, so nothing of it can be seen. Such a paint must not add
        // a sketch plane: the reply stays at three planes, 96000 bytes.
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
    // Three planes of one byte and one of four make 7 bytes a pixel, 224000 in all.
    ASSERT_EQ(with.bytes.size(), 7u * 160 * 200);
    // The sketch starts after the three planes at 96000, and pixel 5 lies 5 × 4 = 20 bytes into
    // it, at 96020. Its bytes are red, green, blue and alpha, in that order.
    const std::size_t at = 3 * 160 * 200 + 5 * 4;
    EXPECT_EQ(std::vector<std::uint8_t>(with.bytes.begin() + at, with.bytes.begin() + at + 4),
              (std::vector<std::uint8_t>{1, 2, 3, 200}));
    // The sketch is still in the document here, so has_sketch tells whether this reply carries the
    // plane, not whether a sketch exists.
    const auto without = run("render", {{"sketch", false}});
    EXPECT_EQ(without.json["has_sketch"], false);
    EXPECT_EQ(without.bytes.size(), 3u * 160 * 200);
}

TEST_F(Render, AFormatThatCanNotConvertRepliesItsMessageAndNoPlanes) {
    // Needs an App of its own, because the pipeline is given at construction and the fixture's is
    // the default one.
    App failing{testing::failing_pipeline(core::Format::hiresfli, "no conversion today"),
                std::filesystem::temp_directory_path() / "kelvorin-render-test"};
    json::Value s = run_command_caught(failing, "state", json::Value::object(), {}).json["settings"];
    s["format"] = "hiresfli";
    // Choosing the format must succeed although it can't convert; the error belongs to render
    // alone.
    ASSERT_TRUE(run_command_caught(failing, "set_settings", {{"settings", s}}, {}).ok());
    const auto r = run_command_caught(failing, "render", json::Value::object(), {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(*r.failure, "no conversion today");
    EXPECT_TRUE(r.bytes.empty());
    // A failed render must leave the App able to answer further commands.
    EXPECT_TRUE(run_command_caught(failing, "state", json::Value::object(), {}).ok());
}

// koalafli with its sprite 0 colours fixed apart from the shared ones: the painted strip under
// sprite 0 shows each band's own colour.
struct PaintedStrip {
    static constexpr std::size_t width = 160;
    // Picture lines each of sprite 0's bands covers: -2 to 39, 40 to 81, ... 166 to 199.
    static constexpr std::array<std::size_t, 5> lines{40, 42, 42, 42, 34};

    // Gives the 36 entries of owns the colour 5 and keeps the two shared colours, 1 and 2,
    // different from it. A pixel of colour 5 can then be shown only by a band's own colour, not by
    // a shared one.
    static void settings(json::Value& s) {
        s["format"] = "koalafli";
        s["w"] = 160;
        s["fli"]["owns"] = json::Value(std::vector<int>(36, 5));
        s["fli"]["d025"] = 1;
        s["fli"]["d026"] = 2;
    }
    static std::vector<core::PixelEdit> edits() {
        std::vector<core::PixelEdit> out;
        for (std::uint32_t y = 0; y < 200; ++y)
            for (std::uint32_t x = 0; x < 12; ++x) out.push_back({static_cast<std::uint32_t>(y * width + x), 5});
        return out;
    }
};

TEST_F(Render, OwnsPaintedCountsThePaintedPixelsEachBandShows) {
    app.lock_document()->replace_source(
        core::Source{"noise.png", std::nullopt, std::make_shared<core::SourcePicture>(testing::noise(80, 50))}, "Open");
    set(PaintedStrip::settings);
    // Rendered before painting for two reasons: with a source loaded the counts must start at 0,
    // and its usage is compared with the painted picture's at the end.
    const auto plain = run("render");
    ASSERT_TRUE(plain.ok()) << *plain.failure;
    EXPECT_EQ(plain.json["report"]["ownsPainted"], json::Value(std::vector<int>(36, 0))) << "nothing painted";
    EXPECT_EQ(plain.json["report"]["kind"], "koala");
    const std::vector<core::PixelEdit> strip = PaintedStrip::edits();
    app.lock_document()->apply_pixel_edits("Paint", strip);
    const auto painted = run("render");
    ASSERT_TRUE(painted.ok()) << *painted.failure;
    const json::Value& owns = painted.json["report"]["ownsPainted"];
    ASSERT_EQ(owns.size(), 36u);
    // The first five entries are sprite 0's bands, and the rest must stay 0. A band counts its
    // lines times 12: 40 × 12 = 480, three times 42 × 12 = 504, then 34 × 12 = 408, together the
    // 2400 painted pixels.
    for (std::size_t j = 0; j < 36; ++j)
        EXPECT_EQ(owns[j], j < 5 ? PaintedStrip::lines[j] * 12 : 0) << j;
    // The viewer's use comes from the report without the counts.
    EXPECT_EQ(painted.json["usage"], plain.json["usage"]);
}

TEST_F(Render, OwnsPaintedWithoutASourceCountsEveryPixel) {
    // Sprite 0's bands in the blank picture's own colour: unpainted, every strip pixel counts.
    set(PaintedStrip::settings);
    const std::uint8_t blank = run("render").bytes.at(100 * PaintedStrip::width + 80);
    set([&](json::Value& s) {
        s["fli"]["owns"] = json::Value(std::vector<int>(36, blank));
        // The remainder keeps the shared colours within 0 to 15 and different from blank: for
        // blank = 15 they become 0 and 1.
        s["fli"]["d025"] = (blank + 1) % 16;
        s["fli"]["d026"] = (blank + 2) % 16;
    });
    const auto r = run("render");
    ASSERT_TRUE(r.ok()) << *r.failure;
    const json::Value& owns = r.json["report"]["ownsPainted"];
    ASSERT_EQ(owns.size(), 36u);
    for (std::size_t j = 0; j < 5; ++j) EXPECT_EQ(owns[j], PaintedStrip::lines[j] * 12) << j;
}

TEST_F(Render, SeeThroughFollowsTheSourcesAlpha) {
    auto picture = std::make_shared<core::SourcePicture>();
    picture->w = 2;
    picture->h = 2;
    // Three opaque black pixels and one with alpha 10. No decoder runs here, so has_alpha has to
    // be set by hand.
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

// Tracing fills the sketch and removes the source, yet the history may grow by a single entry for
// both. Were they two steps, undoing one would leave the document halfway.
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

namespace kelvorin::api {
namespace {

TEST_F(Render, TheUsageOfThePerLineColourViewer) {
    set([](json::Value& s) {
        s["format"] = "hires";
        s["w"] = 320;
    });
    EXPECT_EQ(run("render").json["usage"], json::Value({{"frame", nullptr}, {"sprites", nullptr}}))
        << "the plain viewer's picture reports no use";
    set([](json::Value& s) {
        json::Value border = json::Value::array();
        // One coloured line, number 40, among 199 null ones is enough to bring in the per-line
        // viewer and its usage.
        for (int y = 0; y < 200; ++y) border.push_back(y == 40 ? json::Value(2) : json::Value(nullptr));
        s["lines"]["border"] = border;
    });
    const auto r = run("render");
    ASSERT_TRUE(r.ok()) << *r.failure;
    EXPECT_EQ(r.json["usage"],
              json::Value({{"frame", core::lines_viewer_usage_once().to_json()}, {"sprites", nullptr}}));
    EXPECT_EQ(r.json["usage"]["frame"]["clock"], "1 MHz");
}

// Several documents rendering at once all wait for the one measure.
TEST(RenderUsage, ThreadsAskingFirstShareOneMeasure) {
    // Sized before the threads start and not resized after, so each thread can write its own
    // element without a lock.
    std::vector<json::Value> frames(4);
    {
        // The jthreads join when this block ends. The comparison has to stay outside it, or it
        // could read frames that are still being written.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < frames.size(); ++i)
            threads.emplace_back([&frames, i] {
                App app{default_pipeline(), std::filesystem::temp_directory_path() / "kelvorin-render-usage-test"};
                json::Value s = run_command_caught(app, "state", json::Value::object(), {}).json["settings"];
                s["format"] = "koala";
                s["lines"]["bg"] = json::Value::array({3, 4, 5});
                run_command_caught(app, "set_settings", {{"settings", s}}, {});
                frames[i] = run_command_caught(app, "render", json::Value::object(), {}).json["usage"]["frame"];
            });
    }
    for (const json::Value& frame : frames) EXPECT_EQ(frame, core::lines_viewer_usage_once().to_json());
}

TEST_F(Render, RacedFormatsCountTheirLines) {
    set([](json::Value& s) {
        s["format"] = "hires16";
        s["w"] = 320;
        s["h"] = 200;
    });
    auto r = run("render");
    ASSERT_TRUE(r.ok()) << *r.failure;
    // Compared with the 64 MHz figure without setting a clock first, so this also pins the clock
    // that hires16 is counted with here.
    EXPECT_EQ(r.json["usage"]["frame"], core::raced_viewer_usage(200, core::Clock::mhz64).to_json());
    set([](json::Value& s) {
        s["format"] = "chunky80";
        s["w"] = 80;
        s["h"] = 50;
    });
    r = run("render");
    ASSERT_TRUE(r.ok()) << *r.failure;
    ASSERT_EQ(r.json["h"], 50);
    const core::Clock clock = *core::Clock::from_name(run("state").json["settings"]["clock"].get<std::string>());
    // The picture has 50 rows, but the use is counted for 200 lines, four to a row. The clock is
    // taken from the settings, so the check holds whichever one is set.
    EXPECT_EQ(r.json["usage"]["frame"], core::raced_viewer_usage(200, clock).to_json());
}

// A converted photo of the full-screen 16-colour format carries its fit report; every other
// format's reply has none.
TEST_F(Render, TheFullScreenSixteenColourPictureSaysHowItPacks) {
    EXPECT_EQ(run("render").json["packed"], nullptr);
    // The waves stay inside a byte, so the casts don't overflow: red runs from 28 to 228, green
    // from 30 to 210, blue from 30 to 190.
    const auto photo = testing::picture_of(384, 240, [](std::uint32_t x, std::uint32_t y) {
        const double fx = x, fy = y;
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(128 + 100 * std::sin(fx / 41 + fy / 97)),
                                           static_cast<std::uint8_t>(120 + 90 * std::cos(fy / 33 - fx / 90)),
                                           static_cast<std::uint8_t>(110 + 80 * std::sin((fx + fy) / 57)), 255};
    });
    ASSERT_TRUE(run_command_caught(app, "open_file_bytes", json::Value::object(), testing::png_of(photo)).ok());
    set([](json::Value& s) {
        // No w or h is set with the format, yet the render below must come out at 384 × 240.
        s["format"] = "hires16full";
        s["dither"]["method"] = "floyd";
    });
    const auto r = run("render");
    ASSERT_TRUE(r.ok()) << *r.failure;
    ASSERT_EQ(r.json["w"], 384);
    ASSERT_EQ(r.json["h"], 240);
    const json::Value& packed = r.json["packed"];
    ASSERT_TRUE(packed.is_object()) << packed.dump();
    EXPECT_EQ(packed["fits"], true);
    EXPECT_EQ(packed["room"], 45808);
    EXPECT_FALSE(packed.contains("why"));
    // The report of the shown picture, the reply's first plane.
    const core::IndexImage shown(std::vector<std::uint8_t>(r.bytes.begin(), r.bytes.begin() + 384 * 240), 384, 240);
    // Computing the report again from the reply's own bytes ties it to the picture the user sees,
    // edits included, and not to the bare conversion.
    EXPECT_EQ(packed, core::compute_fit_report(shown, core::HIRES16FULL_LAYOUT).to_json());
    EXPECT_GT(packed["bytes"].get<std::size_t>(), 1000u);
}

// A picture object whose report is given: the formats that would put their viewer's use there
// (FLI, sprites, the SuperCPU) don't convert yet.
struct ReportingPicture : core::Picture {
    core::IndexImage pixels;
    json::Value report;

    // Hands out a pointer to this test type, so a cast to one of the program's own picture types
    // finds no match.
    std::any as_any() const override { return this; }
    const core::IndexImage& base() const override { return pixels; }
    core::OptionalColor background() const override { return std::nullopt; }
    core::PictureView show(const core::IndexImage& shown) const override { return {shown, {}, report}; }
    core::Result<std::vector<std::uint8_t>> data(const core::IndexImage&) const override { return {}; }
    core::Result<core::Program> program(const core::IndexImage&, core::OptionalColor) const override {
        return std::unexpected(core::EngineError::msg("no program"));
    }
};

// Builds by hand what a conversion would deliver, with empty edit and sketch layers of the same
// size, and returns only the usage part of the reply. The format and the height are parameters
// because the choice between computed and reported use depends on them.
json::Value usage_of_picture(core::Format format, std::size_t w, std::size_t h, json::Value report) {
    core::Settings settings;
    settings.format = format;
    auto picture = std::make_shared<ReportingPicture>();
    picture->pixels = core::IndexImage(w, h, 0);
    picture->report = std::move(report);
    core::Conversion conversion;
    conversion.settings = settings;
    conversion.pixels = picture->pixels;
    conversion.picture = picture;
    const core::EditLayer edits(w, h);
    const core::SketchLayer sketch(w, h);
    const RenderInputs in{settings, edits, sketch, std::nullopt, false, std::chrono::steady_clock::now()};
    json::Value reply;
    std::vector<std::uint8_t> bytes;
    build_render_parts(conversion, in, reply, bytes);
    return reply["usage"];
}

TEST(RenderUsage, OtherPicturesGiveTheirReportsUse) {
    const json::Value frame_use = core::scpu_viewer_usage().to_json();
    const json::Value sprite_use = {{"hardware", 7}, {"placed", 2}, {"roles", json::Value::array()},
                                    {"bands", json::Value::array()}, {"most", 1}};
    EXPECT_EQ(usage_of_picture(core::Format::koalascpu, 160, 200, {{"frame_use", frame_use}}),
              json::Value({{"frame", frame_use}, {"sprites", nullptr}}));
    // The plain number 1 is no real usage object; it shows that the report's value is passed on as
    // it stands. A key the report lacks becomes null, as the ecm case shows.
    EXPECT_EQ(usage_of_picture(core::Format::koalafli, 148, 200, {{"frame_use", 1}, {"sprite_use", sprite_use}}),
              json::Value({{"frame", 1}, {"sprites", sprite_use}}));
    EXPECT_EQ(usage_of_picture(core::Format::ecm, 320, 200, json::Value::object()),
              json::Value({{"frame", nullptr}, {"sprites", nullptr}}));
    // A raced picture past 200 lines has no computed use: its report's, or null.
    EXPECT_EQ(usage_of_picture(core::Format::hires16, 320, 201, {{"frame_use", frame_use}})["frame"], frame_use);
    EXPECT_EQ(usage_of_picture(core::Format::hires16, 320, 201, json::Value::object())["frame"], nullptr);
}

}  // namespace
}  // namespace kelvorin::api

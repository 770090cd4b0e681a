#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/commands/fli_sprites.hpp"
#include "api/commands/paint.hpp"

#include "core/convert/conversion.hpp"
#include "core/flispr/painting.hpp"
#include "core/json/reader.hpp"
#include "core/parallel.hpp"
#include "core/project/project.hpp"
#include "tests/api/commands/paint_records.hpp"
#include "tests/api/test_pictures.hpp"
#include "tests/core/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvorin::api {
namespace {

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

using testing::put_paint_record;

// Three colours in one cell of band 6 (x 48-55, lines 50-51), which no cell shows alone.
std::vector<std::uint8_t> three_color_stroke() {
    std::vector<std::uint8_t> body;
    for (std::size_t y = 50; y < 52; ++y)
        for (std::size_t x = 48; x < 56; ++x) put_paint_record(body, y * 320 + x, x < 52 ? 5 : x < 54 ? 6 : 7);
    return body;
}

struct FliForCommand : ::testing::Test {
    core::testing::TempFolder folder;
    App app{default_pipeline(), folder.path()};

    void SetUp() override { ASSERT_TRUE(run("new", R"({"format":"hiresfli"})").ok()); }
    CommandReply run(std::string_view name, std::string_view args = "{}", std::vector<std::uint8_t> body = {}) {
        return run_command_caught(app, name, parse(args), body);
    }
    // The document as saved, and its history.
    std::pair<std::string, std::size_t> document() {
        auto doc = app.lock_document();
        return {core::project_text(*doc, folder / "p.kelvorin").value(), doc->undo.size()};
    }
    std::string fli_for(std::string_view args, std::vector<std::uint8_t> body) {
        const CommandReply reply = run("fli_for", args, std::move(body));
        return reply.ok() ? reply.json.dump() : "error: " + *reply.failure;
    }
};

TEST_F(FliForCommand, RefusesBadArgumentsAndBodiesAndChangesNothing) {
    const auto before = document();
    const std::pair<std::string, std::vector<std::uint8_t>> refused[] = {
        {R"({"n":2})", std::vector<std::uint8_t>(9)},
        {R"({"n":18446744073709551615})", {}},
        {R"({"n":0})", {1}},
        {R"({"n":1,"size":[160,200]})", std::vector<std::uint8_t>(5)},
        {R"({})", {}},
        {R"({"n":0,"refined":3})", {}},
    };
    std::vector<std::string> messages;
    for (const auto& [args, body] : refused) messages.push_back(fli_for(args, body));
    EXPECT_EQ(messages[0], "error: fli_for: 2 records, 9 bytes");
    EXPECT_EQ(messages[1], "error: fli_for: 18446744073709551615 records, 0 bytes");
    EXPECT_EQ(messages[2], "error: the mask is 1 pixels, the picture 64000");
    EXPECT_EQ(messages[3],
              "error: The picture changed size before this stroke landed, so it wasn't painted. Draw it again.");
    EXPECT_TRUE(messages[4].starts_with("error: n: ")) << messages[4];
    EXPECT_TRUE(messages[5].starts_with("error: refined: ")) << messages[5];
    EXPECT_EQ(document(), before);

    ASSERT_TRUE(run("new", R"({"format":"koala"})").ok());
    EXPECT_EQ(fli_for(R"({"n":0})", {}), "error: not a Hires FLI + sprites or Multicolor FLI + sprites picture");
}

TEST_F(FliForCommand, EmptyAndOutsideStrokesFitAsTheyAre) {
    const auto before = document();
    const std::string fits = R"({"blocked":[],"fits":true,"kept":[],"owns":[]})";
    EXPECT_EQ(fli_for(R"({"n":0})", {}), fits);
    EXPECT_EQ(fli_for(R"({"n":0,"size":[320,200],"refined":false})", {}), fits);
    std::vector<std::uint8_t> outside;
    put_paint_record(outside, 64'000, 5);
    put_paint_record(outside, 0xFFFF'FFFF, 7);
    EXPECT_EQ(fli_for(R"({"n":2})", outside), fits);
    // An unpaint asks for the conversion's own colour, which shows.
    std::vector<std::uint8_t> unpaint;
    for (std::size_t x = 40; x < 56; ++x) put_paint_record(unpaint, 50 * 320 + x, 255);
    EXPECT_EQ(fli_for(R"({"n":16})", unpaint), fits);
    // A selection mask of the picture's length follows the records.
    std::vector<std::uint8_t> masked = unpaint;
    masked.resize(masked.size() + 64'000, 1);
    EXPECT_EQ(fli_for(R"({"n":16})", masked), fits);
    EXPECT_EQ(document(), before);
}

TEST_F(FliForCommand, SuggestsSpriteColorsForAStrokeThatClashes) {
    const auto before = document();
    const CommandReply reply = run("fli_for", R"({"n":16,"size":[320,200]})", three_color_stroke());
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_FALSE(reply.json["fits"].get<bool>());
    ASSERT_FALSE(reply.json["owns"].empty()) << reply.json.dump();
    EXPECT_EQ(reply.json["owns"][0][0], 6);
    std::vector<std::string> keys;
    for (const auto& [key, value] : reply.json.items()) keys.push_back(key);
    EXPECT_TRUE(std::ranges::is_sorted(keys));
    EXPECT_EQ(document(), before);

    // With the band's colour set as suggested, every touched cell shows as painted.
    {
        auto doc = app.lock_document();
        core::Settings s = doc->settings;
        s.fli.set_slot_colour(6, reply.json["owns"][0][1].get<std::uint8_t>());
        doc->set_settings(s, "Settings", false);
    }
    EXPECT_EQ(fli_for(R"({"n":16})", three_color_stroke()), R"({"blocked":[],"fits":true,"kept":[],"owns":[]})");
    // Now the user set it: three other colours can't have the band, but $D026, which no pixel
    // shows, can take the colour of the pixels that clash.
    std::vector<std::uint8_t> other = three_color_stroke();
    for (std::size_t r = 0; r < 16; ++r) other[5 * r + 4] = static_cast<std::uint8_t>(other[5 * r + 4] + 4);
    EXPECT_EQ(fli_for(R"({"n":16})", other), R"({"blocked":[],"d026":11,"fits":false,"kept":[],"owns":[]})");
    {
        auto doc = app.lock_document();
        core::Settings s = doc->settings;
        s.fli.set_slot_colour(core::Fli::d026_slot, 11);
        doc->set_settings(s, "Settings", false);
    }
    EXPECT_EQ(fli_for(R"({"n":16})", other), R"({"blocked":[],"fits":true,"kept":[],"owns":[]})");
}

TEST_F(FliForCommand, RefinedFalseDropsARefinedConversionFirst) {
    app.lock_document()->replace_source(
        core::Source{"noise.png", std::nullopt, std::make_shared<core::SourcePicture>(testing::noise(80, 50))}, "Open");
    const auto quality = [&] {
        auto doc = app.lock_document();
        return doc->conversion_cache ? std::optional(doc->conversion_cache->settings.quality) : std::nullopt;
    };
    ASSERT_TRUE(app.lock_document()->refine().value_or(false));
    ASSERT_EQ(quality(), core::Quality::best);
    // Refined by hand, without edits: only a stroke makes it count as refined.
    EXPECT_FALSE(core::counts_as_refined(*app.lock_document(), false));
    EXPECT_TRUE(core::counts_as_refined(*app.lock_document(), true));
    ASSERT_TRUE(run("fli_for", R"({"n":0,"refined":true})").ok());
    EXPECT_EQ(quality(), core::Quality::best);
    ASSERT_TRUE(run("fli_for", R"({"n":0})").ok());
    EXPECT_EQ(quality(), core::Quality::best);
    ASSERT_TRUE(run("fli_for", R"({"n":0,"refined":false})").ok());
    EXPECT_EQ(quality(), core::Quality::fast);
    EXPECT_FALSE(core::counts_as_refined(*app.lock_document(), true));
}

TEST_F(FliForCommand, CountsTheCellsThatCantShow) {
    const auto unshown = [&] { return core::count_unshown_cells(*app.lock_document()).value(); };
    EXPECT_EQ(unshown(), 0u);
    std::vector<std::uint8_t> body;
    for (std::size_t x = 312; x < 320; ++x) put_paint_record(body, 100 * 320 + x, static_cast<std::uint8_t>(x - 310));
    ASSERT_TRUE(run("paint", R"({"label":"Pen"})", body).ok());
    EXPECT_EQ(unshown(), 1u);
}

TEST(FliForBody, TwelveBytesAreTwoRecords) {
    EXPECT_EQ(decode_paint_body(std::vector<std::uint8_t>(12)).size(), 2u);
}

TEST_F(FliForCommand, OneWorkerAndEightGiveTheSameReply) {
    std::vector<std::uint8_t> body;
    for (std::size_t x = 24; x < 312; ++x)
        for (std::size_t y = 42; y < 44; ++y) put_paint_record(body, y * 320 + x, static_cast<std::uint8_t>(x / 4 % 16));
    const std::string args = fmt::format(R"({{"n":{}}})", body.size() / 5);
    const auto reply = [&](std::size_t workers) {
        const core::ThreadCap cap(workers);
        return fli_for(args, body);
    };
    const std::string one = reply(1);
    EXPECT_FALSE(one.starts_with("error")) << one;
    EXPECT_EQ(reply(8), one);
}

}  // namespace
}  // namespace kelvorin::api

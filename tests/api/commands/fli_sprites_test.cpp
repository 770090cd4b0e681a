/*
 * Tests three commands of the sprite-assisted FLI formats through an App: fli_for asks whether a
 * stroke can show and which sprite colours would help, fli_colors sets such colours, with or
 * without a stroke, and fli_fit searches for colours that suit the whole painting. The fixtures
 * build on each other: the first opens a hiresfli document and sends JSON arguments with a binary
 * body, the next adds colour replies and a black source, the last an injected clock and search.
 * Tests that expect no change compare the saved text or the length of the undo history before and
 * after.
 */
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

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace kelvorin::api {
namespace {

// The result is unwrapped unchecked, so the JSON written in a test has to be well formed.
json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

using testing::put_paint_record;

// Three colours in one cell of band 6 (x 48-55, lines 50-51), which no cell shows alone.
std::vector<std::uint8_t> three_color_stroke() {
    // Gives 2 lines x 8 pixels = 16 records, hence the "n":16 sent with it. In each line colour 5
    // takes x 48-51, 6 takes x 52-53 and 7 takes x 54-55.
    std::vector<std::uint8_t> body;
    for (std::size_t y = 50; y < 52; ++y)
        for (std::size_t x = 48; x < 56; ++x) put_paint_record(body, y * 320 + x, x < 52 ? 5 : x < 54 ? 6 : 7);
    return body;
}

// Fixture whose document starts as an empty hiresfli picture, so a test that wants another format
// or a fresh history runs "new" again.
struct FliForCommand : ::testing::Test {
    core::testing::TempFolder folder;
    // Has to stay below folder: members are initialised in the order they are declared, and this
    // one reads the folder's path. It is also destroyed first, while the folder still exists.
    App app{default_pipeline(), folder.path()};

    void SetUp() override { ASSERT_TRUE(run("new", R"({"format":"hiresfli"})").ok()); }
    // The body is taken by value, so a test can send the same stroke several times.
    CommandReply run(std::string_view name, std::string_view args = "{}", std::vector<std::uint8_t> body = {}) {
        return run_command_caught(app, name, parse(args), body);
    }
    // The document as saved, and its history.
    std::pair<std::string, std::size_t> document() {
        // Both halves are read under one hold of the document, so they describe the same state.
        // The undo count catches a command that adds a history step but leaves the saved text as
        // it was.
        auto doc = app.lock_document();
        return {core::project_text(*doc, folder / "p.kelvorin").value(), doc->undo.size()};
    }
    // Success and failure both become one string, which lets a test compare a whole reply at once,
    // its key order included.
    std::string fli_for(std::string_view args, std::vector<std::uint8_t> body) {
        const CommandReply reply = run("fli_for", args, std::move(body));
        return reply.ok() ? reply.json.dump() : "error: " + *reply.failure;
    }
};

// Each row breaks one rule: a body too short for two records, a count whose size in bytes exceeds
// 64 bits, a single byte left over after zero records and so read as a mask, a size that isn't the
// picture's, a missing n, and a refined that isn't a boolean.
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
    // For the two argument errors just the name of the argument is pinned down, not the wording
    // that follows it.
    EXPECT_TRUE(messages[4].starts_with("error: n: ")) << messages[4];
    EXPECT_TRUE(messages[5].starts_with("error: refined: ")) << messages[5];
    EXPECT_EQ(document(), before);

    // This comes after the comparison with before, because a new document replaces the one that
    // was recorded.
    ASSERT_TRUE(run("new", R"({"format":"koala"})").ok());
    EXPECT_EQ(fli_for(R"({"n":0})", {}), "error: not a Hires FLI + sprites or Multicolor FLI + sprites picture");
}

TEST_F(FliForCommand, EmptyAndOutsideStrokesFitAsTheyAre) {
    const auto before = document();
    // The reply when nothing stands in the way: all three lists are empty and there is no d026
    // key, which appears only when that colour is suggested.
    const std::string fits = R"({"blocked":[],"fits":true,"kept":[],"owns":[]})";
    EXPECT_EQ(fli_for(R"({"n":0})", {}), fits);
    EXPECT_EQ(fli_for(R"({"n":0,"size":[320,200],"refined":false})", {}), fits);
    std::vector<std::uint8_t> outside;
    // 64,000 is the first index past a 320 x 200 picture, whose last pixel is 63,999. The next
    // record holds the largest 32-bit index. Neither is an error; such records just don't count.
    put_paint_record(outside, 64'000, 5);
    put_paint_record(outside, 0xFFFF'FFFF, 7);
    EXPECT_EQ(fli_for(R"({"n":2})", outside), fits);
    // An unpaint asks for the conversion's own colour, which shows.
    std::vector<std::uint8_t> unpaint;
    for (std::size_t x = 40; x < 56; ++x) put_paint_record(unpaint, 50 * 320 + x, 255);
    EXPECT_EQ(fli_for(R"({"n":16})", unpaint), fits);
    // A selection mask of the picture's length follows the records.
    std::vector<std::uint8_t> masked = unpaint;
    // The records take 16 x 5 = 80 bytes and the mask one byte for each pixel, so the body grows
    // to 64,080 bytes. n tells where the mask starts. Filled with 1, it selects the whole picture
    // and must not alter the answer.
    masked.resize(masked.size() + 64'000, 1);
    EXPECT_EQ(fli_for(R"({"n":16})", masked), fits);
    EXPECT_EQ(document(), before);
}

TEST_F(FliForCommand, SuggestsSpriteColorsForAStrokeThatClashes) {
    const auto before = document();
    const CommandReply reply = run("fli_for", R"({"n":16,"size":[320,200]})", three_color_stroke());
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    // The stroke doesn't fit yet. Each entry of owns is a pair of band and suggested colour, and
    // the first has to name band 6, where the stroke lies.
    EXPECT_FALSE(reply.json["fits"].get<bool>());
    ASSERT_FALSE(reply.json["owns"].empty()) << reply.json.dump();
    EXPECT_EQ(reply.json["owns"][0][0], 6);
    std::vector<std::string> keys;
    for (const auto& [key, value] : reply.json.items()) keys.push_back(key);
    // Other tests compare replies as text, which works because the keys come in sorted order.
    EXPECT_TRUE(std::ranges::is_sorted(keys));
    EXPECT_EQ(document(), before);

    // With the band's colour set as suggested, every touched cell shows as painted.
    {
        // The braces end this hold on the document before the next command needs it.
        auto doc = app.lock_document();
        core::Settings s = doc->settings;
        s.fli.set_slot_colour(6, reply.json["owns"][0][1].get<std::uint8_t>());
        doc->set_settings(s, "Settings", false);
    }
    EXPECT_EQ(fli_for(R"({"n":16})", three_color_stroke()), R"({"blocked":[],"fits":true,"kept":[],"owns":[]})");
    // Now the user set it: three other colours can't have the band, but $D026, which no pixel
    // shows, can take the colour of the pixels that clash.
    std::vector<std::uint8_t> other = three_color_stroke();
    // A record is five bytes with the colour in the last, so 5 * r + 4 is the colour of record r.
    // Adding 4 turns 5, 6 and 7 into 9, 10 and 11.
    for (std::size_t r = 0; r < 16; ++r) other[5 * r + 4] = static_cast<std::uint8_t>(other[5 * r + 4] + 4);
    // owns is empty because set_slot_colour made band 6 the user's. The suggestion moves to d026
    // instead: 11, which is the 7 + 4 of x 54-55.
    EXPECT_EQ(fli_for(R"({"n":16})", other), R"({"blocked":[],"d026":11,"fits":false,"kept":[],"owns":[]})");
    {
        auto doc = app.lock_document();
        core::Settings s = doc->settings;
        // Taking up the suggestion must be enough: the same stroke then fits, although band 6
        // keeps the colour meant for the first stroke.
        s.fli.set_slot_colour(core::Fli::d026_slot, 11);
        doc->set_settings(s, "Settings", false);
    }
    EXPECT_EQ(fli_for(R"({"n":16})", other), R"({"blocked":[],"fits":true,"kept":[],"owns":[]})");
}

// Follows the quality of the cached conversion to see which values of the refined argument throw a
// refined result away.
TEST_F(FliForCommand, RefinedFalseDropsARefinedConversionFirst) {
    app.lock_document()->replace_source(
        core::Source{"noise.png", std::nullopt, std::make_shared<core::SourcePicture>(testing::noise(80, 50))}, "Open");
    const auto quality = [&] {
        // Takes the document anew at each call and lets go on return, so it can be used between
        // commands. An empty result means that no conversion is cached.
        auto doc = app.lock_document();
        return doc->conversion_cache ? std::optional(doc->conversion_cache->settings.quality) : std::nullopt;
    };
    // value_or(false) makes both a failed refinement and one that reports false stop the test,
    // since the later checks need a cached result of best quality.
    ASSERT_TRUE(app.lock_document()->refine().value_or(false));
    ASSERT_EQ(quality(), core::Quality::best);
    // Refined by hand, without edits: only a stroke makes it count as refined.
    EXPECT_FALSE(core::counts_as_refined(*app.lock_document(), false));
    EXPECT_TRUE(core::counts_as_refined(*app.lock_document(), true));
    // Sending true or leaving the argument out keeps the refined conversion; an explicit false
    // replaces it with a fast one. That one no longer counts as refined, not even for a stroke.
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
    // One line of eight pixels in eight colours, x - 310 giving 2 at x 312 up to 9 at x 319. No
    // sprite reaches these columns, so the cell can't show them and the count rises from 0 to 1.
    for (std::size_t x = 312; x < 320; ++x) put_paint_record(body, 100 * 320 + x, static_cast<std::uint8_t>(x - 310));
    ASSERT_TRUE(run("paint", R"({"label":"Pen"})", body).ok());
    EXPECT_EQ(unshown(), 1u);
}

TEST(FliForBody, TwelveBytesAreTwoRecords) {
    // 12 / 5 = 2 with two bytes over: the decoder drops an incomplete record at the end. fli_for
    // is stricter, because there the length has to agree with n.
    EXPECT_EQ(decode_paint_body(std::vector<std::uint8_t>(12)).size(), 2u);
}

TEST_F(FliForCommand, OneWorkerAndEightGiveTheSameReply) {
    std::vector<std::uint8_t> body;
    // Covers every column that sprites 1 to 6 reach, two lines high: 288 x 2 = 576 records. The
    // colour changes every four pixels, from 6 at x 24, so the work is spread over many cells and
    // bands.
    for (std::size_t x = 24; x < 312; ++x)
        for (std::size_t y = 42; y < 44; ++y) put_paint_record(body, y * 320 + x, static_cast<std::uint8_t>(x / 4 % 16));
    // Doubled braces are how fmt writes a literal one; the result is {"n":576}.
    const std::string args = fmt::format(R"({{"n":{}}})", body.size() / 5);
    const auto reply = [&](std::size_t workers) {
        // The cap lasts as long as this object, so it has to be a named local that outlives the
        // command.
        const core::ThreadCap cap(workers);
        return fli_for(args, body);
    };
    const std::string one = reply(1);
    // Two equal error replies would satisfy the comparison below, so the first is checked to be a
    // real answer.
    EXPECT_FALSE(one.starts_with("error")) << one;
    EXPECT_EQ(reply(8), one);
}

// Three colours in one cell of band 6 (x 48-55 or, multicolour, 24-27, lines 50-51), which no
// cell shows alone, or other colours in another of its cells.
std::vector<std::uint8_t> band6_stroke(std::size_t width, std::size_t x0, std::uint8_t first) {
    std::vector<std::uint8_t> body;
    // A cell is 8 pixels wide in a 320-pixel picture and 4 in a 160-pixel one. Half of it gets
    // first, the next quarter first + 1 and the last first + 2: from x0 = 48 and first = 9, x
    // 48-51 are 9, x 52-53 are 10 and x 54-55 are 11.
    const std::size_t w = width == 320 ? 8 : 4;
    for (std::size_t y = 50; y < 52; ++y)
        for (std::size_t x = 0; x < w; ++x)
            put_paint_record(body, y * width + x0 + x, static_cast<std::uint8_t>(first + (x < w / 2 ? 0 : x < 3 * w / 4 ? 1 : 2)));
    return body;
}

// Adds fli_colors to the fixture. Its helpers take the document briefly and return copies, so they
// can be mixed with commands.
struct FliColorsCommand : FliForCommand {
    // The reply, or "error: " and the failure.
    json::Value colors(std::string_view args, std::vector<std::uint8_t> body = {}) {
        const CommandReply reply = run("fli_colors", args, std::move(body));
        if (!reply.ok()) return json::Value("error: " + *reply.failure);
        return reply.json;
    }
    core::Fli fli() { return app.lock_document()->settings.fli; }
    // A black picture: the conversion shows no sprite, so only what is painted needs their colours.
    void open_black() {
        const auto black = testing::picture_of(80, 50, [](std::uint32_t, std::uint32_t) {
            return std::array<std::uint8_t, 4>{0, 0, 0, 255};
        });
        // Opening the source is a history step of its own: in the tests that call this, the next
        // change is step 2, not 1.
        app.lock_document()->replace_source(core::Source{"black.png", std::nullopt, std::make_shared<core::SourcePicture>(black)},
                                            "Open");
    }
    // What fli_for suggests for band 6 under the stroke.
    std::uint8_t suggested_band6(const std::vector<std::uint8_t>& stroke) {
        const CommandReply reply = run("fli_for", fmt::format(R"({{"n":{}}})", stroke.size() / 5), stroke);
        // This is EXPECT and not ASSERT because gtest's ASSERT macros need a function that returns
        // void. For the same reason the return below checks again and falls back to 0, rather than
        // index an empty list.
        EXPECT_TRUE(reply.ok() && !reply.json["owns"].empty() && reply.json["owns"][0][0] == 6) << reply.json.dump();
        return reply.ok() && !reply.json["owns"].empty() ? reply.json["owns"][0][1].get<std::uint8_t>() : 0;
    }
};

TEST_F(FliColorsCommand, RefusesBadArgumentsAndChangesNothing) {
    const auto before = document();
    // Bands run from 0 to 35, so 36 is the first one refused. Colours have to be whole numbers:
    // 1.0 is turned down, not rounded. The last row has valid colours and fails just on its size.
    const std::pair<std::string_view, std::string_view> refused[] = {
        {R"({"d025":16})", "d025: a color 0-15 or null, not 16"},
        {R"({"d025":-1})", "d025: a color 0-15 or null, not -1"},
        {R"({"d026":1.0})", "d026: a color 0-15 or null, not 1.0"},
        {R"({"d026":"a"})", R"(d026: a color 0-15 or null, not "a")"},
        {R"({"owns":[[40,1]]})", "owns: no band 40 (0-35)"},
        {R"({"owns":[[36,1]]})", "owns: no band 36 (0-35)"},
        {R"({"owns":[[35,16]]})", "owns: a color 0-15 or null, not 16"},
        {R"({"owns":[[-1,1]]})", "owns: invalid value: integer `-1`, expected usize"},
        {R"({"owns":3})", "owns: invalid type: integer `3`, expected a sequence"},
        {R"({"owns":[[1]]})", "owns: invalid length 1, expected an array of length 2"},
        {R"({"owns":[[1,2],[3,4,5]]})", "owns: invalid length 3, expected fewer elements in array"},
        {R"({"pick":3})", "pick: invalid type: integer `3`, expected a boolean"},
        {R"({"label":1})", "label: invalid type: integer `1`, expected a string"},
        {R"({"owns":[[1,2]],"size":[160,200]})",
         "The picture changed size before this stroke landed, so it wasn't painted. Draw it again."},
    };
    for (const auto& [args, message] : refused) EXPECT_EQ(colors(args), json::Value(fmt::format("error: {}", message))) << args;
    EXPECT_EQ(document(), before);

    ASSERT_TRUE(run("new", R"({"format":"koala"})").ok());
    EXPECT_EQ(colors(R"({"owns":[[1,2]]})"), json::Value("error: not a Hires FLI + sprites or Multicolor FLI + sprites picture"));
}

TEST_F(FliColorsCommand, SetsKeepsAndClearsColorsOnBothFormats) {
    for (const std::string_view format : {"hiresfli", "koalafli"}) {
        SCOPED_TRACE(format);
        ASSERT_TRUE(run("new", fmt::format(R"({{"format":"{}"}})", format)).ok());
        // Band 3 is named twice and the later pair wins, so 7 is stored and the message doesn't
        // mention 5. It names the shared colour first, although d025 came second in the arguments.
        json::Value r = colors(R"({"owns":[[3,5],[3,7]],"d025":4})");
        const std::string set = "Sprite color 1 is now 4 purple (was 0 black) and the own color of sprite 0's band on "
                                "lines 124\u2013165 is now 7 yellow (was 0 black).";
        EXPECT_EQ(r["colors"], set);
        EXPECT_EQ(r["note"], set);
        EXPECT_EQ(r["step"], 1);
        // $D026 is still black here, so sprite 0 can go on showing the black pixels of the band
        // and none has to move.
        EXPECT_EQ(r["moved"], json::Value::array());
        EXPECT_EQ(fli().fixed_colour(3), 7);
        EXPECT_EQ(fli().d025, 4);

        // Leaving d025 out keeps it; a band set to the colour it shows is no item.
        r = colors(R"({"owns":[[35,15],[0,0]]})");
        EXPECT_EQ(r["colors"], "The own color of sprite 6's band on lines 198\u2013199 is now 15 light gray (was 0 black).");
        EXPECT_EQ(fli().d025, 4);
        EXPECT_EQ(fli().fixed_colour(35), 15);
        EXPECT_EQ(fli().fixed_colour(0), 0);

        // Null and a missing key differ: null hands the colour back to the converter, while the
        // call before, which left d025 out, kept 4.
        r = colors(R"({"d025":null})");
        EXPECT_EQ(r["colors"], "Sprite color 1 is Automatic again (0 black, was 4 purple).");
        EXPECT_EQ(fli().d025, std::nullopt);
        EXPECT_EQ(r["step"], 3);

        ASSERT_EQ(colors(R"({"d026":3})")["step"], 4);
        const auto before = document();
        // Repeating a value is a success that changes nothing: step is null, the text is empty,
        // and no undo step is added.
        r = colors(R"({"d026":3})");
        EXPECT_EQ(r["step"], nullptr);
        EXPECT_EQ(r["colors"], "");
        EXPECT_FALSE(r.contains("note"));
        EXPECT_EQ(document(), before);
    }
}

TEST_F(FliColorsCommand, PickKeepsTheColorsTheUserSet) {
    ASSERT_TRUE(colors(R"({"owns":[[2,5]]})").contains("step"));
    // With pick the command speaks for a tool, not for the user. Band 2, set by hand to 5, keeps
    // it and is left out of the message, while band 4 takes 9.
    const json::Value r = colors(R"({"owns":[[2,9],[4,9]],"pick":true})");
    EXPECT_EQ(r["colors"], "The own color of sprite 0's band on lines 166\u2013199 is now 9 brown (was 0 black).");
    EXPECT_EQ(core::slot_choice(fli(), 2), core::SlotChoice::user_set);
    EXPECT_EQ(fli().fixed_colour(2), 5);
    // A picked colour is stored apart from one the user set, so that later picks and fits can tell
    // which they may replace.
    EXPECT_EQ(core::slot_choice(fli(), 4), core::SlotChoice::picked);
    EXPECT_EQ(fli().picked[4], 9);
}

TEST_F(FliColorsCommand, QuietSendsNoNote) {
    open_black();
    const auto stroke = band6_stroke(320, 48, 9);
    ASSERT_TRUE(run("paint", R"({"label":"Pen"})", stroke).ok());
    const std::uint8_t c = suggested_band6(stroke);
    const std::string args = fmt::format(R"({{"owns":[[6,{}]]}})", c);
    const std::string set = fmt::format("The own color of sprite 1's band on lines 42\u201383 is now {} (was 0 black).",
                                        core::color_text(c));
    // quiet drops the note but still reports the change in colors. After the undo the same change
    // without quiet gives the note, which adds how many cells show to that same text.
    json::Value r = colors(fmt::format(R"({{"owns":[[6,{}]],"quiet":true}})", c));
    EXPECT_EQ(r["colors"], set);
    EXPECT_FALSE(r.contains("note"));
    ASSERT_TRUE(run("undo").ok());
    r = colors(args);
    EXPECT_EQ(r["note"], set + " Every cell shows as painted now (1 before).");
}

TEST_F(FliColorsCommand, StrictRefusesAPickThatStopsPaintingElsewhereFromShowing) {
    open_black();
    const auto first = band6_stroke(320, 48, 9);
    const std::uint8_t c = suggested_band6(first);
    // The body's stroke is painted and the band coloured in one step: opening the source was step
    // 1, this is step 2. The later checks rely on the first stroke being in the picture.
    json::Value r = colors(fmt::format(R"({{"owns":[[6,{}]],"pick":true}})", c), first);
    ASSERT_FALSE(r.contains("refused")) << r.dump();
    ASSERT_EQ(r["step"], 2);

    // A second stroke in another cell of band 6, whose colour would take the band's from the first.
    const auto second = band6_stroke(320, 64, 13);
    const auto before = document();
    // With follow off, pixels painted in the band's colour keep it and would stop showing: x 54-55
    // on two lines, the 4 in the message. Strict is on by default for a pick, so the whole command
    // is refused and the second stroke isn't painted either.
    r = colors(R"({"owns":[[6,13]],"pick":true,"follow":false})", second);
    EXPECT_EQ(r["refused"], fmt::format("The own color of sprite 1's band on lines 42\u201383 stays {}: the new color would "
                                        "stop 4 pixels you painted outside the stroke from showing as painted.",
                                        core::color_text(c)));
    EXPECT_EQ(r["colors"], "");
    EXPECT_EQ(r["step"], nullptr);
    EXPECT_FALSE(r.contains("moved"));
    EXPECT_FALSE(r.contains("note"));
    EXPECT_EQ(document(), before);

    // Unasked, no test; asked off, none either.
    r = colors(R"({"owns":[[6,13]],"follow":false})", second);
    EXPECT_FALSE(r.contains("refused")) << r.dump();
    ASSERT_TRUE(run("undo").ok());
    r = colors(R"({"owns":[[6,13]],"pick":true,"follow":false,"strict":false})", second);
    EXPECT_FALSE(r.contains("refused")) << r.dump();
    // Step numbers aren't reused after an undo: the call before was step 3 and was undone, yet
    // this one is step 4.
    EXPECT_EQ(r["step"], 4);
    ASSERT_TRUE(run("undo").ok());

    // Following, the first stroke's pixels take the new colour, so nothing is spoiled.
    r = colors(R"({"owns":[[6,13]],"pick":true})", second);
    EXPECT_FALSE(r.contains("refused")) << r.dump();
    EXPECT_EQ(r["colors"], fmt::format("The own color of sprite 1's band on lines 42\u201383 is now 13 light green (was {}). "
                                       "4 pixels painted in the old color took the new one.",
                                       core::color_text(c)));
    // moved lists picture indices in ascending order. These are the four pixels that the first
    // stroke gave the band's old colour; the second stroke isn't among them.
    EXPECT_EQ(r["moved"], json::Value::array({50 * 320 + 54, 50 * 320 + 55, 51 * 320 + 54, 51 * 320 + 55}));
    auto doc = app.lock_document();
    EXPECT_EQ(doc->edits.data[50 * 320 + 54], 13);
}

// A document without a source: every pixel counts as painted.
TEST_F(FliColorsCommand, WithoutASourceUnpaintedPixelsKeepTheirColorAndEveryPixelCounts) {
    // Both shared colours become purple, so that band 0's own colour is the one black left to
    // sprite 0.
    ASSERT_EQ(colors(R"({"d025":4,"d026":4})")["step"], 1);
    // Band 0 in purple too leaves sprite 0 nothing to show the black of lines 0-39 with.
    std::vector<std::uint8_t> far;
    // A single black pixel at x 200, y 150, far from band 0, so that all 24 x 40 = 960 pixels of
    // the band lie outside the stroke.
    put_paint_record(far, 150 * 320 + 200, 0);
    const auto before = document();
    json::Value r = colors(R"({"owns":[[0,4]],"pick":true,"follow":false})", far);
    // The message says "pixels outside the stroke", without "you painted", since these were never
    // painted and count just because there is no source.
    EXPECT_EQ(r["refused"], "The own color of sprite 0's band on lines 0\u201339 stays 0 black: the new color would stop "
                            "960 pixels outside the stroke from showing as painted.");
    EXPECT_EQ(document(), before);

    // Copies taken before the change, to show that a single undo brings back both the settings and
    // the 960 pixels written along with them.
    const core::Settings settings = app.lock_document()->settings;
    const core::EditLayer edits = app.lock_document()->edits;
    r = colors(R"({"owns":[[0,4]]})");
    EXPECT_EQ(r["colors"], "The own color of sprite 0's band on lines 0\u201339 is now 4 purple (was 0 black). 960 pixels in "
                           "the old color took the new one. 960 unpainted pixels became painted pixels, to keep their "
                           "color or take the new one.");
    ASSERT_EQ(r["moved"].size(), 960u);
    EXPECT_EQ(r["moved"][0], 0);
    EXPECT_EQ(r["moved"][959], 39 * 320 + 23);
    {
        auto doc = app.lock_document();
        EXPECT_EQ(doc->edits.data[0], 4);
        EXPECT_EQ(doc->edits.data[39 * 320 + 23], 4);
        // The first pixel below the band and the first one to its right stay unset, so the new
        // paint stops exactly at the band's edges.
        EXPECT_EQ(doc->edits.data[40 * 320], core::EDIT_UNSET);
        EXPECT_EQ(doc->edits.data[24], core::EDIT_UNSET);
    }
    ASSERT_TRUE(run("undo").ok());
    auto doc = app.lock_document();
    EXPECT_EQ(doc->settings, settings);
    EXPECT_EQ(doc->edits.data, edits.data);
}

TEST_F(FliColorsCommand, OneWorkerAndEightGiveTheSameRepliesAndSettings) {
    const auto replies = [&](std::size_t workers) {
        const core::ThreadCap cap(workers);
        // Each run starts from a new document, because the replies contain step numbers and old
        // colours that depend on what went before. The second command builds on what the first
        // left.
        EXPECT_TRUE(run("new", R"({"format":"hiresfli"})").ok());
        open_black();
        std::string out;
        for (const auto& [args, body] : std::vector<std::pair<std::string_view, std::vector<std::uint8_t>>>{
                 {R"({"owns":[[6,11]],"pick":true})", band6_stroke(320, 48, 9)},
                 {R"({"owns":[[6,13],[7,2]],"d026":4})", {}}}) {
            json::Value r = colors(args, body);
            out += r.dump() + "\n";
        }
        return out;
    };
    const std::string one = replies(1);
    EXPECT_EQ(replies(8), one);
}

// Fitting the free sprite colours to the painting. A new hiresfli document has no source, so every
// pixel counts; its picture is black with every sprite colour black.
struct FliFitCommand : FliColorsCommand {
    // A clock that stands still, so that no deadline passes; or one a second later at every read.
    static core::MonotonicClock still_clock() {
        // Returns the same instant at each read, which makes the results independent of how fast
        // the machine is.
        return [] { return core::MonotonicTime{}; };
    }
    static core::MonotonicClock racing_clock() {
        // The time is held through a shared pointer so that copies of the clock advance together
        // instead of each starting over.
        return [t = std::make_shared<core::MonotonicTime>()] { return *t += std::chrono::seconds(1); };
    }
    FliFitRun fit(std::vector<std::uint8_t> mask = {}, const core::MonotonicClock& clock = still_clock(),
                  const SpriteColorSearch& search = {}) {
        // Calls the fit directly rather than by command name, to pass in the clock and the search
        // and to read settle_passes. An empty mask means no selection, and an empty search leaves
        // the built-in one in use.
        return run_fli_fit(app, mask, clock, search);
    }
    static std::string note(const FliFitRun& r) {
        return r.reply.ok() ? r.reply.json["note"].get<std::string>() : "error: " + *r.reply.failure;
    }
    core::IndexImage shown() {
        // The picture as wanted, not as the hardware can show it: the edits laid over the
        // converted pixels.
        auto doc = app.lock_document();
        return doc->edits.overlay(doc->conversion().value()->pixels);
    }
    // Paints a hires cell (8 x 2 at x, y) of three colours: 5 on its first sprite pixel, 6 and 7 on
    // the second; it shows only with a band colour of 5, 6 or 7.
    void paint_three_color_cell(std::size_t x, std::size_t y, std::array<std::uint8_t, 3> colors = {5, 6, 7}) {
        std::vector<std::uint8_t> body;
        for (std::size_t line = y; line < y + 2; ++line)
            for (std::size_t px = x; px < x + 8; ++px)
                put_paint_record(body, line * 320 + px, colors[px < x + 4 ? 0 : px < x + 6 ? 1 : 2]);
        // A failed ASSERT leaves just this helper, not the test that called it.
        ASSERT_TRUE(run("paint", R"({"label":"Pen"})", body).ok());
    }
    static std::vector<std::uint8_t> mask_of(std::size_t x0, std::size_t x1, std::size_t y0, std::size_t y1,
                                             std::size_t width = 320) {
        // The end coordinates are exclusive: mask_of(311, 312, 199, 200) selects the single pixel
        // at x 311, y 199.
        std::vector<std::uint8_t> mask(width * 200, 0);
        for (std::size_t y = y0; y < y1; ++y)
            for (std::size_t x = x0; x < x1; ++x) mask[y * width + x] = 1;
        return mask;
    }
    void set_slot(std::size_t slot, core::OptionalColor color) {
        auto doc = app.lock_document();
        core::Settings s = doc->settings;
        // The slot counts as set by the user from here on, so a fit has to leave it alone. The
        // change also adds one undo step.
        s.fli.set_slot_colour(slot, color);
        doc->set_settings(s, "Settings", false);
    }
    std::string last_label() { return app.lock_document()->history().back().label; }
};

TEST_F(FliFitCommand, RefusesAMaskOfAnotherSizeAndChangesNothing) {
    paint_three_color_cell(48, 50);
    const auto before = document();
    // Lengths just under and over 64,000 are refused as well as a tiny one. A length of zero isn't
    // in the list because it stands for no selection.
    for (const std::size_t length : {std::size_t{1}, std::size_t{63'999}, std::size_t{64'001}}) {
        const CommandReply reply = run("fli_fit", "{}", std::vector<std::uint8_t>(length, 1));
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(*reply.failure, fmt::format("the mask is {} pixels, the picture 320 \u00d7 200", length));
    }
    EXPECT_EQ(document(), before);
    ASSERT_TRUE(run("new", R"({"format":"koala"})").ok());
    const CommandReply koala = run("fli_fit");
    ASSERT_FALSE(koala.ok());
    EXPECT_EQ(*koala.failure, "not a Hires FLI + sprites or Multicolor FLI + sprites picture");
}

TEST_F(FliFitCommand, SaysWhyNothingWasFittedWhenNoSlotIsFree) {
    const std::string outside =
        "Nothing fitted: the selection is outside every sprite (the rightmost 8 hires pixels have none).";
    const std::string tail = " The colors you set stay as they are (Automatic gives a color back to the converter).";
    const std::string nothing_better =
        "No other sprite colors show more of the painting as painted; every cell shows as painted. Nothing changed.";
    const auto note_of = [&](std::vector<std::uint8_t> mask) {
        const CommandReply reply = run("fli_fit", "{}", std::move(mask));
        return reply.ok() ? reply.json["note"].get<std::string>() : "error: " + *reply.failure;
    };
    const auto history = [&] { return app.lock_document()->undo.size(); };
    const std::size_t steps = history();
    // Sprite 0 is 24 pixels wide and the six others 48 each: 24 + 6 x 48 = 312. So x 312 is the
    // first column without a sprite, and x 311 in the next check the last one with.
    EXPECT_EQ(note_of(mask_of(312, 320, 0, 200)), outside);
    EXPECT_EQ(note_of(mask_of(311, 312, 199, 200)), nothing_better);
    // Band 6 (x 24-71, lines 42-83) set by the user, and a selection in it alone.
    set_slot(6, 3);
    const std::size_t set = history();
    EXPECT_EQ(note_of(mask_of(48, 49, 60, 61)), "Nothing fitted: every sprite color there is one you set." + tail);
    // Without a selection other slots are free, so the search does run, but the reply still
    // mentions the colours the user set.
    EXPECT_EQ(note_of({}), nothing_better + tail);
    EXPECT_EQ(steps + 1, set);
    // Setting the slot was the one new step; none of the fits in between added any.
    EXPECT_EQ(history(), set);

    ASSERT_TRUE(run("new", R"({"format":"koalafli"})").ok());
    // A multicolour pixel is two hires pixels wide, so x 156-159 is the same strip as 312-319 and
    // x 155 the last column under a sprite.
    EXPECT_EQ(note_of(mask_of(156, 160, 0, 200, 160)), outside);
    EXPECT_EQ(note_of(mask_of(155, 156, 0, 1, 160)), nothing_better);
}

TEST_F(FliFitCommand, FitsTheFreeColorsAsOneUndoStep) {
    paint_three_color_cell(48, 50);  // band 6
    paint_three_color_cell(80, 50);  // band 11
    const auto before = document();
    const core::IndexImage painted = shown();
    // Without a selection $D026, which nothing shows, takes the colour both cells need.
    const FliFitRun all = fit();
    // Without a source every pixel is wanted as it was.
    EXPECT_EQ(shown().data, painted.data);
    EXPECT_EQ(note(all),
              "Fitted the sprite colors to the painting: Sprite color 2 to 5 green (was 0 black); every cell shows as "
              "painted (2 before).");
    EXPECT_EQ(all.reply.json["stopped"].dump(), "[]");
    EXPECT_EQ(last_label(), "Fit sprite colors");
    EXPECT_EQ(app.lock_document()->undo.size(), before.second + 1);
    EXPECT_EQ(core::count_unshown_cells(*app.lock_document()).value(), 0u);
    ASSERT_TRUE(run("undo").ok());
    EXPECT_EQ(document().first, before.first);

    // A selection frees the bands it touches, never $D025 or $D026.
    const FliFitRun selected = fit(std::vector<std::uint8_t>(64'000, 1));
    EXPECT_EQ(note(selected),
              "Fitted the sprite colors to the painting: the own color of sprite 1's band on lines 42\u201383 to 7 yellow "
              "(was 0 black) and the own color of sprite 2's band on lines 38\u201379 to 7 yellow (was 0 black); every "
              "cell shows as painted (2 before).");
    // Fitted again, nothing is left to fit.
    EXPECT_EQ(note(fit()),
              "No other sprite colors show more of the painting as painted; every cell shows as painted. Nothing "
              "changed.");
}

TEST_F(FliFitCommand, ListsUpToThreeBandsAndCountsMore) {
    const std::vector<std::uint8_t> everything(64'000, 1);
    // Bands 6, 11, 16 and 21: sprites 1-4 over line 50.
    for (const std::size_t x : {48, 80, 128}) paint_three_color_cell(x, 50);
    EXPECT_EQ(note(fit(everything)),
              "Fitted the sprite colors to the painting: the own color of sprite 1's band on lines 42\u201383 to 7 yellow "
              "(was 0 black), the own color of sprite 2's band on lines 38\u201379 to 7 yellow (was 0 black) and the own "
              "color of sprite 3's band on lines 36\u201377 to 7 yellow (was 0 black); every cell shows as painted (3 "
              "before).");
    // Undoing the fit makes the first three cells fail again. Together with the one at x 176,
    // under sprite 4, that gives the "4 before".
    ASSERT_TRUE(run("undo").ok());
    paint_three_color_cell(176, 50);
    EXPECT_EQ(note(fit(everything)),
              "Fitted the sprite colors to the painting: the own colors of 4 bands; every cell shows as painted (4 before).");
}

TEST_F(FliFitCommand, StillTheSameCellsWhenFewerPixelsFail) {
    // Past every sprite (x 312-319) nothing can help a cell; in band 6 a cell of four colours shows
    // more of itself with the band's colour fitted, but not all.
    std::vector<std::uint8_t> past;
    // x - 308 gives the eight colours 4 to 11, in a cell that no choice of sprite colours can
    // help.
    for (std::size_t x = 312; x < 320; ++x) put_paint_record(past, 100 * 320 + x, static_cast<std::uint8_t>(x - 308));
    ASSERT_TRUE(run("paint", R"({"label":"Pen"})", past).ok());
    std::vector<std::uint8_t> four;
    for (std::size_t y = 50; y < 52; ++y)
        for (std::size_t x = 48; x < 56; ++x) put_paint_record(four, y * 320 + x, x < 52 ? 5 : x < 54 ? 6 : x < 55 ? 7 : 8);
    ASSERT_TRUE(run("paint", R"({"label":"Pen"})", four).ok());
    // The number of failing cells stays at 2, so the note says "still" instead of giving a count
    // before. The fit is kept all the same, because fewer pixels inside the second cell fail.
    EXPECT_EQ(note(fit(std::vector<std::uint8_t>(64'000, 1))),
              "Fitted the sprite colors to the painting: the own color of sprite 1's band on lines 42\u201383 to 7 yellow "
              "(was 0 black); still 2 cells can't show as painted.");
}

TEST_F(FliFitCommand, KeepsTheOrderOfTheSharedColorsWhenTheyOnlySwap) {
    paint_three_color_cell(48, 50);
    // The first 60 characters end just before the colour, so the test doesn't depend on which of
    // the three is chosen.
    ASSERT_EQ(note(fit()).substr(0, 60), "Fitted the sprite colors to the painting: Sprite color 2 to ");
    const std::size_t steps = app.lock_document()->undo.size();
    const SpriteColorSearch swapped = [](const core::FlisprPicture& p, auto, auto, auto, auto, auto, auto) {
        // shared packs the two shared colours into the low and high byte, and this exchanges them:
        // 0x0005 would become 0x0500. The same pair in another order shows the same picture, so
        // the fit has to drop it before settling, with 0 passes and no undo step.
        return core::SpriteColorFit{p.owns, static_cast<std::uint16_t>(p.shared >> 8 | (p.shared & 0xFF) << 8), false};
    };
    const FliFitRun r = fit({}, still_clock(), swapped);
    EXPECT_EQ(note(r),
              "No other sprite colors show more of the painting as painted; every cell shows as painted. Nothing changed.");
    EXPECT_EQ(r.settle_passes, 0u);
    EXPECT_EQ(app.lock_document()->undo.size(), steps);
}

TEST_F(FliFitCommand, SettlesASecondTimeOnlyWithinTheTime) {
    // A band colour that shows nothing more: settling can't make it better.
    const SpriteColorSearch band_nine = [](const core::FlisprPicture& p, auto, auto, auto, auto, auto, auto) {
        core::SpriteColorFit fit{p.owns, p.shared, false};
        // Only band 6 differs from what the picture has. The picture is black, so 9 gains nothing,
        // but the proposal is different enough to be settled.
        fit.band_colors[6] = 9;
        return fit;
    };
    const FliFitRun in_time = fit({}, still_clock(), band_nine);
    // Runs on an unchanged document, as the fit before it altered nothing. The clock moves on a
    // second at each read, so the time is up after the first pass and the note says so.
    const FliFitRun late = fit({}, racing_clock(), band_nine);
    EXPECT_EQ(note(in_time),
              "No other sprite colors show more of the painting as painted; every cell shows as painted. Nothing changed.");
    EXPECT_EQ(note(late),
              "Fit ran out of time before it found sprite colors that show more of the painting as painted; every cell "
              "shows as painted. Nothing changed.");
    EXPECT_EQ(in_time.settle_passes, 2u);
    EXPECT_EQ(late.settle_passes, 1u);
}

TEST_F(FliFitCommand, WithASourceTheFitPaintsNothing) {
    open_black();
    paint_three_color_cell(48, 50);
    paint_three_color_cell(80, 50);
    const core::EditLayer edits = app.lock_document()->edits;
    const FliFitRun r = fit();
    EXPECT_EQ(note(r),
              "Fitted the sprite colors to the painting: Sprite color 2 to 5 green (was 0 black); every cell shows as "
              "painted (2 before).");
    // With a source, unpainted pixels belong to the conversion, so the fit changes settings and
    // leaves the edits exactly as they were.
    EXPECT_EQ(app.lock_document()->edits.data, edits.data);
}

TEST_F(FliFitCommand, NamesThePaintedPixelsThatStopShowing) {
    // Band 6 as a colour tool left it, red; three cells in it want 7, a fourth shows its red.
    {
        auto doc = app.lock_document();
        core::Settings s = doc->settings;
        // Stored as picked, not as set by the user; otherwise band 6 wouldn't be free and the fit
        // couldn't replace the red.
        core::pick_slot_colour(s.fli, 6, 2);
        doc->set_settings(s, "Settings", false);
    }
    for (const std::size_t y : {50, 60, 70}) paint_three_color_cell(48, y);
    paint_three_color_cell(48, 44, {2, 8, 9});
    const FliFitRun r = fit(std::vector<std::uint8_t>(64'000, 1));
    EXPECT_EQ(note(r),
              "Fitted the sprite colors to the painting: the own color of sprite 1's band on lines 42\u201383 to 7 yellow "
              "(was 2 red); 1 cell can't show as painted (3 before). 4 pixels that showed as painted no longer do (more "
              "started showing).");
    // The fourth cell's colour 9, at x 54-55 of lines 44-45.
    EXPECT_EQ(r.reply.json["stopped"].dump(), "[14134,14135,14454,14455]");
}

TEST_F(FliFitCommand, OnlyWithoutASourceUnpaintedPixelsCountForStopped) {
    // Sprite 0's first band (x 0-23, lines 0-39) shows three colours only: painted in 2 x 2 blocks of
    // 5, 6 and 7 but for one black block left unpainted, it can show the painting and not the black.
    std::vector<std::uint8_t> body;
    for (std::size_t y = 0; y < 40; ++y)
        for (std::size_t x = 0; x < 24; ++x)
            if (x / 2 != 5 || y / 2 != 10) put_paint_record(body, y * 320 + x, static_cast<std::uint8_t>(5 + (x / 2 + y / 2) % 3));
    ASSERT_TRUE(run("paint", R"({"label":"Pen"})", body).ok());
    // Makes sure that the hole was left: 20 * 320 + 10 = 6,410 is its first pixel.
    ASSERT_EQ(app.lock_document()->edits.data[6410], core::EDIT_UNSET);
    const FliFitRun r = fit();
    EXPECT_EQ(note(r),
              "Fitted the sprite colors to the painting: Sprite color 1 to 7 yellow (was 0 black), Sprite color 2 to 6 "
              "blue (was 0 black) and the own color of sprite 0's band on lines 0\u201339 to 5 green (was 0 black); 1 "
              "cell can't show as painted (60 before). 4 pixels that showed as painted no longer do (more started "
              "showing).");
    EXPECT_EQ(r.reply.json["stopped"].dump(), "[6410,6411,6730,6731]");
    // The black block is painted black now, as it was.
    for (const std::size_t i : {6410, 6411, 6730, 6731}) EXPECT_EQ(app.lock_document()->edits.data[i], 0) << i;

    // With a source the same fit stops no pixel that was painted, and paints nothing.
    ASSERT_TRUE(run("new", R"({"format":"hiresfli"})").ok());
    open_black();
    ASSERT_TRUE(run("paint", R"({"label":"Pen"})", body).ok());
    const core::EditLayer edits = app.lock_document()->edits;
    const FliFitRun with_source = fit();
    EXPECT_TRUE(note(with_source).starts_with("Fitted the sprite colors to the painting: ")) << note(with_source);
    // The black block can't show here either, but with a source a pixel that was never painted
    // isn't reported as stopped.
    EXPECT_EQ(with_source.reply.json["stopped"].dump(), "[]");
    EXPECT_EQ(app.lock_document()->edits.data, edits.data);
}

TEST_F(FliFitCommand, GivesTheSearchLessTimeWhenRefined) {
    paint_three_color_cell(48, 50);
    std::vector<std::chrono::milliseconds> given;
    const SpriteColorSearch search = [&](const core::FlisprPicture& p, auto, auto, auto, auto,
                                         core::MonotonicTime deadline, auto) {
        // The still clock stays at the default time point, so the deadline minus that point is
        // exactly the time the search was given.
        given.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - core::MonotonicTime{}));
        // Hands the current colours back, so the first fit changes nothing and the second starts
        // from the same painting with only the quality different.
        return core::SpriteColorFit{p.owns, p.shared, false};
    };
    fit({}, still_clock(), search);
    {
        auto doc = app.lock_document();
        core::Settings s = doc->settings;
        s.quality = core::Quality::best;
        doc->set_settings(s, "Settings", false);
    }
    fit({}, still_clock(), search);
    // Two entries for two fits: each calls the search once, with 1100 ms at the first setting and
    // 900 ms at best quality.
    EXPECT_EQ(given, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1100), std::chrono::milliseconds(900)}));
}

}  // namespace
}  // namespace kelvorin::api

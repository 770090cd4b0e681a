/*
 * Drives charset_set and charset_merge through the app and checks which glyph a cell shows
 * afterwards, how many pixels changed, and what the history and the saved project hold. The
 * fixture starts each test with a new "ecm" picture, and paint_cell gives single cells another
 * glyph before a command runs. Where nothing may change, the project text is compared before and
 * after. Glyphs go into the commands as eight row bytes in JSON and are compared as one packed
 * 64-bit number.
 */
#include "api/app.hpp"
#include "api/channel.hpp"

#include "core/clash/settle.hpp"
#include "core/ecm/picture.hpp"
#include "core/json/reader.hpp"
#include "core/project/project.hpp"
#include "tests/api/commands/paint_records.hpp"
#include "tests/core/temp_folder.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace kelvorin::api {
namespace {

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

using Glyph = std::array<std::uint8_t, 8>;
// One byte a row, top row first, with the highest bit leftmost; a set bit is ink.
constexpr Glyph BLANK{};
constexpr Glyph FULL{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr Glyph BOX{0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};  // 28 ink pixels
constexpr Glyph BAR{0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};  // 16
constexpr Glyph LINE{0, 0, 0, 0xFF, 0xFF, 0, 0, 0};                   // 16

std::string glyph_json(const Glyph& g) { return fmt::format("[{}]", fmt::join(g, ",")); }

// Puts row r into bits 8r to 8r + 7, to match what ecm_cell_glyph() returns: LINE, with rows 3 and
// 4 set, becomes 0x000000FFFF000000.
std::uint64_t bits_of(const Glyph& g) {
    std::uint64_t bits = 0;
    for (std::size_t r = 0; r < 8; ++r) bits |= std::uint64_t{g[r]} << (8 * r);
    return bits;
}

struct CharsetCommands : ::testing::Test {
    core::testing::TempFolder folder;
    App app{default_pipeline(), folder.path()};

    void SetUp() override { ASSERT_TRUE(run("new", R"({"format":"ecm"})").ok()); }
    CommandReply run(std::string_view name, std::string_view args = "{}", std::vector<std::uint8_t> body = {}) {
        return run_command_caught(app, name, parse(args), body);
    }
    // Cell (cx, cy) of the full character painted with the glyph: its letter pixels painted 1.
    void paint_cell(std::size_t cx, std::size_t cy, const Glyph& glyph) {
        // The width is read in a scope of its own, so the document is let go before run() works on
        // it.
        std::size_t w = 0;
        {
            auto doc = app.lock_document();
            w = doc->edits.w;
        }
        std::vector<std::uint8_t> body;
        for (std::size_t r = 0; r < 8; ++r)
            for (std::size_t c = 0; c < 8; ++c) {
                // Ink pixels get no record, as a full character has them already. The cell must
                // therefore still be full: a second glyph painted over a first would leave just
                // the ink they share.
                if ((glyph[r] >> (7 - c)) & 1) continue;
                // Positions count along the rows of the whole picture: with w = 320, the top left
                // pixel of cell (3, 2) is 16 * 320 + 24 = 5144.
                testing::put_paint_record(body, (8 * cy + r) * w + 8 * cx + c, 1);
            }
        ASSERT_TRUE(run("paint", R"({"label":"Paint"})", body).ok());
    }
    // The glyph the shown picture has in cell (cx, cy).
    std::uint64_t shown_glyph(std::size_t cx, std::size_t cy) {
        auto doc = app.lock_document();
        const auto conversion = doc->conversion();
        EXPECT_TRUE(conversion);
        return core::ecm_cell_glyph(core::painted_picture(**conversion, doc->edits), cx, cy);
    }
    // Serves as a fingerprint of the document: equal texts before and after a command mean that
    // nothing which is saved has changed.
    std::string project() {
        auto doc = app.lock_document();
        return core::project_text(*doc, folder / "p.kelvorin").value();
    }
    CommandReply set(std::string_view pairs) { return run("charset_set", fmt::format(R"({{"pairs":{}}})", pairs)); }
};

// A blank logo shows the full character in each of its 40 x 8 cells.
TEST_F(CharsetCommands, NoReplacementRecordsNothingYetRepliesTheWholeState) {
    const std::string before = project();
    const auto state = run("state").json;
    // The second list names the glyph that all cells show, but replaces it with itself, so it
    // changes no pixel either.
    for (const std::string& pairs : {std::string("[]"), fmt::format("[[{0},{0}]]", glyph_json(FULL))}) {
        SCOPED_TRACE(pairs);
        const auto reply = set(pairs);
        ASSERT_TRUE(reply.ok()) << *reply.failure;
        EXPECT_EQ(reply.json["pixels"], 0);
        // The count is the one key the reply has beyond the state; without it the two must be
        // equal.
        json::Value rest = reply.json;
        rest.erase("pixels");
        EXPECT_EQ(rest, state);
        EXPECT_EQ(project(), before);
    }
    const auto merged = run("charset_merge", fmt::format(R"({{"from":[],"into":{}}})", glyph_json(BOX)));
    ASSERT_TRUE(merged.ok()) << *merged.failure;
    EXPECT_EQ(merged.json["pixels"], 0);
    EXPECT_EQ(merged.json["history"], json::Value::array());
}

TEST_F(CharsetCommands, ReplacingTheFullCharacterRedrawsEveryCellInOneStep) {
    const std::string before = project();
    const auto reply =
        run("charset_set", fmt::format(R"({{"pairs":[[{},{}]],"label":"Redraw"}})", glyph_json(FULL), glyph_json(BOX)));
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    // Each of the 320 cells loses 64 - 28 = 36 ink pixels, 11,520 in all, and each of them becomes
    // an edit.
    EXPECT_EQ(reply.json["pixels"], 320 * 36);
    EXPECT_EQ(reply.json["edits"], 320 * 36);
    EXPECT_EQ(reply.json["history"], parse(R"([{"label":"Redraw","done":true}])"));
    EXPECT_EQ(shown_glyph(0, 0), bits_of(BOX));
    EXPECT_EQ(shown_glyph(39, 7), bits_of(BOX));
    // A single undo must take back all the cells together.
    ASSERT_TRUE(run("undo").ok());
    EXPECT_EQ(project(), before);
}

TEST_F(CharsetCommands, ReplacementsDontChainAndTheFirstPairOfAGlyphWins) {
    paint_cell(0, 0, BOX);
    paint_cell(1, 0, BAR);
    // A cell is matched by the glyph it had before the command. BOX meets the first pair and
    // becomes BAR; it doesn't go on to LINE by the second pair, and the third, which names BOX
    // again, has no effect. The cell painted BAR becomes LINE.
    const auto reply = set(fmt::format("[[{0},{1}],[{1},{2}],[{0},{2}]]", glyph_json(BOX), glyph_json(BAR), glyph_json(LINE)));
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(shown_glyph(0, 0), bits_of(BAR));
    EXPECT_EQ(shown_glyph(1, 0), bits_of(LINE));
    EXPECT_EQ(shown_glyph(2, 0), core::FULL_GLYPH);
    // BOX to BAR: the 28 + 16 ink pixels less the 4 they share, twice; BAR to LINE: 16 + 16 less 4 twice.
    EXPECT_EQ(reply.json["pixels"], 36 + 24);
    // Entries 0 and 1 are the two paints. The label is the one used when the command is given
    // none.
    EXPECT_EQ(reply.json["history"][2]["label"], "Edit character");
}

TEST_F(CharsetCommands, ACellBroughtBackToTheConversionKeepsNoEdit) {
    paint_cell(3, 2, BOX);
    // Painting BOX made 36 edits, one for each letter pixel. Turning those back to ink changes 36
    // pixels, but each then equals the conversion again, so its edit is dropped and the count
    // falls to 0.
    const auto reply = set(fmt::format("[[{},{}]]", glyph_json(BOX), glyph_json(FULL)));
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json["pixels"], 36);
    EXPECT_EQ(reply.json["edits"], 0);
    EXPECT_EQ(shown_glyph(3, 2), core::FULL_GLYPH);
}

TEST_F(CharsetCommands, MergingNamesItsCountAndKeepsTheBlankAndFull) {
    paint_cell(0, 0, BOX);
    paint_cell(1, 0, BAR);
    // The logo now shows the blank as well, so the merges of the blank below concern a glyph in
    // use.
    paint_cell(2, 0, BLANK);
    const std::string before = project();
    const std::string refused = "the blank and full characters are always in the charset: they can't be merged away";
    // One glyph that can't be merged refuses the whole list: BOX stands before it and stays as it
    // was.
    for (const Glyph& kept : {BLANK, FULL}) {
        const auto reply = run("charset_merge", fmt::format(R"({{"from":[{},{}],"into":{}}})", glyph_json(BOX),
                                                            glyph_json(kept), glyph_json(LINE)));
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(*reply.failure, refused);
        EXPECT_EQ(project(), before);
    }
    // The character merged into is dropped from `from` first: merging the blank into itself is fine.
    const auto blank = run("charset_merge", fmt::format(R"({{"from":[{0}],"into":{0}}})", glyph_json(BLANK)));
    ASSERT_TRUE(blank.ok()) << *blank.failure;
    EXPECT_EQ(blank.json["pixels"], 0);

    const auto one = run("charset_merge", fmt::format(R"({{"from":[{}],"into":{}}})", glyph_json(BAR), glyph_json(BLANK)));
    ASSERT_TRUE(one.ok()) << *one.failure;
    // BAR's 16 ink pixels are cleared. The step is entry 3, right after the three paints, because
    // neither the refused merges nor the one that changed nothing took a place in the history.
    EXPECT_EQ(one.json["pixels"], 16);
    EXPECT_EQ(one.json["history"][3]["label"], "Merge characters");
    EXPECT_EQ(shown_glyph(1, 0), core::BLANK_GLYPH);
    // FULL is the target here, so it is dropped from the list instead of being refused. BOX is
    // left, listed twice, and the label says 2.
    const auto two = run("charset_merge", fmt::format(R"({{"from":[{0},{1},{0}],"into":{1}}})", glyph_json(BOX),
                                                      glyph_json(FULL)));
    ASSERT_TRUE(two.ok()) << *two.failure;
    EXPECT_EQ(two.json["history"][4]["label"], "Merge 2 characters");
    EXPECT_EQ(shown_glyph(0, 0), core::FULL_GLYPH);
}

TEST_F(CharsetCommands, BadArgumentsAreRefusedWithTheReadersReason) {
    paint_cell(0, 0, BOX);
    const std::string before = project();
    const auto state = run("state").json;
    const std::string box = glyph_json(BOX);
    // Each case belongs to the reason at the same index in the next list, so the two must be
    // changed together. A missing argument is reported as null. In the third case a glyph stands
    // where a pair should, so its first row, 255, is met where a whole glyph is expected.
    const std::pair<std::string, std::string> cases[] = {
        {"charset_set", "{}"},
        {"charset_set", R"({"pairs":{}})"},
        {"charset_set", "{\"pairs\":[" + box + "]}"},
        {"charset_set", "{\"pairs\":[[" + box + "]]}"},
        {"charset_set", "{\"pairs\":[[" + box + "," + box + "," + box + "]]}"},
        {"charset_set", "{\"pairs\":[[" + box + ",[0,0,0,0,0,0,0,256]]]}"},
        {"charset_set", "{\"pairs\":[[" + box + ",[0,0,0,0,0,0,0,-1]]]}"},
        {"charset_set", "{\"pairs\":[[" + box + ",[0,0,0,0,0,0,0,1.5]]]}"},
        {"charset_set", "{\"pairs\":[[" + box + ",[0,0,0,0,0,0,0,0,0]]]}"},
        {"charset_set", "{\"pairs\":[[" + box + ",[0,0,0,0,0,0,0]]]}"},
        {"charset_set", "{\"pairs\":[],\"label\":5}"},
        {"charset_merge", "{\"into\":" + box + "}"},
        {"charset_merge", "{\"from\":[" + box + "]}"},
        {"charset_merge", "{\"from\":[[1,2]],\"into\":" + box + "}"},
    };
    const std::string reasons[] = {
        "pairs: invalid type: null, expected a sequence",
        "pairs: invalid type: map, expected a sequence",
        "pairs: invalid type: integer `255`, expected an array of length 8",
        "pairs: invalid length 1, expected a tuple of size 2",
        "pairs: invalid length 3, expected fewer elements in array",
        "pairs: invalid value: integer `256`, expected u8",
        "pairs: invalid value: integer `-1`, expected u8",
        "pairs: invalid type: floating point `1.5`, expected u8",
        "pairs: invalid length 9, expected fewer elements in array",
        "pairs: invalid length 7, expected an array of length 8",
        "label: invalid type: integer `5`, expected a string",
        "from: invalid type: null, expected a sequence",
        "into: invalid type: null, expected an array of length 8",
        "from: invalid length 2, expected an array of length 8",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].second);
        const auto reply = run(cases[i].first, cases[i].second);
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(*reply.failure, reasons[i]);
        EXPECT_EQ(project(), before);
        EXPECT_EQ(run("state").json, state);
    }
}

TEST_F(CharsetCommands, OtherFormatsHaveNoCharacters) {
    ASSERT_TRUE(run("new", R"({"format":"koala"})").ok());
    const std::string before = project();
    for (const char* name : {"charset_set", "charset_merge"}) {
        // One set of arguments serves both commands. Empty lists are accepted in a charset logo,
        // as the first test shows, so what is refused here is the format.
        const auto reply = run(name, fmt::format(R"({{"pairs":[],"from":[],"into":{}}})", glyph_json(BOX)));
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(*reply.failure, "characters are edited in a charset logo");
    }
    EXPECT_EQ(project(), before);
}

}  // namespace
}  // namespace kelvorin::api

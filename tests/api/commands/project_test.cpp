/*
 * Runs the project commands by name and checks their replies, the document, the carried settings
 * and the files on disk. The fixture owns a temporary folder and an App that keeps its data inside
 * it. Many tests put a small grey picture into the document, run a command, then read the outcome
 * from the reply or through the state command. A test that needs another pipeline replaces the App
 * first, and only then sets the format and source, because a new App starts with a new document.
 * Locks end with a statement or an inner block, so none is held while a command runs. The last
 * tests call the helper functions directly.
 */
#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/commands/project.hpp"

#include "core/chars/picture.hpp"
#include "core/clash/recolor.hpp"
#include "core/convert/conversion.hpp"
#include "core/json/reader.hpp"
#include "tests/api/failing_pipeline.hpp"
#include "tests/core/convert/source_pictures.hpp"
#include "tests/core/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace kelvorin::api {
namespace {

namespace fs = std::filesystem;

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

// A folder of its own for each test, removed afterwards; its files named as paths.
struct Folder {
    core::testing::TempFolder temp;
    fs::path operator/(std::string_view name) const { return fs::path(temp.path()) / name; }
};

void write_text(const fs::path& path, std::string_view text) { core::testing::put_file(path.string(), std::string(text)); }

std::string read_text(const fs::path& path) { return core::testing::file_text(path.string()); }

// The fill gives all four channels 0x80, then the loop makes each pixel opaque. The result is
// shared as const, so its holders can't change it through this pointer.
std::shared_ptr<const core::SourcePicture> grey_picture(std::uint32_t w, std::uint32_t h) {
    core::SourcePicture picture;
    picture.w = w;
    picture.h = h;
    picture.rgba.assign(std::size_t{w} * h * 4, 0x80);
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 0xFF;
    return std::make_shared<const core::SourcePicture>(std::move(picture));
}

// The folder is declared before the App because the App's initializer uses it. Members are
// destroyed in reverse, so the App is also gone before its folder is removed.
struct ProjectCommands : ::testing::Test {
    Folder folder;
    // Held by pointer so that a test can swap in an App with another pipeline. In such an
    // assignment the new App is built, on the same data folder, before the old one is destroyed.
    std::unique_ptr<App> app = std::make_unique<App>(default_pipeline(), folder / "data");

    // Passes an empty body; tests of commands that need one, such as paint, call
    // run_command_caught themselves.
    CommandReply run(std::string_view name, const json::Value& args = json::Value::object()) {
        return run_command_caught(*app, name, args, {});
    }
    json::Value state() { return run("state").json; }
    // Without a path the picture exists only in memory; with one, save_project refuses to write
    // over that file. The replacement is itself a history step, labelled "Source", which the
    // expected histories below include.
    void set_source(std::optional<std::string> path) {
        app->lock_document()->replace_source(core::Source{"grey.png", std::move(path), grey_picture(32, 20)}, "Source");
    }
};

// --- remove_source and bake ---

TEST_F(ProjectCommands, AFailingFreezeKeepsTheSourceAndRepliesItsMessage) {
    // The freeze can't convert.
    app = std::make_unique<App>(testing::failing_pipeline(core::Format::hiresfli, "no conversion today"), folder / "data");
    // The pipeline was made to fail for hiresfli, so the document has to be in that format before
    // the freeze is tried.
    ASSERT_TRUE(run("new", {{"format", "hiresfli"}}).ok());
    set_source(std::nullopt);
    const auto made = state()["made"];
    const auto r = run("remove_source", {{"freeze", true}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(*r.failure, "no conversion today");
    // Nothing may be left half done: the source and the made value are as before, and the history
    // holds only the step from set_source.
    const json::Value s = state();
    EXPECT_EQ(s["source"]["name"], "grey.png");
    EXPECT_EQ(s["made"], made);
    EXPECT_EQ(s["history"], parse(R"([{"done":true,"label":"Source"}])"));
}

TEST_F(ProjectCommands, FreezingAFliSpritesPictureFixesItsAutomaticSpriteColours) {
    ASSERT_TRUE(run("new", {{"format", "koalafli"}}).ok());
    set_source(std::nullopt);
    // The report is taken before the freeze, while the sprite colours are still automatic, so that
    // the fixed ones can be compared with it.
    const auto shown = run("render");
    ASSERT_TRUE(shown.ok()) << *shown.failure;
    const json::Value report = shown.json["report"];
    ASSERT_TRUE(run("remove_source", {{"freeze", true}}).ok());
    const json::Value picked = state()["settings"]["fli"]["picked"];
    // The list is 36 own colours followed by the two shared ones, 38 in all: entry 35 is the last
    // own colour, and entries 36 and 37 are shared[0] and shared[1].
    ASSERT_EQ(picked.size(), 38u);
    for (std::size_t j = 0; j < 36; ++j) EXPECT_EQ(picked[j], report["owns"][j]) << j;
    EXPECT_EQ(picked[36], report["shared"][0]);
    EXPECT_EQ(picked[37], report["shared"][1]);
}

TEST_F(ProjectCommands, FreezeAndRemoveSourceIsOneStep) {
    set_source(std::nullopt);
    const auto r = run("remove_source", {{"freeze", true}});
    ASSERT_TRUE(r.ok()) << *r.failure;
    EXPECT_EQ(r.json["source"], nullptr);
    // Two entries, not three: the freeze and the removal share the second, which is why a single
    // undo can take back both.
    EXPECT_EQ(r.json["history"], parse(R"([{"done":true,"label":"Source"},{"done":true,"label":"Freeze and remove source"}])"));
    EXPECT_GT(r.json["edits"].get<std::uint64_t>(), 0u);
    // The freeze's note isn't passed on.
    EXPECT_FALSE(r.json.contains("note"));
    // One undo brings back both the source and the picture without edits.
    const auto undone = run("undo");
    EXPECT_EQ(undone.json["source"]["name"], "grey.png");
    EXPECT_EQ(undone.json["edits"], 0);
}

TEST_F(ProjectCommands, RemoveSourceAloneAndItsArgument) {
    set_source(std::nullopt);
    const auto r = run("remove_source");
    ASSERT_TRUE(r.ok()) << *r.failure;
    EXPECT_EQ(r.json["source"], nullptr);
    EXPECT_EQ(r.json["history"], parse(R"([{"done":true,"label":"Source"},{"done":true,"label":"Remove source"}])"));
    // The source is already gone, yet the argument's type is still checked, and the number 1 isn't
    // taken for true.
    EXPECT_EQ(*run("remove_source", {{"freeze", 1}}).failure, "freeze: invalid type: integer `1`, expected a boolean");
}

TEST_F(ProjectCommands, BakeRecordsTheFreezeAndGivesItsNote) {
    set_source(std::nullopt);
    const auto r = run("bake");
    ASSERT_TRUE(r.ok()) << *r.failure;
    ASSERT_TRUE(r.json.contains("note"));
    // Only the last entry is compared, since the Source step stands before it.
    EXPECT_EQ(r.json["history"].back(), parse(R"({"done":true,"label":"Freeze conversion into edits"})"));
    EXPECT_GT(r.json["edits"].get<std::uint64_t>(), 0u);
    // The picture is now what it shows: a second freeze records nothing and has no note.
    const auto again = run("bake");
    ASSERT_TRUE(again.ok()) << *again.failure;
    EXPECT_EQ(again.json["note"], nullptr);
    // An unchanged picture adds no step, so the history keeps its length and the user has no empty
    // undo.
    EXPECT_EQ(again.json["history"].size(), r.json["history"].size());
}

TEST_F(ProjectCommands, BakeKeepsTheUsersChoicesForTheNextPicture) {
    set_source(std::nullopt);
    ASSERT_FALSE(app->lock_carried()->has_value());
    ASSERT_TRUE(run("bake").ok());
    // The freeze fixed the background the converter chose; the user had it automatic.
    const core::Settings frozen = app->lock_document()->settings;
    ASSERT_TRUE(frozen.cells.bg.has_value());
    {
        // The guard lives in this block only, so that the lock is free again for the second bake.
        // In the pair, kept holds the user's choice, here an automatic background, and baseline
        // holds the settings as the freeze left them.
        const auto carried = app->lock_carried();
        ASSERT_TRUE(carried->has_value());
        EXPECT_EQ((*carried)->kept.cells.bg, std::nullopt);
        EXPECT_EQ((*carried)->baseline, extract_carried_settings(frozen));
    }
    // A second freeze changes nothing, and the pair stays as it was.
    const CarriedSettings kept = (*app->lock_carried())->kept;
    ASSERT_TRUE(run("bake").ok());
    EXPECT_EQ((*app->lock_carried())->kept, kept);
}

TEST_F(ProjectCommands, BakeStartsFromTheCarriedChoices) {
    set_source(std::nullopt);
    // The last picture had turned the user's reserve colour 3 into its own none.
    core::Settings users = app->lock_document()->settings;
    // Only this copy gets the reserve colour. The document keeps none, which makes the pair built
    // below differ between kept and baseline in just this setting.
    users.cells.reserve = 3;
    *app->lock_carried() = CarriedPair{extract_carried_settings(users),
                                       extract_carried_settings(app->lock_document()->settings)};
    ASSERT_TRUE(run("bake").ok());
    const auto carried = app->lock_carried();
    ASSERT_TRUE(carried->has_value());
    // The document's reserve still equals the old baseline, so the user hasn't touched it since
    // and the earlier 3 is carried on. The background was automatic in the document before this
    // freeze and stays so in kept. The new baseline takes its reserve, none, from the frozen
    // document.
    EXPECT_EQ((*carried)->kept.cells.reserve, 3);
    EXPECT_EQ((*carried)->kept.cells.bg, std::nullopt);
    EXPECT_EQ((*carried)->baseline.cells.reserve, std::nullopt);
}

TEST_F(ProjectCommands, AFailedBakeLeavesTheCarriedPair) {
    app = std::make_unique<App>(testing::failing_pipeline(core::Format::hiresfli, "no conversion today"), folder / "data");
    ASSERT_TRUE(run("new", {{"format", "hiresfli"}}).ok());
    set_source(std::nullopt);
    core::Settings users = app->lock_document()->settings;
    users.cells.reserve = 3;
    // The two halves differ in the reserve colour, so mixing them up or rebuilding the pair from
    // the document would show in the checks below.
    const CarriedPair pair{extract_carried_settings(users), extract_carried_settings(app->lock_document()->settings)};
    *app->lock_carried() = pair;
    ASSERT_FALSE(run("bake").ok());
    EXPECT_EQ((*app->lock_carried())->kept, pair.kept);
    EXPECT_EQ((*app->lock_carried())->baseline, pair.baseline);
}

// --- recolor_clashes ---

TEST_F(ProjectCommands, RecolorWithoutClashesNotesSoAndRecordsNothing) {
    // A new document without a source can already be converted, and finding no clash is a success
    // with a note, not a failure.
    const auto r = run("recolor_clashes");
    ASSERT_TRUE(r.ok()) << *r.failure;
    EXPECT_EQ(r.json["note"], "No cells clash.");
    EXPECT_EQ(r.json["history"], json::Value::array());
}

TEST_F(ProjectCommands, RecolorRepliesAFailedConversion) {
    app = std::make_unique<App>(unavailable_pipeline(), folder / "data");
    // Finding clashes needs a conversion, so the command fails with the pipeline's own message,
    // unchanged.
    EXPECT_EQ(*run("recolor_clashes").failure, "conversion isn't available in this build yet.");
}

TEST_F(ProjectCommands, RecolorGivesAHiresCellsThirdColourTheNearerOfItsTwo) {
    ASSERT_TRUE(run("new", {{"format", "hires"}}).ok());
    std::uint8_t blank = 0;
    {
        // The document's lock must end with this block, before the commands below run. The blank
        // colour is copied out for use after it.
        auto doc = app->lock_document();
        const auto conversion = doc->conversion();
        ASSERT_TRUE(conversion) << conversion.error().display();
        blank = (*conversion)->pixels.at(0, 0);
    }
    // The cell holds the colours 0, 1 and 15 only if its unpainted pixels are 0; with another
    // background the expected choice below would rest on different colours.
    ASSERT_EQ(blank, 0) << "a blank hires picture is black";
    // Cell (0, 0): black, two white pixels and one light grey, which is nearer white.
    std::vector<std::uint8_t> body;
    // Each pixel takes five bytes, its index with the low byte first and then its colour: index 2
    // in colour 15 becomes 2, 0, 0, 0, 15. The first pair is spelled out to give the list its
    // type.
    for (const auto& [index, color] : {std::pair{0u, 1}, {1u, 1}, {2u, 15}}) {
        for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<std::uint8_t>(index >> shift));
        body.push_back(static_cast<std::uint8_t>(color));
    }
    ASSERT_TRUE(run_command_caught(*app, "paint", parse(R"({"label":"Pen"})"), body).ok());

    const auto r = run("recolor_clashes");
    ASSERT_TRUE(r.ok()) << *r.failure;
    EXPECT_EQ(r.json["note"], "1 pixel recolored in 1 cell that clashed (Undo brings them back).");
    // The third pixel is changed in the edits themselves, from 15 to 1, which leaves black and
    // white in the cell.
    EXPECT_EQ(app->lock_document()->edits.data[2], 1);
    EXPECT_EQ(run("recolor_clashes").json["note"], "No cells clash.");

    // The undo takes back the recoloring alone: the painted 15 returns, so the Pen step is still
    // in place.
    ASSERT_TRUE(run("undo").ok());
    EXPECT_EQ(app->lock_document()->edits.data[2], 15);
}

// A character document: the conversion a pipeline of the real one's makes, but for its convert,
// which gives a hires character picture of the background with one letter.
std::shared_ptr<const core::ConversionPipeline> character_pipeline() {
    // Works on a copy of the default pipeline, so the default keeps its own convert and the other
    // steps behave as usual.
    core::ConversionPipeline p = *default_pipeline();
    p.convert = [](const core::Settings& settings, std::shared_ptr<const core::PreparedSource>) {
        const core::Settings eff = settings.effective();
        core::CharsPicture picture;
        // The background is colour 6, and the setup, the blank pixels and the conversion's
        // background below must agree on it. The pixel at (1, 1) in colour 14 is the letter, in
        // cell (0, 0).
        picture.setup = {false, core::CharMode::hires, {6, 0, 0, 0}};
        picture.palette = core::conversion_palette(eff);
        picture.pixels = core::IndexImage(eff.w, eff.h, 6);
        picture.pixels.at(1, 1) = 14;
        auto c = std::make_shared<core::Conversion>();
        c->settings = eff;
        // The palette and pixels are copied into the conversion before the picture is moved into
        // its shared pointer; after the move they could no longer be relied on.
        c->palette = picture.palette;
        c->pixels = picture.pixels;
        c->background = 6;
        c->picture = std::make_shared<const core::CharsPicture>(std::move(picture));
        return core::Result<std::shared_ptr<core::Conversion>>(std::move(c));
    };
    return std::make_shared<const core::ConversionPipeline>(std::move(p));
}

TEST_F(ProjectCommands, RecolorCountsTheCharacterCellsTheModeCantShow) {
    app = std::make_unique<App>(character_pipeline(), folder / "data");
    ASSERT_TRUE(run("new", {{"format", "hireschars"}}).ok());
    // Two colours beside the background in cell (0, 0) and in cell (2, 0).
    std::vector<std::uint8_t> body;
    // Cells are 8 pixels wide, so index 2 lies in cell 0 and indexes 20 and 22 in cell 2 of the
    // top row. Cell 0 then holds 6, the letter's 14 and the painted 1; cell 2 holds 6, 2 and 1.
    // Each has three colours where a hires character shows two.
    for (const auto& [index, color] : {std::pair{2u, 1}, {20u, 2}, {22u, 1}}) {
        for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<std::uint8_t>(index >> shift));
        body.push_back(static_cast<std::uint8_t>(color));
    }
    ASSERT_TRUE(run_command_caught(*app, "paint", parse(R"({"label":"Pen"})"), body).ok());
    const auto r = run("recolor_clashes");
    ASSERT_TRUE(r.ok()) << *r.failure;
    // Two cells with one colour too many each give two pixels. The conversion carries a character
    // picture that already shows the replaced colours, so the note says the pixels now hold them,
    // not that they were recolored.
    EXPECT_EQ(r.json["note"], "2 pixels in 2 cells that clashed now hold the colors the C64 showed for them, as the "
                              "picture already did (Undo brings them back).");
    EXPECT_EQ(run("recolor_clashes").json["note"], "No cells clash.");
}

// Pixels (index, colour) as the paint command's body takes them.
std::vector<std::uint8_t> paint_body(std::initializer_list<std::pair<std::uint32_t, std::uint8_t>> pixels) {
    std::vector<std::uint8_t> body;
    for (const auto& [index, color] : pixels) {
        // The shifts 0, 8, 16 and 24 write the index low byte first: 300 would become 44, 1, 0, 0,
        // and the pair {1, 5} becomes 1, 0, 0, 0, 5.
        for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<std::uint8_t>(index >> shift));
        body.push_back(color);
    }
    return body;
}

TEST_F(ProjectCommands, SheetRolesCarryTheHandEditsAlongInOneStep) {
    ASSERT_TRUE(run("new", {{"format", "sprites"}}).ok());
    // $D025 (0), a colour no role had (5) and column 0's own colour (12).
    ASSERT_TRUE(run_command_caught(*app, "paint", parse(R"({"label":"Pen"})"), paint_body({{0, 0}, {1, 5}, {2, 12}})).ok());
    json::Value settings = state()["settings"];
    // Changes the second role from 0 to 5 in a copy of the settings; the command takes the whole
    // settings object, not just the changed role.
    settings["sprites"]["colors"][1] = 5;
    const auto steps = state()["history"].size();
    const auto r = run("set_sheet_roles", {{"settings", settings}});
    ASSERT_TRUE(r.ok()) << *r.failure;
    // The new settings and the moved edits make one step, so a single undo below restores both
    // together.
    EXPECT_EQ(r.json["history"].size(), steps + 1);
    EXPECT_EQ(r.json["history"].back()["label"], "Sprite colors");
    // Copies the first three edits out under the lock, which is released when the lambda returns,
    // so it can be called between commands.
    const auto first_edits = [&] {
        const auto doc = app->lock_document();
        return std::vector<std::uint8_t>(doc->edits.data.begin(), doc->edits.data.begin() + 3);
    };
    // The role went from 0 to 5, so the two colours trade places in the edits: the pixel drawn in
    // 0 becomes 5 and the one drawn in 5 becomes 0. The 12 belongs to neither and stays.
    EXPECT_EQ(first_edits(), (std::vector<std::uint8_t>{5, 0, 12}));
    ASSERT_TRUE(run("undo").ok());
    EXPECT_EQ(state()["settings"]["sprites"]["colors"][1], 0);
    EXPECT_EQ(first_edits(), (std::vector<std::uint8_t>{0, 5, 12}));
    // A bad argument changes nothing.
    const json::Value before = state();
    EXPECT_EQ(*run("set_sheet_roles").failure, "settings: invalid type: null, expected struct Settings");
    // Settings of the wrong type are refused too; only the presence of a message is checked here,
    // not its wording.
    EXPECT_TRUE(run("set_sheet_roles", {{"settings", 3}}).failure.has_value());
    EXPECT_EQ(state()["history"], before["history"]);
    EXPECT_EQ(state()["settings"], before["settings"]);
}

TEST_F(ProjectCommands, FreezingASheetKeepsTheRolesItChose) {
    ASSERT_TRUE(run("new", {{"format", "sprites"}}).ok());
    set_source(std::nullopt);
    ASSERT_TRUE(state()["settings"]["sprites"]["auto"].get<bool>());
    const auto r = run("bake");
    ASSERT_TRUE(r.ok()) << *r.failure;
    EXPECT_NE(r.json["note"].get<std::string>().find("the sprite colors"), std::string::npos) << r.json["note"];
    // The freeze turns auto off as well as storing the four roles, so they stand as fixed settings
    // afterwards.
    EXPECT_FALSE(r.json["settings"]["sprites"]["auto"].get<bool>());
    EXPECT_EQ(r.json["settings"]["sprites"]["colors"], parse("[4,0,12,1]"));
}

TEST_F(ProjectCommands, FreezingABitmapWithSpritesPinsEverySpriteWhereItIs) {
    ASSERT_TRUE(run("new", {{"format", "koalaspr"}}).ok());
    app->lock_document()->replace_source(
        core::Source{"photo.png", std::nullopt,
                     std::make_shared<const core::SourcePicture>(core::testing_pictures::photo(320, 200))},
        "Source");
    // This render shows where the automatic sprites lie before the freeze, and its report is the
    // measure for the pins.
    const auto rendered = run("render");
    ASSERT_TRUE(rendered.ok()) << *rendered.failure;
    const json::Value sprites = rendered.json["report"]["sprites"], shared = rendered.json["report"]["shared"];
    // More than one sprite is needed for the plural in the note below and for the order of the
    // pins to matter.
    ASSERT_GT(sprites.size(), 1u);
    const auto r = run("bake");
    ASSERT_TRUE(r.ok()) << *r.failure;
    const std::string where = fmt::format("the {} sprites where they are", sprites.size());
    EXPECT_NE(r.json["note"].get<std::string>().find(where), std::string::npos) << r.json["note"];
    const json::Value& ks = r.json["settings"]["ks"];
    EXPECT_EQ(ks["d025"], shared[0]);
    EXPECT_EQ(ks["d026"], shared[1]);
    // The sizes must match before the loop indexes both lists. Pins come in the report's order, so
    // pin i is compared with sprite i in place, kind and own colour.
    ASSERT_EQ(ks["pins"].size(), sprites.size());
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ks["pins"][i]["x"], sprites[i]["x"]);
        EXPECT_EQ(ks["pins"][i]["y"], sprites[i]["y"]);
        EXPECT_EQ(ks["pins"][i]["kind"], sprites[i]["kind"]);
        EXPECT_EQ(ks["pins"][i]["own"], sprites[i]["own"]);
    }
    // Frozen, the pinned picture converts to the same sprites.
    const json::Value again = run("render").json["report"]["sprites"];
    // Rendering again checks that the pins are obeyed, not just stored: the same number of sprites
    // comes back at the same x positions.
    ASSERT_EQ(again.size(), sprites.size());
    for (std::size_t i = 0; i < sprites.size(); ++i) EXPECT_EQ(again[i]["x"], sprites[i]["x"]);
}

// The first count is cells or sprites, the second is pixels: {2, 1234} reads as 1,234 pixels in 2
// cells. No cells means no clash; cells without pixels means over the limit but unchanged. The
// sprite_sheet flag picks the noun, and has_picture picks the wording for colors that were already
// shown.
TEST(RecolorNote, CountsAndNouns) {
    struct Case {
        core::RecolorCounts counts;
        bool sprite_sheet;
        bool has_picture;
        std::string_view note;
    };
    const Case cases[] = {
        {{0, 0}, false, false, "No cells clash."},
        {{0, 0}, true, true, "No sprites clash."},
        {{1, 1}, false, false, "1 pixel recolored in 1 cell that clashed (Undo brings them back)."},
        {{2, 1234}, false, false, "1,234 pixels recolored in 2 cells that clashed (Undo brings them back)."},
        {{3, 0}, false, false, "3 cells over the limit, but recoloring changes none of their pixels."},
        {{1, 0}, true, true, "1 sprite over the limit, but recoloring changes none of their pixels."},
        {{1, 2}, true, true,
         "2 pixels in 1 sprite that clashed now hold the colors the C64 showed for them, as the picture already did "
         "(Undo brings them back)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::recolor_note(c.counts, c.sprite_sheet, c.has_picture), c.note) << c.note;

    // The plural is used for everything but 1, zero included, and the thousands comma first
    // appears between 999 and 1000.
    const std::pair<std::uint64_t, std::string_view> counts[] = {
        {0, "0 cells"}, {1, "1 cell"}, {2, "2 cells"}, {999, "999 cells"}, {1000, "1,000 cells"}, {1234567, "1,234,567 cells"},
    };
    for (const auto& [n, text] : counts) EXPECT_EQ(core::count_with_noun(n, "cell"), text);
}

// --- save_project ---

TEST_F(ProjectCommands, SavingOverTheSourcePictureFailsWithoutWriting) {
    const fs::path source = folder / "grey.png";
    write_text(source, "the picture's own bytes");
    // The links and the detour through "sub" name the same file under other paths, so comparing
    // path texts wouldn't catch them. "sub" has to exist for the ".." path to resolve.
    fs::create_symlink(source, folder / "link.kelvorin");
    fs::create_hard_link(source, folder / "hard.kelvorin");
    fs::create_directories(folder / "sub");
    set_source(source.string());
    // The second value is the name the message must show: the last part of the path the user
    // chose, not the name of the source behind it.
    const std::pair<fs::path, std::string_view> cases[] = {
        {source, "grey.png"},
        {folder / "link.kelvorin", "link.kelvorin"},
        {folder / "hard.kelvorin", "hard.kelvorin"},
        {folder / "sub" / ".." / "grey.png", "grey.png"},
    };
    for (const auto& [path, name] : cases) {
        const auto r = run("save_project", {{"path", path.string()}});
        ASSERT_FALSE(r.ok()) << path;
        EXPECT_EQ(*r.failure,
                  fmt::format("{} is the picture this project comes from: save the project under another name.", name));
        // The refusal has to come before any write. The bytes are unchanged, and the link is still
        // a link, so it wasn't replaced by a new file either.
        EXPECT_EQ(read_text(source), "the picture's own bytes");
        EXPECT_TRUE(fs::is_symlink(folder / "link.kelvorin"));
    }
    // A refused save neither gives the document a path nor marks it as saved.
    EXPECT_EQ(state()["path"], nullptr);
    EXPECT_EQ(state()["dirty"], true);
}

TEST_F(ProjectCommands, SavingOverTheOpenedC64FileFails) {
    const fs::path file = folder / "pic.kla";
    write_text(file, "koala bytes");
    {
        auto doc = app->lock_document();
        // There is no source here; the path in the import record alone must be enough to protect
        // the opened file. The block frees the document before the save.
        doc->imported = core::ImportFile{"pic.kla", "Koala", doc->settings,
                                         std::make_shared<const core::EditLayer>(doc->edits), file.string()};
    }
    // Saving to the link would write through to the koala file, whose name differs from the one in
    // the message.
    fs::create_symlink(file, folder / "pic.kelvorin");
    const auto r = run("save_project", {{"path", (folder / "pic.kelvorin").string()}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(*r.failure, "pic.kelvorin is the picture this project comes from: save the project under another name.");
    EXPECT_EQ(read_text(file), "koala bytes");
}

TEST_F(ProjectCommands, SavingIntoAMissingFolder) {
    const auto r = run("save_project", {{"path", (folder / "gone" / "new.kelvorin").string()}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(*r.failure, "Couldn't save new.kelvorin: its folder isn't there any more.");
    // The missing folder isn't created to make the save succeed.
    EXPECT_FALSE(fs::exists(folder / "gone"));
    EXPECT_EQ(state()["path"], nullptr);
}

TEST_F(ProjectCommands, SaveAndOpenAgain) {
    set_source(std::nullopt);
    const fs::path project = folder / "work.kelvorin";
    const auto saved = run("save_project", {{"path", project.string()}});
    ASSERT_TRUE(saved.ok()) << *saved.failure;
    EXPECT_EQ(saved.json["path"], project.string());
    EXPECT_EQ(saved.json["dirty"], false);
    // The in-memory source was written beside the project, and the document now names it.
    EXPECT_TRUE(fs::exists(folder / "work-source.png"));
    EXPECT_EQ(saved.json["source"]["path"], (folder / "work-source.png").string());

    // Moves to another format and fills the carried pair, so that the checks after opening can
    // tell the project's own state from what was there before: the format has to return to koala
    // and the pair has to be cleared.
    ASSERT_TRUE(run("new", {{"format", "hires"}}).ok());
    const core::Settings now = app->lock_document()->settings;
    *app->lock_carried() = CarriedPair{extract_carried_settings(now), extract_carried_settings(now)};
    const auto opened = run("open_project", {{"path", project.string()}});
    ASSERT_TRUE(opened.ok()) << *opened.failure;
    EXPECT_EQ(opened.json["settings"]["format"], "koala");
    EXPECT_EQ(opened.json["path"], project.string());
    EXPECT_EQ(opened.json["source"]["name"], "work-source.png");
    // Opening starts a new history; the steps made before the save aren't brought back.
    EXPECT_EQ(opened.json["history"], json::Value::array());
    EXPECT_EQ(opened.json["missing_source"], nullptr);
    EXPECT_EQ(opened.json["note"], nullptr);
    EXPECT_FALSE(app->lock_carried()->has_value());
}

TEST_F(ProjectCommands, OpeningAProjectWhoseSourceIsGone) {
    set_source(std::nullopt);
    const fs::path project = folder / "work.kelvorin";
    ASSERT_TRUE(run("save_project", {{"path", project.string()}}).ok());
    // Saving wrote this picture beside the project. Without it the project still opens, with no
    // source and with missing_source set to a text that tells the user.
    fs::remove(folder / "work-source.png");
    const auto opened = run("open_project", {{"path", project.string()}});
    ASSERT_TRUE(opened.ok()) << *opened.failure;
    EXPECT_EQ(opened.json["source"], nullptr);
    EXPECT_TRUE(opened.json["missing_source"].is_string());
}

// A path the system would cut at its NUL once named one existing folder for every "-source-N.png"
// and saved the picture and the project into one file "x"; every path command refuses it at once.
TEST_F(ProjectCommands, APathWithANulCharacterIsRefusedBeforeAnythingIsWritten) {
    set_source(std::nullopt);
    ASSERT_TRUE(fs::create_directory(folder / "dir"));
    // The lengths are given because a string built from the bare literal would end at the NUL:
    // "/\0x" has 3 characters and "\0.kelvorin" has 10. The paths are a lone NUL, one inside the
    // folder "dir" and one after "x".
    for (const std::string& path : {std::string("\0", 1), (folder / "dir").string() + std::string("/\0x", 3),
                                    (folder / "x").string() + std::string("\0.kelvorin", 10)})
        for (const char* command : {"save_project", "open_project", "open_file", "open_source"}) {
            const auto r = run(command, {{"path", path}});
            ASSERT_FALSE(r.ok()) << command;
            EXPECT_TRUE(r.failure->starts_with("path: invalid value: string ")) << *r.failure;
            EXPECT_TRUE(r.failure->ends_with(", expected a path without a NUL character")) << *r.failure;
        }
    EXPECT_EQ(state()["dirty"], true);
    EXPECT_EQ(state()["path"], nullptr);
    // Cut at its NUL, the third path would name "x" and the second would name "dir", so these are
    // the two places where a stray write would show.
    EXPECT_FALSE(fs::exists(folder / "x"));
    EXPECT_TRUE(fs::is_empty(folder / "dir"));
}

// --- open_project ---

TEST_F(ProjectCommands, OpeningADeletedFileNamesItOnly) {
    // A new document is koala, so hires proves below that the open document was kept and not
    // replaced by a blank one.
    ASSERT_TRUE(run("new", {{"format", "hires"}}).ok());
    const core::Settings now = app->lock_document()->settings;
    *app->lock_carried() = CarriedPair{extract_carried_settings(now), extract_carried_settings(now)};
    const auto r = run("open_project", {{"path", (folder / "gone.kelvorin").string()}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(*r.failure, "gone.kelvorin isn't there any more (moved or deleted?).");
    // The open document and the carried pair stay.
    EXPECT_EQ(state()["settings"]["format"], "hires");
    EXPECT_TRUE(app->lock_carried()->has_value());
    // A link whose target is gone counts as gone too.
    fs::create_symlink(folder / "nowhere.kelvorin", folder / "dangling.kelvorin");
    EXPECT_EQ(*run("open_project", {{"path", (folder / "dangling.kelvorin").string()}}).failure,
              "dangling.kelvorin isn't there any more (moved or deleted?).");
    // A missing argument is reported as a wrong type, before any file is looked for.
    EXPECT_EQ(*run("open_project").failure, "path: invalid type: null, expected path string");
}

TEST_F(ProjectCommands, OpeningSomethingElseKeepsTheDocument) {
    write_text(folder / "notes.kelvorin", "not json");
    const auto r = run("open_project", {{"path", (folder / "notes.kelvorin").string()}});
    ASSERT_FALSE(r.ok());
    // Only the start of the message is compared, since the reason that follows it isn't part of
    // this test.
    EXPECT_TRUE(r.failure->starts_with("Couldn't open notes.kelvorin: it isn't a Kelvorin project")) << *r.failure;
    EXPECT_EQ(state()["settings"]["format"], "koala");
}

// --- the helpers ---

TEST(ProjectHelpers, ExplainFileError) {
    const fs::path path = "/some/folder/art.kelvorin";
    // Makes an I/O error of the given kind with a fixed system text. That text shows up only for
    // the kind "other"; the two kinds before it have wordings of their own.
    const auto io = [](core::IoErrorKind kind) { return core::EngineError(core::IoError{kind, "system text", 0, {}}); };
    const std::pair<core::EngineError, std::string_view> cases[] = {
        {io(core::IoErrorKind::permission_denied),
         "Couldn't save art.kelvorin: the file is read-only or in use (access denied)."},
        {io(core::IoErrorKind::not_found), "Couldn't save art.kelvorin: its folder isn't there any more."},
        {io(core::IoErrorKind::other), "Couldn't save art.kelvorin: system text."},
        {core::EngineError::msg("the disk is full..."), "Couldn't save art.kelvorin: the disk is full."},
        {core::EngineError::msg("no room."), "Couldn't save art.kelvorin: no room."},
        {core::EngineError::msg("no room"), "Couldn't save art.kelvorin: no room."},
    };
    // The message ends with exactly one full stop, whatever the error's text ends with: "no room",
    // "no room." and the three dots after "full" all come out with one.
    for (const auto& [error, text] : cases) EXPECT_EQ(explain_file_error(path, error), text);
    // A path without a last component is shown whole.
    EXPECT_EQ(explain_file_error("/some/folder/", core::EngineError::msg("x")), "Couldn't save /some/folder/: x.");
}

TEST(ProjectHelpers, ExplainMissingFileLooksAgain) {
    Folder folder;
    write_text(folder / "here.kelvorin", "{}");
    // The helper checks the disk itself: a file that is there gets the plain read failure, and
    // only one that is really absent is called moved or deleted.
    EXPECT_EQ(explain_missing_file(folder / "here.kelvorin"), "Couldn't read here.kelvorin: not found");
    EXPECT_EQ(explain_missing_file(folder / "away.kelvorin"), "away.kelvorin isn't there any more (moved or deleted?).");
}

TEST(ProjectHelpers, SameFile) {
    Folder folder;
    write_text(folder / "a", "a");
    write_text(folder / "b", "b");
    fs::create_symlink(folder / "a", folder / "to-a");
    EXPECT_TRUE(same_file(folder / "a", folder / "a"));
    // Links are followed, so a link and its target count as one file; the save tests above depend
    // on this.
    EXPECT_TRUE(same_file(folder / "to-a", folder / "a"));
    EXPECT_FALSE(same_file(folder / "a", folder / "b"));
    // A file that doesn't exist matches nothing, not even its own path, and the missing file gives
    // false, not an exception.
    EXPECT_FALSE(same_file(folder / "missing", folder / "missing"));
    EXPECT_FALSE(same_file(folder / "a", folder / "missing"));
}

}  // namespace
}  // namespace kelvorin::api

/*
 * Checks that a project file gives back the document saved in it, and what happens when the file,
 * its source picture or the save itself goes wrong. Most tests write a project into a temporary
 * folder, often replace one entry through damaged, and look at what read_project returns: the
 * document, a note on what was left out and the name of a missing source. save_project also
 * updates the document's path and dirty flag, and stores a pasted picture beside the project;
 * write_project only writes the file. Damage to one part costs that part alone, while a broken
 * overall structure fails the whole read.
 */
#include "core/project/project.hpp"

#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "core/project/paths.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <sys/stat.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvorin::core {
namespace {

using testing::TempFolder;
using testing::exists;
using testing::file_text;
using testing::put_file;

// Every fourth byte from index 3 is an alpha value, so the picture is fully opaque whatever the
// shade. Tests that load a picture back use the shade to recognise it.
std::shared_ptr<const SourcePicture> small_picture(std::uint8_t shade = 40) {
    auto p = std::make_shared<SourcePicture>();
    p->w = 4;
    p->h = 3;
    p->rgba.assign(4 * 3 * 4, shade);
    for (std::size_t i = 3; i < p->rgba.size(); i += 4) p->rgba[i] = 255;
    return p;
}

void put_png(const std::string& path, const SourcePicture& picture) {
    auto png = picture.encode_png();
    ASSERT_TRUE(png);
    put_file(path, std::string(png->begin(), png->end()));
}

// A document with something in every part the project keeps.
Document full_document() {
    Document d = Document::blank(Format::koala);
    d.edits.data.at(5) = 3;
    d.edits.data.at(700) = 0x10 | 7;
    d.sketch.data.at(9) = sketch_rgba(1, 2, 3, 255);
    // The painted state is written only while these settings match the document's, so they are
    // copied here.
    d.painted_settings = d.settings;
    d.painted_best = true;
    // The mask has one entry for each pixel of the selection, 4 times 2, and only one is set.
    std::vector<std::uint8_t> mask(4 * 2, 0);
    mask[1] = 1;
    d.selections.push_back(*SavedSelection::make("Sky", 4, 2, {2, 1}, mask));
    // A guide may lie outside the picture, so one position is negative.
    d.guides = {{GuideAxis::x, 160}, {GuideAxis::y, -3}};
    Settings implied;
    implied.format = Format::hires;
    // Width and height are left at 0 for effective() to fill in. The layer below takes its size
    // from the result and must be made afterwards.
    implied.w = 0;
    implied.h = 0;
    implied = implied.effective();
    EditLayer own(implied.w, implied.h);
    own.data.at(0) = 1;
    d.imported = ImportFile{"pic.art", "Art Studio", implied, std::make_shared<const EditLayer>(own), std::nullopt};
    return d;
}

TEST(ProjectWrite, ABlankDocumentWritesOnlyTheKeysAlwaysWritten) {
    TempFolder dir;
    const Document d = Document::blank(Format::koala);
    auto text = project_text(d, dir / "work.kelvorin");
    ASSERT_TRUE(text);
    // The bytes are compared as text, so the indent and the order of keys count, as does the lack
    // of a newline after the last brace.
    EXPECT_TRUE(text->starts_with("{\n  \"kelvorin\": 1,\n  \"settings\": {\n    \"format\": \"koala\",\n"));
    EXPECT_TRUE(text->ends_with("\n  },\n  \"source\": null,\n  \"source_abs\": null,\n  \"edits\": null\n}"));
    const auto tree = nlohmann::json::parse(*text);
    // The two ends don't show what lies between them; the count catches an optional key written
    // for an empty part.
    EXPECT_EQ(tree.size(), 5u);
}

TEST(ProjectWrite, EveryPartInItsPlaceAndTwoSavesGiveTheSameBytes) {
    TempFolder dir;
    Document d = full_document();
    const std::string path = dir / "work.kelvorin";
    ASSERT_TRUE(save_project(d, path));
    const std::string first = file_text(path);
    ASSERT_TRUE(save_project(d, path));
    EXPECT_EQ(file_text(path), first);
    EXPECT_FALSE(d.dirty);
    EXPECT_EQ(d.path, path);

    // The keys are collected with the streaming reader because nlohmann::json sorts them and would
    // hide the file's order.
    std::vector<std::string> keys;
    json::TextReader r(first);
    ASSERT_TRUE(r.begin_object());
    // The loop ends on a read error or on the end of the object. Each value has to be skipped
    // before the next key can be read.
    for (auto key = r.next_key(); key && *key; key = r.next_key()) {
        keys.push_back(**key);
        ASSERT_TRUE(r.skip_value());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"kelvorin", "settings", "source", "source_abs", "edits", "sketch",
                                              "imported", "painted", "selections", "guides"}));
    EXPECT_NE(first.find("\"guides\": [\n    {\n      \"axis\": \"x\",\n      \"at\": 160\n    },"), std::string::npos);
    EXPECT_NE(first.find("\"painted\": \"best\""), std::string::npos);
}

// The painted key needs two things: at least one hand edit, and painted settings equal to the
// document's in everything but the border.
TEST(ProjectWrite, NoPaintedStateWithoutEditsOrUnderOtherSettings) {
    TempFolder dir;
    Document d = full_document();
    d.painted_settings->dither.strength = 0.25f;
    EXPECT_EQ(project_text(d, dir / "a.kelvorin")->find("\"painted\""), std::string::npos);
    d.painted_settings = d.settings;
    // Picks a border that surely differs: 3, or 4 when it is 3 already.
    d.painted_settings->border = d.settings.border == 3 ? 4 : 3;  // the border alone doesn't count
    EXPECT_NE(project_text(d, dir / "a.kelvorin")->find("\"painted\": \"best\""), std::string::npos);
    // A fresh layer of the same size holds no edits, so the key goes although the settings still
    // match.
    d.edits = EditLayer(d.settings.w, d.settings.h);
    EXPECT_EQ(project_text(d, dir / "a.kelvorin")->find("\"painted\""), std::string::npos);
}

TEST(ProjectWrite, RecoveryValueIsWrittenLast) {
    TempFolder dir;
    const Document d = Document::blank(Format::koala);
    auto text = project_text(d, dir / "x.kelvorin", nlohmann::json{{"edits", 2}});
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->ends_with("\"edits\": null,\n  \"recovery\": {\n    \"edits\": 2\n  }\n}"));
}

// Compares part by part, then writes the document that was read and expects the same bytes, which
// would also show a loss the comparisons don't look at.
TEST(ProjectRead, ARoundTripKeepsEveryPart) {
    TempFolder dir;
    Document d = full_document();
    const std::string path = dir / "work.kelvorin";
    ASSERT_TRUE(save_project(d, path));
    auto read = read_project(path);
    ASSERT_TRUE(read) << read.error().display();
    const Document& back = read->document;
    EXPECT_FALSE(read->note);
    EXPECT_FALSE(read->missing_source);
    EXPECT_FALSE(back.dirty);
    EXPECT_EQ(back.path, path);
    EXPECT_EQ(back.settings, d.settings);
    EXPECT_EQ(back.edits, d.edits);
    EXPECT_EQ(back.sketch, d.sketch);
    EXPECT_EQ(back.selections, d.selections);
    EXPECT_EQ(back.guides, d.guides);
    // The file holds only the word best for the painted state, so the reader takes the settings
    // from the document itself.
    EXPECT_EQ(back.painted_settings, d.settings);
    EXPECT_TRUE(back.painted_best);
    ASSERT_TRUE(back.imported);
    EXPECT_EQ(back.imported->name, "pic.art");
    EXPECT_EQ(back.imported->read_as, "Art Studio");
    // The layers are held by pointer, so their contents are compared.
    EXPECT_EQ(*back.imported->picture, *d.imported->picture);
    // The undo history isn't part of the file.
    EXPECT_TRUE(back.undo.empty());
    // Written again it is the same file.
    auto again = project_text(back, path);
    EXPECT_EQ(*again, file_text(path));
}

// The saved text of the full document with one entry replaced.
std::string damaged(const std::string& path, const std::string& key, const nlohmann::json& value) {
    // The ordered tree keeps the file's order of keys, so the text differs from the saved one in
    // the replaced entry alone.
    nlohmann::ordered_json tree = nlohmann::ordered_json::parse(file_text(path));
    tree[key] = value;
    return tree.dump(2);
}

TEST(ProjectRead, EachDamagedPartIsLeftOutWithItsSentenceAndTheRestOpens) {
    TempFolder dir;
    Document d = full_document();
    const std::string good = dir / "good.kelvorin";
    ASSERT_TRUE(save_project(d, good));
    const nlohmann::json selection = nlohmann::json::parse(file_text(good))["selections"][0];
    nlohmann::json sky_again = selection;
    // Names are compared without outer spaces or case, so this counts as a second Sky and is
    // dropped.
    sky_again["name"] = " SKY ";
    nlohmann::json bad_mask = selection;
    bad_mask["name"] = "Sea";
    // This mask can't be decoded. Together with the bare 7 in its case it makes two lost
    // selections, which is why that sentence is in the plural.
    bad_mask["mask"] = "99";

    const struct {
        const char* name;
        std::string key;
        nlohmann::json value;
        std::string note;
    } cases[] = {
        {"edits of another size", "edits", "5,0", "The hand edits couldn't be read and were left out."},
        {"sketch", "sketch", "nonsense", "The sketch couldn't be read and was left out."},
        {"settings", "settings", {{"format", 5}},
         "The settings couldn't be read, so the default settings are used."},
        {"opened file", "imported",
         {{"name", "pic.art"}, {"read_as", "Art Studio"}, {"settings", nlohmann::json::object()}, {"picture", "3"}},
         "The opened file's own picture couldn't be read and was left out: every pixel counts as a hand edit."},
        {"a selection named twice", "selections", {selection, sky_again},
         "A saved selection couldn't be read and was left out."},
        {"selections", "selections", {selection, bad_mask, 7},
         "Some saved selections couldn't be read and were left out."},
        {"guides", "guides", {{{"axis", "z"}, {"at", 3}}, {{"axis", "y"}, {"at", 4}}},
         "Some guides couldn't be read and were left out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "damaged.kelvorin";
        put_file(path, damaged(good, c.key, c.value));
        auto read = read_project(path);
        ASSERT_TRUE(read) << read.error().display();
        EXPECT_EQ(read->note, c.note);
        // Leaving a part out makes the document differ from its file, so it counts as unsaved.
        EXPECT_TRUE(read->document.dirty);
        const Document& back = read->document;
        // Edits and sketch are compared only while the saved settings hold. Under the default
        // settings that replace damaged ones, the picture's format may be another.
        if (c.key != "edits" && c.key != "settings") {
            EXPECT_EQ(back.edits, d.edits);
        }
        if (c.key != "sketch" && c.key != "settings") {
            EXPECT_EQ(back.sketch, d.sketch);
        }
        if (c.key != "guides") {
            EXPECT_EQ(back.guides, d.guides);
        }
        if (c.key != "selections") {
            EXPECT_EQ(back.selections, d.selections);
        }
        // Only its presence is checked, since the case with damaged settings shares this line.
        if (c.key != "imported") {
            EXPECT_TRUE(back.imported);
        }
    }
}

// The settings fall back to the defaults as a whole, but the source and the guides are read
// independently of them.
TEST(ProjectRead, DamagedSettingsKeepTheSourceAndTheRest) {
    TempFolder dir;
    const std::string picture = dir / "photo.png";
    put_png(picture, *small_picture());
    Document d = Document::blank(Format::koala);
    d.source = Source{"photo.png", picture, small_picture()};
    d.guides = {{GuideAxis::y, 10}};
    const std::string path = dir / "work.kelvorin";
    ASSERT_TRUE(save_project(d, path));
    // The old text is read in full before put_file writes, so the same path can serve as both
    // input and output.
    put_file(path, damaged(path, "settings", {{"tone", 3}}));
    auto read = read_project(path);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->document.source);
    EXPECT_EQ(*read->document.source->picture, *small_picture());
    EXPECT_EQ(read->document.settings, Settings().effective());
    EXPECT_EQ(read->document.guides, d.guides);
}

// The list holds 152 entries: y at 501, x at 0 twice, then x from 1 to 149. The first is out of
// range and one of the zeros is a repeat. Of the 150 left the first 100 are kept, x from 0 to 99.
// None of this gives a note or makes the document dirty.
TEST(ProjectRead, GuidesOutOfRangeOrRepeatedAreDroppedQuietly) {
    TempFolder dir;
    Document d = Document::blank(Format::koala);
    const std::string path = dir / "g.kelvorin";
    ASSERT_TRUE(save_project(d, path));
    nlohmann::json guides = nlohmann::json::array();
    for (int i = 0; i < 150; ++i) guides.push_back({{"axis", "x"}, {"at", i}});
    guides.insert(guides.begin(), nlohmann::json::object({{"axis", "y"}, {"at", 501}}));
    // Inserted second, so the repeat stands right before the x guide at 0 from the loop.
    guides.insert(guides.begin() + 1, nlohmann::json::object({{"axis", "x"}, {"at", 0}}));
    put_file(path, damaged(path, "guides", guides));
    auto read = read_project(path);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->note);
    EXPECT_FALSE(read->document.dirty);
    ASSERT_EQ(read->document.guides.size(), 100u);
    EXPECT_EQ(read->document.guides.front(), (Guide{GuideAxis::x, 0}));
    EXPECT_EQ(read->document.guides.back(), (Guide{GuideAxis::x, 99}));
}

// These are the errors that stop the read: a newer version, a missing or repeated key, an unknown
// painted word, a list that is too short and a file that isn't there.
TEST(ProjectRead, VersionsAndFatalErrors) {
    TempFolder dir;
    const std::string path = dir / "v.kelvorin";
    ASSERT_TRUE(write_project(Document::blank(Format::koala), path));
    put_file(path, damaged(path, "kelvorin", 2));
    auto newer = read_project(path);
    ASSERT_FALSE(newer);
    EXPECT_EQ(newer.error().display(), "this project was saved by a newer Kelvorin");

    // An older version number is accepted.
    put_file(path, damaged(path, "kelvorin", 0));
    EXPECT_TRUE(read_project(path));

    put_file(path, R"({"settings": {}})");
    auto missing = read_project(path);
    ASSERT_FALSE(missing);
    // Column 16 is the closing brace: a field is known to be missing only when the object ends.
    EXPECT_EQ(missing.error().display(), "missing field `kelvorin` at line 1 column 16");

    put_file(path, R"({"kelvorin": 1, "settings": {}, "painted": "slow"})");
    auto painted = read_project(path);
    ASSERT_FALSE(painted);
    // Index 3 goes with contents that can't be understood, index 2 with a file that can't be
    // reached, as at the end of this test.
    EXPECT_EQ(painted.error().index(), 3u);
    EXPECT_NE(painted.error().display().find("unknown variant `slow`, expected `fast` or `best`"), std::string::npos);

    // A list is read as the fields in their order, here the version and the settings; the others
    // may be left off.
    put_file(path, R"([1, {}])");
    EXPECT_TRUE(read_project(path));
    put_file(path, R"([1])");
    EXPECT_EQ(read_project(path).error().display(),
              "invalid length 1, expected struct ProjectFile with 11 elements at line 1 column 3");
    put_file(path, R"({"kelvorin": 1, "settings": {}, "kelvorin": 1})");
    EXPECT_FALSE(read_project(path));
    // A repeated key inside the settings is fatal too, though a wrong value there would only bring
    // the defaults.
    put_file(path, R"({"kelvorin": 1, "settings": {"w": 1, "w": 2}})");
    EXPECT_FALSE(read_project(path));

    auto absent = read_project(dir / "none.kelvorin");
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().index(), 2u);
}

// The stored relative name leads nowhere, so the absolute path is tried. Name and path then come
// from the file that was found.
TEST(ProjectRead, AMovedSourceIsFoundThroughItsAbsolutePath) {
    TempFolder dir;
    std::filesystem::create_directories(dir / "p");
    std::filesystem::create_directories(dir / "elsewhere");
    const std::string picture = dir / "elsewhere/photo.png";
    put_png(picture, *small_picture(90));
    const std::string path = dir / "p/work.kelvorin";
    put_file(path, R"({"kelvorin": 1, "settings": {}, "source": "gone.png", "source_abs": ")" + picture + "\"}");
    auto read = read_project(path);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->document.source);
    EXPECT_EQ(read->document.source->name, "photo.png");
    EXPECT_EQ(read->document.source->path, picture);
    EXPECT_FALSE(read->missing_source);
}

// A source found under neither path isn't damage: there is no note and nothing to save, but the
// names are kept so that saving again doesn't lose them.
TEST(ProjectRead, AMissingSourceIsRememberedAndWrittenAgain) {
    TempFolder dir;
    const std::string path = dir / "work.kelvorin";
    const std::string abs = dir / "old/photo.png";
    put_file(path, R"({"kelvorin": 1, "settings": {}, "source": "raw/photo.png", "source_abs": ")" + abs + "\"}");
    auto read = read_project(path);
    ASSERT_TRUE(read);
    const Document& d = read->document;
    EXPECT_FALSE(d.source);
    ASSERT_TRUE(d.lost_source);
    EXPECT_EQ(d.lost_source->name, "raw/photo.png");
    // The candidates stand in the order they are tried: the relative text joined to the project's
    // folder, then the absolute one.
    EXPECT_EQ(d.lost_source->candidates, (std::vector<std::string>{dir / "raw/photo.png", abs}));
    // A reason is given only for a file that was found but couldn't be read.
    EXPECT_FALSE(d.lost_source->why);
    EXPECT_EQ(read->missing_source, "raw/photo.png");
    EXPECT_FALSE(read->note);
    EXPECT_FALSE(d.dirty);

    auto text = project_text(d, path);
    const auto tree = nlohmann::json::parse(*text);
    EXPECT_EQ(tree["source"], "raw/photo.png");
    // The temporary folder may lie inside the home folder, so the expected text goes through the
    // same shortening.
    EXPECT_EQ(tree["source_abs"], home_relative_path(home_folder(), abs));
}

TEST(ProjectRead, AFoundSourceThatIsNoPictureSaysWhyAndTheSecondIsNotTried) {
    TempFolder dir;
    put_file(dir / "photo.png", "not a picture");
    put_png(dir / "fine.png", *small_picture());
    const std::string path = dir / "work.kelvorin";
    // With damaged edits too, and alone: an unreadable source is said but changes nothing to save.
    for (const bool damaged_edits : {true, false}) {
        // The second path names a good picture on purpose: had the reader gone on to it, the
        // document would have a source.
        put_file(path, R"({"kelvorin": 1, "settings": {}, "source": "photo.png", "source_abs": ")" +
                           (dir / "fine.png") + (damaged_edits ? R"(", "edits": "x"})" : R"("})"));
        auto read = read_project(path);
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->document.source);
        ASSERT_TRUE(read->document.lost_source);
        ASSERT_TRUE(read->document.lost_source->why);
        const std::string why = *read->document.lost_source->why;
        // The note has its own words for the failure, so the reason must come without the loader's
        // opening phrase.
        EXPECT_FALSE(why.starts_with("couldn't read the picture: "));
        // Several sentences are joined in one note, the source's first.
        EXPECT_EQ(read->note, "The source picture photo.png couldn't be read: " + why +
                                  (damaged_edits ? ". The hand edits couldn't be read and were left out." : "."));
        EXPECT_FALSE(read->missing_source);
        // Only the dropped edits change what a save would write; the lost source is written again
        // as it was.
        EXPECT_EQ(read->document.dirty, damaged_edits);
    }
}

// A source named by a pipe, a device or a folder is lost with its reason, at once: the reader
// neither waits for a writer nor reads on without end.
TEST(ProjectRead, ASourceThatIsNoRegularFileIsLostWithItsReason) {
    TempFolder dir;
    const std::string fifo = dir / "photo.png";
    // Opening a pipe to read normally waits for a writer, and this one has none.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.png");
    const std::string path = dir / "work.kelvorin";
    for (const auto& [source, why] : std::vector<std::pair<std::string, std::string>>{
             {"photo.png", "it isn't a regular file"},
             {"/dev/zero", "it isn't a regular file"},
             {"folder.png", "Is a directory (os error 21)"}}) {
        // The device's path is absolute and is used as it stands; the other two are looked up in
        // the project's folder.
        put_file(path, R"({"kelvorin": 1, "settings": {}, "source": ")" + source + "\"}");
        const auto read = read_project(path);
        ASSERT_TRUE(read) << source;
        ASSERT_TRUE(read->document.lost_source) << source;
        EXPECT_EQ(read->document.lost_source->why, why);
        EXPECT_EQ(read->note, "The source picture " + source + " couldn't be read: " + why + ".");
    }
    // The project itself is read the same way.
    EXPECT_EQ(read_project(fifo).error().display(), "it isn't a regular file");
}

TEST(ProjectSave, AFolderFullOfTakenNamesFailsInsteadOfSearchingOn) {
    TempFolder dir;
    Document d = Document::blank(Format::koala);
    // The picture has no path, so saving the project has to write it to a file first.
    d.replace_source(Source{"pasted", std::nullopt, small_picture()}, "Paste");
    put_file(dir / "work-source.png", "taken");
    // The numbers 2 to 10,000 are 9,999 names; with work-source.png that makes the 10,000 after
    // which the search gives up.
    for (int n = 2; n <= 10'000; ++n) put_file(dir / ("work-source-" + std::to_string(n) + ".png"), "");
    const auto saved = save_project(d, dir / "work.kelvorin");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().display(), "There's no free name for the source picture beside work.kelvorin: "
                                       "work-source.png and the next 9,999 are all taken.");
    // The picture's name is settled before the project is written, so a failure there leaves no
    // project file.
    EXPECT_FALSE(exists(dir / "work.kelvorin"));
    EXPECT_TRUE(d.dirty);
    EXPECT_FALSE(d.source->path);
}

TEST(ProjectSave, APastedPictureIsSavedBesideTheProjectUnderAFreeName) {
    TempFolder dir;
    Document d = Document::blank(Format::koala);
    d.replace_source(Source{"pasted", std::nullopt, small_picture(70)}, "Paste");
    // Going back and forth once means the save meets a history whose paste step has already been
    // undone and redone.
    ASSERT_TRUE(d.undo_step());
    ASSERT_TRUE(d.redo_step());
    put_file(dir / "work-source.png", "taken");
    const std::string path = dir / "work.kelvorin";
    ASSERT_TRUE(save_project(d, path));
    // Numbering starts at 2, and the file that was in the way isn't overwritten.
    const std::string saved = dir / "work-source-2.png";
    ASSERT_TRUE(exists(saved));
    EXPECT_EQ(d.source->path, saved);
    EXPECT_EQ(d.source->name, "work-source-2.png");
    auto back = SourcePicture::load(saved);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *small_picture(70));
    // The picture lies in the project's folder, so its stored text is the bare name.
    EXPECT_EQ(nlohmann::json::parse(file_text(path))["source"], "work-source-2.png");
    // The step that brings the picture back knows its file too.
    ASSERT_TRUE(d.undo_step());
    // Had the save changed only the current source, redo would bring back the name pasted and no
    // path.
    ASSERT_TRUE(d.redo_step());
    ASSERT_TRUE(d.source);
    EXPECT_EQ(d.source->name, "work-source-2.png");
    EXPECT_EQ(d.source->path, saved);
}

TEST(ProjectSave, ATargetThatCantBeReplacedLeavesNothingBehindAndTheDocumentDirty) {
    TempFolder dir;
    Document d = Document::blank(Format::koala);
    d.replace_source(Source{"pasted", std::nullopt, small_picture()}, "Paste");
    ASSERT_TRUE(d.dirty);
    // A folder in the project's place can't be replaced by a file.
    const std::string path = dir / "work.kelvorin";
    std::filesystem::create_directories(path + "/inside");
    auto saved = save_project(d, path);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().index(), 2u);
    // Neither the picture nor the temporary file may stay behind, and the document keeps no path
    // to either file, so a later save starts afresh.
    EXPECT_FALSE(exists(dir / "work-source.png"));
    EXPECT_FALSE(exists(dir / "work.kelvorin.tmp"));
    EXPECT_TRUE(d.dirty);
    EXPECT_FALSE(d.source->path);
    EXPECT_FALSE(d.path);
}

TEST(ProjectSave, AKilledWriteLeavesThePreviousProjectReadable) {
    TempFolder dir;
    Document d = full_document();
    const std::string path = dir / "work.kelvorin";
    ASSERT_TRUE(save_project(d, path));
    const std::string before = file_text(path);
    // Gives the new version different bytes, so an unchanged file shows that it never replaced the
    // old one.
    d.edits.data.at(6) = 9;
    // The last argument is called during the write, before the new file takes the old one's place.
    // Throwing from it stands for an interruption at that moment.
    EXPECT_THROW(write_project(d, path, std::nullopt, std::nullopt, [] { throw std::runtime_error("killed"); }),
                 std::runtime_error);
    EXPECT_EQ(file_text(path), before);
    EXPECT_TRUE(read_project(path));

    // The same moment again in a child process: SIGKILL can't be caught, so no clean-up code runs
    // there as it does after an exception.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        (void)write_project(d, path, std::nullopt, std::nullopt, [] { ::raise(SIGKILL); });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Had the write run to its end, the child would have exited normally and the comparison below
    // would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(file_text(path), before);
    auto read = read_project(path);
    ASSERT_TRUE(read);
    // full_document leaves this entry unset, so the value shows that the earlier save was read.
    EXPECT_EQ(read->document.edits.data.at(6), EDIT_UNSET);
}

TEST(ProjectRecovery, TheNoteIsReadAloneAndTheProjectReaderIgnoresIt) {
    TempFolder dir;
    const std::string copy = dir / "copy.kelvorin";
    const nlohmann::json note = {{"edits", 3}, {"imported", nullptr}, {"path", "/x"}, {"source", "a.png"}};
    // The recovery note is the third argument; the plain copy further down is written without one.
    ASSERT_TRUE(write_project(full_document(), copy, std::optional<json::Value>(note)));
    EXPECT_EQ(read_recovery_info(copy), note);
    auto read = read_project(copy);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->note);

    const std::string plain = dir / "plain.kelvorin";
    ASSERT_TRUE(write_project(full_document(), plain));
    EXPECT_FALSE(read_recovery_info(plain));
    // A repeated key, text after the object and an absent file each give no note instead of an
    // error.
    put_file(plain, R"({"recovery": 1, "recovery": 2})");
    EXPECT_FALSE(read_recovery_info(plain));
    put_file(plain, R"({"recovery": 1} x)");
    EXPECT_FALSE(read_recovery_info(plain));
    EXPECT_FALSE(read_recovery_info(dir / "none"));
}

}  // namespace
}  // namespace kelvorin::core

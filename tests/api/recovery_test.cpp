/*
 * Checks how unsaved work is autosaved, listed, restored and discarded, mostly through the
 * commands the program runs by name. An instance keeps its copy in the recovery folder as a
 * project, a picture and a lock, named after its instance id. While the instance lives, its copy
 * is withheld; once it is dead, another instance may list the copy and take it over or delete it.
 * The tests play the other instance with a second App on the same folder, a forked child, or files
 * written by hand.
 */
#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/recovery.hpp"

#include "core/json/reader.hpp"
#include "tests/core/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvorin::api {
namespace {

namespace fs = std::filesystem;

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

// Two pixels of four bytes. The argument goes into the red of the first and the green of the
// second, so different arguments give pictures that differ and equal ones give pictures that
// compare equal.
std::shared_ptr<const core::SourcePicture> tiny_picture(std::uint8_t red) {
    auto picture = std::make_shared<core::SourcePicture>();
    picture->w = 2;
    picture->h = 1;
    picture->rgba = {red, 0, 0, 255, 0, red, 0, 255};
    return picture;
}

// A stream that can't open its file doesn't throw, so the folder must exist beforehand; the tests
// create it first.
void write_text(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

struct Recovery : ::testing::Test {
    fs::path data;
    std::unique_ptr<App> app;

    void SetUp() override {
        // The process id keeps test runs that go on at the same time apart. A forked child
        // inherits the finished path, so it shares the folder with its parent, which the crash
        // test needs.
        data = fs::temp_directory_path() / fmt::format("kelvorin-recovery-test-{}", ::getpid());
        // Clears what an earlier process with the same id may have left. The folder isn't created
        // again, because one test checks that a clean document doesn't create it.
        fs::remove_all(data);
        app = std::make_unique<App>(unavailable_pipeline(), data);
    }
    void TearDown() override {
        // The app goes before its folder is deleted, so it isn't still running on files that are
        // gone.
        app.reset();
        fs::remove_all(data);
    }
    fs::path folder() const { return data / "recovery"; }
    // Where the user's project lies; nothing is there until a test writes it.
    std::string project_path() const { return (data / "work.kelvorin").string(); }

    // Takes the App as an argument so that a test can speak for another instance than the
    // fixture's. The braces at the end pass an empty request body.
    CommandReply run(App& on, std::string_view name, std::string_view args = "{}") {
        return run_command_caught(on, name, parse(args), {});
    }
    // Puts the document into a state worth autosaving. The document lock ends with this function,
    // before the test runs a command on the same App.
    void make_dirty(App& on, std::optional<std::shared_ptr<const core::SourcePicture>> pasted = std::nullopt) {
        auto doc = on.lock_document();
        doc->dirty = true;
        doc->path = project_path();
        // The source gets a name but no path, so its pixels exist just in memory and have to go
        // into the copy. Without the argument the source is left as it was.
        if (pasted) doc->source = core::Source{"clip.png", std::nullopt, *pasted};
    }
    json::Value copies(App& on) {
        auto reply = run(on, "recovery");
        EXPECT_TRUE(reply.ok());
        return reply.json["copies"];
    }
};

// The identity a copy records of the file its path names.
json::Value identity_of(const fs::path& path) {
    struct stat info {};
    // lstat describes a link itself and not what it points to, so a link and its target have
    // different identities.
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return {{"device", static_cast<std::uint64_t>(info.st_dev)}, {"inode", static_cast<std::uint64_t>(info.st_ino)}};
}

TEST_F(Recovery, ACleanDocumentWritesNothing) {
    const auto reply = run(*app, "autosave");
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply.json, parse(R"({"saved": false})"));
    // Neither the App's construction nor this autosave may create the data folder. The listing and
    // the discard below must leave it absent too.
    EXPECT_FALSE(fs::exists(data));
    EXPECT_EQ(copies(*app), json::Value::array());
    // Discarding one's own copy is fine even when there never was one.
    EXPECT_EQ(run(*app, "discard_recovery").json, json::Value::object());
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(Recovery, ALiveInstancesCopyIsLeftAlone) {
    make_dirty(*app, tiny_picture(200));
    ASSERT_EQ(run(*app, "autosave").json, parse(R"({"saved": true})"));
    const std::string id = app->instance_id();
    EXPECT_TRUE(fs::exists(folder() / (id + ".kelvorin")));
    EXPECT_TRUE(fs::exists(folder() / (id + ".png")));
    EXPECT_TRUE(fs::exists(folder() / (id + ".lock")));
    EXPECT_TRUE(app->lock_document()->dirty) << "an autosave is no save";

    // Its own copy is never offered, nor recoverable.
    EXPECT_EQ(copies(*app), json::Value::array());
    // The command arguments are built with fmt, where a doubled brace stands for a single one: the
    // text becomes an object with the id in it.
    EXPECT_EQ(run(*app, "recover", fmt::format(R"({{"id": "{}"}})", id)).failure,
              "That unsaved work isn't there any more.");

    // Both Apps live in one process, so whether an instance is alive can't be judged by comparing
    // process ids alone.
    App other(unavailable_pipeline(), data);
    EXPECT_EQ(copies(other), json::Value::array());
    for (const char* command : {"recover", "discard_recovery"})
        EXPECT_EQ(run(other, command, fmt::format(R"({{"id": "{}"}})", id)).failure,
                  "That unsaved work isn't there any more.")
            << command;
    for (const char* ending : {".kelvorin", ".png", ".lock"}) EXPECT_TRUE(fs::exists(folder() / (id + ending)));
}

TEST_F(Recovery, ThePastedPictureIsWrittenOnlyWhenItChanged) {
    make_dirty(*app, tiny_picture(10));
    const fs::path png = folder() / (app->instance_id() + ".png");
    ASSERT_TRUE(run(*app, "autosave").ok());
    const auto first = fs::last_write_time(png);
    // Dating the file back by an hour makes a second write show, even if both autosaves fall
    // within one tick of the file system's clock.
    fs::last_write_time(png, first - std::chrono::hours(1));
    ASSERT_TRUE(run(*app, "autosave").ok());
    EXPECT_EQ(fs::last_write_time(png), first - std::chrono::hours(1)) << "same picture: not written again";

    // A picture with other pixels has to be written, so the date set by hand must be gone
    // afterwards.
    make_dirty(*app, tiny_picture(20));
    ASSERT_TRUE(run(*app, "autosave").ok());
    EXPECT_NE(fs::last_write_time(png), first - std::chrono::hours(1));

    // The picture in memory is the same as at the last autosave, yet its file has to come back: a
    // check for changes alone would leave the copy without its picture.
    fs::remove(png);
    ASSERT_TRUE(run(*app, "autosave").ok());
    EXPECT_TRUE(fs::exists(png));

    // `new` makes the copy stale; the lock stays.
    ASSERT_TRUE(run(*app, "new", R"({"format": "koala"})").ok());
    EXPECT_FALSE(fs::exists(png));
    EXPECT_FALSE(fs::exists(recovery_project_path(*app)));
    EXPECT_TRUE(fs::exists(folder() / (app->instance_id() + ".lock")));
}

TEST_F(Recovery, TheListingCleansStrayFilesAndShowsAges) {
    // Files as dead instances might leave them: 111-1-0 has a picture and a lock but no project,
    // so both are cleaned up. abc.kelvorin hasn't the form of an id, so it is neither listed nor
    // deleted.
    fs::create_directories(folder());
    write_text(folder() / "111-1-0.png", "stray");
    write_text(folder() / "111-1-0.lock", "");
    write_text(folder() / "kept.png", "named by a copy");
    write_text(folder() / "abc.kelvorin", "{}");
    write_text(folder() / "222-2-0.kelvorin", R"({"source": "/elsewhere/kept.png", "recovery": {"edits": 3}})");
    // A copy is listed even when its recovery note is null.
    write_text(folder() / "333-3-0.kelvorin", R"({"recovery": null})");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(folder() / "222-2-0.kelvorin", now - std::chrono::seconds(90));
    // A time in the future, as after the clock was set back. It sorts as the newest, and its age
    // is null rather than a negative number.
    fs::last_write_time(folder() / "333-3-0.kelvorin", now + std::chrono::hours(2));

    const json::Value listed = copies(*app);
    ASSERT_EQ(listed.size(), 2u);
    // Newest first: the one from the future, then the one from 90 seconds ago.
    EXPECT_EQ(listed[0]["id"], "333-3-0");
    EXPECT_TRUE(listed[0]["minutes_ago"].is_null());
    EXPECT_EQ(listed[1]["id"], "222-2-0");
    // 90 seconds are one and a half minutes, rounded down to 1.
    EXPECT_EQ(listed[1]["minutes_ago"], 1);
    EXPECT_FALSE(fs::exists(folder() / "111-1-0.png"));
    EXPECT_FALSE(fs::exists(folder() / "111-1-0.lock"));
    EXPECT_TRUE(fs::exists(folder() / "kept.png"));
    EXPECT_TRUE(fs::exists(folder() / "abc.kelvorin"));
}

TEST_F(Recovery, ACopyThatIsNotJsonCantBeRestored) {
    fs::create_directories(folder());
    write_text(folder() / "444-4-0.kelvorin", "this is no JSON");
    // The id is fine and the file exists, so the failure names the damage. Below, ids of a wrong
    // form and a well-formed one without a file share another answer, which doesn't tell which of
    // the two was the case.
    const auto reply = run(*app, "recover", R"({"id": "444-4-0"})");
    ASSERT_TRUE(reply.failure);
    const std::string& text = *reply.failure;
    EXPECT_TRUE(text.starts_with("Couldn't open the unsaved work: it isn't a Kelvorin project, or it is damaged ("))
        << text;
    EXPECT_TRUE(text.ends_with(").")) << text;
    EXPECT_FALSE(text.ends_with("..")) << text;
    // Ids that can't name a copy.
    for (const char* id : {"", "../x", "12a", "555-5-0"})
        EXPECT_EQ(run(*app, "recover", fmt::format(R"({{"id": "{}"}})", id)).failure,
                  "That unsaved work isn't there any more.")
            << id;
    // A missing id is read as null and reported as a wrong type, unlike an empty string, which
    // counts as an id without a copy.
    EXPECT_EQ(run(*app, "recover").failure, "id: invalid type: null, expected a string");
}

TEST_F(Recovery, TheReasonEndsWithOneFullStop) {
    // The reason ends in three dots of its own; they are stripped before the one full stop is
    // added.
    const auto text = explain_project_read_error("/x", "the thing", core::EngineError::msg("it broke..."));
    EXPECT_EQ(text, "Couldn't open the thing: it broke.");
    core::IoError denied;
    denied.kind = core::IoErrorKind::permission_denied;
    denied.text = "Permission denied";
    // The message shows the file's name without its folders, and a refused permission gets words
    // of its own instead of the system's text.
    EXPECT_EQ(wrap_project_open_error("/some/dir/a.kelvorin", denied),
              "Couldn't open a.kelvorin: it is in use or can't be read (access denied).");
    fs::create_directories(data);
    // This file is readable JSON with version 0, so the message speaks of another version of the
    // program, where the damaged file of the test before was called no project.
    write_text(data / "old.kelvorin", R"({"kelvorin": 0})");
    EXPECT_EQ(explain_project_read_error(data / "old.kelvorin", "it", core::JsonError{"bad version", 0, 0}),
              "Couldn't open it: it was saved by an older or different version of Kelvorin (bad version).");
}

TEST_F(Recovery, ACrashedInstancesCopyIsOfferedAndRestored) {
    fs::create_directories(data);
    // The file must exist before the child autosaves, because the copy records its identity.
    // Without that the path would not survive the recovery below.
    write_text(project_path(), "the last save");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child has to be a real process, so that it can die without running a destructor and
    // leave its files behind like a crashed program.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        App crashing(unavailable_pipeline(), data);
        make_dirty(crashing, tiny_picture(99));
        const bool saved = run(crashing, "autosave").json == parse(R"({"saved": true})");
        // A check that fails in the child wouldn't reach the parent's test result, so the failure
        // travels as a "!" after the id.
        const std::string id = crashing.instance_id() + (saved ? "" : "!");
        (void)!::write(ready[1], id.data(), id.size());
        ::close(ready[1]);
        // Keeps the child, and with it its lock, alive until it is killed. pause returns after a
        // handled signal, hence the loop; the child must not leave it, or it would go on with the
        // test and the teardown as a second process.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char buffer[128] = {};
    // Waits until the child has autosaved and written its id. The parent has closed its own
    // writing end, so if the child dies early, read returns 0 instead of waiting for ever. One
    // byte of the buffer stays free, so the text ends in a zero.
    const auto got = ::read(ready[0], buffer, sizeof buffer - 1);
    ::close(ready[0]);
    ASSERT_GT(got, 0);
    const std::string id(buffer, static_cast<std::size_t>(got));

    // While it runs, it is alive.
    EXPECT_EQ(copies(*app), json::Value::array());
    ::kill(child, SIGKILL);
    // SIGKILL can't be caught, so nothing is tidied up. waitpid makes sure the child has really
    // ended before the listing judges whether its instance is alive.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(id.find('!'), std::string::npos) << "the child's autosave failed";

    const json::Value listed = copies(*app);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["id"], id);
    // The note inside the copy: the path of the project, the identity of the file found there at
    // the autosave, and the name of the pasted picture.
    EXPECT_EQ(listed[0]["meta"], json::Value({{"edits", 0}, {"file", identity_of(project_path())}, {"imported", nullptr},
                                              {"path", project_path()}, {"source", "clip.png"}}));
    EXPECT_EQ(listed[0]["minutes_ago"], 0);

    const auto restored = run(*app, "recover", fmt::format(R"({{"id": "{}"}})", id));
    ASSERT_TRUE(restored.ok()) << *restored.failure;
    // The restored work still differs from the file on disk, so it stays dirty although it has a
    // path again.
    EXPECT_EQ(restored.json["dirty"], true);
    EXPECT_EQ(restored.json["path"], project_path());
    EXPECT_TRUE(restored.json.contains("missing_source"));
    EXPECT_TRUE(restored.json.contains("note"));
    {
        // The block bounds the document lock, so it is released before the listing runs on the
        // same App below.
        auto doc = app->lock_document();
        ASSERT_TRUE(doc->source);
        EXPECT_EQ(doc->source->name, "clip.png");
        EXPECT_FALSE(doc->source->path);
        // Compares the pixels, so the picture must come through its PNG file unchanged.
        EXPECT_EQ(*doc->source->picture, *tiny_picture(99));
    }
    // The copy is now this instance's own; the dead one's files are gone.
    EXPECT_TRUE(fs::exists(recovery_project_path(*app)));
    EXPECT_TRUE(fs::exists(folder() / (app->instance_id() + ".png")));
    for (const char* ending : {".kelvorin", ".png", ".lock"}) EXPECT_FALSE(fs::exists(folder() / (id + ending)));
    EXPECT_EQ(copies(*app), json::Value::array());
}

TEST_F(Recovery, ADeadCopyCanBeDiscardedById) {
    fs::create_directories(folder());
    // The content needn't be a usable project for a discard. The three files go and the folder
    // itself stays.
    write_text(folder() / "666-6-0.kelvorin", "{}");
    write_text(folder() / "666-6-0.png", "");
    write_text(folder() / "666-6-0.lock", "");
    EXPECT_EQ(run(*app, "discard_recovery", R"({"id": "666-6-0"})").json, json::Value::object());
    EXPECT_TRUE(fs::is_empty(folder()));
}

// A planted copy must not make the next Save write over another file, a folder, a device or
// through a link: the path stays only for the very file the copy was made from, and otherwise the
// work comes back as Untitled. A copy naming any regular file (/etc/hostname) once kept its path.
TEST_F(Recovery, ACopysPathStaysOnlyForTheFileItWasMadeFrom) {
    fs::create_directories(folder());
    write_text(data / "mine.kelvorin", "an older save");
    write_text(data / "other.kelvorin", "another project");
    // Its case below records the identity of the target, so a check that followed the link would
    // find a match. The link must be refused even so.
    fs::create_symlink("/etc/hostname", data / "link.kelvorin");
    const std::string mine = (data / "mine.kelvorin").string();
    const json::Value own = identity_of(mine), other = identity_of(data / "other.kelvorin");
    struct Case {
        std::string path;
        json::Value file;
        bool kept;
    };
    const std::vector<Case> cases{
        {mine, own, true},                                    // the user's own project, as it was
        {mine, other, false},                                 // another file now under that name
        {mine, nullptr, false},                               // no identity recorded
        {"/etc/hostname", nullptr, false},                    // a regular file of the system
        {"/etc/hostname", own, false},
        {(data / "new.kelvorin").string(), own, false},       // nothing there
        {(data / "link.kelvorin").string(), identity_of("/etc/hostname"), false},  // a link
        {data.string(), own, false},                          // a folder
        {"/dev/null", own, false},                            // a device
        {"relative/work.kelvorin", own, false},               // relative to whatever folder the program runs in
        {"/", own, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.path + " " + c.file.dump());
        // Separate ids, 700-7-0 to 710-7-0, make each case a copy of its own. There is no lock
        // beside them, so they count as left by a dead instance.
        const std::string id = fmt::format("{}-7-0", 700 + i);
        json::Value note{{"edits", 0}, {"imported", nullptr}, {"path", c.path}, {"source", nullptr}};
        // For a case without an identity the key is left out of the note altogether, rather than
        // written as null.
        if (!c.file.is_null()) note["file"] = c.file;
        write_text(folder() / (id + ".kelvorin"),
                   json::Value({{"kelvorin", 1}, {"settings", json::Value::object()}, {"source", nullptr}, {"recovery", note}})
                       .dump());
        const auto reply = run(*app, "recover", fmt::format(R"({{"id": "{}"}})", id));
        // Recovery succeeds in each case. A refused path costs the work its file name and adds a
        // note, but the work itself comes back.
        ASSERT_TRUE(reply.ok()) << *reply.failure;
        EXPECT_EQ(reply.json["dirty"], true);
        if (c.kept) {
            EXPECT_EQ(reply.json["path"], c.path);
            EXPECT_EQ(reply.json["note"], nullptr);
        } else {
            EXPECT_EQ(reply.json["path"], nullptr);
            // The note shows just the last part of the path. "/" has no file name, so it is shown
            // whole instead of leaving a gap in the sentence.
            EXPECT_EQ(reply.json["note"], fmt::format("The unsaved work is recovered as Untitled: the file it came from, "
                                                      "{}, isn't one it can safely be saved to.",
                                                      c.path == "/" ? "/" : fs::path(c.path).filename().string()));
        }
    }
    // Recovering sets the path but must not write there, not even in the case where the path is
    // kept.
    EXPECT_EQ(core::testing::file_text(mine), "an older save");
}

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Drops the file type from st_mode and keeps the permission bits, so that folders and files
    // can be compared with plain octal numbers.
    return info.st_mode & 07777;
}

// Unsaved work is the user's alone, whatever the umask lets others read.
TEST_F(Recovery, TheFolderAndTheCopiesAreTheUsersAlone) {
    // Under this umask a folder asked for with 0777 becomes 0755 and a file asked for with 0666
    // becomes 0644, both readable by others. The 0700 and 0600 below therefore can't come from the
    // umask.
    const mode_t old = ::umask(022);
    make_dirty(*app, tiny_picture(40));
    ASSERT_EQ(run(*app, "autosave").json, parse(R"({"saved": true})"));
    ::umask(old);
    // The data folder doesn't exist before the autosave, so its mode is checked along with that of
    // the recovery folder inside it.
    EXPECT_EQ(mode_of(data), 0700u);
    EXPECT_EQ(mode_of(folder()), 0700u);
    const std::string id = app->instance_id();
    for (const char* ending : {".kelvorin", ".png", ".lock"}) EXPECT_EQ(mode_of(folder() / (id + ending)), 0600u) << ending;
}

}  // namespace
}  // namespace kelvorin::api

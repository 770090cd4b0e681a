/*
 * Tests the cache in front of the presets file and the commands that change presets. The cache
 * reads the file again when its size or time has changed, while a change reads, edits and writes
 * the file itself, so edits from other processes are kept. A file that can't be parsed stops
 * changes until it is set aside. The last tests apply presets to a document, where the groups that
 * take effect depend on whether it has a source.
 */
#include "core/preset/presets_cache.hpp"

#include "tests/core/temp_folder.hpp"
#include "tests/core/writes_cut_short.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvorin::core {
namespace {

using nlohmann::json;
using testing::TempFolder;
using testing::exists;
using testing::file_text;
using testing::put_file;

const std::array<PresetGroup, 1> ADJUST{PresetGroup::adjust};

struct PresetsCacheTest : ::testing::Test {
    // Members are initialised in this order, and each one needs the one before it.
    TempFolder dir;
    std::string path = dir / "presets.json";
    PresetsCache cache{path};

    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& p : cache.current().value().presets) out.push_back(p.name);
        return out;
    }
};

TEST_F(PresetsCacheTest, AnEditMadeOutsideShowsAtTheNextReadAndAnUnchangedFileIsNotReadAgain) {
    EXPECT_TRUE(names().empty());
    put_file(path, R"({"presets": [{"name": "aaaa", "groups": [], "values": {}}]})");
    EXPECT_EQ(names(), std::vector<std::string>{"aaaa"});

    // Same bytes count, same file, same time: the cache can't tell and keeps what it read.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    {
        // Opened with in and out the file isn't truncated, so four letters are replaced in place
        // and size and inode stay. The block closes the stream, so the write is done before the
        // time is put back.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(file_text(path).find("aaaa")));
        f << "bbbb";
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"aaaa"});
    // A new modification time is seen.
    const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"bbbb"});
}

TEST_F(PresetsCacheTest, ChangesReadTheFileAgainAndWriteAtOnce) {
    ASSERT_TRUE(update_presets_file(cache, Preset::from_settings("Sunset", Settings().effective(), ADJUST)));
    ASSERT_TRUE(set_preset_for_new(cache, "  sunset"));
    EXPECT_EQ(cache.current()->for_new, "  sunset");  // as passed, not trimmed

    // Another instance adds one; a change made here keeps it.
    Presets outside = *Presets::read_file(path);
    outside.upsert({"other", {}, json::object()});
    ASSERT_TRUE(outside.write_file(path));
    // Only a fresh read keeps "other", which was written past the cache. The new spelling replaces
    // the first entry, and `for_new`, still "  sunset", follows it.
    ASSERT_TRUE(update_presets_file(cache, Preset::from_settings("SUNSET", Settings().effective(), ADJUST)));
    EXPECT_EQ(names(), (std::vector<std::string>{"SUNSET", "other"}));
    EXPECT_EQ(Presets::read_file(path)->for_new, "SUNSET");

    auto missing = set_preset_for_new(cache, "nothing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().display(), "There's no preset nothing.");
    ASSERT_TRUE(set_preset_for_new(cache, std::nullopt));
    EXPECT_FALSE(Presets::read_file(path)->for_new);

    const std::string before = file_text(path);
    // Deleting an unknown name succeeds and leaves the file's bytes alone, unlike
    // set_preset_for_new above, which refuses one.
    ASSERT_TRUE(delete_preset(cache, "not there"));
    EXPECT_EQ(file_text(path), before);
    ASSERT_TRUE(delete_preset(cache, " sunset "));
    EXPECT_EQ(names(), std::vector<std::string>{"other"});
}

TEST_F(PresetsCacheTest, ABrokenFileIsNeverChangedAndCanBeSetAside) {
    put_file(path, "{broken");
    ASSERT_FALSE(cache.current());
    // The change needs the list in the file; writing without it would wipe out what the user could
    // still repair by hand.
    auto refused = update_presets_file(cache, Preset::from_settings("x", Settings(), ADJUST));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().display().starts_with("The presets can't be changed: " + path + " isn't a presets file: "))
        << refused.error().display();
    EXPECT_EQ(file_text(path), "{broken");

    // A file holds .bad and a folder .bad2, so the next free name is .bad3: neither may be
    // overwritten.
    put_file(path + ".bad", "");
    std::filesystem::create_directory(path + ".bad2");
    auto note = cache.set_aside();
    ASSERT_TRUE(note);
    EXPECT_EQ(*note, "The presets file that couldn't be read is kept as " + path + ".bad3.");
    EXPECT_EQ(file_text(path + ".bad3"), "{broken");
    ASSERT_TRUE(cache.current());
    EXPECT_TRUE(cache.current()->presets.empty());

    // Nothing is left at the path to move, so a second call fails.
    auto nothing = cache.set_aside();
    ASSERT_FALSE(nothing);
    EXPECT_TRUE(nothing.error().display().starts_with("The presets file couldn't be set aside: "));
}

TEST_F(PresetsCacheTest, AFailedWriteKeepsTheFileAndSaysSo) {
    ASSERT_TRUE(update_presets_file(cache, Preset::from_settings("kept", Settings(), ADJUST)));
    const std::string before = file_text(path);
    // The lambda bounds the life of `cut`, so only this one save runs under it and the checks
    // below read the files normally.
    auto failed = [&] {
        const testing::WritesCutShort cut(16);
        return update_presets_file(cache, Preset::from_settings("new", Settings(), ADJUST));
    }();
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().display().starts_with("The presets couldn't be saved: ")) << failed.error().display();
    EXPECT_EQ(file_text(path), before);
    // The failed preset mustn't linger in the cache either.
    EXPECT_EQ(names(), std::vector<std::string>{"kept"});
}

// Instances that share the data folder each read, change and write the one file; none may lose
// another's change or leave the file broken.
TEST_F(PresetsCacheTest, TwoProcessesSavingAtOnceLoseNothing) {
    constexpr int SAVES = 100;
    // Serves as a starting gate: each child blocks on the read until no write end is open, and the
    // parent closes its own only after both forks.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int who = 0; who < 2; ++who) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child closes its copy of the write end first, for with it open its own read would
        // never see the end. It leaves by _exit, which skips destructors and the test framework's
        // own ending.
        if (child == 0) {
            ::close(start[1]);
            char go = 0;
            (void)!::read(start[0], &go, 1);
            // Each process has a cache of its own, so only the file and its lock are shared.
            PresetsCache own(path);
            // Failed saves become the exit status. That carries eight bits, and the cap at 100
            // keeps the number from wrapping to 0.
            int failed = 0;
            for (int i = 0; i < SAVES; ++i)
                failed += !update_presets_file(own, Preset::from_settings(fmt::format("p{}-{}", who, i), Settings(), ADJUST));
            ::_exit(failed > 100 ? 100 : failed);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);  // both go at once
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves reported as failed";
    }
    const auto read = Presets::read_file(path);
    ASSERT_TRUE(read) << read.error().display();
    // Every name is different, so 200 are expected; a save based on a stale read would drop one of
    // the other process's.
    EXPECT_EQ(read->presets.size(), 2u * SAVES);
    for (int who = 0; who < 2; ++who)
        for (int i = 0; i < SAVES; ++i) EXPECT_TRUE(read->find(fmt::format("p{}-{}", who, i))) << who << " " << i;
}

// Presets are the user's own, whatever the umask lets others read.
TEST(PresetsFolder, TheFolderTheFileAndItsLockAreTheUsersAlone) {
    TempFolder dir;
    const std::string data = dir / "share/Kelvorin";
    // Under 022 new folders would normally come out as 0755 and files as 0644, so the stricter
    // modes below can't come from the umask.
    const mode_t old = ::umask(022);
    PresetsCache cache(data + "/presets.json");
    ASSERT_TRUE(update_presets_file(cache, Preset::from_settings("mine", Settings(), ADJUST)));
    ::umask(old);
    for (const auto& [path, mode] : std::vector<std::pair<std::string, mode_t>>{
             {dir / "share", 0700}, {data, 0700}, {data + "/presets.json", 0600}, {data + "/presets.json.lock", 0600}}) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 07777, mode) << path;
    }
}

TEST(PresetCommands, SavingChecksTheNameThenTheGroups) {
    EXPECT_EQ(preset_to_save("  ", {}, Settings()).error().display(), "A preset needs a name.");
    EXPECT_EQ(preset_to_save("x", {}, Settings()).error().display(),
              "A preset needs something to keep: choose at least one group.");
    EXPECT_EQ(preset_to_save(" x ", ADJUST, Settings())->name, "x");
}

TEST(PresetCommands, APictureWithoutASourceTakesOnlyColoursAndFormat) {
    Document d = Document::blank(Format::koala);
    Settings from;
    from.tone.gamma = 2.0f;
    from.palette = "pepto";
    const std::array adjust_dither{PresetGroup(PresetGroup::adjust), PresetGroup(PresetGroup::dither)};
    // Both groups only steer a conversion, so nothing could be applied. The preset is refused
    // before the document changes, with no undo step.
    auto refused = apply_preset_to_document(d, Preset::from_settings("Warm", from, adjust_dither));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(),
              "This picture has no source to convert: Warm holds only how one converts (adjustments, dithering and "
              "quality).");
    EXPECT_TRUE(d.undo.empty());

    const std::array adjust_colors{PresetGroup(PresetGroup::adjust), PresetGroup(PresetGroup::colors)};
    const Settings before = d.settings;
    // One group that works here is enough: the palette is taken, tone stays as it was, and the
    // whole change is one step in the history.
    auto note = apply_preset_to_document(d, Preset::from_settings("Warm", from, adjust_colors));
    ASSERT_TRUE(note) << note.error().display();
    EXPECT_EQ(*note,
              "Applied Warm: palette and colors; the rest sets how a source converts, and this picture has none.");
    EXPECT_EQ(d.settings.palette, "pepto");
    EXPECT_EQ(d.settings.tone, before.tone);
    ASSERT_EQ(d.history().size(), 1u);
    EXPECT_EQ(d.history()[0].label, "Preset: Warm");
}

TEST(PresetCommands, AFramingPresetEndsAFreePlacement) {
    Document d = Document::blank(Format::koala);
    auto picture = std::make_shared<SourcePicture>();
    picture->w = 2;
    picture->h = 2;
    // 2 × 2 pixels of four bytes, all opaque white.
    picture->rgba.assign(16, 255);
    d.source = Source{"a.png", "/a.png", picture};
    Settings placed = d.settings;
    placed.frame.place = std::array<double, 4>{0.1, 0.1, 0.9, 0.9};
    placed.frame.zoom = 2.0;
    d.settings = placed.effective();
    // If effective() dropped the placement, the later check that it ends would prove nothing.
    ASSERT_TRUE(d.settings.frame.place);

    const std::array framing{PresetGroup(PresetGroup::framing)};
    Settings style;
    style.frame.mode = FrameMode::fit;
    auto note = apply_preset_to_document(d, Preset::from_settings("Fit", style.effective(), framing));
    ASSERT_TRUE(note) << note.error().display();
    EXPECT_EQ(*note, "Applied Fit: framing style (the free placement ends).");
    EXPECT_FALSE(d.settings.frame.place);
    // With the placement over, the picture sits in the middle at zoom 1; the 2.0 set beside it
    // doesn't come through.
    EXPECT_EQ(d.settings.frame.zoom, 1.0);
    EXPECT_EQ(d.settings.frame.pan, (std::array<double, 2>{0.5, 0.5}));

    // Without the framing group a placement stays.
    d.settings = placed.effective();
    const std::array adjust{PresetGroup(PresetGroup::adjust)};
    Settings toned;
    toned.tone.gamma = 1.25f;
    ASSERT_TRUE(apply_preset_to_document(d, Preset::from_settings("Tone", toned, adjust)));
    EXPECT_TRUE(d.settings.frame.place);
}

TEST(PresetCommands, FindingAndJoining) {
    const std::vector<Preset> list{{"A", {}, json::object()}, {" a ", {}, json::object()}};
    // Both entries match "a"; the first in the list wins.
    EXPECT_EQ(find_preset_copy("a", list)->name, "A");
    EXPECT_FALSE(find_preset_copy("b", list));
    EXPECT_EQ(join_with_period("Applied x: y", std::nullopt), "Applied x: y.");
    EXPECT_EQ(join_with_period("Applied x: y", std::string("More.")), "Applied x: y. More.");
}

}  // namespace
}  // namespace kelvorin::core

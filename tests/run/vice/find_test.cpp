/*
 * Builds throwaway folder trees holding tiny script files and checks which emulator program the
 * search picks from them. The candidates come from the user's path, from KELVORIN_VICE, from the
 * PATH string and from install roots; the last three travel as a VicePlaces value, so the tree
 * tests don't depend on the machine's own environment. The flag `scpu` asks for xscpu64 instead of
 * x64sc. Some tests go through find_vice, which gives a path or nothing, others through
 * locate_vice, which adds the port or a message saying why there is no program. The last test
 * covers how the places are read from environment variables.
 */
#include "run/vice/find.hpp"

#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvorin::run {
namespace {

namespace fs = std::filesystem;
using core::testing::TempFolder;
using Version = std::vector<std::uint32_t>;

// A program file (mode 0755 unless said otherwise) at `path`, its folders made.
std::string program(const std::string& path, mode_t mode = 0755) {
    // Folders that already exist are no error here, so several programs can be put into one
    // folder.
    fs::create_directories(fs::path(path).parent_path());
    // The mode is set after the write by chmod, which the umask doesn't cut: a test asking for
    // 0757 really gets a world-writable file.
    core::testing::put_file(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), mode);
    return path;
}

// A version is the run of numbers after the name's first part: the 3 of "GTK3VICE" and the 64 of
// "win64" don't count, nor does "3.2" in front of "-vice". Empty parts are passed over, so "3..8."
// gives {3, 8}. A part that doesn't fit 32 bits is dropped alone: 4294967296 goes and the 2 after
// it stays, while 4294967295 just fits.
TEST(ViceSearch, FolderNamesGiveTheirVersion) {
    struct Case {
        std::string_view name;
        Version version;
    };
    for (const Case& c : {Case{"GTK3VICE-3.8-win64", {3, 8}}, Case{"WinVICE-3.1-x64", {3, 1}},
                          Case{"SDL2VICE-3.7.1-win64", {3, 7, 1}}, Case{"VICE", {}}, Case{"SDL2VICE", {}},
                          Case{"vice-03.08", {3, 8}}, Case{"vice-3..8.", {3, 8}}, Case{"vice-4294967296.2", {2}},
                          Case{"vice-4294967295", {4294967295u}}, Case{"3.2-vice", {}}, Case{"emu-3.5", {3, 5}},
                          Case{"ViCe_v3.6beta2", {3, 6}}})
        EXPECT_EQ(vice_folder_version(c.name), c.version) << c.name;
    EXPECT_EQ(parse_version_parts("3.7.1"), (Version{3, 7, 1}));
    // Empty text gives no parts at all, not a single zero; an unversioned folder must differ from
    // a version 0.
    EXPECT_EQ(parse_version_parts(""), Version{});
}

TEST(ViceSearch, NewerVersionsComeFirst) {
    EXPECT_TRUE(compare_vice_candidates("/opt/vice-3.8.1", "/opt/vice-3.8"));
    EXPECT_FALSE(compare_vice_candidates("/opt/vice-3.8", "/opt/vice-3.8.1"));
    EXPECT_TRUE(compare_vice_candidates("/a/GTK3VICE-3.8-win64", "/b/GTK3VICE-3.7.9-win64"));
    EXPECT_TRUE(compare_vice_candidates("/a/vice-0.1", "/a/vice"));
    // Equal versions must answer false both ways round. Were either call true, the name or the
    // parent folder would decide, and the order of the roots would no longer settle a tie.
    EXPECT_FALSE(compare_vice_candidates("/a/vice-3.8", "/b/WinVICE-3.8"));
    EXPECT_FALSE(compare_vice_candidates("/b/WinVICE-3.8", "/a/vice-3.8"));
}

// Each test gets a fresh fixture object, and with it a tree of its own.
struct ViceTree : ::testing::Test {
    TempFolder tree;
    std::string root(const std::string& name) {
        fs::create_directories(tree / name);
        return tree / name;
    }
    // Gives the result as a string, so that it compares directly with what `program` returned. The
    // default for `path` is no setting at all, which isn't the same input as an empty string. The
    // braces at the calls fill VicePlaces in the order KELVORIN_VICE, PATH, roots.
    std::optional<std::string> find(bool scpu, const VicePlaces& places, std::optional<std::string> path = {}) {
        const auto found = find_vice(scpu, path, places);
        if (!found) return std::nullopt;
        return found->string();
    }
};

TEST_F(ViceTree, TheNewestInstalledVersionIsTakenWhateverItsRoot) {
    const std::string first = root("first"), second = root("second");
    program(first + "/GTK3VICE-3.7-win64/bin/x64sc");
    // The older version keeps its program in "bin" and this one directly in its folder: both
    // layouts count, and neither is preferred over a higher version.
    const std::string newest = program(second + "/GTK3VICE-3.8-win64/x64sc");
    program(second + "/vice/x64sc");
    EXPECT_EQ(find(false, {{}, {}, {first, second}}), newest);
    EXPECT_EQ(find(false, {{}, {}, {second, first}}), newest);
    // The newest without the program: the next newest.
    EXPECT_EQ(find(true, {{}, {}, {first, second}}), std::nullopt);
    // The 3.8 folder still holds only x64sc, so a search for xscpu64 must go past it. It then
    // takes 3.7 before the unversioned folder.
    const std::string scpu = program(first + "/GTK3VICE-3.7-win64/bin/xscpu64");
    program(second + "/vice/xscpu64");
    EXPECT_EQ(find(true, {{}, {}, {first, second}}), scpu);
}

TEST_F(ViceTree, EqualVersionsGoByRootThenListingAndTheUnversionedLast) {
    const std::string first = root("first"), second = root("second");
    const std::string unversioned = program(first + "/vice/x64sc");
    const std::string late = program(second + "/WinVICE-2.4/x64sc");
    // The unversioned folder is in the first root and still loses: the version is weighed before
    // the root.
    EXPECT_EQ(find(false, {{}, {}, {first, second}}), late);
    // Now both roots hold a 2.4, so the order in which the roots are given decides, as the two
    // calls with swapped roots show.
    const std::string early = program(first + "/vice-2.4/x64sc");
    EXPECT_EQ(find(false, {{}, {}, {second, first}}), late);
    EXPECT_EQ(find(false, {{}, {}, {first, second}}), early);
    // Within one root, the listing's order.
    program(first + "/OtherVice-2.4/bin/x64sc");
    // The order of a directory_iterator is unspecified, so the test lists the folder itself to
    // learn which 2.4 comes first. The two keep their program in different places, hence the
    // choice between "x64sc" and "bin/x64sc".
    std::optional<std::string> listed_first;
    for (const auto& entry : fs::directory_iterator(first))
        if (entry.path().filename() != "vice") {
            listed_first = (entry.path() / (entry.path().filename() == "vice-2.4" ? "x64sc" : "bin/x64sc")).string();
            break;
        }
    EXPECT_EQ(find(false, {{}, {}, {first}}), listed_first);
    // With the versioned folders gone the unversioned one is found: it ranks last but isn't ruled
    // out.
    fs::remove_all(first + "/vice-2.4");
    fs::remove_all(first + "/OtherVice-2.4");
    EXPECT_EQ(find(false, {{}, {}, {first}}), unversioned);
}

TEST_F(ViceTree, OnlyFoldersNamingViceAreCandidates) {
    // Three near misses: a folder whose name lacks "vice", a fitting folder one level too deep,
    // and a fitting name that is a plain file.
    const std::string r = root("r");
    program(r + "/emulators-3.9/x64sc");
    program(r + "/stuff/vice-3.9/x64sc");
    core::testing::put_file(r + "/vice-4.0", "not a folder");
    EXPECT_EQ(find(false, {{}, {}, {r}}), std::nullopt);
    // The link's own name is what has to contain "vice"; its target is called "emu". The answer
    // keeps the path through the link and isn't resolved to the target.
    const std::string linked = root("elsewhere/emu");
    program(linked + "/bin/x64sc");
    fs::create_directory_symlink(linked, r + "/MyViceLink");
    EXPECT_EQ(find(false, {{}, {}, {r}}), r + "/MyViceLink/bin/x64sc");
    // A root that doesn't exist is passed over, and the search goes on to the next.
    EXPECT_EQ(find(false, {{}, {}, {tree / "missing", r}}), r + "/MyViceLink/bin/x64sc");
}

TEST_F(ViceTree, TheUsersPathNamesTheProgramOrItsFolder) {
    const std::string folder = root("emu");
    // When x64sc is wanted, an existing file named by the user is taken as it is, whatever it's
    // called.
    const std::string x64 = program(folder + "/x64");
    EXPECT_EQ(find(false, {}, x64), x64);
    // A SuperCPU picture: the program beside the file the setting names, else the next place.
    const std::string fallback = program(root("env") + "/xscpu64");
    EXPECT_EQ(find(true, {fallback, {}, {}}, x64), fallback);
    const std::string scpu = program(folder + "/xscpu64");
    EXPECT_EQ(find(true, {fallback, {}, {}}, x64), scpu);
    // This path names no file, so it isn't used to find the xscpu64 beside it either. The next
    // check names an existing file spelled with other capitals, and that one is taken itself.
    EXPECT_EQ(find(true, {}, folder + "/XSCPU64"), std::nullopt);
    program(folder + "/bin/XScpu64");
    EXPECT_EQ(find(true, {}, folder + "/bin/XScpu64"), folder + "/bin/XScpu64");
    // A folder: the program in it or in its "bin"; its name needn't say "vice".
    EXPECT_EQ(find(true, {}, folder), scpu);
    // The folder also holds "x64", but a folder is searched for x64sc only, so the answer comes
    // from "bin".
    const std::string in_bin = program(folder + "/bin/x64sc");
    EXPECT_EQ(find(false, {}, folder), in_bin);
    // A path naming nothing leads on to KELVORIN_VICE.
    EXPECT_EQ(find(false, {folder, {}, {}}, tree / "nothing"), in_bin);
}

TEST_F(ViceTree, APathFolderMatchesOnlyWithTheProgramDirectlyInIt) {
    const std::string a = root("a"), b = root("b");
    // A program in "bin" is enough for a folder in the settings but not for a PATH entry, which
    // must hold the program itself.
    program(a + "/bin/x64sc");
    EXPECT_EQ(find(false, {{}, a, {}}), std::nullopt);
    const std::string direct = program(b + "/x64sc");
    // The empty entries between the colons are skipped, then `a` fails and `b` matches.
    EXPECT_EQ(find(false, {{}, "::" + a + "::" + b + ":", {}}), direct);
    // The setting and KELVORIN_VICE come first.
    const std::string set = program(root("set") + "/x64sc");
    EXPECT_EQ(find(false, {set, b, {}}), set);
}

TEST_F(ViceTree, NoOtherUserChoosesTheProgram) {
    const std::string r = root("r");
    const std::string open_folder = r + "/vice-3.9";
    // The file itself is fine here. With mode 0777 on its folder any user could swap the file for
    // another, so the candidate is refused; at 0755 the same program is found.
    program(open_folder + "/x64sc");
    ::chmod(open_folder.c_str(), 0777);
    EXPECT_EQ(find(false, {{}, {}, {r}}), std::nullopt);
    ::chmod(open_folder.c_str(), 0755);
    EXPECT_EQ(find(false, {{}, {}, {r}}), open_folder + "/x64sc");
    const std::string writable = program(root("w") + "/x64sc", 0757);
    const std::string not_runnable = program(root("n") + "/x64sc", 0644);
    // The same two files are tried as the user's path and through PATH, since the checks hold for
    // both ways in.
    for (const std::string& file : {writable, not_runnable}) {
        EXPECT_EQ(find(false, {}, file), std::nullopt) << file;
        EXPECT_EQ(find(false, {{}, fs::path(file).parent_path().string(), {}}), std::nullopt) << file;
    }
    // Giving files away with chown needs root. The skip comes this late so that the checks above
    // run for every user.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const std::string others = program(root("o") + "/x64sc");
    ASSERT_EQ(::chown(others.c_str(), 4242, 4242), 0);
    EXPECT_EQ(find(false, {}, others), std::nullopt);
    // The program still belongs to root here; its folder's owner alone is enough to refuse it.
    ASSERT_EQ(::chown(open_folder.c_str(), 4242, 4242), 0);
    EXPECT_EQ(find(false, {{}, {}, {r}}), std::nullopt);
}

// A path of the user's that leads to a program passed over once answered "wasn't found".
TEST_F(ViceTree, TheUsersPathPassedOverSaysWhy) {
    const std::string writable = program(root("w") + "/x64sc", 0757);
    const std::string not_runnable = program(root("n") + "/bin/x64sc", 0644);
    const std::string scpu = program(root("s") + "/xscpu64", 0644);
    struct Case {
        bool scpu;
        std::string path;
        std::string failure;
    };
    // The third row reaches its file through "bin", and the fourth names a readme, so the message
    // is about the xscpu64 beside it. Only the empty folder, where nothing was passed over, gets
    // the general "wasn't found" text.
    for (const Case& c : std::vector<Case>{
             {false, writable, "VICE (x64sc) can't be started: any user may change " + writable + " (it is world-writable)"},
             {false, root("w"), "VICE (x64sc) can't be started: any user may change " + writable + " (it is world-writable)"},
             {false, root("n"), "VICE (x64sc) can't be started: " + not_runnable + " isn't executable"},
             {true, program(root("s") + "/readme", 0644),
              "VICE's SuperCPU emulator (xscpu64) can't be started: " + scpu + " isn't executable"},
             {false, root("empty"), "VICE (x64sc) wasn't found: set VICE's path in the settings, or put x64sc on the PATH"},
         })
        EXPECT_EQ(locate_vice(c.scpu, c.path, {}).error().display(), c.failure) << c.path;
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    // The mode is the ordinary 0755, so the owner is the one thing that can be objected to.
    const std::string others = program(root("o") + "/x64sc");
    ASSERT_EQ(::chown(others.c_str(), 4242, 4242), 0);
    EXPECT_EQ(locate_vice(false, others, {}).error().display(),
              "VICE (x64sc) can't be started: " + others + " belongs to another user, who could change it");
}

TEST_F(ViceTree, AnEmptyPathNeverMeansTheCurrentFolder) {
    const std::string here = root("here");
    program(here + "/x64sc");
    program(here + "/bin/x64sc");
    const fs::path before = fs::current_path();
    // A program lies both here and in "bin", so an empty path read as "." would find one. The
    // current folder belongs to the whole process: the checks below are EXPECT, not ASSERT, so
    // that a failure still reaches the line that puts it back.
    fs::current_path(here);
    EXPECT_EQ(find(false, {"", "", {}}, ""), std::nullopt);
    EXPECT_EQ(find(false, {"", ":::", {}}, ""), std::nullopt);
    fs::current_path(before);
}

TEST_F(ViceTree, LocatingNamesThePortAndTheMissingProgram) {
    const std::string folder = root("emu");
    program(folder + "/x64sc");
    program(folder + "/xscpu64");
    // locate_vice isn't told a video standard, so `ntsc` comes back false. The port depends on the
    // program: 6564 for x64sc, 6565 for xscpu64.
    const auto plain = locate_vice(false, folder, {});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->exe, folder + "/x64sc");
    EXPECT_EQ(plain->port, 6564);
    EXPECT_FALSE(plain->scpu);
    EXPECT_FALSE(plain->ntsc);
    const auto scpu = locate_vice(true, folder, {});
    ASSERT_TRUE(scpu);
    EXPECT_EQ(scpu->exe, folder + "/xscpu64");
    EXPECT_EQ(scpu->port, 6565);
    EXPECT_TRUE(scpu->scpu);
    EXPECT_EQ(locate_vice(false, std::nullopt, {}).error().display(),
              "VICE (x64sc) wasn't found: set VICE's path in the settings, or put x64sc on the PATH");
    EXPECT_EQ(locate_vice(true, std::nullopt, {}).error().display(),
              "VICE's SuperCPU emulator (xscpu64) wasn't found: set VICE's path in the settings, or put xscpu64 on "
              "the PATH");
}

TEST(ViceSearch, ThePlacesComeFromTheEnvironment) {
    ::setenv("KELVORIN_VICE", "/somewhere/vice", 1);
    ::setenv("PATH", "/usr/bin:/bin", 1);
    ::setenv("HOME", "/home/someone", 1);
    // The variables are read at the call, so the second call below sees the changed ones.
    VicePlaces places = VicePlaces::from_environment();
    EXPECT_EQ(places.kelvorin_vice, "/somewhere/vice");
    EXPECT_EQ(places.path, "/usr/bin:/bin");
    EXPECT_EQ(places.roots, (std::vector<fs::path>{"/usr/local", "/opt", "/home/someone", "/home/someone/Programs",
                                                   "/home/someone/.local"}));
    ::unsetenv("KELVORIN_VICE");
    ::unsetenv("PATH");
    ::setenv("HOME", "", 1);
    // An unset variable gives nullopt. An empty HOME adds no roots; joined blindly it would give
    // "/Programs" and "/.local".
    places = VicePlaces::from_environment();
    EXPECT_EQ(places.kelvorin_vice, std::nullopt);
    EXPECT_EQ(places.path, std::nullopt);
    EXPECT_EQ(places.roots, (std::vector<fs::path>{"/usr/local", "/opt"}));
}

}  // namespace
}  // namespace kelvorin::run

/*
 * Exercises the folder and files that carry programs to the emulator, on a real file system and
 * with real processes. Tests of the folder point XDG_RUNTIME_DIR at a TempFolder first, because
 * program_folder() makes its folder below the directory named there. That folder is remembered for
 * the whole process, so children made by fork() show what another process gets and what stays
 * behind when one ends. The remaining tests give write_program() and clean_up_programs() a folder
 * directly and compare its contents afterwards.
 */
#include "run/vice/programs.hpp"

#include "tests/core/scoped_env.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace kelvorin::run {
namespace {

namespace fs = std::filesystem;
using core::testing::ScopedEnv;
using core::testing::TempFolder;

// Dot files are included, so the marker .kelvorin-run shows up in comparisons. Folders inside are
// listed by name but not entered.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(ProgramFolder, IsPrivateMadeOncePerProcessAndAfreshWhenGone) {
    TempFolder runtime;
    const ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path());
    const auto folder = program_folder();
    ASSERT_TRUE(folder) << folder.error().display();
    EXPECT_EQ(folder->parent_path(), runtime.path());
    EXPECT_TRUE(folder->filename().string().starts_with("kelvorin-run-"));
    // Thirteen characters of prefix and six that mkdtemp fills in make 19.
    EXPECT_EQ(folder->filename().string().size(), std::string("kelvorin-run-XXXXXX").size());
    struct stat info {};
    // lstat doesn't follow links, so a symbolic link to a directory would fail the S_ISDIR check.
    ASSERT_EQ(::lstat(folder->c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask 07777 takes in the setuid, setgid and sticky bits too, so the mode must be exactly
    // 0700.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // While the folder exists, a second call has to give the same path, not a second folder.
    EXPECT_EQ(program_folder().value(), *folder);

    // Another process (here a fork, which starts with our memory) has its own.
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    // The child leaves by _exit, which skips exit handlers and destructors. Its folder therefore
    // still exists for the parent's check, and its copy of runtime doesn't delete the directory
    // both share.
    if (child == 0) {
        const auto own = program_folder();
        const std::string text = own ? own->string() : "failed";
        (void)!::write(pipe_ends[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    char buffer[4096];
    // The parent's write end is closed before this read. Otherwise a child that died without
    // writing would leave the read waiting for ever instead of returning 0.
    const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
    ::close(pipe_ends[0]);
    ::waitpid(child, nullptr, 0);
    // A failed read gives -1, which would become a huge length as size_t. Clamped to 0 it gives an
    // empty path, and the checks below fail in the ordinary way.
    const fs::path childs(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))));
    EXPECT_EQ(childs.parent_path(), runtime.path());
    EXPECT_NE(childs, *folder);
    EXPECT_TRUE(fs::is_directory(childs));

    // The remembered path now names nothing, so the next call must notice that and make a new
    // folder.
    fs::remove_all(*folder);
    const auto again = program_folder();
    ASSERT_TRUE(again);
    EXPECT_NE(*again, *folder);
    EXPECT_TRUE(fs::is_directory(*again));
}

// Sets the path's modification time this many seconds back.
void age(const fs::path& path, long seconds) {
    // utimensat takes the access time first and the modification time second; both are set alike.
    const timespec then[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), then, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The folder once outlived every process: it goes when the program ends normally, and one left by
// a program that didn't goes at the next start once unused for a day, by its marker alone.
TEST(ProgramFolder, GoesWhenTheProgramEndsAndWhenLeftForADay) {
    TempFolder runtime;
    const ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path());
    // std::exit runs the exit handlers and _exit doesn't, which is the whole difference between
    // the two endings. Neither destroys the child's local objects, so runtime survives for the
    // parent.
    const auto ended = [&](bool normally) {
        const pid_t child = ::fork();
        if (child == 0) {
            const auto folder = program_folder();
            // Process number 1 and sequence 0 fix the file name as show-1-0.prg, whatever the
            // child's real process number is.
            if (folder) (void)write_program(*folder, 1, 0, std::vector<std::uint8_t>{1, 8, 96});
            if (normally) std::exit(0);
            ::_exit(0);
        }
        ::waitpid(child, nullptr, 0);
    };
    ended(true);
    EXPECT_TRUE(names_in(runtime.path()).empty());
    ended(false);
    const std::set<std::string> left = names_in(runtime.path());
    ASSERT_EQ(left.size(), 1u);
    const fs::path stale = runtime / *left.begin();
    EXPECT_EQ(names_in(stale), (std::set<std::string>{".kelvorin-run", "show-1-0.prg"}));

    // Folders like it that aren't this program's, or not left long enough.
    const auto folder = [&](const std::string& name, bool marker, mode_t mode = 0700) {
        const std::string made = runtime / name;
        fs::create_directory(made);
        if (marker) core::testing::put_file(made + "/.kelvorin-run", "");
        core::testing::put_file(made + "/show-1-0.prg", "x");
        ::chmod((runtime / name).c_str(), mode);
        // Ageing has to be the last step, because each file put into a folder renews the folder's
        // modification time.
        age(runtime / name, 2 * 86400);
    };
    // The endings backup, shared and filled have six characters like mkdtemp's, so those names
    // pass as the program's own and another check must spare each folder. The ending longer1 has
    // seven.
    folder("kelvorin-run-backup", false);   // the user's own
    folder("kelvorin-run-shared", true, 0755);  // not private
    folder("kelvorin-run-longer1", true);   // not mkdtemp's name
    folder("kelvorin-run-filled", true);
    core::testing::put_file(runtime / "kelvorin-run-filled/notes.txt", "the user's");
    // Adding notes.txt made the folder new again, so it is aged a second time.
    age(runtime / "kelvorin-run-filled", 2 * 86400);
    remove_stale_program_folders(runtime.path());
    EXPECT_TRUE(fs::exists(stale)) << "unused for less than a day";
    // 86460 seconds is a minute past the day, so the result doesn't hang on the exact second.
    age(stale, 86400 + 60);
    remove_stale_program_folders(runtime.path());
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(names_in(runtime.path()),
              (std::set<std::string>{"kelvorin-run-backup", "kelvorin-run-filled", "kelvorin-run-longer1",
                                     "kelvorin-run-shared"}));
    // The marker and the program are deleted even here, but a folder that still holds a foreign
    // file stays.
    EXPECT_EQ(names_in(runtime / "kelvorin-run-filled"), std::set<std::string>{"notes.txt"});
    EXPECT_EQ(names_in(runtime / "kelvorin-run-backup"), std::set<std::string>{"show-1-0.prg"});
}

TEST(ProgramFolder, LiesInTheRuntimeFolderWhenThatIsAbsolute) {
    TempFolder runtime, temporary;
    const ScopedEnv tmpdir("TMPDIR", temporary.path());
    struct Case {
        std::optional<std::string> runtime;
        std::string parent;
    };
    // Unset, empty and relative values all fall back to TMPDIR; only the absolute path is taken.
    for (const Case& c : {Case{runtime.path(), runtime.path()}, Case{std::nullopt, temporary.path()},
                          Case{"", temporary.path()}, Case{"run/user", temporary.path()}}) {
        const ScopedEnv xdg("XDG_RUNTIME_DIR", c.runtime ? c.runtime->c_str() : nullptr);
        EXPECT_EQ(program_folder_parent(), c.parent) << c.runtime.value_or("unset");
    }
}

TEST(ProgramFolder, AFolderThatCantBeMadeIsTheSystemsReason) {
    TempFolder runtime;
    // A regular file in the middle of the path makes the system refuse with ENOTDIR. The path is
    // absolute, so it is used and the error reported, with no fallback to TMPDIR.
    core::testing::put_file(runtime / "file", "");
    const ScopedEnv xdg("XDG_RUNTIME_DIR", runtime / "file/below");
    const auto folder = program_folder();
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().display(), "Not a directory (os error 20)");
}

TEST(ProgramCleanUp, KeepsTheRunAndTheTwoBeforeItOfThisProcessOnly) {
    // Process 12's sequences 0 to 5, and what must stay whatever the sequence.
    const std::set<std::string> others{"show-12-mine.prg", "show-12-4294967295.prg", "show-12-.prg", "show-123-0.prg",
                                       "show-1-0.prg", "picture.prg", "show-12-x1.prg"};
    struct Case {
        std::uint32_t sequence;
        std::set<std::uint32_t> kept;
    };
    // Deleted are numbers more than two below the given one: 3 removes only 0, and 5 removes 0 to
    // 2. Higher numbers stay, as 4 and 5 do for sequence 3. For 0 and 2 nothing is old enough, and
    // the subtraction must not wrap round.
    for (const Case& c : {Case{0, {0, 1, 2, 3, 4, 5}}, Case{2, {0, 1, 2, 3, 4, 5}}, Case{3, {1, 2, 3, 4, 5}},
                          Case{5, {3, 4, 5}}, Case{4294967295u, {}}}) {
        TempFolder folder;
        for (const std::string& name : others) core::testing::put_file(folder / name, "x");
        for (std::uint32_t s = 0; s <= 5; ++s) core::testing::put_file(folder / ("show-12-" + std::to_string(s) + ".prg"), "x");
        // Sequence 0 by its name, but a folder with something in it: the delete fails and is let be.
        fs::create_directory(folder / "show-12-0.d");
        core::testing::put_file(folder / "show-12-0.d/inside", "x");
        clean_up_programs(folder.path(), 12, c.sequence);
        std::set<std::string> want = others;
        want.insert("show-12-0.d");
        for (const std::uint32_t s : c.kept) want.insert("show-12-" + std::to_string(s) + ".prg");
        EXPECT_EQ(names_in(folder.path()), want) << c.sequence;
    }
    // A folder that can't be listed is no failure.
    clean_up_programs("/nowhere/at/all", 12, 9);
}

TEST(ProgramFile, HoldsTheBytesAndNeverFollowsALink) {
    TempFolder folder;
    const std::vector<std::uint8_t> prg{0x01, 0x08, 0x00, 0xFF, 0x00};
    // The older file is longer than the new program, so any bytes left from it would show in the
    // comparison below.
    core::testing::put_file(folder / "show-7-3.prg", std::string(100, 'z'));
    const auto written = write_program(folder.path(), 7, 3, prg);
    ASSERT_TRUE(written) << written.error().display();
    EXPECT_EQ(*written, fs::path(folder / "show-7-3.prg"));
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    EXPECT_EQ(core::testing::file_text(*written), std::string("\x01\x08\x00\xff\x00", 5));

    core::testing::put_file(folder / "target", "kept");
    fs::create_symlink(folder / "target", folder / "show-7-4.prg");
    const auto refused = write_program(folder.path(), 7, 4, prg);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "Too many levels of symbolic links (os error 40)");
    EXPECT_EQ(core::testing::file_text(folder / "target"), "kept");

    // write_program() doesn't make a missing folder; the system's error comes back.
    const auto nowhere = write_program(folder / "gone", 7, 5, prg);
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.error().display(), "No such file or directory (os error 2)");
}

TEST(ProgramSequence, CountsUpByOne) {
    // Other tests in the same process may have taken numbers already, so the first is read rather
    // than assumed to be 0.
    const std::uint32_t first = next_program_sequence();
    EXPECT_EQ(next_program_sequence(), first + 1);
    EXPECT_EQ(program_prefix(5120), "show-5120-");
}

}  // namespace
}  // namespace kelvorin::run

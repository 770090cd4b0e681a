/*
 * Writes through write_file_atomically into temporary folders and judges it by what is left on
 * disk: content, permission bits and the names beside the target. The bytes go first to a
 * temporary file in the same folder, named after the target plus a marker and six letters or
 * digits; a rename then puts it in the target's place. The hook given as fourth argument runs
 * between these two steps, so a test can stop a write there by an exception or a kill. A later
 * write to the same target clears old leftovers, and the tests set file times back to reach that
 * age.
 */
#include "platform/atomic_file.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kelvorin::platform {
namespace {

using core::testing::TempFolder;
using core::testing::exists;
using core::testing::file_text;
using core::testing::put_file;

// The names in the folder, sorted.
std::vector<std::string> names_in(const TempFolder& dir) {
    std::vector<std::string> names;
    // The iterator's order is unspecified and hidden files are listed too, so after sorting one
    // comparison of vectors shows any stray file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    return names;
}

// Uses lstat, so a link would report its own mode. The mask drops the file type but keeps the
// set-id and sticky bits beside the permissions.
mode_t mode_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Sets the file's modification time this many seconds back, not following a link.
void age(const std::string& path, int seconds) {
    const timespec then[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), then, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Sets the umask for a scope and restores the former one on leaving it, a failed ASSERT included.
// The umask belongs to the whole process, so it would otherwise change the modes of files made by
// later tests. Two in one scope nest.
struct Umask {
    mode_t old;
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
};

TEST(AtomicFile, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    TempFolder dir;
    const std::string target = dir / "work.kelvorin";
    put_file(target, "old");
    ASSERT_TRUE(write_file_atomically(target, std::string_view("new content")));
    EXPECT_EQ(file_text(target), "new content");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"work.kelvorin"});
}

// The new bytes are already in the temporary file when the rename fails, so that file has to be
// removed and the rename's own error, EISDIR, still reported.
TEST(AtomicFile, AFailedRenameKeepsTheOldTargetAndRemovesTheTemporaryFile) {
    TempFolder dir;
    // A non-empty folder can't be replaced by a file, whoever runs the test.
    const std::string target = dir / "busy";
    std::filesystem::create_directory(target);
    put_file(target + "/inside", "kept");
    auto written = write_file_atomically(target, std::string_view("new"));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, EISDIR);
    EXPECT_EQ(file_text(target + "/inside"), "kept");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"busy"});
}

TEST(AtomicFile, AnUncreatableTemporaryFileFailsBeforeAnythingHappens) {
    TempFolder dir;
    const auto written = write_file_atomically(dir / "gone/presets.json", std::string_view("new"));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, ENOENT);
    EXPECT_TRUE(names_in(dir).empty());
}

// The hook throws once the temporary file is written. The exception must reach the caller with its
// type, and the temporary file must be gone by then.
TEST(AtomicFile, AFailureBeforeTheRenameLeavesTheOldFileWhole) {
    TempFolder dir;
    const std::string target = dir / "work.kelvorin";
    put_file(target, "the old project");
    EXPECT_THROW(write_file_atomically(target, std::string_view("half"), FileAccess::user,
                                       [] { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_EQ(file_text(target), "the old project");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"work.kelvorin"});
}

TEST(AtomicFile, AProcessKilledBeforeTheRenameLeavesTheOldFileWhole) {
    TempFolder dir;
    const std::string target = dir / "work.kelvorin";
    put_file(target, "the old project");
    const std::string big(1 << 20, 'x');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // SIGKILL can't be caught, so unlike with an exception nothing in the child can remove the
    // temporary file. If the hook didn't kill it, _exit ends the child normally and WIFSIGNALED
    // fails in the parent.
    if (child == 0) {
        (void)write_file_atomically(target, std::string_view(big), FileAccess::user, [] { ::raise(SIGKILL); });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(file_text(target), "the old project");
    // The complete new bytes wait in the dead writer's temporary file, which a write a minute
    // later takes for what it is and removes.
    const auto names = names_in(dir);
    // The target's name is a prefix of the temporary file's and so sorts first: names[1] is the
    // leftover.
    ASSERT_EQ(names.size(), 2u);
    const std::string left = dir / names[1];
    EXPECT_TRUE(is_atomic_temporary_name("work.kelvorin", names[1])) << names[1];
    EXPECT_EQ(file_text(left).size(), big.size());
    // Two writes test the age limit: the first finds the leftover just made and must spare it, the
    // second finds it 120 seconds old and must remove it.
    ASSERT_TRUE(write_file_atomically(target, std::string_view("next")));
    EXPECT_TRUE(exists(left)) << "a fresh temporary file may still be another writer's";
    age(left, 120);
    ASSERT_TRUE(write_file_atomically(target, std::string_view("then")));
    EXPECT_EQ(file_text(target), "then");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"work.kelvorin"});
}

// A temporary name of target + ".tmp" would hit both traps: the bytes would go through the link
// into victim, or over the user's notes.
TEST(AtomicFile, NeverWritesThroughALinkOrOverAFileOfTheSameNameWithTmp) {
    TempFolder dir;
    const std::string victim = dir / "victim", target = dir / "saved.kelvorin", notes = dir / "notes.kelvorin";
    put_file(victim, "not yours");
    std::filesystem::create_symlink(victim, target + ".tmp");
    put_file(notes + ".tmp", "the user's own notes");
    ASSERT_TRUE(write_file_atomically(target, std::string_view("project")));
    ASSERT_TRUE(write_file_atomically(notes, std::string_view("notes project")));
    EXPECT_EQ(file_text(victim), "not yours");
    EXPECT_EQ(file_text(target), "project");
    EXPECT_TRUE(std::filesystem::is_symlink(target + ".tmp"));
    EXPECT_EQ(file_text(notes + ".tmp"), "the user's own notes");
    EXPECT_EQ(file_text(notes), "notes project");
}

// A leftover goes only if its name is this target's with the marker and exactly six letters or
// digits, it isn't a link, it is old enough and nobody holds a lock on it. The planted list varies
// the name; the three files after it have fitting names and each breaks one other condition.
TEST(AtomicFile, RemovesOnlyItsOwnDeadWritersTemporaryFiles) {
    TempFolder dir;
    const std::string target = dir / "presets.json", victim = dir / "victim";
    put_file(victim, "not yours");
    struct Planted {
        std::string name;
        bool removed;
    };
    const std::vector<Planted> planted{
        {"presets.json.kelvorin-tmp-Ab3xZ9", true},    // a dead writer's
        {"presets.json.kelvorin-tmp-Ab3xZ", false},    // one letter short
        {"presets.json.kelvorin-tmp-Ab3xZ9x", false},  // one too many
        {"presets.json.kelvorin-tmp-Ab3x.9", false},   // not our letters
        {"presets.json.tmp", false},                   // the user's own
        {"presets.json.tmp-backup", false},            // the user's own, in the form without the marker
        {"presets.json.tmp-Ab3xZ9", false},            // the same
        {"other.json.kelvorin-tmp-Ab3xZ9", false},     // another target's
    };
    for (const auto& p : planted) {
        put_file(dir / p.name, "left");
        age(dir / p.name, 120);
    }
    put_file(dir / "presets.json.kelvorin-tmp-fresh1", "a live writer's");  // too young to be a dead one's
    std::filesystem::create_symlink(victim, dir / "presets.json.kelvorin-tmp-link01");
    age(dir / "presets.json.kelvorin-tmp-link01", 120);
    put_file(dir / "presets.json.kelvorin-tmp-locked", "a slow writer's");
    age(dir / "presets.json.kelvorin-tmp-locked", 120);
    // flock belongs to the open file description, so this lock conflicts with a descriptor opened
    // by the writer even within one process. It must be held until the write has returned.
    const int held = ::open((dir / "presets.json.kelvorin-tmp-locked").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(write_file_atomically(target, std::string_view("{}")));
    ::close(held);
    for (const auto& p : planted) EXPECT_EQ(exists(dir / p.name), !p.removed) << p.name;
    EXPECT_TRUE(exists(dir / "presets.json.kelvorin-tmp-fresh1"));
    EXPECT_TRUE(exists(dir / "presets.json.kelvorin-tmp-locked"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "presets.json.kelvorin-tmp-link01"));
    EXPECT_EQ(file_text(victim), "not yours");
}

TEST(AtomicFile, UserFilesTakeTheUmasksModeAndTheProgramsOwnAreTheOwnersAlone) {
    TempFolder dir;
    const Umask mask(022);
    ASSERT_TRUE(write_file_atomically(dir / "work.kelvorin", std::string_view("a"), FileAccess::user));
    ASSERT_TRUE(write_file_atomically(dir / "presets.json", std::string_view("b"), FileAccess::owner));
    // A new user file gets 0666 less the umask: 022 gives 0644, and 077 further down gives 0600.
    EXPECT_EQ(mode_of(dir / "work.kelvorin"), 0644u);
    EXPECT_EQ(mode_of(dir / "presets.json"), 0600u);
    const Umask tighter(077);
    ASSERT_TRUE(write_file_atomically(dir / "new.kelvorin", std::string_view("c"), FileAccess::user));
    EXPECT_EQ(mode_of(dir / "new.kelvorin"), 0600u);
    // The program's own files stay the owner's whatever they were.
    ASSERT_EQ(::chmod((dir / "presets.json").c_str(), 0644), 0);
    ASSERT_TRUE(write_file_atomically(dir / "presets.json", std::string_view("d"), FileAccess::owner));
    EXPECT_EQ(mode_of(dir / "presets.json"), 0600u);
}

// A user's file replaced keeps its permission bits, whatever the umask: a read-only one stays so.
TEST(AtomicFile, AReplacedUserFileKeepsItsPermissionBits) {
    TempFolder dir;
    const Umask mask(077);
    // Under umask 077 a new file would be 0600, so these modes can only come from the file
    // replaced. The 0444 file can be replaced because a rename needs write permission on the
    // folder, not on the file.
    for (const mode_t mode : {0444, 0644, 0666, 0640, 0755}) {
        SCOPED_TRACE(mode);
        const std::string target = dir / "pic.kla";
        put_file(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        ASSERT_TRUE(write_file_atomically(target, std::string_view("new"), FileAccess::user));
        EXPECT_EQ(file_text(target), "new");
        EXPECT_EQ(mode_of(target), mode);
    }
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"pic.kla"});
}

// The length 11 carries the zero byte into the string. As a C string the path would end there and
// a file "x" would appear, which the empty folder rules out.
TEST(AtomicFile, APathWithANulByteIsRefused) {
    TempFolder dir;
    const auto written = write_file_atomically(dir / std::string("x\0.kelvorin", 11), std::string_view("a"));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text, "the path holds a NUL character");
    EXPECT_TRUE(names_in(dir).empty());
}

}  // namespace
}  // namespace kelvorin::platform

/*
 * Pins how paths are turned into the texts a project file stores and back again.
 * project_source_paths picks the two texts for a source picture, and resolve_stored_path goes the
 * other way. The home folder is passed in as an optional string, so the results don't depend on
 * the machine running the tests.
 */
#include "core/project/paths.hpp"

#include <gtest/gtest.h>

namespace kelvorin::core {
namespace {

// A step up removes the name before it. In a/../../b the second one finds nothing left and stays,
// at the root it is dropped, and a path that comes out empty becomes a single dot.
TEST(ProjectPaths, NormalizeIsTextualOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a/./b/../c", "/a/c"}, {"a/../../b", "../b"}, {"../x", "../x"},   {"/..", "/"},
        {"./", "."},             {"/a//b/", "/a/b"},    {"a\\b/../c", "c"}, {"x/./y/..", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_path(c.in), c.out) << c.in;
}

TEST(ProjectPaths, HomeRelative) {
    const std::optional<std::string> home = "/home/me";
    EXPECT_EQ(home_relative_path(home, "/home/me/pics/a.png"), "~/pics/a.png");
    // A backslash is part of a file name here, not a separator.
    EXPECT_EQ(home_relative_path(home, "/home/me/a\\b.png"), "~/a\\b.png");
    // The home folder must match up to a separator: meadow only begins with the same letters.
    EXPECT_EQ(home_relative_path(home, "/home/meadow/a.png"), "/home/meadow/a.png");
    EXPECT_EQ(home_relative_path(std::nullopt, "/home/me/a.png"), "/home/me/a.png");
}

// The first text is for finding the source from the project's folder, the second for finding it
// when the project has moved.
TEST(ProjectPaths, SourceTextsOfAProjectFile) {
    const std::optional<std::string> home = "/home/me";
    const struct {
        const char* folder;
        const char* source;
        const char* stored;
        const char* stored_abs;
    } cases[] = {
        {"/home/me/pics", "/home/me/pics/raw/photo.png", "raw/photo.png", "~/pics/raw/photo.png"},
        // Three steps up still read as a relative path; four do not.
        {"/home/me/a/b/c", "/home/me/x.png", "../../../x.png", "~/x.png"},
        {"/home/me/a/b/c/d", "/home/me/x.png", "~/x.png", "~/x.png"},
        // A project outside the home folder names a source inside it from the home folder.
        {"/work", "/home/me/pics/a.png", "~/pics/a.png", "~/pics/a.png"},
        {"/work/p", "/work/q/a.png", "../q/a.png", "/work/q/a.png"},
        {"/a/b/c/d/e", "/x.png", "/x.png", "/x.png"},
    };
    for (const auto& c : cases) {
        // The leading false means an ordinary save; the next test passes true for a recovery copy.
        const auto texts = project_source_paths({false, c.folder, home}, c.source);
        EXPECT_EQ(texts.source, c.stored) << c.folder << " " << c.source;
        EXPECT_EQ(texts.source_abs, c.stored_abs) << c.folder << " " << c.source;
    }
}

// Both texts stay absolute here, the first one normalised, and the path given last is stored as
// the second text in place of a derived one.
TEST(ProjectPaths, RecoveryCopiesKeepAbsolutePathsAndTheSecondPath) {
    const auto texts = project_source_paths({true, "/home/me/pics", "/home/me"}, "/home/me/pics/./a.png",
                                            std::string("/tmp/other.png"));
    EXPECT_EQ(texts.source, "/home/me/pics/a.png");
    EXPECT_EQ(texts.source_abs, "/tmp/other.png");
}

TEST(ProjectPaths, StoredTextsResolve) {
    const std::optional<std::string> home = "/home/me";
    EXPECT_EQ(resolve_stored_path("~/pics/a.png", "/work", home), "/home/me/pics/a.png");
    // Without a home folder the tilde is an ordinary name and is joined to the project's folder.
    EXPECT_EQ(resolve_stored_path("~/pics/a.png", "/work", std::nullopt), "/work/~/pics/a.png");
    // A relative project folder gives a relative result.
    EXPECT_EQ(resolve_stored_path("raw/a.png", "projects", home), "projects/raw/a.png");
    EXPECT_EQ(resolve_stored_path("/abs/a.png", "/work", home), "/abs/a.png");
}

TEST(ProjectPaths, FolderAndFileName) {
    EXPECT_EQ(folder_of("work.kelvorin"), "");
    // The root keeps its slash, since an empty text already means a bare file name.
    EXPECT_EQ(folder_of("/work.kelvorin"), "/");
    EXPECT_EQ(folder_of("a/b/work.kelvorin"), "a/b");
    EXPECT_EQ(file_name_of("a/b/work.kelvorin"), "work.kelvorin");
    EXPECT_EQ(file_name_of("a/b/"), "");
}

}  // namespace
}  // namespace kelvorin::core

/*
 * Runs the read_clipboard command against a fake clipboard and checks the reply or the failure
 * text. Each test fills the fake's two answers, a file list and a picture, and then pastes; the
 * app holds the same fake, so a change counts from the next paste on. A picture comes back as PNG
 * bytes, a file in the temporary folder as its name and bytes, and a file elsewhere as its path
 * alone.
 */
#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/clipboard.hpp"

#include "core/source/source.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kelvorin::api {
namespace {

namespace fs = std::filesystem;

// Both answers start as errors. A picture error whose flag is true ends in NO_PICTURE when no file
// is listed; with the flag false its text goes into the message.
struct FakeClipboard : ClipboardSource {
    std::expected<std::vector<std::string>, ClipboardError> listed = std::unexpected(ClipboardError{true, ""});
    std::expected<ClipboardPicture, ClipboardError> held = std::unexpected(ClipboardError{true, ""});
    std::expected<std::vector<std::string>, ClipboardError> files() override { return listed; }
    std::expected<ClipboardPicture, ClipboardError> picture() override { return held; }
};

const std::string NO_PICTURE =
    "The clipboard has no picture. Copy one first: in a browser, a paint program, a screenshot, or a picture file in "
    "a file manager.";

std::string not_opened(std::string_view name) {
    return fmt::format("{} isn't a file Kelvorin opens: copy a picture (PNG, JPEG, GIF, BMP, WebP, TIFF, TGA), a C64 "
                       "picture file or a project.",
                       name);
}

struct Clipboard : ::testing::Test {
    App app{unavailable_pipeline(), fs::temp_directory_path() / "kelvorin-clipboard-test-data"};
    std::shared_ptr<FakeClipboard> fake = std::make_shared<FakeClipboard>();
    fs::path temp = fs::temp_directory_path() / fmt::format("kelvorin-clipboard-test-{}", ::getpid());

    void SetUp() override {
        app.set_clipboard(fake);
        fs::create_directories(temp);
    }
    void TearDown() override { fs::remove_all(temp); }
    CommandReply paste() { return run_command_caught(app, "read_clipboard", json::Value(), {}); }
    // The second path has no effect: the replies are about the first one.
    void copy_file(const fs::path& path) { fake->listed = std::vector<std::string>{path.string(), "/ignored.png"}; }
    fs::path write(std::string_view name, std::string_view text) {
        const fs::path path = temp / name;
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

// A picture has four bytes a pixel. The first one needs 2 x 1 x 4 = 8; the ninth, 99, is ignored.
// Its alpha bytes are all 0, which counts as having no alpha, so the pixels come back opaque
// instead of invisible.
TEST_F(Clipboard, APictureComesBackAsPng) {
    // A screenshot without alpha: opaque RGB.
    fake->held = ClipboardPicture{2, 1, {10, 20, 30, 0, 40, 50, 60, 0, 99}};
    copy_file(write("a.png", "file"));  // the picture wins
    auto reply = paste();
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json, json::Value({{"name", nullptr}}));
    auto decoded = core::SourcePicture::decode(reply.bytes).value();
    EXPECT_FALSE(decoded.has_alpha);
    EXPECT_EQ(decoded.rgba, (std::vector<std::uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
    // Byte 25 of a PNG: 8 of signature, 8 of chunk length and name, 8 of width and height and 1 of
    // bit depth come before it.
    EXPECT_EQ(reply.bytes[25], 2) << "colour type RGB";

    fake->held = ClipboardPicture{2, 1, {10, 20, 30, 128, 40, 50, 60, 255}};
    reply = paste();
    ASSERT_TRUE(reply.ok());
    decoded = core::SourcePicture::decode(reply.bytes).value();
    EXPECT_EQ(decoded.rgba, (std::vector<std::uint8_t>{10, 20, 30, 128, 40, 50, 60, 255}));
    EXPECT_EQ(reply.bytes[25], 6) << "colour type RGBA";

    // The first is one byte short of 2 x 2 x 4 = 16. The second's size, worked out in 32 bits,
    // would wrap round to exactly the 4 bytes given, so the check needs wider numbers.
    for (const ClipboardPicture& damaged :
         {ClipboardPicture{2, 2, std::vector<std::uint8_t>(15, 255)},
          ClipboardPicture{0xFFFFFFFFu, 0xFFFFFFFFu, std::vector<std::uint8_t>(4, 255)}}) {
        fake->held = damaged;
        EXPECT_EQ(paste().failure, "The clipboard's picture is damaged (its size doesn't match its pixels).");
    }
}

TEST_F(Clipboard, ACopiedFileIsCheckedAndHandedOver) {
    fake->listed = std::vector<std::string>{};
    EXPECT_EQ(paste().failure, NO_PICTURE);
    fake->held = std::unexpected(ClipboardError{false, "the owner went away"});
    EXPECT_EQ(paste().failure, "Couldn't read the clipboard's picture: the owner went away.");
    // Back to no picture: one would win over the files below.
    fake->held = std::unexpected(ClipboardError{true, ""});

    // Inside the temporary folder: the bytes themselves.
    copy_file(write("Shot.PNG", "png bytes"));
    auto reply = paste();
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json, json::Value({{"name", "Shot.PNG"}}));
    EXPECT_EQ(std::string(reply.bytes.begin(), reply.bytes.end()), "png bytes");
    copy_file(write("scene.tga", "t"));
    EXPECT_TRUE(paste().ok());

    // A leading dot belongs to the name, so .png has no extension, just like noextension.
    for (std::string_view name : {"notes.txt", ".png", "noextension"}) {
        copy_file(write(name, "x"));
        EXPECT_EQ(paste().failure, not_opened(name)) << name;
    }
    fs::create_directories(temp / "pictures.png");
    copy_file(temp / "pictures.png");
    EXPECT_EQ(paste().failure, "pictures.png is a folder: copy a picture file, or a picture.");

    copy_file(temp / "gone.png");
    EXPECT_EQ(paste().failure, "gone.png isn't there any more (moved or deleted?).");

    // Exactly 256 MiB is read; one byte more is refused. Sparse files keep the disk out of it.
    const fs::path big = write("big.koa", "");
    fs::resize_file(big, 268'435'456);
    copy_file(big);
    reply = paste();
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply.bytes.size(), 268'435'456u);
    // Frees the 256 MiB before the next paste.
    reply = {};
    fs::resize_file(big, 268'435'457);
    EXPECT_EQ(paste().failure, "big.koa is too big to open from the clipboard.");
}

TEST_F(Clipboard, AFileOutsideTheTemporaryFolderIsNamedByItsPath) {
    // The checkout itself may lie in the temporary folder: point the temporary folder at a folder of
    // its own for this test, so a file beside it is surely outside.
    const fs::path outer = fs::temp_directory_path() / fmt::format("kelvorin-clipboard-outer-{}", ::getpid());
    fs::create_directories(outer / "temp");
    const char* old_tmpdir = std::getenv("TMPDIR");
    // Copied, since setenv may invalidate the text getenv points to. The old pointer then just
    // tells whether TMPDIR was set.
    const std::string saved = old_tmpdir ? old_tmpdir : "";
    ::setenv("TMPDIR", (outer / "temp").c_str(), 1);
    const fs::path project = outer / "work.kelvorin";
    std::ofstream(project) << "{}";
    copy_file(project);
    const auto reply = paste();
    // Restored and cleaned up before the first ASSERT: a failing one leaves the test at once, and
    // later tests would run with the changed TMPDIR.
    if (old_tmpdir) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
    fs::remove_all(outer);
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json, json::Value({{"path", project.string()}}));
    EXPECT_TRUE(reply.bytes.empty());
}

}  // namespace
}  // namespace kelvorin::api

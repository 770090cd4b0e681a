// Needs an X server: run under xvfb-run.
#include "app/gtk/clipboard.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <thread>

namespace kelvorin::app {
namespace {

class ClipboardTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so board_ is not used
    // while null. Clearing the board drops what an earlier test left there.
    void SetUp() override {
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
        board_ = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        gtk_clipboard_clear(board_);
    }
    GtkClipboard* board_ = nullptr;
};

// The caller owns the returned reference. Red tells the column and green the row: the pixel at x
// 1, y 1 is 10, 101, 7, 255.
GdkPixbuf* pattern() {
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 3, 2);
    guchar* pixels = gdk_pixbuf_get_pixels(image);
    // A row may be padded beyond its 3 * 4 = 12 bytes, so rows are stepped by the stride.
    const int stride = gdk_pixbuf_get_rowstride(image);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            guchar* p = pixels + y * stride + x * 4;
            p[0] = static_cast<guchar>(10 * x);
            p[1] = static_cast<guchar>(100 + y);
            p[2] = 7;
            p[3] = 255;
        }
    return image;
}

TEST_F(ClipboardTest, AnEmptyClipboardHasNoSuchContent) {
    Clipboard clipboard;
    const auto picture = clipboard.picture();
    ASSERT_FALSE(picture);
    EXPECT_TRUE(picture.error().no_content);
    const auto files = clipboard.files();
    ASSERT_FALSE(files);
    EXPECT_TRUE(files.error().no_content);
}

TEST_F(ClipboardTest, APictureComesAsRgba) {
    GdkPixbuf* image = pattern();
    gtk_clipboard_set_image(board_, image);
    // The clipboard holds a reference of its own, so the picture outlives this one.
    g_object_unref(image);
    Clipboard clipboard;
    const auto picture = clipboard.picture();
    ASSERT_TRUE(picture) << picture.error().text;
    EXPECT_EQ(picture->width, 3u);
    EXPECT_EQ(picture->height, 2u);
    ASSERT_EQ(picture->rgba.size(), 24u);
    // Pixel 1 * 3 + 1 = 4, at four bytes each: rows are packed without padding.
    EXPECT_EQ(picture->rgba[4 * 4 + 0], 10);  // x 1, y 1
    EXPECT_EQ(picture->rgba[4 * 4 + 1], 101);
    EXPECT_EQ(picture->rgba[4 * 4 + 3], 255);
}

TEST_F(ClipboardTest, ReadFromAWorkerThreadOnTheWindowsThread) {
    GdkPixbuf* image = pattern();
    gtk_clipboard_set_image(board_, image);
    g_object_unref(image);
    Clipboard clipboard;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::expected<api::ClipboardPicture, api::ClipboardError> picture = std::unexpected(api::ClipboardError{});
    std::jthread worker([&] {
        // Until the loop runs the window's thread holds no context to hand the read to.
        while (!g_main_loop_is_running(loop)) std::this_thread::yield();
        // Stored before the loop is told to quit; the join below then makes the value visible to
        // the asserts on this thread.
        picture = clipboard.picture();
        g_main_loop_quit(loop);
    });
    g_main_loop_run(loop);
    worker.join();
    g_main_loop_unref(loop);
    ASSERT_TRUE(picture) << picture.error().text;
    EXPECT_EQ(picture->width, 3u);
}

TEST_F(ClipboardTest, CopiedFilesComeAsPaths) {
    static const GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    gtk_clipboard_set_with_data(
        board_, targets, 1,
        +[](GtkClipboard*, GtkSelectionData* data, guint, gpointer) {
            // The list ends with a null pointer, as GTK expects. The %20 has to come back as a
            // space.
            gchar* uris[] = {const_cast<gchar*>("file:///tmp/a%20b.png"), const_cast<gchar*>("file:///tmp/c.kla"),
                             nullptr};
            gtk_selection_data_set_uris(data, uris);
        },
        nullptr, nullptr);
    Clipboard clipboard;
    const auto files = clipboard.files();
    ASSERT_TRUE(files) << files.error().text;
    EXPECT_EQ(*files, (std::vector<std::string>{"/tmp/a b.png", "/tmp/c.kla"}));
    // The board now offers only a URI list, so asking for a picture must report no content, not
    // some other failure.
    const auto picture = clipboard.picture();
    ASSERT_FALSE(picture);
    EXPECT_TRUE(picture.error().no_content);
}

}  // namespace
}  // namespace kelvorin::app

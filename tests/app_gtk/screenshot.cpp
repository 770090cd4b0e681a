// Saves a rectangle of the X screen as a PNG file, for the smoke test's pictures of native dialogs:
//     kelvorin_screenshot <out.png> <x> <y> <width> <height>
// Grabbing from the root window shows what the user sees there, whichever program drew it.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: kelvorin_screenshot <out.png> <x> <y> <width> <height>\n");
        return 2;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "kelvorin_screenshot: the display cannot be opened\n");
        return 1;
    }
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    const int width = std::atoi(argv[4]);
    const int height = std::atoi(argv[5]);
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "kelvorin_screenshot: an empty rectangle\n");
        return 2;
    }
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height);
    if (shot == nullptr) {
        std::fprintf(stderr, "kelvorin_screenshot: the rectangle is off the screen\n");
        return 1;
    }
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(shot, argv[1], "png", &error, nullptr);
    g_object_unref(shot);
    if (!saved) {
        std::fprintf(stderr, "kelvorin_screenshot: %s\n", error->message);
        g_error_free(error);
        return 1;
    }
    return 0;
}

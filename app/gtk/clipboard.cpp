/*
 * Reads files and pictures from the GTK clipboard, each as a job that on_window_thread runs at
 * once, or hands to the window's thread while the caller blocks. In the errors made here, true
 * with no message means the clipboard holds nothing of that kind, and false carries the reason a
 * picture could not be used.
 */
#include "app/gtk/clipboard.hpp"

#include "app/clipboard_pixels.hpp"

#include <gtk/gtk.h>

#include <functional>
#include <future>

namespace kelvorin::app {

namespace {

// Runs the read on the thread that owns the default main context, and waits for it.
template <class T>
T on_window_thread(std::function<T()> read) {
    GMainContext* context = g_main_context_default();
    if (g_main_context_is_owner(context)) return read();
    // No loop runs anywhere (a test, say): the context is free to take for the read.
    if (g_main_context_acquire(context)) {
        T result = read();
        g_main_context_release(context);
        return result;
    }
    struct Job {
        std::function<T()> read;
        std::promise<T> done;
    };
    // The job stays on this stack frame and is passed by address: get() below keeps the frame in
    // place until the window's thread has set the result.
    Job job{std::move(read), {}};
    auto result = job.done.get_future();
    g_main_context_invoke(
        context,
        +[](gpointer data) -> gboolean {
            auto* j = static_cast<Job*>(data);
            j->done.set_value(j->read());
            return G_SOURCE_REMOVE;
        },
        &job);
    return result.get();
}

}  // namespace

std::expected<std::vector<std::string>, api::ClipboardError> Clipboard::files() {
    using Result = std::expected<std::vector<std::string>, api::ClipboardError>;
    return on_window_thread<Result>([]() -> Result {
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        gchar** uris = gtk_clipboard_wait_for_uris(clipboard);
        if (uris == nullptr) return std::unexpected(api::ClipboardError{true, {}});
        std::vector<std::string> paths;
        // An address that names no local file converts to null and is skipped. A clipboard with
        // nothing but web addresses therefore ends with no paths and answers like an empty one.
        for (gchar** u = uris; *u != nullptr; ++u) {
            gchar* path = g_filename_from_uri(*u, nullptr, nullptr);
            if (path != nullptr) paths.emplace_back(path);
            g_free(path);
        }
        // GTK hands over the whole list, so it is freed here on both outcomes; the paths are
        // copies by now.
        g_strfreev(uris);
        if (paths.empty()) return std::unexpected(api::ClipboardError{true, {}});
        return paths;
    });
}

std::expected<api::ClipboardPicture, api::ClipboardError> Clipboard::picture() {
    using Result = std::expected<api::ClipboardPicture, api::ClipboardError>;
    return on_window_thread<Result>([]() -> Result {
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (!gtk_clipboard_wait_is_image_available(clipboard)) return std::unexpected(api::ClipboardError{true, {}});
        GdkPixbuf* image = gtk_clipboard_wait_for_image(clipboard);
        if (image == nullptr)
            return std::unexpected(api::ClipboardError{false, "the picture on the clipboard could not be read"});
        if (gdk_pixbuf_get_bits_per_sample(image) != 8 || gdk_pixbuf_get_colorspace(image) != GDK_COLORSPACE_RGB) {
            g_object_unref(image);
            return std::unexpected(api::ClipboardError{false, "the picture on the clipboard isn't 8-bit RGB"});
        }
        // The span borrows the image's own memory, so the image may be released only after
        // rgba_picture has copied the pixels out.
        const PixelBuffer buffer{gdk_pixbuf_get_width(image), gdk_pixbuf_get_height(image),
                                 gdk_pixbuf_get_rowstride(image), gdk_pixbuf_get_n_channels(image),
                                 {gdk_pixbuf_read_pixels(image), gdk_pixbuf_get_byte_length(image)}};
        auto picture = rgba_picture(buffer);
        g_object_unref(image);
        return picture;
    });
}

}  // namespace kelvorin::app

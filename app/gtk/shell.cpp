// The shell on GTK 3 and WebKitGTK: one GtkWindow with one WebKitWebView per window label, the
// page served from the custom scheme that is its origin, and the page's requests to the shell
// answered on that same origin under "/ipc/".
#include "app/shell.hpp"

#include "app/assets.hpp"
#include "app/gtk/option_menu.hpp"
#include "app/shell_config.hpp"
#include "app/window_state.hpp"
#include "app/worker_pool.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <set>
#include <utility>
#include <vector>

namespace kelvorin::app {

using Json = nlohmann::json;

// The choices gathered before build(), which copies them into the shell. A feature is off until
// its add_ call: without the link opener an address is refused, without dialogs a file dialog is
// refused and a page's alert is left to WebKit, and without a state file no window state is read
// or written.
struct ShellBuilder::Options {
    bool dialogs = false;
    bool link_opener = false;
    std::optional<std::string> window_state_file;
    // Borrowed, not owned: the channel must outlive the shell and the worker jobs that carry a
    // copy of this pointer. build() refuses a null one, so route and off_thread use it unchecked.
    CommandChannel* channel = nullptr;
    WindowEventHandler on_window_event;
    std::optional<std::string> ui_dir;
};

ShellBuilder::ShellBuilder() : options_(std::make_unique<Options>()) {}
ShellBuilder::~ShellBuilder() = default;
// The moved-from builder is left with a null options_, so neither its setters nor build() may be
// called on it afterwards.
ShellBuilder::ShellBuilder(ShellBuilder&&) noexcept = default;

ShellBuilder& ShellBuilder::add_dialogs() {
    options_->dialogs = true;
    return *this;
}
ShellBuilder& ShellBuilder::add_link_opener() {
    options_->link_opener = true;
    return *this;
}
ShellBuilder& ShellBuilder::add_window_state(std::string file_name) {
    options_->window_state_file = std::move(file_name);
    return *this;
}
ShellBuilder& ShellBuilder::manage(CommandChannel& channel) {
    options_->channel = &channel;
    return *this;
}
ShellBuilder& ShellBuilder::on_window_event(WindowEventHandler handler) {
    options_->on_window_event = std::move(handler);
    return *this;
}
ShellBuilder& ShellBuilder::serve_from(std::optional<std::string> folder) {
    options_->ui_dir = std::move(folder);
    return *this;
}

namespace {

class GtkShell;

// A captureless lambda as a signal handler.
template <class F>
GCallback callback(F f) {
    // The unary plus makes a plain function pointer, which works only for a lambda without
    // captures, so handlers get their state as the signal's user data. The cast hides the
    // signature from the compiler: the parameters must match the signal by hand.
    return reinterpret_cast<GCallback>(+f);
}

// The last mouse press over a web view. A page asks for a window move in a later request, when the
// GTK event is long gone, and GTK needs that press's button, screen position and time to begin the
// move. Button 0 means there was no press yet.
struct Press {
    guint button = 0;
    int x_root = 0;
    int y_root = 0;
    guint32 time = GDK_CURRENT_TIME;
};

// One window and what its signal handlers must remember between calls. The handlers hold its raw
// address as user data, so the object must never move: windows_ and closed_ hold owning pointers,
// and closing a window passes the pointer from one to the other.
struct Window {
    GtkShell* shell = nullptr;
    std::string label;
    GtkWindow* window = nullptr;
    // Null once the window is destroyed; deliver tests it, so events that come late for a closed
    // window are dropped.
    WebKitWebView* view = nullptr;
    // Shell events the page has asked for whose default the shell then leaves to the page.
    std::set<std::string> listened;
    Press press;
    // Left alone while maximised, so a window closed in that state is saved with the size it
    // should return to, not the screen's.
    WindowState normal;  // the size and position while not maximised
    bool maximized = false;
    // The size last told to the page. GTK reports plain moves through the same event as size
    // changes, and the comparison with these two keeps the moves from the page.
    int last_width = 0;
    int last_height = 0;
    std::pair<int, int> drop_at;
    // True from the first motion of a file drag until it leaves, which tells the first motion
    // (drag-enter) from those that follow (drag-over).
    bool dragging = false;
    // True between a drop and the arrival of its data, so that drag data the web view asked for
    // itself is passed on untouched.
    bool receiving = false;
    // Counts the drops. A leave notes the count in leave_serial, and a later look at both tells
    // whether a drop followed it.
    unsigned drop_serial = 0;
    unsigned leave_serial = 0;
};

// A request kept alive until its answer, which may come later (dialogs, worker threads).
class Pending {
public:
    explicit Pending(WebKitURISchemeRequest* request) : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
    // A copy would hold no reference of its own, and the request would be released twice; sharing
    // goes through a shared_ptr instead.
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() { g_object_unref(request_); }
    WebKitURISchemeRequest* get() const { return request_; }

private:
    WebKitURISchemeRequest* request_;
};

// The bytes move into the response as they are: a render reply is megabytes and needs no copy.
void respond(WebKitURISchemeRequest* request, int status, const std::string& content_type,
             std::vector<std::uint8_t> bytes) {
    // On the heap because the stream may still be read after this function has returned. GBytes
    // points straight at the vector's storage, and its free function deletes the vector with the
    // last reference.
    auto* owned = new std::vector<std::uint8_t>(std::move(bytes));
    const auto size = owned->size();
    GBytes* data = g_bytes_new_with_free_func(owned->data(), size,
                                              +[](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                              owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", std::string(content_security_policy).c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    // The response takes over the headers, so they aren't freed here; the response, the stream and
    // the bytes are, as WebKit keeps its own references to what it still needs.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(data);
}

void respond_text(WebKitURISchemeRequest* request, int status, std::string_view text) {
    respond(request, status, "text/plain; charset=utf-8", std::vector<std::uint8_t>(text.begin(), text.end()));
}

void respond_json(WebKitURISchemeRequest* request, const Json& value) {
    // File names on Linux need not be valid UTF-8. The replace handler puts a substitute character
    // for the bad bytes, where the default one would throw and the page would get no proper
    // answer.
    respond_text(request, 200, value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Header values as they came; the command layer decides what a readable value is.
std::string header(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    if (headers == nullptr) return {};
    const char* value = soup_message_headers_get_one(headers, name);
    return value == nullptr ? std::string() : std::string(value);
}

std::vector<std::uint8_t> body(WebKitURISchemeRequest* request) {
    std::vector<std::uint8_t> bytes;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (stream == nullptr) return bytes;
    // A read may return less than the chunk holds, so only the n bytes it reports are kept and the
    // loop goes on to the next read.
    std::uint8_t chunk[65536];
    for (;;) {
        const gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    g_object_unref(stream);
    return bytes;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A missing key and a value of another type both come back as empty text, so callers have one case
// to test for.
std::string string_arg(const Json& args, const char* key) {
    const auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<int> int_arg(const Json& args, const char* key) {
    const auto it = args.find(key);
    if (it == args.end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    // Tested on the double, since converting one outside int's range is undefined. What passes is
    // cut toward zero: 800.9 gives 800, while 100000 itself gives nothing.
    if (!(value > -100000.0 && value < 100000.0)) return std::nullopt;
    return static_cast<int>(value);
}

// Only a JSON true counts; 1 and "true" read as false.
bool bool_arg(const Json& args, const char* key) {
    const auto it = args.find(key);
    return it != args.end() && it->is_boolean() && it->get<bool>();
}

// Thrown to end a request with this HTTP status and message, which serve turns into the answer. It
// doesn't derive from std::exception, so serve catches it apart from parse errors, and code that
// runs outside a request, such as on_decide_policy, has to catch it by itself.
class Refusal {
public:
    int status;
    std::string message;
};

// Owns the GTK application and its windows, and carries the talk with the pages both ways.
// Requests come in through serve and go by route to the command channel or to an operation of the
// table; events go out through deliver. All of it runs on the window's thread except the job that
// off_thread gives to the pool. build() must have succeeded before run().
class GtkShell final : public Shell {
public:
    explicit GtkShell(ShellBuilder::Options options) : options_(std::move(options)) {}

    ~GtkShell() override {
        // Work still on the pool answers into a loop that is gone; let it finish first.
        pool_.reset();
        if (app_ != nullptr) g_object_unref(app_);
    }

    std::expected<void, std::string> build() {
        // Reports a missing display, where gtk_init would end the program. It comes before
        // dress_windows, which needs the default settings and screen.
        if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("the display cannot be opened");
        dress_windows();
        g_set_application_name(std::string(identity.product_name).c_str());
        // Without uniqueness a second start runs as a program of its own, instead of activating
        // the one already running.
        app_ = gtk_application_new(std::string(identity.identifier).c_str(), G_APPLICATION_NON_UNIQUE);
        if (app_ == nullptr) return std::unexpected("the application cannot be created");
        g_signal_connect(app_, "activate", callback([](GtkApplication*, gpointer self) {
                             static_cast<GtkShell*>(self)->activate();
                         }),
                         this);
        if (options_.window_state_file) {
            // Without a config folder the path stays empty, and the window state is then neither
            // read at the start nor written at the close.
            if (const auto folder = config_folder()) state_path_ = *folder + "/" + *options_.window_state_file;
        }
        return {};
    }

    std::expected<int, std::string> run() override {
        // Blocks until the last window has gone or exit has ended the loop. started_ is set by
        // activate, so if it is still false no window was ever tried. A code given to exit wins
        // over GTK's status: after exit(3) this returns 3 even where GTK reports 0.
        const int status = g_application_run(G_APPLICATION(app_), 0, nullptr);
        if (!started_) return std::unexpected("the window could not be opened");
        return exit_code_ ? *exit_code_ : status;
    }

    void exit(int code) override {
        exit_code_ = code;
        g_application_quit(G_APPLICATION(app_));
    }

private:
    // The interface is dark: the shell's own pop-ups and dialogs follow it, and its windows show the
    // page's background from the moment they appear, not a light one until the page paints.
    static void dress_windows() {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
        GtkCssProvider* css = gtk_css_provider_new();
        // Bound to the class that open_window puts on page windows, so menus and dialogs keep the
        // theme's own background.
        const std::string rule =
            "window." + std::string(page_window_class) + " { background-color: " + std::string(page_background) + "; }";
        gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        // The screen holds its own reference to the provider, so the style stays in force.
        g_object_unref(css);
    }

    void activate() {
        // GTK may emit activate more than once, but the scheme and the main window must be set up
        // a single time.
        if (started_) return;
        started_ = true;
        WebKitWebContext* context = webkit_web_context_get_default();
        const std::string scheme(page_scheme);
        // Must come before open_window: the first page is loaded from this scheme, and serve is
        // what answers for it.
        webkit_web_context_register_uri_scheme(
            context, scheme.c_str(),
            +[](WebKitURISchemeRequest* request, gpointer self) { static_cast<GtkShell*>(self)->serve(request); },
            this, nullptr);
        webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                              scheme.c_str());
        std::optional<WindowState> state;
        if (state_path_) state = read_window_state(*state_path_, main_window.label);
        open_window(main_window, std::string(main_window.page), state);
    }

    Window& open_window(const WindowFacts& facts, const std::string& page, const std::optional<WindowState>& state,
                        std::optional<int> x = {}, std::optional<int> y = {}) {
        // The order of the steps below matters. Size and place are set before the window shows,
        // the bridge script is added before the load, and the window is in windows_ before its
        // page can ask for anything, since serve finds the caller there and answers 403 to a view
        // it doesn't know.
        auto owned = std::make_unique<Window>();
        Window& w = *owned;
        w.shell = this;
        w.label = std::string(facts.label);
        w.window = GTK_WINDOW(gtk_application_window_new(app_));
        gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(w.window)), std::string(page_window_class).c_str());
        gtk_window_set_title(w.window, std::string(facts.title).c_str());
        gtk_window_set_decorated(w.window, facts.decorated);
        gtk_window_set_resizable(w.window, facts.resizable);
        int width = facts.width;
        int height = facts.height;
        if (state) {
            // A saved size below the minimum is raised to it: 500 saved against a minimum of 640
            // opens at 640. The saved position replaces the x and y passed in.
            width = std::max(state->width, facts.min_width);
            height = std::max(state->height, facts.min_height);
            x = state->x;
            y = state->y;
        }
        gtk_window_set_default_size(w.window, width, height);
        if (facts.min_width > 0 && facts.min_height > 0) {
            GdkGeometry geometry{};
            geometry.min_width = facts.min_width;
            geometry.min_height = facts.min_height;
            gtk_window_set_geometry_hints(w.window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
        }
        // A position needs both halves; with only one given, the window manager places the window.
        if (x && y) gtk_window_move(w.window, *x, *y);
        if (state && state->maximized) gtk_window_maximize(w.window);
        // Filled in before the first configure-event, so a window closed very early still has a
        // sensible state to save.
        w.normal = {width, height, x, y, false};

        WebKitUserContentManager* content = webkit_user_content_manager_new();
        // What the page's side of the bridge needs to know about itself: its window's label and
        // the origin to send requests to. The dump below is ASCII only with quotes escaped, so
        // whatever the label holds stays inside the script's literal.
        const Json bridge{{"label", w.label}, {"origin", std::string(page_origin)}};
        // Set before any of the page's scripts runs; user scripts stand outside the page's policy.
        const std::string source =
            "Object.defineProperty(globalThis, \"__KELVORIN_SHELL__\", {value: Object.freeze(" +
            bridge.dump(-1, ' ', true, Json::error_handler_t::replace) + ")});";
        // Runs in the top frame alone, so a page embedded in a frame isn't given the object.
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
        w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_context_get_default(),
                                              "user-content-manager", content, nullptr));
        g_object_unref(content);
        GdkRGBA background;
        if (gdk_rgba_parse(&background, std::string(page_background).c_str()))
            webkit_web_view_set_background_color(w.view, &background);
        WebKitSettings* settings = webkit_web_view_get_settings(w.view);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

        connect_view(w, facts.file_drops);
        connect_window(w);
        gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));
        // This moves the pointer, not the Window, so w and the address the handlers were given
        // stay valid.
        windows_.push_back(std::move(owned));
        webkit_web_view_load_uri(w.view, (std::string(page_origin) + "/" + page).c_str());
        gtk_widget_show_all(GTK_WIDGET(w.window));
        return w;
    }

    void connect_view(Window& w, bool file_drops) {
        g_signal_connect(w.view, "script-dialog", G_CALLBACK(on_script_dialog), &w);
        g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), &w);
        g_signal_connect(w.view, "show-option-menu", G_CALLBACK(show_option_menu), nullptr);
        // Returning FALSE lets the web view handle the click as usual; the shell only takes notes
        // for start_dragging.
        g_signal_connect(w.view, "button-press-event", callback([](GtkWidget*, GdkEventButton* event, Window* w) {
                             w->press = {event->button, static_cast<int>(event->x_root),
                                         static_cast<int>(event->y_root), event->time};
                             return FALSE;
                         }),
                         &w);
        // The drag-motion and drag-drop handlers answer FALSE for drags that aren't files from
        // outside, which leaves those to the web view. Without file drops the view stops being a
        // drop target altogether, for drags inside the page as well.
        if (file_drops) {
            g_signal_connect(w.view, "drag-motion", G_CALLBACK(on_drag_motion), &w);
            g_signal_connect(w.view, "drag-leave", G_CALLBACK(on_drag_leave), &w);
            g_signal_connect(w.view, "drag-drop", G_CALLBACK(on_drag_drop), &w);
            g_signal_connect(w.view, "drag-data-received", G_CALLBACK(on_drag_data_received), &w);
        } else {
            gtk_drag_dest_unset(GTK_WIDGET(w.view));
        }
    }

    void connect_window(Window& w) {
        // TRUE stops GTK's default, which is to destroy the window. gtk_window_close raises this
        // event too, so the page's close operation can be held back here, while destroy goes past
        // it.
        g_signal_connect(w.window, "delete-event", callback([](GtkWidget*, GdkEvent*, Window* w) -> gboolean {
                             // A page that listens decides itself, and closes for good with destroy.
                             if (!w->listened.contains("close-requested")) return FALSE;
                             w->shell->deliver(*w, "close-requested", nullptr, w->label);
                             return TRUE;
                         }),
                         &w);
        g_signal_connect(w.window, "configure-event",
                         callback([](GtkWidget*, GdkEventConfigure*, Window* w) -> gboolean {
                             w->shell->track(*w);
                             return FALSE;
                         }),
                         &w);
        g_signal_connect(w.window, "window-state-event",
                         callback([](GtkWidget*, GdkEventWindowState* event, Window* w) -> gboolean {
                             // This event also comes for other changes, such as gaining focus, so
                             // the page can get a "resized" without a payload while its size is
                             // the same. The sizes themselves are sent by track.
                             w->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
                             w->shell->deliver(*w, "resized", nullptr, w->label);
                             return FALSE;
                         }),
                         &w);
        g_signal_connect(w.window, "destroy", callback([](GtkWidget*, Window* w) { w->shell->destroyed(*w); }), &w);
    }

    void track(Window& w) {
        int width = 0;
        int height = 0;
        gtk_window_get_size(w.window, &width, &height);
        // The flag and GTK's own answer can differ for a moment while the window changes over, and
        // a size seen then must not count as the normal one. Maximising 1200x800 to 1920x1080
        // leaves normal at 1200x800 while the page is told 1920x1080.
        if (!w.maximized && !gtk_window_is_maximized(w.window)) {
            int x = 0;
            int y = 0;
            gtk_window_get_position(w.window, &x, &y);
            w.normal = {width, height, x, y, false};
        }
        if (width != w.last_width || height != w.last_height) {
            w.last_width = width;
            w.last_height = height;
            deliver(w, "resized", Json{{"width", width}, {"height", height}}, w.label);
        }
    }

    void destroyed(Window& w) {
        // Only the main window's state is kept, in step with activate, which restores no other. It
        // is saved first, while the GTK window can still be asked whether it is maximised.
        if (state_path_ && w.label == main_window.label) {
            WindowState state = w.normal;
            state.maximized = w.maximized || gtk_window_is_maximized(w.window);
            write_window_state(*state_path_, w.label, state);
        }
        const std::string label = w.label;
        w.view = nullptr;
        const auto it = std::ranges::find_if(windows_, [&](const auto& owned) { return owned.get() == &w; });
        if (it != windows_.end()) {
            // Taken off the list before the handler below is called, so a handler that looks at
            // the shell's windows no longer finds this one. The handler runs last and gets the
            // shell, which it may tell to exit.
            closed_.push_back(std::move(*it));
            windows_.erase(it);
        }
        if (options_.on_window_event) options_.on_window_event(*this, label, "destroyed");
    }

    // Finds open windows only, and the pointer stays the shell's own: null means there is no such
    // label, so that label may be used for a new window.
    Window* find(std::string_view label) {
        const auto it = std::ranges::find_if(windows_, [&](const auto& w) { return w->label == label; });
        return it == windows_.end() ? nullptr : it->get();
    }

    // Ties a request to its window by the view it came from, so a page is known by where it runs
    // and not by a label it sends.
    Window* find(WebKitWebView* view) {
        const auto it = std::ranges::find_if(windows_, [&](const auto& w) { return w->view == view; });
        return it == windows_.end() ? nullptr : it->get();
    }

    // Hands a shell event to the page: the bridge listens for this DOM event on its global object.
    void deliver(Window& w, std::string_view event, const Json& payload, std::string_view source) {
        if (w.view == nullptr) return;
        // The event becomes a JSON literal inside a script, dumped as ASCII with quotes escaped,
        // so names and payloads can't end the expression early.
        const Json detail{{"event", event}, {"payload", payload}, {"source", source}};
        const std::string script = "window.dispatchEvent(new CustomEvent(\"kelvorin-shell-event\", {detail: " +
                                   detail.dump(-1, ' ', true, Json::error_handler_t::replace) + "}));";
        // Nothing waits for the script or hears of its errors. An event sent before the page has
        // added its listener is lost, not stored.
        webkit_web_view_evaluate_javascript(w.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    // --- the page's requests ---------------------------------------------------------------

    void serve(WebKitURISchemeRequest* request) {
        // Keeps the request alive to the end of this function, even when an operation destroys the
        // window it came from.
        const Pending hold(request);
        const char* raw_path = webkit_uri_scheme_request_get_path(request);
        const std::string path = raw_path == nullptr ? "/" : raw_path;
        const char* raw_method = webkit_uri_scheme_request_get_http_method(request);
        const std::string method = raw_method == nullptr ? "GET" : raw_method;
        if (path.starts_with("/ipc/")) {
            Window* w = find(webkit_uri_scheme_request_get_web_view(request));
            const std::string label = w == nullptr ? std::string() : w->label;
            if (method != "POST") return respond_text(request, 405, "The shell answers only POST requests here.");
            // The caller must be one of the open windows and also have a label the grants know. An
            // open window with another label can show its page but gets 403 for each request made
            // here.
            if (w == nullptr || !known_window(label))
                return respond_text(request, 403, "The shell doesn't know the window \"" + label +
                                                      "\", so it may ask for nothing.");
            try {
                // The prefix "/ipc/" has five characters, so "/ipc/shell" is routed as "shell".
                // Operations may throw: a Refusal carries its own status, and other standard
                // exceptions, such as a JSON parse error, become 400.
                route(*w, path.substr(5), request);
            } catch (const Refusal& refusal) {
                respond_text(request, refusal.status, refusal.message);
            } catch (const std::exception& error) {
                respond_text(request, 400, std::string("The shell could not read the request: ") + error.what());
            }
            return;
        }
        if (method != "GET" && method != "HEAD") return respond_text(request, 405, "Only pages are served here.");
        // Pages and their files come from ui_dir where one was set; how a path maps to a file is
        // find_asset's affair. The bytes are moved on into the response.
        auto asset = find_asset(path, options_.ui_dir);
        if (!asset) return respond_text(request, 404, "No such file: " + path);
        respond(request, 200, asset->content_type, std::move(asset->bytes));
    }

    // What an operation answers; none when it answers by itself (a dialog later, a closing window first).
    using Answer = std::optional<Json>;

    // One row of the dispatch table. The member function gets the calling window, the arguments
    // and the request itself, which it needs if it answers on its own. Each request must be
    // answered once: by the returned value, or by the operation, which then returns none.
    struct Operation {
        std::string_view key;
        Answer (GtkShell::*run)(Window& caller, const Json& args, WebKitURISchemeRequest* request);
    };

public:
    // Every operation the page may ask for, keyed as the grants name them.
    static constexpr std::array<Operation, 21> operations() {
        // Public and constexpr so that operations_match_grants can read it while compiling. The
        // search goes by key, so the order is free and two keys may share a function, as
        // toggle_maximize shows. A new row also needs its grant, or the build stops.
        return {{
            {"opener|open_url", &GtkShell::open_url},
            {"dialog|open", &GtkShell::open_dialog},
            {"dialog|save", &GtkShell::save_dialog},
            {"event|emit", &GtkShell::emit},
            {"event|emit_to", &GtkShell::emit_to},
            {"event|listen", &GtkShell::listen},
            {"event|unlisten", &GtkShell::unlisten},
            {"webview|create_webview_window", &GtkShell::create_window},
            {"window|get_all_windows", &GtkShell::all_windows},
            {"window|set_focus", &GtkShell::set_focus},
            {"window|close", &GtkShell::close},
            {"window|current_monitor", &GtkShell::current_monitor},
            {"window|set_always_on_top", &GtkShell::set_always_on_top},
            {"window|is_decorated", &GtkShell::is_decorated},
            {"window|is_maximized", &GtkShell::is_maximized},
            {"window|minimize", &GtkShell::minimize},
            {"window|toggle_maximize", &GtkShell::toggle_maximize},
            {"window|start_dragging", &GtkShell::start_dragging},
            {"window|internal_toggle_maximize", &GtkShell::toggle_maximize},
            {"window|set_title", &GtkShell::set_title},
            {"window|destroy", &GtkShell::destroy},
        }};
    }

private:
    static void require(const Window& w, std::string_view operation) {
        if (!operation_granted(w.label, operation))
            throw Refusal{403, "The shell doesn't let the window \"" + w.label + "\" use " + std::string(operation) + "."};
    }

    void route(Window& w, const std::string& what, WebKitURISchemeRequest* request) {
        // Two names lead to the command channel: "call" runs right here, so the window's thread
        // does nothing else until it returns, and "off_thread" runs on a worker. Other names are
        // operations of the shell.
        if (what == "call") {
            const auto bytes = body(request);
            auto reply = options_.channel->call(header(request, "x-cmd"), header(request, "x-args"), bytes);
            return respond(request, 200, "application/octet-stream", std::move(reply));
        }
        if (what == "off_thread") return off_thread(request);
        const auto [op, args] = operation_asked(what, request);
        // Asked before the table is searched, so a window without the grant gets 403 whether or
        // not the operation exists.
        require(w, op);
        static constexpr auto table = operations();
        const auto* found = std::ranges::find(table, op, &Operation::key);
        if (found == table.end()) throw Refusal{404, "The shell has no operation " + op + "."};
        // Json(nullptr) is still an answer and reaches the page as null. Only an empty optional
        // sends nothing here, because the operation has answered already or will do so later.
        if (const Answer answer = (this->*found->run)(w, args, request)) respond_json(request, *answer);
    }

    // The operation a request under "/ipc/" asks for and its arguments: "shell" names both in its
    // body, "open_url" and "emit" are the short forms of two of them.
    static std::pair<std::string, Json> operation_asked(const std::string& what, WebKitURISchemeRequest* request) {
        if (what == "shell") {
            const Json message = Json::parse(text_of(body(request)));
            const auto args = message.find("args");
            // Arguments that are missing or aren't an object become an empty object, so operations
            // look up keys without checking first. A body of {"op":"window|close"} gives
            // "window|close" with no arguments, and target then picks the caller.
            return {string_arg(message, "op"), args != message.end() && args->is_object() ? *args : Json::object()};
        }
        // Here the body is the bare address, not JSON; it is wrapped so that the operation sees
        // the same arguments as through "shell".
        if (what == "open_url") return {"opener|open_url", Json{{"url", text_of(body(request))}}};
        if (what == "emit") {
            const std::string text = text_of(body(request));
            // The event's name travels in a header and the body is the payload alone. An empty
            // body stands for null and must not reach the parser, which would throw on it.
            return {"event|emit",
                    Json{{"event", header(request, "x-event")}, {"payload", text.empty() ? Json(nullptr) : Json::parse(text)}}};
        }
        throw Refusal{404, "The shell has no operation " + what + "."};
    }

    void off_thread(WebKitURISchemeRequest* request) {
        // Shared, because the queued job and the answer made from it each hold the request; WebKit
        // waits for the reply for as long as it takes.
        auto pending = std::make_shared<Pending>(request);
        // Headers and body are read before the job is queued, since the request may be used only
        // on the window's thread. The job gets plain values of its own.
        auto cmd = header(request, "x-cmd");
        auto args = header(request, "x-args");
        auto bytes = body(request);
        CommandChannel* channel = options_.channel;
        pool_->submit([pending, cmd = std::move(cmd), args = std::move(args), bytes = std::move(bytes), channel] {
            struct Answer {
                std::shared_ptr<Pending> pending;
                std::vector<std::uint8_t> reply;
            };
            // The command runs here, on the worker, and its reply is stored with the request. The
            // invoke call owns the answer from then on and deletes it through its last argument
            // once the callback has run.
            auto* answer = new Answer{pending, channel->off_thread(cmd, args, bytes)};
            // WebKit's objects belong to the window's thread: answer from there.
            g_main_context_invoke_full(
                nullptr, G_PRIORITY_DEFAULT,
                +[](gpointer data) -> gboolean {
                    auto* a = static_cast<Answer*>(data);
                    respond(a->pending->get(), 200, "application/octet-stream", std::move(a->reply));
                    return G_SOURCE_REMOVE;
                },
                answer, +[](gpointer data) { delete static_cast<Answer*>(data); });
        });
    }

    // --- the page's operations ------------------------------------------------------------

    Answer open_url(Window& w, const Json& args, WebKitURISchemeRequest*) {
        const std::string address = string_arg(args, "url");
        if (!options_.link_opener || !link_allowed(address))
            throw Refusal{403, "The shell doesn't open " + address + ": only addresses matching " + link_pattern() +
                                   " may be opened."};
        // Throws a 500 Refusal when the system can't open the address, so the null below is sent
        // only after it was handed over.
        open_in_system(w, address);
        return Json(nullptr);
    }

    Answer open_dialog(Window& w, const Json& args, WebKitURISchemeRequest* request) {
        file_dialog(w, false, args, request);
        // The dialog is on screen at this point, but the user has yet to choose: its response
        // handler sends the answer.
        return std::nullopt;
    }

    Answer save_dialog(Window& w, const Json& args, WebKitURISchemeRequest* request) {
        file_dialog(w, true, args, request);
        return std::nullopt;
    }

    // To every window, the caller's own included.
    Answer emit(Window& w, const Json& args, WebKitURISchemeRequest*) {
        const std::string event = string_arg(args, "event");
        if (event.empty()) throw Refusal{400, "An event needs a name."};
        // A missing payload arrives as null, and the sender's label goes along as the source.
        // deliver merely hands a script to WebKit, which runs it in another process, so a page's
        // reaction can't change windows_ during this loop.
        for (const auto& other : windows_) deliver(*other, event, args.value("payload", Json()), w.label);
        return Json(nullptr);
    }

    Answer emit_to(Window& w, const Json& args, WebKitURISchemeRequest*) {
        // If no open window has that label nothing is sent, and the caller gets the same null as
        // on success.
        if (Window* other = find(string_arg(args, "target")))
            deliver(*other, string_arg(args, "event"), args.value("payload", Json()), w.label);
        return Json(nullptr);
    }

    Answer listen(Window& w, const Json& args, WebKitURISchemeRequest*) {
        // Holds back nothing and lets nothing through: events are delivered whether or not they
        // are listed. The shell itself looks for "close-requested", which makes closing the page's
        // decision. The names form a set, so listening twice and unlistening once leaves the event
        // unlisted.
        w.listened.insert(string_arg(args, "event"));
        return Json(nullptr);
    }

    Answer unlisten(Window& w, const Json& args, WebKitURISchemeRequest*) {
        w.listened.erase(string_arg(args, "event"));
        return Json(nullptr);
    }

    Answer all_windows(Window&, const Json&, WebKitURISchemeRequest*) {
        // In the order the windows were opened; closed ones have left the list.
        Json labels = Json::array();
        for (const auto& other : windows_) labels.push_back(other->label);
        return labels;
    }

    // The window operations below act on the caller, or on the window their `label` names.
    Window& target(Window& caller, const Json& args) {
        // An empty label, which is also what a missing one reads as, means the caller. The grant
        // was checked for the caller before this; the label merely chooses the window to act on.
        const std::string label = string_arg(args, "label");
        if (label.empty() || label == caller.label) return caller;
        Window* other = find(label);
        if (other == nullptr) throw Refusal{404, "There is no window \"" + label + "\"."};
        return *other;
    }

    Answer is_decorated(Window& w, const Json& args, WebKitURISchemeRequest*) {
        // GTK's gboolean is an int, and without the cast the page would get 1 instead of true.
        return Json(static_cast<bool>(gtk_window_get_decorated(target(w, args).window)));
    }

    Answer is_maximized(Window& w, const Json& args, WebKitURISchemeRequest*) {
        return Json(static_cast<bool>(gtk_window_is_maximized(target(w, args).window)));
    }

    Answer current_monitor(Window& w, const Json& args, WebKitURISchemeRequest*) { return monitor(target(w, args)); }

    Answer set_focus(Window& w, const Json& args, WebKitURISchemeRequest*) {
        gtk_window_present(target(w, args).window);
        return Json(nullptr);
    }

    Answer set_always_on_top(Window& w, const Json& args, WebKitURISchemeRequest*) {
        // A missing or non-boolean "on" counts as false and takes the window down from the top.
        gtk_window_set_keep_above(target(w, args).window, bool_arg(args, "on"));
        return Json(nullptr);
    }

    Answer set_title(Window& w, const Json& args, WebKitURISchemeRequest*) {
        gtk_window_set_title(target(w, args).window, string_arg(args, "title").c_str());
        return Json(nullptr);
    }

    Answer minimize(Window& w, const Json& args, WebKitURISchemeRequest*) {
        gtk_window_iconify(target(w, args).window);
        return Json(nullptr);
    }

    Answer toggle_maximize(Window& w, const Json& args, WebKitURISchemeRequest*) {
        GtkWindow* window = target(w, args).window;
        // Asks GTK for the present state instead of the stored flag. The window manager acts
        // later, so the null below doesn't mean the size has changed yet; the page hears of that
        // through "resized".
        if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
        else gtk_window_maximize(window);
        return Json(nullptr);
    }

    Answer start_dragging(Window& w, const Json& args, WebKitURISchemeRequest*) {
        Window& moved = target(w, args);
        // Uses the press seen over the window that is to move, which is another one's if the label
        // names it. With no press so far nothing moves, and the answer is still null.
        if (moved.press.button != 0)
            gtk_window_begin_move_drag(moved.window, static_cast<gint>(moved.press.button), moved.press.x_root,
                                       moved.press.y_root, moved.press.time);
        return Json(nullptr);
    }

    // Closing and destroying answer first: the request belongs to a web view that may be gone afterwards.
    Answer close(Window& w, const Json& args, WebKitURISchemeRequest* request) {
        // Looked up before the answer goes out: an unknown label throws, and the 404 must be the
        // request's only answer.
        Window& closing = target(w, args);
        respond_json(request, nullptr);
        // Goes through delete-event, so a page that listens for "close-requested" can still keep
        // the window open after this answer.
        gtk_window_close(closing.window);
        return std::nullopt;
    }

    Answer destroy(Window& w, const Json& args, WebKitURISchemeRequest* request) {
        Window& closing = target(w, args);
        respond_json(request, nullptr);
        // Raises no delete-event, so the page isn't asked again. The "destroy" signal runs
        // destroyed(), which saves the state and moves the Window to closed_.
        gtk_widget_destroy(GTK_WIDGET(closing.window));
        return std::nullopt;
    }

    // GDK measures in logical units, and the factor makes them physical: 1280x720 at scale 2
    // becomes 2560x1440. The position is multiplied in the same way.
    static Json rectangle(const GdkRectangle& r, int scale) {
        return Json{{"position", {{"x", r.x * scale}, {"y", r.y * scale}}},
                    {"size", {{"width", r.width * scale}, {"height", r.height * scale}}}};
    }

    // Physical pixels, with the scale factor to turn them into logical ones.
    Json monitor(Window& w) {
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
        // A window that isn't realised yet has no GdkWindow to place on a monitor, so the primary
        // one stands in. Where there is none either, the page gets null.
        GdkMonitor* m = gdk != nullptr ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
        if (m == nullptr) m = gdk_display_get_primary_monitor(display);
        if (m == nullptr) return nullptr;
        GdkRectangle geometry;
        GdkRectangle work_area;
        gdk_monitor_get_geometry(m, &geometry);
        gdk_monitor_get_workarea(m, &work_area);
        const int scale = gdk_monitor_get_scale_factor(m);
        const char* model = gdk_monitor_get_model(m);
        Json result = rectangle(geometry, scale);
        result["name"] = model == nullptr ? Json(nullptr) : Json(model);
        result["scale_factor"] = scale;
        // The monitor without the panels and docks the desktop keeps for itself, in the same
        // physical units as the full rectangle.
        result["work_area"] = rectangle(work_area, scale);
        return result;
    }

    Answer create_window(Window&, const Json& args, WebKitURISchemeRequest*) {
        const std::string label = string_arg(args, "label");
        if (label.empty()) throw Refusal{400, "A new window needs a label."};
        // Labels must be unique among open windows, since find, the grants and the operations all
        // name a window by its label. Once a window has closed, its label is free again.
        if (find(label) != nullptr) throw Refusal{409, "A window labelled \"" + label + "\" is open already."};
        std::string page = string_arg(args, "url");
        if (page.empty()) page = "index.html";
        // Brings the forms a page may use down to a relative path: the origin with "/help.html"
        // and a plain "/help.html" both become "help.html". "//host/x" loses one slash and is
        // refused below for the other, and an address with another scheme is refused for its
        // colon.
        if (page.starts_with(std::string(page_origin) + "/")) page = page.substr(page_origin.size() + 1);
        if (page.starts_with('/')) page = page.substr(1);
        // Only the program's own pages: a scheme or a host would leave its origin.
        if (page.find(':') != std::string::npos || page.starts_with('/') || asset_path("/" + page).empty())
            throw Refusal{403, "A window may show only the program's own pages, not " + page + "."};
        const std::string title = string_arg(args, "title");
        // Sizes from the page are held between 100 and 16384: a width of 40 opens at 100 and 50000
        // at 16384. 200000 is beyond what int_arg accepts, so it counts as missing and gives 800.
        // A window is resizable unless told otherwise, but a "resizable" that is present and not a
        // boolean reads as false.
        WindowFacts facts{
            .label = label,
            .page = page,
            .title = title.empty() ? std::string_view(identity.product_name) : std::string_view(title),
            .width = std::clamp(int_arg(args, "width").value_or(800), 100, 16384),
            .height = std::clamp(int_arg(args, "height").value_or(600), 100, 16384),
            .resizable = args.contains("resizable") ? bool_arg(args, "resizable") : true,
            .file_drops = true,
        };
        // No saved state is passed, so the size and position come from the arguments alone.
        Window& w = open_window(facts, page, std::nullopt, int_arg(args, "x"), int_arg(args, "y"));
        if (bool_arg(args, "always_on_top")) gtk_window_set_keep_above(w.window, TRUE);
        return Json(nullptr);
    }

    void file_dialog(Window& w, bool save, const Json& args, WebKitURISchemeRequest* request) {
        if (!options_.dialogs) throw Refusal{403, "The shell has no dialogs in this build."};
        const std::string title = string_arg(args, "title");
        const bool folder = bool_arg(args, "directory");
        // Saving wins over "directory": a request for both gets a plain save dialog. For the same
        // reason "multiple" is dropped below when saving, as there is one name to choose.
        const GtkFileChooserAction action = save     ? GTK_FILE_CHOOSER_ACTION_SAVE
                                            : folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                     : GTK_FILE_CHOOSER_ACTION_OPEN;
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
            title.empty() ? nullptr : title.c_str(), w.window, action, save ? "_Save" : "_Open", "_Cancel");
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        const bool multiple = !save && bool_arg(args, "multiple");
        gtk_file_chooser_set_select_multiple(chooser, multiple);
        if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (const auto filters = args.find("filters"); filters != args.end() && filters->is_array()) {
            for (const auto& entry : *filters) {
                // Entries of the wrong shape are passed over, so one bad filter doesn't cost the
                // user the dialog.
                if (!entry.is_object()) continue;
                GtkFileFilter* filter = gtk_file_filter_new();
                gtk_file_filter_set_name(filter, string_arg(entry, "name").c_str());
                // Extensions come without a dot: "png" becomes the pattern "*.png".
                if (const auto exts = entry.find("extensions"); exts != entry.end() && exts->is_array())
                    for (const auto& ext : *exts)
                        if (ext.is_string()) gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
                // A new filter has a floating reference, which the chooser takes over, so there is
                // nothing to free here.
                gtk_file_chooser_add_filter(chooser, filter);
            }
        }
        const std::string start = string_arg(args, "default_path");
        if (!start.empty()) {
            if (g_file_test(start.c_str(), G_FILE_TEST_IS_DIR)) {
                gtk_file_chooser_set_current_folder(chooser, start.c_str());
            } else {
                // The path isn't an existing folder, so it is split: "/work/logo.png" opens in
                // /work if that exists, and "logo.png" is suggested only when saving. Both parts
                // are allocated by GLib and freed below.
                gchar* dir = g_path_get_dirname(start.c_str());
                gchar* base = g_path_get_basename(start.c_str());
                if (g_file_test(dir, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir);
                if (save) gtk_file_chooser_set_current_name(chooser, base);
                g_free(dir);
                g_free(base);
            }
        } else {
            // Without a folder GTK opens on its recent files, where Ctrl+L and a typed path go to
            // a location field on a page not shown yet: each key logged a critical. A folder keeps
            // the dialog in its usual browsing.
            gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
        }
        struct Context {
            std::unique_ptr<Pending> pending;
            bool multiple;
        };
        // Owned by the signal connection, whose destroy function deletes it when the dialog goes;
        // that also lets go of the request. A unique_ptr is enough, as this is the only holder.
        auto* context = new Context{std::make_unique<Pending>(request), multiple};
        g_signal_connect_data(dialog, "response", callback([](GtkNativeDialog* d, gint response, Context* c) {
                                  // Stays null when the user cancels or closes the dialog, so the
                                  // page always gets an answer. On acceptance "multiple" gives an
                                  // array even for one file, and otherwise the path comes as a
                                  // plain string.
                                  Json result = nullptr;
                                  if (response == GTK_RESPONSE_ACCEPT) {
                                      Json paths = Json::array();
                                      // The caller owns both the list and each name in it, so each
                                      // is freed after Json has copied it, and the list
                                      // afterwards.
                                      GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
                                      for (GSList* f = files; f != nullptr; f = f->next) {
                                          paths.push_back(static_cast<const char*>(f->data));
                                          g_free(f->data);
                                      }
                                      g_slist_free(files);
                                      if (c->multiple) result = paths;
                                      else if (!paths.empty()) result = paths.front();
                                  }
                                  respond_json(c->pending->get(), result);
                                  // A native dialog is no widget and no window owns it: this drops
                                  // the reference it was created with. The answer goes first,
                                  // because the context is deleted along with the dialog.
                                  g_object_unref(d);
                              }),
                              context, +[](gpointer data, GClosure*) { delete static_cast<Context*>(data); },
                              GConnectFlags{});
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
        // Returns at once, and the main loop keeps serving the pages while the dialog is open.
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    }

    static void open_in_system(Window& w, const std::string& address) {
        GError* error = nullptr;
        if (!gtk_show_uri_on_window(w.window, address.c_str(), GDK_CURRENT_TIME, &error)) {
            // Copied before g_clear_error frees the message. GTK may also fail without setting an
            // error, hence the fallback text.
            const std::string reason = error != nullptr ? error->message : "no handler";
            g_clear_error(&error);
            throw Refusal{500, "The system could not open " + address + ": " + reason};
        }
    }

    // --- web view signals ------------------------------------------------------------------

    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, Window* w) {
        // FALSE hands the dialog back to WebKit. Without the dialogs feature that holds for all of
        // them; with it, still for prompts and for the question asked before leaving a page.
        if (!w->shell->options_.dialogs) return FALSE;
        const auto type = webkit_script_dialog_get_dialog_type(dialog);
        if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
        const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
        // The page's text goes in through "%s", so a percent sign in it is shown and not read as a
        // format.
        GtkWidget* box = gtk_message_dialog_new(w->window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                                                alert ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
                                                webkit_script_dialog_get_message(dialog));
        gtk_window_set_title(GTK_WINDOW(box), std::string(identity.product_name).c_str());
        // Runs a nested loop until the user answers, since the page's script stands still for an
        // alert or a confirm. Closing the box gives another response than OK and so counts as a
        // no.
        const int response = gtk_dialog_run(GTK_DIALOG(box));
        gtk_widget_destroy(box);
        if (!alert) webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
        return TRUE;
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     Window* w) {
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;
        // Outcomes: a plain click on an own page returns FALSE, and WebKit loads it. A Ctrl-click
        // on an allowed link opens the browser, and the view stays where it is. A plain click on
        // an outside address, a Ctrl-click on an own page and a window opened by script are
        // ignored.
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string address = raw == nullptr ? "" : raw;
        const guint modifiers = webkit_navigation_action_get_modifiers(action);
        const bool ctrl_or_shift = (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
        const bool meta_or_alt = (modifiers & (GDK_META_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) != 0;
        const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || ctrl_or_shift;
        // WebKit reports button 0 when no mouse click led here, so a script can't send an address
        // to the browser this way.
        const bool clicked = webkit_navigation_action_get_mouse_button(action) == 1 && !meta_or_alt;
        // The same rule as the page's own requests: only the maker's pages leave for the browser.
        if (new_window && clicked && w->shell->options_.link_opener && clicked_link_scheme_allowed(address) &&
            link_allowed(address)) {
            try {
                open_in_system(*w, address);
            } catch (const Refusal&) {
                // Nothing to tell: the page never asked, the user clicked.
            }
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        // The web view never leaves the program's own pages, and never opens windows by itself.
        if (new_window || !address.starts_with(std::string(page_origin) + "/")) {
            // The slash after the origin belongs to the test above: an address that merely begins
            // with the same characters isn't taken for an own page.
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }

    // Files dragged in from another program; drags inside the page stay the web view's own.
    static bool file_drag(GdkDragContext* context) {
        // GTK knows the source widget only when the drag began in this program; from another
        // program it is null.
        if (gtk_drag_get_source_widget(context) != nullptr) return false;
        for (GList* t = gdk_drag_context_list_targets(context); t != nullptr; t = t->next) {
            // The name is a fresh copy and is freed after the comparison; the list of targets
            // belongs to the context and is left alone.
            gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(t->data));
            const bool uris = g_strcmp0(name, "text/uri-list") == 0;
            g_free(name);
            if (uris) return true;
        }
        return false;
    }

    static Json position(int x, int y) { return Json{{"x", x}, {"y", y}}; }

    static gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, Window* w) {
        if (!file_drag(context)) return FALSE;
        // Tells the source that a drop here would copy; without a status it would show the drop as
        // refused.
        gdk_drag_status(context, GDK_ACTION_COPY, time);
        w->shell->deliver(*w, w->dragging ? "drag-over" : "drag-enter", Json{{"position", position(x, y)}}, w->label);
        w->dragging = true;
        return TRUE;
    }

    static void on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, Window* w) {
        if (!w->dragging) return;
        // The web view was never shown this drag, so its own handler mustn't see the leave either.
        g_signal_stop_emission_by_name(widget, "drag-leave");
        w->dragging = false;
        // GTK leaves the widget just before a drop too; the page hears either the leave or the drop.
        w->leave_serial = w->drop_serial;
        // The decision waits for the idle callback, by when a drop has been counted. With
        // drop_serial at 4, a leave notes 4; a drop makes it 5, and the callback stays silent.
        // Without one both are 4 and "drag-leave" goes out. If the window closes meanwhile,
        // closed_ keeps the Window and deliver finds no view.
        g_idle_add(
            +[](gpointer data) -> gboolean {
                auto* w = static_cast<Window*>(data);
                if (w->leave_serial == w->drop_serial) w->shell->deliver(*w, "drag-leave", nullptr, w->label);
                return G_SOURCE_REMOVE;
            },
            w);
    }

    static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, Window* w) {
        if (!file_drag(context)) return FALSE;
        // Kept for on_drag_data_received, which sends the page the place of the drop together with
        // the paths.
        w->drop_at = {x, y};
        ++w->drop_serial;
        // Set before the data is asked for, so that it is recognised as the shell's own whenever
        // it arrives.
        w->receiving = true;
        gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
        return TRUE;
    }

    static void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                      GtkSelectionData* data, guint, guint time, Window* w) {
        if (!w->receiving) return;
        w->receiving = false;
        g_signal_stop_emission_by_name(widget, "drag-data-received");
        Json paths = Json::array();
        // Null when the source sent nothing readable, which the loop's first test covers.
        // Addresses that aren't local files convert to null and are left out.
        gchar** uris = gtk_selection_data_get_uris(data);
        for (gchar** u = uris; u != nullptr && *u != nullptr; ++u) {
            gchar* path = g_filename_from_uri(*u, nullptr, nullptr);
            if (path != nullptr) paths.push_back(path);
            g_free(path);
        }
        g_strfreev(uris);
        // Ends the drag for the source, and must be called even when no path was found, with
        // success then false. The FALSE after it says the originals are not to be deleted.
        gtk_drag_finish(context, !paths.empty(), FALSE, time);
        if (!paths.empty())
            w->shell->deliver(*w, "drag-drop",
                              Json{{"paths", paths}, {"position", position(w->drop_at.first, w->drop_at.second)}},
                              w->label);
    }

    ShellBuilder::Options options_;
    // Closed windows stay allocated: signals still under way may hold their address.
    std::vector<std::unique_ptr<Window>> closed_;
    GtkApplication* app_ = nullptr;
    std::vector<std::unique_ptr<Window>> windows_;
    std::optional<std::string> state_path_;
    // Empty until exit is called, so run can tell a code that was asked for, 0 included, from
    // GTK's own status.
    std::optional<int> exit_code_;
    bool started_ = false;
    std::unique_ptr<WorkerPool> pool_ = std::make_unique<WorkerPool>(2);
};

// The operations and the grants name the same ones: each granted operation has its row, and no row
// is left without a grant.
constexpr bool operations_match_grants() {
    const auto rows = GtkShell::operations();
    const auto has_row = [&](std::string_view key) {
        return std::ranges::any_of(rows, [&](const auto& row) { return row.key == key; });
    };
    // One row more than the grants, because destroy is counted apart from them: 21 rows need 20
    // grants. If each grant has a row, destroy has one and the numbers agree, no row is left over,
    // provided the grants name each operation once and leave out destroy.
    if (rows.size() != granted_operations.size() + 1 || !has_row(destroy_operation)) return false;
    return std::ranges::all_of(granted_operations, has_row);
}
// A row or a grant changed alone stops the build here, instead of showing up as a 404 or 403 while
// the program runs.
static_assert(operations_match_grants());

}  // namespace

std::expected<std::unique_ptr<Shell>, std::string> ShellBuilder::build() {
    if (options_->channel == nullptr) return std::unexpected("no command channel was given");
    auto shell = std::make_unique<GtkShell>(*options_);
    // GTK is first touched here, not in the constructor, so a missing display comes back as an
    // error text and the half-made shell is destroyed on return.
    if (auto built = shell->build(); !built) return std::unexpected(built.error());
    return shell;
}

}  // namespace kelvorin::app

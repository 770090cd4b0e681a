// The shell's fixed configuration: who the program is, the one window it opens by itself, the page
// and its content security policy, and the capability that decides which of the shell's own
// operations a window may ask for. Read once at start; nothing here changes while the program runs.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kelvorin::app {

struct Identity {
    std::string_view product_name = "Kelvorin";
    std::string_view version = "1.5.7";
    std::string_view identifier = "com.kelvorin.app";
    std::string_view description = "Kelvorin: pictures into Commodore 64 picture formats";
};
inline constexpr Identity identity{};

struct WindowFacts {
    std::string_view label;
    std::string_view page;
    std::string_view title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool decorated = true;
    bool resizable = true;
    bool file_drops = false;
};

// The one declared window; the shell creates it before the page loads.
inline constexpr WindowFacts main_window{
    .label = "main",
    .page = "index.html",
    .title = "Kelvorin",
    .width = 1440,
    .height = 900,
    .min_width = 960,
    .min_height = 600,
    .decorated = false,
    .resizable = true,
    .file_drops = true,
};

// The interface's background (its style sheet's --bg0): the shell's windows and web views show it
// until the page paints. The smoke test holds the two to the same colour.
inline constexpr std::string_view page_background = "#141417";
// The style class of the windows that show a page, which the shell gives that background.
inline constexpr std::string_view page_window_class = "kelvorin-page";

// The window the interface creates at run time for its separate preview.
inline constexpr std::string_view preview_label = "preview";
inline constexpr std::string_view preview_page = "index.html?preview=1";

// The page's own origin: a custom scheme, so nothing of the file system or the network is its origin.
inline constexpr std::string_view page_scheme = "kelvorin";
inline constexpr std::string_view page_origin = "kelvorin://localhost";

// One policy, in production and in development alike.
inline constexpr std::string_view content_security_policy =
    "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; script-src 'self'; "
    "connect-src 'self' ipc: http://ipc.localhost; object-src 'none'; base-uri 'self'";

// The shell operations the interface uses, each granted alike to "main" and "preview".
// `call` and `off_thread` are the program's own and need no grant, but a window whose label the
// shell doesn't know may ask for nothing at all.
inline constexpr std::array<std::string_view, 20> granted_operations{
    "opener|open_url",
    "dialog|open",
    "dialog|save",
    "event|emit",
    "event|emit_to",
    "event|listen",
    "event|unlisten",
    "webview|create_webview_window",
    "window|get_all_windows",
    "window|set_focus",
    "window|close",
    "window|current_monitor",
    "window|set_always_on_top",
    "window|is_decorated",
    "window|is_maximized",
    "window|minimize",
    "window|toggle_maximize",
    "window|start_dragging",
    "window|internal_toggle_maximize",
    "window|set_title",
};
// Listed apart because the interface closes for good only after asking (the close-requested event).
inline constexpr std::string_view destroy_operation = "window|destroy";

// Whether a window with this label knows the shell at all.
bool known_window(std::string_view label);

// Whether the window with this label may ask for the operation ("group|command").
bool operation_granted(std::string_view label, std::string_view operation);

// The one address pattern the page's link opener accepts: "https://{host}/kelvorin*".
std::string link_pattern();
// Whether an address asked for by the page matches the pattern (the final "*" matches any rest).
bool link_allowed(std::string_view address);

// Whether a clicked link that would open a new window goes to the system's handler: only these schemes.
bool clicked_link_scheme_allowed(std::string_view address);

}  // namespace kelvorin::app

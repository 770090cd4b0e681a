// A page's option list (the pop-up of a select) as a menu of the shell's own. WebKitGTK's own
// pop-up takes group titles as markup, so a title with "&" showed the row above it and logged a
// warning; this one sets every text as plain text, follows the window's theme, and opens inside
// the window.
#pragma once

#include <webkit2/webkit2.h>

namespace kelvorin::app {

// The handler of a web view's "show-option-menu": shows the list and answers TRUE.
gboolean show_option_menu(WebKitWebView* view, WebKitOptionMenu* options, GdkEvent* event, GdkRectangle* at,
                          gpointer);

}  // namespace kelvorin::app

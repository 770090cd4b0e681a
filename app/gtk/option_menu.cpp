#include "app/gtk/option_menu.hpp"

#include <algorithm>

namespace kelvorin::app {

namespace {

// One list while its menu shows: the page's options, held until the menu has closed.
struct OpenList {
    WebKitOptionMenu* options = nullptr;
    GtkWidget* menu = nullptr;
    bool closed = false;
    // The highlighted option's tooltip, in a window of its own beside the menu, made when first needed.
    GtkWidget* tip = nullptr;
    GtkWidget* tip_text = nullptr;
    // The row whose tooltip is due, and the timer that shows it.
    GtkWidget* lit = nullptr;
    guint tip_timer = 0;
};

constexpr const char* option_key = "kelvorin-option";
constexpr const char* tip_key = "kelvorin-tip";
// Between the menu and its tooltip, and the tooltip's widest line.
constexpr int tip_gap = 4;
constexpr int tip_chars = 48;
// As long as GTK's own tooltips wait.
constexpr guint tip_delay_ms = 500;

// Once the menu has gone and an item's activate (which comes after the menu's deactivate) has run.
gboolean finish(gpointer data) {
    auto* list = static_cast<OpenList*>(data);
    g_signal_handlers_disconnect_by_data(list->options, list);
    if (!list->closed) webkit_option_menu_close(list->options);
    if (list->tip_timer != 0) g_source_remove(list->tip_timer);
    if (list->tip != nullptr) {
        gtk_widget_destroy(list->tip);
        g_object_unref(list->tip);
    }
    gtk_widget_destroy(list->menu);
    g_object_unref(list->menu);
    g_object_unref(list->options);
    delete list;
    return G_SOURCE_REMOVE;
}

GtkWidget* group_title(const char* text) {
    GtkWidget* row = gtk_menu_item_new();
    GtkWidget* label = gtk_label_new(nullptr);
    // The title is the page's text: escaped, so "Logos & sprites" reads as written.
    gchar* markup = g_markup_printf_escaped("<b>%s</b>", text);
    gtk_label_set_markup(GTK_LABEL(label), markup);
    g_free(markup);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    gtk_container_add(GTK_CONTAINER(row), label);
    gtk_widget_set_sensitive(row, FALSE);
    return row;
}

GtkWidget* option_row(const char* text, WebKitOptionMenuItem* item, guint index, OpenList* list) {
    // A plain label: the text is never read as markup or a mnemonic.
    GtkWidget* row = gtk_menu_item_new_with_label(text);
    if (webkit_option_menu_item_is_group_child(item)) gtk_widget_set_margin_start(gtk_bin_get_child(GTK_BIN(row)), 12);
    gtk_widget_set_sensitive(row, webkit_option_menu_item_is_enabled(item));
    g_object_set_data(G_OBJECT(row), option_key, GUINT_TO_POINTER(index));
    g_signal_connect(row, "activate", G_CALLBACK(+[](GtkMenuItem* chosen, OpenList* open) {
                         webkit_option_menu_activate_item(
                             open->options, GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(chosen), option_key)));
                     }),
                     list);
    return row;
}

// GTK puts a row's tooltip under the pointer, over the rows below it: this one goes beside the
// menu instead, level with the row, right of it where the screen has room, else left of it.
void show_tip(GtkWidget* row, OpenList* list) {
    const char* text = static_cast<const char*>(g_object_get_data(G_OBJECT(row), tip_key));
    if (text == nullptr) {
        if (list->tip != nullptr) gtk_widget_hide(list->tip);
        return;
    }
    if (list->tip == nullptr) {
        list->tip = GTK_WIDGET(g_object_ref_sink(gtk_window_new(GTK_WINDOW_POPUP)));
        gtk_window_set_type_hint(GTK_WINDOW(list->tip), GDK_WINDOW_TYPE_HINT_TOOLTIP);
        gtk_container_set_border_width(GTK_CONTAINER(list->tip), 6);
        list->tip_text = gtk_label_new(nullptr);
        gtk_label_set_line_wrap(GTK_LABEL(list->tip_text), TRUE);
        gtk_label_set_max_width_chars(GTK_LABEL(list->tip_text), tip_chars);
        gtk_label_set_xalign(GTK_LABEL(list->tip_text), 0.0F);
        gtk_container_add(GTK_CONTAINER(list->tip), list->tip_text);
    }
    gtk_label_set_text(GTK_LABEL(list->tip_text), text);
    // As wide as the text up to its widest line: a wrapping label would otherwise take its narrowest.
    gtk_label_set_width_chars(GTK_LABEL(list->tip_text), static_cast<int>(std::min<glong>(g_utf8_strlen(text, -1), tip_chars)));
    GtkWidget* top = gtk_widget_get_toplevel(list->menu);
    GdkWindow* shown = gtk_widget_get_window(top);
    if (shown == nullptr) return;
    int mx = 0;
    int my = 0;
    gdk_window_get_origin(shown, &mx, &my);
    const int mw = gdk_window_get_width(shown);
    int rx = 0;
    int ry = 0;
    gtk_widget_translate_coordinates(row, top, 0, 0, &rx, &ry);
    // Shown first at its own size, shrunk to the new text, then moved: its size is known only then.
    gtk_window_resize(GTK_WINDOW(list->tip), 1, 1);
    gtk_widget_show_all(list->tip);
    int tw = 0;
    int th = 0;
    gtk_window_get_size(GTK_WINDOW(list->tip), &tw, &th);
    GdkRectangle screen{0, 0, 0, 0};
    gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gdk_window_get_display(shown), shown), &screen);
    int x = mx + mw + tip_gap;
    if (x + tw > screen.x + screen.width) x = mx - tip_gap - tw;
    const int y = std::clamp(my + ry, screen.y, std::max(screen.y, screen.y + screen.height - th));
    gtk_window_move(GTK_WINDOW(list->tip), std::max(screen.x, x), y);
}

void hide_tip(OpenList* list) {
    if (list->tip_timer != 0) g_source_remove(list->tip_timer);
    list->tip_timer = 0;
    list->lit = nullptr;
    if (list->tip != nullptr) gtk_widget_hide(list->tip);
}

void tip_due(GtkWidget* row, OpenList* list) {
    hide_tip(list);
    list->lit = row;
    list->tip_timer = g_timeout_add(tip_delay_ms, +[](gpointer data) -> gboolean {
        auto* open = static_cast<OpenList*>(data);
        open->tip_timer = 0;
        if (open->lit != nullptr) show_tip(open->lit, open);
        return G_SOURCE_REMOVE;
    }, list);
}

// The pop-up's window is wider than the width asked of the menu by the theme's frame, which shows
// only once it is up: up to this much.
constexpr int popup_frame = 24;

// The widest row: the menu itself measures nothing until it shows.
int rows_width(GtkWidget* menu) {
    // The menu's own frame and padding around its rows.
    constexpr int frame = 16;
    int widest = 0;
    GList* rows = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* r = rows; r != nullptr; r = r->next) {
        int minimum = 0;
        int natural = 0;
        gtk_widget_get_preferred_width(GTK_WIDGET(r->data), &minimum, &natural);
        widest = std::max(widest, natural);
    }
    g_list_free(rows);
    return widest + frame;
}

}  // namespace

gboolean show_option_menu(WebKitWebView* view, WebKitOptionMenu* options, GdkEvent* event, GdkRectangle* at,
                          gpointer) {
    // Both held until the menu has closed, even if the window goes first.
    auto* list = new OpenList{WEBKIT_OPTION_MENU(g_object_ref(options)), GTK_WIDGET(g_object_ref_sink(gtk_menu_new()))};
    GtkWidget* chosen = nullptr;
    const guint n = webkit_option_menu_get_n_items(options);
    for (guint i = 0; i < n; ++i) {
        WebKitOptionMenuItem* item = webkit_option_menu_get_item(options, i);
        const char* label = webkit_option_menu_item_get_label(item);
        const char* text = label == nullptr ? "" : label;
        GtkWidget* row = webkit_option_menu_item_is_group_label(item) ? group_title(text) : option_row(text, item, i, list);
        if (const char* tip = webkit_option_menu_item_get_tooltip(item); tip != nullptr && *tip != '\0')
            g_object_set_data_full(G_OBJECT(row), tip_key, g_strdup(tip), g_free);
        g_signal_connect(row, "select", G_CALLBACK(+[](GtkMenuItem* lit, OpenList* open) { tip_due(GTK_WIDGET(lit), open); }),
                         list);
        g_signal_connect(row, "deselect", G_CALLBACK(+[](GtkMenuItem*, OpenList* open) { hide_tip(open); }), list);
        if (webkit_option_menu_item_is_selected(item) && !webkit_option_menu_item_is_group_label(item)) chosen = row;
        gtk_menu_shell_append(GTK_MENU_SHELL(list->menu), row);
    }
    gtk_menu_attach_to_widget(GTK_MENU(list->menu), GTK_WIDGET(view), nullptr);
    gtk_widget_show_all(list->menu);

    // The page may take the list away itself (its select went): the menu goes with it.
    g_signal_connect(options, "close", G_CALLBACK(+[](WebKitOptionMenu*, OpenList* open) {
                         open->closed = true;
                         gtk_menu_popdown(GTK_MENU(open->menu));
                     }),
                     list);
    g_signal_connect(list->menu, "deactivate", G_CALLBACK(+[](GtkMenuShell*, OpenList* open) {
                         hide_tip(open);
                         g_idle_add(finish, open);
                     }),
                     list);

    // Below the list, at least as wide as it; a menu wider than the room to the window's right edge
    // lines up with the list's right edge instead, so that it stays inside the window.
    GdkRectangle rect = *at;
    if (!gtk_widget_get_has_window(GTK_WIDGET(view))) {
        GtkAllocation allocation;
        gtk_widget_get_allocation(GTK_WIDGET(view), &allocation);
        rect.x += allocation.x;
        rect.y += allocation.y;
    }
    gtk_widget_set_size_request(list->menu, rect.width, -1);
    const int room = gtk_widget_get_allocated_width(GTK_WIDGET(view)) - at->x;
    const bool from_right = std::max(rows_width(list->menu), rect.width + popup_frame) > room;
    g_object_set(list->menu, "anchor-hints",
                 static_cast<GdkAnchorHints>(GDK_ANCHOR_FLIP_Y | GDK_ANCHOR_SLIDE_Y | GDK_ANCHOR_RESIZE_Y), nullptr);
    gtk_menu_popup_at_rect(GTK_MENU(list->menu), gtk_widget_get_window(GTK_WIDGET(view)), &rect,
                           from_right ? GDK_GRAVITY_SOUTH_EAST : GDK_GRAVITY_SOUTH_WEST,
                           from_right ? GDK_GRAVITY_NORTH_EAST : GDK_GRAVITY_NORTH_WEST, event);
    if (chosen != nullptr) gtk_menu_shell_select_item(GTK_MENU_SHELL(list->menu), chosen);
    return TRUE;
}

}  // namespace kelvorin::app

/*
 * Puts an icon with a small menu in the notification area and turns menu clicks into the caller's
 * callbacks. Creation stores the callbacks, writes the icon to a temporary folder, builds the menu
 * and hands both to the indicator. Each click travels as an id string to one handler, which picks
 * the callback. The folder lives as long as the object, and the destructor removes it.
 */
#include "tray_menu.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

namespace orvella {

namespace {

struct MenuItem {
    const char* id;
    const char* text;
};

// The ids must match the strings tested in handle_event, and the array order is the menu order.
constexpr MenuItem kItems[] = {{"show", "Show"}, {"hide", "Hide"}, {"quit", "Quit"}};

}  // namespace

TrayMenu::~TrayMenu() {
    if (m_indicator) g_object_unref(m_indicator);
    // The file goes first because g_rmdir removes only an empty folder.
    if (!m_icon_dir.empty()) {
        gchar* icon = g_build_filename(m_icon_dir.c_str(), "orvella-tray.png", nullptr);
        g_unlink(icon);
        g_free(icon);
        g_rmdir(m_icon_dir.c_str());
    }
}

Result<Unit> TrayMenu::create(GdkPixbuf* icon, TrayActions actions) {
    m_actions = std::move(actions);
    // The indicator takes icons by name from a folder, so the compiled-in icon is written to a
    // private temporary one.
    GError* error = nullptr;
    gchar* dir = g_dir_make_tmp("orvella-tray-XXXXXX", &error);
    if (!dir) {
        std::string message = error->message;
        g_error_free(error);
        return make_error("cannot create the tray icon folder: " + message);
    }
    // Recorded before the icon is saved, so the destructor still removes the folder when saving
    // fails.
    m_icon_dir = dir;
    g_free(dir);
    gchar* path = g_build_filename(m_icon_dir.c_str(), "orvella-tray.png", nullptr);
    gboolean saved = gdk_pixbuf_save(icon, path, "png", &error, nullptr);
    g_free(path);
    if (!saved) {
        std::string message = error->message;
        g_error_free(error);
        return make_error("cannot write the tray icon: " + message);
    }

    GtkWidget* menu = gtk_menu_new();
    for (const MenuItem& item : kItems) {
        GtkWidget* widget = gtk_menu_item_new_with_label(item.text);
        // GLib keeps only the pointer and makes no copy, which works because the ids are string
        // literals.
        g_object_set_data(G_OBJECT(widget), "orvella-tray-id", const_cast<char*>(item.id));
        // The unary plus turns the lambda into the plain function pointer G_CALLBACK needs. The
        // item holds this raw pointer, so the object must not move or die while the menu can still
        // fire.
        g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem* w, gpointer self) {
                             static_cast<TrayMenu*>(self)->handle_event(static_cast<const char*>(
                                 g_object_get_data(G_OBJECT(w), "orvella-tray-id")));
                         }),
                         this);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    }
    gtk_widget_show_all(menu);

    // The icon name is the file name without ".png", looked up in the folder given last.
    AppIndicator* indicator = app_indicator_new_with_path(
        "orvella", "orvella-tray", APP_INDICATOR_CATEGORY_APPLICATION_STATUS, m_icon_dir.c_str());
    if (!indicator) return make_error("cannot create the notification-area icon");
    app_indicator_set_menu(indicator, GTK_MENU(menu));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    m_indicator = indicator;
    return Unit{};
}

void TrayMenu::handle_event(std::string_view id) {
    // An unset callback is skipped, since calling an empty std::function throws.
    if (id == "show" && m_actions.show) {
        m_actions.show();
    } else if (id == "hide" && m_actions.hide) {
        m_actions.hide();
    } else if (id == "quit" && m_actions.quit) {
        m_actions.quit();
    }
}

}  // namespace orvella

/*
 * Builds the notification-area icon with its menu and keeps both in step with the state the page
 * sends. All widgets are made once in create, with the changing ones hidden; set_state then
 * relabels, shows or hides them, so create has to succeed before a state becomes visible. Clicks
 * come back as text ids through handle_event, which calls the matching action. While an activity
 * runs, a one-shot timer refreshes the shown time and arms itself again.
 */
#include "tray_menu.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

namespace orvella {

namespace {

constexpr char kIdKey[] = "orvella-tray-id";

GtkWidget* add_item(GtkWidget* menu, const char* id, const char* text, TrayMenu* owner) {
    GtkWidget* widget = gtk_menu_item_new_with_label(text);
    // The item keeps its own copy of the id and frees it when it goes. The copy is needed because
    // the "choice-N" strings in create last only one turn of the loop.
    g_object_set_data_full(G_OBJECT(widget), kIdKey, g_strdup(id), g_free);
    // The signal holds a bare pointer to the owner, so the TrayMenu must stay at its address while
    // its items can be activated.
    g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem* w, gpointer self) {
                         static_cast<TrayMenu*>(self)->handle_event(
                             static_cast<const char*>(g_object_get_data(G_OBJECT(w), kIdKey)));
                     }),
                     owner);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    gtk_widget_show(widget);
    return widget;
}

GtkWidget* add_separator(GtkWidget* menu) {
    GtkWidget* separator = gtk_separator_menu_item_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), separator);
    gtk_widget_show(separator);
    return separator;
}

// Wall-clock time, cut from microseconds to milliseconds, because it is compared with the start_ms
// the page sends.
std::int64_t now_ms() { return g_get_real_time() / 1000; }

}  // namespace

TrayMenu::~TrayMenu() {
    // The timer's callback holds this object, so it must not fire after destruction.
    if (m_timer) g_source_remove(m_timer);
    if (m_indicator) g_object_unref(m_indicator);
    if (!m_icon_dir.empty()) {
        gchar* icon = g_build_filename(m_icon_dir.c_str(), "orvella-tray.png", nullptr);
        // g_rmdir removes only an empty folder, so the icon file goes first.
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
    // Remembered before the icon is written, so the destructor also removes the folder when create
    // fails further on.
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
    // The status line and the switching items stay hidden until the page says what runs.
    GtkWidget* status = add_item(menu, "status", "", this);
    // This item only shows text, so it cannot be clicked; handle_event has no branch for its id.
    gtk_widget_set_sensitive(status, FALSE);
    gtk_widget_hide(status);
    m_status = status;
    GtkWidget* stop = add_item(menu, "stop", "Stop", this);
    gtk_widget_hide(stop);
    m_stop = stop;
    GtkWidget* separator = add_separator(menu);
    gtk_widget_hide(separator);
    m_choice_separator = separator;
    // Every slot is made now, since set_state only fills and shows them and adds no items later.
    for (std::size_t i = 0; i < kTrayChoices; ++i) {
        const std::string id = "choice-" + std::to_string(i);
        GtkWidget* choice = add_item(menu, id.c_str(), "", this);
        gtk_widget_hide(choice);
        m_choices[i] = choice;
    }
    GtkWidget* after_choices = add_separator(menu);
    gtk_widget_hide(after_choices);
    m_window_separator = after_choices;
    add_item(menu, "show", "Show", this);
    add_item(menu, "hide", "Hide", this);
    add_item(menu, "quit", "Quit", this);

    // The icon name has to match the file written above without its ".png", or the indicator will
    // not find it in the folder.
    AppIndicator* indicator = app_indicator_new_with_path(
        "orvella", "orvella-tray", APP_INDICATOR_CATEGORY_APPLICATION_STATUS, m_icon_dir.c_str());
    if (!indicator) return make_error("cannot create the notification-area icon");
    app_indicator_set_menu(indicator, GTK_MENU(menu));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    app_indicator_set_title(indicator, "Orvella");
    // Set last, because set_state takes a non-null indicator as the sign that all the widgets
    // exist.
    m_indicator = indicator;
    return Unit{};
}

// Each branch also tests its action, since calling an empty std::function would throw.
void TrayMenu::handle_event(std::string_view id) {
    if (id == "show" && m_actions.show) {
        m_actions.show();
    } else if (id == "hide" && m_actions.hide) {
        m_actions.hide();
    } else if (id == "quit" && m_actions.quit) {
        m_actions.quit();
    } else if (id == "stop" && m_actions.stop) {
        m_actions.stop();
    } else if (id.starts_with("choice-") && m_actions.switch_to) {
        // Seven is the length of "choice-", so "choice-2" gives index 2, the third name.
        const std::size_t index = std::size_t(std::atoi(std::string(id.substr(7)).c_str()));
        // The list can be shorter than the row of slots: with two names, index 2 does nothing.
        if (index < m_state.choices.size() && index < kTrayChoices)
            m_actions.switch_to(m_state.choices[index]);
    }
}

void TrayMenu::set_state(TrayState state) {
    m_state = std::move(state);
    // Before create has succeeded the widget pointers may be null, so the state is only stored.
    if (!m_indicator) return;
    // Signing out clears the running activity and the names too, so the steps below hide their
    // items and leave the timer off without a special case.
    if (!m_state.signed_in) m_state = TrayState{};
    for (std::size_t i = 0; i < kTrayChoices; ++i) {
        auto* widget = static_cast<GtkWidget*>(m_choices[i]);
        if (i < m_state.choices.size()) {
            gtk_menu_item_set_label(GTK_MENU_ITEM(widget), m_state.choices[i].c_str());
            gtk_widget_show(widget);
        } else {
            gtk_widget_hide(widget);
        }
    }
    gtk_widget_set_visible(static_cast<GtkWidget*>(m_choice_separator), m_state.signed_in);
    // Without names the two separators would stand next to each other, so the second shows only
    // when there are names between them.
    gtk_widget_set_visible(static_cast<GtkWidget*>(m_window_separator),
                           m_state.signed_in && !m_state.choices.empty());
    gtk_widget_set_visible(static_cast<GtkWidget*>(m_stop), m_state.running.has_value());
    gtk_widget_set_visible(static_cast<GtkWidget*>(m_status), m_state.signed_in);
    refresh_status();
    arm_timer();
}

void TrayMenu::refresh_status() {
    auto* indicator = static_cast<AppIndicator*>(m_indicator);
    auto* status = GTK_MENU_ITEM(m_status);
    if (!m_state.running) {
        gtk_menu_item_set_label(status, "Not tracking");
        app_indicator_set_label(indicator, "", "");
        app_indicator_set_title(indicator, "Orvella: not tracking");
        return;
    }
    // A start 125000 ms ago gives "0:02", as only full minutes count.
    const std::string elapsed = tray_elapsed(now_ms() - m_state.running->start_ms);
    gtk_menu_item_set_label(status, (m_state.running->name + " · " + elapsed).c_str());
    // Hosts that show a label (GNOME's extension) show the time; the others read the menu.
    app_indicator_set_label(indicator, elapsed.c_str(), "00:00");
    app_indicator_set_title(indicator, ("Orvella: " + m_state.running->name + " runs").c_str());
}

// The running time moves on once a minute, when its minute changes, and only while something runs.
void TrayMenu::arm_timer() {
    if (m_timer) g_source_remove(m_timer);
    m_timer = 0;
    if (!m_state.running) return;
    const std::int64_t wait = until_next_minute(now_ms() - m_state.running->start_ms);
    // The extra 20 ms lets the timer fire just past the change of minute. At 90000 ms elapsed the
    // wait is 30000, so it fires near 120020 and reads "0:02" rather than still "0:01".
    m_timer = g_timeout_add(guint(wait + 20), &TrayMenu::on_minute, this);
}

gboolean TrayMenu::on_minute(gpointer data) {
    auto* self = static_cast<TrayMenu*>(data);
    // Cleared first because arm_timer would otherwise remove the source that is running now;
    // returning G_SOURCE_REMOVE already ends it. Each wait is worked out afresh from the clock, so
    // small delays do not add up.
    self->m_timer = 0;
    self->refresh_status();
    self->arm_timer();
    return G_SOURCE_REMOVE;
}

}  // namespace orvella

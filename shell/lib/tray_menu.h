// The notification-area icon and its menu: what runs and for how long, Stop, activities to switch
// to, then Show / Hide / Quit.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "tray_state.h"

namespace orvella {

struct TrayActions {
    std::function<void()> show;
    std::function<void()> hide;
    std::function<void()> quit;
    std::function<void()> stop;
    std::function<void(const std::string& activity)> switch_to;
};

class TrayMenu {
public:
    ~TrayMenu();
    // Fails when the icon cannot be written for the indicator or the menu cannot be built.
    Result<Unit> create(GdkPixbuf* icon, TrayActions actions);
    // Items are "show", "hide", "quit", "stop" and "choice-N"; any other id does nothing.
    void handle_event(std::string_view id);
    // Updates the items in place: some hosts show an empty menu after it is rebuilt.
    void set_state(TrayState state);

private:
    void refresh_status();
    void arm_timer();
    static gboolean on_minute(gpointer self);

    TrayActions m_actions;
    TrayState m_state;
    void* m_indicator = nullptr;
    void* m_status = nullptr;  // GtkWidget*, owned by the menu
    void* m_stop = nullptr;
    void* m_choice_separator = nullptr;
    void* m_window_separator = nullptr;
    std::array<void*, kTrayChoices> m_choices{};
    guint m_timer = 0;
    std::string m_icon_dir;
};

}  // namespace orvella

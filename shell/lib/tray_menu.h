// The notification-area icon and its Show / Hide / Quit menu.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <functional>
#include <string>
#include <string_view>

#include "result.h"

namespace orvella {

struct TrayActions {
    std::function<void()> show;
    std::function<void()> hide;
    std::function<void()> quit;
};

class TrayMenu {
public:
    ~TrayMenu();
    // Fails when the icon cannot be written for the indicator or the menu cannot be built.
    Result<Unit> create(GdkPixbuf* icon, TrayActions actions);
    // Items are "show", "hide" and "quit"; any other id does nothing.
    void handle_event(std::string_view id);

private:
    TrayActions m_actions;
    void* m_indicator = nullptr;
    std::string m_icon_dir;
};

}  // namespace orvella

// Keys that work anywhere on X11: a key chosen in the settings is grabbed on the root window.
// Wayland offers applications no such grab; there the desktop binds `orvella --toggle` itself.
#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <map>
#include <string>

#include "result.h"

namespace orvella {

class KeyGrabber {
public:
    KeyGrabber();
    ~KeyGrabber();
    KeyGrabber(const KeyGrabber&) = delete;
    KeyGrabber& operator=(const KeyGrabber&) = delete;

    // False off X11.
    bool available() const { return m_display != nullptr; }
    // Grabs `accelerator` (GTK's syntax, "<Ctrl><Alt>t") for `name`, replacing the name's last
    // key; an empty accelerator only releases it. Fails for a key GTK cannot read or one that
    // another program holds.
    Result<Unit> bind(const std::string& name, const std::string& accelerator,
                      std::function<void()> action);

private:
    struct Grab {
        int keycode = 0;
        unsigned modifiers = 0;
        std::function<void()> action;
    };
    void release(const Grab& grab);
    static GdkFilterReturn on_event(GdkXEvent* xevent, GdkEvent*, gpointer self);

    void* m_display = nullptr;  // Display*, owned by GDK
    GdkWindow* m_root = nullptr;
    std::map<std::string, Grab> m_grabs;
};

}  // namespace orvella

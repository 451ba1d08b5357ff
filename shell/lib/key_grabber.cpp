/*
 * Grabs keys on the X11 root window and runs an action when one is pressed. The constructor
 * installs a GDK filter on that window; bind() adds a grab to m_grabs, and on_event() looks up key
 * presses there. Off X11 m_display stays null, and bind() returns an error.
 */
#include "key_grabber.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace orvella {

namespace {

// The grab must hold whatever the state of NumLock (Mod2) and CapsLock (Lock).
constexpr unsigned kIgnored[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Modifiers other than these four are dropped, so an accelerator with none of them comes out as 0
// and bind() refuses it.
unsigned x_modifiers(GdkModifierType mods) {
    unsigned x = 0;
    if (mods & GDK_SHIFT_MASK) x |= ShiftMask;
    if (mods & GDK_CONTROL_MASK) x |= ControlMask;
    if (mods & GDK_MOD1_MASK) x |= Mod1Mask;
    if (mods & GDK_SUPER_MASK) x |= Mod4Mask;
    return x;
}

}  // namespace

KeyGrabber::KeyGrabber() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    m_display = gdk_x11_display_get_xdisplay(display);
    m_root = gdk_get_default_root_window();
    gdk_window_add_filter(m_root, &KeyGrabber::on_event, this);
}

KeyGrabber::~KeyGrabber() {
    if (!m_display) return;
    // The grabs are released while the display and root window are still at hand; the filter holds
    // a bare pointer to this object and must go with it.
    for (auto& [name, grab] : m_grabs) release(grab);
    gdk_window_remove_filter(m_root, &KeyGrabber::on_event, this);
}

void KeyGrabber::release(const Grab& grab) {
    auto* display = static_cast<Display*>(m_display);
    for (unsigned ignored : kIgnored)
        XUngrabKey(display, grab.keycode, grab.modifiers | ignored, GDK_WINDOW_XID(m_root));
    XFlush(display);
}

Result<Unit> KeyGrabber::bind(const std::string& name, const std::string& accelerator,
                              std::function<void()> action) {
    if (!m_display) return make_error("keys cannot be grabbed on this desktop");
    // The old key goes first, so a bind that fails further down leaves the name without a key.
    if (auto found = m_grabs.find(name); found != m_grabs.end()) {
        release(found->second);
        m_grabs.erase(found);
    }
    if (accelerator.empty()) return Unit{};
    guint keyval = 0;
    GdkModifierType mods = GdkModifierType(0);
    gtk_accelerator_parse(accelerator.c_str(), &keyval, &mods);
    if (keyval == 0) return make_error("\"" + accelerator + "\" is not a key");
    // A key without a modifier would be taken from every other program.
    if (x_modifiers(mods) == 0)
        return make_error("\"" + accelerator + "\" needs a modifier such as <Ctrl> or <Super>");
    auto* display = static_cast<Display*>(m_display);
    const int keycode = XKeysymToKeycode(display, keyval);
    if (keycode == 0) return make_error("\"" + accelerator + "\" is not on this keyboard");
    Grab grab{keycode, x_modifiers(mods), std::move(action)};
    GdkDisplay* gdk = gdk_display_get_default();
    // X reports a refused grab as an error event later, which would end the program if untrapped.
    // The pop waits for the server and returns the error code.
    gdk_x11_display_error_trap_push(gdk);
    for (unsigned ignored : kIgnored)
        XGrabKey(display, keycode, grab.modifiers | ignored, GDK_WINDOW_XID(m_root), False,
                 GrabModeAsync, GrabModeAsync);
    if (gdk_x11_display_error_trap_pop(gdk) != 0) {
        // Some of the four grabs may have worked, so all are undone.
        release(grab);
        return make_error("\"" + accelerator + "\" is taken by another program");
    }
    m_grabs.emplace(name, std::move(grab));
    return Unit{};
}

GdkFilterReturn KeyGrabber::on_event(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<KeyGrabber*>(data);
    auto* event = static_cast<XEvent*>(xevent);
    if (event->type != KeyPress) return GDK_FILTER_CONTINUE;
    // Ctrl+Alt with NumLock on arrives as 4 + 8 + 16 = 28; without the lock bits it is 12, the
    // value stored for the grab.
    const unsigned state = event->xkey.state & ~(LockMask | Mod2Mask);
    for (auto& [name, grab] : self->m_grabs) {
        if (int(event->xkey.keycode) == grab.keycode && state == grab.modifiers) {
            // A copy: the action may rebind keys and so change the map.
            std::function<void()> action = grab.action;
            action();
            // Returns at once, since the action may have removed the entry the loop stands on.
            return GDK_FILTER_REMOVE;
        }
    }
    return GDK_FILTER_CONTINUE;
}

}  // namespace orvella

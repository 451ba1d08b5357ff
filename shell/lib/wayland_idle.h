// Away detection on Wayland compositors that are not GNOME's: ext-idle-notify-v1 where offered,
// else KDE's older org_kde_kwin_idle, which is all that Debian 12's sway 1.7 has.
#pragma once

#include <cstdint>
#include <functional>

struct wl_display;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;

namespace orvella {

class WaylandIdle {
public:
    enum class Protocol { None, ExtIdleNotify, KdeIdle };
    struct Handlers {
        std::function<void()> idle;     // the timeout passed without input
        std::function<void()> resumed;  // the first input after that
    };

    // Looks for the protocols with one round trip on a queue of its own, so that nothing else
    // queued on the display (GDK's events) is dispatched from here. The watch's events then come
    // through the display's default queue, which its owner dispatches.
    explicit WaylandIdle(wl_display* display);
    ~WaylandIdle();
    WaylandIdle(const WaylandIdle&) = delete;
    WaylandIdle& operator=(const WaylandIdle&) = delete;

    Protocol protocol() const;
    // What the settings page names, e.g. "Wayland (ext-idle-notify-v1)"; empty for None.
    static const char* source_name(Protocol protocol);

    // Replaces any earlier watch.
    void watch(std::uint32_t timeout_ms, Handlers handlers);
    void unwatch();

private:
    friend struct WaylandIdleEvents;

    wl_display* m_display;
    wl_seat* m_seat = nullptr;
    ext_idle_notifier_v1* m_ext = nullptr;
    org_kde_kwin_idle* m_kde = nullptr;
    ext_idle_notification_v1* m_ext_watch = nullptr;
    org_kde_kwin_idle_timeout* m_kde_watch = nullptr;
    Handlers m_handlers;
};

}  // namespace orvella

// Notices that the user went away and came back, from the first idle source this desktop offers:
// X11's screen-saver extension, else GNOME's org.gnome.Mutter.IdleMonitor over D-Bus, else the
// Wayland compositor's idle protocol (ext-idle-notify-v1, then KDE's org_kde_kwin_idle).
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "away_tracker.h"
#include "wayland_idle.h"

namespace orvella {

class IdleMonitor {
public:
    using OnEvent = std::function<void(const AwayEvent&)>;

    using OnSource = std::function<void(const std::string& source)>;

    // ORVELLA_IDLE_SOURCE ("x11", "mutter", "wayland", "none") overrides the choice, for tests.
    // `on_source` hears of a source found after start (the D-Bus and Wayland ones).
    IdleMonitor(OnEvent on_event, OnSource on_source);
    ~IdleMonitor();
    IdleMonitor(const IdleMonitor&) = delete;
    IdleMonitor& operator=(const IdleMonitor&) = delete;

    // Watches only while `active` (an activity runs) and the threshold is above zero.
    void configure(std::int64_t threshold_ms, bool active);
    // The source's name, or empty while none is known (the D-Bus one answers a moment later).
    const std::string& source() const { return m_source; }

private:
    enum class Kind { None, X11, Mutter, Wayland };
    void use_wayland();
    void found(Kind kind, std::string source);
    void start();
    void stop();
    void observe(std::int64_t idle_ms);
    void query_x11();
    void add_mutter_watch(const char* method, GVariant* args, guint* into);
    void remove_mutter_watch(guint* id);
    void read_now();
    static void on_mutter_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar*, GVariant*, gpointer);
    static void on_sleep_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar*, GVariant*, gpointer);

    OnEvent m_on_event;
    OnSource m_on_source;
    Kind m_kind = Kind::None;
    std::string m_source;
    void* m_display = nullptr;  // X11 Display*, owned by GDK
    GDBusConnection* m_bus = nullptr;
    guint m_signal = 0;
    GDBusConnection* m_system = nullptr;
    guint m_sleep_signal = 0;
    guint m_timer = 0;
    guint m_idle_watch = 0;
    guint m_active_watch = 0;
    std::int64_t m_threshold_ms = 0;
    bool m_active = false;
    bool m_running = false;
    std::unique_ptr<AwayTracker> m_tracker;
    std::unique_ptr<WaylandIdle> m_wayland;
    std::int64_t m_idle_since_ms = -1;  // monotonic, while the Wayland source says idle
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace orvella

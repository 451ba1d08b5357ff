/*
 * Picks one idle source at start and turns what it says into away events. The constructor tries
 * the sources in order, and found() records one that is known only later. configure() starts and
 * stops the watching, and needs both a source and a threshold above zero to start it. Polls, D-Bus
 * signals and compositor callbacks all end in observe(), which gives the tracker both clocks and
 * the idle time and passes on the event it may return. D-Bus replies can come after the monitor is
 * gone, so each call that handles its reply carries a weak pointer to m_alive.
 */
#include "idle_monitor.h"

#include <X11/extensions/scrnsaver.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <string_view>

// Xlib's None macro would stand for the enumerators of that name.
#undef None

namespace orvella {

namespace {

constexpr char kMutterName[] = "org.gnome.Mutter.IdleMonitor";
constexpr char kMutterPath[] = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr char kMutterInterface[] = "org.gnome.Mutter.IdleMonitor";

// Each reading takes both clocks. On Linux the monotonic one stands still while the machine sleeps
// and the wall clock moves on, so a sleep shows as a gap between them. GLib counts microseconds,
// hence the division.
std::int64_t wall_ms() { return g_get_real_time() / 1000; }
std::int64_t monotonic_ms() { return g_get_monotonic_time() / 1000; }

}  // namespace

// A value of ORVELLA_IDLE_SOURCE that names no source acts as if unset. "none" leaves m_source
// empty, which keeps configure() from ever starting.
IdleMonitor::IdleMonitor(OnEvent on_event, OnSource on_source)
    : m_on_event(std::move(on_event)), m_on_source(std::move(on_source)) {
    const char* forced = g_getenv("ORVELLA_IDLE_SOURCE");
    const std::string_view choice = forced ? forced : "";
    if (choice == "none") return;
    // A resume is news at once: without a reading then, a user who types right after waking
    // would never be asked about the time the machine slept.
    m_system = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    if (m_system)
        m_sleep_signal = g_dbus_connection_signal_subscribe(
            m_system, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
            "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &on_sleep_signal, this,
            nullptr);
    if (choice == "wayland") {
        // This path can call on_source before the constructor returns, so the callback must not
        // count on its owner already holding the finished monitor.
        use_wayland();
        return;
    }
    GdkDisplay* display = gdk_display_get_default();
    if (choice != "mutter" && display && GDK_IS_X11_DISPLAY(display)) {
        Display* x = gdk_x11_display_get_xdisplay(display);
        int event_base = 0, error_base = 0;
        // XWayland lacks the extension, so under GNOME on Wayland this falls through to Mutter.
        if (XScreenSaverQueryExtension(x, &event_base, &error_base)) {
            m_kind = Kind::X11;
            m_display = x;
            m_source = "X11 screen saver extension";
            return;
        }
    }
    // A forced source stands alone: "x11" ends here without X11, and "mutter" below never falls
    // back to Wayland.
    if (choice == "x11") return;
    m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!m_bus) {
        if (choice != "mutter") use_wayland();
        return;
    }
    // The kind is set before Mutter has answered, but m_source stays empty, and that is what holds
    // configure() back until found() runs.
    m_kind = Kind::Mutter;
    m_signal = g_dbus_connection_signal_subscribe(
        m_bus, kMutterName, kMutterInterface, "WatchFired", kMutterPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &on_mutter_signal, this, nullptr);
    // The source counts as there once it answers; until then settings show none.
    struct Probe {
        std::weak_ptr<bool> alive;
        IdleMonitor* self;
        bool fall_back;
    };
    g_dbus_connection_call(
        m_bus, kMutterName, kMutterPath, kMutterInterface, "GetIdletime", nullptr,
        G_VARIANT_TYPE("(t)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
        [](GObject* bus, GAsyncResult* result, gpointer data) {
            // Takes the probe back, so it is freed on every way out, also when the monitor is
            // gone.
            std::unique_ptr<Probe> probe(static_cast<Probe*>(data));
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
            // Only whether a reply came matters. Below, the pointer serves as a yes or no and is
            // not read through again.
            if (reply) g_variant_unref(reply);
            if (probe->alive.expired()) return;
            IdleMonitor* self = probe->self;
            if (reply)
                self->found(Kind::Mutter, "GNOME (Mutter IdleMonitor)");
            else if (probe->fall_back)
                self->use_wayland();
        },
        new Probe{m_alive, this, choice != "mutter"});
}

// GNOME's Mutter offers no Wayland idle protocol, so this comes after the D-Bus source.
void IdleMonitor::use_wayland() {
    // Undoes the Mutter kind from a failed probe, so a desktop without either source ends with
    // none.
    m_kind = Kind::None;
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_WAYLAND_DISPLAY(display)) return;
    m_wayland = std::make_unique<WaylandIdle>(gdk_wayland_display_get_wl_display(display));
    const WaylandIdle::Protocol protocol = m_wayland->protocol();
    if (protocol == WaylandIdle::Protocol::None) return m_wayland.reset();
    found(Kind::Wayland, WaylandIdle::source_name(protocol));
}

// configure() may have come before the source was known, so watching starts here if it was asked
// for. The m_running test is needed because the callback may itself call configure() and start it.
void IdleMonitor::found(Kind kind, std::string source) {
    m_kind = kind;
    m_source = std::move(source);
    if (m_on_source) m_on_source(m_source);
    if (m_active && m_threshold_ms > 0 && !m_running) start();
}

IdleMonitor::~IdleMonitor() {
    // Must come first: removing the Mutter watches still needs m_bus, which is released below.
    stop();
    if (m_sleep_signal) g_dbus_connection_signal_unsubscribe(m_system, m_sleep_signal);
    if (m_system) g_object_unref(m_system);
    if (m_signal) g_dbus_connection_signal_unsubscribe(m_bus, m_signal);
    if (m_bus) g_object_unref(m_bus);
    m_wayland.reset();
}

// Calling this again with the same values changes nothing and keeps the tracker's state. A new
// threshold, say 300000 to 600000 while active, stops the old watch and starts afresh, since
// tracker, timer and watches were all made for the old value.
void IdleMonitor::configure(std::int64_t threshold_ms, bool active) {
    const bool changed = threshold_ms != m_threshold_ms;
    m_threshold_ms = threshold_ms;
    m_active = active;
    if (changed || !(active && threshold_ms > 0)) stop();
    if (active && threshold_ms > 0 && !m_source.empty() && !m_running) start();
}

void IdleMonitor::start() {
    m_running = true;
    m_tracker = std::make_unique<AwayTracker>(m_threshold_ms);
    if (m_kind == Kind::X11) {
        // The extension has no events for idle time: read it on a coarse timer, a quarter of the
        // threshold between 1 and 30 seconds, and only while an activity runs.
        const guint seconds = guint(std::clamp<std::int64_t>(m_threshold_ms / 4000, 1, 30));
        m_timer = g_timeout_add_seconds(
            seconds,
            [](gpointer p) -> gboolean {
                static_cast<IdleMonitor*>(p)->query_x11();
                return G_SOURCE_CONTINUE;
            },
            this);
        query_x11();
    } else if (m_kind == Kind::Mutter) {
        // Gives the new tracker a first reading with the user present, as the watch speaks up only
        // after the threshold.
        observe(0);
        add_mutter_watch("AddIdleWatch", g_variant_new("(t)", guint64(m_threshold_ms)),
                         &m_idle_watch);
    } else if (m_kind == Kind::Wayland) {
        observe(0);
        // The compositor says idle once the threshold passed without input, so the last input
        // was a threshold ago; resumed comes with the first input.
        m_wayland->watch(std::uint32_t(std::min<std::int64_t>(m_threshold_ms, UINT32_MAX)),
                         {[this] {
                              // With a threshold of 300000 and the clock at 1000000, the last
                              // input was at 700000. A read_now() at 1060000 then reports 360000
                              // ms idle.
                              m_idle_since_ms = monotonic_ms() - m_threshold_ms;
                              observe(m_threshold_ms);
                          },
                          [this] {
                              m_idle_since_ms = -1;
                              observe(0);
                          }});
    }
}

// Works in any state, also before the first start(): each step skips what is not set. The tracker
// goes too, which makes observe() drop readings still on their way.
void IdleMonitor::stop() {
    m_running = false;
    if (m_timer) g_source_remove(m_timer);
    m_timer = 0;
    remove_mutter_watch(&m_idle_watch);
    remove_mutter_watch(&m_active_watch);
    if (m_wayland) m_wayland->unwatch();
    m_idle_since_ms = -1;
    m_tracker.reset();
}

void IdleMonitor::observe(std::int64_t idle_ms) {
    if (!m_tracker) return;
    // The event is held here by value, so it outlives the tracker if the callback below calls
    // configure() and so stop().
    std::optional<AwayEvent> event = m_tracker->observe({wall_ms(), monotonic_ms(), idle_ms});
    if (!event) return;
    // Mutter's idle watch does not tell of the return, so a second watch is asked for once an
    // absence has begun. The X11 timer and the Wayland resumed callback bring the return by
    // themselves.
    if (event->kind == AwayEvent::Kind::Began && m_kind == Kind::Mutter)
        add_mutter_watch("AddUserActiveWatch", nullptr, &m_active_watch);
    m_on_event(*event);
}

void IdleMonitor::query_x11() {
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    Display* display = static_cast<Display*>(m_display);
    if (info && XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        observe(std::int64_t(info->idle));
    if (info) XFree(info);
}

// Takes a reading outside the usual rhythm. X11 and Wayland give it before this returns; Mutter's
// comes later through the D-Bus reply.
void IdleMonitor::read_now() {
    if (!m_running) return;
    if (m_kind == Kind::X11) return query_x11();
    // The Wayland protocols tell only idle or not; while idle, the time since is known.
    if (m_kind == Kind::Wayland)
        return observe(m_idle_since_ms < 0 ? 0 : monotonic_ms() - m_idle_since_ms);
    struct Read {
        std::weak_ptr<bool> alive;
        IdleMonitor* self;
    };
    g_dbus_connection_call(
        m_bus, kMutterName, kMutterPath, kMutterInterface, "GetIdletime", nullptr,
        G_VARIANT_TYPE("(t)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
        [](GObject* bus, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Read> read(static_cast<Read*>(data));
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
            if (!reply) return;
            guint64 idle = 0;
            g_variant_get(reply, "(t)", &idle);
            g_variant_unref(reply);
            // No test of m_running is needed: after a stop(), observe() finds no tracker and
            // returns.
            if (!read->alive.expired()) read->self->observe(std::int64_t(idle));
        },
        new Read{m_alive, this});
}

// Read both before the sleep and after it: the pair of readings tells how long it lasted.
void IdleMonitor::on_sleep_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar*, GVariant*, gpointer data) {
    static_cast<IdleMonitor*>(data)->read_now();
}

// Asks Mutter for a watch and stores its id in `into` when the reply comes. `into` points at a
// member of this monitor, so it may be written only while m_alive holds. On a failed call it keeps
// its value.
void IdleMonitor::add_mutter_watch(const char* method, GVariant* args, guint* into) {
    struct Call {
        std::weak_ptr<bool> alive;
        IdleMonitor* self;
        guint* into;
    };
    g_dbus_connection_call(
        m_bus, kMutterName, kMutterPath, kMutterInterface, method, args, G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
        [](GObject* bus, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
            if (!reply) return;
            guint id = 0;
            g_variant_get(reply, "(u)", &id);
            g_variant_unref(reply);
            // The watch was made after nobody wanted it any more. It is removed by the id from the
            // reply, without touching the monitor, which may be gone.
            if (call->alive.expired() || !call->self->m_running) {
                g_dbus_connection_call(G_DBUS_CONNECTION(bus), kMutterName, kMutterPath,
                                       kMutterInterface, "RemoveWatch", g_variant_new("(u)", id),
                                       nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                                       nullptr);
                return;
            }
            *call->into = id;
        },
        new Call{m_alive, this, into});
}

void IdleMonitor::remove_mutter_watch(guint* id) {
    // Zero means no watch. The id is cleared once the removal is sent, so a second call sends
    // nothing.
    if (!*id || !m_bus) return;
    g_dbus_connection_call(m_bus, kMutterName, kMutterPath, kMutterInterface, "RemoveWatch",
                           g_variant_new("(u)", *id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           nullptr, nullptr);
    *id = 0;
}

void IdleMonitor::on_mutter_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar*, GVariant* params, gpointer data) {
    auto* self = static_cast<IdleMonitor*>(data);
    guint id = 0;
    g_variant_get(params, "(u)", &id);
    // Zero must be turned away here, or it would match a watch member that is unset.
    if (id == 0 || !self->m_running) return;
    if (id == self->m_idle_watch) {
        // The signal carries only the id, so the threshold stands in as the idle time.
        self->observe(self->m_threshold_ms);
    } else if (id == self->m_active_watch) {
        // The user-active watch fires once and is gone.
        self->m_active_watch = 0;
        self->observe(0);
    }
}

}  // namespace orvella

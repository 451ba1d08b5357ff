/*
 * Binds the compositor's seat and idle protocols, then turns their events into calls to the
 * owner's handlers. The constructor collects the globals in one round trip, and watch() later
 * creates a single notification object on the preferred protocol. Each listener is registered with
 * the WaylandIdle object as its data pointer, which is how the static callbacks find their way
 * back to it. Idle and resumed events arrive only while the owner dispatches the display's default
 * queue, and the display must outlive this object.
 */
#include "wayland_idle.h"

#include <wayland-client.h>

#include <algorithm>
#include <string_view>

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

namespace orvella {

struct WaylandIdleEvents {
    // Runs once per announced global, inside the constructor's round trip. Order does not matter:
    // the seat may come after the idle protocols, because it is checked only when all have been
    // seen. The null checks keep a second seat from replacing the first.
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto* self = static_cast<WaylandIdle*>(data);
        const std::string_view offered(interface);
        // Version 1 of each is all that is used; the first seat is the user's.
        if (offered == wl_seat_interface.name && !self->m_seat)
            self->m_seat =
                static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (offered == ext_idle_notifier_v1_interface.name && !self->m_ext)
            self->m_ext = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
        else if (offered == org_kde_kwin_idle_interface.name && !self->m_kde)
            self->m_kde = static_cast<org_kde_kwin_idle*>(
                wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
        (void)version;
    }
    static void global_remove(void*, wl_registry*, std::uint32_t) {}

    static void idle(WaylandIdle* self) {
        if (self->m_handlers.idle) self->m_handlers.idle();
    }
    static void resumed(WaylandIdle* self) {
        if (self->m_handlers.resumed) self->m_handlers.resumed();
    }
};

namespace {

// libwayland keeps a pointer to a listener table rather than a copy, so these tables need static
// lifetime.
const wl_registry_listener kRegistry = {&WaylandIdleEvents::global,
                                        &WaylandIdleEvents::global_remove};

const ext_idle_notification_v1_listener kExtWatch = {
    [](void* data, ext_idle_notification_v1*) {
        WaylandIdleEvents::idle(static_cast<WaylandIdle*>(data));
    },
    [](void* data, ext_idle_notification_v1*) {
        WaylandIdleEvents::resumed(static_cast<WaylandIdle*>(data));
    }};

const org_kde_kwin_idle_timeout_listener kKdeWatch = {
    [](void* data, org_kde_kwin_idle_timeout*) {
        WaylandIdleEvents::idle(static_cast<WaylandIdle*>(data));
    },
    [](void* data, org_kde_kwin_idle_timeout*) {
        WaylandIdleEvents::resumed(static_cast<WaylandIdle*>(data));
    }};

}  // namespace

WaylandIdle::WaylandIdle(wl_display* display) : m_display(display) {
    if (!display) return;
    wl_event_queue* queue = wl_display_create_queue(display);
    // Objects created through the wrapper start on the private queue. Setting the queue on the
    // display itself would move the owner's events as well.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_registry_add_listener(registry, &kRegistry, this);
    // The compositor announces its existing globals before it answers the round trip, so one is
    // enough for global() to have bound everything on offer.
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    // The objects bound above were made on the private queue; their events belong to the owner's.
    for (void* proxy :
         {static_cast<void*>(m_seat), static_cast<void*>(m_ext), static_cast<void*>(m_kde)})
        if (proxy) wl_proxy_set_queue(static_cast<wl_proxy*>(proxy), nullptr);
    // Nothing may still be attached to the queue here: the registry and wrapper are gone and the
    // bound objects have moved to the default queue.
    wl_event_queue_destroy(queue);
    // Either protocol needs a seat to watch.
    if (!m_seat) {
        // With both dropped, protocol() reports None and watch() creates nothing.
        if (m_ext) ext_idle_notifier_v1_destroy(m_ext);
        if (m_kde) org_kde_kwin_idle_destroy(m_kde);
        m_ext = nullptr;
        m_kde = nullptr;
    }
}

WaylandIdle::~WaylandIdle() {
    // The watch goes before the notifier and seat it was made from.
    unwatch();
    if (m_ext) ext_idle_notifier_v1_destroy(m_ext);
    if (m_kde) org_kde_kwin_idle_destroy(m_kde);
    if (m_seat) wl_seat_destroy(m_seat);
    if (m_display) wl_display_flush(m_display);
}

WaylandIdle::Protocol WaylandIdle::protocol() const {
    // The newer protocol first: later wlroots dropped the KDE one, and where both exist the
    // standard one is the one maintained.
    if (m_ext) return Protocol::ExtIdleNotify;
    if (m_kde) return Protocol::KdeIdle;
    return Protocol::None;
}

const char* WaylandIdle::source_name(Protocol protocol) {
    switch (protocol) {
        case Protocol::ExtIdleNotify:
            return "Wayland (ext-idle-notify-v1)";
        case Protocol::KdeIdle:
            return "Wayland (org_kde_kwin_idle)";
        case Protocol::None:
            break;
    }
    return "";
}

void WaylandIdle::watch(std::uint32_t timeout_ms, Handlers handlers) {
    // Must come before the handlers are stored, since unwatch() clears them.
    unwatch();
    m_handlers = std::move(handlers);
    // A zero timeout would mean "idle at once" to some compositors.
    timeout_ms = std::max<std::uint32_t>(timeout_ms, 1);
    // Same preference as protocol(), so the source reported is the one watched. The two requests
    // take seat and timeout in opposite order.
    if (m_ext) {
        m_ext_watch = ext_idle_notifier_v1_get_idle_notification(m_ext, timeout_ms, m_seat);
        ext_idle_notification_v1_add_listener(m_ext_watch, &kExtWatch, this);
    } else if (m_kde) {
        m_kde_watch = org_kde_kwin_idle_get_idle_timeout(m_kde, m_seat, timeout_ms);
        org_kde_kwin_idle_timeout_add_listener(m_kde_watch, &kKdeWatch, this);
    }
    // Requests sit in a client-side buffer until flushed; without this the compositor might not
    // learn of the watch until the owner next flushes.
    wl_display_flush(m_display);
}

// Can be repeated, as the pointers are reset. Events already queued for a destroyed proxy are
// discarded by libwayland, so the old handlers are not called afterwards.
void WaylandIdle::unwatch() {
    if (m_ext_watch) ext_idle_notification_v1_destroy(m_ext_watch);
    if (m_kde_watch) org_kde_kwin_idle_timeout_release(m_kde_watch);
    m_ext_watch = nullptr;
    m_kde_watch = nullptr;
    m_handlers = {};
    if (m_display) wl_display_flush(m_display);
}

}  // namespace orvella

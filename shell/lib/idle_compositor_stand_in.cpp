/*
 * Plays a small Wayland compositor on a thread of its own, offering one client a seat and, as
 * Offer selects, the ext and KDE idle protocols. Every watch the client creates gets a timer that
 * reports idle once when it runs out; input() reports the resume and starts all timers again.
 * While the thread runs, the Wayland objects belong to it. Other threads queue jobs under the
 * mutex and wake its loop through an eventfd, and the list of watches is read under the same
 * mutex.
 */
#include "idle_compositor_stand_in.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-server.h>

#include <atomic>
#include <list>
#include <stdexcept>

#include "ext-idle-notify-v1-server-protocol.h"
#include "kde-idle-server-protocol.h"

namespace orvella {

struct IdleCompositorStandIn::State {
    // One watch of the client. It owns timer_fd and the event source, both released in forget, and
    // idle records that a resume is still owed.
    struct Notification {
        State* state = nullptr;
        wl_resource* resource = nullptr;
        bool ext = false;
        std::uint32_t timeout_ms = 0;
        int timer_fd = -1;
        wl_event_source* timer = nullptr;
        bool idle = false;
    };
    wl_display* display = nullptr;
    // Must be a container with stable addresses: the timer callback and the resource both keep a
    // pointer to their element while others come and go.
    std::list<Notification> notifications;
    std::vector<Watch> watches;  // guarded by the owner's mutex
    std::mutex* mutex = nullptr;
    std::atomic<bool> running{true};

    // A timer of its own, set with a relative time: libwayland's timers take an absolute time on
    // the monotonic clock, which a test run under faketime sees hours away.
    static void arm(Notification& n) {
        itimerspec in{};
        // The timeout is split into whole seconds and the rest: 1500 ms gives 1 s and 500000000
        // ns. The interval stays zero, so the timer fires once until it is armed again.
        in.it_value.tv_sec = n.timeout_ms / 1000;
        in.it_value.tv_nsec = long(n.timeout_ms % 1000) * 1000000L;
        // An all-zero time would switch the timer off, so a timeout of 0 becomes one nanosecond
        // and fires almost at once.
        if (in.it_value.tv_sec == 0 && in.it_value.tv_nsec == 0) in.it_value.tv_nsec = 1;
        timerfd_settime(n.timer_fd, 0, &in, nullptr);
    }

    // The caller must attach its implementation to the returned resource, with the element as user
    // data and forget as destructor. Without that the timer and the element would outlive the
    // resource.
    Notification& add(wl_client* client, const wl_interface* interface, std::uint32_t id,
                      std::uint32_t timeout_ms, bool ext) {
        notifications.push_back({this, nullptr, ext, timeout_ms, -1, nullptr, false});
        Notification& n = notifications.back();
        n.resource = wl_resource_create(client, interface, 1, id);
        n.timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        n.timer = wl_event_loop_add_fd(
            wl_display_get_event_loop(display), n.timer_fd, WL_EVENT_READABLE,
            [](int fd, std::uint32_t, void* data) {
                std::uint64_t expired = 0;
                // Reading clears the expiry. If input has armed the timer again between the
                // wake-up and this read, there is nothing to read and no idle event is sent.
                if (read(fd, &expired, sizeof expired) != sizeof expired) return 0;
                auto* n = static_cast<Notification*>(data);
                n->idle = true;
                if (n->ext)
                    ext_idle_notification_v1_send_idled(n->resource);
                else
                    org_kde_kwin_idle_timeout_send_idle(n->resource);
                return 0;
            },
            &n);
        arm(n);
        {
            // Only this list is shared with other threads. Its entries are never removed, so it
            // also shows watches the client has since destroyed.
            std::lock_guard lock(*mutex);
            watches.push_back({ext ? "ext_idle_notifier_v1" : "org_kde_kwin_idle", timeout_ms});
        }
        return n;
    }

    // Runs when the client destroys the watch or goes away.
    static void forget(wl_resource* resource) {
        auto* n = static_cast<Notification*>(wl_resource_get_user_data(resource));
        // The source goes before its descriptor is closed, and both before the element that holds
        // them is erased.
        wl_event_source_remove(n->timer);
        close(n->timer_fd);
        // Matches by address, as two watches may have equal values. After this line n must not be
        // used.
        n->state->notifications.remove_if([n](const Notification& x) { return &x == n; });
    }

    // Runs on the server thread. Only a watch that has reported idle gets a resume event, but
    // every timer starts over from its full timeout.
    void input() {
        for (Notification& n : notifications) {
            if (n.idle) {
                if (n.ext)
                    ext_idle_notification_v1_send_resumed(n.resource);
                else
                    org_kde_kwin_idle_timeout_send_resumed(n.resource);
            }
            n.idle = false;
            arm(n);
        }
    }
};

namespace {

using State = IdleCompositorStandIn::State;

// Destroying the resource also runs its destructor, which for a watch is forget.
void destroy_resource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// The seat's requests do nothing; the client just needs a seat to name when it asks for a watch.
const struct wl_seat_interface kSeat = {
    [](wl_client*, wl_resource*, std::uint32_t) {},
    [](wl_client*, wl_resource*, std::uint32_t) {},
    [](wl_client*, wl_resource*, std::uint32_t) {},
    destroy_resource,
};

const struct ext_idle_notification_v1_interface kExtNotification = {destroy_resource};

const struct ext_idle_notifier_v1_interface kExtNotifier = {
    destroy_resource,
    [](wl_client* client, wl_resource* notifier, std::uint32_t id, std::uint32_t timeout,
       wl_resource*) {
        auto* state = static_cast<State*>(wl_resource_get_user_data(notifier));
        State::Notification& n =
            state->add(client, &ext_idle_notification_v1_interface, id, timeout, true);
        // Set right after creation, so the watch is cleaned up even if the client disconnects
        // next.
        wl_resource_set_implementation(n.resource, &kExtNotification, &n, &State::forget);
    },
};

// The first request ends the watch, the second is accepted without effect.
const struct org_kde_kwin_idle_timeout_interface kKdeTimeout = {
    destroy_resource,
    [](wl_client*, wl_resource*) {},
};

// Here the seat comes before the timeout, the other way round from the ext notifier.
const struct org_kde_kwin_idle_interface kKdeIdle = {
    [](wl_client* client, wl_resource* idle, std::uint32_t id, wl_resource*,
       std::uint32_t timeout) {
        auto* state = static_cast<State*>(wl_resource_get_user_data(idle));
        State::Notification& n =
            state->add(client, &org_kde_kwin_idle_timeout_interface, id, timeout, false);
        wl_resource_set_implementation(n.resource, &kKdeTimeout, &n, &State::forget);
    },
};

template <class Implementation>
void bind_global(wl_client* client, void* data, std::uint32_t version, std::uint32_t id,
                 const wl_interface* interface, const Implementation* implementation) {
    wl_resource* resource = wl_resource_create(client, interface, int(version), id);
    // The user data is the shared State, which outlives all resources, so no destructor is needed.
    wl_resource_set_implementation(resource, implementation, data, nullptr);
}

}  // namespace

IdleCompositorStandIn::IdleCompositorStandIn(Offer offer) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("socketpair failed");
    m_client_fd = fds[0];
    // Non-blocking, so reading it cannot stall the server's loop.
    m_wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_state = new State;
    m_state->mutex = &m_mutex;
    m_state->display = wl_display_create();
    wl_display* display = m_state->display;
    wl_global_create(display, &wl_seat_interface, 1, m_state,
                     [](wl_client* c, void* d, std::uint32_t v, std::uint32_t id) {
                         bind_global(c, d, v, id, &wl_seat_interface, &kSeat);
                     });
    if (offer.ext_idle_notify)
        wl_global_create(display, &ext_idle_notifier_v1_interface, 1, m_state,
                         [](wl_client* c, void* d, std::uint32_t v, std::uint32_t id) {
                             bind_global(c, d, v, id, &ext_idle_notifier_v1_interface,
                                         &kExtNotifier);
                         });
    if (offer.kde_idle)
        wl_global_create(display, &org_kde_kwin_idle_interface, 1, m_state,
                         [](wl_client* c, void* d, std::uint32_t v, std::uint32_t id) {
                             bind_global(c, d, v, id, &org_kde_kwin_idle_interface, &kKdeIdle);
                         });
    wl_client_create(display, fds[1]);
    wl_event_loop_add_fd(
        wl_display_get_event_loop(display), m_wake_fd, WL_EVENT_READABLE,
        [](int fd, std::uint32_t, void* data) {
            eventfd_t count = 0;
            // The read sets the counter back to zero. Several wake-ups may merge into one, which
            // is why all queued jobs are taken below.
            eventfd_read(fd, &count);
            auto* self = static_cast<IdleCompositorStandIn*>(data);
            std::vector<std::function<void()>> jobs;
            {
                std::lock_guard lock(self->m_mutex);
                // Jobs are taken out under the lock but run without it, so a job may itself queue
                // another without a deadlock.
                jobs.swap(self->m_jobs);
            }
            for (auto& job : jobs) job();
            return 0;
        },
        this);
    // The thread starts last, when the display and its globals are complete, so the setup above
    // needs no locking.
    m_thread = std::thread([state = m_state] {
        wl_event_loop* loop = wl_display_get_event_loop(state->display);
        while (state->running) {
            // Events sent during the last dispatch are only buffered. They have to be flushed
            // before the loop waits, as the wait has no time limit.
            wl_display_flush_clients(state->display);
            wl_event_loop_dispatch(loop, -1);
        }
    });
}

IdleCompositorStandIn::~IdleCompositorStandIn() {
    State* state = m_state;
    // Clearing the flag from a job also wakes the loop; set from here, it could go unseen while
    // the thread waits.
    run_on_server([state] { state->running = false; });
    m_thread.join();
    // After the join this thread is alone with the display. Destroying the clients runs forget for
    // each watch, which needs the event loop and the State, so both are released afterwards.
    wl_display_destroy_clients(m_state->display);
    wl_display_destroy(m_state->display);
    delete m_state;
    close(m_wake_fd);
}

void IdleCompositorStandIn::run_on_server(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    // The write follows the push, otherwise the loop could wake to an empty queue and leave the
    // job waiting. This returns without waiting for the job to run.
    eventfd_write(m_wake_fd, 1);
}

void IdleCompositorStandIn::input() {
    State* state = m_state;
    run_on_server([state] { state->input(); });
}

std::vector<IdleCompositorStandIn::Watch> IdleCompositorStandIn::watches() const {
    // The server thread may be adding a watch right now, so the copy is made under the lock.
    std::lock_guard lock(m_mutex);
    return m_state->watches;
}

}  // namespace orvella

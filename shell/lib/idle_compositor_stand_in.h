// A test stand-in for a Wayland compositor's idle protocols: it offers a seat and the chosen ones
// of ext_idle_notifier_v1 and org_kde_kwin_idle, reports idle when a watch's timeout passes with
// no input, and resumed at the next input(). It serves one client on its own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct wl_display;

namespace orvella {

class IdleCompositorStandIn {
public:
    struct Offer {
        bool ext_idle_notify = false;
        bool kde_idle = false;
    };
    // A watch a client made: which protocol, and the timeout it asked for.
    struct Watch {
        std::string protocol;
        std::uint32_t timeout_ms = 0;
    };

    explicit IdleCompositorStandIn(Offer offer);
    ~IdleCompositorStandIn();
    IdleCompositorStandIn(const IdleCompositorStandIn&) = delete;
    IdleCompositorStandIn& operator=(const IdleCompositorStandIn&) = delete;

    // The client's end of the connection; wl_display_connect_to_fd takes it over.
    int client_fd() const { return m_client_fd; }
    // A keyboard or pointer input.
    void input();
    std::vector<Watch> watches() const;

    struct State;  // lives on the server thread

private:
    void run_on_server(std::function<void()> job);

    int m_client_fd = -1;
    int m_wake_fd = -1;
    State* m_state = nullptr;
    mutable std::mutex m_mutex;
    std::vector<std::function<void()>> m_jobs;
    std::thread m_thread;
};

}  // namespace orvella

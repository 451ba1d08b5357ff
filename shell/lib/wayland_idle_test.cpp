#include "wayland_idle.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <wayland-client.h>

#include <chrono>
#include <string>
#include <vector>

#include "idle_compositor_stand_in.h"

namespace orvella {
namespace {

using Offer = IdleCompositorStandIn::Offer;
using Protocol = WaylandIdle::Protocol;

// A client on the stand-in that dispatches its own default queue, as GDK does in the shell.
class Client {
public:
    explicit Client(IdleCompositorStandIn& compositor)
        : m_display(wl_display_connect_to_fd(compositor.client_fd())) {}
    ~Client() { wl_display_disconnect(m_display); }
    wl_display* display() const { return m_display; }

    // Dispatches until `done` holds; the limit only ends a test that would otherwise hang.
    template <class Predicate>
    bool pump_until(Predicate done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Follows libwayland's read sequence: prepare_read succeeds only once the default queue is
        // empty, and each success must be paired with a read or a cancel.
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            while (wl_display_prepare_read(m_display) != 0) wl_display_dispatch_pending(m_display);
            // Sends pending requests before sleeping, otherwise the compositor could be waiting
            // for them while the client waits for it.
            wl_display_flush(m_display);
            pollfd fd{wl_display_get_fd(m_display), POLLIN, 0};
            // Waits at most 100 ms, so the predicate and the time limit are looked at again even
            // when no event comes.
            if (poll(&fd, 1, 100) > 0)
                wl_display_read_events(m_display);
            else
                wl_display_cancel_read(m_display);
            // Reading only queues the events; the handlers run here.
            wl_display_dispatch_pending(m_display);
        }
        return true;
    }

private:
    wl_display* m_display;
};

struct Choice {
    const char* name;
    Offer offer;
    Protocol expected;
    const char* source;
    const char* watched;  // the global the stand-in sees the watch on
};

class WaylandIdleChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(WaylandIdleChoice, PicksTheNewestProtocolAndReportsIdleThenResumed) {
    const Choice& choice = GetParam();
    IdleCompositorStandIn compositor(choice.offer);
    Client client(compositor);
    WaylandIdle idle(client.display());
    ASSERT_EQ(idle.protocol(), choice.expected);
    EXPECT_STREQ(WaylandIdle::source_name(idle.protocol()), choice.source);

    std::vector<std::string> events;
    idle.watch(50, {[&] { events.push_back("idle"); }, [&] { events.push_back("resumed"); }});
    // Idle has to be seen before input is sent, since resumed is reported only after an idle.
    ASSERT_TRUE(client.pump_until([&] { return !events.empty(); }));
    compositor.input();
    ASSERT_TRUE(client.pump_until([&] { return events.size() >= 2; }));
    EXPECT_EQ(events[0], "idle");
    EXPECT_EQ(events[1], "resumed");
    // One watch even when both protocols are offered, so a single idle period is not reported
    // twice.
    ASSERT_EQ(compositor.watches().size(), 1u);
    EXPECT_EQ(compositor.watches()[0].protocol, choice.watched);
    EXPECT_EQ(compositor.watches()[0].timeout_ms, 50u);
}

// The offer's first flag is the ext protocol and the second KDE's; "Both" sets the two and expects
// ext to win.
INSTANTIATE_TEST_SUITE_P(Offers, WaylandIdleChoice,
                         ::testing::Values(Choice{"ExtOnly",
                                                  {true, false},
                                                  Protocol::ExtIdleNotify,
                                                  "Wayland (ext-idle-notify-v1)",
                                                  "ext_idle_notifier_v1"},
                                           Choice{"KdeOnly",
                                                  {false, true},
                                                  Protocol::KdeIdle,
                                                  "Wayland (org_kde_kwin_idle)",
                                                  "org_kde_kwin_idle"},
                                           Choice{"Both",
                                                  {true, true},
                                                  Protocol::ExtIdleNotify,
                                                  "Wayland (ext-idle-notify-v1)",
                                                  "ext_idle_notifier_v1"}),
                         [](const ::testing::TestParamInfo<Choice>& info) {
                             // Becomes part of the test's name, so it must be unique and made of
                             // letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST(WaylandIdle, NoProtocolMeansNoSourceAndAWatchDoesNothing) {
    IdleCompositorStandIn compositor({false, false});
    Client client(compositor);
    WaylandIdle idle(client.display());
    EXPECT_EQ(idle.protocol(), Protocol::None);
    EXPECT_STREQ(WaylandIdle::source_name(Protocol::None), "");
    idle.watch(50, {[] { ADD_FAILURE() << "idle without a protocol"; }, nullptr});
    // The reply comes only after the compositor has handled every earlier request, so an empty
    // list afterwards proves that none was made.
    ASSERT_GE(wl_display_roundtrip(client.display()), 0);
    EXPECT_TRUE(compositor.watches().empty());
}

// Offers KDE's protocol alone, so the watch is ended through its release request.
TEST(WaylandIdle, AnEndedWatchReportsNothingMoreAndANewOneTakesItsTimeout) {
    IdleCompositorStandIn compositor({false, true});
    Client client(compositor);
    WaylandIdle idle(client.display());
    int first = 0;
    idle.watch(50, {[&] { ++first; }, nullptr});
    ASSERT_TRUE(client.pump_until([&] { return first == 1; }));
    idle.unwatch();
    int second = 0;
    idle.watch(80, {[&] { ++second; }, nullptr});
    compositor.input();
    ASSERT_TRUE(client.pump_until([&] { return second == 1; }));
    // The second watch has gone idle by now, and the count still at 1 shows that the first handler
    // was not called for it.
    EXPECT_EQ(first, 1);
    ASSERT_EQ(compositor.watches().size(), 2u);
    EXPECT_EQ(compositor.watches()[1].timeout_ms, 80u);
}

}  // namespace
}  // namespace orvella

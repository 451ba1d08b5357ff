#include "away_tracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvella {
namespace {

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kT0 = 1'700'000'000'000;  // any instant: only differences matter

struct Step {
    std::int64_t wall;  // minutes after kT0
    std::int64_t mono;  // minutes of the monotonic clock
    std::int64_t idle;  // minutes
};

struct Seen {
    AwayEvent::Kind kind;
    std::int64_t from;  // minutes after kT0
    std::int64_t to;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> run(const std::vector<Step>& steps) {
    AwayTracker tracker(10 * kMinute);
    std::vector<Seen> seen;
    for (const Step& s : steps) {
        auto event = tracker.observe({kT0 + s.wall * kMinute, s.mono * kMinute, s.idle * kMinute});
        if (event)
            seen.push_back(
                {event->kind, (event->from_ms - kT0) / kMinute,
                 event->kind == AwayEvent::Kind::Ended ? (event->to_ms - kT0) / kMinute : 0});
    }
    return seen;
}

TEST(AwayTracker, BackdatesToTheLastInputAndCountsSleep) {
    using K = AwayEvent::Kind;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Seen> expected;
    };
    const Case cases[] = {
        {"short pauses are not away", {{0, 0, 0}, {9, 9, 9}, {12, 12, 1}}, {}},
        // Noticed at 13 after ten idle minutes: away since 3; back at 20 with input at 19.
        {"away and back",
         {{0, 0, 0}, {13, 13, 10}, {15, 15, 12}, {20, 20, 1}},
         {{K::Began, 3, 0}, {K::Ended, 3, 19}}},
        // The machine slept from 5 to 65 (the monotonic clock stood still); input came at 65.
        {"a sleep counts as away", {{0, 0, 0}, {5, 5, 0}, {66, 6, 1}}, {{K::Ended, 5, 65}}},
        {"a short sleep is not away", {{0, 0, 0}, {5, 5, 0}, {8, 6, 1}}, {}},
        // Already away since 3 when it slept; the sleep only lengthens the time away.
        {"away, then asleep",
         {{0, 0, 0}, {13, 13, 10}, {100, 14, 1}},
         {{K::Began, 3, 0}, {K::Ended, 3, 99}}},
        // Idle source reset by the resume but no input yet: away began with the sleep.
        {"asleep, then idle after waking",
         {{0, 0, 0}, {5, 5, 0}, {80, 20, 15}, {90, 30, 0}},
         {{K::Began, 5, 0}, {K::Ended, 5, 90}}},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.steps), c.expected) << c.name;
}

}  // namespace
}  // namespace orvella

#include "away_tracker.h"

#include <algorithm>

namespace orvella {

namespace {

// Clock adjustments and scheduling delays stay below this; a sleep shorter than it is not news.
constexpr std::int64_t kSleepSlackMs = 5000;

}  // namespace

std::optional<AwayEvent> AwayTracker::observe(const IdleReading& reading) {
    const std::int64_t last_input = reading.wall_ms - reading.idle_ms;
    std::int64_t slept = 0;
    if (m_last) {
        slept = (reading.wall_ms - m_last->wall_ms) - (reading.monotonic_ms - m_last->monotonic_ms);
        if (slept < kSleepSlackMs) slept = 0;
    }
    m_last = reading;
    // The sleep ended no later than the last input after it, so it began `slept` before that.
    const std::optional<std::int64_t> sleep_from =
        slept > 0 ? std::optional(last_input - slept) : std::nullopt;
    const bool idle_now = reading.idle_ms >= m_threshold_ms;

    if (!m_away_from) {
        if (sleep_from && slept >= m_threshold_ms && !idle_now)
            return AwayEvent{AwayEvent::Kind::Ended, *sleep_from, last_input};
        if (idle_now || (sleep_from && slept >= m_threshold_ms)) {
            m_away_from = sleep_from ? std::min(*sleep_from, last_input) : last_input;
            return AwayEvent{AwayEvent::Kind::Began, *m_away_from, 0};
        }
        return std::nullopt;
    }
    if (sleep_from) m_away_from = std::min(*m_away_from, *sleep_from);
    if (idle_now) return std::nullopt;
    const std::int64_t from = *m_away_from;
    m_away_from.reset();
    return AwayEvent{AwayEvent::Kind::Ended, from, last_input};
}

}  // namespace orvella

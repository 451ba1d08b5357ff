// Turns readings of an idle source (time since the last input) into "went away" and "came back"
// events, counting a machine's sleep as time away.
#pragma once

#include <cstdint>
#include <optional>

namespace orvella {

struct IdleReading {
    std::int64_t wall_ms;       // real time, milliseconds since the epoch
    std::int64_t monotonic_ms;  // stops while the machine sleeps
    std::int64_t idle_ms;       // since the last keyboard or pointer input
};

struct AwayEvent {
    enum class Kind { Began, Ended };
    Kind kind;
    std::int64_t from_ms;  // the last input before going away, not the moment it was noticed
    std::int64_t to_ms;    // Ended only: the first input after coming back
};

class AwayTracker {
public:
    explicit AwayTracker(std::int64_t threshold_ms) : m_threshold_ms(threshold_ms) {}

    // At most one event per reading; a return right after a sleep comes as Ended alone.
    std::optional<AwayEvent> observe(const IdleReading& reading);
    bool away() const { return m_away_from.has_value(); }
    void reset() { m_away_from.reset(), m_last.reset(); }

private:
    std::int64_t m_threshold_ms;
    std::optional<std::int64_t> m_away_from;
    std::optional<IdleReading> m_last;
};

}  // namespace orvella

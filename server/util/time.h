// Instants, ISO texts and local calendar days in a user's time zone.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvella {

// Milliseconds since the Unix epoch, UTC.
using Millis = std::int64_t;

// The service's clock; tests substitute a settable one.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Millis now() const = 0;
};

class SystemClock final : public Clock {
public:
    Millis now() const override;
};

// The system clock moved forward by a growing offset: with the development stand-ins, tests let
// time pass on the service without waiting for it.
class OffsetClock final : public Clock {
public:
    Millis now() const override;
    void advance(Millis delta) { m_offset += delta; }

private:
    std::atomic<Millis> m_offset{0};
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(Millis start) : m_now(start) {}
    Millis now() const override { return m_now; }
    void set(Millis value) { m_now = value; }
    void advance(Millis delta) { m_now += delta; }

private:
    Millis m_now;
};

// "2024-05-01T12:00:00.000Z".
std::string format_iso(Millis instant);
// Accepts ISO 8601 with "Z" or a numeric offset, with or without fractional seconds.
std::optional<Millis> parse_iso(std::string_view text);

// A calendar date "yyyy-MM-dd".
struct LocalDate {
    int year = 1970;
    unsigned month = 1;
    unsigned day = 1;
    bool operator==(const LocalDate&) const = default;
};
std::optional<LocalDate> parse_date(std::string_view text);
std::string format_date(const LocalDate& date);

// True when the name is a time zone the database knows.
bool is_valid_time_zone(std::string_view name);

// Start of the given local day in the zone (unknown zones count as UTC).
Millis local_day_start(std::string_view zone, const LocalDate& date);
// The local calendar date of an instant in the zone.
LocalDate local_date_of(std::string_view zone, Millis instant);
// Midnight that begins the local day containing the instant.
Millis local_midnight(std::string_view zone, Millis instant);
// [start, end) of a local day.
struct Interval {
    Millis start;
    Millis end;
};
Interval local_day_bounds(std::string_view zone, const LocalDate& date);
LocalDate add_days(const LocalDate& date, int days);
// 0 = Sunday … 6 = Saturday.
unsigned weekday_of(const LocalDate& date);

}  // namespace orvella

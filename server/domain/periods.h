// Calendar periods (day, week, month, quarter, year, custom) bounded in a user's time zone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/time.h"

namespace orvella {

enum class PeriodKind { Day, Week, Month, Quarter, Year, Custom };

std::optional<PeriodKind> parse_period_kind(std::string_view text);

// First and last calendar day of a period, both inclusive.
struct DateRange {
    LocalDate first;
    LocalDate last;
};

// The period of `kind` that contains `date`; weeks begin on `week_start_day` (0 = Sunday).
// Custom ranges are built with `custom_range`, not here.
DateRange period_containing(PeriodKind kind, const LocalDate& date, unsigned week_start_day);
// The period `steps` periods before (negative) or after the one containing `date`.
DateRange period_shifted(PeriodKind kind, const LocalDate& date, unsigned week_start_day,
                         int steps);
// A custom range; a reversed pair is put in order rather than refused.
DateRange custom_range(const LocalDate& a, const LocalDate& b);

// [start, end) of a date range in the zone: local midnight of the first day to local midnight
// after the last, so a day of a daylight-saving change lasts 23 or 25 hours.
Interval range_instants(std::string_view zone, const DateRange& range);

unsigned days_in_month(int year, unsigned month);
// The same day in a month `months` away, clamped to that month's last day.
LocalDate add_months(const LocalDate& date, int months);
// Number of calendar days from `a` to `b` (b - a).
int days_between(const LocalDate& a, const LocalDate& b);
bool operator<(const LocalDate& a, const LocalDate& b);
inline bool operator<=(const LocalDate& a, const LocalDate& b) { return !(b < a); }

}  // namespace orvella

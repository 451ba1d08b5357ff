/*
 * Turns a period kind and a local date into an inclusive range of calendar days, steps such ranges
 * forward or back, and converts them to instants. The arithmetic stays on plain dates until
 * range_instants brings in the time zone, so clock changes cannot disturb it. Stepping goes
 * through period_containing twice, first to find the period's first day and then to build the
 * whole period around the moved day.
 */
#include "domain/periods.h"

#include <date/date.h>

#include <tuple>

namespace orvella {

namespace {

date::year_month_day to_ymd(const LocalDate& d) {
    return date::year_month_day{date::year{d.year}, date::month{d.month}, date::day{d.day}};
}

}  // namespace

// Matching is exact and case-sensitive; other text gives no value, not a default.
std::optional<PeriodKind> parse_period_kind(std::string_view text) {
    if (text == "day") return PeriodKind::Day;
    if (text == "week") return PeriodKind::Week;
    if (text == "month") return PeriodKind::Month;
    if (text == "quarter") return PeriodKind::Quarter;
    if (text == "year") return PeriodKind::Year;
    if (text == "custom") return PeriodKind::Custom;
    return std::nullopt;
}

bool operator<(const LocalDate& a, const LocalDate& b) {
    return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}

unsigned days_in_month(int year, unsigned month) {
    auto last = date::year_month_day_last{date::year{year} / date::month{month} / date::last};
    return unsigned(last.day());
}

// Counts months from year 0, so a step across New Year needs no special case: January 2025 is
// 24300, and one month back is 24299, December 2024. The day is clamped to the target month, so 31
// January plus one month is the last day of February. The month count must not go below zero,
// because division and remainder truncate toward zero.
LocalDate add_months(const LocalDate& d, int months) {
    int index = d.year * 12 + int(d.month) - 1 + months;
    int year = index / 12;
    unsigned month = unsigned(index % 12) + 1;
    unsigned day = std::min(d.day, days_in_month(year, month));
    return LocalDate{year, month, day};
}

// Signed: negative when `b` is before `a`, and 0 for the same day.
int days_between(const LocalDate& a, const LocalDate& b) {
    return int((date::sys_days{to_ymd(b)} - date::sys_days{to_ymd(a)}).count());
}

DateRange period_containing(PeriodKind kind, const LocalDate& d, unsigned week_start_day) {
    switch (kind) {
        case PeriodKind::Week: {
            // Days to step back to the week's start. Adding 7 keeps the remainder non-negative:
            // weekday 0 with start day 1 gives 6. A start day of 7 counts as 0.
            int back = (int(weekday_of(d)) - int(week_start_day % 7) + 7) % 7;
            LocalDate first = add_days(d, -back);
            return {first, add_days(first, 6)};
        }
        case PeriodKind::Month:
            return {{d.year, d.month, 1}, {d.year, d.month, days_in_month(d.year, d.month)}};
        case PeriodKind::Quarter: {
            // Integer division groups the months in threes: August gives 7 / 3 * 3 + 1 = 7, so the
            // quarter starts in July.
            unsigned first_month = (d.month - 1) / 3 * 3 + 1;
            return {{d.year, first_month, 1},
                    {d.year, first_month + 2, days_in_month(d.year, first_month + 2)}};
        }
        case PeriodKind::Year:
            return {{d.year, 1, 1}, {d.year, 12, 31}};
        case PeriodKind::Day:
        case PeriodKind::Custom:
            break;
    }
    return {d, d};
}

DateRange period_shifted(PeriodKind kind, const LocalDate& d, unsigned week_start_day, int steps) {
    // Shift from the period's first day so that month steps never skip a short month.
    LocalDate first = period_containing(kind, d, week_start_day).first;
    LocalDate moved = first;
    switch (kind) {
        case PeriodKind::Day:
        // A custom period has no length here, so it moves by days and comes back as a single day.
        case PeriodKind::Custom:
            moved = add_days(first, steps);
            break;
        case PeriodKind::Week:
            moved = add_days(first, steps * 7);
            break;
        case PeriodKind::Month:
            moved = add_months(first, steps);
            break;
        case PeriodKind::Quarter:
            moved = add_months(first, steps * 3);
            break;
        case PeriodKind::Year:
            moved = add_months(first, steps * 12);
            break;
    }
    return period_containing(kind, moved, week_start_day);
}

// Accepts the two dates in either order, so `first` is never after `last`.
DateRange custom_range(const LocalDate& a, const LocalDate& b) {
    return b < a ? DateRange{b, a} : DateRange{a, b};
}

// The end is the start of the day after `last`, which includes the whole last day. Both bounds are
// resolved in the zone separately, so days are not assumed to last 24 hours.
Interval range_instants(std::string_view zone, const DateRange& range) {
    return Interval{local_day_start(zone, range.first),
                    local_day_start(zone, add_days(range.last, 1))};
}

}  // namespace orvella

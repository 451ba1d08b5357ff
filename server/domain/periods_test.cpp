/*
 * Checks how dates map to calendar periods, how stepping treats short months, and which instants a
 * date range covers in a time zone. Most tests loop over a table of literal cases and compare
 * formatted text, so a failure prints readable dates next to the row that caused it. The rows
 * share no state and can be added to independently.
 */
#include "domain/periods.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

// The literal must be a valid date, because the parse result is dereferenced without a check.
LocalDate d(const char* text) { return *parse_date(text); }

TEST(Periods, PeriodContainingADate) {
    struct Case {
        PeriodKind kind;
        const char* date;
        unsigned week_start;
        const char* first;
        const char* last;
    };
    // A week's first day lies (weekday - start) mod 7 days back: Wednesday 1 January with Saturday
    // weeks gives (3 - 6) mod 7 = 4 days, so 28 December.
    const Case cases[] = {
        {PeriodKind::Day, "2025-01-08", 1, "2025-01-08", "2025-01-08"},
        // 8 January 2025 is a Wednesday.
        {PeriodKind::Week, "2025-01-08", 1, "2025-01-06", "2025-01-12"},
        {PeriodKind::Week, "2025-01-08", 0, "2025-01-05", "2025-01-11"},
        {PeriodKind::Week, "2025-01-05", 1, "2024-12-30", "2025-01-05"},  // a Sunday, Monday weeks
        {PeriodKind::Week, "2025-01-05", 0, "2025-01-05", "2025-01-11"},  // a Sunday, Sunday weeks
        {PeriodKind::Week, "2025-01-01", 6, "2024-12-28", "2025-01-03"},  // across the year
        {PeriodKind::Month, "2024-02-10", 1, "2024-02-01", "2024-02-29"},
        {PeriodKind::Month, "2025-04-30", 1, "2025-04-01", "2025-04-30"},
        {PeriodKind::Quarter, "2025-05-15", 1, "2025-04-01", "2025-06-30"},
        {PeriodKind::Quarter, "2025-12-31", 1, "2025-10-01", "2025-12-31"},
        {PeriodKind::Year, "2025-07-04", 1, "2025-01-01", "2025-12-31"},
    };
    for (const auto& c : cases) {
        auto r = period_containing(c.kind, d(c.date), c.week_start);
        EXPECT_EQ(format_date(r.first), c.first) << c.date << " kind " << int(c.kind);
        EXPECT_EQ(format_date(r.last), c.last) << c.date << " kind " << int(c.kind);
    }
}

TEST(Periods, StepsKeepShortMonthsAndWeeks) {
    struct Case {
        PeriodKind kind;
        const char* date;
        int steps;
        const char* first;
    };
    // Only the first day is compared. The 31st is used as a starting point because a plain month
    // subtraction would name 31 February; -13 months from January 2025 crosses two year ends.
    const Case cases[] = {
        {PeriodKind::Month, "2025-03-31", -1, "2025-02-01"},
        {PeriodKind::Month, "2025-01-31", 1, "2025-02-01"},
        {PeriodKind::Month, "2025-01-15", -13, "2023-12-01"},
        {PeriodKind::Quarter, "2025-02-01", -1, "2024-10-01"},
        {PeriodKind::Week, "2025-01-08", -1, "2024-12-30"},
        {PeriodKind::Year, "2024-02-29", -1, "2023-01-01"},
        {PeriodKind::Day, "2025-03-01", -1, "2025-02-28"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_date(period_shifted(c.kind, d(c.date), 1, c.steps).first), c.first)
            << c.date << " " << c.steps;
    // Clamping follows the target month, here February of a leap year.
    EXPECT_EQ(format_date(add_months(d("2024-03-31"), -1)), "2024-02-29");
    EXPECT_EQ(format_date(add_months(d("2025-05-31"), -1)), "2025-04-30");
}

TEST(Periods, CustomRangeIsOrdered) {
    auto r = custom_range(d("2025-02-10"), d("2025-02-01"));
    EXPECT_EQ(format_date(r.first), "2025-02-01");
    EXPECT_EQ(format_date(r.last), "2025-02-10");
}

TEST(Periods, InstantsFollowTheZoneAndDaylightSaving) {
    struct Case {
        const char* zone;
        const char* first;
        const char* last;
        const char* start;
        double hours;
    };
    // Berlin's midnight is 23:00Z in winter time and 22:00Z in summer time, and the changeover day
    // itself loses or gains an hour. New York's March has 31 * 24 = 744 hours less the one
    // skipped, hence 743.
    const Case cases[] = {
        {"UTC", "2025-03-30", "2025-03-30", "2025-03-30T00:00:00.000Z", 24},
        {"Europe/Berlin", "2025-03-30", "2025-03-30", "2025-03-29T23:00:00.000Z", 23},
        {"Europe/Berlin", "2025-10-26", "2025-10-26", "2025-10-25T22:00:00.000Z", 25},
        {"America/New_York", "2025-03-01", "2025-03-31", "2025-03-01T05:00:00.000Z", 743},
        {"Asia/Kolkata", "2025-01-01", "2025-01-01", "2024-12-31T18:30:00.000Z", 24},
    };
    for (const auto& c : cases) {
        auto w = range_instants(c.zone, {d(c.first), d(c.last)});
        EXPECT_EQ(format_iso(w.start), c.start) << c.zone;
        EXPECT_DOUBLE_EQ(double(w.end - w.start) / 3600000.0, c.hours) << c.zone;
    }
}

}  // namespace
}  // namespace orvella

#include "domain/history.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

namespace orvella {
namespace {

LocalDate d(const char* text) { return *parse_date(text); }
Millis t(const char* iso) { return *parse_iso(iso); }

TEST(History, PeriodsEndAtTheCurrentOneMinusTheOffset) {
    struct Case {
        PeriodKind kind;
        int count;
        int offset;
        unsigned week_start;
        const char* first;
        const char* last_first;
        const char* last_label;
    };
    // 12 March 2025 is a Wednesday.
    const Case cases[] = {
        {PeriodKind::Day, 4, 0, 1, "2025-03-09", "2025-03-12", "Mar 12"},
        {PeriodKind::Day, 4, 10, 1, "2025-02-27", "2025-03-02", "Mar 2"},
        {PeriodKind::Week, 4, 0, 1, "2025-02-17", "2025-03-10", "Mar 10"},
        {PeriodKind::Week, 4, 0, 0, "2025-02-16", "2025-03-09", "Mar 9"},
        {PeriodKind::Month, 12, 0, 1, "2024-04-01", "2025-03-01", "Mar 2025"},
        {PeriodKind::Month, 4, 2, 1, "2024-10-01", "2025-01-01", "Jan 2025"},
    };
    for (const auto& c : cases) {
        auto periods = history_periods(c.kind, d("2025-03-12"), c.week_start, c.count, c.offset);
        ASSERT_EQ(periods.size(), size_t(c.count));
        EXPECT_EQ(format_date(periods.front().first), c.first);
        EXPECT_EQ(format_date(periods.back().first), c.last_first);
        EXPECT_EQ(history_label(c.kind, periods.back()), c.last_label);
    }
}

TEST(History, MinutesAndGoalsPerPeriod) {
    auto goal = goal_from_json(
        boost::json::parse(R"({"goalType":"minimum","targetMinutes":60,"periodType":"workday"})"));
    auto periods = history_periods(PeriodKind::Week, d("2025-03-12"), 1, 4, 0);
    // 90 minutes in the week of 3 March, of which an area holds half; and an entry that crosses
    // from Sunday 9 March into Monday 10 March (30 minutes on each side).
    std::vector<std::pair<EntrySpan, double>> entries = {
        {{1, 10, t("2025-03-04T09:00:00Z"), t("2025-03-04T10:30:00Z")}, 0.5},
        {{2, 10, t("2025-03-09T23:30:00Z"), t("2025-03-10T00:30:00Z")}, 1.0},
    };
    auto points =
        build_history(PeriodKind::Week, periods, "UTC", entries, t("2025-03-12T12:00:00Z"), goal);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_DOUBLE_EQ(points[2].minutes, 45 + 30);
    EXPECT_DOUBLE_EQ(points[3].minutes, 30);
    EXPECT_EQ(points[3].goal_minutes, 300.0);
    EXPECT_EQ(points[3].range.last, d("2025-03-16"));
    auto no_goal =
        build_history(PeriodKind::Day, history_periods(PeriodKind::Day, d("2025-03-15"), 1, 4, 0),
                      "UTC", {}, t("2025-03-15T12:00:00Z"), goal);
    EXPECT_EQ(no_goal.back().goal_minutes, std::nullopt);  // a Saturday
    EXPECT_EQ(no_goal.front().goal_minutes, 60.0);         // Wednesday 12 March
}

TEST(History, AnEntryCountsInEveryDayItCrossesAndARunningOneUpToNow) {
    auto periods = history_periods(PeriodKind::Day, d("2025-03-14"), 1, 5, 0);  // 10-14 March
    // Given out of order: a running entry from noon on the 13th, and one from 18:00 on the 10th
    // to 06:00 on the 12th, across two midnights.
    std::vector<std::pair<EntrySpan, double>> entries = {
        {{2, 10, t("2025-03-13T12:00:00Z"), std::nullopt}, 1.0},
        {{1, 10, t("2025-03-10T18:00:00Z"), t("2025-03-12T06:00:00Z")}, 0.5},
    };
    auto points =
        build_history(PeriodKind::Day, periods, "UTC", entries, t("2025-03-14T03:00:00Z"), {});
    const double expected[] = {6 * 30, 24 * 30, 6 * 30, 12 * 60, 3 * 60};
    ASSERT_EQ(points.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(points[i].minutes, expected[i]) << i;
}

}  // namespace
}  // namespace orvella

/*
 * Builds the points of a history chart: history_periods lists the date ranges, and build_history
 * gives each a label, a goal target and the weighted minutes of the entries overlapping it. Points
 * and time windows are kept in step by index, and the search for an entry's first window relies on
 * the periods being in ascending order.
 */
#include "domain/history.h"

#include <algorithm>
#include <array>

namespace orvella {

namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

int default_history_count(PeriodKind kind) { return kind == PeriodKind::Day ? 30 : 12; }

// Oldest period first, with offset moving the whole series back: count 3 and offset 1 give the
// shifts -3, -2 and -1. The count must not be negative, because it is converted to an unsigned
// size.
std::vector<DateRange> history_periods(PeriodKind kind, const LocalDate& today,
                                       unsigned week_start_day, int count, int offset) {
    std::vector<DateRange> out;
    out.reserve(size_t(count));
    for (int i = count - 1; i >= 0; --i)
        out.push_back(period_shifted(kind, today, week_start_day, -(offset + i)));
    return out;
}

std::string history_label(PeriodKind kind, const DateRange& range) {
    const LocalDate& d = range.first;
    std::string month = kMonths[d.month - 1];
    // Months read like "May 2025"; other kinds show the first day of the range, like "May 5".
    if (kind == PeriodKind::Month) return month + " " + std::to_string(d.year);
    return month + " " + std::to_string(d.day);
}

std::vector<HistoryPoint> build_history(
    PeriodKind kind, const std::vector<DateRange>& periods, std::string_view zone,
    const std::vector<std::pair<EntrySpan, double>>& weighted_entries, Millis now,
    const std::optional<GoalRule>& goal) {
    std::vector<HistoryPoint> points;
    std::vector<Interval> windows;
    points.reserve(periods.size());
    windows.reserve(periods.size());
    for (const auto& range : periods) {
        HistoryPoint p;
        p.period_label = history_label(kind, range);
        p.range = range;
        windows.push_back(range_instants(zone, range));
        if (goal) {
            // When no day of the range applies, goal_minutes keeps its initial value.
            if (auto target = goal_target_for_range(*goal, range)) p.goal_minutes = double(*target);
        }
        points.push_back(std::move(p));
    }
    // The periods follow each other, so each entry only visits the few it overlaps, found by a
    // binary search, instead of every entry being clipped to every period.
    for (const auto& [entry, weight] : weighted_entries) {
        // A running entry lasts until now, but never ends before its own start.
        Millis end = entry.end.value_or(std::max(now, entry.start));
        // Finds the first window ending after the entry starts; one ending exactly at the start is
        // skipped.
        auto it = std::upper_bound(windows.begin(), windows.end(), entry.start,
                                   [](Millis t, const Interval& w) { return t < w.end; });
        // An entry from 23:00 to 01:00 visits two daily windows and, with weight 0.5, adds 30
        // minutes to each.
        for (; it != windows.end() && it->start < end; ++it)
            points[size_t(it - windows.begin())].minutes +=
                clipped_minutes(entry, *it, now) * weight;
    }
    return points;
}

}  // namespace orvella

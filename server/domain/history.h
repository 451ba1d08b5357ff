// A run of past days, weeks or months for one activity or area, oldest first.
#pragma once

#include <string>
#include <vector>

#include "domain/goal_targets.h"
#include "domain/statistics.h"

namespace orvella {

struct HistoryPoint {
    std::string period_label;
    DateRange range;
    double minutes = 0;
    std::optional<double> goal_minutes;
};

inline constexpr int kHistoryMinCount = 4;
inline constexpr int kHistoryMaxCount = 60;

// The default number of periods when the caller gives none.
int default_history_count(PeriodKind kind);

// `count` periods ending `offset` periods before the one containing `today`, oldest first.
std::vector<DateRange> history_periods(PeriodKind kind, const LocalDate& today,
                                       unsigned week_start_day, int count, int offset);

// "Jan 6" for days and weeks (the first day), "Jan 2025" for months.
std::string history_label(PeriodKind kind, const DateRange& range);

// Minutes per period of the entries, each weighted (an activity's share in an area); entries
// are (span, weight) pairs. `zone` bounds the periods.
std::vector<HistoryPoint> build_history(
    PeriodKind kind, const std::vector<DateRange>& periods, std::string_view zone,
    const std::vector<std::pair<EntrySpan, double>>& weighted_entries, Millis now,
    const std::optional<GoalRule>& goal);

}  // namespace orvella

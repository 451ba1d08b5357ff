/*
 * Ranks activities from a list of entries, with no database access. The recent list walks the
 * entries from newest to oldest, while the other two collect a Score per activity and let `ranked`
 * order and cut the result. Entries may arrive in any order, and an empty list gives an empty
 * result.
 */
#include "domain/suggestions.h"

#include <algorithm>
#include <map>
#include <set>

#include "domain/statistics.h"

namespace orvella {

namespace {

// Works on its own copy, so the caller's entries keep their order.
std::vector<EntrySpan> by_start(std::vector<EntrySpan> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const EntrySpan& a, const EntrySpan& b) { return a.start < b.start; });
    return entries;
}

// `value` is a number of successions or a number of minutes, depending on the caller; `last` is
// the latest start that contributed and breaks ties.
struct Score {
    double value = 0;
    Millis last = 0;
};

std::vector<std::int64_t> ranked(const std::map<std::int64_t, Score>& scores, size_t limit) {
    std::vector<std::pair<std::int64_t, Score>> list(scores.begin(), scores.end());
    // The final comparison by id leaves no two items equal, so the same history gives the same
    // order.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a.second.value != b.second.value) return a.second.value > b.second.value;
        if (a.second.last != b.second.last) return a.second.last > b.second.last;
        return a.first < b.first;
    });
    std::vector<std::int64_t> ids;
    for (const auto& [id, _] : list) {
        if (ids.size() == limit) break;
        ids.push_back(id);
    }
    return ids;
}

}  // namespace

std::vector<std::int64_t> recent_activity_ids(const std::vector<EntrySpan>& entries,
                                              const ActivityFilter& usable) {
    auto sorted = by_start(entries);
    std::vector<std::int64_t> ids;
    std::set<std::int64_t> seen;
    for (auto it = sorted.rbegin(); it != sorted.rend() && ids.size() < kRecentLimit; ++it) {
        // An id is marked as seen before the filter runs, so an unusable activity is asked about
        // once and does not use up a place in the limit.
        if (seen.insert(it->activity_id).second && usable(it->activity_id))
            ids.push_back(it->activity_id);
    }
    return ids;
}

std::vector<std::int64_t> next_activity_ids(const std::vector<EntrySpan>& entries,
                                            std::int64_t after, const ActivityFilter& usable) {
    auto sorted = by_start(entries);
    std::map<std::int64_t, Score> scores;
    // Writing i + 1 < size, not i < size - 1, avoids unsigned wrap-around on an empty list.
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        const auto& a = sorted[i];
        const auto& b = sorted[i + 1];
        // Only direct neighbours count: with 10, 99, 20 and 99 unusable, 20 is not credited as
        // following 10. A running entry has no end to measure a gap from.
        if (a.activity_id != after || !a.end || b.activity_id == after) continue;
        if (b.start - *a.end > kFollowGapMs || !usable(b.activity_id)) continue;
        auto& s = scores[b.activity_id];
        s.value += 1;
        s.last = std::max(s.last, b.start);
    }
    return ranked(scores, kSuggestionLimit);
}

std::vector<std::int64_t> around_now_activity_ids(const std::vector<EntrySpan>& entries,
                                                  std::string_view zone, Millis now,
                                                  const ActivityFilter& usable) {
    LocalDate today = local_date_of(zone, now);
    // Time elapsed since local midnight, added below to the start of each earlier day.
    Millis time_of_day = now - local_day_start(zone, today);
    std::map<std::int64_t, Score> scores;
    // Starts at 1, so today's own entries do not influence the list.
    for (int back = 1; back <= kAroundNowDays; ++back) {
        Millis centre = local_day_start(zone, add_days(today, -back)) + time_of_day;
        // At 07:30 this spans 06:30 to 08:30, so one entry can add at most 120 minutes per day.
        Interval window{centre - kAroundNowHalfWindowMs, centre + kAroundNowHalfWindowMs};
        for (const auto& e : entries) {
            double m = clipped_minutes(e, window, now);
            if (m <= 0 || !usable(e.activity_id)) continue;
            auto& s = scores[e.activity_id];
            s.value += m;
            s.last = std::max(s.last, e.start);
        }
    }
    return ranked(scores, kSuggestionLimit);
}

}  // namespace orvella

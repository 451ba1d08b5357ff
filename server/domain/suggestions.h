// Activity suggestions from a user's own history: recent, likely next, usual at this hour.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "domain/day_editing.h"

namespace orvella {

using ActivityFilter = std::function<bool(std::int64_t)>;

inline constexpr size_t kRecentLimit = 20;
inline constexpr size_t kSuggestionLimit = 10;
// A switch counts as "followed by" when the next entry starts within this long after the end.
inline constexpr Millis kFollowGapMs = 30 * 60 * 1000;
// Around-now looks this far to both sides of the present time of day, over this many days.
inline constexpr Millis kAroundNowHalfWindowMs = 60 * 60 * 1000;
inline constexpr int kAroundNowDays = 28;

// Distinct activity ids, most recently started first.
std::vector<std::int64_t> recent_activity_ids(const std::vector<EntrySpan>& entries,
                                              const ActivityFilter& usable);

// Activities that most often followed `after` (ties: the most recent succession first).
std::vector<std::int64_t> next_activity_ids(const std::vector<EntrySpan>& entries,
                                            std::int64_t after, const ActivityFilter& usable);

// Activities tracked longest near the present time of day on the previous days (in `zone`).
std::vector<std::int64_t> around_now_activity_ids(const std::vector<EntrySpan>& entries,
                                                  std::string_view zone, Millis now,
                                                  const ActivityFilter& usable);

}  // namespace orvella

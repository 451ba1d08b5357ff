// The suggestion lists read from the user's stored entries (the rules are in suggestions.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "util/time.h"

namespace orvella {

class Db;

std::vector<std::int64_t> recent_activities(Db& db, std::int64_t user_id);
std::vector<std::int64_t> next_activities(Db& db, std::int64_t user_id, std::int64_t after,
                                          Millis now);
std::vector<std::int64_t> around_now_activities(Db& db, std::int64_t user_id, std::string_view zone,
                                                Millis now);

}  // namespace orvella

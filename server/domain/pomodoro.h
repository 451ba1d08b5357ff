// The account's pomodoro record, relayed between devices and kept across restarts. The record is
// the clients' own document: the service reads nothing in it but `active`, and stores and relays
// it as the JSON it came as, so JSON is its stored form here rather than a wire rendering.
#pragma once

#include <boost/json/object.hpp>
#include <cstdint>

#include "util/time.h"

namespace orvella {

class Db;

// The stored record, or {"active": false} when there is none.
boost::json::object load_pomodoro_state(Db& db, std::int64_t user_id);
// Validates and stores a record; answers what was stored (an inactive record is stored as
// exactly {"active": false}). Raises ServiceError for a record that is not an object with a
// boolean `active`, or that is too large.
boost::json::object save_pomodoro_state(Db& db, std::int64_t user_id,
                                        const boost::json::value& state, Millis now);

}  // namespace orvella

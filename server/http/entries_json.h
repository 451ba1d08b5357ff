// The TimeEntry record the clients read, written from the stored entry.
#pragma once

#include <boost/json/object.hpp>
#include <string>
#include <string_view>

#include "domain/entries.h"
#include "util/time.h"

namespace orvella {

// `today_start_time` for a running entry is the later of its start and the zone's local midnight
// at `now`; `duration` is in seconds.
boost::json::object entry_json(const EntryRow& entry, std::string_view time_zone, Millis now);
// The record as a list of one local day shows it: `today_start_time` is the day's start for an
// entry (finished or running) that began before it, null for one that began inside it.
boost::json::object entry_json_for_day(const EntryRow& entry, std::string_view time_zone,
                                       Millis now, Millis day_start);

// The same record as `entry_json_for_day`, appended to `out` as JSON text without building a value
// tree first: a busy day's list has hundreds of them.
void append_entry_json_for_day(std::string& out, const EntryRow& entry, Millis day_start);

}  // namespace orvella

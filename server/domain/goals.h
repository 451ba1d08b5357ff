// Validation of an activity's time goal; answers the record as it is stored.
#pragma once

#include <boost/json/value.hpp>
#include <optional>

namespace orvella {

// null -> nullopt. Raises a field error on "goal" with the form's messages otherwise. Weekly and
// monthly goals get `targetMinutes` = the schedule's sum.
std::optional<boost::json::object> validate_goal(const boost::json::value& goal);

}  // namespace orvella

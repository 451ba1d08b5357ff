// The TokenPair record the clients read, written from the session's tokens.
#pragma once

#include <boost/json/object.hpp>

#include "domain/sessions.h"

namespace orvella {

// {"access": …, "refresh": …}
boost::json::object token_pair_json(const TokenPair& pair);

}  // namespace orvella

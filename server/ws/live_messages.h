// The live channel's message rules, independent of the socket: one incoming text frame in, the
// frames to answer the sender out (broadcasts go through the hub).
#pragma once

#include <boost/json/object.hpp>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "domain/sessions.h"

namespace orvella {

std::vector<boost::json::object> handle_live_message(App& app, const AuthUser& user,
                                                     std::string_view text);

}  // namespace orvella

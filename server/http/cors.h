// Which pages of other origins may call the service and open its live channel.
#pragma once

#include <string>

#include "http/http_types.h"
#include "util/config.h"

namespace orvella {

bool origin_allowed(const Config& config, const std::string& origin);
// The answer to a CORS preflight: the allowed methods and headers when the origin is admitted.
HttpResponse preflight(const Config& config, const std::string& origin);
// Besides the CORS list, a page of the same host as the request (the web host behind a proxy
// that keeps Host) may open the socket: a foreign page's browser sends our Host but its own
// Origin.
bool socket_origin_allowed(const Config& config, const std::string& origin,
                           const std::string& host);

}  // namespace orvella

// One helper per answer shape, so every handler answers the way the client's message extraction
// and forms read it: {"detail": "…"} or {"field": ["…"]}.
#pragma once

#include <boost/json/value.hpp>
#include <string>

#include "http/http_types.h"
#include "util/error.h"

namespace orvella {

HttpResponse json_response(int status, const boost::json::value& body);
HttpResponse ok(const boost::json::value& body);
HttpResponse created(const boost::json::value& body);
HttpResponse no_content();
HttpResponse bad_request(const boost::json::object& fields);  // 400 {"field": ["…"]}
HttpResponse bad_request(const std::string& detail);          // 400 {"detail": "…"}
HttpResponse unauthorized(
    const std::string& detail = "Authentication credentials were not provided.");
HttpResponse forbidden(
    const std::string& detail = "You do not have permission to perform this action.");
HttpResponse not_found(const std::string& detail = "Not found.");
HttpResponse method_not_allowed();
HttpResponse payload_too_large();
HttpResponse server_error();
// 503 with Retry-After: too much is being taken in at once.
HttpResponse service_busy();
// The answer for an error raised by the rules.
HttpResponse error_response(const ServiceError& error);

}  // namespace orvella

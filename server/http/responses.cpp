/*
 * Builds the responses that handlers and the router return. Those with a body go through
 * json_response, which serializes a JSON value and leaves the content type at its default; plain
 * error texts are first wrapped by detail. error_response takes its status from the kind of a
 * ServiceError and its body from the error itself.
 */
#include "http/responses.h"

#include <boost/json.hpp>

namespace orvella {

const char* method_name(Method m) {
    switch (m) {
        case Method::Get:
            return "GET";
        case Method::Head:
            return "HEAD";
        case Method::Post:
            return "POST";
        case Method::Put:
            return "PUT";
        case Method::Patch:
            return "PATCH";
        case Method::Delete:
            return "DELETE";
        case Method::Options:
            return "OPTIONS";
        // Method::Other ends up here, so the caller gets a printable name for it too.
        default:
            return "OTHER";
    }
}

static HttpResponse detail(int status, const std::string& text) {
    boost::json::object o;
    o["detail"] = text;
    return json_response(status, o);
}

HttpResponse json_response(int status, const boost::json::value& body) {
    HttpResponse r;
    r.status = status;
    r.body = boost::json::serialize(body);
    return r;
}

HttpResponse ok(const boost::json::value& body) { return json_response(200, body); }
HttpResponse created(const boost::json::value& body) { return json_response(201, body); }

// The body stays empty, yet content_type keeps its JSON default.
HttpResponse no_content() {
    HttpResponse r;
    r.status = 204;
    return r;
}

HttpResponse bad_request(const boost::json::object& fields) { return json_response(400, fields); }
HttpResponse bad_request(const std::string& text) { return detail(400, text); }
HttpResponse unauthorized(const std::string& text) { return detail(401, text); }
HttpResponse forbidden(const std::string& text) { return detail(403, text); }
HttpResponse service_busy() {
    auto r = detail(503, "The service is busy. Try again shortly.");
    // A plain number in Retry-After counts seconds.
    r.headers.emplace_back("Retry-After", "5");
    return r;
}
HttpResponse not_found(const std::string& text) { return detail(404, text); }
HttpResponse method_not_allowed() { return detail(405, "Method not allowed."); }
HttpResponse payload_too_large() { return detail(413, "Request body is too large."); }
HttpResponse server_error() { return detail(500, "Internal error; the change was not saved."); }

HttpResponse error_response(const ServiceError& error) {
    // Stays 400 if the error has a kind that the switch does not list.
    int status = 400;
    switch (error.kind()) {
        case ErrorKind::Invalid:
            status = 400;
            break;
        case ErrorKind::Unauthorized:
            status = 401;
            break;
        case ErrorKind::Forbidden:
            status = 403;
            break;
        case ErrorKind::NotFound:
            status = 404;
            break;
        case ErrorKind::Conflict:
            status = 409;
            break;
        case ErrorKind::TooLarge:
            status = 413;
            break;
        case ErrorKind::TooManyRequests:
            status = 429;
            break;
    }
    auto r = json_response(status, error.body());
    // Zero or less means there is no wait to announce, and the header is left out; a value of 30
    // sends "Retry-After: 30".
    if (error.retry_after() > 0)
        r.headers.emplace_back("Retry-After", std::to_string(error.retry_after()));
    return r;
}

}  // namespace orvella

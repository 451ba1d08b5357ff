/*
 * Builds the ServiceError values that carry a JSON body for the client. The free functions return
 * the error, so the caller has to throw it; raise_if_any throws by itself.
 */
#include "util/error.h"

#include <boost/json/array.hpp>

namespace orvella {

ServiceError detail_error(ErrorKind kind, const std::string& message) {
    boost::json::object body;
    body["detail"] = message;
    return ServiceError(kind, std::move(body), message);
}

ServiceError field_error(const std::string& field, const std::string& message) {
    boost::json::object body;
    body[field] = boost::json::array{boost::json::string(message)};
    return ServiceError(ErrorKind::Invalid, std::move(body), field + ": " + message);
}

ServiceError invalid(const std::string& message) {
    return detail_error(ErrorKind::Invalid, message);
}

ServiceError not_found_error(const std::string& message) {
    return detail_error(ErrorKind::NotFound, message);
}

// A second message for a field joins its array, as in {"name": ["a", "b"]}.
void FieldErrors::add(const std::string& field, const std::string& message) {
    auto it = m_body.find(field);
    if (it == m_body.end())
        m_body[field] = boost::json::array{boost::json::string(message)};
    else
        it->value().as_array().emplace_back(message);
}

// Does nothing when no message was added. The exception text names one field, while the body
// carries them all.
void FieldErrors::raise_if_any() const {
    if (m_body.empty()) return;
    std::string what = m_body.begin()->key();
    throw ServiceError(ErrorKind::Invalid, m_body, "invalid " + what);
}

}  // namespace orvella

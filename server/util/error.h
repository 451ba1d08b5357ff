// Errors raised by the rules, with a kind the transport maps to a status and a body the client
// reads.
#pragma once

#include <boost/json/object.hpp>
#include <stdexcept>
#include <string>

namespace orvella {

enum class ErrorKind {
    Invalid,
    Unauthorized,
    Forbidden,
    NotFound,
    Conflict,
    TooLarge,
    TooManyRequests
};

class ServiceError : public std::runtime_error {
public:
    ServiceError(ErrorKind kind, boost::json::object body, std::string what)
        : std::runtime_error(std::move(what)), m_kind(kind), m_body(std::move(body)) {}
    ErrorKind kind() const { return m_kind; }
    const boost::json::object& body() const { return m_body; }
    // Whole seconds the client should wait before trying again (Retry-After); 0 for none.
    int retry_after() const { return m_retry_after; }
    void set_retry_after(int seconds) { m_retry_after = seconds; }

private:
    ErrorKind m_kind;
    boost::json::object m_body;
    int m_retry_after = 0;
};

// {"detail": message} with the given kind.
ServiceError detail_error(ErrorKind kind, const std::string& message);
// 400 {"field": ["message"]}.
ServiceError field_error(const std::string& field, const std::string& message);
// 400 {"detail": message}.
ServiceError invalid(const std::string& message);
ServiceError not_found_error(const std::string& message = "Not found.");

// Collects field messages and raises them together.
class FieldErrors {
public:
    void add(const std::string& field, const std::string& message);
    bool empty() const { return m_body.empty(); }
    bool has(const std::string& field) const { return m_body.contains(field); }
    void raise_if_any() const;

private:
    boost::json::object m_body;
};

}  // namespace orvella

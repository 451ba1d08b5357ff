// A command's outcome: a value, or the error text the page receives as a rejection.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace orvella {

struct Error {
    std::string message;
};

template <class T>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_value(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<T>(m_value); }
    T& value() { return std::get<T>(m_value); }
    const std::string& error() const { return std::get<Error>(m_value).message; }

private:
    std::variant<T, Error> m_value;
};

struct Unit {};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

}  // namespace orvella

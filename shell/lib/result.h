// A command's outcome: a value, or an error with a kind the page can test and the text it shows.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace orvella {

// What went wrong, for a caller that acts on it; the message says it to a person.
enum class ErrorKind {
    Failed,          // anything without a kind of its own
    InvalidArgs,     // the call's arguments are missing, of the wrong type or out of range
    UnknownCommand,  // no command or window operation of that name
    Refused,         // not allowed: a call from outside the shell's page, an address not opened
    Conflict,        // something stands in the way: a window of that label is open
    NotRunning,      // nothing to act on: no listener to wait on, no command waiting for an answer
    System,          // the operating system refused (socket, opener program)
    Denied,          // the identity provider answered with an error
    TimedOut,        // the wait ended before an answer came
};

// The kind's name on the bridge, in the page's snake_case.
constexpr std::string_view error_kind_name(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Failed:
            return "failed";
        case ErrorKind::InvalidArgs:
            return "invalid_args";
        case ErrorKind::UnknownCommand:
            return "unknown_command";
        case ErrorKind::Refused:
            return "refused";
        case ErrorKind::Conflict:
            return "conflict";
        case ErrorKind::NotRunning:
            return "not_running";
        case ErrorKind::System:
            return "system";
        case ErrorKind::Denied:
            return "denied";
        case ErrorKind::TimedOut:
            return "timed_out";
    }
    return "failed";
}

struct Error {
    ErrorKind kind = ErrorKind::Failed;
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
    ErrorKind error_kind() const { return std::get<Error>(m_value).kind; }
    // The whole error, to hand on with its kind.
    const Error& failure() const { return std::get<Error>(m_value); }

private:
    std::variant<T, Error> m_value;
};

struct Unit {};

inline Error make_error(std::string message) {
    return Error{ErrorKind::Failed, std::move(message)};
}
inline Error make_error(ErrorKind kind, std::string message) {
    return Error{kind, std::move(message)};
}

}  // namespace orvella

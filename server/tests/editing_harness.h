// The editing and statistics tests' shorthand over the black-box harness (tests/server_process.h):
// answers as parsed JSON, quick accounts and activities.
#pragma once

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/server_process.h"

namespace orvella::editing_test {

namespace json = boost::json;
using test::LiveClient;

// The real service on a free loopback port with a fresh data folder.
class Service {
public:
    int port() const { return m_process.port(); }

private:
    test::TempDir m_dir;
    // Must stay below `m_dir`: members are initialised in order of declaration, so the folder
    // exists when its path is passed here, and the process is destroyed before the folder.
    test::ServerProcess m_process{m_dir.path()};
};

// Holds the body already parsed, unlike the harness's own reply, so tests can index straight into
// it.
struct Reply {
    int status = 0;
    json::value body;  // null when the answer has no JSON body
};

// An absent body sends an empty string, while a body holding JSON null sends the text "null",
// because the test is for presence and not for content.
inline Reply request(int port, const std::string& method, const std::string& target,
                     const std::optional<json::value>& body = {}, const std::string& token = {}) {
    // Beast matches the method name exactly, in capitals; an unknown name gives `verb::unknown`.
    auto verb = test::http::string_to_verb(method);
    auto raw = test::http_request(port, verb, target, body ? json::serialize(*body) : "",
                                  test::ServerProcess::auth(token));
    return Reply{raw.status, raw.json()};
}

// A fresh account in the given zone; answers its access token.
inline std::string sign_up(int port, const std::string& email, const std::string& zone = "UTC") {
    auto reply = request(port, "POST", "/api/auth/signup/",
                         json::object{{"email", email},
                                      {"password", "correct horse battery"},
                                      {"password_confirm", "correct horse battery"},
                                      {"turnstile_token", "test"},
                                      {"timezone", zone},
                                      {"registration_source", "linux"}});
    // Throws instead of using an ASSERT macro, which cannot be used in a function that returns a
    // value. GoogleTest reports the exception as a failure of the calling test, with the server's
    // answer in it.
    if (reply.status != 201 && reply.status != 200)
        throw std::runtime_error("sign-up failed: " + json::serialize(reply.body));
    return std::string(reply.body.at("tokens").at("access").as_string());
}

// Every field is sent each time: without a goal the request carries null, and without assignments
// an empty array. The returned id is what later requests refer to.
inline std::int64_t make_activity(int port, const std::string& token, const std::string& name,
                                  json::value goal = nullptr, json::array assignments = {}) {
    auto reply = request(port, "POST", "/api/activities/",
                         json::object{{"name", name},
                                      {"icon", nullptr},
                                      {"icon_color", nullptr},
                                      {"parent_id", nullptr},
                                      {"trackable", true},
                                      {"assignments", assignments},
                                      {"goal", goal}},
                         token);
    if (reply.status != 201 && reply.status != 200)
        throw std::runtime_error("activity failed: " + json::serialize(reply.body));
    return reply.body.at("id").to_number<std::int64_t>();
}

// Converts integers as well, so 3 and 3.0 both give 3.0 and a test need not care how the server
// wrote the number. A value that is not a number throws.
inline double number(const json::value& v) { return v.to_number<double>(); }

}  // namespace orvella::editing_test

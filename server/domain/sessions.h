// Signed-in devices: access and refresh tokens, their rotation and revocation.
#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "util/time.h"

namespace orvella {

class Db;

// The user a request or socket acts for.
struct AuthUser {
    std::int64_t id = 0;
    std::string email;
    std::string timezone;  // IANA name from the profile
    std::int64_t session_id = 0;
};

struct TokenSettings {
    std::string secret;
    int access_minutes = 60;
    int refresh_days = 30;
};

struct TokenPair {
    std::string access;
    std::string refresh;
    boost::json::object to_json() const;
};

// Opens a new session for the user and answers its first token pair.
TokenPair open_session(Db& db, const TokenSettings& settings, std::int64_t user_id, Millis now);
// Validates a refresh token and rotates it; nullopt when it is invalid, expired, revoked or reused
// (a reused token revokes its session).
std::optional<TokenPair> refresh_session(Db& db, const TokenSettings& settings,
                                         const std::string& refresh_token, Millis now);
// The user of a valid, unrevoked access token.
std::optional<AuthUser> authenticate_access(Db& db, const TokenSettings& settings,
                                            const std::string& access_token, Millis now);
// True while the session has not been revoked (or erased with its account).
bool session_active(Db& db, std::int64_t session_id);
void revoke_session(Db& db, std::int64_t session_id);
void revoke_all_sessions(Db& db, std::int64_t user_id);

}  // namespace orvella

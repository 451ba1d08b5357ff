// Signed-in devices: access and refresh tokens, their rotation and revocation. The rules here are
// plain functions over the store functions of sessions_store.h; the TokenPair the clients read
// is written by http/sessions_json.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "domain/sessions_store.h"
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
};

// Opens a new session for the user and answers its first token pair.
TokenPair open_session(Db& db, const TokenSettings& settings, std::int64_t user_id, Millis now);
// Validates a refresh token and rotates it; nullopt when it is invalid, expired, revoked or reused
// (a reused token revokes its session).
std::optional<TokenPair> refresh_session(Db& db, const TokenSettings& settings,
                                         const std::string& refresh_token, Millis now);

// The sign-ins of several access tokens as one read found them: for each token read, its user,
// or nullopt when the token was refused (forged, of another kind, expired, its session revoked
// or unknown). Made by read_sign_ins.
class SignIns {
public:
    // The answer for the token, or nullptr when the token was not among those read.
    const std::optional<AuthUser>* find(std::string_view token) const;
    std::size_t size() const { return m_answers.size(); }

private:
    friend std::optional<SignIns> read_sign_ins(Db&, const TokenSettings&,
                                                const std::vector<std::string>&, Millis);
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, std::optional<AuthUser>, Hash, std::equal_to<>> m_answers;
};
// On PostgreSQL, reads the sign-ins of all the tokens in one statement: a batch of requests then
// pays one round trip for them instead of one each. Nullopt on SQLite, where each request reads
// its own at no such cost.
std::optional<SignIns> read_sign_ins(Db& db, const TokenSettings& settings,
                                     const std::vector<std::string>& access_tokens, Millis now);

// The user of a valid, unrevoked access token. With `read_ahead`, a token it holds is answered
// from it (its expiry still checked against `now`); any other is read from the store.
std::optional<AuthUser> authenticate_access(Db& db, const TokenSettings& settings,
                                            const std::string& access_token, Millis now,
                                            const SignIns* read_ahead = nullptr);

}  // namespace orvella

// Sessions as stored: one row per signed-in device, with the hash of its current refresh token and
// of the one it replaced. Their SQL lives in sessions_store.cpp alone; the token rules over them
// (issue, rotation, revocation, expiry) are in sessions.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/time.h"

namespace orvella {

class Db;

struct SessionRow {
    std::string refresh_hash;
    Millis expires_at = 0;
    bool revoked = false;
    std::string previous_hash;  // empty until the first rotation
    Millis rotated_at = 0;
};

// A session that still stands, with the profile fields a request reads of its user.
struct SignInRow {
    std::int64_t session_id = 0;
    std::int64_t user_id = 0;
    std::string email;
    std::string timezone;
};

// Stores a new session whose refresh token is `refresh_hash` until `expires_at`; its id.
std::int64_t insert_session(Db& db, std::int64_t user_id, const std::string& refresh_hash,
                            Millis expires_at, Millis now);
// The session with that id, if it belongs to the user.
std::optional<SessionRow> find_session(Db& db, std::int64_t session_id, std::int64_t user_id);
// Replaces the session's refresh token `from` by `to` (keeping `from` as the previous one); false
// when the stored token is no longer `from`.
bool replace_refresh_hash(Db& db, std::int64_t session_id, const std::string& from,
                          const std::string& to, Millis expires_at, Millis now);
void touch_session(Db& db, std::int64_t session_id, Millis now);

// The user's session with that id while it is not revoked.
std::optional<SignInRow> find_sign_in(Db& db, std::int64_t session_id, std::int64_t user_id);
// Those of the sessions (ids given once each) that are not revoked, in no order. One statement on
// PostgreSQL.
std::vector<SignInRow> find_sign_ins(Db& db, const std::vector<std::int64_t>& session_ids);

// True while the session has not been revoked (or erased with its account).
bool session_active(Db& db, std::int64_t session_id);
void revoke_session(Db& db, std::int64_t session_id);
void revoke_all_sessions(Db& db, std::int64_t user_id);

}  // namespace orvella

// The store functions of sessions (domain/sessions_store.h): every statement that reads or writes
// the sessions aggregate.
#include "domain/sessions_store.h"

#include <string>

#include "store/db.h"

namespace orvella {

namespace {

// A standing session with its user's profile fields: by session and user, by session, by several.
constexpr const char* kSignIn =
    "SELECT s.id, s.user_id, u.email, u.timezone FROM sessions s JOIN users u ON u.id = s.user_id "
    "WHERE s.id=? AND s.user_id=? AND s.revoked=0";
constexpr const char* kSignInById =
    "SELECT s.id, s.user_id, u.email, u.timezone FROM sessions s JOIN users u ON u.id = s.user_id "
    "WHERE s.id=? AND s.revoked=0";
// Joined with the ids rather than `s.id = ANY(…)`, which PostgreSQL plans again for every array
// it is given, while this plan is made once and kept.
constexpr const char* kSignInsByIds =
    "SELECT s.id, s.user_id, u.email, u.timezone FROM unnest(CAST(? AS BIGINT[])) AS ids(id) "
    "JOIN sessions s ON s.id = ids.id JOIN users u ON u.id = s.user_id WHERE s.revoked=0";

SignInRow read_sign_in(const Row& r) {
    return SignInRow{r.int64(0), r.int64(1), r.text(2), r.text(3)};
}

}  // namespace

std::int64_t insert_session(Db& db, std::int64_t user_id, const std::string& refresh_hash,
                            Millis expires_at, Millis now) {
    return db.insert(
        "INSERT INTO sessions(user_id, refresh_hash, expires_at, revoked, created_at, "
        "last_used_at) "
        "VALUES (?, ?, ?, 0, ?, ?)",
        user_id, refresh_hash, expires_at, now, now);
}

std::optional<SessionRow> find_session(Db& db, std::int64_t session_id, std::int64_t user_id) {
    return db.query_one(
        "SELECT refresh_hash, expires_at, revoked, previous_hash, rotated_at FROM "
        "sessions WHERE id=? AND user_id=?",
        [](const Row& r) {
            return SessionRow{r.text(0), r.int64(1), r.int64(2) != 0, r.opt_text(3).value_or(""),
                              r.opt_int64(4).value_or(0)};
        },
        session_id, user_id);
}

bool replace_refresh_hash(Db& db, std::int64_t session_id, const std::string& from,
                          const std::string& to, Millis expires_at, Millis now) {
    db.exec(
        "UPDATE sessions SET previous_hash=refresh_hash, rotated_at=?, refresh_hash=?, "
        "expires_at=?, last_used_at=? WHERE id=? AND refresh_hash=?",
        now, to, expires_at, now, session_id, from);
    return db.changes() != 0;
}

void touch_session(Db& db, std::int64_t session_id, Millis now) {
    db.exec("UPDATE sessions SET last_used_at=? WHERE id=?", now, session_id);
}

std::optional<SignInRow> find_sign_in(Db& db, std::int64_t session_id, std::int64_t user_id) {
    return db.query_one(kSignIn, read_sign_in, session_id, user_id);
}

std::vector<SignInRow> find_sign_ins(Db& db, const std::vector<std::int64_t>& session_ids) {
    std::vector<SignInRow> out;
    if (session_ids.empty()) return out;
    if (db.engine() == Engine::Sqlite) {
        // No round trips there: one lookup per session.
        for (auto id : session_ids) {
            auto row = db.query_one(kSignInById, read_sign_in, id);
            if (row) out.push_back(std::move(*row));
        }
        return out;
    }
    // The ids travel as one bound array literal of integers.
    std::string ids = "{";
    for (std::size_t i = 0; i < session_ids.size(); ++i)
        (ids += i ? "," : "") += std::to_string(session_ids[i]);
    ids += "}";
    return db.query_all(kSignInsByIds, read_sign_in, ids);
}

bool session_active(Db& db, std::int64_t session_id) {
    return db.exists("SELECT 1 FROM sessions WHERE id=? AND revoked=0", session_id);
}

void revoke_session(Db& db, std::int64_t session_id) {
    db.exec("UPDATE sessions SET revoked=1 WHERE id=?", session_id);
}

void revoke_all_sessions(Db& db, std::int64_t user_id) {
    db.exec("UPDATE sessions SET revoked=1 WHERE user_id=?", user_id);
}

}  // namespace orvella

#include "domain/sessions.h"

#include <boost/json.hpp>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "store/db.h"
#include "util/crypto.h"

namespace orvella {

namespace {

constexpr Millis kRotationGrace = 60 * 1000;

std::string make_token(const TokenSettings& s, const char* type, std::int64_t user_id,
                       std::int64_t session_id, const std::string& jti, Millis now,
                       long long ttl_s) {
    boost::json::object c;
    c["token_type"] = type;
    c["user_id"] = user_id;
    c["sid"] = session_id;
    c["jti"] = jti;
    c["iat"] = now / 1000;
    c["exp"] = now / 1000 + ttl_s;
    return jwt_sign(c, s.secret);
}

std::optional<std::int64_t> int_claim(const boost::json::object& c, const char* key) {
    auto* v = c.if_contains(key);
    if (!v || !v->is_int64()) return std::nullopt;
    return v->as_int64();
}

// The successor of a refresh token is derived from it, so a second window refreshing the same
// token within the grace moment gets the very same successor rather than a rival one that would
// later count as a stolen copy.
std::string successor_jti(const TokenSettings& s, const std::string& presented_hash) {
    return hmac_sha256_hex(s.secret, "refresh-successor:" + presented_hash).substr(0, 32);
}

TokenPair make_pair(const TokenSettings& s, std::int64_t user_id, std::int64_t session_id,
                    Millis now, const std::string& jti) {
    TokenPair p;
    p.access = make_token(s, "access", user_id, session_id, random_token(12), now,
                          60LL * s.access_minutes);
    p.refresh = make_token(s, "refresh", user_id, session_id, jti, now, 86400LL * s.refresh_days);
    return p;
}

// Moves the session on to `jti`, but only from the refresh token stored as `from`: a request
// that read the same token a moment earlier through another service on the same database may
// have rotated it already, and rotating again would push the presented token out of its grace
// window. Nullopt when that happened.
std::optional<TokenPair> issue(Db& db, const TokenSettings& s, std::int64_t user_id,
                               std::int64_t session_id, Millis now, const std::string& jti,
                               const std::string& from) {
    db.exec(
        "UPDATE sessions SET previous_hash=refresh_hash, rotated_at=?, refresh_hash=?, "
        "expires_at=?, last_used_at=? WHERE id=? AND refresh_hash=?",
        now, sha256_hex(jti), now + 86400LL * s.refresh_days * 1000, now, session_id, from);
    if (db.changes() == 0) return std::nullopt;
    return make_pair(s, user_id, session_id, now, jti);
}

}  // namespace

boost::json::object TokenPair::to_json() const {
    return boost::json::object{{"access", access}, {"refresh", refresh}};
}

TokenPair open_session(Db& db, const TokenSettings& s, std::int64_t user_id, Millis now) {
    std::string pending = "pending:" + random_token(16);
    auto id = db.insert(
        "INSERT INTO sessions(user_id, refresh_hash, expires_at, revoked, created_at, "
        "last_used_at) "
        "VALUES (?, ?, ?, 0, ?, ?)",
        user_id, pending, now, now, now);
    return *issue(db, s, user_id, id, now, random_token(18), pending);
}

namespace {

std::optional<TokenPair> rotate(Db& db, const TokenSettings& s, const std::string& token,
                                Millis now) {
    auto claims = jwt_verify(token, s.secret, now / 1000);
    if (!claims) return std::nullopt;
    auto* type = claims->if_contains("token_type");
    auto* jti = claims->if_contains("jti");
    auto sid = int_claim(*claims, "sid");
    auto uid = int_claim(*claims, "user_id");
    if (!type || !type->is_string() || type->as_string() != "refresh" || !jti ||
        !jti->is_string() || !sid || !uid)
        return std::nullopt;
    std::string presented = sha256_hex(std::string(jti->as_string()));
    std::string successor = successor_jti(s, presented);
    std::string stored, previous;
    Millis rotated_at = 0;
    // Read again once when another request rotated the token between the read and the write.
    for (int read = 0; read < 2; ++read) {
        auto q = db.statement(
                       "SELECT refresh_hash, expires_at, revoked, previous_hash, rotated_at FROM "
                       "sessions WHERE id=? AND user_id=?")
                     .with(*sid, *uid);
        if (!q.step()) return std::nullopt;
        stored = q.text(0);
        Millis expires = q.int64(1);
        bool revoked = q.int64(2) != 0;
        previous = q.opt_text(3).value_or("");
        rotated_at = q.opt_int64(4).value_or(0);
        if (revoked || expires <= now) return std::nullopt;
        if (!equal_constant_time(stored, presented)) break;
        if (auto pair = issue(db, s, *uid, *sid, now, successor, stored)) return pair;
    }
    // Still moving under us: refuse this once rather than take it for a stolen copy.
    if (equal_constant_time(stored, presented)) return std::nullopt;
    bool in_grace = equal_constant_time(previous, presented) && now - rotated_at < kRotationGrace &&
                    equal_constant_time(stored, sha256_hex(successor));
    if (!in_grace) {
        // An older refresh token of this session came back: treat the session as stolen.
        revoke_session(db, *sid);
        return std::nullopt;
    }
    // The replaced token again, moments later: the same successor, issued as it was then.
    db.exec("UPDATE sessions SET last_used_at=? WHERE id=?", now, *sid);
    TokenPair p;
    p.access = make_token(s, "access", *uid, *sid, random_token(12), now, 60LL * s.access_minutes);
    p.refresh =
        make_token(s, "refresh", *uid, *sid, successor, rotated_at, 86400LL * s.refresh_days);
    return p;
}

}  // namespace

namespace {

// Access tokens whose signature was already checked, so that a device's repeated requests skip the
// signature and the parse of the token. Whether the session still stands is read from the store on
// every request all the same, so a revoked token fails at once.
class VerifiedTokens {
public:
    struct Claims {
        std::int64_t user_id, session_id;
        long long expires;  // seconds
    };
    std::optional<Claims> find(std::string_view secret, std::string_view token, long long now_s) {
        std::lock_guard lock(m_mutex);
        if (secret != m_secret) return std::nullopt;
        auto it = m_claims.find(token);
        if (it == m_claims.end() || it->second.expires <= now_s) return std::nullopt;
        return it->second;
    }
    void add(std::string_view secret, std::string_view token, Claims claims) {
        std::lock_guard lock(m_mutex);
        if (secret != m_secret || m_claims.size() >= kLimit) {
            m_claims.clear();
            m_secret = secret;
        }
        m_claims.emplace(std::string(token), claims);
    }

private:
    static constexpr std::size_t kLimit = 4096;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::mutex m_mutex;
    std::string m_secret;
    std::unordered_map<std::string, Claims, Hash, std::equal_to<>> m_claims;
};

VerifiedTokens g_verified;

std::optional<VerifiedTokens::Claims> access_claims(const TokenSettings& s,
                                                    const std::string& token, Millis now) {
    if (auto known = g_verified.find(s.secret, token, now / 1000)) return known;
    auto claims = jwt_verify(token, s.secret, now / 1000);
    if (!claims) return std::nullopt;
    auto* type = claims->if_contains("token_type");
    auto sid = int_claim(*claims, "sid");
    auto uid = int_claim(*claims, "user_id");
    auto exp = int_claim(*claims, "exp");
    if (!type || !type->is_string() || type->as_string() != "access" || !sid || !uid || !exp)
        return std::nullopt;
    VerifiedTokens::Claims out{*uid, *sid, *exp};
    g_verified.add(s.secret, token, out);
    return out;
}

}  // namespace

std::optional<AuthUser> authenticate_access(Db& db, const TokenSettings& s,
                                            const std::string& token, Millis now) {
    auto claims = access_claims(s, token, now);
    if (!claims) return std::nullopt;
    return db.query_one(
        "SELECT u.email, u.timezone FROM sessions s JOIN users u ON u.id = s.user_id "
        "WHERE s.id=? AND s.user_id=? AND s.revoked=0",
        [&](const Row& r) {
            return AuthUser{claims->user_id, r.text(0), r.text(1), claims->session_id};
        },
        claims->session_id, claims->user_id);
}

std::optional<TokenPair> refresh_session(Db& db, const TokenSettings& s, const std::string& token,
                                         Millis now) {
    Transaction tx(db);
    auto pair = rotate(db, s, token, now);
    tx.commit();  // also keeps the revocation of a reused token
    return pair;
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

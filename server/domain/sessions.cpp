// The token rules of sessions: issue, rotation with its grace moment, revocation of a reused
// token, and the checks of an access token; their statements are in sessions_store.cpp.
#include "domain/sessions.h"

#include <algorithm>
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
    if (!replace_refresh_hash(db, session_id, from, sha256_hex(jti),
                              now + 86400LL * s.refresh_days * 1000, now))
        return std::nullopt;
    return make_pair(s, user_id, session_id, now, jti);
}

}  // namespace

TokenPair open_session(Db& db, const TokenSettings& s, std::int64_t user_id, Millis now) {
    std::string pending = "pending:" + random_token(16);
    auto id = insert_session(db, user_id, pending, now, now);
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
        auto row = find_session(db, *sid, *uid);
        if (!row) return std::nullopt;
        stored = row->refresh_hash;
        previous = row->previous_hash;
        rotated_at = row->rotated_at;
        if (row->revoked || row->expires_at <= now) return std::nullopt;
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
    touch_session(db, *sid, now);
    TokenPair p;
    p.access = make_token(s, "access", *uid, *sid, random_token(12), now, 60LL * s.access_minutes);
    p.refresh =
        make_token(s, "refresh", *uid, *sid, successor, rotated_at, 86400LL * s.refresh_days);
    return p;
}

}  // namespace

namespace {

// Access tokens whose signature was already checked, so that a device's repeated requests skip the
// signature and the parse of the token. Whether the session still stands is read from the store for
// every request all the same (alone, or with the others of its write batch), so a revoked token
// fails at once.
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

const std::optional<AuthUser>* SignIns::find(std::string_view token) const {
    auto it = m_answers.find(token);
    return it == m_answers.end() ? nullptr : &it->second;
}

std::optional<SignIns> read_sign_ins(Db& db, const TokenSettings& s,
                                     const std::vector<std::string>& tokens, Millis now) {
    if (db.engine() != Engine::Postgres) return std::nullopt;
    SignIns out;
    std::vector<std::pair<const std::string*, VerifiedTokens::Claims>> signed_tokens;
    std::vector<std::int64_t> session_ids;
    for (const auto& token : tokens) {
        if (!out.m_answers.try_emplace(token).second) continue;  // already asked for
        auto claims = access_claims(s, token, now);
        if (!claims) continue;  // refused without the store, as each request would be
        signed_tokens.emplace_back(&token, *claims);
        session_ids.push_back(claims->session_id);
    }
    // A device's requests share one session.
    std::sort(session_ids.begin(), session_ids.end());
    session_ids.erase(std::unique(session_ids.begin(), session_ids.end()), session_ids.end());
    std::unordered_map<std::int64_t, SignInRow> standing;
    for (auto& row : find_sign_ins(db, session_ids)) standing.emplace(row.session_id, row);
    for (const auto& [token, claims] : signed_tokens) {
        auto it = standing.find(claims.session_id);
        // The session must be the one of the user the token names, as for a single read.
        if (it == standing.end() || it->second.user_id != claims.user_id) continue;
        out.m_answers[*token] =
            AuthUser{claims.user_id, it->second.email, it->second.timezone, claims.session_id};
    }
    return out;
}

std::optional<AuthUser> authenticate_access(Db& db, const TokenSettings& s,
                                            const std::string& token, Millis now,
                                            const SignIns* read_ahead) {
    // Signature, kind and expiry are checked at `now` for every request, read ahead or not.
    auto claims = access_claims(s, token, now);
    if (!claims) return std::nullopt;
    if (read_ahead)
        if (const auto* known = read_ahead->find(token)) return *known;
    auto row = find_sign_in(db, claims->session_id, claims->user_id);
    if (!row) return std::nullopt;
    return AuthUser{claims->user_id, row->email, row->timezone, claims->session_id};
}

std::optional<TokenPair> refresh_session(Db& db, const TokenSettings& s, const std::string& token,
                                         Millis now) {
    Transaction tx(db);
    auto pair = rotate(db, s, token, now);
    tx.commit();  // also keeps the revocation of a reused token
    return pair;
}

}  // namespace orvella

#include "domain/accounts.h"

#include <algorithm>
#include <boost/json.hpp>

#include "store/db.h"
#include "util/crypto.h"
#include "util/error.h"
#include "util/json_util.h"
#include "util/utf8.h"

namespace orvella {

namespace {

constexpr Millis kVerifyLifetime = 72LL * 3600 * 1000;
constexpr Millis kResetLifetime = 3600LL * 1000;
constexpr std::size_t kMaxPassword = 256;

struct IntField {
    const char* name;
    int lo, hi;
};
const IntField kPomodoroInts[] = {
    {"pomodoro_focus_duration", 1, 120},      {"pomodoro_short_break_duration", 1, 60},
    {"pomodoro_long_break_duration", 1, 120}, {"pomodoro_sessions_before_long_break", 1, 10},
    {"pomodoro_extra_focus_minutes", 1, 60},  {"pomodoro_extra_break_minutes", 1, 60},
};
const char* const kPomodoroBools[] = {"pomodoro_enabled", "pomodoro_auto_switch_mode",
                                      "pomodoro_prompt_activity_switch",
                                      "pomodoro_nudge_dismissed"};
const char* const kPomodoroTexts[] = {"pomodoro_sound_focus_end", "pomodoro_sound_break_end",
                                      "pomodoro_sound_extra_time"};

const std::string kUserColumns =
    "id, email, password_hash, is_email_verified, timezone, use_areas, registration_source, "
    "created_at, "
    "pomodoro_enabled, pomodoro_focus_duration, pomodoro_short_break_duration, "
    "pomodoro_long_break_duration, "
    "pomodoro_sessions_before_long_break, pomodoro_auto_switch_mode, "
    "pomodoro_prompt_activity_switch, "
    "pomodoro_extra_focus_minutes, pomodoro_extra_break_minutes, pomodoro_sound_focus_end, "
    "pomodoro_sound_break_end, pomodoro_sound_extra_time, pomodoro_nudge_dismissed";

User read_user(const Row& s) {
    User u;
    u.id = s.int64(0);
    u.email = s.text(1);
    u.password_hash = s.opt_text(2);
    u.is_email_verified = s.int64(3) != 0;
    u.timezone = s.text(4);
    u.use_areas = s.int64(5) != 0;
    u.registration_source = s.opt_text(6);
    u.created_at = s.int64(7);
    auto& p = u.pomodoro;
    p["pomodoro_enabled"] = s.int64(8) != 0;
    p["pomodoro_focus_duration"] = s.int64(9);
    p["pomodoro_short_break_duration"] = s.int64(10);
    p["pomodoro_long_break_duration"] = s.int64(11);
    p["pomodoro_sessions_before_long_break"] = s.int64(12);
    p["pomodoro_auto_switch_mode"] = s.int64(13) != 0;
    p["pomodoro_prompt_activity_switch"] = s.int64(14) != 0;
    p["pomodoro_extra_focus_minutes"] = s.int64(15);
    p["pomodoro_extra_break_minutes"] = s.int64(16);
    p["pomodoro_sound_focus_end"] = s.text(17);
    p["pomodoro_sound_break_end"] = s.text(18);
    p["pomodoro_sound_extra_time"] = s.text(19);
    p["pomodoro_nudge_dismissed"] = s.int64(20) != 0;
    return u;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string zone_or_utc(const std::string& zone) { return is_valid_time_zone(zone) ? zone : "UTC"; }

void add_password_errors(FieldErrors& errors, const char* field, const char* confirm_field,
                         const std::string& password, const std::string& confirm) {
    if (password.empty())
        errors.add(field, "This field is required.");
    else if (utf8_length(password) < 8)
        errors.add(field, "Password must be at least 8 characters.");
    else if (utf8_length(password) > kMaxPassword)
        errors.add(field, "Password must be at most 256 characters.");
    if (confirm.empty())
        errors.add(confirm_field, "This field is required.");
    else if (confirm != password)
        errors.add(confirm_field, "Passwords do not match.");
}

std::string issue_email_token(Db& db, std::int64_t user_id, const char* kind, Millis now,
                              Millis lifetime) {
    // A new link replaces the older unused ones of the same kind.
    db.exec("DELETE FROM email_tokens WHERE user_id=? AND kind=?", user_id, kind);
    std::string token = random_token(32);
    db.exec("INSERT INTO email_tokens(token_hash, user_id, kind, expires_at) VALUES (?, ?, ?, ?)",
            sha256_hex(token), user_id, kind, now + lifetime);
    return token;
}

// The user of an unused, unexpired token of that kind, marking it used.
std::optional<std::int64_t> take_email_token(Db& db, const std::string& token, const char* kind,
                                             Millis now) {
    if (token.empty() || token.size() > 200) return std::nullopt;
    std::string hash = sha256_hex(token);
    auto uid = db.query_value<std::int64_t>(
        "SELECT user_id FROM email_tokens WHERE token_hash=? AND kind=? AND used_at IS NULL "
        "AND expires_at > ?",
        hash, kind, now);
    if (uid) db.exec("UPDATE email_tokens SET used_at=? WHERE token_hash=?", now, hash);
    return uid;
}

boost::json::object auth_response(AccountContext& ctx, std::int64_t user_id) {
    auto pair = open_session(ctx.db, ctx.tokens, user_id, ctx.now);
    auto user = find_user(ctx.db, user_id);
    return boost::json::object{{"tokens", pair.to_json()}, {"user", user_json(*user)}};
}

void send_reset(AccountContext& ctx, const User& user) {
    std::string token = issue_email_token(ctx.db, user.id, "reset", ctx.now, kResetLifetime);
    ctx.mailer.send(
        Mail{user.email, "Reset your Orvella password",
             "Someone asked to reset the password of your Orvella account.\n\n"
             "Set a new password here (the link works once, for one hour):\n" +
                 ctx.site + "/reset-password/" + token +
                 "\n\nIf it was not you, ignore this mail; your password stays as it is.\n"});
}

}  // namespace

std::optional<User> find_user(Db& db, std::int64_t id) {
    return db.query_one("SELECT " + kUserColumns + " FROM users WHERE id=?", read_user, id);
}

std::optional<User> find_user_by_email(Db& db, const std::string& email) {
    return db.query_one("SELECT " + kUserColumns + " FROM users WHERE email_key=?", read_user,
                        email_key(email));
}

std::string email_key(const std::string& email) { return lower(trim(email)); }

boost::json::object user_json(const User& u) {
    boost::json::object o;
    o["id"] = u.id;
    o["email"] = u.email;
    o["timezone"] = u.timezone;
    o["use_areas"] = u.use_areas;
    o["is_email_verified"] = u.is_email_verified;
    o["has_password"] = u.password_hash.has_value();
    for (auto& [k, v] : u.pomodoro) o[k] = v;
    o["registration_source"] =
        u.registration_source ? boost::json::value(*u.registration_source) : nullptr;
    o["date_joined"] = format_iso(u.created_at);
    return o;
}

bool is_valid_email(const std::string& email) {
    if (email.size() > 254) return false;
    auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos)
        return false;
    for (unsigned char c : email)
        if (std::isspace(c) || c < 0x20) return false;
    auto dot = email.rfind('.');
    return dot != std::string::npos && dot > at + 1 && dot + 1 < email.size();
}

void check_signup(AccountContext& ctx, const SignupInput& in) {
    FieldErrors errors;
    std::string email = trim(in.email);
    if (email.empty())
        errors.add("email", "This field is required.");
    else if (!is_valid_email(email))
        errors.add("email", "Enter a valid email address.");
    add_password_errors(errors, "password", "password_confirm", in.password, in.password_confirm);
    if (in.turnstile_token.empty())
        errors.add("turnstile_token", "Please complete the verification.");
    else if (!ctx.captcha_secret.empty())
        // No captcha verifier is reachable from this machine; a configured secret cannot be
        // honoured.
        errors.add("turnstile_token", "Captcha verification is not available on this service.");
    if (!errors.has("email") && find_user_by_email(ctx.db, email))
        errors.add("email", "A user with this email already exists.");
    errors.raise_if_any();
}

boost::json::object create_account(AccountContext& ctx, const SignupInput& in,
                                   const std::string& password_hash) {
    std::string email = trim(in.email);
    Transaction tx(ctx.db);
    if (find_user_by_email(ctx.db, email))
        throw field_error("email", "A user with this email already exists.");
    std::int64_t id = ctx.db.insert(
        "INSERT INTO users(email, email_key, password_hash, timezone, registration_source, "
        "created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
        email, lower(email), password_hash, zone_or_utc(in.timezone),
        in.registration_source.empty() ? std::optional<std::string>()
                                       : std::optional(utf8_prefix(in.registration_source, 32)),
        ctx.now, ctx.now);
    auto out = auth_response(ctx, id);
    send_verification(ctx, *find_user(ctx.db, id));
    tx.commit();
    return out;
}

std::optional<User> login_account(Db& db, const std::string& email, const std::string& password) {
    FieldErrors errors;
    if (trim(email).empty()) errors.add("email", "This field is required.");
    if (password.empty()) errors.add("password", "This field is required.");
    errors.raise_if_any();
    return find_user_by_email(db, email);
}

namespace {

// A hash of a random password, made once with the same parameters as every stored one.
const std::string& stand_in_hash() {
    static const std::string hash = hash_password(random_token(16));
    return hash;
}

}  // namespace

void prepare_password_checks() { stand_in_hash(); }

bool password_matches(const std::optional<User>& user, const std::string& password) {
    if (utf8_length(password) > kMaxPassword) return false;
    bool has_hash = user && user->password_hash;
    bool matches = verify_password(has_hash ? *user->password_hash : stand_in_hash(), password);
    return has_hash && matches;
}

boost::json::object open_login_session(AccountContext& ctx, std::int64_t user_id,
                                       const std::string& checked_hash) {
    Transaction tx(ctx.db);
    auto user = find_user(ctx.db, user_id);
    if (!user || user->password_hash != checked_hash) throw invalid("Invalid email or password.");
    auto out = auth_response(ctx, user_id);
    tx.commit();
    return out;
}

boost::json::object social_login(AccountContext& ctx, const std::string& provider,
                                 const std::string& email, const std::string& timezone,
                                 const std::string& registration_source) {
    if (!is_valid_email(email)) throw invalid("The provider did not give a usable e-mail address.");
    Transaction tx(ctx.db);
    auto user = find_user_by_email(ctx.db, email);
    std::int64_t id;
    if (user) {
        id = user->id;
        // The provider vouches for the address.
        ctx.db.exec("UPDATE users SET is_email_verified=1 WHERE id=?", id);
    } else {
        id = ctx.db.insert(
            "INSERT INTO users(email, email_key, password_hash, is_email_verified, timezone, "
            "registration_source, created_at, updated_at) VALUES (?, ?, NULL, 1, ?, ?, ?, ?)",
            email, lower(email), zone_or_utc(timezone),
            registration_source.empty() ? std::optional<std::string>()
                                        : std::optional(utf8_prefix(registration_source, 32)),
            ctx.now, ctx.now);
    }
    std::string uid = provider + ":" + lower(email);
    ctx.db.exec(
        "INSERT INTO social_accounts(user_id, provider, uid, email, created_at) VALUES (?, ?, "
        "?, ?, ?) "
        "ON CONFLICT(provider, uid) DO UPDATE SET user_id=excluded.user_id",
        id, provider, uid, email, ctx.now);
    auto out = auth_response(ctx, id);
    tx.commit();
    out["social_account"] = boost::json::object{{"provider", provider},
                                                {"uid", uid},
                                                {"email", email},
                                                {"name", email.substr(0, email.find('@'))}};
    return out;
}

void send_verification(AccountContext& ctx, const User& user) {
    std::string token = issue_email_token(ctx.db, user.id, "verify", ctx.now, kVerifyLifetime);
    ctx.mailer.send(
        Mail{user.email, "Verify your Orvella e-mail address",
             "Welcome to Orvella.\n\nConfirm your e-mail address here (the link works once, for "
             "three days):\n" +
                 ctx.site + "/verify-email/" + token + "\n"});
}

boost::json::object verify_email(AccountContext& ctx, const std::string& token) {
    Transaction tx(ctx.db);
    auto uid = take_email_token(ctx.db, token, "verify", ctx.now);
    if (!uid) throw invalid("Invalid or expired verification link.");
    ctx.db.exec("UPDATE users SET is_email_verified=1, updated_at=? WHERE id=?", ctx.now, *uid);
    tx.commit();
    return boost::json::object{{"message", "Email verified successfully."},
                               {"user", user_json(*find_user(ctx.db, *uid))}};
}

void resend_verification(AccountContext& ctx, const std::string& email) {
    if (trim(email).empty()) throw field_error("email", "This field is required.");
    auto user = find_user_by_email(ctx.db, email);
    if (!user || user->is_email_verified) return;
    Transaction tx(ctx.db);
    send_verification(ctx, *user);
    tx.commit();
}

void forgot_password(AccountContext& ctx, const std::string& email) {
    if (trim(email).empty()) throw field_error("email", "This field is required.");
    if (!is_valid_email(trim(email))) throw field_error("email", "Enter a valid email address.");
    auto user = find_user_by_email(ctx.db, email);
    if (!user) return;
    Transaction tx(ctx.db);
    send_reset(ctx, *user);
    tx.commit();
}

void check_new_password(const char* field, const char* confirm_field, const std::string& password,
                        const std::string& confirm) {
    FieldErrors errors;
    add_password_errors(errors, field, confirm_field, password, confirm);
    errors.raise_if_any();
}

std::int64_t reset_password(AccountContext& ctx, const std::string& token,
                            const std::string& password_hash) {
    Transaction tx(ctx.db);
    auto uid = take_email_token(ctx.db, token, "reset", ctx.now);
    if (!uid) throw field_error("token", "Invalid or expired reset link.");
    // Whoever knew the old password is signed out everywhere.
    ctx.db.exec("UPDATE users SET password_hash=?, is_email_verified=1, updated_at=? WHERE id=?",
                password_hash, ctx.now, *uid);
    revoke_all_sessions(ctx.db, *uid);
    tx.commit();
    return *uid;
}

PasswordChange prepare_password_change(const User& user, const boost::json::object& body) {
    std::string current = opt_string(body, "current_password").value_or("");
    std::string next = opt_string(body, "new_password").value_or("");
    std::string confirm = opt_string(body, "new_password_confirm").value_or("");
    FieldErrors errors;
    if (user.password_hash) {
        if (current.empty())
            errors.add("current_password", "This field is required.");
        else if (utf8_length(current) > kMaxPassword ||
                 !verify_password(*user.password_hash, current))
            errors.add("current_password", "Current password is incorrect.");
    }
    add_password_errors(errors, "new_password", "new_password_confirm", next, confirm);
    errors.raise_if_any();
    return PasswordChange{user.password_hash, hash_password(next)};
}

void change_password(Db& db, std::int64_t user_id, const PasswordChange& change, Millis now) {
    Transaction tx(db);
    auto user = find_user(db, user_id);
    if (!user) throw not_found_error();
    if (user->password_hash != change.checked_hash)
        throw field_error("current_password", "Current password is incorrect.");
    db.exec("UPDATE users SET password_hash=?, updated_at=? WHERE id=?", change.new_hash, now,
            user_id);
    tx.commit();
}

User update_profile(Db& db, std::int64_t user_id, const boost::json::object& changes, Millis now) {
    FieldErrors errors;
    std::vector<std::pair<std::string, boost::json::value>> sets;
    if (auto* v = changes.if_contains("timezone")) {
        if (!v->is_string() || !is_valid_time_zone(v->as_string()))
            errors.add("timezone", "Unknown time zone.");
        else
            sets.emplace_back("timezone", *v);
    }
    if (auto* v = changes.if_contains("use_areas")) {
        if (!v->is_bool())
            errors.add("use_areas", "Must be a boolean.");
        else
            sets.emplace_back("use_areas", *v);
    }
    for (auto& f : kPomodoroInts)
        if (auto* v = changes.if_contains(f.name)) {
            auto n = as_whole(*v);
            if (!n || *n < f.lo || *n > f.hi)
                errors.add(f.name, "Must be a whole number from " + std::to_string(f.lo) + " to " +
                                       std::to_string(f.hi) + ".");
            else
                sets.emplace_back(f.name, *n);
        }
    for (auto* name : kPomodoroBools)
        if (auto* v = changes.if_contains(name)) {
            if (!v->is_bool())
                errors.add(name, "Must be a boolean.");
            else
                sets.emplace_back(name, *v);
        }
    for (auto* name : kPomodoroTexts)
        if (auto* v = changes.if_contains(name)) {
            if (!v->is_string() || v->as_string().empty() || v->as_string().size() > 64)
                errors.add(name, "Must be a sound name.");
            else
                sets.emplace_back(name, *v);
        }
    errors.raise_if_any();
    if (!sets.empty()) {
        Transaction tx(db);
        // Column names come from the fixed lists above, never from the request.
        for (auto& [column, value] : sets) {
            auto s = db.statement("UPDATE users SET " + column + "=?, updated_at=? WHERE id=?");
            if (value.is_bool())
                s.with(value.as_bool() ? 1 : 0, now, user_id);
            else if (value.is_string())
                s.with(std::string(value.as_string()), now, user_id);
            else
                s.with(*as_whole(value), now, user_id);
            s.run();
        }
        tx.commit();
    }
    return *find_user(db, user_id);
}

namespace {

void erase_user_data(Db& db, std::int64_t user_id) {
    for (const char* sql :
         {"DELETE FROM tile_positions WHERE user_id=?", "DELETE FROM time_entries WHERE user_id=?",
          "DELETE FROM offline_sync_ledger WHERE user_id=?",
          "DELETE FROM edit_rows WHERE group_id IN (SELECT id FROM edit_groups WHERE user_id=?)",
          "DELETE FROM edit_groups WHERE user_id=?", "DELETE FROM pomodoro_states WHERE user_id=?",
          "DELETE FROM activity_areas WHERE activity_id IN (SELECT id FROM activities WHERE "
          "user_id=?)",
          "DELETE FROM activities WHERE user_id=?", "DELETE FROM areas WHERE user_id=?"})
        db.exec(sql, user_id);
}

}  // namespace

void clear_user_data(Db& db, std::int64_t user_id) {
    Transaction tx(db);
    erase_user_data(db, user_id);
    tx.commit();
}

void delete_account(Db& db, std::int64_t user_id) {
    Transaction tx(db);
    erase_user_data(db, user_id);
    for (const char* sql :
         {"DELETE FROM sessions WHERE user_id=?", "DELETE FROM email_tokens WHERE user_id=?",
          "DELETE FROM social_accounts WHERE user_id=?", "DELETE FROM users WHERE id=?"})
        db.exec(sql, user_id);
    tx.commit();
}

}  // namespace orvella

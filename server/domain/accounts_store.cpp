// The store functions of accounts (domain/accounts_store.h): every statement that reads or writes
// the users, their mailed links, linked provider accounts, attempt counts, development grants and
// pomodoro records.
#include "domain/accounts_store.h"

#include "store/db.h"

namespace orvella {

namespace {

// read_user takes these columns by position, so a column added, removed or moved here must change
// there too. The space at the end lets the callers append their WHERE clause directly.
constexpr const char* kSelectUser =
    "SELECT id, email, password_hash, is_email_verified, timezone, use_areas, "
    "registration_source, created_at, pomodoro_enabled, pomodoro_focus_duration, "
    "pomodoro_short_break_duration, pomodoro_long_break_duration, "
    "pomodoro_sessions_before_long_break, pomodoro_auto_switch_mode, "
    "pomodoro_prompt_activity_switch, pomodoro_extra_focus_minutes, "
    "pomodoro_extra_break_minutes, pomodoro_sound_focus_end, pomodoro_sound_break_end, "
    "pomodoro_sound_extra_time, pomodoro_nudge_dismissed FROM users ";

// Apart from the list in erase_user_data, where a literal split over two lines reads as two
// items missing a comma.
constexpr const char* kEraseAreaShares =
    "DELETE FROM activity_areas WHERE activity_id IN (SELECT id FROM activities WHERE user_id=?)";

// The numbers are positions in kSelectUser, from 0 for id to 20 for pomodoro_nudge_dismissed.
// Flags are stored as integers, and any value but 0 reads as true.
User read_user(const Row& s) {
    User u;
    u.id = s.int64(0);
    u.email = s.text(1);
    // Stays empty for an account without a password, such as one made by a social sign-in, which
    // is different from an empty text.
    u.password_hash = s.opt_text(2);
    u.is_email_verified = s.int64(3) != 0;
    u.timezone = s.text(4);
    u.use_areas = s.int64(5) != 0;
    u.registration_source = s.opt_text(6);
    u.created_at = s.int64(7);
    auto& p = u.pomodoro;
    p.enabled = s.int64(8) != 0;
    p.focus_duration = s.int64(9);
    p.short_break_duration = s.int64(10);
    p.long_break_duration = s.int64(11);
    p.sessions_before_long_break = s.int64(12);
    p.auto_switch_mode = s.int64(13) != 0;
    p.prompt_activity_switch = s.int64(14) != 0;
    p.extra_focus_minutes = s.int64(15);
    p.extra_break_minutes = s.int64(16);
    p.sound_focus_end = s.text(17);
    p.sound_break_end = s.text(18);
    p.sound_extra_time = s.text(19);
    p.nudge_dismissed = s.int64(20) != 0;
    return u;
}

// One statement per column rather than one per combination of columns, so that a handful of
// cached statements serve every profile change.
template <class T>
void set_column(Db& db, const char* column, const FieldChange<T>& change, std::int64_t user_id,
                Millis now) {
    // A field without a value was not part of the change: its column keeps what it holds, and
    // updated_at is not touched on its account.
    if (!change.value) return;
    // The column name is joined into the SQL because a placeholder can only stand for a value; the
    // value itself is bound. Callers must therefore pass fixed names only.
    db.statement(std::string("UPDATE users SET ") + column + "=?, updated_at=? WHERE id=?")
        .with(*change.value, now, user_id)
        .run();
}

}  // namespace

std::optional<User> find_user(Db& db, std::int64_t id) {
    return db.query_one(std::string(kSelectUser) + "WHERE id=?", read_user, id);
}

// Expects a key already made by email_key. An address as typed, with capitals or spaces around it,
// would not match the stored key.
std::optional<User> find_user_by_email_key(Db& db, const std::string& key) {
    return db.query_one(std::string(kSelectUser) + "WHERE email_key=?", read_user, key);
}

// The address is stored twice: as given in email, and in email_key for lookups. Both times start
// at now. The pomodoro settings are not named, so they begin with the defaults of their columns.
std::int64_t insert_user(Db& db, const NewUser& user, Millis now) {
    return db.insert(
        "INSERT INTO users(email, email_key, password_hash, is_email_verified, timezone, "
        "registration_source, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        user.email, user.email_key, user.password_hash, user.is_email_verified, user.timezone,
        user.registration_source, now, now);
}

// Without updated_at the account is marked verified and its time of last change stays as it was.
void set_email_verified(Db& db, std::int64_t user_id, std::optional<Millis> updated_at) {
    if (updated_at)
        db.exec("UPDATE users SET is_email_verified=1, updated_at=? WHERE id=?", *updated_at,
                user_id);
    else
        db.exec("UPDATE users SET is_email_verified=1 WHERE id=?", user_id);
}

// Overwrites the hash whatever it was. A caller that checked the old password earlier must compare
// the stored hash again before this call, as the steps in accounts.h describe.
void set_password_hash(Db& db, std::int64_t user_id, const std::string& hash, Millis now) {
    db.exec("UPDATE users SET password_hash=?, updated_at=? WHERE id=?", hash, now, user_id);
}

// Does both in one statement, so the new password is never stored without the verified mark.
void set_password_hash_and_verify(Db& db, std::int64_t user_id, const std::string& hash,
                                  Millis now) {
    db.exec("UPDATE users SET password_hash=?, is_email_verified=1, updated_at=? WHERE id=?", hash,
            now, user_id);
}

// A provider's uid belongs to one account at a time. Linking it again moves it to the given user,
// while the email and created_at of the first link stay as they were.
void link_social_account(Db& db, std::int64_t user_id, const std::string& provider,
                         const std::string& uid, const std::string& email, Millis now) {
    db.exec(
        "INSERT INTO social_accounts(user_id, provider, uid, email, created_at) "
        "VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT(provider, uid) DO UPDATE SET user_id=excluded.user_id",
        user_id, provider, uid, email, now);
}

// Writes one statement per field present, all with the same now. The values are not checked here,
// and a caller that wants all or nothing needs a transaction around the call.
void update_profile_fields(Db& db, std::int64_t user_id, const ProfileChanges& c, Millis now) {
    // Column names are fixed here, never taken from the request.
    auto& p = c.pomodoro;
    set_column(db, "timezone", c.timezone, user_id, now);
    set_column(db, "use_areas", c.use_areas, user_id, now);
    set_column(db, "pomodoro_focus_duration", p.focus_duration, user_id, now);
    set_column(db, "pomodoro_short_break_duration", p.short_break_duration, user_id, now);
    set_column(db, "pomodoro_long_break_duration", p.long_break_duration, user_id, now);
    set_column(db, "pomodoro_sessions_before_long_break", p.sessions_before_long_break, user_id,
               now);
    set_column(db, "pomodoro_extra_focus_minutes", p.extra_focus_minutes, user_id, now);
    set_column(db, "pomodoro_extra_break_minutes", p.extra_break_minutes, user_id, now);
    set_column(db, "pomodoro_enabled", p.enabled, user_id, now);
    set_column(db, "pomodoro_auto_switch_mode", p.auto_switch_mode, user_id, now);
    set_column(db, "pomodoro_prompt_activity_switch", p.prompt_activity_switch, user_id, now);
    set_column(db, "pomodoro_nudge_dismissed", p.nudge_dismissed, user_id, now);
    set_column(db, "pomodoro_sound_focus_end", p.sound_focus_end, user_id, now);
    set_column(db, "pomodoro_sound_break_end", p.sound_break_end, user_id, now);
    set_column(db, "pomodoro_sound_extra_time", p.sound_extra_time, user_id, now);
}

// Deleting first leaves a user one token of each kind, so a newly mailed link ends the earlier
// ones. Tokens of another kind are kept: a new reset link does not end a verification link.
void replace_email_token(Db& db, std::int64_t user_id, const char* kind,
                         const std::string& token_hash, Millis expires_at) {
    db.exec("DELETE FROM email_tokens WHERE user_id=? AND kind=?", user_id, kind);
    db.exec("INSERT INTO email_tokens(token_hash, user_id, kind, expires_at) VALUES (?, ?, ?, ?)",
            token_hash, user_id, kind, expires_at);
}

// Answers the user's id, or nothing when the token is unknown, of another kind, used or expired;
// the caller cannot tell these apart. A token that expires at 5000 still works at 4999 and no
// longer at 5000. The row stays, marked with the time of use.
std::optional<std::int64_t> take_email_token(Db& db, const std::string& token_hash,
                                             const char* kind, Millis now) {
    // Checking and marking in one statement: of two instances taking one link at once, the second
    // waits for the first one's row and then finds it used.
    return db.query_value<std::int64_t>(
        "UPDATE email_tokens SET used_at=? WHERE token_hash=? AND kind=? AND used_at IS NULL "
        "AND expires_at > ? RETURNING user_id",
        now, token_hash, kind, now);
}

// The order also matters to the subqueries: edit_rows are found through edit_groups, and area
// shares through activities, so deleting the parent first would leave nothing to find them by. The
// users row, sessions and linked accounts are kept.
void erase_user_data(Db& db, std::int64_t user_id) {
    // Rows that point at others go first.
    for (const char* sql :
         {"DELETE FROM tile_positions WHERE user_id=?", "DELETE FROM time_entries WHERE user_id=?",
          "DELETE FROM offline_sync_ledger WHERE user_id=?",
          "DELETE FROM edit_rows WHERE group_id IN (SELECT id FROM edit_groups WHERE user_id=?)",
          "DELETE FROM edit_groups WHERE user_id=?", "DELETE FROM pomodoro_states WHERE user_id=?",
          kEraseAreaShares, "DELETE FROM activities WHERE user_id=?",
          "DELETE FROM areas WHERE user_id=?"})
        db.exec(sql, user_id);
}

// Takes the data first, then what else refers to the user, and the users row last. These are
// separate statements, so only a transaction around the call makes the erasure complete or not at
// all.
void erase_account(Db& db, std::int64_t user_id) {
    erase_user_data(db, user_id);
    for (const char* sql :
         {"DELETE FROM sessions WHERE user_id=?", "DELETE FROM email_tokens WHERE user_id=?",
          "DELETE FROM social_accounts WHERE user_id=?", "DELETE FROM users WHERE id=?"})
        db.exec(sql, user_id);
}

// A row whose last attempt is at or before since is treated as absent, even if it has not been
// deleted yet. This is the exact counterpart of forget_attempts, which deletes up to and including
// the same moment.
std::optional<AttemptCount> attempt_count(Db& db, std::string_view scope,
                                          const std::string& subject_hash, Millis since) {
    return db.query_one(
        "SELECT attempts, last_at FROM attempt_limits WHERE scope=? AND subject_hash=? "
        "AND last_at > ?",
        [](const Row& r) {
            return AttemptCount{r.int64(0), r.int64(1)};
        },
        scope, subject_hash, since);
}

// The first attempt inserts a row with 1; later ones add to the stored count inside the statement,
// so two instances counting at once do not overwrite each other's number. Each attempt also moves
// last_at, from which the wait and the forgetting are measured.
void add_attempt(Db& db, std::string_view scope, const std::string& subject_hash, Millis now) {
    db.exec(
        "INSERT INTO attempt_limits(scope, subject_hash, attempts, last_at) VALUES (?, ?, 1, ?) "
        "ON CONFLICT(scope, subject_hash) DO UPDATE SET "
        "attempts = attempt_limits.attempts + 1, last_at = excluded.last_at",
        scope, subject_hash, now);
}

// Removes the row instead of setting it to 0, so the next attempt starts again at 1. Other scopes
// of the same subject keep their counts.
void clear_attempt_count(Db& db, std::string_view scope, const std::string& subject_hash) {
    db.exec("DELETE FROM attempt_limits WHERE scope=? AND subject_hash=?", scope, subject_hash);
}

// Clears old rows of every scope and subject, not only those of the attempt being counted, which
// keeps the table from growing with subjects that never return.
void forget_attempts(Db& db, Millis until) {
    db.exec("DELETE FROM attempt_limits WHERE last_at <= ?", until);
}

// The key goes into secret_hash as it is given, so take_dev_grant must be called with the same
// form of it.
void insert_dev_grant(Db& db, const std::string& key, const StoredGrant& grant) {
    db.exec(
        "INSERT INTO dev_oauth_grants(secret_hash, provider, email, redirect_uri, expires_at) "
        "VALUES (?, ?, ?, ?, ?)",
        key, grant.provider, grant.email, grant.redirect_uri, grant.expires_at);
}

// Deleting and reading in one statement makes a grant work once: a second call with the same key
// finds no row. Expiry is not part of the condition; expires_at is answered with the rest for the
// caller to compare.
std::optional<StoredGrant> take_dev_grant(Db& db, const std::string& key) {
    return db.query_one(
        "DELETE FROM dev_oauth_grants WHERE secret_hash = ? "
        "RETURNING provider, email, redirect_uri, expires_at",
        [](const Row& r) {
            // Filled by position, in the order of the RETURNING list.
            return StoredGrant{r.text(0), r.text(1), r.text(2), r.int64(3)};
        },
        key);
}

// A grant whose expires_at equals now counts as expired.
void forget_expired_dev_grants(Db& db, Millis now) {
    db.exec("DELETE FROM dev_oauth_grants WHERE expires_at <= ?", now);
}

// Answers the text as stored, without parsing it, and nothing for a user who has no state yet.
std::optional<std::string> pomodoro_state_text(Db& db, std::int64_t user_id) {
    return db.query_value<std::string>("SELECT state_json FROM pomodoro_states WHERE user_id=?",
                                       user_id);
}

// Keeps one row per user: a later state replaces the whole text of the earlier one and is not
// merged with it.
void store_pomodoro_state_text(Db& db, std::int64_t user_id, const std::string& text, Millis now) {
    db.exec(
        "INSERT INTO pomodoro_states(user_id, state_json, updated_at) VALUES (?, ?, ?) "
        "ON CONFLICT(user_id) DO UPDATE SET state_json=excluded.state_json, "
        "updated_at=excluded.updated_at",
        user_id, text, now);
}

}  // namespace orvella

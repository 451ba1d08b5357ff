// Accounts as stored: the user record and its profile, the mailed links, the accounts linked at
// Google or Apple, the counts of guessing attempts, the development sign-in grants and the pomodoro
// record. Their SQL lives in accounts_store.cpp alone; the rules over them are in accounts.cpp,
// accounts_limits.cpp, dev_oauth.cpp and pomodoro.cpp, and the User record the clients read is
// written by http/accounts_json.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/time.h"

namespace orvella {

class Db;

// The profile's pomodoro settings (the users columns pomodoro_*).
struct PomodoroSettings {
    bool enabled = false;
    std::int64_t focus_duration = 0;
    std::int64_t short_break_duration = 0;
    std::int64_t long_break_duration = 0;
    std::int64_t sessions_before_long_break = 0;
    bool auto_switch_mode = false;
    bool prompt_activity_switch = false;
    std::int64_t extra_focus_minutes = 0;
    std::int64_t extra_break_minutes = 0;
    std::string sound_focus_end;
    std::string sound_break_end;
    std::string sound_extra_time;
    bool nudge_dismissed = false;
};

struct User {
    std::int64_t id = 0;
    std::string email;
    std::optional<std::string> password_hash;
    bool is_email_verified = false;
    std::string timezone = "UTC";
    bool use_areas = true;
    std::optional<std::string> registration_source;
    Millis created_at = 0;
    PomodoroSettings pomodoro;
};

std::optional<User> find_user(Db& db, std::int64_t id);
// The account whose login identity (accounts.h: email_key) is `key`.
std::optional<User> find_user_by_email_key(Db& db, const std::string& key);

struct NewUser {
    std::string email;  // as typed
    std::string email_key;
    std::optional<std::string> password_hash;  // none for an account made through a provider
    bool is_email_verified = false;
    std::string timezone;
    std::optional<std::string> registration_source;
};
// Stores the account, created and updated at `now`; answers its id.
std::int64_t insert_user(Db& db, const NewUser& user, Millis now);
// Marks the address verified; `updated_at`, when given, becomes the record's time of change.
void set_email_verified(Db& db, std::int64_t user_id, std::optional<Millis> updated_at);
void set_password_hash(Db& db, std::int64_t user_id, const std::string& hash, Millis now);
// A password set through a mailed link, which proves the address as well.
void set_password_hash_and_verify(Db& db, std::int64_t user_id, const std::string& hash,
                                  Millis now);
// Links the provider's account to the user (relinking it when it was linked to another).
void link_social_account(Db& db, std::int64_t user_id, const std::string& provider,
                         const std::string& uid, const std::string& email, Millis now);

// A field of a profile change as the body gave it: absent, a value of the field's type, or
// present with anything else (`value` empty), which the rules refuse with the field's message.
template <class T>
struct FieldChange {
    bool present = false;
    std::optional<T> value;
};

struct PomodoroChanges {
    FieldChange<bool> enabled;
    FieldChange<std::int64_t> focus_duration;
    FieldChange<std::int64_t> short_break_duration;
    FieldChange<std::int64_t> long_break_duration;
    FieldChange<std::int64_t> sessions_before_long_break;
    FieldChange<bool> auto_switch_mode;
    FieldChange<bool> prompt_activity_switch;
    FieldChange<std::int64_t> extra_focus_minutes;
    FieldChange<std::int64_t> extra_break_minutes;
    FieldChange<std::string> sound_focus_end;
    FieldChange<std::string> sound_break_end;
    FieldChange<std::string> sound_extra_time;
    FieldChange<bool> nudge_dismissed;
};

struct ProfileChanges {
    FieldChange<std::string> timezone;
    FieldChange<bool> use_areas;
    PomodoroChanges pomodoro;
};
// Writes every field of `changes` that holds a value, updated at `now`.
void update_profile_fields(Db& db, std::int64_t user_id, const ProfileChanges& changes, Millis now);

// Mailed links, of a kind ("verify", "reset"), kept as hashes of their tokens.
// Files the link, replacing the user's unused ones of its kind.
void replace_email_token(Db& db, std::int64_t user_id, const char* kind,
                         const std::string& token_hash, Millis expires_at);
// The user of an unused, unexpired link of that kind, which is marked used.
std::optional<std::int64_t> take_email_token(Db& db, const std::string& token_hash,
                                             const char* kind, Millis now);

// Removes every area, activity, entry, tile, edit, offline-sync record and pomodoro record of the
// user; keeps the account.
void erase_user_data(Db& db, std::int64_t user_id);
// Removes all of that and the account with its sessions, links and linked provider accounts.
void erase_account(Db& db, std::int64_t user_id);

// Counted attempts of one scope and (hashed) subject.
struct AttemptCount {
    std::int64_t attempts = 0;
    Millis last_at = 0;
};
// The count, unless its last attempt was at or before `since`.
std::optional<AttemptCount> attempt_count(Db& db, std::string_view scope,
                                          const std::string& subject_hash, Millis since);
// Counts one more attempt at `now`.
void add_attempt(Db& db, std::string_view scope, const std::string& subject_hash, Millis now);
void clear_attempt_count(Db& db, std::string_view scope, const std::string& subject_hash);
// Forgets the counts whose last attempt was at or before `until`.
void forget_attempts(Db& db, Millis until);

// A development sign-in grant as filed under its key.
struct StoredGrant {
    std::string provider;
    std::string email;
    std::string redirect_uri;
    Millis expires_at = 0;
};
void insert_dev_grant(Db& db, const std::string& key, const StoredGrant& grant);
// Removes the grant and answers it, in one statement, so that of two takers one gets it.
std::optional<StoredGrant> take_dev_grant(Db& db, const std::string& key);
// Removes the grants that expired at or before `now`.
void forget_expired_dev_grants(Db& db, Millis now);

// The user's pomodoro record as stored (JSON text), or nullopt when there is none.
std::optional<std::string> pomodoro_state_text(Db& db, std::int64_t user_id);
void store_pomodoro_state_text(Db& db, std::int64_t user_id, const std::string& text, Millis now);

}  // namespace orvella

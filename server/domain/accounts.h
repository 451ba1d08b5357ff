// Accounts: sign-up, sign-in, e-mail verification, password reset and change, the profile, and
// erasing data. Rules only; the routes turn them into answers.
#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "domain/mailer.h"
#include "domain/sessions.h"
#include "util/time.h"

namespace orvella {

class Db;

struct User {
    std::int64_t id = 0;
    std::string email;
    std::optional<std::string> password_hash;
    bool is_email_verified = false;
    std::string timezone = "UTC";
    bool use_areas = true;
    std::optional<std::string> registration_source;
    Millis created_at = 0;
    boost::json::object pomodoro;  // the pomodoro_* profile fields
};

std::optional<User> find_user(Db& db, std::int64_t id);
std::optional<User> find_user_by_email(Db& db, const std::string& email);
boost::json::object user_json(const User& user);

// The e-mail rule the forms use: text@text.text without white space or a second "@".
bool is_valid_email(const std::string& email);

struct SignupInput {
    std::string email, password, password_confirm, turnstile_token, timezone, registration_source;
};

struct AccountContext {
    Db& db;
    const TokenSettings& tokens;
    Mailer& mailer;
    std::string site;            // links in mails start here
    std::string captcha_secret;  // empty: any non-empty token passes
    Millis now;
};

// Sign-up, sign-in and password changes come in steps so that passwords are hashed and checked
// without holding the store: the checks that read the store, the hashing (util/crypto.h), then
// the change, which checks again what may have changed in between.

// Raises the sign-up form's field errors, an address already taken included.
void check_signup(AccountContext& ctx, const SignupInput& in);
// Makes the account with the password's hash and sends the verification mail; answers
// {"tokens", "user"}. Raises the taken-address error when the address was taken meanwhile.
boost::json::object create_account(AccountContext& ctx, const SignupInput& in,
                                   const std::string& password_hash);

// The login identity of an address: trimmed and lower-cased.
std::string email_key(const std::string& email);

// The account of a sign-in's address (nullopt when there is none); field errors for empty fields.
std::optional<User> login_account(Db& db, const std::string& email, const std::string& password);
// Whether the password opens the account; reads no store. It costs one password hash whether or
// not there is an account (or it has a password), so the time of a refusal tells nothing.
bool password_matches(const std::optional<User>& user, const std::string& password);
// Makes the stand-in hash that unknown addresses are checked against; the first check would
// otherwise pay for it.
void prepare_password_checks();
// Opens a session for an account whose password `checked_hash` was matched; answers
// {"tokens", "user"}, or "Invalid email or password." when the password changed meanwhile.
boost::json::object open_login_session(AccountContext& ctx, std::int64_t user_id,
                                       const std::string& checked_hash);

// Sign-in through Google or Apple with an address the provider vouches for.
boost::json::object social_login(AccountContext& ctx, const std::string& provider,
                                 const std::string& email, const std::string& timezone,
                                 const std::string& registration_source);

void send_verification(AccountContext& ctx, const User& user);
// Answers {"message", "user"}; raises for a bad, used or expired token.
boost::json::object verify_email(AccountContext& ctx, const std::string& token);
void resend_verification(AccountContext& ctx, const std::string& email);
void forgot_password(AccountContext& ctx, const std::string& email);
// Raises the field errors of a new password and its confirmation.
void check_new_password(const char* field, const char* confirm_field, const std::string& password,
                        const std::string& confirm);
// Sets the password of the reset link's user to the hash and revokes all their sessions; answers
// the user's id. Raises for a bad, used or expired link.
std::int64_t reset_password(AccountContext& ctx, const std::string& token,
                            const std::string& password_hash);

// A password change, checked against the account as it was read.
struct PasswordChange {
    std::optional<std::string> checked_hash;  // the stored hash the current password matched
    std::string new_hash;
};
// Checks the current password (when the account has one) and the new one, and hashes the new
// one; reads no store.
PasswordChange prepare_password_change(const User& user, const boost::json::object& body);
// Stores the new hash; "Current password is incorrect." when the password changed meanwhile.
void change_password(Db& db, std::int64_t user_id, const PasswordChange& change, Millis now);
// Applies the changed profile fields; raises field errors for wrong values.
User update_profile(Db& db, std::int64_t user_id, const boost::json::object& changes, Millis now);

// Removes every area, activity, entry, tile and pomodoro record of the user; keeps the account.
void clear_user_data(Db& db, std::int64_t user_id);
void delete_account(Db& db, std::int64_t user_id);

}  // namespace orvella

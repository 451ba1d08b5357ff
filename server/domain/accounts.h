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

// {"tokens", "user"} for a new account; sends the verification mail.
boost::json::object signup(AccountContext& ctx, const SignupInput& in);
boost::json::object login(AccountContext& ctx, const std::string& email,
                          const std::string& password);
// Sign-in through Google or Apple with an address the provider vouches for.
boost::json::object social_login(AccountContext& ctx, const std::string& provider,
                                 const std::string& email, const std::string& timezone,
                                 const std::string& registration_source);

void send_verification(AccountContext& ctx, const User& user);
// Answers {"message", "user"}; raises for a bad, used or expired token.
boost::json::object verify_email(AccountContext& ctx, const std::string& token);
void resend_verification(AccountContext& ctx, const std::string& email);
void forgot_password(AccountContext& ctx, const std::string& email);
// Answers the id of the user whose password was reset (every session of theirs is revoked).
std::int64_t reset_password(AccountContext& ctx, const std::string& token,
                            const std::string& password, const std::string& confirm);
// Changes the password (current one required when there is one) or sets a first one.
void change_password(AccountContext& ctx, std::int64_t user_id, const boost::json::object& body);
// Applies the changed profile fields; raises field errors for wrong values.
User update_profile(Db& db, std::int64_t user_id, const boost::json::object& changes, Millis now);

// Removes every area, activity, entry, tile and pomodoro record of the user; keeps the account.
void clear_user_data(Db& db, std::int64_t user_id);
void delete_account(Db& db, std::int64_t user_id);

}  // namespace orvella

// Accounts: sign-up, sign-in, e-mail verification, password reset and change, the profile, and
// erasing data. Rules only, over the store functions of accounts_store.h and typed inputs; the
// routes read the bodies and write the answers with http/accounts_json.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/accounts_store.h"
#include "domain/mailer.h"
#include "domain/sessions.h"
#include "util/time.h"

namespace orvella {

class Db;

// The account of an address, matched as sign-in matches it (email_key).
std::optional<User> find_user_by_email(Db& db, const std::string& email);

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

// A session opened for an account: its first tokens and the account as it then was.
struct SignedIn {
    TokenPair tokens;
    User user;
};

// Raises the sign-up form's field errors, an address already taken included.
void check_signup(AccountContext& ctx, const SignupInput& in);
// Makes the account with the password's hash, signs it in and sends the verification mail.
// Raises the taken-address error when the address was taken meanwhile.
SignedIn create_account(AccountContext& ctx, const SignupInput& in,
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
// Opens a session for an account whose password `checked_hash` was matched; raises "Invalid
// email or password." when the password changed meanwhile.
SignedIn open_login_session(AccountContext& ctx, std::int64_t user_id,
                            const std::string& checked_hash);

// The provider's account a social sign-in linked.
struct SocialAccount {
    std::string provider;  // "google" or "apple"
    std::string uid;       // "<provider>:<address in lower case>"
    std::string email;
    std::string name;  // the address up to its "@"
};
struct SocialSignIn {
    SignedIn signed_in;
    SocialAccount account;
};
// Sign-in through Google or Apple with an address the provider vouches for: the account of that
// address (marked verified), or a new one without a password.
SocialSignIn social_login(AccountContext& ctx, const std::string& provider,
                          const std::string& email, const std::string& timezone,
                          const std::string& registration_source);

void send_verification(AccountContext& ctx, const User& user);
// Marks the link's account verified and answers it as it is now; raises for an empty, bad, used
// or expired token.
User verify_email(AccountContext& ctx, const std::string& token);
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
struct PasswordChangeInput {
    std::string current_password, new_password, new_password_confirm;
};
// Checks the current password (when the account has one) and the new one, and hashes the new
// one; reads no store.
PasswordChange prepare_password_change(const User& user, const PasswordChangeInput& in);
// Stores the new hash; "Current password is incorrect." when the password changed meanwhile.
void change_password(Db& db, std::int64_t user_id, const PasswordChange& change, Millis now);
// Applies the changed profile fields and answers the account as it is now; raises field errors
// for wrong values, and then changes nothing.
User update_profile(Db& db, std::int64_t user_id, const ProfileChanges& changes, Millis now);

// Removes every area, activity, entry, tile and pomodoro record of the user; keeps the account.
void clear_user_data(Db& db, std::int64_t user_id);
void delete_account(Db& db, std::int64_t user_id);

}  // namespace orvella

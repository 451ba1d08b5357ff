/*
 * Runs sign-up, login, mailed links, password changes and profile edits on top of the store's
 * functions. Work that needs a password hash is split in two: one call checks the input or the
 * password, and a later one writes in a transaction and tests again what may have changed in
 * between. Sign-up goes from check_signup to create_account, login from login_account through
 * password_matches to open_login_session, and a password change from prepare_password_change to
 * change_password. Mailed links carry a random token; the store is handed its hash, and the token
 * is used up in the transaction that applies its effect.
 */
#include "domain/accounts.h"

#include <algorithm>

#include "store/db.h"
#include "util/crypto.h"
#include "util/error.h"
#include "util/utf8.h"

namespace orvella {

namespace {

// The mail texts below spell out both lifetimes (three days and one hour), so a change here needs
// the wording changed too: 72 * 3600 * 1000 is 259,200,000 ms, three days.
constexpr Millis kVerifyLifetime = 72LL * 3600 * 1000;
constexpr Millis kResetLifetime = 3600LL * 1000;
// Compared with utf8_length, not with the byte count. The error text below repeats the number.
constexpr std::size_t kMaxPassword = 256;

// The profile's pomodoro settings and the values each may take; the names are the fields their
// errors are reported under.
struct WholeSetting {
    const char* name;
    // A pointer to member lets update_profile reach the field as `changes.pomodoro.*f.change`, so
    // one loop serves the whole table. A setting left out of these tables would be neither checked
    // there nor counted as a change.
    FieldChange<std::int64_t> PomodoroChanges::*change;
    // Both ends are allowed values.
    int lo, hi;
};
const WholeSetting kPomodoroWholes[] = {
    {"pomodoro_focus_duration", &PomodoroChanges::focus_duration, 1, 120},
    {"pomodoro_short_break_duration", &PomodoroChanges::short_break_duration, 1, 60},
    {"pomodoro_long_break_duration", &PomodoroChanges::long_break_duration, 1, 120},
    {"pomodoro_sessions_before_long_break", &PomodoroChanges::sessions_before_long_break, 1, 10},
    {"pomodoro_extra_focus_minutes", &PomodoroChanges::extra_focus_minutes, 1, 60},
    {"pomodoro_extra_break_minutes", &PomodoroChanges::extra_break_minutes, 1, 60},
};
struct BoolSetting {
    const char* name;
    FieldChange<bool> PomodoroChanges::*change;
};
const BoolSetting kPomodoroBools[] = {
    {"pomodoro_enabled", &PomodoroChanges::enabled},
    {"pomodoro_auto_switch_mode", &PomodoroChanges::auto_switch_mode},
    {"pomodoro_prompt_activity_switch", &PomodoroChanges::prompt_activity_switch},
    {"pomodoro_nudge_dismissed", &PomodoroChanges::nudge_dismissed},
};
struct SoundSetting {
    const char* name;
    FieldChange<std::string> PomodoroChanges::*change;
};
const SoundSetting kPomodoroSounds[] = {
    {"pomodoro_sound_focus_end", &PomodoroChanges::sound_focus_end},
    {"pomodoro_sound_break_end", &PomodoroChanges::sound_break_end},
    {"pomodoro_sound_extra_time", &PomodoroChanges::sound_extra_time},
};

std::string lower(std::string s) {
    // Goes byte by byte, not by UTF-8 character. The lambda takes unsigned char because
    // std::tolower is undefined for negative values, which a plain char may hold for bytes above
    // 127.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    // Blank text has no first character to keep, and substr would throw if given npos as its
    // start.
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    // For "  a b " b is 2 and e is 4, so three characters are kept: "a b".
    return s.substr(b, e - b + 1);
}

// An unknown zone does not stop a sign-up, it becomes UTC; update_profile, in contrast, refuses
// one.
std::string zone_or_utc(const std::string& zone) { return is_valid_time_zone(zone) ? zone : "UTC"; }

// An empty source is stored as absent rather than as empty text, and a longer one is cut by
// utf8_prefix to its limit of 32.
std::optional<std::string> registration_source_of(const std::string& source) {
    if (source.empty()) return std::nullopt;
    return utf8_prefix(source, 32);
}

// Reports at most one error per field, the first that applies, but tests both fields: "abc"
// confirmed by "abd" is both too short and not matching.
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
    std::string token = random_token(32);
    // The store gets the SHA-256 of the token; the token itself leaves only through the return
    // value, for the mail. It therefore cannot be read back later, and sending again means issuing
    // a new one.
    replace_email_token(db, user_id, kind, sha256_hex(token), now + lifetime);
    return token;
}

// The user of an unused, unexpired token of that kind, marking it used.
std::optional<std::int64_t> use_email_token(Db& db, const std::string& token, const char* kind,
                                            Millis now) {
    // Text of an impossible length is turned away before it is hashed or looked up.
    if (token.empty() || token.size() > 200) return std::nullopt;
    return take_email_token(db, sha256_hex(token), kind, now);
}

// The user must exist, since the result of find_user is dereferenced unchecked. Callers run this
// inside their own transaction, after inserting or finding the user, so the session is committed
// together with their other changes.
SignedIn sign_in(AccountContext& ctx, std::int64_t user_id) {
    auto tokens = open_session(ctx.db, ctx.tokens, user_id, ctx.now);
    return SignedIn{std::move(tokens), *find_user(ctx.db, user_id)};
}

// Does not commit: the caller holds the transaction in which the token is stored.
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

// Lookups go through the same key that create_account stores, so case and surrounding blanks in
// the typed address make no difference.
std::optional<User> find_user_by_email(Db& db, const std::string& email) {
    return find_user_by_email_key(db, email_key(email));
}

std::string email_key(const std::string& email) { return lower(trim(email)); }

// A plain shape check: exactly one '@', not in first place, no blanks or control characters, and a
// last dot inside the domain. Surrounding blanks fail too, so callers with typed input trim first.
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

// Writes nothing and gathers the errors of all fields before throwing, so that a form can show
// them at once.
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
    // The store is asked only when the address itself had no error. This answer is provisional, as
    // another sign-up may take the address before create_account runs.
    if (!errors.has("email") && find_user_by_email(ctx.db, email))
        errors.add("email", "A user with this email already exists.");
    errors.raise_if_any();
}

SignedIn create_account(AccountContext& ctx, const SignupInput& in,
                        const std::string& password_hash) {
    std::string email = trim(in.email);
    Transaction tx(ctx.db);
    // Asked again inside the transaction, because the address may have been taken since
    // check_signup.
    if (find_user_by_email(ctx.db, email))
        throw field_error("email", "A user with this email already exists.");
    // The address is stored as typed apart from the trimming, and its lowercase key beside it. The
    // `false` leaves it unverified until the mailed link is used.
    std::int64_t id =
        insert_user(ctx.db,
                    NewUser{email, email_key(email), password_hash, false, zone_or_utc(in.timezone),
                            registration_source_of(in.registration_source)},
                    ctx.now);
    auto out = sign_in(ctx, id);
    send_verification(ctx, out.user);
    tx.commit();
    return out;
}

// Only finds the account; the password is not checked here beyond being present. An unknown
// address gives nullopt rather than an error, which password_matches accepts.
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
    // A function-local static is initialised once even when several threads arrive together; the
    // first call pays for the hashing.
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

SignedIn open_login_session(AccountContext& ctx, std::int64_t user_id,
                            const std::string& checked_hash) {
    Transaction tx(ctx.db);
    auto user = find_user(ctx.db, user_id);
    // checked_hash is the one the password was verified against. If the password was changed
    // meanwhile the hashes differ and the login fails; an account without a password differs from
    // any string.
    if (!user || user->password_hash != checked_hash) throw invalid("Invalid email or password.");
    auto out = sign_in(ctx, user_id);
    tx.commit();
    return out;
}

SocialSignIn social_login(AccountContext& ctx, const std::string& provider,
                          const std::string& email, const std::string& timezone,
                          const std::string& registration_source) {
    // An accepted address holds no blanks, so lower(email) below equals email_key(email) without
    // trimming.
    if (!is_valid_email(email)) throw invalid("The provider did not give a usable e-mail address.");
    Transaction tx(ctx.db);
    auto user = find_user_by_email(ctx.db, email);
    std::int64_t id;
    if (user) {
        id = user->id;
        // The provider vouches for the address.
        set_email_verified(ctx.db, id, std::nullopt);
    } else {
        // No password hash, and verified from the start. Such an account can still get a password
        // later, through a reset link or prepare_password_change.
        id = insert_user(ctx.db,
                         NewUser{email, lower(email), std::nullopt, true, zone_or_utc(timezone),
                                 registration_source_of(registration_source)},
                         ctx.now);
    }
    std::string uid = provider + ":" + lower(email);
    link_social_account(ctx.db, id, provider, uid, email, ctx.now);
    auto signed_in = sign_in(ctx, id);
    tx.commit();
    return SocialSignIn{std::move(signed_in),
                        SocialAccount{provider, uid, email, email.substr(0, email.find('@'))}};
}

void send_verification(AccountContext& ctx, const User& user) {
    std::string token = issue_email_token(ctx.db, user.id, "verify", ctx.now, kVerifyLifetime);
    ctx.mailer.send(
        Mail{user.email, "Verify your Orvella e-mail address",
             "Welcome to Orvella.\n\nConfirm your e-mail address here (the link works once, for "
             "three days):\n" +
                 ctx.site + "/verify-email/" + token + "\n"});
}

// An unknown, used or expired token gives the same error, thrown before anything is committed.
User verify_email(AccountContext& ctx, const std::string& token) {
    if (token.empty()) throw field_error("token", "This field is required.");
    Transaction tx(ctx.db);
    auto uid = use_email_token(ctx.db, token, "verify", ctx.now);
    if (!uid) throw invalid("Invalid or expired verification link.");
    set_email_verified(ctx.db, *uid, ctx.now);
    tx.commit();
    return *find_user(ctx.db, *uid);
}

void resend_verification(AccountContext& ctx, const std::string& email) {
    if (trim(email).empty()) throw field_error("email", "This field is required.");
    auto user = find_user_by_email(ctx.db, email);
    // Returns silently for an unknown or already verified address, so the caller sees no
    // difference from a mail that was sent.
    if (!user || user->is_email_verified) return;
    Transaction tx(ctx.db);
    send_verification(ctx, *user);
    tx.commit();
}

void forgot_password(AccountContext& ctx, const std::string& email) {
    if (trim(email).empty()) throw field_error("email", "This field is required.");
    if (!is_valid_email(trim(email))) throw field_error("email", "Enter a valid email address.");
    auto user = find_user_by_email(ctx.db, email);
    // An unknown address ends without an error, like a sent mail. Whether the account has a
    // password is not asked.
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

// Using up the token, storing the new hash and ending the sessions are one transaction, so a
// failure before the commit does not spend the link without changing the password.
std::int64_t reset_password(AccountContext& ctx, const std::string& token,
                            const std::string& password_hash) {
    Transaction tx(ctx.db);
    auto uid = use_email_token(ctx.db, token, "reset", ctx.now);
    if (!uid) throw field_error("token", "Invalid or expired reset link.");
    // Whoever knew the old password is signed out everywhere.
    set_password_hash_and_verify(ctx.db, *uid, password_hash, ctx.now);
    revoke_all_sessions(ctx.db, *uid);
    tx.commit();
    return *uid;
}

PasswordChange prepare_password_change(const User& user, const PasswordChangeInput& in) {
    FieldErrors errors;
    // An account without a password, such as one made by social_login, has no current password to
    // give and may set its first one.
    if (user.password_hash) {
        if (in.current_password.empty())
            errors.add("current_password", "This field is required.");
        else if (utf8_length(in.current_password) > kMaxPassword ||
                 !verify_password(*user.password_hash, in.current_password))
            errors.add("current_password", "Current password is incorrect.");
    }
    add_password_errors(errors, "new_password", "new_password_confirm", in.new_password,
                        in.new_password_confirm);
    errors.raise_if_any();
    // Reached only when all checks passed, so refused input never costs a new hash. The old hash
    // travels along for change_password to compare.
    return PasswordChange{user.password_hash, hash_password(in.new_password)};
}

void change_password(Db& db, std::int64_t user_id, const PasswordChange& change, Millis now) {
    Transaction tx(db);
    auto user = find_user(db, user_id);
    if (!user) throw not_found_error();
    // Refuses the change if the password was altered after it was checked. Both sides are
    // optional: two absent hashes are equal, so a first password goes through unless another was
    // set meanwhile.
    if (user->password_hash != change.checked_hash)
        throw field_error("current_password", "Current password is incorrect.");
    set_password_hash(db, user_id, change.new_hash, now);
    tx.commit();
}

namespace {

// Whether the change is absent or holds an allowed value.
template <class T, class Allowed>
bool acceptable(const FieldChange<T>& change, Allowed allowed) {
    // A field that is present but null is refused, while an absent one is left alone.
    return !change.present || (change.value && allowed(*change.value));
}

}  // namespace

User update_profile(Db& db, std::int64_t user_id, const ProfileChanges& changes, Millis now) {
    FieldErrors errors;
    bool any = changes.timezone.present || changes.use_areas.present;
    // For booleans any value will do, so only null fails.
    auto any_value = [](const auto&) { return true; };
    if (!acceptable(changes.timezone, [](const std::string& z) { return is_valid_time_zone(z); }))
        errors.add("timezone", "Unknown time zone.");
    if (!acceptable(changes.use_areas, any_value)) errors.add("use_areas", "Must be a boolean.");
    for (auto& f : kPomodoroWholes) {
        auto& change = changes.pomodoro.*f.change;
        any = any || change.present;
        // For pomodoro_focus_duration 1 and 120 pass, while 0 and 121 are reported.
        if (!acceptable(change, [&f](std::int64_t n) { return n >= f.lo && n <= f.hi; }))
            errors.add(f.name, "Must be a whole number from " + std::to_string(f.lo) + " to " +
                                   std::to_string(f.hi) + ".");
    }
    for (auto& f : kPomodoroBools) {
        auto& change = changes.pomodoro.*f.change;
        any = any || change.present;
        if (!acceptable(change, any_value)) errors.add(f.name, "Must be a boolean.");
    }
    for (auto& f : kPomodoroSounds) {
        auto& change = changes.pomodoro.*f.change;
        any = any || change.present;
        // Only the length is checked, 1 to 64 bytes; the name is not looked up in a list of
        // sounds.
        if (!acceptable(change, [](const std::string& s) { return !s.empty() && s.size() <= 64; }))
            errors.add(f.name, "Must be a sound name.");
    }
    // One bad field refuses the whole request, so the valid ones are not stored either.
    errors.raise_if_any();
    // A request without changes writes nothing and just returns the current profile.
    if (any) {
        Transaction tx(db);
        update_profile_fields(db, user_id, changes, now);
        tx.commit();
    }
    return *find_user(db, user_id);
}

void clear_user_data(Db& db, std::int64_t user_id) {
    Transaction tx(db);
    erase_user_data(db, user_id);
    tx.commit();
}

void delete_account(Db& db, std::int64_t user_id) {
    Transaction tx(db);
    erase_account(db, user_id);
    tx.commit();
}

}  // namespace orvella

// Accounts and profile: sign-up, sign-in (e-mail, Google, Apple), tokens, verification, passwords,
// the profile, erasing data and the analytics identity.
#include <algorithm>
#include <boost/json.hpp>
#include <mutex>

#include "domain/accounts.h"
#include "domain/accounts_limits.h"
#include "domain/dev_oauth.h"
#include "domain/entries.h"
#include "http/accounts_json.h"
#include "http/responses.h"
#include "http/routes.h"
#include "http/sessions_json.h"
#include "util/crypto.h"

namespace orvella {

namespace {

// Collects what the account functions need from the app, together with the request's time. The
// members are filled by position, so their order here has to follow the declaration of
// AccountContext. Handlers build one per request and do not keep it.
AccountContext account_context(RouteContext& ctx) {
    auto& app = ctx.app();
    return AccountContext{
        app.db, app.tokens, app.mailer, app.config.site(), app.config.captcha_secret, ctx.now()};
}

// Carries the checked form and the finished hash from the sign-up's prepare step to its handler.
struct PreparedSignup {
    SignupInput input;
    std::string password_hash;
};

struct CheckedLogin {
    std::int64_t user_id;  // 0 when the address and password open no account
    std::string password_hash;
    std::vector<LimitKey> limits;  // the account's first
    AttemptCheck check;
};

// A request counted against its limits: the keys, and the hold that counts it as on its way
// until it is answered.
struct LimitedRequest {
    std::vector<LimitKey> limits;
    AttemptCheck check;
};

struct PreparedReset {
    LimitedRequest limited;
    std::string password_hash;
};

LimitSchedule limit_schedule(RouteContext& ctx) {
    auto& c = ctx.app().config;
    return LimitSchedule{c.free_attempts, c.free_attempts_per_address, c.attempt_delay_ms,
                         c.attempt_delay_max_ms};
}

// The socket's peer, or behind a trusted proxy the address it forwarded for. Each proxy appends
// the peer it saw, so the nearest entry that is not one of ours is the client; entries further
// left were written by the client and prove nothing.
std::string client_address(RouteContext& ctx) {
    const auto& request = ctx.request();
    const auto& trusted = ctx.app().config.trusted_proxies;
    auto is_trusted = [&](const std::string& a) {
        return std::find(trusted.begin(), trusted.end(), a) != trusted.end();
    };
    const std::string* forwarded = request.header("x-forwarded-for");
    if (!forwarded || !is_trusted(request.peer_address)) return request.peer_address;
    std::string chosen = request.peer_address;
    std::size_t end = forwarded->size();
    while (end > 0) {
        std::size_t comma = forwarded->rfind(',', end - 1);
        std::size_t begin = comma == std::string::npos ? 0 : comma + 1;
        std::string entry = forwarded->substr(begin, end - begin);
        auto b = entry.find_first_not_of(" \t");
        auto e = entry.find_last_not_of(" \t");
        entry = b == std::string::npos ? "" : entry.substr(b, e - b + 1);
        if (!entry.empty()) {
            chosen = entry;
            if (!is_trusted(entry)) break;
        }
        if (comma == std::string::npos) break;
        end = comma;
    }
    return chosen;
}

// Checks a request's limits under a short store lock (429 when it must wait), in a route's
// prepare step, so that a refused request never reaches the write queue.
LimitedRequest check_limits(RouteContext& ctx, std::vector<LimitKey> limits) {
    std::lock_guard lock(ctx.app().lock);
    auto check = check_attempts(ctx.db(), limit_schedule(ctx), limits, ctx.now());
    return LimitedRequest{std::move(limits), std::move(check)};
}

LimitedRequest check_mail_limits(RouteContext& ctx, LimitScope account, LimitScope address) {
    return check_limits(ctx, {account_key(account, body_text(ctx.body(), "email")),
                              {address, client_address(ctx)}});
}

// Runs a route's handler, counting the 400 errors it raises as failed attempts.
HttpResponse counting_failures(RouteContext& ctx, const LimitedRequest& limited,
                               const std::function<HttpResponse()>& handler) {
    HttpResponse out;
    if (auto refused = count_failures(ctx.db(), limited.limits, ctx.now(), limited.check.hold,
                                      [&] { out = handler(); }))
        return error_response(*refused);
    return out;
}

void require_confirmation(const json::object& body) {
    if (body_text(body, "confirmation") != "delete")
        throw field_error("confirmation", "Type \"delete\" to confirm.");
}

// Google and Apple: codes and identity tokens come from the development authorization pages;
// the real providers cannot be reached from here.
HttpResponse provider_login(RouteContext& ctx, const std::string& provider) {
    auto body = ctx.body();
    std::string title = provider == "google" ? "Google" : "Apple";
    std::string code = body_text(body, "authorization_code");
    std::string id_token = body_text(body, provider == "google" ? "id_token" : "identity_token");
    if (code.empty() && id_token.empty())
        throw invalid(provider == "google" ? "authorization_code or id_token is required."
                                           : "authorization_code or identity_token is required.");
    auto* dev = ctx.app().dev_oauth.get();
    if (!dev) throw invalid(title + " sign-in is not configured on this service.");
    // A code requested with a PKCE challenge is good only with its verifier.
    std::string verifier = code.empty() ? "" : body_text(body, "code_verifier");
    if (!verifier.empty() && !is_pkce_verifier(verifier))
        throw invalid("code_verifier must be 43 to 128 letters, digits or the characters - . _ ~.");
    auto grant = dev->redeem(code.empty() ? id_token : code, provider, verifier, ctx.now());
    if (!grant) throw invalid("Invalid or expired " + title + " authorization.");
    if (!code.empty()) {
        // As with the real providers, the code is only good for the address it was issued to.
        std::string redirect = body_text(body, "redirect_uri");
        auto strip = [](std::string s) {
            while (!s.empty() && s.back() == '/') s.pop_back();
            return s;
        };
        if (redirect.empty() || strip(redirect) != strip(grant->redirect_uri))
            throw invalid("redirect_uri does not match the authorization request.");
    }
    auto ac = account_context(ctx);
    return ok(
        social_sign_in_json(social_login(ac, provider, grant->email, body_text(body, "timezone"),
                                         body_text(body, "registration_source"))));
}

}  // namespace

void register_accounts_routes(Router& router) {
    prepare_password_checks();
    // Passwords are hashed and checked in the routes' prepare steps, on the work pool and without
    // the store lock, so that a sign-in never holds up anyone else's requests.
    router.add_prepared(
        Method::Post, "/api/auth/signup/", Access::Public,
        [](RouteContext& ctx, const PreparedSignup& prepared) {
            auto ac = account_context(ctx);
            return created(
                signed_in_json(create_account(ac, prepared.input, prepared.password_hash)));
        },
        [](RouteContext& ctx) {
            auto in = parse_signup(ctx.body());
            {
                std::lock_guard lock(ctx.app().lock);
                auto ac = account_context(ctx);
                check_signup(ac, in);
            }
            std::string hash = hash_password(in.password);
            return PreparedSignup{std::move(in), std::move(hash)};
        });

    router.add_prepared(
        Method::Post, "/api/auth/login/", Access::Public,
        [](RouteContext& ctx, const CheckedLogin& checked) {
            // A wrong password is answered here, in the write batch, so that its count is kept.
            if (!checked.user_id) {
                count_attempt(ctx.db(), checked.limits, ctx.now(), checked.check.hold);
                return error_response(invalid("Invalid email or password."));
            }
            auto ac = account_context(ctx);
            auto out = open_login_session(ac, checked.user_id, checked.password_hash);
            if (checked.check.had_attempts) clear_attempts(ctx.db(), checked.limits.front());
            checked.check.hold->release();
            return ok(signed_in_json(out));
        },
        [](RouteContext& ctx) {
            auto body = ctx.body();
            std::string email = body_text(body, "email"), password = body_text(body, "password");
            std::vector<LimitKey> limits{account_key(LimitScope::SignInAccount, email),
                                         {LimitScope::SignInAddress, client_address(ctx)}};
            std::optional<User> user;
            AttemptCheck check;
            {
                std::lock_guard lock(ctx.app().lock);
                user = login_account(ctx.db(), email, password);
                // Before the hash: a refused attempt costs none.
                check = check_attempts(ctx.db(), limit_schedule(ctx), limits, ctx.now());
            }
            bool matches = password_matches(user, password);
            return CheckedLogin{matches ? user->id : 0,
                                matches ? *user->password_hash : std::string(), std::move(limits),
                                std::move(check)};
        });

    // A refused provider code counts against the client's address.
    auto check_social = [](RouteContext& ctx) {
        return check_limits(ctx, {{LimitScope::SocialSignInAddress, client_address(ctx)}});
    };
    router.add_prepared(
        Method::Post, "/api/auth/google/", Access::Public,
        [](RouteContext& ctx, const LimitedRequest& limited) {
            return counting_failures(ctx, limited, [&] { return provider_login(ctx, "google"); });
        },
        check_social);
    router.add_prepared(
        Method::Post, "/api/auth/apple/", Access::Public,
        [](RouteContext& ctx, const LimitedRequest& limited) {
            return counting_failures(ctx, limited, [&] { return provider_login(ctx, "apple"); });
        },
        check_social);

    router.add(Method::Post, "/api/token/refresh/", Access::Public, [](RouteContext& ctx) {
        auto body = ctx.body();
        std::string refresh = body_text(body, "refresh");
        if (refresh.empty()) throw field_error("refresh", "This field is required.");
        auto pair = refresh_session(ctx.db(), ctx.app().tokens, refresh, ctx.now());
        if (!pair) return unauthorized("Token is invalid or expired");
        return ok(token_pair_json(*pair));
    });

    router.add(Method::Post, "/api/auth/logout/", Access::User, [](RouteContext& ctx) {
        revoke_session(ctx.db(), ctx.user().session_id);
        ctx.close_session();
        return ok(json::object{{"detail", "Successfully logged out."}});
    });

    router.add(Method::Get, "/api/auth/profile/", Access::User, [](RouteContext& ctx) {
        auto user = find_user(ctx.db(), ctx.user_id());
        if (!user) return not_found();
        return ok(json::object{{"user", user_json(*user)}});
    });
    // Some clients read the profile at auth/me/.
    router.add(Method::Get, "/api/auth/me/", Access::User, [](RouteContext& ctx) {
        auto user = find_user(ctx.db(), ctx.user_id());
        if (!user) return not_found();
        return ok(json::object{{"user", user_json(*user)}});
    });

    router.add(Method::Patch, "/api/auth/profile/", Access::User, [](RouteContext& ctx) {
        auto user =
            update_profile(ctx.db(), ctx.user_id(), parse_profile_changes(ctx.body()), ctx.now());
        return ok(json::object{{"user", user_json(user)}});
    });

    router.add(Method::Post, "/api/auth/verify-email/", Access::Public, [](RouteContext& ctx) {
        auto token = body_text(ctx.body(), "token");
        auto ac = account_context(ctx);
        auto user = verify_email(ac, token);
        return ok(
            json::object{{"message", "Email verified successfully."}, {"user", user_json(user)}});
    });

    // Each request that may send a mail counts, for its mailbox whether or not it has an account
    // (so a refusal tells nothing either) and for the client's address.
    router.add_prepared(
        Method::Post, "/api/auth/resend-verification/", Access::Public,
        [](RouteContext& ctx, const LimitedRequest& limited) {
            auto body = ctx.body();
            auto ac = account_context(ctx);
            resend_verification(ac, body_text(body, "email"));
            count_attempt(ctx.db(), limited.limits, ctx.now(), limited.check.hold);
            return ok(json::object{
                {"message",
                 "If the address belongs to an unverified account, a new link is on its way."}});
        },
        [](RouteContext& ctx) {
            return check_mail_limits(ctx, LimitScope::ResendVerificationAccount,
                                     LimitScope::ResendVerificationAddress);
        });

    router.add_prepared(
        Method::Post, "/api/auth/forgot-password/", Access::Public,
        [](RouteContext& ctx, const LimitedRequest& limited) {
            auto body = ctx.body();
            auto ac = account_context(ctx);
            forgot_password(ac, body_text(body, "email"));
            count_attempt(ctx.db(), limited.limits, ctx.now(), limited.check.hold);
            return ok(json::object{
                {"message", "If an account exists for this address, a reset link has been sent."}});
        },
        [](RouteContext& ctx) {
            return check_mail_limits(ctx, LimitScope::ForgotPasswordAccount,
                                     LimitScope::ForgotPasswordAddress);
        });

    router.add_prepared(
        Method::Post, "/api/auth/reset-password/", Access::Public,
        [](RouteContext& ctx, const PreparedReset& prepared) {
            auto ac = account_context(ctx);
            std::int64_t user_id = 0;
            // A bad or used link counts against the client's address.
            auto& limited = prepared.limited;
            if (auto refused =
                    count_failures(ctx.db(), limited.limits, ctx.now(), limited.check.hold, [&] {
                        user_id = reset_password(ac, body_text(ctx.body(), "token"),
                                                 prepared.password_hash);
                    }))
                return error_response(*refused);
            // The revoked sessions' sockets go too, as on logout.
            ctx.close_user(user_id);
            return ok(json::object{{"message", "Password has been reset."}});
        },
        [](RouteContext& ctx) {
            auto body = ctx.body();
            std::string password = body_text(body, "new_password");
            check_new_password("new_password", "new_password_confirm", password,
                               body_text(body, "new_password_confirm"));
            auto limited =
                check_limits(ctx, {{LimitScope::ResetPasswordAddress, client_address(ctx)}});
            return PreparedReset{std::move(limited), hash_password(password)};
        });

    router.add_prepared(
        Method::Post, "/api/auth/change-password/", Access::User,
        [](RouteContext& ctx, const PasswordChange& change) {
            change_password(ctx.db(), ctx.user_id(), change, ctx.now());
            return ok(json::object{{"message", "Password changed successfully."}});
        },
        [](RouteContext& ctx) {
            std::optional<User> user;
            {
                std::lock_guard lock(ctx.app().lock);
                user = find_user(ctx.db(), ctx.user_id());
            }
            if (!user) throw not_found_error();
            return prepare_password_change(*user, parse_password_change(ctx.body()));
        });

    router.add(Method::Post, "/api/auth/clear-all-data/", Access::User, [](RouteContext& ctx) {
        require_confirmation(ctx.body());
        auto running = running_entry(ctx.db(), ctx.user_id());
        clear_user_data(ctx.db(), ctx.user_id());
        if (running) ctx.broadcast({{"type", "entry_deleted"}, {"entry_id", running->id}});
        ctx.broadcast(
            {{"type", "pomodoro_state_changed"}, {"state", json::object{{"active", false}}}});
        return ok(json::object{{"message", "All data cleared."}});
    });

    router.add(Method::Post, "/api/auth/delete-account/", Access::User, [](RouteContext& ctx) {
        require_confirmation(ctx.body());
        delete_account(ctx.db(), ctx.user_id());
        ctx.close_user(ctx.user_id());
        return ok(json::object{{"message", "Account deleted."}});
    });

    router.add(Method::Get, "/api/auth/posthog-identity/", Access::User, [](RouteContext& ctx) {
        std::string distinct_id = ctx.user().email;
        return ok(json::object{
            {"distinct_id", distinct_id},
            {"hash", hmac_sha256_hex(ctx.app().config.analytics_secret, distinct_id)}});
    });
}

}  // namespace orvella

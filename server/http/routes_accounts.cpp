// Accounts and profile: sign-up, sign-in (e-mail, Google, Apple), tokens, verification, passwords,
// the profile, erasing data and the analytics identity.
#include <boost/json.hpp>
#include <mutex>

#include "domain/accounts.h"
#include "domain/dev_oauth.h"
#include "domain/entries.h"
#include "http/responses.h"
#include "http/routes.h"
#include "util/crypto.h"

namespace orvella {

namespace {

AccountContext account_context(RouteContext& ctx) {
    auto& app = ctx.app();
    return AccountContext{
        app.db, app.tokens, app.mailer, app.config.site(), app.config.captcha_secret, ctx.now()};
}

std::string str(const json::object& o, const char* key) { return opt_string(o, key).value_or(""); }

SignupInput signup_input(const json::object& body) {
    SignupInput in{
        str(body, "email"),           str(body, "password"), str(body, "password_confirm"),
        str(body, "turnstile_token"), str(body, "timezone"), str(body, "registration_source")};
    if (in.password_confirm.empty()) in.password_confirm = str(body, "password_confirmation");
    return in;
}

struct PreparedSignup {
    SignupInput input;
    std::string password_hash;
};

struct CheckedLogin {
    std::int64_t user_id;
    std::string password_hash;
};

void require_confirmation(const json::object& body) {
    if (str(body, "confirmation") != "delete")
        throw field_error("confirmation", "Type \"delete\" to confirm.");
}

// Google and Apple: codes and identity tokens come from the development authorization pages;
// the real providers cannot be reached from here.
HttpResponse provider_login(RouteContext& ctx, const std::string& provider) {
    auto body = ctx.body();
    std::string title = provider == "google" ? "Google" : "Apple";
    std::string code = str(body, "authorization_code");
    std::string id_token = str(body, provider == "google" ? "id_token" : "identity_token");
    if (code.empty() && id_token.empty())
        throw invalid(provider == "google" ? "authorization_code or id_token is required."
                                           : "authorization_code or identity_token is required.");
    auto* dev = ctx.app().dev_oauth.get();
    if (!dev) throw invalid(title + " sign-in is not configured on this service.");
    // A code requested with a PKCE challenge is good only with its verifier.
    std::string verifier = code.empty() ? "" : str(body, "code_verifier");
    if (!verifier.empty() && !is_pkce_verifier(verifier))
        throw invalid("code_verifier must be 43 to 128 letters, digits or the characters - . _ ~.");
    auto grant = dev->redeem(code.empty() ? id_token : code, provider, verifier, ctx.now());
    if (!grant) throw invalid("Invalid or expired " + title + " authorization.");
    if (!code.empty()) {
        // As with the real providers, the code is only good for the address it was issued to.
        std::string redirect = str(body, "redirect_uri");
        auto strip = [](std::string s) {
            while (!s.empty() && s.back() == '/') s.pop_back();
            return s;
        };
        if (redirect.empty() || strip(redirect) != strip(grant->redirect_uri))
            throw invalid("redirect_uri does not match the authorization request.");
    }
    auto ac = account_context(ctx);
    return ok(social_login(ac, provider, grant->email, str(body, "timezone"),
                           str(body, "registration_source")));
}

}  // namespace

void register_accounts_routes(Router& router) {
    // Passwords are hashed and checked in the routes' prepare steps, on the work pool and without
    // the store lock, so that a sign-in never holds up anyone else's requests.
    router.add(
        Method::Post, "/api/auth/signup/", Access::Public,
        [](RouteContext& ctx) {
            auto& prepared = ctx.prepared<PreparedSignup>();
            auto ac = account_context(ctx);
            return created(create_account(ac, prepared.input, prepared.password_hash));
        },
        [](RouteContext& ctx) {
            auto in = signup_input(ctx.body());
            {
                std::lock_guard lock(ctx.app().lock);
                auto ac = account_context(ctx);
                check_signup(ac, in);
            }
            std::string hash = hash_password(in.password);
            ctx.set_prepared(PreparedSignup{std::move(in), std::move(hash)});
        });

    router.add(
        Method::Post, "/api/auth/login/", Access::Public,
        [](RouteContext& ctx) {
            auto& checked = ctx.prepared<CheckedLogin>();
            auto ac = account_context(ctx);
            return ok(open_login_session(ac, checked.user_id, checked.password_hash));
        },
        [](RouteContext& ctx) {
            auto body = ctx.body();
            std::string password = str(body, "password");
            std::optional<User> user;
            {
                std::lock_guard lock(ctx.app().lock);
                user = login_account(ctx.db(), str(body, "email"), password);
            }
            if (!user || !password_matches(*user, password))
                throw invalid("Invalid email or password.");
            ctx.set_prepared(CheckedLogin{user->id, *user->password_hash});
        });

    router.add(Method::Post, "/api/auth/google/", Access::Public,
               [](RouteContext& ctx) { return provider_login(ctx, "google"); });
    router.add(Method::Post, "/api/auth/apple/", Access::Public,
               [](RouteContext& ctx) { return provider_login(ctx, "apple"); });

    router.add(Method::Post, "/api/token/refresh/", Access::Public, [](RouteContext& ctx) {
        auto body = ctx.body();
        std::string refresh = str(body, "refresh");
        if (refresh.empty()) throw field_error("refresh", "This field is required.");
        auto pair = refresh_session(ctx.db(), ctx.app().tokens, refresh, ctx.now());
        if (!pair) return unauthorized("Token is invalid or expired");
        return ok(pair->to_json());
    });

    router.add(Method::Post, "/api/auth/logout/", Access::User, [](RouteContext& ctx) {
        revoke_session(ctx.db(), ctx.user().session_id);
        ctx.app().hub.close_session(ctx.user_id(), ctx.user().session_id);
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
        auto user = update_profile(ctx.db(), ctx.user_id(), ctx.body(), ctx.now());
        return ok(json::object{{"user", user_json(user)}});
    });

    router.add(Method::Post, "/api/auth/verify-email/", Access::Public, [](RouteContext& ctx) {
        auto body = ctx.body();
        std::string token = str(body, "token");
        if (token.empty()) throw field_error("token", "This field is required.");
        auto ac = account_context(ctx);
        return ok(verify_email(ac, token));
    });

    router.add(
        Method::Post, "/api/auth/resend-verification/", Access::Public, [](RouteContext& ctx) {
            auto body = ctx.body();
            auto ac = account_context(ctx);
            resend_verification(ac, str(body, "email"));
            return ok(json::object{
                {"message",
                 "If the address belongs to an unverified account, a new link is on its way."}});
        });

    router.add(Method::Post, "/api/auth/forgot-password/", Access::Public, [](RouteContext& ctx) {
        auto body = ctx.body();
        auto ac = account_context(ctx);
        forgot_password(ac, str(body, "email"));
        return ok(json::object{
            {"message", "If an account exists for this address, a reset link has been sent."}});
    });

    router.add(
        Method::Post, "/api/auth/reset-password/", Access::Public,
        [](RouteContext& ctx) {
            auto ac = account_context(ctx);
            auto user_id =
                reset_password(ac, str(ctx.body(), "token"), ctx.prepared<std::string>());
            // The revoked sessions' sockets go too, as on logout.
            ctx.app().hub.close_user(user_id);
            return ok(json::object{{"message", "Password has been reset."}});
        },
        [](RouteContext& ctx) {
            auto body = ctx.body();
            std::string password = str(body, "new_password");
            check_new_password("new_password", "new_password_confirm", password,
                               str(body, "new_password_confirm"));
            ctx.set_prepared(hash_password(password));
        });

    router.add(
        Method::Post, "/api/auth/change-password/", Access::User,
        [](RouteContext& ctx) {
            change_password(ctx.db(), ctx.user_id(), ctx.prepared<PasswordChange>(), ctx.now());
            return ok(json::object{{"message", "Password changed successfully."}});
        },
        [](RouteContext& ctx) {
            std::optional<User> user;
            {
                std::lock_guard lock(ctx.app().lock);
                user = find_user(ctx.db(), ctx.user_id());
            }
            if (!user) throw not_found_error();
            ctx.set_prepared(prepare_password_change(*user, ctx.body()));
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
        ctx.app().hub.close_user(ctx.user_id());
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

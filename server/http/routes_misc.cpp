// The desktop-version answer, the readiness probe, and the development stand-ins: the mail outbox
// and the Google and Apple authorization pages.
#include <boost/json.hpp>
#include <boost/url/url.hpp>

#include "domain/dev_oauth.h"
#include "domain/health.h"
#include "http/responses.h"
#include "http/routes.h"
#include "util/text.h"

namespace orvella {

namespace {

// One day, 86,400,000 ms. It bounds a single step, not the sum of several calls.
constexpr std::int64_t kDevClockMaxStepMs = 24LL * 60 * 60 * 1000;

// The body goes into the page as it is, so callers must escape whatever came from the request, as
// authorize_page does with html_escape.
HttpResponse html(int status, const std::string& body) {
    HttpResponse r;
    r.status = status;
    r.content_type = "text/html; charset=utf-8";
    r.body =
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>Development sign-in</title>"
        "<style>body{font-family:sans-serif;max-width:28rem;margin:4rem auto;padding:0 1rem}"
        "button{padding:.5rem "
        "1.5rem;margin-right:.5rem}input{width:100%;padding:.4rem;margin:.5rem 0 1rem}"
        "</style></head><body>" +
        body + "</body></html>";
    return r;
}

// A redirect is measured against these two: the configured site and the server's own origin.
std::vector<std::string> redirect_origins(App& app) {
    return {app.config.site(), app.config.own_origin};
}

// The refusal for an authorization request the stand-in cannot honour, or nothing.
std::optional<HttpResponse> refuse_request(RouteContext& ctx) {
    // Both the page and the decision run this check, since the decision can be requested without
    // the page. A bad redirect is answered with a page of its own, because the browser must not be
    // sent to an address that was not accepted.
    auto redirect = ctx.query("redirect_uri").value_or("");
    if (redirect.empty() || !is_allowed_redirect(redirect, redirect_origins(ctx.app())))
        return html(400,
                    "<h1>Invalid request</h1><p>The redirect_uri is missing or not allowed.</p>");
    // PKCE as the real providers take it; only the S256 method, the one the app sends.
    if (auto challenge = ctx.query("code_challenge");
        challenge && (ctx.query("code_challenge_method").value_or("") != "S256" ||
                      !is_pkce_challenge(*challenge)))
        return html(400,
                    "<h1>Invalid request</h1><p>The code_challenge must be an S256 challenge "
                    "with code_challenge_method=S256.</p>");
    return std::nullopt;
}

// Submitting a GET form replaces the query of its action, so the request's parameters travel on to
// decide as hidden inputs. Without them its check would find no redirect_uri.
HttpResponse authorize_page(RouteContext& ctx, const std::string& provider) {
    if (auto refusal = refuse_request(ctx)) return *refusal;
    std::string title = provider == "google" ? "Google" : "Apple";
    std::string hidden;
    // A parameter that was not sent gets no input, so decide sees it as absent too, not as empty.
    // The values come from the request and must be escaped.
    for (const char* key : {"redirect_uri", "state", "response_type", "client_id", "code_challenge",
                            "code_challenge_method"})
        if (auto v = ctx.query(key))
            hidden += "<input type=\"hidden\" name=\"" + std::string(key) + "\" value=\"" +
                      html_escape(*v) + "\">";
    std::string email = "dev." + provider + "@example.com";
    return html(
        200, "<h1>Sign in with " + title +
                 " (development)</h1>"
                 "<p>This page stands in for " +
                 title +
                 " on this machine.</p>"
                 "<form method=\"get\" action=\"/dev/oauth/" +
                 provider + "/decide\">" + hidden +
                 "<label for=\"email\">Account e-mail</label>"
                 "<input id=\"email\" name=\"email\" type=\"email\" value=\"" +
                 email +
                 "\">"
                 "<button type=\"submit\" name=\"decision\" value=\"allow\">Allow</button>"
                 "<button type=\"submit\" name=\"decision\" value=\"deny\">Deny</button></form>");
}

// Both decisions end in a redirect to the app: a denial carries an error, a consent carries a code
// or an identity token backed by a stored grant.
HttpResponse decide(RouteContext& ctx, const std::string& provider) {
    if (auto refusal = refuse_request(ctx)) return *refusal;
    auto redirect = ctx.query("redirect_uri").value_or("");
    // Checked above: an absolute address without user-info or control characters.
    boost::urls::url target(redirect);
    // This is a view into target, so each append changes the address itself, encodes the value and
    // keeps a query already there: "?x=1" becomes "?x=1&code=...".
    auto params = target.params();
    // Whatever is not exactly "allow", a missing decision included, counts as a denial.
    if (ctx.query("decision").value_or("") != "allow") {
        params.append({"error", "access_denied"});
    } else {
        std::string email = ctx.query("email").value_or("");
        // Only the first @ is looked at, and it needs text on both sides: "a@b" passes, "@b" fails
        // with at = 0, and "a@" fails because at + 1 equals the size of 2.
        auto at = email.find('@');
        if (email.empty() || email.size() > 254 || at == std::string::npos || at == 0 ||
            at + 1 == email.size())
            return html(400, "<h1>Invalid e-mail</h1><p>Go back and enter an address.</p>");
        // The type can be a list, so it is searched, not compared: "code id_token" yields an
        // identity token and no code. A missing type means "code".
        bool id_token =
            ctx.query("response_type").value_or("code").find("id_token") != std::string::npos;
        // The challenge binds a code to its exchange; an identity token has no exchange.
        DevGrant grant{provider, email, redirect, ctx.now() + 10 * 60 * 1000,
                       id_token ? "" : ctx.query("code_challenge").value_or("")};
        // The grant records the redirect and a time 600,000 ms, or ten minutes, from now; the app
        // receives only the text issued for it.
        std::string secret = ctx.app().dev_oauth->issue(grant, ctx.now());
        params.append({id_token ? "id_token" : "code", secret});
    }
    // The state goes back unchanged after a consent and after a denial, so the app can match the
    // answer to its request.
    if (auto state = ctx.query("state")) params.append({"state", *state});
    HttpResponse r;
    r.status = 302;
    // The redirect has no body, so it names no content type.
    r.content_type.clear();
    r.headers.emplace_back("Location", std::string(target.buffer()));
    // The address may hold a code or a token, which no cache should keep.
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

}  // namespace

void register_misc_routes(Router& router) {
    router.add(Method::Get, "/api/desktop-version/", Access::Public, [](RouteContext& ctx) {
        boost::json::object out;
        std::string site = ctx.app().config.site();
        // The three platforms share one configured version and differ only in the last part of the
        // download path.
        for (const char* platform : {"macos", "linux", "windows"})
            out[platform] = boost::json::object{{"version", ctx.app().config.desktop_version},
                                                {"download_url", site + "/download/" + platform}};
        auto r = ok(out);
        r.headers.emplace_back("Cache-Control", "no-store");
        return r;
    });

    // For a proxy or orchestrator: send traffic here only while the store answers and holds the
    // schema this binary speaks. Public, like /healthz (which the HTTP server answers itself).
    router.add(Method::Get, "/readyz", Access::Public, [](RouteContext& ctx) {
        HttpResponse r;
        // Proxies go by the status, so a problem must answer 503; the reason is there for people.
        if (auto problem = readiness_problem(ctx.db(), ctx.app().schema_version))
            r = json_response(503,
                              boost::json::object{{"status", "unavailable"}, {"reason", *problem}});
        else
            r = ok(boost::json::object{{"status", "ready"}});
        // A stored "ready" would hide a later failure.
        r.headers.emplace_back("Cache-Control", "no-store");
        return r;
    });

    // The development stand-ins exist only with --dev.
    if (!router.dev_enabled()) return;
    router.add(Method::Get, "/api/dev/outbox/", Access::Public, [](RouteContext& ctx) {
        boost::json::array out;
        for (auto& m : ctx.app().mailer.outbox())
            out.push_back(
                boost::json::object{{"to", m.to}, {"subject", m.subject}, {"text", m.text}});
        return ok(out);
    });
    // Moves the service clock forward, so that tests need not wait for time to pass.
    router.add(Method::Post, "/api/dev/clock/advance/", Access::Public, [](RouteContext& ctx) {
        auto body = ctx.body();
        auto ms = req_int(body, "milliseconds");
        // Negative steps are refused because the clock only moves forward; 0 and the full day are
        // both accepted.
        if (ms < 0 || ms > kDevClockMaxStepMs)
            throw field_error("milliseconds",
                              "Must be between 0 and " + std::to_string(kDevClockMaxStepMs) + ".");
        // Without a development clock the route answers as not found, but only after the body has
        // been checked.
        if (!ctx.app().dev_clock) return not_found();
        ctx.app().dev_clock->advance(ms);
        return ok(boost::json::object{{"now", format_iso(ctx.now())}});
    });
    // The lambdas take the provider by value: they live on in the router after the loop variable
    // is gone, so a reference would dangle.
    for (std::string provider : {"google", "apple"}) {
        router.add(Method::Get, "/dev/oauth/" + provider + "/authorize", Access::Public,
                   [provider](RouteContext& ctx) { return authorize_page(ctx, provider); });
        router.add(Method::Get, "/dev/oauth/" + provider + "/decide", Access::Public,
                   [provider](RouteContext& ctx) { return decide(ctx, provider); });
    }
}

}  // namespace orvella

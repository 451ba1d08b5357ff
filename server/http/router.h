// Maps method + path pattern to a handler. Patterns are written with "{name}" segments, e.g.
// "/api/areas/{id}/"; the router authenticates the bearer token for Access::User routes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "app/app.h"
#include "domain/sessions.h"
#include "http/http_types.h"
#include "util/json_util.h"
#include "util/time.h"

namespace orvella {

enum class Access { Public, User };

// What a handler is given.
class RouteContext {
public:
    RouteContext(const HttpRequest& request, App& app)
        : m_request(request), m_app(app), m_store(&app.db) {}

    const HttpRequest& request() const { return m_request; }
    App& app() { return m_app; }
    // The store the request runs on: a read's own connection in the read pool, or the shared one.
    Db& db() { return *m_store; }
    Millis now() const { return m_app.clock.now(); }

    // The signed-in user (only on Access::User routes).
    const AuthUser& user() const { return *m_user; }
    std::int64_t user_id() const { return m_user->id; }
    bool has_user() const { return m_user.has_value(); }

    // A "{name}" path segment; id_param answers 404 for a segment that is not a positive integer.
    const std::string& param(const std::string& name) const;
    std::int64_t id_param(const std::string& name = "id") const;
    std::optional<std::string> query(const std::string& name) const;
    // Typed query parameters: nullopt when absent or empty, 400 on the parameter when malformed
    // ("Enter a valid date (yyyy-MM-dd).", "A valid integer is required.") or out of [lo, hi]
    // ("Must be between lo and hi.").
    std::optional<LocalDate> date_query(const std::string& name) const;
    std::optional<std::int64_t> int_query(const std::string& name, std::int64_t lo,
                                          std::int64_t hi) const;
    // The body as a JSON object; 400 when it is not one. An empty body counts as {}.
    json::object body() const;

    // Sends a live message to every open socket of the signed-in user. In a write, it waits for
    // the commit that holds the write (and is dropped if the write is undone).
    void broadcast(const json::object& message);
    // Closes a user's sockets, or those of the signed-in user's session; in a write, once the
    // write is committed.
    void close_user(std::int64_t user_id);
    void close_session();

    void set_user(AuthUser user) { m_user = std::move(user); }
    void set_params(std::unordered_map<std::string, std::string> p) { m_params = std::move(p); }
    void set_store(Db& store) { m_store = &store; }
    // The write batch's part for this request while it runs in one; nullptr for reads.
    void set_write_scope(WriteScope* scope) { m_write = scope; }
    WriteScope* write_scope() const { return m_write; }

private:
    friend class Router;
    const HttpRequest& m_request;
    App& m_app;
    Db* m_store;
    WriteScope* m_write = nullptr;
    std::optional<AuthUser> m_user;
    std::unordered_map<std::string, std::string> m_params;
    // What the route's prepare step made for its handler; its type is the one the route was
    // registered with (Router::add_prepared), which alone reads it back.
    std::shared_ptr<const void> m_prepared;
};

using Handler = std::function<HttpResponse(RouteContext&)>;
// Slow work a route does before its handler, without the store lock (hashing a password): it runs
// on the service's work pool and may take the lock itself for a short read. Routes register it
// with add_prepared, which hands what it returns to the handler; the handler must check again
// whatever the read told, since another request may have changed it in between.
using Prepare = std::function<void(RouteContext&)>;

// The token of an "Authorization: Bearer …" header.
std::optional<std::string> bearer_token(const std::string* authorization);
// The signed-in user of an "Authorization: Bearer …" header, read from `store`, or the 401
// answer to give instead. Call it under the store lock (or on a read's own connection). In a
// write batch (`write` given), the sign-in may come from the batch's read ahead.
std::variant<AuthUser, HttpResponse> bearer_user(App& app, Db& store,
                                                 const std::string* authorization,
                                                 WriteScope* write = nullptr);

class Router {
public:
    // Development-only routes register themselves only when this is set.
    explicit Router(bool dev = false) : m_dev(dev) {}
    bool dev_enabled() const { return m_dev; }
    void add(Method method, const std::string& pattern, Access access, Handler handler);
    // A route with slow work first: `prepare(ctx)` runs off the store lock and returns a State,
    // which `handler(ctx, const State&)` is then given (in a write, each time it runs).
    template <class PrepareStep, class PreparedHandler>
    void add_prepared(Method method, const std::string& pattern, Access access,
                      PreparedHandler handler, PrepareStep prepare) {
        using State = std::decay_t<std::invoke_result_t<PrepareStep&, RouteContext&>>;
        static_assert(
            std::is_invocable_r_v<HttpResponse, PreparedHandler&, RouteContext&, const State&>,
            "the handler must take what the prepare step returns");
        add_route(
            method, pattern, access,
            [handler = std::move(handler)](RouteContext& ctx) {
                return handler(ctx, prepared<State>(ctx));
            },
            [prepare = std::move(prepare)](RouteContext& ctx) {
                ctx.m_prepared = std::make_shared<const State>(prepare(ctx));
            });
    }
    // Finds the route, authenticates, runs the handler under the store lock and turns errors into
    // answers; nullopt when no route matches the path (the caller may serve files instead).
    std::optional<HttpResponse> dispatch(const HttpRequest& request, App& app) const;

    struct Route {
        Method method;
        std::vector<std::string> segments;
        Access access;
        Handler handler;
        Prepare prepare;
    };
    // A request's route and its "{name}" segments.
    struct Match {
        const Route* route = nullptr;
        std::unordered_map<std::string, std::string> params;
    };
    // The route for the request: a Match, the 405 answer when the path is known only under other
    // methods, or monostate when no route knows the path.
    std::variant<std::monostate, Match, HttpResponse> find(const HttpRequest& request) const;
    // The steps of dispatch(), for callers that run them on different threads. prepare() runs the
    // route's prepare step (after authenticating under a short lock) with no lock held, and answers
    // the response to send instead of going on, if any. run() authenticates and runs the handler;
    // the caller holds the store lock. `failed`, when given, is set when the handler raised, so
    // that whatever it changed can be undone. In a write batch (the context's write scope set),
    // the signed-in user's lock is taken and a failure reported through that scope.
    std::optional<HttpResponse> prepare(const Match& match, RouteContext& ctx) const;
    HttpResponse run(const Match& match, RouteContext& ctx, bool* failed = nullptr) const;

private:
    void add_route(Method method, const std::string& pattern, Access access, Handler handler,
                   Prepare prepare);
    template <class State>
    static const State& prepared(const RouteContext& ctx) {
        if (!ctx.m_prepared) throw std::logic_error("the route's prepare step did not run");
        return *static_cast<const State*>(ctx.m_prepared.get());
    }
    static std::vector<std::string> split(const std::string& path);
    static std::vector<std::string_view> split_view(std::string_view path);
    static bool match(const Route& r, const std::vector<std::string_view>& segs,
                      std::unordered_map<std::string, std::string>* params);
    std::optional<HttpResponse> authenticate(const Route& route, RouteContext& ctx) const;

    bool m_dev;
    std::vector<Route> m_routes;
};

// The bearer token a write request to that route signs in with (empty for a public route), for
// WriteBatcher::submit to read ahead.
std::string write_access_token(const Router::Match& match, const HttpRequest& request);

}  // namespace orvella

/*
 * Finds the route for a request, signs the caller in where the route asks for it, and turns
 * exceptions into responses. dispatch shows the full order: find, then prepare, then run under the
 * store lock. One RouteContext carries the parameters and the user through these steps. When it
 * has a write scope, sign-in, hub messages and failures involve that scope as well.
 */
#include "http/router.h"

#include <iostream>

#include "domain/write_batch.h"
#include "http/responses.h"
#include "util/text.h"

namespace orvella {

const std::string& RouteContext::param(const std::string& name) const {
    // Static because the function returns a reference: a local string would be gone by the time
    // the caller reads it.
    static const std::string empty;
    auto it = m_params.find(name);
    return it == m_params.end() ? empty : it->second;
}

std::int64_t RouteContext::id_param(const std::string& name) const {
    auto v = parse_int(param(name));
    // Text that parse_int refuses and numbers below 1 raise the same error, so a handler that gets
    // an id can rely on it being positive.
    if (!v || *v <= 0) throw not_found_error();
    return *v;
}

std::optional<std::string> RouteContext::query(const std::string& name) const {
    auto it = m_request.query.find(name);
    if (it == m_request.query.end()) return std::nullopt;
    return it->second;
}

std::optional<LocalDate> RouteContext::date_query(const std::string& name) const {
    auto text = query(name);
    // A missing parameter and an empty one both count as not given; only text that fails to parse
    // is an error.
    if (!text || text->empty()) return std::nullopt;
    auto date = parse_date(*text);
    if (!date) throw field_error(name, "Enter a valid date (yyyy-MM-dd).");
    return date;
}

std::optional<std::int64_t> RouteContext::int_query(const std::string& name, std::int64_t lo,
                                                    std::int64_t hi) const {
    auto text = query(name);
    if (!text || text->empty()) return std::nullopt;
    auto v = parse_int(*text);
    if (!v) throw field_error(name, "A valid integer is required.");
    // Both bounds are allowed values: with lo 1 and hi 100, 100 passes and 101 is refused.
    if (*v < lo || *v > hi)
        throw field_error(
            name, "Must be between " + std::to_string(lo) + " and " + std::to_string(hi) + ".");
    return v;
}

void RouteContext::broadcast(const json::object& message) {
    if (m_write)
        m_app.hub.broadcast(user_id(), message, m_write->live());
    else
        m_app.hub.broadcast(user_id(), message);
}

// Sessions end with their sockets (a logout, a password reset, a deleted account): in a write
// batch, the requests after this one must not take their sign-ins from a read made before.
void RouteContext::close_user(std::int64_t user_id) {
    if (m_write) {
        m_write->sign_ins_ended();
        m_app.hub.close_user(user_id, m_write->live());
    } else {
        m_app.hub.close_user(user_id);
    }
}

// Reads the user and session ids from the context, so it belongs in handlers of routes where
// authenticate has set a user.
void RouteContext::close_session() {
    if (m_write) {
        m_write->sign_ins_ended();
        m_app.hub.close_session(user_id(), user().session_id, m_write->live());
    } else {
        m_app.hub.close_session(user_id(), user().session_id);
    }
}

json::object RouteContext::body() const {
    auto& b = m_request.body;
    // An empty or blank body counts as an object without fields and never reaches parse_object.
    if (b.find_first_not_of(" \t\r\n") == std::string::npos) return {};
    return parse_object(b);
}

std::optional<std::string> bearer_token(const std::string* authorization) {
    // rfind from position 0 tests only the start of the header, and case matters. "Bearer " is 7
    // characters long; with nothing after it the result is an empty token, not nullopt.
    if (!authorization || authorization->rfind("Bearer ", 0) != 0) return std::nullopt;
    return authorization->substr(7);
}

std::string write_access_token(const Router::Match& match, const HttpRequest& request) {
    // A route that needs no user gives an empty string even if the request carries a token, the
    // same result as a missing header.
    if (!match.route || match.route->access != Access::User) return {};
    return bearer_token(request.header("authorization")).value_or("");
}

std::variant<AuthUser, HttpResponse> bearer_user(App& app, Db& store,
                                                 const std::string* authorization,
                                                 WriteScope* write) {
    auto token = bearer_token(authorization);
    if (!token) return unauthorized("Authentication credentials were not provided.");
    const SignIns* read_ahead = write ? write->sign_ins(*token) : nullptr;
    auto user = authenticate_access(store, app.tokens, *token, app.clock.now(), read_ahead);
    if (!user) return unauthorized("Given token not valid for any token type");
    return std::move(*user);
}

std::vector<std::string> Router::split(const std::string& path) {
    std::vector<std::string> out;
    for (auto seg : split_view(path)) out.emplace_back(seg);
    return out;
}

// Slashes at the ends give empty segments: "/api/x/" becomes "", "api", "x", "". Patterns are
// split the same way, so a trailing slash matters when matching. The views point into the given
// path, which must outlive them.
std::vector<std::string_view> Router::split_view(std::string_view path) {
    std::vector<std::string_view> out;
    out.reserve(8);
    std::size_t i = 0;
    // The <= lets a path that ends in "/" yield its last empty segment; after that i is size + 1
    // and the loop stops.
    while (i <= path.size()) {
        auto j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        out.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

bool Router::match(const Route& r, const std::vector<std::string_view>& segs,
                   std::unordered_map<std::string, std::string>* params) {
    if (r.segments.size() != segs.size()) return false;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const auto& p = r.segments[i];
        if (p.size() > 2 && p.front() == '{' && p.back() == '}') {
            // A parameter needs some text, so "/api/x//" does not match "/api/x/{id}/".
            if (segs[i].empty()) return false;
            if (params) (*params)[p.substr(1, p.size() - 2)] = std::string(segs[i]);
        } else if (p != segs[i]) {
            return false;
        }
    }
    return true;
}

void Router::add(Method method, const std::string& pattern, Access access, Handler handler) {
    add_route(method, pattern, access, std::move(handler), {});
}

void Router::add_route(Method method, const std::string& pattern, Access access, Handler handler,
                       Prepare prepare) {
    m_routes.push_back(
        Route{method, split(pattern), access, std::move(handler), std::move(prepare)});
}

std::variant<std::monostate, Router::Match, HttpResponse> Router::find(
    const HttpRequest& req) const {
    auto segs = split_view(req.path);
    const Route* found = nullptr;
    bool path_known = false;
    // HEAD is looked up among the GET routes, while the request itself keeps its method.
    Method method = req.method == Method::Head ? Method::Get : req.method;
    // The most literal pattern wins, so "/api/activities/by-date/" is never read as an id whatever
    // order the routes were registered in.
    std::size_t best_literals = 0;
    for (auto& r : m_routes) {
        if (!match(r, segs, nullptr)) continue;
        path_known = true;
        if (r.method != method) continue;
        std::size_t literals = 0;
        // Empty segments count as literal: "/api/activities/by-date/" scores 5 and
        // "/api/activities/{id}/" scores 4, so the first wins.
        for (auto& seg : r.segments)
            if (seg.empty() || seg.front() != '{') ++literals;
        // Strictly greater, so on a tie the route registered first stays.
        if (!found || literals > best_literals) {
            found = &r;
            best_literals = literals;
        }
    }
    if (!found) {
        // A path known only under other methods answers 405; an unknown path gives monostate,
        // which dispatch passes on as nullopt for its caller to handle.
        if (path_known) return method_not_allowed();
        return std::monostate{};
    }
    // The match holds a pointer into m_routes, so adding routes while it is in use may invalidate
    // it. Parameters are collected only now, for the winner, which spares the other candidates the
    // string copies.
    Match m{found, {}};
    match(*found, segs, &m.params);
    return m;
}

std::optional<HttpResponse> Router::authenticate(const Route& route, RouteContext& ctx) const {
    // A nullopt result means "go on". On routes with other access no user is set, even when a
    // token was sent.
    if (route.access != Access::User) return std::nullopt;
    auto user =
        bearer_user(ctx.app(), ctx.db(), ctx.request().header("authorization"), ctx.write_scope());
    if (auto* refusal = std::get_if<HttpResponse>(&user)) return std::move(*refusal);
    ctx.set_user(std::move(std::get<AuthUser>(user)));
    return std::nullopt;
}

namespace {

HttpResponse answer_error(const HttpRequest& req, const std::exception& e) {
    // A ServiceError carries its own answer and is not logged. Other exceptions are logged with
    // their text, which the client does not see.
    if (auto* service = dynamic_cast<const ServiceError*>(&e)) return error_response(*service);
    std::clog << "error: " << method_name(req.method) << " " << req.path << ": " << e.what()
              << std::endl;
    // The database out of reach even after reconnecting: the client tries again later.
    if (store_failure(e) != StoreFailure::Other) return service_busy();
    return server_error();
}

}  // namespace

std::optional<HttpResponse> Router::prepare(const Match& m, RouteContext& ctx) const {
    if (!m.route->prepare) return std::nullopt;
    ctx.set_params(m.params);
    try {
        {
            // Held for the sign-in only: the inner block ends before the route's prepare step,
            // which therefore runs without the store lock. run signs in again later, since the
            // lock was released in between.
            std::lock_guard lock(ctx.app().lock);
            if (auto refusal = authenticate(*m.route, ctx)) return refusal;
        }
        m.route->prepare(ctx);
        return std::nullopt;
    } catch (const std::exception& e) {
        return answer_error(ctx.request(), e);
    }
}

HttpResponse Router::run(const Match& m, RouteContext& ctx, bool* failed) const {
    // Becomes true only when something throws; a refused sign-in returns its 401 with failed still
    // false.
    if (failed) *failed = false;
    ctx.set_params(m.params);
    try {
        if (auto refusal = authenticate(*m.route, ctx)) return std::move(*refusal);
        // In a write batch: the user's lock, which other instances' writes respect too.
        if (ctx.has_user() && ctx.write_scope()) ctx.write_scope()->user_known(ctx.user_id());
        return m.route->handler(ctx);
    } catch (const std::exception& e) {
        if (failed) *failed = true;
        // In a write batch: a request the database gave up (a deadlock) runs again.
        if (ctx.write_scope()) ctx.write_scope()->request_failed(e);
        return answer_error(ctx.request(), e);
    }
}

std::optional<HttpResponse> Router::dispatch(const HttpRequest& req, App& app) const {
    auto found = find(req);
    if (auto* answer = std::get_if<HttpResponse>(&found)) return std::move(*answer);
    auto* m = std::get_if<Match>(&found);
    if (!m) return std::nullopt;
    RouteContext ctx(req, app);
    if (auto refusal = prepare(*m, ctx)) return refusal;
    // Must come after prepare, which takes the same lock itself; run does not lock and relies on
    // its caller for it.
    std::lock_guard lock(app.lock);
    return run(*m, ctx);
}

}  // namespace orvella

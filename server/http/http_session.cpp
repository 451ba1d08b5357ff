#include "http/http_session.h"

#include <malloc.h>

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json/object.hpp>
#include <cctype>
#include <mutex>

#include "http/cors.h"
#include "http/request_log.h"
#include "http/request_target.h"
#include "http/responses.h"
#include "http/static_files.h"
#include "ws/ws_session.h"

namespace orvella {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;

namespace {

constexpr auto kReadTimeout = std::chrono::seconds(30);
constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kKeptBuffer = 64 * 1024;
// How long after the last large body its pages are handed back.
constexpr std::chrono::seconds kTrimDelay{2};
constexpr std::size_t kStreamPiece = 256 * 1024;

constexpr std::string_view kSyncPath = "/api/time-tracking/sync-offline/";
// A file brought in from another tracker may be as large as the journal.
constexpr std::string_view kImportPath = "/api/data/import/";

Method to_method(http::verb v) {
    switch (v) {
        case http::verb::get:
            return Method::Get;
        case http::verb::head:
            return Method::Head;
        case http::verb::post:
            return Method::Post;
        case http::verb::put:
            return Method::Put;
        case http::verb::patch:
            return Method::Patch;
        case http::verb::delete_:
            return Method::Delete;
        case http::verb::options:
            return Method::Options;
        default:
            return Method::Other;
    }
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool is_read(Method m) { return m == Method::Get || m == Method::Head; }
bool is_probe(const std::string& path) { return path == "/healthz" || path == "/readyz"; }

}  // namespace

// One request on its way through the service; it lives until its answer is sent, which for a
// write is after the commit that holds it.
struct HttpSession::Exchange {
    explicit Exchange(App& app) : ctx(request, app) {}
    HttpRequest request;
    RouteContext ctx;
    Router::Match match;
    HttpResponse response;
    std::string origin;
    std::chrono::steady_clock::time_point start;
    http::verb verb = http::verb::unknown;
    unsigned version = 11;
    bool keep_alive = false;
};

// A body produced piece by piece (an export): chunked, each piece made under the store lock
// only for as long as it takes, so other requests run between the pieces.
struct HttpSession::Streamed {
    http::response<http::empty_body> header;
    std::optional<http::response_serializer<http::empty_body>> serializer;
    std::function<bool(std::string&)> produce;
    std::string piece;
    bool more = true;
    bool keep_alive = false;
};

void HttpSession::run() {
    net::dispatch(m_stream.get_executor(),
                  beast::bind_front_handler(&HttpSession::do_read, shared_from_this()));
}

void HttpSession::do_read() {
    m_parser.emplace();
    m_parser->header_limit(kHeaderLimit);
    // The parser checks Content-Length against the limit as the header ends, so start with the
    // largest one and narrow it once the target is known.
    m_parser->body_limit(std::max(m_app.config.sync_body_limit, m_app.config.body_limit));
    m_stream.expires_after(kReadTimeout);
    http::async_read_header(m_stream, m_buffer, *m_parser,
                            beast::bind_front_handler(&HttpSession::on_header, shared_from_this()));
}

// A device that was offline for long sends its whole journal at once; that one route gets a
// larger body limit so the journal can always be delivered.
void HttpSession::on_header(beast::error_code ec, std::size_t bytes) {
    if (ec) {
        on_read(ec, bytes);
        return;
    }
    auto& header = m_parser->get();
    std::string_view target = header.target();
    // A preflight carries no token and no body: it is answered by the CORS rules alone.
    bool sync = header.method() != http::verb::options &&
                (target.substr(0, kSyncPath.size()) == kSyncPath ||
                 target.substr(0, kImportPath.size()) == kImportPath);
    std::size_t limit = sync ? m_app.config.sync_body_limit : m_app.config.body_limit;
    auto length = m_parser->content_length();
    if (length && *length > limit) {
        on_read(http::error::body_limit, bytes);
        return;
    }
    // A chunked body without a token is held to the ordinary limit, so what actually arrives
    // decides; only a request that offers a token may reserve room for a large one.
    if (!length && m_parser->chunked() && header.find(http::field::authorization) == header.end())
        limit = m_app.config.body_limit;
    // The body is stored as it arrives, up to its announced length: only a signed-in
    // user may make the service take in a large one, and only within the shared budget.
    // Without Content-Length or chunking there is no body at all.
    std::size_t expected = length ? std::size_t(*length) : m_parser->chunked() ? limit : 0;
    if (expected > m_app.config.body_limit) {
        if (auto refusal = refuse_large_body(expected)) {
            // Answered before the body is read, as to no particular method.
            send(std::move(*refusal), false, header.version(), http::verb::unknown);
            return;
        }
    }
    m_parser->body_limit(limit);
    http::async_read(m_stream, m_buffer, *m_parser,
                     beast::bind_front_handler(&HttpSession::on_read, shared_from_this()));
}

// Nullopt when the large body may be read (its bytes are then reserved); otherwise the answer.
std::optional<HttpResponse> HttpSession::refuse_large_body(std::size_t bytes) {
    auto& header = m_parser->get();
    auto field = header.find(http::field::authorization);
    std::optional<std::string> authorization;
    if (field != header.end()) authorization = std::string(field->value());
    {
        std::lock_guard lock(m_app.lock);
        auto user = bearer_user(m_app, m_app.db, authorization ? &*authorization : nullptr);
        if (auto* refusal = std::get_if<HttpResponse>(&user)) return std::move(*refusal);
    }
    if (!m_budget.take(bytes)) return service_busy();
    m_reserved = bytes;
    return std::nullopt;
}

std::uint64_t HttpSession::give_back_budget() noexcept {
    if (!m_reserved) return 0;
    std::uint64_t given = m_budget.give(m_reserved);
    m_reserved = 0;
    return given;
}

void HttpSession::release_body_budget() {
    std::uint64_t given = give_back_budget();
    if (!given) return;
    // Hand the pages of large bodies back to the system instead of keeping them, once no
    // other has come for a moment: a device syncing again would otherwise fault them all in
    // anew. On the work pool, since walking the heap would hold up this thread.
    auto timer = std::make_shared<net::steady_timer>(m_stream.get_executor(), kTrimDelay);
    timer->async_wait([timer, &budget = m_budget, &app = m_app, given](beast::error_code ec) {
        if (!ec && budget.given() == given) app.slow_work.post([] { ::malloc_trim(0); });
    });
}

void HttpSession::on_read(beast::error_code ec, std::size_t) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == net::error::connection_reset || ec == net::error::eof) {
        close();
        return;
    }
    if (ec) {
        // Too large or unreadable: answer once, then drop the connection.
        HttpResponse r = ec == http::error::body_limit ? payload_too_large()
                                                       : bad_request("Malformed HTTP request.");
        send(std::move(r), false, 11, http::verb::unknown);
        return;
    }
    {
        auto req = m_parser->release();
        if (websocket::is_upgrade(req)) {
            upgrade(std::move(req));
            return;
        }
        handle(std::move(req));
    }
    // Keep the read buffer between requests unless a large body grew it.
    if (m_buffer.capacity() > kKeptBuffer) m_buffer.shrink_to_fit();
}

void HttpSession::upgrade(Request req) {
    Target t = parse_target(std::string(req.target()));
    auto start = std::chrono::steady_clock::now();
    if (!t.ok || t.path != "/ws/time-tracking/") {
        log_request("GET", t.path, 404, start);
        send(not_found(), false, req.version(), req.method());
        return;
    }
    // A browser names the page that opened the socket; only the pages CORS admits may hold a
    // user's live channel. Clients that send no Origin (scripts, the service's own tests) are
    // not browsers and carry their token as any API client does.
    auto origin = req.find(http::field::origin);
    if (origin != req.end() && !socket_origin_allowed(m_app.config, std::string(origin->value()),
                                                      std::string(req[http::field::host]))) {
        log_request("GET", t.path, 403, start);
        send(forbidden("Origin not allowed."), false, req.version(), req.method());
        return;
    }
    std::optional<AuthUser> user;
    auto tok = t.query.find("token");
    if (tok != t.query.end()) {
        std::lock_guard lock(m_app.lock);
        user = authenticate_access(m_app.db, m_app.tokens, tok->second, m_app.clock.now());
    }
    if (!user) {
        log_request("GET", t.path, 401, start);
        send(unauthorized("Invalid or expired token."), false, req.version(), req.method());
        return;
    }
    log_request("GET", t.path, 101, start);
    m_stream.expires_never();
    std::make_shared<WsSession>(std::move(m_stream), m_app, std::move(*user))->run(std::move(req));
}

void HttpSession::handle(Request&& req) {
    auto ex = std::make_shared<Exchange>(m_app);
    ex->start = std::chrono::steady_clock::now();
    HttpRequest& r = ex->request;
    r.method = to_method(req.method());
    Target t = parse_target(req.target());
    r.path = std::move(t.path);
    r.query = std::move(t.query);
    for (auto& f : req) {
        std::string name(f.name_string());
        for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        r.headers[std::move(name)] = std::string(f.value());
    }
    r.body = std::move(req.body());
    r.peer_address = peer_address();
    beast::error_code port_error;
    auto peer = m_stream.socket().remote_endpoint(port_error);
    auto local = m_stream.socket().local_endpoint(port_error);
    if (!port_error) {
        r.peer_port = peer.port();
        r.local_port = local.port();
    }
    if (const auto* o = r.header("origin")) ex->origin = *o;
    ex->keep_alive = req.keep_alive();
    ex->version = req.version();
    ex->verb = req.method();

    if (!t.ok) {
        ex->response = bad_request("Malformed request path.");
    } else if (r.method == Method::Options) {
        ex->response = preflight(m_app.config, ex->origin);
    } else if (starts_with(r.path, "/api/") || r.path == "/api") {
        auto found = m_router.find(r);
        if (auto* answer = std::get_if<HttpResponse>(&found)) {
            ex->response = std::move(*answer);
        } else if (auto* match = std::get_if<Router::Match>(&found)) {
            ex->match = std::move(*match);
            route(ex);
            return;
        } else {
            ex->response = not_found();
        }
    } else if (r.path == "/healthz") {
        // Liveness: the process answers. It takes no store lock, so a slow store never gets
        // a live process restarted; /readyz is the probe that asks the store.
        ex->response =
            is_read(r.method) ? ok(boost::json::object{{"status", "ok"}}) : method_not_allowed();
        ex->response.headers.emplace_back("Cache-Control", "no-store");
    } else if (auto routed = starts_with(r.path, "/dev/") || starts_with(r.path, "/local/") ||
                                     r.path == "/readyz"
                                 ? m_router.dispatch(r, m_app)
                                 : std::nullopt) {
        // The development pages and the readiness probe; any other path belongs to the UI.
        ex->response = std::move(*routed);
    } else if (starts_with(r.path, "/ws/")) {
        ex->response = not_found();
    } else {
        ex->response = serve_file(m_app.config.web_root, r);
    }
    finish(ex);
}

// IPv4 clients of a dual-stack socket read as plain IPv4, as a proxy would write them.
std::string HttpSession::peer_address() {
    beast::error_code ec;
    auto endpoint = m_stream.socket().remote_endpoint(ec);
    if (ec) return {};
    auto address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

// Reads run here under the store lock (on PostgreSQL on the read pool); writes go to the group
// commit; a route with slow work (password hashing) does that first on the work pool, holding
// neither the lock nor this network thread.
void HttpSession::route(const std::shared_ptr<Exchange>& ex) {
    if (ex->match.route->prepare) {
        m_app.slow_work.post([self = shared_from_this(), ex] {
            if (auto refusal = self->m_router.prepare(ex->match, ex->ctx)) {
                ex->response = std::move(*refusal);
                self->finish_elsewhere(ex);
            } else if (is_read(ex->request.method)) {
                self->run_read(ex);
                self->finish_elsewhere(ex);
            } else {
                self->submit_write(ex);
            }
        });
        return;
    }
    if (is_read(ex->request.method)) {
        // On PostgreSQL a read runs on a connection of the read pool, without the store lock.
        if (m_app.reads) {
            m_app.reads->post([self = shared_from_this(), ex](Db& store) {
                ex->ctx.set_store(store);
                ex->response = self->m_router.run(ex->match, ex->ctx);
                self->finish_elsewhere(ex);
            });
            return;
        }
        run_read(ex);
        finish(ex);
        return;
    }
    submit_write(ex);
}

void HttpSession::run_read(const std::shared_ptr<Exchange>& ex) {
    std::lock_guard lock(m_app.lock);
    ex->response = m_router.run(ex->match, ex->ctx);
}

void HttpSession::submit_write(const std::shared_ptr<Exchange>& ex) {
    m_app.writes.submit(
        [this, ex](WriteScope& scope) {
            bool failed = false;
            // The scope lasts for this run only: a request that runs again gets a new one.
            ex->ctx.set_write_scope(&scope);
            ex->response = m_router.run(ex->match, ex->ctx, &failed);
            ex->ctx.set_write_scope(nullptr);
            return !failed;
        },
        [self = shared_from_this(), ex](WriteBatcher::Outcome outcome) {
            // The batch that held the change never reached the disk.
            if (outcome == WriteBatcher::Outcome::Lost) ex->response = server_error();
            // The database was out of reach: a client tries again later, as when offline.
            if (outcome == WriteBatcher::Outcome::Unavailable) ex->response = service_busy();
            self->finish_elsewhere(ex);
        },
        write_access_token(ex->match, ex->request));
}

// Sends the answer from another thread: back on the loop this connection lives on.
void HttpSession::finish_elsewhere(const std::shared_ptr<Exchange>& ex) {
    net::post(m_stream.get_executor(), [self = shared_from_this(), ex] { self->finish(ex); });
}

void HttpSession::finish(const std::shared_ptr<Exchange>& ex) {
    // A large body counts against the shared budget until its request is done with.
    if (m_reserved) {
        std::string().swap(ex->request.body);
        release_body_budget();
    }
    auto& res = ex->response;
    if (origin_allowed(m_app.config, ex->origin)) {
        res.headers.emplace_back("Access-Control-Allow-Origin", ex->origin);
        // A page of another origin reads only the headers named here: the wait of a 429 or
        // 503 is one it needs.
        res.headers.emplace_back("Access-Control-Expose-Headers", "Retry-After");
        res.headers.emplace_back("Vary", "Origin");
    }
    // A proxy probes every few seconds: only a probe that fails is worth a line.
    if (res.status != 200 || !is_probe(ex->request.path))
        log_request(method_name(ex->request.method), ex->request.path, res.status, ex->start);
    send(std::move(res), ex->keep_alive, ex->version, ex->verb);
}

// A HEAD is answered with the headers of a GET and no body.
void HttpSession::send(HttpResponse r, bool keep_alive, unsigned version, http::verb method) {
    bool head = method == http::verb::head;
    if (r.stream && !head) {
        send_streamed(std::move(r), keep_alive, version);
        return;
    }
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(r.status), version);
    res->set(http::field::server, "orvella-server");
    if (!r.content_type.empty() && (r.status != 204))
        res->set(http::field::content_type, r.content_type);
    for (auto& [k, v] : r.headers) res->insert(k, v);
    if (r.status != 204) res->body() = std::move(r.body);
    res->keep_alive(keep_alive);
    res->prepare_payload();
    if (head) res->body().clear();
    m_stream.expires_after(kReadTimeout);
    http::async_write(
        m_stream, *res,
        [self = shared_from_this(), res, keep_alive](beast::error_code ec, std::size_t) {
            if (ec || !keep_alive) {
                self->close();
                return;
            }
            self->do_read();
        });
}

void HttpSession::send_streamed(HttpResponse r, bool keep_alive, unsigned version) {
    auto st = std::make_shared<Streamed>();
    st->header = http::response<http::empty_body>(static_cast<http::status>(r.status), version);
    st->header.set(http::field::server, "orvella-server");
    if (!r.content_type.empty()) st->header.set(http::field::content_type, r.content_type);
    for (auto& [k, v] : r.headers) st->header.insert(k, v);
    st->header.keep_alive(keep_alive);
    st->header.chunked(true);
    st->produce = std::move(r.stream);
    st->keep_alive = keep_alive;
    st->serializer.emplace(st->header);
    m_stream.expires_after(kReadTimeout);
    http::async_write_header(m_stream, *st->serializer,
                             [self = shared_from_this(), st](beast::error_code ec, std::size_t) {
                                 if (ec) return self->close();
                                 self->next_piece(st);
                             });
}

void HttpSession::next_piece(const std::shared_ptr<Streamed>& st) {
    st->piece.clear();
    try {
        std::lock_guard lock(m_app.lock);
        while (st->more && st->piece.size() < kStreamPiece) st->more = st->produce(st->piece);
    } catch (const std::exception& e) {
        // The status is already sent: all that can be done is to cut the body short, which
        // the client sees as a broken download rather than a complete file.
        write_log_line(std::string("export failed: ") + e.what() + "\n");
        close();
        return;
    }
    m_stream.expires_after(kReadTimeout);
    auto done = [self = shared_from_this(), st](beast::error_code ec, std::size_t) {
        if (ec) return self->close();
        if (st->more) return self->next_piece(st);
        net::async_write(self->m_stream, http::make_chunk_last(),
                         [self, st](beast::error_code ec2, std::size_t) {
                             if (ec2 || !st->keep_alive) return self->close();
                             self->do_read();
                         });
    };
    if (st->piece.empty()) {
        done({}, 0);
        return;
    }
    net::async_write(m_stream, http::make_chunk(net::buffer(st->piece)), std::move(done));
}

void HttpSession::close() {
    beast::error_code ec;
    m_stream.socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
    // Keep reading what the client still sends (an oversized body) for a moment, so closing
    // does not reset the connection before the client has read the answer.
    m_stream.expires_after(std::chrono::seconds(2));
    drain();
}

void HttpSession::drain() {
    m_stream.async_read_some(net::buffer(m_discard),
                             [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                 if (!ec) self->drain();
                             });
}

}  // namespace orvella

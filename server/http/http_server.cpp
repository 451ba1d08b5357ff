#include "http/http_server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/beast/core/error.hpp>
#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

#include "http/body_budget.h"
#include "http/http_session.h"

namespace orvella {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// One event loop per network thread: a connection lives on one loop for good, so its steps never
// run at the same time and need no strand, and the loops share nothing but the store lock.
struct HttpServer::Impl {
    Impl(App& a, const Router& r)
        : app(a),
          router(r),
          budget(a.config.large_body_budget),
          loops(make_loops(1)),
          acceptor(*loops[0]),
          signals(*loops[0], SIGINT, SIGTERM) {}

    static std::vector<std::unique_ptr<net::io_context>> make_loops(int count) {
        std::vector<std::unique_ptr<net::io_context>> out;
        out.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i) out.push_back(std::make_unique<net::io_context>(1));
        return out;
    }

    void do_accept() {
        auto& loop = *loops[next_loop++ % loops.size()];
        acceptor.async_accept(loop, [this](beast::error_code ec, tcp::socket socket) {
            if (!ec) std::make_shared<HttpSession>(std::move(socket), app, router, budget)->run();
            if (acceptor.is_open()) do_accept();
        });
    }

    void stop_all() {
        for (auto& loop : loops) loop->stop();
    }

    App& app;
    const Router& router;
    BodyBudget budget;  // before the sessions' loops, so it outlives them
    std::vector<std::unique_ptr<net::io_context>> loops;
    std::size_t next_loop = 0;
    tcp::acceptor acceptor;
    net::signal_set signals;
};

HttpServer::HttpServer(App& app, const Router& router)
    : m_impl(std::make_unique<Impl>(app, router)) {}
HttpServer::~HttpServer() = default;

int HttpServer::listen() {
    auto& a = *m_impl;
    beast::error_code ec;
    auto address = net::ip::make_address(a.app.config.host, ec);
    if (ec) throw std::runtime_error("--host is not an IP address: " + a.app.config.host);
    tcp::endpoint ep{address, static_cast<unsigned short>(a.app.config.port)};
    a.acceptor.open(ep.protocol(), ec);
    if (!ec) a.acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) a.acceptor.bind(ep, ec);
    if (!ec) a.acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + a.app.config.host + ":" +
                                 std::to_string(a.app.config.port) + ": " + ec.message());
    return a.acceptor.local_endpoint().port();
}

void HttpServer::run(int threads) {
    auto& a = *m_impl;
    for (int i = 1; i < threads; ++i) a.loops.push_back(std::make_unique<net::io_context>(1));
    a.signals.async_wait([&a](beast::error_code, int) { a.stop_all(); });
    a.do_accept();
    // Keep the other loops running while they have no connection yet.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> idle;
    for (auto& loop : a.loops) idle.push_back(net::make_work_guard(*loop));
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < a.loops.size(); ++i)
        pool.emplace_back([&a, i] { a.loops[i]->run(); });
    a.loops[0]->run();
    a.stop_all();
    for (auto& t : pool) t.join();
    // Finish the slow work and the writes already taken in while the sessions still exist: their
    // answers are posted to the stopped loops and dropped with them, but the writes are committed.
    a.app.slow_work.stop();
    if (a.app.reads) a.app.reads->stop();
    a.app.writes.stop();
}

void HttpServer::stop() { m_impl->stop_all(); }

}  // namespace orvella

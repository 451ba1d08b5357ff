// One HTTP connection: reads requests with limits, answers CORS, routes /api/, upgrades
// /ws/time-tracking/ to the live channel and serves the web build for everything else.
#pragma once

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "http/body_budget.h"
#include "http/router.h"

namespace orvella {

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(boost::asio::ip::tcp::socket&& socket, App& app, const Router& router,
                BodyBudget& budget)
        : m_stream(std::move(socket)), m_app(app), m_router(router), m_budget(budget) {}
    // No trim from here: the loop may be going away with this session.
    ~HttpSession() { give_back_budget(); }
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    void run();

private:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;
    struct Exchange;
    struct Streamed;

    void do_read();
    void on_header(boost::beast::error_code ec, std::size_t bytes);
    std::optional<HttpResponse> refuse_large_body(std::size_t bytes);
    void on_read(boost::beast::error_code ec, std::size_t bytes);
    void upgrade(Request req);
    void handle(Request&& req);
    std::string peer_address();
    void route(const std::shared_ptr<Exchange>& ex);
    void run_read(const std::shared_ptr<Exchange>& ex);
    void submit_write(const std::shared_ptr<Exchange>& ex);
    void finish_elsewhere(const std::shared_ptr<Exchange>& ex);
    void finish(const std::shared_ptr<Exchange>& ex);
    void send(HttpResponse r, bool keep_alive, unsigned version, boost::beast::http::verb method);
    void send_streamed(HttpResponse r, bool keep_alive, unsigned version);
    void next_piece(const std::shared_ptr<Streamed>& st);
    void close();
    void drain();
    // Gives the large body's share of the budget back; answers the budget's count of bodies
    // given back, or 0 when none was held.
    std::uint64_t give_back_budget() noexcept;
    void release_body_budget();

    boost::beast::tcp_stream m_stream;
    boost::beast::flat_buffer m_buffer;
    std::array<char, 16 * 1024> m_discard;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> m_parser;
    App& m_app;
    const Router& m_router;
    BodyBudget& m_budget;
    std::size_t m_reserved = 0;  // bytes of the budget held by the request being read
};

}  // namespace orvella

// One live-channel socket: reads frames one at a time, answers through the live message rules,
// and writes queued frames one at a time.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>

#include "app/app.h"
#include "app/live_hub.h"
#include "domain/sessions.h"

namespace orvella {

// Create it in a shared_ptr and call run() once; the pending operations then hold the references
// that keep it alive.
class WsSession : public LiveSocket, public std::enable_shared_from_this<WsSession> {
public:
    WsSession(boost::beast::tcp_stream&& stream, App& app, AuthUser user);
    ~WsSession() override;
    void run(boost::beast::http::request<boost::beast::http::string_body> upgrade);

    // Both overrides only post to the stream's executor and return before anything is sent or
    // closed.
    void send_text(std::shared_ptr<const std::string> text) override;
    void close_socket() override;
    std::int64_t session_id() const override { return m_user.session_id; }

private:
    void on_accept(boost::beast::error_code ec);
    void do_read();
    void on_read(boost::beast::error_code ec, std::size_t bytes);
    void queue(std::shared_ptr<const std::string> text);
    void do_write();
    void on_write(boost::beast::error_code ec, std::size_t bytes);
    void finish();

    boost::beast::websocket::stream<boost::beast::tcp_stream> m_ws;
    boost::beast::flat_buffer m_buffer;
    // Held by reference, so the App must outlive the session.
    App& m_app;
    AuthUser m_user;
    // While this is not empty, the front entry is the one being written and must stay in place.
    std::deque<std::shared_ptr<const std::string>> m_queue;
    bool m_joined = false;
    // Once set it stays set, and queue() drops any text that comes later.
    bool m_closing = false;
};

}  // namespace orvella

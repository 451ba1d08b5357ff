/*
 * Drives one WebSocket from handshake to close. After the handshake the session joins the hub and
 * loops: read a frame, check that the login session is still active, queue the replies, read
 * again. Outgoing text passes through m_queue, so only one write is in flight at a time. send_text
 * and close_socket post their work to the stream's executor, where the completion handlers also
 * run and use m_queue and m_closing directly. Each pending operation holds a shared_ptr to the
 * session and so keeps it alive.
 */
#include "ws/ws_session.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/json/serialize.hpp>

#include "ws/live_messages.h"

namespace orvella {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;

namespace {
// A socket that does not drain this many frames is too slow to keep.
constexpr std::size_t kQueueLimit = 1024;
constexpr std::size_t kFrameLimit = 64 * 1024;
}  // namespace

WsSession::WsSession(beast::tcp_stream&& stream, App& app, AuthUser user)
    : m_ws(std::move(stream)), m_app(app), m_user(std::move(user)) {}

WsSession::~WsSession() = default;

// The session must already be owned by a shared_ptr, or shared_from_this() throws. Timeout and
// size limit are set before the handshake so that they apply from the start.
void WsSession::run(beast::http::request<beast::http::string_body> upgrade) {
    m_ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    m_ws.read_message_max(kFrameLimit);
    m_ws.async_accept(upgrade,
                      beast::bind_front_handler(&WsSession::on_accept, shared_from_this()));
}

void WsSession::on_accept(beast::error_code ec) {
    if (ec) return;
    // Joining waits for a successful handshake, so a failed one leaves nothing to undo in the hub.
    m_app.hub.join(m_user.id, shared_from_this());
    m_joined = true;
    do_read();
}

void WsSession::do_read() {
    m_ws.async_read(m_buffer, beast::bind_front_handler(&WsSession::on_read, shared_from_this()));
}

void WsSession::on_read(beast::error_code ec, std::size_t) {
    if (ec) {
        // A frame above the limit ends here too: the stream closes it with code 1009.
        finish();
        return;
    }
    std::string text = beast::buffers_to_string(m_buffer.data());
    // async_read appends to the buffer; without this the next message would start with the text of
    // this one.
    m_buffer.consume(m_buffer.size());
    // A socket outlives its session only until the hub closes it; it may not act meanwhile.
    bool active;
    {
        // The lock is dropped before handle_live_message runs, because that function takes
        // app.lock itself.
        std::lock_guard lock(m_app.lock);
        active = session_active(m_app.db, m_user.session_id);
    }
    if (!active) {
        close_socket();
        finish();
        return;
    }
    for (auto& reply : handle_live_message(m_app, m_user, text))
        queue(std::make_shared<const std::string>(boost::json::serialize(reply)));
    do_read();
}

void WsSession::send_text(std::shared_ptr<const std::string> text) {
    net::post(m_ws.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
        self->queue(std::move(text));
    });
}

void WsSession::close_socket() {
    net::post(m_ws.get_executor(), [self = shared_from_this()] {
        if (self->m_closing) return;
        self->m_closing = true;
        self->m_ws.async_close(
            websocket::close_reason(websocket::close_code::policy_error, "session ended"),
            [self](beast::error_code) {});
    });
}

void WsSession::queue(std::shared_ptr<const std::string> text) {
    if (m_closing) return;
    // The frame being written still counts towards the limit. Closing the TCP layer skips the
    // close handshake, and pending operations then end with an error that leads to finish().
    if (m_queue.size() >= kQueueLimit) {
        m_closing = true;
        beast::get_lowest_layer(m_ws).close();
        return;
    }
    m_queue.push_back(std::move(text));
    // A size of 1 means the queue was empty and no write is running. With more entries, on_write
    // starts the next one.
    if (m_queue.size() == 1) do_write();
}

void WsSession::do_write() {
    m_ws.text(true);
    m_ws.async_write(net::buffer(*m_queue.front()),
                     beast::bind_front_handler(&WsSession::on_write, shared_from_this()));
}

void WsSession::on_write(beast::error_code ec, std::size_t) {
    if (ec) {
        m_queue.clear();
        finish();
        return;
    }
    // The entry is removed only now because net::buffer points into its string without copying it.
    m_queue.pop_front();
    if (!m_queue.empty()) do_write();
}

// A failed read and a failed write can both end up here; m_joined lets only the first call leave
// the hub.
void WsSession::finish() {
    if (m_joined) {
        m_app.hub.leave(m_user.id, this);
        m_joined = false;
    }
}

}  // namespace orvella

// The live channel's registry: which sockets belong to which user, and sending one message to all
// of a user's sockets.
#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvella {

// A connected socket as the hub sees it; the WebSocket session implements it.
class LiveSocket {
public:
    virtual ~LiveSocket() = default;
    // Queues one text frame; safe from any thread.
    virtual void send_text(std::shared_ptr<const std::string> text) = 0;
    // Closes the socket (for example when the user's sessions were revoked).
    virtual void close_socket() = 0;
    // The sign-in session whose token opened the socket.
    virtual std::int64_t session_id() const = 0;
};

class LiveHub {
public:
    void join(std::int64_t user_id, const std::shared_ptr<LiveSocket>& socket);
    void leave(std::int64_t user_id, const LiveSocket* socket);
    // Sends the message to every open socket of the user (the sender's own included).
    void broadcast(std::int64_t user_id, const boost::json::object& message);
    void close_user(std::int64_t user_id);
    // Closes the sockets opened with one session's tokens (that device signed out).
    void close_session(std::int64_t user_id, std::int64_t session_id);
    std::size_t socket_count(std::int64_t user_id) const;

private:
    std::vector<std::shared_ptr<LiveSocket>> sockets_of(std::int64_t user_id) const;

    mutable std::mutex m_mutex;
    std::unordered_map<std::int64_t, std::vector<std::weak_ptr<LiveSocket>>> m_sockets;
};

}  // namespace orvella

// The live channel's registry: which sockets belong to which user, and sending one message to all
// of a user's sockets.
#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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

// Live messages wait for the write they announce: while a LiveHold is alive on a thread, what the
// hub is asked to send or close from that thread is kept instead, and run by the one who commits
// once the write is on disk (or dropped when it was not saved).
class LiveHold {
public:
    LiveHold();
    LiveHold(const LiveHold&) = delete;
    LiveHold& operator=(const LiveHold&) = delete;
    ~LiveHold();
    // What was held so far, in order; the hold goes on.
    std::vector<std::function<void()>> take();
    // Whether this thread is holding, and where to.
    static std::vector<std::function<void()>>* current();

private:
    std::vector<std::function<void()>> m_held;
    std::vector<std::function<void()>>* m_outer;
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
    void send_now(std::int64_t user_id, const std::shared_ptr<const std::string>& text) const;
    void close_now(std::int64_t user_id, std::optional<std::int64_t> session_id) const;
    std::vector<std::shared_ptr<LiveSocket>> sockets_of(std::int64_t user_id) const;

    mutable std::mutex m_mutex;
    std::unordered_map<std::int64_t, std::vector<std::weak_ptr<LiveSocket>>> m_sockets;
};

}  // namespace orvella

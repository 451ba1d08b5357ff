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
#include <utility>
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

// A live-channel event that the service's other instances on the same database must see too.
struct LiveEvent {
    enum class Kind { Message, CloseUser, CloseSession };
    Kind kind = Kind::Message;
    std::int64_t user_id = 0;
    std::int64_t session_id = 0;              // CloseSession only
    std::shared_ptr<const std::string> text;  // Message only: the frame as sent
};

// Live messages wait for the write they announce: a write request hands its hold to the hub,
// which keeps what it is asked to send or close there instead, to be run by the one who commits
// once the write is on disk (or dropped when it was not saved). The events for the other
// instances wait there too, so that a batch publishes those of the requests it kept at once.
class LiveHold {
public:
    LiveHold() = default;
    LiveHold(const LiveHold&) = delete;
    LiveHold& operator=(const LiveHold&) = delete;
    void keep(std::function<void()> action) { m_held.push_back(std::move(action)); }
    void relay(LiveEvent event) { m_relayed.push_back(std::move(event)); }
    // What was held so far, in order; the hold goes on.
    std::vector<std::function<void()>> take() { return std::exchange(m_held, {}); }
    std::vector<LiveEvent> take_relayed() { return std::exchange(m_relayed, {}); }

private:
    std::vector<std::function<void()>> m_held;
    std::vector<LiveEvent> m_relayed;
};

// Carries live events to the other instances (PostgreSQL NOTIFY); absent with one instance.
class LiveRelay {
public:
    virtual ~LiveRelay() = default;
    // Called on the store thread inside the write batch that the events announce, just before
    // its commit, with the events of the requests it kept, in order: the others receive them
    // when, and only if, that batch commits.
    virtual void publish_in_write(const std::vector<LiveEvent>& events) = 0;
    // For an event whose change is already committed.
    virtual void publish_now(const LiveEvent& event) = 0;
};

class LiveHub {
public:
    // Events from then on also go to the other instances; nullptr stops that. Set it before the
    // service takes requests and clear it after they ended.
    void set_relay(LiveRelay* relay) { m_relay = relay; }
    // An event another instance published: for this process's sockets only.
    void deliver(const LiveEvent& event);

    void join(std::int64_t user_id, const std::shared_ptr<LiveSocket>& socket);
    void leave(std::int64_t user_id, const LiveSocket* socket);
    // Sends the message to every open socket of the user (the sender's own included). With a
    // write's hold, the other instances get it with that write's batch and this one's sockets
    // once it is committed.
    void broadcast(std::int64_t user_id, const boost::json::object& message);
    void broadcast(std::int64_t user_id, const boost::json::object& message, LiveHold& write);
    void close_user(std::int64_t user_id);
    void close_user(std::int64_t user_id, LiveHold& write);
    // Closes the sockets opened with one session's tokens (that device signed out).
    void close_session(std::int64_t user_id, std::int64_t session_id);
    void close_session(std::int64_t user_id, std::int64_t session_id, LiveHold& write);
    std::size_t socket_count(std::int64_t user_id) const;

private:
    void send_now(std::int64_t user_id, const std::shared_ptr<const std::string>& text) const;
    void close_now(std::int64_t user_id, std::optional<std::int64_t> session_id) const;
    std::vector<std::shared_ptr<LiveSocket>> sockets_of(std::int64_t user_id) const;

    void relay(const LiveEvent& event);
    void relay(LiveEvent event, LiveHold& write);

    LiveRelay* m_relay = nullptr;
    mutable std::mutex m_mutex;
    std::unordered_map<std::int64_t, std::vector<std::weak_ptr<LiveSocket>>> m_sockets;
};

}  // namespace orvella

/*
 * Keeps each user's sockets as weak references and sends to or closes them. A call without a hold
 * passes its event to the relay, if one is set, and then acts on the local sockets at once. A call
 * with a hold leaves both the event and the local action there for the write batch. Events from
 * other instances enter through deliver, which touches local sockets only.
 */
#include "app/live_hub.h"

#include <algorithm>
#include <boost/json/serialize.hpp>

namespace orvella {

void LiveHub::join(std::int64_t user_id, const std::shared_ptr<LiveSocket>& socket) {
    std::lock_guard lock(m_mutex);
    m_sockets[user_id].push_back(socket);
}

void LiveHub::leave(std::int64_t user_id, const LiveSocket* socket) {
    std::lock_guard lock(m_mutex);
    auto it = m_sockets.find(user_id);
    if (it == m_sockets.end()) return;
    auto& list = it->second;
    // Expired entries go too, whichever socket is leaving, so a socket already being destroyed is
    // still removed.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::weak_ptr<LiveSocket>& w) {
                                  auto s = w.lock();
                                  return !s || s.get() == socket;
                              }),
               list.end());
    if (list.empty()) m_sockets.erase(it);
}

std::vector<std::shared_ptr<LiveSocket>> LiveHub::sockets_of(std::int64_t user_id) const {
    std::vector<std::shared_ptr<LiveSocket>> out;
    std::lock_guard lock(m_mutex);
    auto it = m_sockets.find(user_id);
    if (it == m_sockets.end()) return out;
    // The strong references keep these sockets alive for the caller even if they leave once the
    // lock is released.
    for (auto& w : it->second)
        if (auto s = w.lock()) out.push_back(std::move(s));
    return out;
}

void LiveHub::relay(const LiveEvent& event) {
    if (m_relay) m_relay->publish_now(event);
}

void LiveHub::relay(LiveEvent event, LiveHold& write) {
    if (m_relay) write.relay(std::move(event));
}

void LiveHub::broadcast(std::int64_t user_id, const boost::json::object& message) {
    // Copy the sockets under the lock and send outside it.
    auto sockets = sockets_of(user_id);
    // Without local sockets the user may still be connected to another instance, so only a missing
    // relay makes the message pointless.
    if (sockets.empty() && !m_relay) return;
    auto text = std::make_shared<const std::string>(boost::json::serialize(message));
    relay({LiveEvent::Kind::Message, user_id, 0, text});
    for (auto& s : sockets) s->send_text(text);
}

void LiveHub::broadcast(std::int64_t user_id, const boost::json::object& message, LiveHold& write) {
    // Serialised now, because the caller's message may be gone when the held action runs. There is
    // no early return for a user without sockets: they are looked up after the commit, so one that
    // joins in between gets the message.
    auto text = std::make_shared<const std::string>(boost::json::serialize(message));
    relay({LiveEvent::Kind::Message, user_id, 0, text}, write);
    write.keep([this, user_id, text] { send_now(user_id, text); });
}

// Goes straight to the local helpers; broadcast or the public closes would relay the event again
// and pass it round the instances.
void LiveHub::deliver(const LiveEvent& event) {
    switch (event.kind) {
        case LiveEvent::Kind::Message:
            if (event.text) send_now(event.user_id, event.text);
            break;
        case LiveEvent::Kind::CloseUser:
            close_now(event.user_id, std::nullopt);
            break;
        case LiveEvent::Kind::CloseSession:
            close_now(event.user_id, event.session_id);
            break;
    }
}

void LiveHub::send_now(std::int64_t user_id, const std::shared_ptr<const std::string>& text) const {
    for (auto& s : sockets_of(user_id)) s->send_text(text);
}

// An empty session_id closes all the user's sockets. With sockets of sessions 7, 7 and 9, passing
// 7 closes the first two.
void LiveHub::close_now(std::int64_t user_id, std::optional<std::int64_t> session_id) const {
    for (auto& s : sockets_of(user_id))
        if (!session_id || s->session_id() == *session_id) s->close_socket();
}

void LiveHub::close_user(std::int64_t user_id) {
    relay({LiveEvent::Kind::CloseUser, user_id, 0, nullptr});
    close_now(user_id, std::nullopt);
}

void LiveHub::close_user(std::int64_t user_id, LiveHold& write) {
    relay({LiveEvent::Kind::CloseUser, user_id, 0, nullptr}, write);
    write.keep([this, user_id] { close_now(user_id, std::nullopt); });
}

void LiveHub::close_session(std::int64_t user_id, std::int64_t session_id) {
    relay({LiveEvent::Kind::CloseSession, user_id, session_id, nullptr});
    close_now(user_id, session_id);
}

void LiveHub::close_session(std::int64_t user_id, std::int64_t session_id, LiveHold& write) {
    relay({LiveEvent::Kind::CloseSession, user_id, session_id, nullptr}, write);
    write.keep([this, user_id, session_id] { close_now(user_id, session_id); });
}

std::size_t LiveHub::socket_count(std::int64_t user_id) const { return sockets_of(user_id).size(); }

}  // namespace orvella

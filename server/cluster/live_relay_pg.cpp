#include "cluster/live_relay_pg.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "cluster/relay_payload.h"
#include "store/db.h"
#include "util/crypto.h"

namespace orvella {

namespace {

// How often an idle listening connection is checked, so that a silently dropped one is found.
constexpr int kIdleCheckMs = 10'000;
constexpr auto kMaxBackoff = std::chrono::milliseconds(2000);

struct ConnCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnCloser>;

bool command_ok(PGconn* c, const char* sql, int n = 0, const char* const* values = nullptr) {
    PGresult* r = PQexecParams(c, sql, n, nullptr, values, nullptr, nullptr, 0);
    auto status = PQresultStatus(r);
    PQclear(r);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// An element of a text[] literal, quoted: the payload is outside text, never part of the SQL.
void append_array_element(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

}  // namespace

PgLiveRelay::PgLiveRelay(Db& db, std::string url, LiveHub& hub)
    : m_db(db), m_url(std::move(url)), m_hub(hub), m_instance(random_token(9)) {
    if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("live relay: cannot make a pipe");
    m_thread = std::thread([this] { run(); });
}

PgLiveRelay::~PgLiveRelay() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    wake();
    if (m_thread.joinable()) m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void PgLiveRelay::publish_in_write(const std::vector<LiveEvent>& events) {
    // One statement for the batch, each part its own notification as before, so listeners read
    // them unchanged; a transaction's notifications arrive in the order they were made.
    std::string parts = "{";
    for (const auto& event : events)
        for (const auto& part : encode_live_event(event, m_instance, ++m_sequence)) {
            if (parts.size() > 1) parts += ',';
            append_array_element(parts, part);
        }
    parts += '}';
    // The aggregate makes every row run, in the array's order, and answers one.
    m_db.exec(
        "SELECT count(pg_notify(CAST(? AS TEXT), part)) FROM unnest(CAST(? AS TEXT[])) AS part",
        kChannel, parts);
}

void PgLiveRelay::publish_now(const LiveEvent& event) {
    auto parts = encode_live_event(event, m_instance, ++m_sequence);
    {
        std::lock_guard lock(m_mutex);
        for (auto& p : parts) m_outbox.push_back(std::move(p));
    }
    wake();
}

bool PgLiveRelay::wait_listening(int timeout_ms) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] {
        return m_listening || m_stopping;
    }) && m_listening;
}

void PgLiveRelay::wake() {
    char c = 1;
    [[maybe_unused]] auto n = ::write(m_wake[1], &c, 1);
}

void PgLiveRelay::run() {
    auto backoff = std::chrono::milliseconds(100);
    bool outage = false;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return;
        }
        if (listen_once(outage)) {
            backoff = std::chrono::milliseconds(100);
            outage = false;
        }
        {
            std::unique_lock lock(m_mutex);
            if (m_stopping) return;
            if (m_listening) {
                m_listening = false;
                m_changed.notify_all();
            }
            if (!outage)
                std::clog << "error: live relay lost its database connection; other instances' "
                             "live messages wait until it is back"
                          << std::endl;
            outage = true;
        }
        if (!rest(backoff)) return;
        backoff = std::min(backoff * 2, kMaxBackoff);
    }
}

bool PgLiveRelay::rest(std::chrono::milliseconds pause) {
    // Waits on the wake pipe with poll's relative timeout rather than on the condition: a timed
    // condition wait hands the kernel an absolute time on the monotonic clock, which a process
    // under a shifted clock (the tests' faketime) sees hours away.
    auto until = std::chrono::steady_clock::now() + pause;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return false;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return true;
        pollfd fd{m_wake[0], POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left)) > 0) {
            // What was published meanwhile waits in the outbox for the next connection.
            char buf[64];
            while (::read(m_wake[0], buf, sizeof buf) > 0) {
            }
        }
    }
}

void PgLiveRelay::deliver(PGconn* conn, LiveEventAssembler& assembler) {
    while (PGnotify* n = PQnotifies(conn)) {
        bool malformed = false;
        auto got = assembler.add(n->extra, &malformed);
        PQfreemem(n);
        if (malformed) std::clog << "error: live relay ignored a malformed event" << std::endl;
        // An instance's own events already reached its sockets after the commit.
        if (got && got->instance != m_instance) m_hub.deliver(got->event);
    }
}

// One listening connection, from connecting until it fails or the relay stops. True when it was
// listening (so the next attempt may come quickly), false when it could not connect.
bool PgLiveRelay::listen_once(bool after_outage) {
    // Named, so that an operator sees in pg_stat_activity which connections are the relay's.
    const char* keys[] = {"dbname", "application_name", nullptr};
    const char* values[] = {m_url.c_str(), kApplicationName, nullptr};
    Conn conn(PQconnectdbParams(keys, values, 1));
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) return false;
    if (!command_ok(conn.get(), "LISTEN orvella_live")) return false;
    {
        std::lock_guard lock(m_mutex);
        m_listening = true;
    }
    m_changed.notify_all();
    if (after_outage) std::clog << "live relay: listening again" << std::endl;

    LiveEventAssembler assembler;
    int socket = PQsocket(conn.get());
    for (;;) {
        // Committed events of this instance (pomodoro relays) go out on this connection.
        std::deque<std::string> outbox;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return true;
            outbox.swap(m_outbox);
        }
        while (!outbox.empty()) {
            const char* params[] = {kChannel, outbox.front().c_str()};
            if (!command_ok(conn.get(), "SELECT pg_notify($1, $2)", 2, params)) {
                // Kept for the next connection.
                std::lock_guard lock(m_mutex);
                m_outbox.insert(m_outbox.begin(), outbox.begin(), outbox.end());
                return true;
            }
            outbox.pop_front();
        }
        // What libpq already read (also while a command above waited for its answer).
        deliver(conn.get(), assembler);
        pollfd fds[2] = {{socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        int ready = ::poll(fds, 2, kIdleCheckMs);
        if (ready < 0 && errno != EINTR) return true;
        if (fds[1].revents & POLLIN) {
            char buf[64];
            while (::read(m_wake[0], buf, sizeof buf) > 0) {
            }
        }
        if (ready == 0 && !command_ok(conn.get(), "SELECT 1")) return true;
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            if (!PQconsumeInput(conn.get())) return true;
        }
        deliver(conn.get(), assembler);
        if (PQstatus(conn.get()) != CONNECTION_OK) return true;
    }
}

}  // namespace orvella

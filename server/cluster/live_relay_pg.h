// The live channel across instances on one PostgreSQL database. Events are published with
// pg_notify inside the write batch that they announce (so the others receive them exactly when it
// commits, never for a write that was rolled back), and one connection of the relay's own LISTENs
// for the other instances' events and hands them to this process's sockets.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/live_hub.h"

struct pg_conn;

namespace orvella {

class Db;
class LiveEventAssembler;

class PgLiveRelay final : public LiveRelay {
public:
    // `db` is the service's store (used on the store thread only); `url` the same database, for
    // the listening connection. Starts listening at once; call wait_listening() before serving.
    PgLiveRelay(Db& db, std::string url, LiveHub& hub);
    PgLiveRelay(const PgLiveRelay&) = delete;
    ~PgLiveRelay() override;

    void publish_in_write(const std::vector<LiveEvent>& events) override;
    void publish_now(const LiveEvent& event) override;

    // True once the listening connection is up (false when `timeout_ms` passed first).
    bool wait_listening(int timeout_ms);
    const std::string& instance() const { return m_instance; }

    static constexpr const char* kChannel = "orvella_live";
    static constexpr const char* kApplicationName = "orvella live relay";

private:
    void run();
    // Waits `pause` before connecting again; false once the relay is stopping.
    bool rest(std::chrono::milliseconds pause);
    bool listen_once(bool after_outage);
    void wake();
    void deliver(pg_conn* conn, LiveEventAssembler& assembler);

    Db& m_db;
    std::string m_url;
    LiveHub& m_hub;
    std::string m_instance;
    std::atomic<std::uint64_t> m_sequence{0};

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_outbox;  // parts of committed events, sent by the listener thread
    bool m_listening = false;
    bool m_stopping = false;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

}  // namespace orvella

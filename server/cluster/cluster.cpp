#include "cluster/cluster.h"

#include <stdexcept>

#include "app/app.h"
#include "cluster/live_relay_pg.h"
#include "cluster/write_locks_pg.h"
#include "store/db.h"

namespace orvella {

namespace {
constexpr int kListenTimeoutMs = 10'000;
}

ClusterMembership::ClusterMembership(App& app, Db& db, const std::string& url)
    : m_app(app),
      m_relay(std::make_unique<PgLiveRelay>(db, url, app.hub)),
      m_locks(std::make_unique<PgWriteLocks>(db)) {
    // Serving before listening would miss the others' events from the first requests on.
    if (!m_relay->wait_listening(kListenTimeoutMs))
        throw std::runtime_error("cannot listen for other instances' live messages");
    m_app.hub.set_relay(m_relay.get());
    m_app.writes.set_locks(m_locks.get());
    m_app.writes.set_relay(m_relay.get());
    // Reads go on beside the writes, each on a connection of the pool.
    m_app.reads = std::make_unique<ReadPool>(
        db, app.lock, [url]() -> std::shared_ptr<Db> { return Db::open(url); },
        ReadPool::kConnections);
}

ClusterMembership::~ClusterMembership() {
    m_app.reads.reset();
    m_app.hub.set_relay(nullptr);
    m_app.writes.set_locks(nullptr);
    m_app.writes.set_relay(nullptr);
}

std::unique_ptr<ClusterMembership> join_cluster(App& app, Db& db, const std::string& url) {
    // A SQLite file belongs to one process: nothing to share.
    if (url.rfind("postgresql://", 0) != 0 && url.rfind("postgres://", 0) != 0) return nullptr;
    return std::make_unique<ClusterMembership>(app, db, url);
}

}  // namespace orvella

// What an instance needs to share a PostgreSQL database with other instances: the live channel
// relayed between them and per-user write locks. With SQLite the service runs alone and none of
// this is set up.
#pragma once

#include <memory>
#include <string>

namespace orvella {

struct App;
class Db;
class PgLiveRelay;
class PgWriteLocks;

class ClusterMembership {
public:
    // Starts listening for the other instances' live events (waiting up to a few seconds for the
    // listening connection; throws when it cannot be made) and hands the app its relay and locks.
    // `url` is the database the store is connected to.
    ClusterMembership(App& app, Db& db, const std::string& url);
    ClusterMembership(const ClusterMembership&) = delete;
    // Takes the relay and the locks back from the app; call after the service stopped serving.
    ~ClusterMembership();

private:
    App& m_app;
    std::unique_ptr<PgLiveRelay> m_relay;
    std::unique_ptr<PgWriteLocks> m_locks;
};

// The membership for a store on PostgreSQL; nullptr for SQLite.
std::unique_ptr<ClusterMembership> join_cluster(App& app, Db& db, const std::string& url);

}  // namespace orvella

// Everything a handler or a live socket can reach: settings, the store, the clock, the live hub,
// the mailer. It sits below the transport so that http/ and ws/ both use it without a cycle.
#pragma once

#include <memory>
#include <mutex>

#include "app/live_hub.h"
#include "app/read_pool.h"
#include "app/work_pool.h"
#include "app/write_batcher.h"
#include "domain/mailer.h"
#include "domain/sessions.h"
#include "util/config.h"
#include "util/time.h"

namespace orvella {

class Db;
class DevOAuth;

struct App {
    App(Config config, Db& db, Clock& clock);
    ~App();

    Config config;
    Db& db;
    Clock& clock;
    LiveHub hub;
    Mailer mailer;
    TokenSettings tokens;
    std::unique_ptr<DevOAuth> dev_oauth;  // set when the development stand-ins are on
    OffsetClock* dev_clock = nullptr;     // likewise: `clock`, when tests may move it on
    // The store's schema version at start-up, after migrating: the one this binary expects. A
    // newer instance migrating a shared database past it makes this one unready.
    int schema_version = 0;
    // Serialises every use of the store (one SQLite connection): handlers, live messages and the
    // write batches run under it; slow work that needs no store (password hashing) runs outside.
    std::mutex lock;
    // Password hashing and other slow work that must not hold the lock or a network thread.
    WorkPool slow_work{2};
    // Group commit of the write requests; it takes `lock` for each batch.
    WriteBatcher writes{db, lock};
    // On PostgreSQL, reads run here on connections of their own, without `lock`; each is given
    // the connection it runs on.
    std::unique_ptr<ReadPool> reads;
};

// Reads the token secret from the settings, from the named file, or from (creating)
// <data dir>/token_secret, mode 0600.
std::string load_or_create_secret(const Config& config);

}  // namespace orvella

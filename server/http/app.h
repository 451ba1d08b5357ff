// Everything a handler can reach: settings, the store, the clock, the live hub, the mailer.
#pragma once

#include <memory>
#include <mutex>

#include "domain/mailer.h"
#include "domain/sessions.h"
#include "store/db.h"
#include "util/config.h"
#include "util/time.h"
#include "ws/live_hub.h"

namespace orvella {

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
    // Serialises every use of the store: handlers and live messages run under it.
    std::mutex lock;
};

// Reads the token secret from the settings, or from (creating) <data dir>/token_secret, mode 0600.
std::string load_or_create_secret(const Config& config);

}  // namespace orvella

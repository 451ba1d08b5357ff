// Settings of the service: command-line flags, each also readable from an ORVELLA_… variable.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvella {

struct Config {
    std::string host = "127.0.0.1";
    int port = 8000;
    std::string data_dir;  // default: $XDG_DATA_HOME/orvella/server
    // empty: SQLite in data_dir; a postgresql:// URL (which may hold a password) or a file path.
    std::string database;
    std::string web_root;  // empty: no web build served
    bool dev = false;
    // Keeps sent mails for the mailbox page that only this machine's same user may open.
    bool local_mail = false;
    std::string sendmail;      // empty: mails are not delivered; else a sendmail-compatible program
    std::string token_secret;  // empty: generated into the data directory
    std::string token_secret_file;          // empty: <data dir>/token_secret (see app.h)
    std::vector<std::string> cors_origins;  // besides the service's own origin
    std::string web_site;                   // empty: the service's own origin
    std::string captcha_secret;             // empty: any non-empty captcha token is accepted
    std::string analytics_secret;           // empty: derived from the token secret
    std::string desktop_version = "2.1.0";
    std::string google_client_id;  // configured providers are not reachable from here
    std::string apple_client_id;
    int access_token_minutes = 60;
    int refresh_token_days = 30;
    std::size_t body_limit = 1024 * 1024;
    std::size_t sync_body_limit = 32 * 1024 * 1024;
    // What all bodies above body_limit may take together at one time.
    std::size_t large_body_budget = 64 * 1024 * 1024;
    int threads = 1;
    // Peers whose X-Forwarded-For names the client (a reverse proxy in front of the service).
    std::vector<std::string> trusted_proxies;
    // Failed sign-ins and mail requests: how many an account (or mailbox) and a client address
    // may make before each next one must wait, and how that wait grows.
    int free_attempts = 5;
    int free_attempts_per_address = 20;
    int attempt_delay_ms = 1000;        // the first wait; it doubles with each further attempt
    int attempt_delay_max_ms = 300000;  // up to this

    // Filled at start: "http://host:port" of the bound socket.
    std::string own_origin;
    std::string site() const { return web_site.empty() ? own_origin : web_site; }
};

// Raised with a message for the user when a flag is wrong.
struct ConfigError {
    std::string message;
};

// Reads the environment first, then the flags (flags win). "--help" yields usage in ConfigError.
Config parse_config(int argc, char** argv);
std::string usage_text();

}  // namespace orvella

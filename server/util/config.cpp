/*
 * Builds the service's settings in layers: the defaults written in Config, then environment
 * variables, then command-line flags, each layer overwriting the one before. One table, kOptions,
 * drives both passes and the usage text, so a new setting needs a row there and a field in Config.
 * Unknown flags, missing values and numbers out of range end in a ConfigError whose text is meant
 * for the user. The fallbacks for an empty data folder or origin list, and the check that compares
 * two settings, must stay after both passes.
 */
#include "util/config.h"

#include <cstdlib>
#include <sstream>

#include "util/text.h"

namespace orvella {

namespace {

// Cuts at commas, trims spaces and tabs around each item and drops blank ones: "a, b ,,c" gives
// "a", "b" and "c", while "" or " , " gives an empty list.
std::vector<std::string> split_list(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        auto b = item.find_first_not_of(" \t");
        auto e = item.find_last_not_of(" \t");
        if (b != std::string::npos) out.push_back(item.substr(b, e - b + 1));
    }
    return out;
}

// Both bounds are allowed values. The name passed in is the flag's, so a bad environment value is
// reported under the flag too.
int to_int(const std::string& name, const std::string& value, int lo, int hi) {
    auto v = parse_int(value);
    // The range is checked on the 64-bit value, before it is narrowed: 4294967297 cut to an int
    // first would pass as 1.
    if (!v || *v < lo || *v > hi)
        throw ConfigError{name + " must be a whole number from " + std::to_string(lo) + " to " +
                          std::to_string(hi) + ", got \"" + value + "\""};
    return int(*v);
}

// Exactly these lower-case spellings switch an option on; anything else, such as "TRUE" or an
// empty text, counts as off and raises no error.
bool to_bool(const std::string& value) {
    return value == "1" || value == "true" || value == "yes" || value == "on";
}

struct Option {
    const char* flag;
    const char* env;
    // Matters for the command line alone: a plain "--dev" passes "1" to apply and leaves the next
    // argument unread, while "--dev=0" still hands over its own value.
    bool takes_value;
    // A plain function pointer, so the lambdas in the table cannot capture anything; what they
    // need comes in through the two parameters.
    void (*apply)(Config&, const std::string&);
    const char* help;
};

// Each row writes a field of its own, so the order of rows shows only in the usage text. List
// options replace the whole list rather than add to it. The defaults quoted in the help texts are
// typed by hand and must be changed together with those in Config.
const Option kOptions[] = {
    {"--host", "ORVELLA_HOST", true, [](Config& c, const std::string& v) { c.host = v; },
     "address to listen on (127.0.0.1)"},
    {"--port", "ORVELLA_PORT", true,
     [](Config& c, const std::string& v) { c.port = to_int("--port", v, 0, 65535); },
     "port (8000; 0 picks a free one)"},
    {"--data-dir", "ORVELLA_DATA_DIR", true,
     [](Config& c, const std::string& v) { c.data_dir = v; },
     "folder of the database and the token secret"},
    {"--database", "ORVELLA_DATABASE", true,
     [](Config& c, const std::string& v) { c.database = v; },
     "postgresql://user@host/db URL or SQLite file (<data dir>/orvella.db)"},
    {"--web-root", "ORVELLA_WEB_ROOT", true,
     [](Config& c, const std::string& v) { c.web_root = v; }, "web build of the UI served at /"},
    {"--dev", "ORVELLA_DEV", false, [](Config& c, const std::string& v) { c.dev = to_bool(v); },
     "development stand-ins: outbox, sign-in pages"},
    {"--local-mail", "ORVELLA_LOCAL_MAIL", false,
     [](Config& c, const std::string& v) { c.local_mail = to_bool(v); },
     "keep sent mails for /local/mail/, shown only to this user on this machine"},
    {"--sendmail", "ORVELLA_SENDMAIL", true,
     [](Config& c, const std::string& v) { c.sendmail = v; },
     "deliver mails through this sendmail-compatible program (none)"},
    {"--token-secret", "ORVELLA_TOKEN_SECRET", true,
     [](Config& c, const std::string& v) { c.token_secret = v; }, "secret that signs the tokens"},
    {"--token-secret-file", "ORVELLA_TOKEN_SECRET_FILE", true,
     [](Config& c, const std::string& v) { c.token_secret_file = v; },
     "file holding the token secret, which must exist (<data dir>/token_secret, made if missing)"},
    {"--cors-origins", "ORVELLA_CORS_ORIGINS", true,
     [](Config& c, const std::string& v) { c.cors_origins = split_list(v); },
     "comma-separated browser origins allowed (orvella://localhost)"},
    {"--web-site", "ORVELLA_WEB_SITE", true,
     [](Config& c, const std::string& v) { c.web_site = v; },
     "address of the web site used in mailed links (the service's own origin)"},
    {"--captcha-secret", "ORVELLA_CAPTCHA_SECRET", true,
     [](Config& c, const std::string& v) { c.captcha_secret = v; }, "captcha secret key"},
    {"--analytics-secret", "ORVELLA_ANALYTICS_SECRET", true,
     [](Config& c, const std::string& v) { c.analytics_secret = v; },
     "key of the analytics identity hash"},
    {"--desktop-version", "ORVELLA_DESKTOP_VERSION", true,
     [](Config& c, const std::string& v) { c.desktop_version = v; },
     "desktop version announced (2.1.0)"},
    {"--google-client-id", "ORVELLA_GOOGLE_CLIENT_ID", true,
     [](Config& c, const std::string& v) { c.google_client_id = v; }, "Google OAuth client id"},
    {"--apple-client-id", "ORVELLA_APPLE_CLIENT_ID", true,
     [](Config& c, const std::string& v) { c.apple_client_id = v; }, "Apple service id"},
    {"--access-token-minutes", "ORVELLA_ACCESS_TOKEN_MINUTES", true,
     [](Config& c, const std::string& v) {
         c.access_token_minutes = to_int("--access-token-minutes", v, 1, 24 * 60);
     },
     "lifetime of access tokens (60)"},
    {"--refresh-token-days", "ORVELLA_REFRESH_TOKEN_DAYS", true,
     [](Config& c, const std::string& v) {
         c.refresh_token_days = to_int("--refresh-token-days", v, 1, 365);
     },
     "lifetime of refresh tokens (30)"},
    {"--threads", "ORVELLA_THREADS", true,
     [](Config& c, const std::string& v) { c.threads = to_int("--threads", v, 1, 16); },
     "network threads (1)"},
    {"--trusted-proxies", "ORVELLA_TRUSTED_PROXIES", true,
     [](Config& c, const std::string& v) { c.trusted_proxies = split_list(v); },
     "comma-separated proxy addresses whose X-Forwarded-For is believed (none)"},
    {"--free-attempts", "ORVELLA_FREE_ATTEMPTS", true,
     [](Config& c, const std::string& v) {
         c.free_attempts = to_int("--free-attempts", v, 1, 1000000);
     },
     "failed sign-ins or mail requests per account before they are slowed down (5)"},
    {"--free-attempts-per-address", "ORVELLA_FREE_ATTEMPTS_PER_ADDRESS", true,
     [](Config& c, const std::string& v) {
         c.free_attempts_per_address = to_int("--free-attempts-per-address", v, 1, 1000000);
     },
     "the same per client address (20)"},
    {"--attempt-delay-ms", "ORVELLA_ATTEMPT_DELAY_MS", true,
     [](Config& c, const std::string& v) {
         // The upper bound is one day, 86400000 ms, which still fits an int.
         c.attempt_delay_ms = to_int("--attempt-delay-ms", v, 1, 24 * 3600 * 1000);
     },
     "first wait after the free attempts, doubling with each further one (1000)"},
    {"--attempt-delay-max-ms", "ORVELLA_ATTEMPT_DELAY_MAX_MS", true,
     [](Config& c, const std::string& v) {
         c.attempt_delay_max_ms = to_int("--attempt-delay-max-ms", v, 1, 24 * 3600 * 1000);
     },
     "longest wait (300000)"},
};

// A variable that is set but empty is passed over like an unset one. With neither usable, the
// folder is relative to the working directory.
std::string default_data_dir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/orvella/server";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/orvella/server";
    return "./orvella-data";
}

}  // namespace

std::string usage_text() {
    std::ostringstream out;
    out << "usage: orvella-server [options]\n";
    for (auto& o : kOptions)
        out << "  " << o.flag << (o.takes_value ? " VALUE" : "") << "  " << o.help << "  [" << o.env
            << "]\n";
    return out.str();
}

Config parse_config(int argc, char** argv) {
    Config c;
    // An unset variable leaves the default alone, but one set to an empty text is applied: an
    // empty ORVELLA_PORT is refused by to_int.
    for (auto& o : kOptions)
        if (const char* v = std::getenv(o.env)) o.apply(c, v);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Help leaves by the same exception as an error, with the usage text as its message.
        if (arg == "--help" || arg == "-h") throw ConfigError{usage_text()};
        std::string value;
        // Splitting at the first '=' keeps later ones in the value: "--database=a=b" sets "a=b".
        auto eq = arg.find('=');
        std::string name = eq == std::string::npos ? arg : arg.substr(0, eq);
        const Option* found = nullptr;
        // Names must match in full; abbreviations and stray words end as unknown options.
        for (auto& o : kOptions)
            if (name == o.flag) found = &o;
        if (!found) throw ConfigError{"unknown option " + arg + "\n" + usage_text()};
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (found->takes_value) {
            if (i + 1 >= argc) throw ConfigError{std::string(found->flag) + " needs a value"};
            // Moves i past the value, so that the loop does not read it as an option next.
            value = argv[++i];
        } else {
            value = "1";
        }
        found->apply(c, value);
    }
    // Tested after both passes, so "--data-dir=" also ends at the default folder. Likewise an
    // origin list of nothing but commas falls back below.
    if (c.data_dir.empty()) c.data_dir = default_data_dir();
    if (c.cors_origins.empty()) c.cors_origins = {"orvella://localhost"};
    // Either value may come from any layer, so they can be compared only now. Raising the first
    // wait to 400000 alone fails against the default maximum of 300000; equal values pass.
    if (c.attempt_delay_max_ms < c.attempt_delay_ms)
        throw ConfigError{"--attempt-delay-max-ms must not be below --attempt-delay-ms"};
    return c;
}

}  // namespace orvella

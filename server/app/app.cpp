/*
 * Builds the App and finds its token secret. The secret is settled first in the constructor body,
 * since the sign-in reads and the default analytics key depend on it. A setting wins over a named
 * file, and that over the data directory's file.
 */
#include "app/app.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "domain/dev_oauth.h"
#include "domain/health.h"
#include "util/crypto.h"

namespace orvella {

// The mailer reads the config member, not the moved-from parameter, which works because App
// declares config before mailer.
App::App(Config cfg, Db& database, Clock& clk)
    : config(std::move(cfg)),
      db(database),
      clock(clk),
      mailer(config.dev || config.local_mail, config.sendmail) {
    tokens.secret = load_or_create_secret(config);
    tokens.access_minutes = config.access_token_minutes;
    tokens.refresh_days = config.refresh_token_days;
    writes.read_sign_ins_ahead(tokens, clock);
    if (config.analytics_secret.empty())
        config.analytics_secret = hmac_sha256_hex(tokens.secret, "analytics-identity");
    if (config.dev) dev_oauth = std::make_unique<DevOAuth>(db);
    schema_version = store_schema_version(db);
}

// Defined here, where DevOAuth is a complete type, as its unique_ptr needs to delete it.
App::~App() = default;

std::string load_or_create_secret(const Config& config) {
    if (!config.token_secret.empty()) return config.token_secret;
    namespace fs = std::filesystem;
    // A named file is shared by several instances: one of them generating a secret of its own
    // would sign tokens the others refuse, so it must exist already.
    bool named = !config.token_secret_file.empty();
    fs::path path =
        named ? fs::path(config.token_secret_file) : fs::path(config.data_dir) / "token_secret";
    if (std::ifstream in{path}) {
        std::string secret;
        std::getline(in, secret);
        // An empty or 31-character first line throws below; the file is not replaced.
        if (secret.size() >= 32) return secret;
        throw std::runtime_error("the token secret in " + path.string() + " is too short");
    }
    if (named) throw std::runtime_error("cannot read the token secret file " + path.string());
    std::string secret = random_token(48);
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out{tmp, std::ios::trunc};
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
        ::chmod(tmp.c_str(), 0600);
        out << secret << "\n";
        // Brings out a failed write before the rename puts the file in place.
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    // A rename within one directory swaps the file in whole, so no reader finds half a secret.
    fs::rename(tmp, path);
    ::chmod(path.c_str(), 0600);
    return secret;
}

}  // namespace orvella

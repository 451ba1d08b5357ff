// Fixtures for the rule tests: a fresh SQLite database in a temporary folder and quick users.
#pragma once

#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "domain/activities.h"
#include "store/db.h"
#include "store/schema.h"
#include "util/crypto.h"
#include "util/time.h"

namespace orvella::test {

class TempDir {
public:
    TempDir() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "orvella-test-XXXXXX").string();
        char* made = ::mkdtemp(templ.data());
        m_path = made ? made : templ;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

struct DbFixture {
    DbFixture() {
        crypto_init();
        db = std::make_unique<Db>(dir.path() + "/test.db");
        migrate(*db);
    }
    std::int64_t add_user(const std::string& email, const std::string& zone = "UTC") {
        db->exec(
            "INSERT INTO users(email, email_key, timezone, created_at, updated_at) VALUES (?, ?, "
            "?, 0, 0)",
            email, email, zone);
        return db->last_insert_id();
    }
    std::int64_t add_activity(std::int64_t user, const std::string& name, bool trackable = true,
                              Millis now = 0);
    TempDir dir;
    std::unique_ptr<Db> db;
};

// An activity made by the catalogue's own rules, as a client's request would make it.
inline std::int64_t add_activity(Db& db, std::int64_t user, const std::string& name,
                                 bool trackable = true, Millis now = 0) {
    ActivityInput input;
    input.name = name;
    input.trackable = trackable;
    return create_activity(db, user, input, "UTC", now).id;
}

inline std::int64_t DbFixture::add_activity(std::int64_t user, const std::string& name,
                                            bool trackable, Millis now) {
    return test::add_activity(*db, user, name, trackable, now);
}

inline Millis at(const char* iso) { return *parse_iso(iso); }

}  // namespace orvella::test

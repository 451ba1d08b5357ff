// Fixtures for the rule tests: a fresh SQLite database in a temporary folder and quick users.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "domain/activities.h"
#include "store/db.h"
#include "store/schema.h"
#include "util/crypto.h"
#include "util/error.h"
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
        return *db->query_value<std::int64_t>(
            "INSERT INTO users(email, email_key, timezone, created_at, updated_at) VALUES (?, ?, "
            "?, 0, 0) RETURNING id",
            email, email, zone);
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

// PostgreSQL for the tests that run on both engines: ORVELLA_TEST_DATABASE_URL names a cluster's
// maintenance database; empty when the tests run on SQLite alone.
inline std::string postgres_test_url() {
    const char* url = std::getenv("ORVELLA_TEST_DATABASE_URL");
    return url ? url : "";
}

// The URL with its database (the path after the host) replaced by `name`.
inline std::string with_database(const std::string& url, const std::string& name) {
    auto scheme = url.find("://");
    auto path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    auto query = url.find('?');
    if (path == std::string::npos || (query != std::string::npos && path > query)) path = query;
    if (path == std::string::npos) return url + "/" + name;
    auto end = query == std::string::npos ? url.size() : query;
    return url.substr(0, path) + "/" + name + url.substr(end);
}

// A database of the test cluster named after `label` (letters and digits kept, the rest "_"),
// made when missing or, with `fresh`, made anew; returns its URL.
inline std::string postgres_test_database(const std::string& label, bool fresh) {
    std::string name = "t_";
    for (char c : label) {
        bool keep = std::isalnum(static_cast<unsigned char>(c));
        name += keep ? char(std::tolower(static_cast<unsigned char>(c))) : '_';
    }
    // PostgreSQL keeps 63 bytes of a name: keep the end, where temporary folders differ.
    if (name.size() > 63) name = "t_" + name.substr(name.size() - 61);
    auto admin = Db::open(postgres_test_url());
    if (fresh) admin->exec_script("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    if (!admin->exists("SELECT 1 FROM pg_database WHERE datname = ?", name))
        admin->exec_script("CREATE DATABASE " + name);
    return with_database(postgres_test_url(), name);
}

// A fresh database on the given engine: a SQLite file `<label>.db` in `dir`, or a database of its
// own on the test cluster. Without the cluster, PostgreSQL gets a SQLite stand-in that the test
// skips.
inline std::unique_ptr<Db> open_engine(Engine engine, const TempDir& dir,
                                       const std::string& label) {
    static int made = 0;
    if (engine == Engine::Postgres && !postgres_test_url().empty())
        return Db::open(postgres_test_database(
            label + "_" + std::to_string(::getpid()) + "_" + std::to_string(++made), true));
    return Db::open(dir.path() + "/" + label + ".db");
}

// Names the engine halves of a parameterised test.
inline std::string engine_name(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Postgres ? "Postgres" : "Sqlite";
}

// The stored entries of a user keep the tracking invariants: at most one runs, none overlap,
// none ends before it starts, none starts or ends after `now`. `step` names the failing step.
inline void check_entry_invariants(Db& db, std::int64_t user, Millis now, const std::string& step) {
    auto s =
        db.statement(
              "SELECT start_ms, end_ms FROM time_entries WHERE user_id=? ORDER BY start_ms, id")
            .with(user);
    int running = 0;
    std::optional<Millis> prev_end;
    bool prev_running = false;
    while (s.step()) {
        Millis start = s.int64(0);
        auto end = s.opt_int64(1);
        if (!end) ++running;
        EXPECT_TRUE(!end || *end >= start) << step;
        EXPECT_LE(start, now) << step;
        if (end) {
            EXPECT_LE(*end, now) << step;
        }
        EXPECT_FALSE(prev_running) << "an entry starts after a running one: " << step;
        if (prev_end) {
            EXPECT_GE(start, *prev_end) << "overlap: " << step;
        }
        prev_end = end;
        prev_running = !end;
    }
    EXPECT_LE(running, 1) << step;
}

// `step` is refused with 409 and the text the devices show, and `state()` reads as before it.
inline void expect_changed_on_another_device(const std::function<void()>& step,
                                             const std::function<std::string()>& state) {
    auto was = state();
    try {
        step();
        ADD_FAILURE() << "no conflict";
    } catch (const ServiceError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Conflict);
        EXPECT_EQ(e.body().at("detail").as_string(), "This was changed on another device.");
    }
    EXPECT_EQ(state(), was);
}

}  // namespace orvella::test

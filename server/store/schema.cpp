#include "store/schema.h"

#include <string>
#include <vector>

namespace orvella {

namespace {

// Append new steps at the end; never edit a step that has shipped.
const std::vector<const char*> kMigrations = {
    // 1: accounts, catalogue, tracking, live state.
    R"SQL(
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL,
    email_key TEXT NOT NULL UNIQUE,          -- lower-cased e-mail, the login identity
    password_hash TEXT,                      -- argon2id; NULL for accounts made by Google or Apple
    is_email_verified INTEGER NOT NULL DEFAULT 0,
    timezone TEXT NOT NULL DEFAULT 'UTC',
    use_areas INTEGER NOT NULL DEFAULT 1,
    registration_source TEXT,
    pomodoro_enabled INTEGER NOT NULL DEFAULT 0,
    pomodoro_focus_duration INTEGER NOT NULL DEFAULT 25,
    pomodoro_short_break_duration INTEGER NOT NULL DEFAULT 5,
    pomodoro_long_break_duration INTEGER NOT NULL DEFAULT 30,
    pomodoro_sessions_before_long_break INTEGER NOT NULL DEFAULT 4,
    pomodoro_auto_switch_mode INTEGER NOT NULL DEFAULT 1,
    pomodoro_prompt_activity_switch INTEGER NOT NULL DEFAULT 1,
    pomodoro_extra_focus_minutes INTEGER NOT NULL DEFAULT 5,
    pomodoro_extra_break_minutes INTEGER NOT NULL DEFAULT 1,
    pomodoro_sound_focus_end TEXT NOT NULL DEFAULT 'achievement',
    pomodoro_sound_break_end TEXT NOT NULL DEFAULT 'gentle-alarm',
    pomodoro_sound_extra_time TEXT NOT NULL DEFAULT 'sorted',
    pomodoro_nudge_dismissed INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE social_accounts (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    provider TEXT NOT NULL,
    uid TEXT NOT NULL,
    email TEXT,
    created_at INTEGER NOT NULL,
    UNIQUE (provider, uid)
);
-- One row per signed-in device; the refresh token carries the jti, stored here only as a hash.
CREATE TABLE sessions (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    refresh_hash TEXT NOT NULL UNIQUE,
    expires_at INTEGER NOT NULL,
    revoked INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    last_used_at INTEGER NOT NULL
);
CREATE INDEX sessions_user ON sessions(user_id);
-- Single-use links for e-mail verification ('verify') and password reset ('reset'); hashes only.
CREATE TABLE email_tokens (
    token_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    expires_at INTEGER NOT NULL,
    used_at INTEGER
);
CREATE TABLE areas (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    color TEXT,
    position INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX areas_user ON areas(user_id, position);
CREATE TABLE activities (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    icon TEXT,
    icon_color TEXT,
    parent_id INTEGER REFERENCES activities(id) ON DELETE SET NULL,
    position INTEGER NOT NULL,
    trackable INTEGER NOT NULL DEFAULT 1,
    goal_json TEXT,                          -- the ActivityGoal record as sent, validated
    deleted_at INTEGER,                      -- set by a delete that keeps the entries
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX activities_user ON activities(user_id, deleted_at);
CREATE TABLE activity_areas (
    activity_id INTEGER NOT NULL REFERENCES activities(id) ON DELETE CASCADE,
    area_id INTEGER NOT NULL REFERENCES areas(id) ON DELETE CASCADE,
    percentage INTEGER NOT NULL CHECK (percentage BETWEEN 1 AND 100),
    PRIMARY KEY (activity_id, area_id)
);
CREATE INDEX activity_areas_area ON activity_areas(area_id);
-- Times are milliseconds since the epoch (UTC); end_ms is NULL while the entry runs.
CREATE TABLE time_entries (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    activity_id INTEGER NOT NULL REFERENCES activities(id) ON DELETE CASCADE,
    start_ms INTEGER NOT NULL,
    end_ms INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    CHECK (end_ms IS NULL OR end_ms >= start_ms)
);
CREATE INDEX time_entries_user_start ON time_entries(user_id, start_ms);
CREATE INDEX time_entries_activity ON time_entries(activity_id);
-- The database itself refuses a second running entry for a user.
CREATE UNIQUE INDEX time_entries_one_running ON time_entries(user_id) WHERE end_ms IS NULL;
-- What an offline sync applied, keyed by the client's id, so a repeated sync changes nothing.
CREATE TABLE offline_sync_ledger (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    client_id TEXT NOT NULL,
    applied_at INTEGER NOT NULL,
    result_json TEXT,
    PRIMARY KEY (user_id, client_id)
);
CREATE TABLE tile_positions (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    activity_id INTEGER NOT NULL REFERENCES activities(id) ON DELETE CASCADE,
    col INTEGER NOT NULL,
    row INTEGER NOT NULL,
    PRIMARY KEY (user_id, activity_id)
);
CREATE TABLE pomodoro_states (
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    state_json TEXT NOT NULL,
    updated_at INTEGER NOT NULL
);
)SQL",
    // 2: the refresh token a rotation replaced stays good for a moment, so two windows refreshing
    // at once do not end each other's session.
    R"SQL(
ALTER TABLE sessions ADD COLUMN previous_hash TEXT;
ALTER TABLE sessions ADD COLUMN rotated_at INTEGER;
)SQL",
    // 3: ids of areas, activities and entries are never handed out again (AUTOINCREMENT), so a
    // device's journal for a deleted activity cannot turn into time of a new one. SQLite can only
    // add it by rebuilding the tables; foreign keys are off meanwhile (see migrate).
    R"SQL(
CREATE TABLE areas_new (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    color TEXT,
    position INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
INSERT INTO areas_new (id, user_id, name, color, position, created_at, updated_at)
    SELECT id, user_id, name, color, position, created_at, updated_at FROM areas;
DROP TABLE areas;
ALTER TABLE areas_new RENAME TO areas;
CREATE INDEX areas_user ON areas(user_id, position);

CREATE TABLE activities_new (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    icon TEXT,
    icon_color TEXT,
    parent_id INTEGER REFERENCES activities(id) ON DELETE SET NULL,
    position INTEGER NOT NULL,
    trackable INTEGER NOT NULL DEFAULT 1,
    goal_json TEXT,
    deleted_at INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
INSERT INTO activities_new (id, user_id, name, icon, icon_color, parent_id, position, trackable,
                            goal_json, deleted_at, created_at, updated_at)
    SELECT id, user_id, name, icon, icon_color, parent_id, position, trackable, goal_json,
           deleted_at, created_at, updated_at FROM activities;
DROP TABLE activities;
ALTER TABLE activities_new RENAME TO activities;
CREATE INDEX activities_user ON activities(user_id, deleted_at);

CREATE TABLE time_entries_new (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    activity_id INTEGER NOT NULL REFERENCES activities(id) ON DELETE CASCADE,
    start_ms INTEGER NOT NULL,
    end_ms INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    CHECK (end_ms IS NULL OR end_ms >= start_ms)
);
INSERT INTO time_entries_new (id, user_id, activity_id, start_ms, end_ms, created_at, updated_at)
    SELECT id, user_id, activity_id, start_ms, end_ms, created_at, updated_at FROM time_entries;
DROP TABLE time_entries;
ALTER TABLE time_entries_new RENAME TO time_entries;
CREATE INDEX time_entries_user_start ON time_entries(user_id, start_ms);
CREATE INDEX time_entries_activity ON time_entries(activity_id);
CREATE UNIQUE INDEX time_entries_one_running ON time_entries(user_id) WHERE end_ms IS NULL;
)SQL",
    // 4: the user's entries by start, carrying every column the time reads need, so statistics,
    // history and a day's list are answered from the index alone. It orders like the index it
    // replaces (the id breaks ties in start), so no read needs a sort of its own.
    R"SQL(
CREATE INDEX time_entries_user_span ON time_entries(user_id, start_ms, id, end_ms, activity_id);
DROP INDEX time_entries_user_start;
)SQL",
    // 5: the development sign-in stand-in's codes, so that any instance on the database accepts
    // a code once. Only a hash of each code is kept.
    R"SQL(
CREATE TABLE dev_oauth_grants (
    secret_hash TEXT PRIMARY KEY,
    provider TEXT NOT NULL,
    email TEXT NOT NULL,
    redirect_uri TEXT NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE INDEX dev_oauth_grants_expiry ON dev_oauth_grants(expires_at);
)SQL",
    // 6: failed sign-ins and mail requests per account and per client address, shared by every
    // instance on the database. Subjects are kept only as hashes; rows go a day after their last
    // attempt.
    R"SQL(
CREATE TABLE attempt_limits (
    scope TEXT NOT NULL,
    subject_hash TEXT NOT NULL,
    attempts INTEGER NOT NULL,
    last_at INTEGER NOT NULL,
    PRIMARY KEY (scope, subject_hash)
);
CREATE INDEX attempt_limits_age ON attempt_limits(last_at);
)SQL",
    // 7: the edit log behind undo and redo. A group is one change of the day as the user made it;
    // its rows hold each touched entry as it was before and after (exists = 0: no such entry).
    // Entry ids carry no reference, since the log outlives the entries it restores.
    R"SQL(
CREATE TABLE edit_groups (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,                  -- 'edit', 'undo' or 'redo'
    target_id INTEGER,                   -- for 'undo' and 'redo': the edit group reversed
    undone INTEGER NOT NULL DEFAULT 0,   -- edit groups: 0 applied, 1 undone, 2 undone for good
    summary TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX edit_groups_user ON edit_groups(user_id, id);
CREATE TABLE edit_rows (
    group_id INTEGER NOT NULL REFERENCES edit_groups(id) ON DELETE CASCADE,
    entry_id INTEGER NOT NULL,
    before_exists INTEGER NOT NULL,
    before_activity_id INTEGER,
    before_start_ms INTEGER,
    before_end_ms INTEGER,
    after_exists INTEGER NOT NULL,
    after_activity_id INTEGER,
    after_start_ms INTEGER,
    after_end_ms INTEGER,
    PRIMARY KEY (group_id, entry_id)
);
)SQL",
    // 8: catalogue deletions in the edit log. Each row is one record a deletion touched (an
    // activity, an area, an activity's shares or its tile) as it was before and after, as a JSON
    // image of its stored row(s); NULL: no such record. No reference either, for the same reason.
    R"SQL(
CREATE TABLE edit_records (
    group_id INTEGER NOT NULL REFERENCES edit_groups(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,                  -- 'activity', 'area', 'shares' or 'tile'
    record_id INTEGER NOT NULL,          -- the activity's id (also for shares and tiles) or the area's
    before_json TEXT,
    after_json TEXT,
    PRIMARY KEY (group_id, kind, record_id)
);
)SQL",
};

// The same steps for PostgreSQL, numbered alike so that one version means one schema on both.
// Every integer is a BIGINT (SQLite's integers are 64-bit), ids are identities that a copy from
// SQLite may also set, and a step with nothing to do on this engine is nullptr.
const std::vector<const char*> kPostgresMigrations = {
    // 1: accounts, catalogue, tracking, live state.
    R"SQL(
CREATE TABLE users (
    id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    email TEXT NOT NULL,
    email_key TEXT NOT NULL UNIQUE,
    password_hash TEXT,
    is_email_verified BIGINT NOT NULL DEFAULT 0,
    timezone TEXT NOT NULL DEFAULT 'UTC',
    use_areas BIGINT NOT NULL DEFAULT 1,
    registration_source TEXT,
    pomodoro_enabled BIGINT NOT NULL DEFAULT 0,
    pomodoro_focus_duration BIGINT NOT NULL DEFAULT 25,
    pomodoro_short_break_duration BIGINT NOT NULL DEFAULT 5,
    pomodoro_long_break_duration BIGINT NOT NULL DEFAULT 30,
    pomodoro_sessions_before_long_break BIGINT NOT NULL DEFAULT 4,
    pomodoro_auto_switch_mode BIGINT NOT NULL DEFAULT 1,
    pomodoro_prompt_activity_switch BIGINT NOT NULL DEFAULT 1,
    pomodoro_extra_focus_minutes BIGINT NOT NULL DEFAULT 5,
    pomodoro_extra_break_minutes BIGINT NOT NULL DEFAULT 1,
    pomodoro_sound_focus_end TEXT NOT NULL DEFAULT 'achievement',
    pomodoro_sound_break_end TEXT NOT NULL DEFAULT 'gentle-alarm',
    pomodoro_sound_extra_time TEXT NOT NULL DEFAULT 'sorted',
    pomodoro_nudge_dismissed BIGINT NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL
);
CREATE TABLE social_accounts (
    id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    provider TEXT NOT NULL,
    uid TEXT NOT NULL,
    email TEXT,
    created_at BIGINT NOT NULL,
    UNIQUE (provider, uid)
);
CREATE TABLE sessions (
    id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    refresh_hash TEXT NOT NULL UNIQUE,
    expires_at BIGINT NOT NULL,
    revoked BIGINT NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL,
    last_used_at BIGINT NOT NULL
);
CREATE INDEX sessions_user ON sessions(user_id);
CREATE TABLE email_tokens (
    token_hash TEXT PRIMARY KEY,
    user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    expires_at BIGINT NOT NULL,
    used_at BIGINT
);
CREATE TABLE areas (
    id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    color TEXT,
    position BIGINT NOT NULL,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL
);
CREATE INDEX areas_user ON areas(user_id, position);
CREATE TABLE activities (
    id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    icon TEXT,
    icon_color TEXT,
    parent_id BIGINT REFERENCES activities(id) ON DELETE SET NULL,
    position BIGINT NOT NULL,
    trackable BIGINT NOT NULL DEFAULT 1,
    goal_json TEXT,
    deleted_at BIGINT,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL
);
CREATE INDEX activities_user ON activities(user_id, deleted_at);
CREATE TABLE activity_areas (
    activity_id BIGINT NOT NULL REFERENCES activities(id) ON DELETE CASCADE,
    area_id BIGINT NOT NULL REFERENCES areas(id) ON DELETE CASCADE,
    percentage BIGINT NOT NULL CHECK (percentage BETWEEN 1 AND 100),
    -- The order the shares were given in, which SQLite reads from its implicit rowid.
    rowid BIGINT GENERATED BY DEFAULT AS IDENTITY,
    PRIMARY KEY (activity_id, area_id)
);
CREATE INDEX activity_areas_area ON activity_areas(area_id);
CREATE TABLE time_entries (
    id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    activity_id BIGINT NOT NULL REFERENCES activities(id) ON DELETE CASCADE,
    start_ms BIGINT NOT NULL,
    end_ms BIGINT,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL,
    CHECK (end_ms IS NULL OR end_ms >= start_ms)
);
CREATE INDEX time_entries_user_start ON time_entries(user_id, start_ms);
CREATE INDEX time_entries_activity ON time_entries(activity_id);
CREATE UNIQUE INDEX time_entries_one_running ON time_entries(user_id) WHERE end_ms IS NULL;
CREATE TABLE offline_sync_ledger (
    user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    client_id TEXT NOT NULL,
    applied_at BIGINT NOT NULL,
    result_json TEXT,
    PRIMARY KEY (user_id, client_id)
);
CREATE TABLE tile_positions (
    user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    activity_id BIGINT NOT NULL REFERENCES activities(id) ON DELETE CASCADE,
    col BIGINT NOT NULL,
    row BIGINT NOT NULL,
    PRIMARY KEY (user_id, activity_id)
);
CREATE TABLE pomodoro_states (
    user_id BIGINT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    state_json TEXT NOT NULL,
    updated_at BIGINT NOT NULL
);
)SQL",
    // 2: the replaced refresh token's grace window.
    R"SQL(
ALTER TABLE sessions ADD COLUMN previous_hash TEXT;
ALTER TABLE sessions ADD COLUMN rotated_at BIGINT;
)SQL",
    // 3: identities never hand an id out again, which is what SQLite needed AUTOINCREMENT for.
    nullptr,
    // 4: the covering index of the time reads.
    R"SQL(
CREATE INDEX time_entries_user_span ON time_entries(user_id, start_ms, id, end_ms, activity_id);
DROP INDEX time_entries_user_start;
)SQL",
    // 5: the development sign-in stand-in's codes.
    R"SQL(
CREATE TABLE dev_oauth_grants (
    secret_hash TEXT PRIMARY KEY,
    provider TEXT NOT NULL,
    email TEXT NOT NULL,
    redirect_uri TEXT NOT NULL,
    expires_at BIGINT NOT NULL
);
CREATE INDEX dev_oauth_grants_expiry ON dev_oauth_grants(expires_at);
)SQL",
    // 6: failed sign-ins and mail requests per account and per client address.
    R"SQL(
CREATE TABLE attempt_limits (
    scope TEXT NOT NULL,
    subject_hash TEXT NOT NULL,
    attempts BIGINT NOT NULL,
    last_at BIGINT NOT NULL,
    PRIMARY KEY (scope, subject_hash)
);
CREATE INDEX attempt_limits_age ON attempt_limits(last_at);
)SQL",
    // 7: the edit log behind undo and redo.
    R"SQL(
CREATE TABLE edit_groups (
    id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    target_id BIGINT,
    undone BIGINT NOT NULL DEFAULT 0,
    summary TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE INDEX edit_groups_user ON edit_groups(user_id, id);
CREATE TABLE edit_rows (
    group_id BIGINT NOT NULL REFERENCES edit_groups(id) ON DELETE CASCADE,
    entry_id BIGINT NOT NULL,
    before_exists BIGINT NOT NULL,
    before_activity_id BIGINT,
    before_start_ms BIGINT,
    before_end_ms BIGINT,
    after_exists BIGINT NOT NULL,
    after_activity_id BIGINT,
    after_start_ms BIGINT,
    after_end_ms BIGINT,
    PRIMARY KEY (group_id, entry_id)
);
)SQL",
    // 8: catalogue deletions in the edit log.
    R"SQL(
CREATE TABLE edit_records (
    group_id BIGINT NOT NULL REFERENCES edit_groups(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    record_id BIGINT NOT NULL,
    before_json TEXT,
    after_json TEXT,
    PRIMARY KEY (group_id, kind, record_id)
);
)SQL",
};

// Two instances starting at once on one PostgreSQL database take turns: the second finds the
// schema already migrated. The key is the service's own ("orvella" in ASCII).
constexpr const char* kMigrationLock = "SELECT pg_advisory_lock(31369575248194657)";
// The key has to equal the one in kMigrationLock. With another key PostgreSQL releases nothing,
// and the lock stays held until the connection ends.
constexpr const char* kMigrationUnlock = "SELECT pg_advisory_unlock(31369575248194657)";

// Holds the advisory lock for a scope. The lock belongs to the database session and not to a
// transaction, so it outlasts the commit of each step; a transaction-level lock would be gone
// after the first one, letting a second instance in halfway through. Locking and unlocking must
// therefore go through the same connection.
class MigrationLock {
public:
    // Blocks until any other session holding the key lets go. If the call throws, the object was
    // not constructed, so the destructor does not run and no unlock is sent for a lock that was
    // not obtained.
    explicit MigrationLock(Db& db) : m_db(db) { m_db.exec_script(kMigrationLock); }
    // Runs on normal return and also while an exception from a failed step unwinds. An exception
    // leaving a destructor would end the process, so a failing unlock is swallowed; PostgreSQL
    // drops the session's locks anyway when the connection closes.
    ~MigrationLock() {
        try {
            m_db.exec_script(kMigrationUnlock);
        } catch (...) {
        }
    }
    // A copy would send a second unlock for a lock taken once.
    MigrationLock(const MigrationLock&) = delete;

private:
    Db& m_db;
};

// `known` is the number of steps in the list, which is also the highest version it can produce.
// With 5 steps, version 5 passes and version 6 throws. Without this check the step loops would
// simply find nothing to do, and the service would carry on with a schema it does not know.
void check_not_newer(int current, std::size_t known) {
    if (current > int(known))
        throw DbError("the database was written by a newer orvella-server (schema " +
                      std::to_string(current) + ")");
}

// Runs the PostgreSQL steps from the stored version up to `version`. The order is fixed: take the
// lock, make sure the version table exists, read the version, then run the steps.
void migrate_postgres_to(Db& db, int version) {
    // A version number has to mean the same schema on both engines, so a step appended to one list
    // needs an entry in the other, nullptr if there is nothing to do. This compares just the
    // lengths, before the database is touched; whether the steps match in content is up to whoever
    // adds them.
    if (kPostgresMigrations.size() != kMigrations.size())
        throw DbError("the PostgreSQL migrations do not match SQLite's");
    // Taken before the version is read. An instance that read version 0 first and then waited
    // would go on to run step 1 again, on tables the other instance had just created. It also
    // covers the CREATE TABLE below, since IF NOT EXISTS alone does not keep two simultaneous
    // sessions from colliding in PostgreSQL.
    MigrationLock lock(db);
    // The primary key together with the check on id = 1 allows at most one row. The table starts
    // out empty, which schema_version reports as 0, and step 1 adds the row.
    db.exec_script(
        "CREATE TABLE IF NOT EXISTS schema_version (id BIGINT PRIMARY KEY CHECK (id = 1), "
        "version BIGINT NOT NULL)");
    int current = schema_version(db);
    check_not_newer(current, kPostgresMigrations.size());
    // Step i takes the schema from version i to i + 1. From version 2 with a target of 5, i runs
    // through 2, 3 and 4 and the stored versions become 3, 4 and 5. A target below the current
    // version runs nothing, as there are no downgrades, and one beyond the list stops at its end.
    for (int i = current; i < version && i < int(kPostgresMigrations.size()); ++i) {
        // PostgreSQL can roll back table definitions too, so the script and its version number
        // take effect together. Steps committed earlier stay in place if a later one fails, and
        // the next start resumes after them.
        Transaction tx(db);
        // A nullptr step skips its script but still has its version recorded below. Step 3 thus
        // moves the database from 2 to 3 without a change, and step 4 keeps the number it has on
        // SQLite.
        if (kPostgresMigrations[i]) db.exec_script(kPostgresMigrations[i]);
        // Step 1 inserts the row; later steps conflict on id 1 and update it instead. `excluded`
        // is the row that the INSERT proposed.
        db.exec(
            "INSERT INTO schema_version (id, version) VALUES (1, ?) "
            "ON CONFLICT (id) DO UPDATE SET version = excluded.version",
            i + 1);
        tx.commit();
    }
}

// Foreign keys are off while the tables are rebuilt (a DROP would otherwise cascade into the
// rows that refer to them) and checked before each step commits.
class ForeignKeysOff {
public:
    explicit ForeignKeysOff(Db& db) : m_db(db) { m_db.exec_script("PRAGMA foreign_keys=OFF"); }
    // Switches enforcement on whatever the setting was before, so the connection leaves a
    // migration with foreign keys enforced. This too has effect only outside a transaction, which
    // holds because each step's Transaction lives inside the loop and is gone before this guard is
    // destroyed. Errors are swallowed because the destructor may run during unwinding.
    ~ForeignKeysOff() {
        try {
            m_db.exec_script("PRAGMA foreign_keys=ON");
        } catch (...) {
        }
    }
    // A copy that went out of scope first would switch enforcement back on while the tables are
    // still being rebuilt.
    ForeignKeysOff(const ForeignKeysOff&) = delete;

private:
    Db& m_db;
};

}  // namespace

// Reads the number of steps applied so far, without changing the database. A new database gives 0
// on both engines, which makes the step loops begin with the first script.
int schema_version(Db& db) {
    if (db.engine() == Engine::Postgres) {
        // to_regclass gives NULL for a table that does not exist, where selecting from it would
        // raise an error. A database that was never migrated therefore reads as version 0.
        if (!db.query_value<bool>("SELECT to_regclass('schema_version') IS NOT NULL")
                 .value_or(false))
            return 0;
        // The table can exist without its row: migrate_postgres_to creates it and calls this
        // function before step 1 has stored a version. That case counts as 0 as well.
        return int(db.query_value<std::int64_t>("SELECT version FROM schema_version WHERE id = 1")
                       .value_or(0));
    }
    // SQLite keeps this number in the database file's header and starts it at 0, so no table is
    // needed.
    return int(db.query_value<std::int64_t>("PRAGMA user_version").value_or(0));
}

// Entry point for both engines. PostgreSQL is handed over entirely; the rest is the SQLite path,
// where the target follows the same rules: nothing is downgraded, and a target past the last step
// stops there.
void migrate_to(Db& db, int version) {
    if (db.engine() == Engine::Postgres) {
        migrate_postgres_to(db, version);
        return;
    }
    int current = schema_version(db);
    // Must come before the early return below. A database at version 99 is also past any target in
    // the list, so with the order reversed it would be accepted as up to date.
    check_not_newer(current, kMigrations.size());
    // A database already at the target leaves here before the foreign key setting is touched.
    if (current >= version) return;
    ForeignKeysOff keys_off(db);
    for (int i = current; i < version && i < int(kMigrations.size()); ++i) {
        // SQLite's table changes are transactional too, so a step that fails between its DROP and
        // its RENAME does not leave a half-rebuilt table committed.
        Transaction tx(db);
        db.exec_script(kMigrations[i]);
        // The check returns one row per dangling reference and works even with enforcement off. It
        // covers the whole database, so a reference that was already broken before the step also
        // stops the migration. Throwing here comes before the version is written and committed;
        // the message counts steps from 1, as the list's comments do.
        if (db.exists("PRAGMA foreign_key_check"))
            throw DbError("migration " + std::to_string(i + 1) + " broke a reference");
        db.exec_script("PRAGMA user_version=" + std::to_string(i + 1));
        tx.commit();
    }
}

// The length of the SQLite list serves as the target for PostgreSQL too, which works because
// migrate_postgres_to insists on lists of equal length.
void migrate(Db& db) { migrate_to(db, int(kMigrations.size())); }

}  // namespace orvella

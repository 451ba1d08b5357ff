// The store on SQLite: one database file in WAL mode, held exclusively, each commit synced by the
// store itself so that the group commit can sync outside the store's lock.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>

#include "store/connection.h"

namespace orvella {

namespace {

DbError::Kind sqlite_kind(int rc) {
    return (rc & 0xff) == SQLITE_CONSTRAINT ? DbError::Kind::Constraint : DbError::Kind::Other;
}

void sync_or_throw(int fd, const std::string& what) {
    if (::fdatasync(fd) != 0) throw DbError("cannot sync " + what + ": " + std::strerror(errno));
}

class SqliteConnection;

class SqliteStatement final : public PreparedStatement {
public:
    SqliteStatement(SqliteConnection& connection, std::string sql, sqlite3_stmt* stmt)
        : PreparedStatement(std::move(sql)), m_connection(connection), m_stmt(stmt) {}
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    void bind_int64(int index, std::int64_t value) override {
        check(sqlite3_bind_int64(m_stmt, index, value));
    }
    void bind_real(int index, double value) override {
        check(sqlite3_bind_double(m_stmt, index, value));
    }
    void bind_text(int index, std::string_view value) override {
        check(sqlite3_bind_text(m_stmt, index, value.data(), int(value.size()), SQLITE_TRANSIENT));
    }
    void bind_null(int index) override { check(sqlite3_bind_null(m_stmt, index)); }
    bool step() override;
    void reset() noexcept override;

    bool is_null(int col) const override { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    std::int64_t int64(int col) const override { return sqlite3_column_int64(m_stmt, col); }
    double real(int col) const override { return sqlite3_column_double(m_stmt, col); }
    std::string text(int col) const override {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return p ? std::string(p, sqlite3_column_bytes(m_stmt, col)) : std::string();
    }

private:
    void check(int rc) const;

    SqliteConnection& m_connection;
    sqlite3_stmt* m_stmt;
};

class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(const std::string& path);
    ~SqliteConnection() override;

    Engine engine() const override { return Engine::Sqlite; }
    std::unique_ptr<PreparedStatement> prepare(const std::string& sql) override;
    void exec_script(std::string_view sql) override;
    std::int64_t last_insert_id() override { return sqlite3_last_insert_rowid(m_db); }
    int changes() const override { return sqlite3_changes(m_db); }
    void sync_log() override;
    std::uint64_t log_syncs() const override { return m_log_syncs; }
    void checkpoint_if_due(bool idle, std::chrono::milliseconds quiet,
                           std::chrono::steady_clock::time_point last_used) override;
    bool in_transaction() const override { return sqlite3_get_autocommit(m_db) == 0; }
    bool connection_lost() const override { return false; }
    TransactionState begin() override;
    void commit(TransactionState& tx, bool sync) override;
    void rollback(TransactionState& tx) noexcept override;

    sqlite3* handle() const { return m_db; }
    // Set while the group commit commits: it syncs the log itself, after letting go of the lock.
    bool sync_deferred() const { return m_sync_deferred; }

private:
    // The transaction commands, prepared once each and run like any cached statement.
    enum Command { Begin, Commit, Rollback, Savepoint, Release, RollbackTo, kCommands };
    void run(Command command);
    void set_up();

    sqlite3* m_db = nullptr;
    std::array<sqlite3_stmt*, kCommands> m_commands{};
    // The log's size in pages after the last commit (reported by the log hook).
    int m_log_pages = 0;
    // The log file's path and our own descriptor of it for sync_log(), empty and -1 when the
    // database keeps no log file (in memory, or a file system without WAL).
    std::string m_log_path;
    int m_log_fd = -1;
    std::atomic<bool> m_log_restarted = false;  // the descriptor is checked again when set
    std::mutex m_log_mutex;
    std::atomic<std::uint64_t> m_log_syncs = 0;
    bool m_sync_deferred = false;
};

void SqliteStatement::check(int rc) const {
    if (rc != SQLITE_OK)
        throw DbError(std::string("sqlite: ") + sqlite3_errmsg(m_connection.handle()));
}

bool SqliteStatement::step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string msg = sqlite3_errmsg(m_connection.handle());
    sqlite3_reset(m_stmt);
    throw DbError("sqlite: " + msg, sqlite_kind(rc));
}

void SqliteStatement::reset() noexcept {
    // A write on its own read only in part (INSERT … RETURNING) commits here, where SQLite calls
    // no log hook: sync it as the hook would have.
    bool commits_now = sqlite3_stmt_busy(m_stmt) && !sqlite3_stmt_readonly(m_stmt);
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    if (commits_now && sqlite3_get_autocommit(m_connection.handle()) &&
        !m_connection.sync_deferred()) {
        try {
            m_connection.sync_log();
        } catch (const std::exception& e) {
            std::clog << "error: " << e.what() << std::endl;
        }
    }
}

SqliteConnection::SqliteConnection(const std::string& path) {
    int rc =
        sqlite3_open_v2(path.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw DbError("cannot open database " + path + ": " + msg);
    }
    try {
        set_up();
    } catch (...) {
        // No destructor runs for an object whose constructor threw.
        sqlite3_close(m_db);
        if (m_log_fd >= 0) ::close(m_log_fd);
        throw;
    }
}

void SqliteConnection::set_up() {
    sqlite3_busy_timeout(m_db, 5000);
    // The service is the file's only user: holding its lock for good spares two or three file
    // lock calls on every read and write, and keeps a second service off the same data.
    exec_script("PRAGMA locking_mode=EXCLUSIVE");
    // WAL, and an answered write is on disk before the answer leaves. SQLite itself syncs the
    // log only before a checkpoint (NORMAL); each commit's sync is ours, in sync_log(), which the
    // group commit runs outside the store's lock so that reads need not wait for the disk.
    // Without a log file (a database in memory) SQLite keeps the full sync on every commit.
    std::string mode;
    {
        auto journal = prepare("PRAGMA journal_mode=WAL");
        if (journal->step()) mode = journal->text(0);
    }
    const char* file = sqlite3_db_filename(m_db, "main");
    if (mode == "wal" && file && *file) {
        m_log_path = std::string(file) + "-wal";
        exec_script("PRAGMA synchronous=NORMAL");
        // Our hook replaces the automatic checkpoint inside COMMIT: checkpoint_if_due() runs it
        // after the batch is answered. It also syncs every commit but the group commit's, which
        // syncs its own: a statement on its own (no transaction) is durable when it returns.
        sqlite3_wal_hook(
            m_db,
            [](void* self, sqlite3*, const char*, int pages) {
                auto* db = static_cast<SqliteConnection*>(self);
                db->m_log_pages = pages;
                if (db->m_sync_deferred) return SQLITE_OK;
                try {
                    db->sync_log();
                } catch (const std::exception& e) {
                    std::clog << "error: " << e.what() << std::endl;
                    return SQLITE_IOERR_FSYNC;
                }
                return SQLITE_OK;
            },
            this);
    } else {
        exec_script("PRAGMA synchronous=FULL");
    }
    exec_script("PRAGMA foreign_keys=ON");
    // A large write (an offline sync of thousands of entries) changes more pages than SQLite's
    // default 2 MiB cache holds, which then spills them to the log before the commit and reads
    // them back; and a request's savepoint keeps its undo pages in a temporary file otherwise.
    exec_script("PRAGMA cache_size=-16384");
    exec_script("PRAGMA temp_store=MEMORY");
}

SqliteConnection::~SqliteConnection() {
    if (m_log_fd >= 0) ::close(m_log_fd);
    for (auto* stmt : m_commands) sqlite3_finalize(stmt);
    sqlite3_close(m_db);
}

std::unique_ptr<PreparedStatement> SqliteConnection::prepare(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(m_db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                &stmt, &tail);
    if (rc != SQLITE_OK) throw DbError(std::string("sqlite prepare: ") + sqlite3_errmsg(m_db));
    auto prepared = std::make_unique<SqliteStatement>(*this, sql, stmt);
    // Only the first statement of a text would run; the rest would be dropped unnoticed.
    for (; tail && *tail; ++tail) {
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            throw DbError("one statement at a time: " + sql);
    }
    return prepared;
}

void SqliteConnection::exec_script(std::string_view sql) {
    std::string text(sql);
    char* err = nullptr;
    int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DbError("sqlite: " + msg, sqlite_kind(rc));
    }
}

void SqliteConnection::run(Command command) {
    static constexpr std::array<const char*, kCommands> kText = {
        "BEGIN IMMEDIATE", "COMMIT", "ROLLBACK", "SAVEPOINT tx", "RELEASE tx", "ROLLBACK TO tx"};
    auto& stmt = m_commands[command];
    if (!stmt && sqlite3_prepare_v3(m_db, kText[command], -1, SQLITE_PREPARE_PERSISTENT, &stmt,
                                    nullptr) != SQLITE_OK)
        throw DbError(std::string("sqlite prepare: ") + sqlite3_errmsg(m_db));
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        sqlite3_reset(stmt);
        return;
    }
    std::string msg = sqlite3_errmsg(m_db);
    sqlite3_reset(stmt);
    throw DbError("sqlite: " + msg, sqlite_kind(rc));
}

void SqliteConnection::sync_log() {
    if (m_log_path.empty()) return;
    std::lock_guard lock(m_log_mutex);
    // SQLite keeps the log file while the connection is open; should it ever be made anew, the
    // descriptor would sync the old one, so the file is checked to be the one still open. Only
    // when the log starts over: asking a file's times makes the next write store finer ones, and
    // on a file system without a journal every sync after that writes the file's inode as well.
    struct stat named {};
    if (m_log_fd >= 0 && m_log_restarted.exchange(false)) {
        struct stat open {};
        if (::stat(m_log_path.c_str(), &named) != 0 || ::fstat(m_log_fd, &open) != 0 ||
            named.st_ino != open.st_ino || named.st_dev != open.st_dev) {
            ::close(m_log_fd);
            m_log_fd = -1;
        }
    }
    if (m_log_fd < 0) {
        m_log_fd = ::open(m_log_path.c_str(), O_RDWR | O_CLOEXEC);
        if (m_log_fd < 0) throw DbError("cannot open " + m_log_path + ": " + std::strerror(errno));
        // A new log file's name must reach the disk too, or a crash could lose the file.
        auto slash = m_log_path.rfind('/');
        std::string dir = slash == std::string::npos ? "." : m_log_path.substr(0, slash + 1);
        int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir_fd >= 0) {
            ::fsync(dir_fd);
            ::close(dir_fd);
        }
    }
    sync_or_throw(m_log_fd, m_log_path);
    ++m_log_syncs;
}

void SqliteConnection::checkpoint_if_due(bool idle, std::chrono::milliseconds quiet,
                                         std::chrono::steady_clock::time_point last_used) {
    // SQLite's own default: a longer log would be written past its end more often, and syncing a
    // file that grew costs the file system a journal commit each time. A quiet second is worth
    // copying a shorter one, so that the next burst of writes starts with an empty log.
    constexpr int kBusyPages = 1000;
    constexpr int kIdlePages = 100;
    if (m_log_path.empty() || m_log_pages < (idle ? kIdlePages : kBusyPages)) return;
    if (idle && m_log_pages < kBusyPages && std::chrono::steady_clock::now() - last_used < quiet)
        return;
    int log = 0;
    int copied = 0;
    if (sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copied) ==
            SQLITE_OK &&
        copied == log) {
        m_log_pages = 0;  // the next commit starts the log over
        m_log_restarted = true;
    }
}

TransactionState SqliteConnection::begin() {
    TransactionState tx;
    tx.savepoint = in_transaction();
    run(tx.savepoint ? Savepoint : Begin);
    return tx;
}

void SqliteConnection::commit(TransactionState& tx, bool sync) {
    if (tx.savepoint) {
        run(Release);
        tx.done = true;
        return;
    }
    // The log hook syncs the commit unless the caller syncs it later itself.
    m_sync_deferred = !sync;
    try {
        run(Commit);
    } catch (...) {
        m_sync_deferred = false;
        throw;
    }
    m_sync_deferred = false;
    if (sync) checkpoint_if_due(false, {}, {});
    tx.done = true;
}

void SqliteConnection::rollback(TransactionState& tx) noexcept {
    try {
        // After SQLite has given up the whole transaction there is nothing left to undo.
        if (!in_transaction()) return;
        if (tx.savepoint) {
            run(RollbackTo);
            run(Release);
        } else {
            run(Rollback);
        }
    } catch (...) {
    }
}

}  // namespace

std::unique_ptr<Connection> open_sqlite(const std::string& path) {
    return std::make_unique<SqliteConnection>(path);
}

}  // namespace orvella

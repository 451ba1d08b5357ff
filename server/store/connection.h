// What one database engine must do for the store: a connection that prepares statements, runs
// scripts and transactions, and a prepared statement that binds, steps and reads. SQLite and
// PostgreSQL each implement it in a file of their own (sqlite_db.cpp, pg_db.cpp); Db, Statement
// and Transaction are the same over both. Only the store's own files include this header.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "store/db.h"

namespace orvella {

// One cached statement of an engine. Db hands it out to one Statement at a time.
class PreparedStatement {
public:
    explicit PreparedStatement(std::string sql) : m_sql(std::move(sql)) {}
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;
    virtual ~PreparedStatement() = default;

    // The SQL as the caller wrote it, for error messages and the cache's key.
    const std::string& sql() const { return m_sql; }
    // Checked out by a Statement.
    bool in_use = false;

    virtual void bind_int64(int index, std::int64_t value) = 0;
    virtual void bind_real(int index, double value) = 0;
    virtual void bind_text(int index, std::string_view value) = 0;
    virtual void bind_null(int index) = 0;
    // Runs the statement (the first time) and advances to the next row; false when done.
    virtual bool step() = 0;
    // Back to before the first step, with every binding cleared. Never throws.
    virtual void reset() noexcept = 0;

    virtual bool is_null(int col) const = 0;
    virtual std::int64_t int64(int col) const = 0;
    virtual double real(int col) const = 0;
    virtual std::string text(int col) const = 0;

private:
    std::string m_sql;
};

// One connection to one database, used by one thread at a time (the caller serialises).
class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    virtual ~Connection() = default;

    virtual Engine engine() const = 0;
    // Prepares one statement; throws DbError when the engine refuses the text or it holds more
    // than one statement.
    virtual std::unique_ptr<PreparedStatement> prepare(const std::string& sql) = 0;
    // See the members of Db with the same names.
    virtual void exec_script(std::string_view sql) = 0;
    virtual std::int64_t last_insert_id() = 0;
    virtual int changes() const = 0;
    virtual void sync_log() = 0;
    virtual std::uint64_t log_syncs() const = 0;
    // `last_used`: when a statement was last taken from Db's cache.
    virtual void checkpoint_if_due(bool idle, std::chrono::milliseconds quiet,
                                   std::chrono::steady_clock::time_point last_used) = 0;
    virtual bool in_transaction() const = 0;
    virtual bool connection_lost() const = 0;

    // A transaction, or a savepoint inside the one that is open. commit() and rollback() set
    // `done` once nothing is left to undo; rollback() runs only while it is not.
    virtual TransactionState begin() = 0;
    virtual void commit(TransactionState& tx, bool sync) = 0;
    virtual void rollback(TransactionState& tx) noexcept = 0;
};

// Opens (creating) a SQLite database file, in WAL mode with the service's pragmas.
std::unique_ptr<Connection> open_sqlite(const std::string& path);
// Connects to PostgreSQL; a `postgresql://` URL or a connection string.
std::unique_ptr<Connection> open_postgres(const std::string& url);

}  // namespace orvella

// Thin storage layer over SQLite or PostgreSQL: cached prepared statements handed out one use at
// a time, query helpers that bind, step and read in one call, and transactions that roll back
// unless committed. Callers serialise access (one connection, used under the service's lock). Each
// engine is a Connection of its own (store/connection.h, sqlite_db.cpp, pg_db.cpp), so that code
// above depends on neither; SQL is written once, in SQLite's `?` style, and numbered for
// PostgreSQL by its connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvella {

enum class Engine { Sqlite, Postgres };

struct DbError : std::runtime_error {
    enum class Kind {
        Other,
        Constraint,      // a UNIQUE, CHECK, NOT NULL or foreign key rule refused the write
        ConnectionLost,  // the server went away; the next use of the Db reconnects
        // The connection went during COMMIT and the server could not be asked afterwards whether
        // the transaction committed: it may or may not have.
        CommitUnknown,
    };
    explicit DbError(const std::string& message, Kind kind = Kind::Other)
        : std::runtime_error(message), m_kind(kind) {}
    explicit DbError(const char* message, Kind kind = Kind::Other)
        : std::runtime_error(message), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The target with any password in it replaced by "***", for logs and error messages.
std::string redact_password(std::string_view target);

class Db;
class Connection;
class PreparedStatement;

// One use of a cached statement. While a handle lives, the same SQL cannot be checked out again
// (a nested query would reset the outer one's cursor); its destructor resets the statement and
// clears its bindings, so an early return or an exception leaves nothing half-stepped.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    Statement& bind(int index, std::int64_t value);
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, std::int64_t> &&
             !std::is_same_v<T, bool>) Statement& bind(int index, T value) {
        return bind(index, std::int64_t(value));
    }
    Statement& bind(int index, bool value) { return bind(index, std::int64_t(value ? 1 : 0)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const std::string& value) {
        return bind(index, std::string_view(value));
    }
    Statement& bind(int index, std::nullptr_t);
    template <class T>
    Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, nullptr);
    }

    // Starts the statement over and binds all arguments from index 1.
    template <class... Args>
    Statement& with(const Args&... args) & {
        rewind();
        int i = 1;
        (bind(i++, args), ...);
        return *this;
    }
    template <class... Args>
    Statement&& with(const Args&... args) && {
        return std::move(with(args...));
    }

    // Advances to the next row; false when done.
    bool step();
    // Runs to completion (writes).
    void run();

    bool is_null(int col) const;
    std::int64_t int64(int col) const;
    double real(int col) const;
    std::string text(int col) const;
    std::optional<std::int64_t> opt_int64(int col) const;
    std::optional<std::string> opt_text(int col) const;
    // A column read as T: std::int64_t (or another integer), bool, double, std::string, or an
    // optional of one of those for a column that may be NULL.
    template <class T>
    T get(int col) const;

private:
    friend class Db;
    explicit Statement(PreparedStatement* cached);
    void rewind();

    PreparedStatement* m_cached;
};

// A row as the query helpers' readers see it.
using Row = Statement;

template <class T>
T Statement::get(int col) const {
    if constexpr (std::is_same_v<T, bool>) {
        return int64(col) != 0;
    } else if constexpr (std::is_integral_v<T>) {
        return T(int64(col));
    } else if constexpr (std::is_same_v<T, double>) {
        return real(col);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return text(col);
    } else {
        using V = typename T::value_type;
        static_assert(std::is_same_v<T, std::optional<V>>, "unsupported column type");
        if (is_null(col)) return std::nullopt;
        return get<V>(col);
    }
}

class Db {
public:
    // Opens (creating) the SQLite database file, sets WAL and the other pragmas.
    explicit Db(const std::string& path);
    // Over a connection of either engine (store/connection.h).
    explicit Db(std::unique_ptr<Connection> connection);
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    ~Db();

    // A `postgresql://` (or `postgres://`) URL connects to PostgreSQL; anything else is the path
    // of a SQLite file.
    static std::unique_ptr<Db> open(const std::string& target);
    Engine engine() const { return m_engine; }

    // The cached statement for one SQL statement, ready to bind. Throws DbError when the same
    // SQL is still checked out (nested use) or when the text holds more than one statement.
    Statement statement(std::string_view sql);

    // Runs one statement with its arguments (writes).
    template <class... Args>
    void exec(std::string_view sql, const Args&... args) {
        statement(sql).with(args...).run();
    }
    // Runs an INSERT written without RETURNING and gives the new row's id. PostgreSQL reads it
    // back with RETURNING id; SQLite runs the plain insert and asks for its last row id, since a
    // RETURNING insert there keeps a statement journal of its own inside a savepoint.
    template <class... Args>
    std::int64_t insert(std::string_view sql, const Args&... args) {
        if (engine() == Engine::Sqlite) {
            exec(sql, args...);
            return last_insert_id();
        }
        return *query_value<std::int64_t>(std::string(sql) + " RETURNING id", args...);
    }
    // The first row read by `read(const Row&)`, or nullopt when there is none.
    template <class Read, class... Args>
    auto query_one(std::string_view sql, Read&& read, const Args&... args)
        -> std::optional<std::decay_t<std::invoke_result_t<Read&, const Row&>>> {
        auto s = statement(sql).with(args...);
        if (!s.step()) return std::nullopt;
        return read(std::as_const(s));
    }
    // Every row, each read by `read(const Row&)`.
    template <class Read, class... Args>
    auto query_all(std::string_view sql, Read&& read, const Args&... args)
        -> std::vector<std::decay_t<std::invoke_result_t<Read&, const Row&>>> {
        std::vector<std::decay_t<std::invoke_result_t<Read&, const Row&>>> out;
        auto s = statement(sql).with(args...);
        while (s.step()) out.push_back(read(std::as_const(s)));
        return out;
    }
    // The first column of the first row, or nullopt when there is no row.
    template <class T, class... Args>
    std::optional<T> query_value(std::string_view sql, const Args&... args) {
        return query_one(
            sql, [](const Row& r) { return r.get<T>(0); }, args...);
    }
    // True when the query yields a row.
    template <class... Args>
    bool exists(std::string_view sql, const Args&... args) {
        return statement(sql).with(args...).step();
    }

    // Runs SQL text that may hold several statements and takes no arguments (schema, pragmas).
    void exec_script(std::string_view sql);
    // The id of the last row inserted. New code reads it with `INSERT … RETURNING id` instead,
    // which says the same on both engines in one round trip.
    std::int64_t last_insert_id() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    // Makes every committed transaction durable. SQLite commits write the log without syncing it
    // (a transaction committed with sync on syncs here itself); this syncs the log file through
    // a descriptor of its own, so it may run outside the lock that serialises the connection, on
    // one thread at a time or several. PostgreSQL: nothing to do, its commit is durable.
    void sync_log();
    // How many times the log was synced (tests check that a commit on its own was).
    std::uint64_t log_syncs() const;
    // Copies the log into the database file once it holds many pages (SQLite; PostgreSQL
    // checkpoints by itself). Kept off the commit, so that no request waits for it.
    // `idle`: no write is waiting, so a smaller log is worth copying, once no statement at all
    // ran for `quiet`: a checkpoint holds the connection, and readers would wait for it.
    void checkpoint_if_due(bool idle = false,
                           std::chrono::milliseconds quiet = std::chrono::seconds(1));
    // True while a transaction is open. SQLite gives up a whole transaction on some errors (a full
    // disk, an I/O error), and a lost PostgreSQL connection takes its transaction with it; after
    // either this turns false before the owner commits. A PostgreSQL transaction that saw an
    // error stays open until rolled back (to a savepoint).
    bool in_transaction() const;
    // True once the PostgreSQL connection was found lost (until the next use reconnects).
    bool connection_lost() const;

private:
    friend class Transaction;
    std::unique_ptr<Connection> m_conn;
    Engine m_engine;
    // When a statement was last taken from the cache (the connection's last use).
    std::chrono::steady_clock::time_point m_last_used{};

    // Finds cached statements by the caller's text without building a key string per use.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, std::unique_ptr<PreparedStatement>, TextHash, std::equal_to<>>
        m_cache;
};

// A transaction's or savepoint's state, which Transaction keeps for the engine that runs it.
struct TransactionState {
    bool savepoint = false;
    bool done = false;  // committed, or nothing left of it to undo
    // The connection it began on: a PostgreSQL transaction cannot outlive it.
    std::uint64_t generation = 0;
};

// BEGIN IMMEDIATE (BEGIN on PostgreSQL) … COMMIT; the destructor rolls back an uncommitted
// transaction. Inside an open transaction it is a savepoint instead: commit() releases it into the
// outer transaction and the destructor undoes only its own changes. That lets the service run
// several requests, each with transactions of its own, in one shared transaction that reaches the
// disk with a single sync.
class Transaction {
public:
    explicit Transaction(Db& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();
    // Commits without making the transaction durable: the caller calls Db::sync_log() before it
    // tells anyone the changes are saved. Inside a transaction the same as commit().
    void commit_unsynced();
    bool is_savepoint() const { return m_state.savepoint; }

private:
    Db& m_db;
    TransactionState m_state;
};

}  // namespace orvella

// Thin SQLite layer: prepared statements with bound parameters, and transactions that roll back
// unless committed. Callers serialise access (one connection, used under the service's lock).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace orvella {

struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Stmt {
public:
    Stmt(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    Stmt(const Stmt&) = delete;
    ~Stmt();

    Stmt& bind(int index, std::int64_t value);
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, std::int64_t> &&
             !std::is_same_v<T, bool>) Stmt& bind(int index, T value) {
        return bind(index, std::int64_t(value));
    }
    Stmt& bind(int index, bool value) { return bind(index, std::int64_t(value ? 1 : 0)); }
    Stmt& bind(int index, double value);
    Stmt& bind(int index, std::string_view value);
    Stmt& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Stmt& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Stmt& bind(int index, std::nullptr_t);
    template <class T>
    Stmt& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, nullptr);
    }

    // Binds all arguments from index 1.
    template <class... Args>
    Stmt& with(const Args&... args) {
        int i = 1;
        (bind(i++, args), ...);
        return *this;
    }

    void reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    // Advances to the next row; false when done.
    bool step();
    // Runs to completion (writes).
    void run();

    bool is_null(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    std::int64_t int64(int col) const { return sqlite3_column_int64(m_stmt, col); }
    double real(int col) const { return sqlite3_column_double(m_stmt, col); }
    std::string text(int col) const;
    std::optional<std::int64_t> opt_int64(int col) const;
    std::optional<std::string> opt_text(int col) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
};

class Db {
public:
    // Opens (creating) the database file, sets WAL and the other pragmas.
    explicit Db(const std::string& path);
    Db(const Db&) = delete;
    ~Db();

    // A statement from the cache, reset and ready to bind.
    Stmt& prepare(std::string_view sql);
    void exec(std::string_view sql);
    std::int64_t last_insert_id() const { return sqlite3_last_insert_rowid(m_db); }
    int changes() const { return sqlite3_changes(m_db); }
    sqlite3* handle() { return m_db; }

private:
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Stmt>> m_cache;
};

// BEGIN IMMEDIATE … COMMIT; the destructor rolls back an uncommitted transaction.
class Transaction {
public:
    explicit Transaction(Db& db);
    Transaction(const Transaction&) = delete;
    ~Transaction();
    void commit();

private:
    Db& m_db;
    bool m_done = false;
};

}  // namespace orvella

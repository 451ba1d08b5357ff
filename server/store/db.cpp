#include "store/db.h"

#include <sqlite3.h>

#include <cctype>

namespace orvella {

struct Statement::Cached {
    sqlite3_stmt* stmt = nullptr;
    std::string sql;
    bool in_use = false;
    ~Cached() { sqlite3_finalize(stmt); }
};

static void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK) throw DbError(std::string("sqlite: ") + sqlite3_errmsg(db));
}

Statement::Statement(sqlite3* db, Cached* cached) : m_db(db), m_cached(cached) {
    m_cached->in_use = true;
}

Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_cached(std::exchange(other.m_cached, nullptr)) {}

Statement::~Statement() {
    if (!m_cached) return;
    rewind();
    m_cached->in_use = false;
}

void Statement::rewind() {
    sqlite3_reset(m_cached->stmt);
    sqlite3_clear_bindings(m_cached->stmt);
}

Statement& Statement::bind(int index, std::int64_t value) {
    check(m_db, sqlite3_bind_int64(m_cached->stmt, index, value));
    return *this;
}
Statement& Statement::bind(int index, double value) {
    check(m_db, sqlite3_bind_double(m_cached->stmt, index, value));
    return *this;
}
Statement& Statement::bind(int index, std::string_view value) {
    check(m_db, sqlite3_bind_text(m_cached->stmt, index, value.data(), int(value.size()),
                                  SQLITE_TRANSIENT));
    return *this;
}
Statement& Statement::bind(int index, std::nullptr_t) {
    check(m_db, sqlite3_bind_null(m_cached->stmt, index));
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(m_cached->stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string msg = sqlite3_errmsg(m_db);
    sqlite3_reset(m_cached->stmt);
    throw DbError("sqlite: " + msg);
}

void Statement::run() {
    while (step()) {
    }
}

bool Statement::is_null(int col) const {
    return sqlite3_column_type(m_cached->stmt, col) == SQLITE_NULL;
}
std::int64_t Statement::int64(int col) const { return sqlite3_column_int64(m_cached->stmt, col); }
double Statement::real(int col) const { return sqlite3_column_double(m_cached->stmt, col); }

std::string Statement::text(int col) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_cached->stmt, col));
    return p ? std::string(p, sqlite3_column_bytes(m_cached->stmt, col)) : std::string();
}

std::optional<std::int64_t> Statement::opt_int64(int col) const {
    if (is_null(col)) return std::nullopt;
    return int64(col);
}

std::optional<std::string> Statement::opt_text(int col) const {
    if (is_null(col)) return std::nullopt;
    return text(col);
}

Db::Db(const std::string& path) {
    int rc =
        sqlite3_open_v2(path.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw DbError("cannot open database " + path + ": " + msg);
    }
    sqlite3_busy_timeout(m_db, 5000);
    // The service is the file's only user: holding its lock for good spares two or three file
    // lock calls on every read and write, and keeps a second service off the same data.
    exec_script("PRAGMA locking_mode=EXCLUSIVE");
    // WAL with a full sync: an answered write is on disk before the answer leaves.
    exec_script("PRAGMA journal_mode=WAL");
    exec_script("PRAGMA synchronous=FULL");
    exec_script("PRAGMA foreign_keys=ON");
}

Db::~Db() {
    m_cache.clear();
    sqlite3_close(m_db);
}

Statement Db::statement(std::string_view sql) {
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        std::string key(sql);
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v3(m_db, key.c_str(), int(key.size()), SQLITE_PREPARE_PERSISTENT,
                                    &raw, &tail);
        if (rc != SQLITE_OK) throw DbError(std::string("sqlite prepare: ") + sqlite3_errmsg(m_db));
        auto cached = std::make_unique<Statement::Cached>();
        cached->stmt = raw;
        cached->sql = key;
        // Only the first statement of a text would run; the rest would be dropped unnoticed.
        for (; tail && *tail; ++tail) {
            if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
                throw DbError("one statement at a time: " + key);
        }
        it = m_cache.emplace(key, std::move(cached)).first;
    }
    if (it->second->in_use) throw DbError("statement already in use: " + std::string(sql));
    return Statement(m_db, it->second.get());
}

void Db::exec_script(std::string_view sql) {
    char* err = nullptr;
    std::string text(sql);
    if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DbError("sqlite: " + msg);
    }
}

std::int64_t Db::last_insert_id() const { return sqlite3_last_insert_rowid(m_db); }
int Db::changes() const { return sqlite3_changes(m_db); }
bool Db::in_transaction() const { return sqlite3_get_autocommit(m_db) == 0; }

Transaction::Transaction(Db& db) : m_db(db), m_savepoint(db.in_transaction()) {
    m_db.exec(m_savepoint ? "SAVEPOINT tx" : "BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (m_done) return;
    try {
        // After SQLite has given up the whole transaction there is nothing left to undo.
        if (!m_db.in_transaction()) return;
        if (m_savepoint) {
            m_db.exec("ROLLBACK TO tx");
            m_db.exec("RELEASE tx");
        } else {
            m_db.exec("ROLLBACK");
        }
    } catch (...) {
    }
}

void Transaction::commit() {
    m_db.exec(m_savepoint ? "RELEASE tx" : "COMMIT");
    m_done = true;
}

}  // namespace orvella

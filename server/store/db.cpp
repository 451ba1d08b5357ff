#include "store/db.h"

namespace orvella {

Stmt::~Stmt() { sqlite3_finalize(m_stmt); }

static void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK) throw DbError(std::string("sqlite: ") + sqlite3_errmsg(db));
}

Stmt& Stmt::bind(int index, std::int64_t value) {
    check(m_db, sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}
Stmt& Stmt::bind(int index, double value) {
    check(m_db, sqlite3_bind_double(m_stmt, index, value));
    return *this;
}
Stmt& Stmt::bind(int index, std::string_view value) {
    check(m_db,
          sqlite3_bind_text(m_stmt, index, value.data(), int(value.size()), SQLITE_TRANSIENT));
    return *this;
}
Stmt& Stmt::bind(int index, std::nullptr_t) {
    check(m_db, sqlite3_bind_null(m_stmt, index));
    return *this;
}

bool Stmt::step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string msg = sqlite3_errmsg(m_db);
    sqlite3_reset(m_stmt);
    throw DbError("sqlite: " + msg);
}

void Stmt::run() {
    while (step()) {
    }
}

std::string Stmt::text(int col) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    return p ? std::string(p, sqlite3_column_bytes(m_stmt, col)) : std::string();
}

std::optional<std::int64_t> Stmt::opt_int64(int col) const {
    if (is_null(col)) return std::nullopt;
    return int64(col);
}

std::optional<std::string> Stmt::opt_text(int col) const {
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
    // WAL with a full sync: an answered write is on disk before the answer leaves.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA foreign_keys=ON");
}

Db::~Db() {
    m_cache.clear();
    sqlite3_close(m_db);
}

Stmt& Db::prepare(std::string_view sql) {
    std::string key(sql);
    auto it = m_cache.find(key);
    if (it == m_cache.end()) {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v3(m_db, key.c_str(), int(key.size()), SQLITE_PREPARE_PERSISTENT,
                                    &raw, nullptr);
        if (rc != SQLITE_OK) throw DbError(std::string("sqlite prepare: ") + sqlite3_errmsg(m_db));
        it = m_cache.emplace(key, std::make_unique<Stmt>(m_db, raw)).first;
    }
    Stmt& s = *it->second;
    s.reset();
    return s;
}

void Db::exec(std::string_view sql) {
    char* err = nullptr;
    std::string text(sql);
    if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DbError("sqlite: " + msg);
    }
}

Transaction::Transaction(Db& db) : m_db(db) { m_db.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (!m_done) {
        try {
            m_db.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    m_db.exec("COMMIT");
    m_done = true;
}

}  // namespace orvella

#include "store/db.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "store/placeholders.h"

namespace orvella {

struct Statement::Cached {
    std::string sql;
    bool in_use = false;
    // SQLite: the prepared statement.
    sqlite3_stmt* stmt = nullptr;
    // PostgreSQL: the server-side statement's name and numbered text, the connection generation
    // it was prepared under (0: not yet), the arguments as text, and the result being read.
    std::string pg_name;
    std::string pg_sql;
    int pg_parameters = 0;
    std::uint64_t pg_generation = 0;
    bool pg_repeatable = false;  // a SELECT: safe to run again after a lost connection
    std::vector<std::string> pg_values;
    std::vector<char> pg_bound;
    PGresult* pg_result = nullptr;
    int pg_row = -1;
    int pg_rows = 0;
    ~Cached() {
        sqlite3_finalize(stmt);
        PQclear(pg_result);
    }
};

namespace {

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK) throw DbError(std::string("sqlite: ") + sqlite3_errmsg(db));
}

DbError::Kind sqlite_kind(int rc) {
    return (rc & 0xff) == SQLITE_CONSTRAINT ? DbError::Kind::Constraint : DbError::Kind::Other;
}

std::string without_trailing_space(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

// A failed PostgreSQL command as a DbError: the server's primary message, classed by SQLSTATE
// (class 23 is integrity constraint violation) or by the connection having gone.
DbError pg_error(pg_conn* conn, const PGresult* result) {
    if (PQstatus(conn) == CONNECTION_BAD) {
        return DbError(
            "postgresql: connection lost: " + without_trailing_space(PQerrorMessage(conn)),
            DbError::Kind::ConnectionLost);
    }
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string msg = without_trailing_space(primary ? primary : PQerrorMessage(conn));
    auto kind = state && std::string_view(state).starts_with("23") ? DbError::Kind::Constraint
                                                                   : DbError::Kind::Other;
    return DbError("postgresql: " + msg, kind);
}

bool is_select(std::string_view sql) {
    auto start = sql.find_first_not_of(" \t\r\n(");
    if (start == std::string_view::npos || sql.size() - start < 6) return false;
    std::string word;
    for (char c : sql.substr(start, 6)) word += char(std::toupper(static_cast<unsigned char>(c)));
    return word == "SELECT";
}

bool pg_ok(const PGresult* result) {
    auto status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// Takes PGresult's ownership: throws the command's error, or frees it when it succeeded.
void pg_check(pg_conn* conn, PGresult* result) {
    if (pg_ok(result)) {
        PQclear(result);
        return;
    }
    DbError error = pg_error(conn, result);
    PQclear(result);
    throw error;
}

}  // namespace

std::string redact_password(std::string_view target) {
    std::string out(target);
    auto scheme = out.find("://");
    if (scheme != std::string::npos) {
        auto start = scheme + 3;
        auto end = out.find_first_of("/?", start);
        auto at = out.rfind('@', end == std::string::npos ? std::string::npos : end);
        if (at != std::string::npos && at > start) {
            auto colon = out.find(':', start);
            if (colon != std::string::npos && colon < at)
                out.replace(colon + 1, at - colon - 1, "***");
        }
    }
    for (auto pos = out.find("password="); pos != std::string::npos;
         pos = out.find("password=", pos + 1)) {
        if (pos > 0 && out[pos - 1] != '?' && out[pos - 1] != '&' && out[pos - 1] != ' ') continue;
        auto value = pos + 9;
        auto end = out.find_first_of("& ", value);
        out.replace(value, (end == std::string::npos ? out.size() : end) - value, "***");
    }
    return out;
}

Statement::Statement(Db* db, Cached* cached) : m_db(db), m_cached(cached) {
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
    if (auto* stmt = m_cached->stmt) {
        // A write on its own read only in part (INSERT … RETURNING) commits here, where SQLite
        // calls no log hook: sync it as the hook would have.
        bool commits_now = sqlite3_stmt_busy(stmt) && !sqlite3_stmt_readonly(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (commits_now && sqlite3_get_autocommit(m_db->m_db) && !m_db->m_sync_deferred) {
            try {
                m_db->sync_log();
            } catch (const std::exception& e) {
                std::clog << "error: " << e.what() << std::endl;
            }
        }
        return;
    }
    PQclear(m_cached->pg_result);
    m_cached->pg_result = nullptr;
    m_cached->pg_row = -1;
    m_cached->pg_rows = 0;
    std::fill(m_cached->pg_bound.begin(), m_cached->pg_bound.end(), 0);
}

namespace {

// Keeps one PostgreSQL argument as text; the server reads it as the type the statement gives
// that parameter, so "42" serves a BIGINT column and a TEXT one alike.
void pg_bind(Statement::Cached& c, int index, std::string value, bool is_null) {
    if (index < 1 || index > c.pg_parameters)
        throw DbError("bind: no parameter " + std::to_string(index) + " in " + c.sql);
    c.pg_values[index - 1] = std::move(value);
    c.pg_bound[index - 1] = is_null ? 0 : 1;
}

}  // namespace

Statement& Statement::bind(int index, std::int64_t value) {
    if (m_cached->stmt)
        check(m_db->m_db, sqlite3_bind_int64(m_cached->stmt, index, value));
    else
        pg_bind(*m_cached, index, std::to_string(value), false);
    return *this;
}
Statement& Statement::bind(int index, double value) {
    if (m_cached->stmt) {
        check(m_db->m_db, sqlite3_bind_double(m_cached->stmt, index, value));
    } else {
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        pg_bind(*m_cached, index, std::string(buffer, end), false);
    }
    return *this;
}
Statement& Statement::bind(int index, std::string_view value) {
    if (m_cached->stmt)
        check(m_db->m_db, sqlite3_bind_text(m_cached->stmt, index, value.data(), int(value.size()),
                                            SQLITE_TRANSIENT));
    else
        pg_bind(*m_cached, index, std::string(value), false);
    return *this;
}
Statement& Statement::bind(int index, std::nullptr_t) {
    if (m_cached->stmt)
        check(m_db->m_db, sqlite3_bind_null(m_cached->stmt, index));
    else
        pg_bind(*m_cached, index, std::string(), true);
    return *this;
}

bool Statement::step() {
    if (!m_cached->stmt) {
        if (!m_cached->pg_result) pg_execute();
        if (m_cached->pg_row + 1 >= m_cached->pg_rows) return false;
        ++m_cached->pg_row;
        return true;
    }
    int rc = sqlite3_step(m_cached->stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string msg = sqlite3_errmsg(m_db->m_db);
    sqlite3_reset(m_cached->stmt);
    throw DbError("sqlite: " + msg, sqlite_kind(rc));
}

void Statement::pg_execute() {
    try {
        pg_execute_once();
    } catch (const DbError& e) {
        // A read outside a transaction that finds the connection gone (the server restarted,
        // the backend was ended) runs once more on a new one: it changed nothing. The service's
        // SELECTs with effects (NOTIFY, advisory locks) run inside transactions.
        if (e.kind() != DbError::Kind::ConnectionLost || !m_cached->pg_repeatable ||
            m_db->m_pg_transaction_open)
            throw;
        m_db->pg_connect();
        pg_execute_once();
    }
}

void Statement::pg_execute_once() {
    auto& c = *m_cached;
    m_db->pg_ensure_connected();
    pg_conn* conn = m_db->m_pg;
    if (c.pg_generation != m_db->m_pg_generation) {
        m_db->pg_flush();
        pg_check(conn,
                 PQprepare(conn, c.pg_name.c_str(), c.pg_sql.c_str(), c.pg_parameters, nullptr));
        c.pg_generation = m_db->m_pg_generation;
    }
    std::vector<const char*> values(c.pg_parameters);
    for (int i = 0; i < c.pg_parameters; ++i)
        values[i] = c.pg_bound[i] ? c.pg_values[i].c_str() : nullptr;
    PGresult* result = m_db->pg_exec_prepared(c.pg_name.c_str(), c.pg_parameters, values.data());
    if (!pg_ok(result)) {
        DbError error = pg_error(conn, result);
        PQclear(result);
        throw error;
    }
    c.pg_result = result;
    c.pg_row = -1;
    c.pg_rows = PQntuples(result);
    std::string_view tag = PQcmdStatus(result);
    if (tag.starts_with("INSERT") || tag.starts_with("UPDATE") || tag.starts_with("DELETE"))
        m_db->m_pg_changes = std::atoi(PQcmdTuples(result));
}

void Statement::run() {
    while (step()) {
    }
}

const char* Statement::pg_value(int col) const {
    const auto& c = *m_cached;
    if (!c.pg_result || c.pg_row < 0 || c.pg_row >= c.pg_rows || col < 0 ||
        col >= PQnfields(c.pg_result) || PQgetisnull(c.pg_result, c.pg_row, col))
        return nullptr;
    return PQgetvalue(c.pg_result, c.pg_row, col);
}

bool Statement::is_null(int col) const {
    if (!m_cached->stmt) return pg_value(col) == nullptr;
    return sqlite3_column_type(m_cached->stmt, col) == SQLITE_NULL;
}

std::int64_t Statement::int64(int col) const {
    if (m_cached->stmt) return sqlite3_column_int64(m_cached->stmt, col);
    const char* v = pg_value(col);
    if (!v) return 0;
    std::string_view text(v);
    // A comparison selected as a value comes back as PostgreSQL's boolean.
    if (text == "t") return 1;
    if (text == "f") return 0;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size()) return value;
    // SUM and AVG give NUMERIC; read like SQLite reads a real as an integer: truncated.
    return std::int64_t(std::trunc(std::strtod(v, nullptr)));
}

double Statement::real(int col) const {
    if (m_cached->stmt) return sqlite3_column_double(m_cached->stmt, col);
    const char* v = pg_value(col);
    return v ? std::strtod(v, nullptr) : 0.0;
}

std::string Statement::text(int col) const {
    if (!m_cached->stmt) {
        const char* v = pg_value(col);
        return v ? std::string(v, PQgetlength(m_cached->pg_result, m_cached->pg_row, col))
                 : std::string();
    }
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
    // WAL, and an answered write is on disk before the answer leaves. SQLite itself syncs the
    // log only before a checkpoint (NORMAL); each commit's sync is ours, in sync_log(), which the
    // group commit runs outside the store's lock so that reads need not wait for the disk.
    // Without a log file (a database in memory) SQLite keeps the full sync on every commit.
    auto mode = query_value<std::string>("PRAGMA journal_mode=WAL");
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
                auto* db = static_cast<Db*>(self);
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

Db::Db(PostgresTag, const std::string& url) : m_pg_url(url) { pg_connect(); }

std::unique_ptr<Db> Db::open(const std::string& target) {
    if (target.starts_with("postgresql://") || target.starts_with("postgres://"))
        return std::unique_ptr<Db>(new Db(PostgresTag{}, target));
    return std::make_unique<Db>(target);
}

void Db::pg_connect() {
    const char* keys[] = {"dbname", "fallback_application_name", nullptr};
    const char* values[] = {m_pg_url.c_str(), "orvella-server", nullptr};
    pg_conn* conn = PQconnectdbParams(keys, values, 1);
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string msg = without_trailing_space(conn ? PQerrorMessage(conn) : "out of memory");
        PQfinish(conn);
        throw DbError("cannot connect to " + redact_password(m_pg_url) + ": " + msg,
                      DbError::Kind::ConnectionLost);
    }
    // Notices ("there is no transaction in progress") are not errors and would go to stderr.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    PQfinish(m_pg);
    m_pg = conn;
    ++m_pg_generation;
    // Savepoint commands not yet sent belonged to the transaction that went with the old one.
    m_pg_pending.clear();
}

void Db::pg_ensure_connected() {
    if (PQstatus(m_pg) == CONNECTION_OK) return;
    if (m_pg_transaction_open)
        throw DbError("postgresql: the connection was lost with the transaction",
                      DbError::Kind::ConnectionLost);
    pg_connect();
}

void Db::pg_begin() {
    for (int attempt = 0;; ++attempt) {
        try {
            pg_ensure_connected();
            // Savepoint commands still waiting belonged to a transaction that has ended.
            m_pg_pending.clear();
            // One round trip: the id comes with the BEGIN.
            PGresult* result = PQexec(m_pg, "BEGIN; SELECT pg_current_xact_id()");
            if (PQresultStatus(result) != PGRES_TUPLES_OK) {
                DbError error = pg_error(m_pg, result);
                PQclear(result);
                // BEGIN may have run without the SELECT: leave no transaction half made.
                if (error.kind() != DbError::Kind::ConnectionLost)
                    PQclear(PQexec(m_pg, "ROLLBACK"));
                throw error;
            }
            m_pg_xid = PQgetvalue(result, 0, 0);
            PQclear(result);
            return;
        } catch (const DbError& e) {
            // Nothing ran yet: a connection that went while idle is replaced and BEGIN sent again.
            if (attempt > 0 || e.kind() != DbError::Kind::ConnectionLost) throw;
        }
    }
}

void Db::pg_resolve_lost_commit() {
    // The old backend may still be finishing the transaction; its outcome is final once it is
    // no longer in progress.
    constexpr int kAsks = 20;
    constexpr auto kPause = std::chrono::milliseconds(50);
    std::string status;
    try {
        pg_connect();
        for (int i = 0; i < kAsks; ++i) {
            status = query_value<std::string>("SELECT pg_xact_status(CAST(? AS xid8))", m_pg_xid)
                         .value_or("");
            if (status != "in progress") break;
            std::this_thread::sleep_for(kPause);
        }
    } catch (const std::exception&) {
        status.clear();
    }
    if (status == "committed") return;
    if (status == "aborted")
        throw DbError("postgresql: the connection was lost before the transaction committed",
                      DbError::Kind::ConnectionLost);
    throw DbError(
        "postgresql: the connection was lost during COMMIT; whether it committed is unknown",
        DbError::Kind::CommitUnknown);
}

Db::~Db() {
    if (m_log_fd >= 0) ::close(m_log_fd);
    m_cache.clear();
    if (m_pg)
        PQfinish(m_pg);
    else
        sqlite3_close(m_db);
}

Statement Db::statement(std::string_view sql) {
    m_last_used = std::chrono::steady_clock::now();
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        std::string key(sql);
        auto cached = std::make_unique<Statement::Cached>();
        cached->sql = key;
        if (m_pg) {
            auto numbered = number_placeholders(key);
            cached->pg_sql = std::move(numbered.text);
            cached->pg_parameters = numbered.parameters;
            cached->pg_values.resize(numbered.parameters);
            cached->pg_bound.resize(numbered.parameters);
            cached->pg_name = "s" + std::to_string(++m_pg_names);
            cached->pg_repeatable = is_select(cached->pg_sql);
            // Prepared now so that a text PostgreSQL refuses fails here, as on SQLite. Preparing
            // changes nothing, so a connection found lost outside a transaction is replaced.
            auto prepare = [&] {
                pg_ensure_connected();
                pg_flush();
                pg_check(m_pg, PQprepare(m_pg, cached->pg_name.c_str(), cached->pg_sql.c_str(),
                                         cached->pg_parameters, nullptr));
                cached->pg_generation = m_pg_generation;
            };
            try {
                prepare();
            } catch (const DbError& e) {
                if (e.kind() != DbError::Kind::ConnectionLost || m_pg_transaction_open) throw;
                prepare();
            }
        } else {
            const char* tail = nullptr;
            int rc = sqlite3_prepare_v3(m_db, key.c_str(), int(key.size()),
                                        SQLITE_PREPARE_PERSISTENT, &cached->stmt, &tail);
            if (rc != SQLITE_OK)
                throw DbError(std::string("sqlite prepare: ") + sqlite3_errmsg(m_db));
            // Only the first statement of a text would run; the rest would be dropped unnoticed.
            for (; tail && *tail; ++tail) {
                if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
                    throw DbError("one statement at a time: " + key);
            }
        }
        it = m_cache.emplace(key, std::move(cached)).first;
    }
    if (it->second->in_use) throw DbError("statement already in use: " + std::string(sql));
    return Statement(this, it->second.get());
}

std::string Db::pg_exec_simple(const std::string& sql) {
    pg_ensure_connected();
    std::string text;
    for (const char* command : m_pg_pending) (text += command) += "; ";
    m_pg_pending.clear();
    text += sql;
    PGresult* result = PQexec(m_pg, text.c_str());
    if (!pg_ok(result)) {
        DbError error = pg_error(m_pg, result);
        PQclear(result);
        throw error;
    }
    std::string tag = PQcmdStatus(result);
    PQclear(result);
    return tag;
}

void Db::pg_defer(const char* command) {
    if (PQtransactionStatus(m_pg) != PQTRANS_INTRANS) {
        pg_exec_simple(command);
        return;
    }
    m_pg_pending.push_back(command);
}

void Db::pg_flush() {
    if (m_pg_pending.empty()) return;
    std::string text;
    for (const char* command : m_pg_pending) (text.empty() ? text : text += "; ") += command;
    m_pg_pending.clear();
    pg_exec_simple(text);
}

PGresult* Db::pg_exec_prepared(const char* name, int parameters, const char* const* values) {
    if (m_pg_pending.empty() || PQenterPipelineMode(m_pg) != 1) {
        pg_flush();
        return PQexecPrepared(m_pg, name, parameters, values, nullptr, nullptr, 0);
    }
    // In pipeline mode: each waiting command, then the statement, then one sync, sent together.
    // A command that fails aborts what follows it up to the sync.
    std::size_t queries = m_pg_pending.size() + 1;
    bool sent = true;
    for (const char* command : m_pg_pending)
        sent = sent && PQsendQueryParams(m_pg, command, 0, nullptr, nullptr, nullptr, nullptr, 0);
    m_pg_pending.clear();
    sent = sent && PQsendQueryPrepared(m_pg, name, parameters, values, nullptr, nullptr, 0);
    sent = sent && PQpipelineSync(m_pg);
    // Each query's result comes followed by a null, then the sync's own.
    std::vector<PGresult*> results;
    bool synced = false;
    for (int nulls = 0; sent && !synced && nulls < 2;) {
        PGresult* r = PQgetResult(m_pg);
        if (!r) {
            // Two in a row: nothing more is coming (the connection broke).
            if (PQstatus(m_pg) != CONNECTION_OK) break;
            ++nulls;
            continue;
        }
        nulls = 0;
        if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
            synced = true;
            PQclear(r);
        } else {
            results.push_back(r);
        }
    }
    auto clear_all = [&] {
        for (PGresult* r : results) PQclear(r);
    };
    if (!synced || PQexitPipelineMode(m_pg) != 1) {
        clear_all();
        // The connection is broken or stuck mid-pipeline: its transaction is lost either way.
        std::string why = without_trailing_space(PQerrorMessage(m_pg));
        if (PQstatus(m_pg) == CONNECTION_OK) {
            try {
                pg_connect();
            } catch (const std::exception&) {
            }
        }
        throw DbError("postgresql: connection lost: " + why, DbError::Kind::ConnectionLost);
    }
    // The first failure is the one to report; otherwise the statement's result, the last.
    PGresult* answer = nullptr;
    for (PGresult* r : results)
        if (!answer && !pg_ok(r)) answer = r;
    if (!answer && results.size() == queries) answer = results.back();
    for (PGresult* r : results)
        if (r != answer) PQclear(r);
    if (!answer) throw DbError("postgresql: a pipelined statement gave no result");
    return answer;
}

void Db::exec_script(std::string_view sql) {
    std::string text(sql);
    if (m_pg) {
        pg_exec_simple(text);
        return;
    }
    char* err = nullptr;
    int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DbError("sqlite: " + msg, sqlite_kind(rc));
    }
}

std::int64_t Db::last_insert_id() const {
    if (!m_pg) return sqlite3_last_insert_rowid(m_db);
    // The identity sequence this connection drew from last: the id of its last INSERT that took
    // its id from one.
    const_cast<Db*>(this)->pg_flush();
    PGresult* result = PQexec(m_pg, "SELECT lastval()");
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        DbError error = pg_error(m_pg, result);
        PQclear(result);
        throw error;
    }
    std::int64_t id = std::strtoll(PQgetvalue(result, 0, 0), nullptr, 10);
    PQclear(result);
    return id;
}

bool Db::connection_lost() const { return m_pg && PQstatus(m_pg) != CONNECTION_OK; }

int Db::changes() const { return m_pg ? m_pg_changes : sqlite3_changes(m_db); }

bool Db::in_transaction() const {
    if (!m_pg) return sqlite3_get_autocommit(m_db) == 0;
    auto status = PQtransactionStatus(m_pg);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

namespace {

void sync_or_throw(int fd, const std::string& what) {
    if (::fdatasync(fd) != 0) throw DbError("cannot sync " + what + ": " + std::strerror(errno));
}

}  // namespace

void Db::sync_log() {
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

void Db::checkpoint_if_due(bool idle, std::chrono::milliseconds quiet) {
    // SQLite's own default: a longer log would be written past its end more often, and syncing a
    // file that grew costs the file system a journal commit each time. A quiet second is worth
    // copying a shorter one, so that the next burst of writes starts with an empty log.
    constexpr int kBusyPages = 1000;
    constexpr int kIdlePages = 100;
    if (m_pg || m_log_path.empty() || m_log_pages < (idle ? kIdlePages : kBusyPages)) return;
    if (idle && m_log_pages < kBusyPages && std::chrono::steady_clock::now() - m_last_used < quiet)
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

void Db::commit_transaction(bool sync) {
    if (!m_pg) {
        // The log hook syncs the commit unless the caller syncs it later itself.
        m_sync_deferred = !sync;
        try {
            exec("COMMIT");
        } catch (...) {
            m_sync_deferred = false;
            throw;
        }
        m_sync_deferred = false;
        if (sync) checkpoint_if_due();
        return;
    }
    // The last releases go on their own: COMMIT after a failed one would be skipped, leaving the
    // transaction open in its error.
    try {
        pg_flush();
    } catch (const DbError& e) {
        if (e.kind() != DbError::Kind::ConnectionLost) PQclear(PQexec(m_pg, "ROLLBACK"));
        throw;
    }
    std::string tag;
    try {
        tag = pg_exec_simple("COMMIT");
    } catch (const DbError& e) {
        if (e.kind() != DbError::Kind::ConnectionLost) throw;
        m_pg_transaction_open = false;
        pg_resolve_lost_commit();
        return;
    }
    // PostgreSQL answers COMMIT of a transaction that saw an error with a quiet ROLLBACK: that
    // must not pass for a commit.
    if (tag != "COMMIT")
        throw DbError("postgresql: the transaction was rolled back after an earlier error");
}

Transaction::Transaction(Db& db)
    : m_db(db), m_savepoint(db.in_transaction() || db.m_pg_transaction_open) {
    if (m_db.m_pg) {
        if (m_savepoint) {
            m_db.pg_defer("SAVEPOINT tx");
        } else {
            m_db.pg_begin();
            m_db.m_pg_transaction_open = true;
        }
    } else {
        m_db.exec(m_savepoint ? "SAVEPOINT tx" : "BEGIN IMMEDIATE");
    }
    m_generation = m_db.m_pg_generation;
}

Transaction::~Transaction() {
    if (m_done) return;
    if (!m_savepoint) m_db.m_pg_transaction_open = false;
    try {
        // After SQLite has given up the whole transaction, or PostgreSQL's connection went with
        // it, there is nothing left to undo.
        if (m_generation != m_db.m_pg_generation || !m_db.in_transaction()) return;
        if (m_db.m_pg && m_savepoint) {
            auto& pending = m_db.m_pg_pending;
            // Nothing ran since this savepoint, which was never sent: there is nothing to undo.
            if (!pending.empty() && std::string_view(pending.back()) == "SAVEPOINT tx")
                pending.pop_back();
            else
                m_db.pg_exec_simple("ROLLBACK TO tx; RELEASE tx");
        } else if (m_db.m_pg) {
            // The releases not yet sent are undone with the rest; one that failed would make
            // the server skip the ROLLBACK after it.
            m_db.m_pg_pending.clear();
            m_db.pg_exec_simple("ROLLBACK");
        } else if (m_savepoint) {
            m_db.exec("ROLLBACK TO tx");
            m_db.exec("RELEASE tx");
        } else {
            m_db.exec("ROLLBACK");
        }
    } catch (...) {
    }
}

void Transaction::commit() { finish_commit(true); }

void Transaction::commit_unsynced() { finish_commit(false); }

void Transaction::finish_commit(bool sync) {
    if (m_generation != m_db.m_pg_generation || (m_db.m_pg && !m_db.in_transaction())) {
        // The transaction went with the connection: nothing is left of it to undo.
        m_done = true;
        if (!m_savepoint) m_db.m_pg_transaction_open = false;
        throw DbError("postgresql: the connection was lost with the transaction",
                      DbError::Kind::ConnectionLost);
    }
    if (!m_savepoint) {
        if (m_db.m_pg) {
            // COMMIT ends a PostgreSQL transaction whatever it answers. The transaction stays
            // marked open while it is sent, so that a lost connection is never replaced for it.
            m_done = true;
            try {
                m_db.commit_transaction(sync);
            } catch (...) {
                m_db.m_pg_transaction_open = false;
                throw;
            }
            m_db.m_pg_transaction_open = false;
            return;
        }
        m_db.commit_transaction(sync);
    } else if (m_db.m_pg) {
        m_db.pg_defer("RELEASE tx");
    } else {
        m_db.exec("RELEASE tx");
    }
    m_done = true;
}

}  // namespace orvella

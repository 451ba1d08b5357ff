/*
 * Puts one interface over the two database engines by forwarding to a Connection and its
 * PreparedStatements. Db keeps each prepared statement in a cache keyed by its SQL text and lends
 * it to one Statement at a time, which resets it and gives it back on destruction. Transaction
 * works as a scope guard: unless its state is done, leaving the scope rolls back.
 */
#include "store/db.h"

#include "store/connection.h"

namespace orvella {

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

Statement::Statement(PreparedStatement* cached) : m_cached(cached) { m_cached->in_use = true; }

// The source is left null, so that only one of the two destructors returns the statement to the
// cache.
Statement::Statement(Statement&& other) noexcept
    : m_cached(std::exchange(other.m_cached, nullptr)) {}

Statement::~Statement() {
    if (!m_cached) return;
    // Reset comes before the release, so the next borrower finds no old bindings or half-read
    // rows.
    m_cached->reset();
    m_cached->in_use = false;
}

// This clears the bindings as well, so each parameter must be bound again before the next step.
void Statement::rewind() { m_cached->reset(); }

Statement& Statement::bind(int index, std::int64_t value) {
    m_cached->bind_int64(index, value);
    return *this;
}
Statement& Statement::bind(int index, double value) {
    m_cached->bind_real(index, value);
    return *this;
}
Statement& Statement::bind(int index, std::string_view value) {
    m_cached->bind_text(index, value);
    return *this;
}
Statement& Statement::bind(int index, std::nullptr_t) {
    m_cached->bind_null(index);
    return *this;
}

bool Statement::step() { return m_cached->step(); }

// Steps to the end and discards any rows.
void Statement::run() {
    while (step()) {
    }
}

bool Statement::is_null(int col) const { return m_cached->is_null(col); }
std::int64_t Statement::int64(int col) const { return m_cached->int64(col); }
double Statement::real(int col) const { return m_cached->real(col); }
std::string Statement::text(int col) const { return m_cached->text(col); }

std::optional<std::int64_t> Statement::opt_int64(int col) const {
    if (is_null(col)) return std::nullopt;
    return int64(col);
}

std::optional<std::string> Statement::opt_text(int col) const {
    if (is_null(col)) return std::nullopt;
    return text(col);
}

Db::Db(const std::string& path) : Db(open_sqlite(path)) {}

// m_engine is read through m_conn, so m_conn must stay declared before it: members are initialised
// in declaration order.
Db::Db(std::unique_ptr<Connection> connection)
    : m_conn(std::move(connection)), m_engine(m_conn->engine()) {}

// Only these two URL prefixes select PostgreSQL; any other target is taken as a SQLite file path.
std::unique_ptr<Db> Db::open(const std::string& target) {
    if (target.starts_with("postgresql://") || target.starts_with("postgres://"))
        return std::make_unique<Db>(open_postgres(target));
    return std::make_unique<Db>(target);
}

Db::~Db() {
    // The statements belong to the connection and go before it.
    m_cache.clear();
}

// The text must match exactly to hit the cache; a different space prepares another statement. If
// prepare throws, nothing is cached.
Statement Db::statement(std::string_view sql) {
    m_last_used = std::chrono::steady_clock::now();
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        std::string key(sql);
        auto prepared = m_conn->prepare(key);
        it = m_cache.emplace(std::move(key), std::move(prepared)).first;
    }
    // Two live Statements would share one cursor and its bindings, so running the same SQL inside
    // a loop over its own rows throws.
    if (it->second->in_use) throw DbError("statement already in use: " + std::string(sql));
    return Statement(it->second.get());
}

void Db::exec_script(std::string_view sql) { m_conn->exec_script(sql); }

std::int64_t Db::last_insert_id() const { return m_conn->last_insert_id(); }

int Db::changes() const { return m_conn->changes(); }

void Db::sync_log() { m_conn->sync_log(); }

std::uint64_t Db::log_syncs() const { return m_conn->log_syncs(); }

void Db::checkpoint_if_due(bool idle, std::chrono::milliseconds quiet) {
    m_conn->checkpoint_if_due(idle, quiet, m_last_used);
}

bool Db::in_transaction() const { return m_conn->in_transaction(); }

bool Db::connection_lost() const { return m_conn->connection_lost(); }

Transaction::Transaction(Db& db) : m_db(db), m_state(db.m_conn->begin()) {}

Transaction::~Transaction() {
    // Covers early returns and exceptions, including a commit that threw before the state was
    // done.
    if (!m_state.done) m_db.m_conn->rollback(m_state);
}

void Transaction::commit() { m_db.m_conn->commit(m_state, true); }

void Transaction::commit_unsynced() { m_db.m_conn->commit(m_state, false); }

}  // namespace orvella

// The store on PostgreSQL: statements prepared on the server under names of their own, the
// arguments sent as text, savepoint commands carried with the next statement in one round trip,
// and a connection that went replaced on its next use unless a transaction was open on it.
#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "store/connection.h"
#include "store/placeholders.h"

namespace orvella {

namespace {

std::string without_trailing_space(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

// A failed PostgreSQL command as a DbError: the server's primary message, classed by SQLSTATE
// (class 23 is integrity constraint violation) or by the connection having gone.
DbError pg_error(PGconn* conn, const PGresult* result) {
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
void pg_check(PGconn* conn, PGresult* result) {
    if (pg_ok(result)) {
        PQclear(result);
        return;
    }
    DbError error = pg_error(conn, result);
    PQclear(result);
    throw error;
}

class PgConnection;

class PgStatement final : public PreparedStatement {
public:
    PgStatement(PgConnection& connection, std::string sql);
    ~PgStatement() override { PQclear(m_result); }

    void bind_int64(int index, std::int64_t value) override {
        bind(index, std::to_string(value), false);
    }
    void bind_real(int index, double value) override {
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        bind(index, std::string(buffer, end), false);
    }
    void bind_text(int index, std::string_view value) override {
        bind(index, std::string(value), false);
    }
    void bind_null(int index) override { bind(index, std::string(), true); }
    bool step() override;
    void reset() noexcept override;

    bool is_null(int col) const override { return value(col) == nullptr; }
    std::int64_t int64(int col) const override;
    double real(int col) const override {
        const char* v = value(col);
        return v ? std::strtod(v, nullptr) : 0.0;
    }
    std::string text(int col) const override {
        const char* v = value(col);
        return v ? std::string(v, PQgetlength(m_result, m_row, col)) : std::string();
    }

private:
    friend class PgConnection;
    // Keeps one argument as text; the server reads it as the type the statement gives that
    // parameter, so "42" serves a BIGINT column and a TEXT one alike.
    void bind(int index, std::string value, bool is_null);
    void execute();
    void execute_once();
    const char* value(int col) const;

    PgConnection& m_connection;
    // The server-side statement's name and numbered text, and the connection generation it was
    // prepared under (0: not yet).
    std::string m_name;
    std::string m_text;
    int m_parameters = 0;
    std::uint64_t m_generation = 0;
    bool m_repeatable = false;  // a SELECT: safe to run again after a lost connection
    std::vector<std::string> m_values;
    std::vector<char> m_bound;
    // The result being read.
    PGresult* m_result = nullptr;
    int m_row = -1;
    int m_rows = 0;
};

class PgConnection final : public Connection {
public:
    explicit PgConnection(std::string url) : m_url(std::move(url)) { connect(); }
    ~PgConnection() override { PQfinish(m_pg); }

    Engine engine() const override { return Engine::Postgres; }
    std::unique_ptr<PreparedStatement> prepare(const std::string& sql) override;
    void exec_script(std::string_view sql) override { exec_simple(std::string(sql)); }
    std::int64_t last_insert_id() override;
    int changes() const override { return m_changes; }
    // Its commit is durable: nothing to sync, and it checkpoints by itself.
    void sync_log() override {}
    std::uint64_t log_syncs() const override { return 0; }
    void checkpoint_if_due(bool, std::chrono::milliseconds,
                           std::chrono::steady_clock::time_point) override {}
    bool in_transaction() const override {
        auto status = PQtransactionStatus(m_pg);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
    }
    bool connection_lost() const override { return PQstatus(m_pg) != CONNECTION_OK; }
    TransactionState begin() override;
    void commit(TransactionState& tx, bool sync) override;
    void rollback(TransactionState& tx) noexcept override;

private:
    friend class PgStatement;
    void connect();
    // Reconnects a connection that was lost; its prepared statements go with it. Not while a
    // transaction is open: the rest of it would run outside, each statement on its own.
    void ensure_connected();
    // BEGIN, learning the transaction's id so that a COMMIT whose answer was lost can be resolved.
    void begin_transaction();
    void commit_transaction();
    // After the connection went during COMMIT: returns when the transaction committed, throws
    // ConnectionLost when it did not, CommitUnknown when the server cannot tell.
    void resolve_lost_commit();
    // The transaction's status as the server tells it, or "" when it cannot be asked.
    std::string ask_transaction_status();
    // Runs one statement that takes no arguments and returns the command tag it completed with.
    // The savepoint commands still waiting go ahead of it in the same round trip.
    std::string exec_simple(const std::string& sql);
    // Savepoints and their releases wait to go with the transaction's next statement, in one
    // round trip: a request in a batch would otherwise spend four on them. In a transaction that
    // already failed, the command runs at once and throws as it would have.
    void defer(const char* command);
    // Sends the waiting savepoint commands on their own.
    void flush();
    // Runs a prepared statement, with the waiting savepoint commands ahead of it in one round
    // trip. The result (an error of a savepoint command when one failed) is the caller's.
    PGresult* exec_prepared(const char* name, int parameters, const char* const* values);

    PGconn* m_pg = nullptr;
    std::string m_url;
    // Bumped on each (re)connect: statements prepared under an older one are stale.
    std::uint64_t m_generation = 0;
    int m_changes = 0;
    // A Transaction (not a savepoint) is open on the connection, and its id.
    bool m_transaction_open = false;
    std::string m_xid;
    std::vector<const char*> m_pending;
    std::uint64_t m_names = 0;
};

PgStatement::PgStatement(PgConnection& connection, std::string sql)
    : PreparedStatement(std::move(sql)), m_connection(connection) {
    auto numbered = number_placeholders(this->sql());
    m_text = std::move(numbered.text);
    m_parameters = numbered.parameters;
    m_values.resize(numbered.parameters);
    m_bound.resize(numbered.parameters);
    m_name = "s" + std::to_string(++connection.m_names);
    m_repeatable = is_select(m_text);
}

void PgStatement::bind(int index, std::string value, bool is_null) {
    if (index < 1 || index > m_parameters)
        throw DbError("bind: no parameter " + std::to_string(index) + " in " + sql());
    m_values[index - 1] = std::move(value);
    m_bound[index - 1] = is_null ? 0 : 1;
}

void PgStatement::reset() noexcept {
    PQclear(m_result);
    m_result = nullptr;
    m_row = -1;
    m_rows = 0;
    std::fill(m_bound.begin(), m_bound.end(), 0);
}

bool PgStatement::step() {
    if (!m_result) execute();
    if (m_row + 1 >= m_rows) return false;
    ++m_row;
    return true;
}

void PgStatement::execute() {
    try {
        execute_once();
    } catch (const DbError& e) {
        // A read outside a transaction that finds the connection gone (the server restarted,
        // the backend was ended) runs once more on a new one: it changed nothing. The service's
        // SELECTs with effects (NOTIFY, advisory locks) run inside transactions.
        if (e.kind() != DbError::Kind::ConnectionLost || !m_repeatable ||
            m_connection.m_transaction_open)
            throw;
        m_connection.connect();
        execute_once();
    }
}

void PgStatement::execute_once() {
    auto& db = m_connection;
    db.ensure_connected();
    PGconn* conn = db.m_pg;
    if (m_generation != db.m_generation) {
        db.flush();
        pg_check(conn, PQprepare(conn, m_name.c_str(), m_text.c_str(), m_parameters, nullptr));
        m_generation = db.m_generation;
    }
    std::vector<const char*> values(m_parameters);
    for (int i = 0; i < m_parameters; ++i) values[i] = m_bound[i] ? m_values[i].c_str() : nullptr;
    PGresult* result = db.exec_prepared(m_name.c_str(), m_parameters, values.data());
    if (!pg_ok(result)) {
        DbError error = pg_error(conn, result);
        PQclear(result);
        throw error;
    }
    m_result = result;
    m_row = -1;
    m_rows = PQntuples(result);
    std::string_view tag = PQcmdStatus(result);
    if (tag.starts_with("INSERT") || tag.starts_with("UPDATE") || tag.starts_with("DELETE"))
        db.m_changes = std::atoi(PQcmdTuples(result));
}

const char* PgStatement::value(int col) const {
    if (!m_result || m_row < 0 || m_row >= m_rows || col < 0 || col >= PQnfields(m_result) ||
        PQgetisnull(m_result, m_row, col))
        return nullptr;
    return PQgetvalue(m_result, m_row, col);
}

std::int64_t PgStatement::int64(int col) const {
    const char* v = value(col);
    if (!v) return 0;
    std::string_view text(v);
    // A comparison selected as a value comes back as PostgreSQL's boolean.
    if (text == "t") return 1;
    if (text == "f") return 0;
    std::int64_t number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec == std::errc() && end == text.data() + text.size()) return number;
    // SUM and AVG give NUMERIC; read like SQLite reads a real as an integer: truncated.
    return std::int64_t(std::trunc(std::strtod(v, nullptr)));
}

void PgConnection::connect() {
    const char* keys[] = {"dbname", "fallback_application_name", nullptr};
    const char* values[] = {m_url.c_str(), "orvella-server", nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string msg = without_trailing_space(conn ? PQerrorMessage(conn) : "out of memory");
        PQfinish(conn);
        throw DbError("cannot connect to " + redact_password(m_url) + ": " + msg,
                      DbError::Kind::ConnectionLost);
    }
    // Notices ("there is no transaction in progress") are not errors and would go to stderr.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    PQfinish(m_pg);
    m_pg = conn;
    ++m_generation;
    // Savepoint commands not yet sent belonged to the transaction that went with the old one.
    m_pending.clear();
}

void PgConnection::ensure_connected() {
    if (PQstatus(m_pg) == CONNECTION_OK) return;
    if (m_transaction_open)
        throw DbError("postgresql: the connection was lost with the transaction",
                      DbError::Kind::ConnectionLost);
    connect();
}

std::unique_ptr<PreparedStatement> PgConnection::prepare(const std::string& sql) {
    auto statement = std::make_unique<PgStatement>(*this, sql);
    // Prepared now so that a text PostgreSQL refuses fails here, as on SQLite. Preparing changes
    // nothing, so a connection found lost outside a transaction is replaced.
    auto prepare_now = [&] {
        ensure_connected();
        flush();
        pg_check(m_pg, PQprepare(m_pg, statement->m_name.c_str(), statement->m_text.c_str(),
                                 statement->m_parameters, nullptr));
        statement->m_generation = m_generation;
    };
    try {
        prepare_now();
    } catch (const DbError& e) {
        if (e.kind() != DbError::Kind::ConnectionLost || m_transaction_open) throw;
        prepare_now();
    }
    return statement;
}

void PgConnection::begin_transaction() {
    for (int attempt = 0;; ++attempt) {
        try {
            ensure_connected();
            // Savepoint commands still waiting belonged to a transaction that has ended.
            m_pending.clear();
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
            m_xid = PQgetvalue(result, 0, 0);
            PQclear(result);
            return;
        } catch (const DbError& e) {
            // Nothing ran yet: a connection that went while idle is replaced and BEGIN sent again.
            if (attempt > 0 || e.kind() != DbError::Kind::ConnectionLost) throw;
        }
    }
}

std::string PgConnection::ask_transaction_status() {
    const char* values[] = {m_xid.c_str()};
    for (int attempt = 0;; ++attempt) {
        ensure_connected();
        PGresult* result = PQexecParams(m_pg, "SELECT pg_xact_status(CAST($1 AS xid8))", 1, nullptr,
                                        values, nullptr, nullptr, 0);
        if (PQresultStatus(result) == PGRES_TUPLES_OK) {
            std::string status =
                PQntuples(result) > 0 && !PQgetisnull(result, 0, 0) ? PQgetvalue(result, 0, 0) : "";
            PQclear(result);
            return status;
        }
        DbError error = pg_error(m_pg, result);
        PQclear(result);
        // A read: a connection that went meanwhile is replaced once, as for any other.
        if (attempt > 0 || error.kind() != DbError::Kind::ConnectionLost) throw error;
        connect();
    }
}

void PgConnection::resolve_lost_commit() {
    // The old backend may still be finishing the transaction; its outcome is final once it is
    // no longer in progress.
    constexpr int kAsks = 20;
    constexpr auto kPause = std::chrono::milliseconds(50);
    std::string status;
    try {
        connect();
        for (int i = 0; i < kAsks; ++i) {
            status = ask_transaction_status();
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

std::string PgConnection::exec_simple(const std::string& sql) {
    ensure_connected();
    std::string text;
    for (const char* command : m_pending) (text += command) += "; ";
    m_pending.clear();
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

void PgConnection::defer(const char* command) {
    if (PQtransactionStatus(m_pg) != PQTRANS_INTRANS) {
        exec_simple(command);
        return;
    }
    m_pending.push_back(command);
}

void PgConnection::flush() {
    if (m_pending.empty()) return;
    std::string text;
    for (const char* command : m_pending) (text.empty() ? text : text += "; ") += command;
    m_pending.clear();
    exec_simple(text);
}

PGresult* PgConnection::exec_prepared(const char* name, int parameters, const char* const* values) {
    if (m_pending.empty() || PQenterPipelineMode(m_pg) != 1) {
        flush();
        return PQexecPrepared(m_pg, name, parameters, values, nullptr, nullptr, 0);
    }
    // In pipeline mode: each waiting command, then the statement, then one sync, sent together.
    // A command that fails aborts what follows it up to the sync.
    std::size_t queries = m_pending.size() + 1;
    bool sent = true;
    for (const char* command : m_pending)
        sent = sent && PQsendQueryParams(m_pg, command, 0, nullptr, nullptr, nullptr, nullptr, 0);
    m_pending.clear();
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
                connect();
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

std::int64_t PgConnection::last_insert_id() {
    // The identity sequence this connection drew from last: the id of its last INSERT that took
    // its id from one.
    flush();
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

void PgConnection::commit_transaction() {
    // The last releases go on their own: COMMIT after a failed one would be skipped, leaving the
    // transaction open in its error.
    try {
        flush();
    } catch (const DbError& e) {
        if (e.kind() != DbError::Kind::ConnectionLost) PQclear(PQexec(m_pg, "ROLLBACK"));
        throw;
    }
    std::string tag;
    try {
        tag = exec_simple("COMMIT");
    } catch (const DbError& e) {
        if (e.kind() != DbError::Kind::ConnectionLost) throw;
        m_transaction_open = false;
        resolve_lost_commit();
        return;
    }
    // PostgreSQL answers COMMIT of a transaction that saw an error with a quiet ROLLBACK: that
    // must not pass for a commit.
    if (tag != "COMMIT")
        throw DbError("postgresql: the transaction was rolled back after an earlier error");
}

TransactionState PgConnection::begin() {
    TransactionState tx;
    tx.savepoint = in_transaction() || m_transaction_open;
    if (tx.savepoint) {
        defer("SAVEPOINT tx");
    } else {
        begin_transaction();
        m_transaction_open = true;
    }
    tx.generation = m_generation;
    return tx;
}

void PgConnection::commit(TransactionState& tx, bool) {
    if (tx.generation != m_generation || !in_transaction()) {
        // The transaction went with the connection: nothing is left of it to undo.
        tx.done = true;
        if (!tx.savepoint) m_transaction_open = false;
        throw DbError("postgresql: the connection was lost with the transaction",
                      DbError::Kind::ConnectionLost);
    }
    if (tx.savepoint) {
        defer("RELEASE tx");
        tx.done = true;
        return;
    }
    // COMMIT ends a PostgreSQL transaction whatever it answers. The transaction stays marked
    // open while it is sent, so that a lost connection is never replaced for it.
    tx.done = true;
    try {
        commit_transaction();
    } catch (...) {
        m_transaction_open = false;
        throw;
    }
    m_transaction_open = false;
}

void PgConnection::rollback(TransactionState& tx) noexcept {
    if (!tx.savepoint) m_transaction_open = false;
    try {
        // After the connection went with the transaction there is nothing left to undo.
        if (tx.generation != m_generation || !in_transaction()) return;
        if (tx.savepoint) {
            // Nothing ran since this savepoint, which was never sent: there is nothing to undo.
            if (!m_pending.empty() && std::string_view(m_pending.back()) == "SAVEPOINT tx")
                m_pending.pop_back();
            else
                exec_simple("ROLLBACK TO tx; RELEASE tx");
        } else {
            // The releases not yet sent are undone with the rest; one that failed would make the
            // server skip the ROLLBACK after it.
            m_pending.clear();
            exec_simple("ROLLBACK");
        }
    } catch (...) {
    }
}

}  // namespace

std::unique_ptr<Connection> open_postgres(const std::string& url) {
    return std::make_unique<PgConnection>(url);
}

}  // namespace orvella

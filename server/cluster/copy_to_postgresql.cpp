/*
 * Copies every row of the service's SQLite database into an empty PostgreSQL database, keeping
 * ids. The command reads its options and opens both stores. The copy then checks that schema
 * versions, tables and columns agree, and sorts the tables so that referenced ones come first.
 * Sorting also records in the shared map of tables which columns refer to their own table, so it
 * must run before any table is copied. All rows and the new starting points of the id sequences
 * are written in one target transaction, which is committed only after the row counts match.
 */
#include "cluster/copy_to_postgresql.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "store/db.h"
#include "store/schema.h"

namespace orvella {

namespace {

// A column as the target database declares it; the type picks which accessor reads the SQLite
// value and so how it is bound.
struct Column {
    std::string name;
    enum class Type { Integer, Real, Text } type;
};

// Built by postgres_table with no self references; dependency_order adds them.
struct Table {
    std::string name;
    std::vector<Column> columns;
    std::vector<std::string> self_references;  // columns naming rows of the same table
};

// Names go into SQL text (they cannot be bound), so only plain ones are taken; they come from the
// databases' own catalogues.
std::string identifier(const std::string& name) {
    // Capitals, spaces and quotes are refused too, so the quoted result needs no escaping: user_id
    // passes, while User or a"b throws.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        }))
        throw std::runtime_error("unexpected table or column name \"" + name + "\"");
    return "\"" + name + "\"";
}

// The escape makes the underscore literal; unescaped, LIKE would let it match any character. The
// filter leaves out SQLite's internal tables, such as sqlite_sequence, which have no counterpart
// to copy into.
std::vector<std::string> sqlite_tables(Db& source) {
    return source.query_all(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
        "ESCAPE '\\' ORDER BY name",
        [](const Row& r) { return r.text(0); });
}

// Returned as a set because the caller compares names only; the two databases may hold the columns
// in a different order.
std::set<std::string> sqlite_columns(Db& source, const std::string& table) {
    auto names = source.query_all(
        "SELECT name FROM pragma_table_info(?)", [](const Row& r) { return r.text(0); }, table);
    return {names.begin(), names.end()};
}

// A table the target does not have gives an empty column list rather than an error; the caller
// takes that as missing.
Table postgres_table(Db& target, const std::string& name) {
    Table t{name, {}, {}};
    t.columns = target.query_all(
        "SELECT column_name, data_type FROM information_schema.columns "
        "WHERE table_schema = current_schema() AND table_name = ? ORDER BY ordinal_position",
        [](const Row& r) {
            std::string type = r.text(1);
            // Types not listed below are carried as text, so a new column type in the schema goes
            // that way unless it is added here.
            auto kind = Column::Type::Text;
            if (type == "bigint" || type == "integer" || type == "smallint")
                kind = Column::Type::Integer;
            else if (type == "double precision" || type == "real" || type == "numeric")
                kind = Column::Type::Real;
            return Column{r.text(0), kind};
        },
        name);
    return t;
}

// Each table after the tables it refers to; a table referring to itself is copied with those
// references filled in afterwards.
std::vector<std::string> dependency_order(Db& target, const std::vector<std::string>& tables,
                                          std::map<std::string, Table>& found) {
    struct Reference {
        std::string from, to, column;
    };
    // PostgreSQL arrays start at 1, so conkey[1] is the first column of the constraint. That one
    // column is what gets recorded for a table referring to itself.
    auto refs = target.query_all(
        "SELECT c.conrelid::regclass::text, c.confrelid::regclass::text, a.attname "
        "FROM pg_constraint c JOIN pg_attribute a ON a.attrelid = c.conrelid "
        "AND a.attnum = c.conkey[1] "
        "WHERE c.contype = 'f' AND c.connamespace = current_schema()::regnamespace",
        [](const Row& r) {
            return Reference{r.text(0), r.text(1), r.text(2)};
        });
    std::map<std::string, std::set<std::string>> needs;
    // Gives each table an entry even when it refers to nothing. The keys then also serve as the
    // list of tables being copied.
    for (auto& t : tables) needs[t];
    for (auto& r : refs) {
        if (!needs.count(r.from)) continue;
        // A self reference must stay out of needs: the table would wait for itself to be placed
        // and the loop below would report a cycle.
        if (r.from == r.to)
            found[r.from].self_references.push_back(r.column);
        else
            needs[r.from].insert(r.to);
    }
    std::vector<std::string> order;
    std::set<std::string> placed;
    // Repeats passes over the tables until all are placed. With a referring to b, and c to
    // nothing, the first pass skips a and places b and c, and the second places a. A reference to
    // a table outside the list holds nothing back.
    while (order.size() < tables.size()) {
        bool progress = false;
        for (auto& t : tables) {
            if (placed.count(t)) continue;
            bool ready = std::all_of(needs[t].begin(), needs[t].end(), [&](const std::string& n) {
                return placed.count(n) || !needs.count(n);
            });
            if (!ready) continue;
            order.push_back(t);
            placed.insert(t);
            progress = true;
        }
        // A pass that places nothing would repeat forever, since the next one would see the same
        // state.
        if (!progress) throw std::runtime_error("the tables refer to each other in a cycle");
    }
    return order;
}

std::int64_t count_rows(Db& db, const std::string& table) {
    // The fallback of -1 can match neither the emptiness check nor a number of copied rows, so a
    // count that gave no value stops the copy.
    return db.query_value<std::int64_t>("SELECT COUNT(*) FROM " + identifier(table)).value_or(-1);
}

// Streams the rows one by one and returns how many were inserted. It opens no transaction: the
// caller's must be open, so that an error halfway leaves no partial table.
std::int64_t copy_table(Db& source, Db& target, const Table& table) {
    std::string names, marks;
    // The same column order builds the SELECT, the INSERT and its marks, so result column i
    // belongs to parameter i + 1: results count from 0, parameters from 1.
    for (auto& c : table.columns) {
        names += (names.empty() ? "" : ", ") + identifier(c.name);
        marks += marks.empty() ? "?" : ", ?";
    }
    bool has_id = std::any_of(table.columns.begin(), table.columns.end(),
                              [](const Column& c) { return c.name == "id"; });
    // The later UPDATE finds its row by id, so without one the links could not be restored.
    if (!table.self_references.empty() && !has_id)
        throw std::runtime_error("table " + table.name + " refers to itself without an id");
    // The ids are given explicitly, which PostgreSQL accepts for an identity column only when it
    // is generated BY DEFAULT, as this statement has no OVERRIDING clause.
    auto insert = target.statement("INSERT INTO " + identifier(table.name) + " (" + names +
                                   ") VALUES (" + marks + ")");
    // Rows naming rows of their own table are linked once all of them exist.
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> links;
    auto rows = source.statement("SELECT " + names + " FROM " + identifier(table.name) +
                                 (has_id ? " ORDER BY id" : ""));
    std::int64_t copied = 0;
    while (rows.step()) {
        insert.with();
        std::int64_t id = 0;
        // Held back until the whole row is read, because the id column may come after the column
        // that refers to it.
        std::vector<std::pair<std::string, std::int64_t>> own;
        for (int i = 0; i < int(table.columns.size()); ++i) {
            auto& c = table.columns[std::size_t(i)];
            if (c.name == "id") id = rows.int64(i);
            bool self = std::find(table.self_references.begin(), table.self_references.end(),
                                  c.name) != table.self_references.end();
            // Null is tested before the type, so it stays null instead of being read as a number
            // or text; a null self reference also needs no link later.
            if (rows.is_null(i)) {
                insert.bind(i + 1, nullptr);
            } else if (self) {
                // Inserted as null for now, so a self-referring column must allow nulls in the
                // target.
                insert.bind(i + 1, nullptr);
                own.emplace_back(c.name, rows.int64(i));
            } else if (c.type == Column::Type::Integer) {
                insert.bind(i + 1, rows.int64(i));
            } else if (c.type == Column::Type::Real) {
                insert.bind(i + 1, rows.real(i));
            } else {
                insert.bind(i + 1, rows.text(i));
            }
        }
        for (auto& [column, value] : own) links.emplace_back(column, id, value);
        insert.run();
        ++copied;
    }
    // Ordering by id is not enough, as a row may name a later one: if row 5 refers to row 9, it
    // goes in with null and is set to 9 here, when both exist.
    for (auto& [column, row, value] : links)
        target.exec(
            "UPDATE " + identifier(table.name) + " SET " + identifier(column) + " = ? WHERE id = ?",
            value, row);
    return copied;
}

// The highest id SQLite ever gave a row of `table`: AUTOINCREMENT tables remember it in
// sqlite_sequence even after that row is deleted; for the others the largest id present is all
// that is known. `column` is the id column (the rowid alias) or SQLite's implicit rowid.
std::int64_t highest_id_handed_out(Db& source, const std::string& table,
                                   const std::string& column) {
    std::int64_t highest =
        source
            .query_value<std::int64_t>("SELECT COALESCE(MAX(" + identifier(column) + "), 0) FROM " +
                                       identifier(table))
            .value_or(0);
    // SQLite creates sqlite_sequence only once a table uses AUTOINCREMENT; asking it for a value
    // in a database without it would be an error.
    if (source.exists("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                      "'sqlite_sequence'"))
        highest = std::max(highest, source
                                        .query_value<std::int64_t>(
                                            "SELECT seq FROM sqlite_sequence WHERE name = ?", table)
                                        .value_or(0));
    // With 7 as the largest id present and 12 remembered the answer is 12; for an empty table with
    // nothing remembered it is 0.
    return highest;
}

}  // namespace

// Throws on any mismatch. Everything up to the transaction only prepares and checks, apart from
// the two migrations, which run outside it.
CopyReport copy_sqlite_to_postgresql(Db& source, Db& target) {
    if (source.engine() != Engine::Sqlite || target.engine() != Engine::Postgres)
        throw std::runtime_error("copies from SQLite into PostgreSQL only");
    migrate(source);
    migrate(target);
    CopyReport report;
    report.schema_version = schema_version(source);
    if (schema_version(target) != report.schema_version)
        throw std::runtime_error("the two databases are at different schema versions");

    auto tables = sqlite_tables(source);
    std::map<std::string, Table> found;
    for (auto& name : tables) {
        auto t = postgres_table(target, name);
        std::set<std::string> theirs;
        for (auto& c : t.columns) theirs.insert(c.name);
        if (t.columns.empty())
            throw std::runtime_error("table " + name + " is missing in the target database");
        // PostgreSQL keeps as a column the order SQLite reads from a table's implicit rowid.
        auto ours = sqlite_columns(source, name);
        if (theirs.count("rowid") && !ours.count("rowid")) ours.insert("rowid");
        // Compared in both directions: a column only in SQLite would lose its data, and one only
        // in PostgreSQL could not be read from the source.
        if (theirs != ours)
            throw std::runtime_error("table " + name + " has other columns in the two databases");
        found[name] = std::move(t);
    }
    // Runs after the migration, so any row present by then counts, whoever wrote it. Copied ids
    // could otherwise collide with existing ones.
    for (auto& name : tables)
        if (auto n = count_rows(target, name); n != 0)
            throw std::runtime_error("the target database is not empty (" + name + " holds " +
                                     std::to_string(n) +
                                     " rows); migrate into a new, empty database");

    auto order = dependency_order(target, tables, found);
    Transaction tx(target);
    for (auto& name : order) {
        std::int64_t copied = copy_table(source, target, found[name]);
        std::int64_t expected = count_rows(source, name);
        std::int64_t present = count_rows(target, name);
        // The source is counted after its rows were read, so a row added or removed there in the
        // meantime can show up as a difference and end the copy before the commit.
        if (copied != expected || present != expected)
            throw std::runtime_error("table " + name + ": " + std::to_string(expected) +
                                     " rows in SQLite but " + std::to_string(present) +
                                     " after the copy; nothing was kept");
        report.rows.emplace_back(name, expected);
    }
    // New rows must not take an id ever handed out, not even one whose row was deleted since:
    // devices keep ids in tiles, cached lists and the offline journal.
    auto identities = target.query_all(
        "SELECT table_name, column_name FROM information_schema.columns "
        "WHERE table_schema = current_schema() AND is_identity = 'YES'",
        [](const Row& r) { return std::make_pair(r.text(0), r.text(1)); });
    for (auto& [table, column] : identities) {
        // Identity columns of tables that SQLite does not have are left alone; there is no source
        // to take an id from.
        if (!found.count(table)) continue;
        std::int64_t next = highest_id_handed_out(source, table, column) + 1;
        // Inserting explicit ids does not move a sequence. With false, the next id is exactly the
        // value given: 13 after a highest of 12, or 1 for a table that never had a row. The
        // function parses its table argument as an identifier but takes the column name literally,
        // so only the table is quoted.
        target.exec("SELECT setval(pg_get_serial_sequence(?, ?), ?, false)", identifier(table),
                    column, next);
    }
    tx.commit();
    return report;
}

// Returns 0 on success or help, 1 when the copy fails and 2 for wrong usage.
int migrate_to_postgresql_command(int argc, char** argv) {
    const std::string usage =
        "usage: orvella-server migrate-to-postgresql --data-dir DIR --database postgresql://...\n"
        "Copies the service's SQLite database in DIR into an empty PostgreSQL database.\n";
    std::string data_dir, url;
    // The environment is read first, so that options on the command line override it.
    if (const char* v = std::getenv("ORVELLA_DATA_DIR")) data_dir = v;
    if (const char* v = std::getenv("ORVELLA_DATABASE")) url = v;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Only the first equals sign splits the argument, so a URL with parameters of its own
        // stays whole.
        auto eq = arg.find('=');
        std::string name = arg.substr(0, eq);
        std::optional<std::string> value;
        // An option written as --data-dir= has a value, the empty one; it replaces the one from
        // the environment and ends in the usage message below. Without an equals sign, the next
        // argument is consumed as the value.
        if (eq != std::string::npos)
            value = arg.substr(eq + 1);
        else if (i + 1 < argc && (name == "--data-dir" || name == "--database"))
            value = argv[++i];
        if (name == "--help" || name == "-h") {
            std::cout << usage;
            return 0;
        }
        if (name == "--data-dir" && value)
            data_dir = *value;
        else if (name == "--database" && value)
            url = *value;
        else {
            std::cerr << "unknown or incomplete option " << arg << "\n" << usage;
            return 2;
        }
    }
    if (data_dir.empty() || url.empty()) {
        std::cerr << usage;
        return 2;
    }
    auto file = std::filesystem::path(data_dir) / "orvella.db";
    try {
        // Opening a missing file would make an empty database and copy nothing.
        if (!std::filesystem::is_regular_file(file))
            throw std::runtime_error("no database at " + file.string());
        auto source = Db::open(file.string());
        auto target = Db::open(url);
        if (target->engine() != Engine::Postgres)
            throw std::runtime_error("--database must be a postgresql:// URL");
        auto report = copy_sqlite_to_postgresql(*source, *target);
        std::cout << "copied " << file.string() << " into " << redact_password(url)
                  << " at schema version " << report.schema_version << ":\n";
        for (auto& [table, rows] : report.rows) std::cout << "  " << table << " " << rows << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "migrate-to-postgresql: " << e.what() << std::endl;
        return 1;
    }
}

}  // namespace orvella

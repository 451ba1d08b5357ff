// The store functions of the offline-sync ledger (domain/offline_ledger_store.h).
#include "domain/offline_ledger_store.h"

#include <algorithm>
#include <boost/json.hpp>

#include "store/db.h"
#include "util/json_util.h"

namespace orvella {

namespace {

LedgerRecord read_record(const Row& r) {
    LedgerRecord record;
    auto result = r.opt_text(0);
    if (!result) return record;
    boost::system::error_code ec;
    auto v = boost::json::parse(*result, ec);
    if (!ec && v.is_object())
        if (const auto* id = v.as_object().if_contains("open_entry_id"))
            record.open_entry_id = as_whole(*id);
    return record;
}

std::optional<std::string> result_of(const LedgerRow& row) {
    if (!row.open_entry_id) return std::nullopt;
    return boost::json::serialize(boost::json::object{{"open_entry_id", *row.open_entry_id}});
}

// Client ids are looked up in statements of a fixed number of them, so the statement is prepared
// once whatever the journal's length and stays within every engine's parameter limit.
constexpr std::size_t kIdsPerLookup = 128;

// "(?, ?, …)" with `count` placeholders.
std::string placeholders(std::size_t count) {
    std::string out = "(";
    for (std::size_t i = 0; i < count; ++i) out += i ? ", ?" : "?";
    return out + ')';
}

// Rows per insert statement: few statements for a long journal, and within every engine's
// parameter limit (four per row).
constexpr std::size_t kRowsPerInsert = 256;

// The insert of `count` rows.
const std::string& insert_sql(std::size_t count, LedgerWrite mode) {
    // One text per row count and mode, built once: the statement cache finds it by its text.
    static const auto texts = [] {
        std::vector<std::string> out(2 * (kRowsPerInsert + 1));
        for (std::size_t n = 1; n <= kRowsPerInsert; n *= 2) {
            std::string sql =
                "INSERT INTO offline_sync_ledger (user_id, client_id, applied_at, result_json) "
                "VALUES ";
            for (std::size_t i = 0; i < n; ++i) sql += i ? ", (?, ?, ?, ?)" : "(?, ?, ?, ?)";
            out[2 * n] = sql + " ON CONFLICT (user_id, client_id) DO NOTHING";
            out[2 * n + 1] = sql +
                             " ON CONFLICT (user_id, client_id) DO UPDATE SET "
                             "applied_at = excluded.applied_at, result_json = excluded.result_json";
        }
        return out;
    }();
    return texts[2 * count + (mode == LedgerWrite::KeepExisting ? 0 : 1)];
}

}  // namespace

std::map<std::string, LedgerRecord> read_ledger(Db& db, std::int64_t user_id,
                                                const std::vector<const std::string*>& ids) {
    static const std::string sql =
        "SELECT result_json, client_id FROM offline_sync_ledger WHERE user_id=? AND client_id IN " +
        placeholders(kIdsPerLookup);
    std::map<std::string, LedgerRecord> out;
    for (std::size_t from = 0; from < ids.size(); from += kIdsPerLookup) {
        auto s = db.statement(sql);
        s.bind(1, user_id);
        // A short last group repeats its first id in the unused places.
        for (std::size_t i = 0; i < kIdsPerLookup; ++i) {
            auto at = from + i < ids.size() ? from + i : from;
            s.bind(int(i) + 2, *ids[at]);
        }
        while (s.step()) out[s.text(1)] = read_record(s);
    }
    return out;
}

// Rows go in key order, so that neighbouring rows share pages and each multi-row statement
// touches only its own stretch of the index. Groups are of a power of two rows, so a handful of
// statement texts serves any journal length.
void write_ledger(Db& db, std::int64_t user_id, const std::vector<LedgerRow>& rows, Millis now,
                  LedgerWrite mode) {
    std::vector<const LedgerRow*> ordered;
    ordered.reserve(rows.size());
    for (const auto& row : rows) ordered.push_back(&row);
    std::sort(ordered.begin(), ordered.end(),
              [](const LedgerRow* a, const LedgerRow* b) { return *a->client_id < *b->client_id; });
    std::size_t from = 0;
    for (std::size_t group = kRowsPerInsert; group > 0; group /= 2) {
        for (; ordered.size() - from >= group; from += group) {
            auto s = db.statement(insert_sql(group, mode));
            int at = 1;
            for (std::size_t i = from; i < from + group; ++i) {
                s.bind(at++, user_id);
                s.bind(at++, *ordered[i]->client_id);
                s.bind(at++, now);
                s.bind(at++, result_of(*ordered[i]));
            }
            s.run();
        }
    }
}

}  // namespace orvella

/*
 * Takes a transaction-scoped advisory lock keyed by the user id, either waiting for it or trying
 * once, and recognises retryable conflicts by searching the error's message text.
 */
#include "cluster/write_locks_pg.h"

#include <string_view>

#include "store/db.h"

namespace orvella {

bool PgWriteLocks::lock_user(std::int64_t user_id, bool wait) {
    if (wait) {
        m_db.exec("SELECT pg_advisory_xact_lock(CAST(? AS BIGINT))", user_id);
        return true;
    }
    // Returns at once; false means that the lock was not obtained and the caller must not write
    // for this user.
    return m_db.query_value<std::int64_t>(
                   "SELECT CASE WHEN pg_try_advisory_xact_lock(CAST(? AS BIGINT)) THEN 1 ELSE 0 "
                   "END",
                   user_id)
               .value_or(0) == 1;
}

bool PgWriteLocks::is_retryable(const std::exception& error) const {
    return is_retryable_conflict(error);
}

bool is_retryable_conflict(const std::exception& error) {
    std::string_view text = error.what();
    for (std::string_view mark : {"40P01", "40001", "deadlock detected", "could not serialize"})
        if (text.find(mark) != std::string_view::npos) return true;
    return false;
}

}  // namespace orvella

// Per-user write locks on PostgreSQL: transaction-scoped advisory locks, so two instances' writes
// for one user run one after the other and keep every per-user rule (one running entry, no
// overlaps, offline sync applied once).
#pragma once

#include "app/write_batcher.h"

namespace orvella {

class Db;

class PgWriteLocks final : public WriteLocks {
public:
    explicit PgWriteLocks(Db& db) : m_db(db) {}
    bool lock_user(std::int64_t user_id, bool wait) override;
    bool is_retryable(const std::exception& error) const override;

private:
    Db& m_db;
};

// True for PostgreSQL's "deadlock detected" (40P01) and "could not serialize" (40001) errors,
// after which the same work run again alone succeeds.
bool is_retryable_conflict(const std::exception& error);

}  // namespace orvella

/*
 * Wraps the store's Transaction twice, once around a whole batch and once around a request inside
 * it, and sorts an exception from the store into the outcomes its caller has to tell apart.
 */
#include "domain/write_batch.h"

#include "store/db.h"

namespace orvella {

BatchTransaction::BatchTransaction(Db& db) : m_db(db), m_tx(std::make_unique<Transaction>(db)) {}
// Defined here, where Transaction is a complete type: the header only forward-declares it, and
// unique_ptr needs the full class to delete it.
BatchTransaction::~BatchTransaction() = default;
void BatchTransaction::commit() { m_tx->commit_unsynced(); }
bool BatchTransaction::intact() const { return m_db.in_transaction(); }
bool BatchTransaction::connection_lost() const { return m_db.connection_lost(); }

StoreFailure store_failure(const std::exception& error) {
    const auto* db_error = dynamic_cast<const DbError*>(&error);
    if (!db_error) return StoreFailure::Other;
    switch (db_error->kind()) {
        case DbError::Kind::ConnectionLost:
            return StoreFailure::ConnectionLost;
        case DbError::Kind::CommitUnknown:
            return StoreFailure::CommitUnknown;
        default:
            return StoreFailure::Other;
    }
}

void sync_batches(Db& db) { db.sync_log(); }
void checkpoint_log(Db& db, bool idle) { db.checkpoint_if_due(idle); }

RequestSavepoint::RequestSavepoint(Db& db) : m_tx(std::make_unique<Transaction>(db)) {}
RequestSavepoint::~RequestSavepoint() = default;
void RequestSavepoint::keep() { m_tx->commit(); }

}  // namespace orvella

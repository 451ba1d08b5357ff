#include "domain/write_batch.h"

#include "store/db.h"

namespace orvella {

BatchTransaction::BatchTransaction(Db& db) : m_db(db), m_tx(std::make_unique<Transaction>(db)) {}
BatchTransaction::~BatchTransaction() = default;
void BatchTransaction::commit() { m_tx->commit(); }
bool BatchTransaction::intact() const { return m_db.in_transaction(); }

RequestSavepoint::RequestSavepoint(Db& db) : m_tx(std::make_unique<Transaction>(db)) {}
RequestSavepoint::~RequestSavepoint() = default;
void RequestSavepoint::keep() { m_tx->commit(); }

}  // namespace orvella

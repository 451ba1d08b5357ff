// The transactions of group commit: one transaction shared by a batch of write requests, so that
// they reach the disk with a single sync, and one savepoint per request inside it, so that a
// request that fails undoes only its own changes.
#pragma once

#include <exception>
#include <memory>

namespace orvella {

class Db;
class Transaction;

class BatchTransaction {
public:
    // BEGIN IMMEDIATE. Throws when the store cannot start one.
    explicit BatchTransaction(Db& db);
    BatchTransaction(const BatchTransaction&) = delete;
    // Rolls back unless committed.
    ~BatchTransaction();
    // COMMIT, leaving the sync to the caller: every request released into the batch is on disk
    // once Db::sync_log() has returned after it (which need not hold the store's lock).
    void commit();
    // False once SQLite has given up the whole transaction (a full disk, an I/O error): the
    // requests run in it so far have lost their changes.
    bool intact() const;
    // True when it was the PostgreSQL connection that went: the transaction is known not to
    // have committed, and the store reconnects for the next one.
    bool connection_lost() const;

private:
    Db& m_db;
    std::unique_ptr<Transaction> m_tx;
};

// What a store failure means for the work it hit: a batch's writes, or a read.
enum class StoreFailure {
    Other,           // the store refused: a batch's writes are lost
    ConnectionLost,  // the connection went before anything committed: safe to run them again
    CommitUnknown,   // the connection went during COMMIT: they may or may not be stored
};
StoreFailure store_failure(const std::exception& error);

// Makes the committed batches durable (Db::sync_log); needs no store lock.
void sync_batches(Db& db);
// Copies a long log into the database file (Db::checkpoint_if_due), under the store lock.
void checkpoint_log(Db& db, bool idle);

// One request's part of a batch: kept on keep(), otherwise rolled back alone.
class RequestSavepoint {
public:
    explicit RequestSavepoint(Db& db);
    RequestSavepoint(const RequestSavepoint&) = delete;
    ~RequestSavepoint();
    void keep();

private:
    std::unique_ptr<Transaction> m_tx;
};

}  // namespace orvella

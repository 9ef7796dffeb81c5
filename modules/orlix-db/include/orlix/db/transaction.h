// A write transaction on one connection that rolls back unless committed.
//   auto tx = Transaction::begin(conn); if (!tx) return tx.error();
//   ... statements on conn ...; if (auto s = tx->commit(); !s) return s.error();
// Returning early (an error) destroys the Transaction and undoes everything since begin().
// Transactions do not nest: begin() on a connection already inside one fails with an Execution error, except
// inside a batch. A batch is one transaction for many units of work that each begin their own (a page of
// received records, a batch of outbox rows): inside it begin() opens a savepoint, whose commit keeps its
// changes for the batch's commit and whose rollback undoes that unit alone.
//   auto page = Transaction::begin_batch(conn);   ... repository calls that begin and commit ...
//   page->commit();                                // every unit is permanent, or after a crash none is
// A write that must be undoable on its own wherever it runs (inside any transaction or none) begins with
// begin_part(): a savepoint of the open transaction, or a transaction of its own. Parts nest; each must end
// before the one it is inside.
#pragma once

#include <cstddef>

#include "orlix/core/result.h"

namespace orlix::db {

class Connection;

class Transaction {
 public:
  // Starts the transaction with BEGIN IMMEDIATE: the write lock is taken now, waiting out the busy timeout,
  // rather than at the first write, where SQLite could not wait for it without a deadlock. Inside a batch, a
  // savepoint of the batch instead.
  static Result<Transaction> begin(Connection& conn);
  // Starts a batch: a transaction as begin() starts one, inside which begin() opens savepoints. Fails as
  // begin() does on a connection already inside a transaction.
  static Result<Transaction> begin_batch(Connection& conn);
  // Starts a part: inside any open transaction a savepoint of it, outside one a transaction as begin() starts.
  static Result<Transaction> begin_part(Connection& conn);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();  // rolls back when still open

  // Makes the changes permanent (a savepoint's: part of its batch). When COMMIT fails the transaction is
  // rolled back and the error returned.
  Status commit();
  // Undoes the changes (a savepoint's alone). Fails with an Execution error only when SQLite refuses.
  Status rollback();

 private:
  enum class Scope { Whole, Batch, Savepoint };
  Transaction(Connection& conn, Scope scope, std::size_t queued_actions)
      : conn_(&conn), scope_(scope), queued_actions_(queued_actions) {}
  static Result<Transaction> begin_savepoint(Connection& conn);
  Status commit_savepoint();
  Status rollback_savepoint();
  void end(bool committed);

  Connection* conn_ = nullptr;  // null once committed, rolled back or moved from
  Scope scope_ = Scope::Whole;
  std::size_t queued_actions_ = 0;  // a savepoint's: the after-commit actions queued before it began
};

}  // namespace orlix::db

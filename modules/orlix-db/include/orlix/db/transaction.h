// A write transaction on one connection that rolls back unless committed.
//   auto tx = Transaction::begin(conn); if (!tx) return tx.error();
//   ... statements on conn ...; if (auto s = tx->commit(); !s) return s.error();
// Returning early (an error) destroys the Transaction and undoes everything since begin().
// Transactions do not nest: begin() on a connection already inside one fails with an Execution error.
#pragma once

#include "orlix/core/result.h"

namespace orlix::db {

class Connection;

class Transaction {
 public:
  // Starts the transaction with BEGIN IMMEDIATE: the write lock is taken now, waiting out the busy timeout,
  // rather than at the first write, where SQLite could not wait for it without a deadlock.
  static Result<Transaction> begin(Connection& conn);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();  // rolls back when still open

  // Makes the changes permanent. When COMMIT fails the transaction is rolled back and the error returned.
  Status commit();
  // Undoes the changes. Fails with an Execution error only when SQLite refuses.
  Status rollback();

 private:
  explicit Transaction(Connection& conn) : conn_(&conn) {}
  Connection* conn_ = nullptr;  // null once committed, rolled back or moved from
};

}  // namespace orlix::db

#include "orlix/db/transaction.h"

#include <utility>

#include "orlix/db/connection.h"

namespace orlix::db {

Result<Transaction> Transaction::begin(Connection& conn) {
  if (auto s = conn.execute_script("BEGIN IMMEDIATE"); !s) return s.error();
  return Transaction(conn);
}

Transaction::Transaction(Transaction&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}

Transaction::~Transaction() {
  if (conn_ != nullptr) (void)rollback();
}

Status Transaction::commit() {
  Connection* conn = std::exchange(conn_, nullptr);
  if (conn == nullptr) return ok();
  if (auto s = conn->execute_script("COMMIT"); !s) {
    // A failed COMMIT can leave the transaction open (SQLITE_BUSY); ending it here keeps the connection
    // usable and makes the outcome definite.
    (void)conn->execute_script("ROLLBACK");
    conn->end_transaction(false);
    return s;
  }
  conn->end_transaction(true);
  return ok();
}

Status Transaction::rollback() {
  Connection* conn = std::exchange(conn_, nullptr);
  if (conn == nullptr) return ok();
  auto rolled_back = conn->execute_script("ROLLBACK");
  conn->end_transaction(false);
  return rolled_back;
}

}  // namespace orlix::db

/*
 * Makes a part of the work undoable on its own, whether or not a transaction is open. Without one
 * it owns a real transaction; within one it sets a savepoint. Unless release succeeds, destruction
 * rolls the part back.
 */
#include "orlix/db/savepoint.h"

#include <sqlite3.h>

#include <utility>

#include "orlix/db/connection.h"

namespace orlix::db {
namespace {

// Savepoints of one name stack: ROLLBACK TO and RELEASE reach the innermost one still open.
constexpr const char* kBegin = "SAVEPOINT orlix_part";
constexpr const char* kRelease = "RELEASE orlix_part";
// ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE must follow to remove
// it.
constexpr const char* kRollback = "ROLLBACK TO orlix_part; RELEASE orlix_part";

}  // namespace

Result<Savepoint> Savepoint::begin(Connection& conn) {
  if (sqlite3_get_autocommit(conn.handle()) != 0) {
    auto own = Transaction::begin(conn);
    if (!own) return std::move(own).error();
    return Savepoint(std::move(*own));
  }
  const std::size_t actions_before = conn.after_commit_.size();
  if (auto s = conn.execute_script(kBegin); !s) return s.error();
  return Savepoint(conn, actions_before);
}

Savepoint::Savepoint(Savepoint&& other) noexcept
    : own_(std::move(other.own_)),
      conn_(std::exchange(other.conn_, nullptr)),
      actions_before_(other.actions_before_) {
  // A moved-from optional still holds a value, so it is emptied to keep the source's destructor
  // from acting on the transaction.
  other.own_.reset();
}

Savepoint::~Savepoint() { (void)rollback(); }

Status Savepoint::release() {
  if (own_) return own_->commit();
  Connection* conn = std::exchange(conn_, nullptr);
  if (conn == nullptr) return ok();
  if (auto s = conn->execute_script(kRelease); !s) {
    conn_ = conn;  // still open: the destructor undoes it
    return s;
  }
  return ok();
}

Status Savepoint::rollback() {
  if (own_) return own_->rollback();
  Connection* conn = std::exchange(conn_, nullptr);
  if (conn == nullptr) return ok();
  // Drops the after-commit actions added since begin, as the work they belong to is undone.
  if (conn->after_commit_.size() > actions_before_) conn->after_commit_.resize(actions_before_);
  return conn->execute_script(kRollback);
}

}  // namespace orlix::db

#include "orlix/db/transaction.h"

#include <sqlite3.h>

#include <utility>

#include "orlix/core/error.h"
#include "orlix/db/connection.h"

namespace orlix::db {
namespace {

constexpr std::string_view kBegin = "BEGIN IMMEDIATE";
constexpr std::string_view kCommit = "COMMIT";
// Savepoints of one name stack: RELEASE and ROLLBACK TO reach the innermost one still open.
constexpr std::string_view kSavepoint = "SAVEPOINT orlix_part";
constexpr std::string_view kReleaseSavepoint = "RELEASE orlix_part";
constexpr std::string_view kRollbackToSavepoint = "ROLLBACK TO orlix_part; RELEASE orlix_part";
// Each statement and savepoint inside a transaction journals the pages it changes, and SQLite moves a journal
// past 64 KiB to a temporary file. A batch's units are thousands of savepoints whose journals each hold a few
// pages and are emptied as each unit ends, so a batch keeps them in memory and writes no temporary file. SQLite
// reads the setting when a transaction begins and refuses to change it inside one; the batch's end sets it
// back, so that a single statement of another transaction that changes many pages still journals to a file.
constexpr std::string_view kJournalsInMemory = "PRAGMA temp_store = MEMORY";
constexpr std::string_view kJournalsAsUsual = "PRAGMA temp_store = DEFAULT";

bool inside_transaction(const Connection& conn) { return sqlite3_get_autocommit(conn.handle()) == 0; }

// Transactions and savepoints begin and end on every write: their statements are compiled once per connection
// and kept, like the repositories' own.
Status run_kept(Connection& conn, std::string_view sql) {
  auto statement = conn.prepare(sql);
  if (!statement) return statement.error();
  if (auto ran = statement->execute(); !ran) return ran.error();
  return ok();
}

}  // namespace

Result<Transaction> Transaction::begin(Connection& conn) {
  if (conn.batch_open_) {
    // A failed statement (a full disk, an I/O error) can have rolled the batch back; a unit begun then would
    // commit on its own.
    if (!inside_transaction(conn)) {
      return error::Error::database(error::DbError::execution("the batch's transaction has ended"));
    }
    return begin_savepoint(conn);
  }
  if (auto s = run_kept(conn, kBegin); !s) return s.error();
  return Transaction(conn, Scope::Whole, 0);
}

Result<Transaction> Transaction::begin_part(Connection& conn) {
  if (inside_transaction(conn)) return begin_savepoint(conn);
  return begin(conn);
}

Result<Transaction> Transaction::begin_savepoint(Connection& conn) {
  if (auto s = run_kept(conn, kSavepoint); !s) return s.error();
  return Transaction(conn, Scope::Savepoint, conn.after_commit_.size());
}

Result<Transaction> Transaction::begin_batch(Connection& conn) {
  if (auto s = conn.execute_script(kJournalsInMemory); !s) return s.error();
  if (auto s = run_kept(conn, kBegin); !s) {
    (void)conn.execute_script(kJournalsAsUsual);
    return s.error();
  }
  conn.batch_open_ = true;
  return Transaction(conn, Scope::Batch, 0);
}

Transaction::Transaction(Transaction&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)), scope_(other.scope_), queued_actions_(other.queued_actions_) {}

Transaction::~Transaction() {
  if (conn_ != nullptr) (void)rollback();
}

void Transaction::end(bool committed) {
  if (scope_ == Scope::Batch) {
    conn_->batch_open_ = false;
    // Refused only while a transaction is still open, which a failed ROLLBACK leaves: the connection is
    // unusable for writes then anyway.
    (void)conn_->execute_script(kJournalsAsUsual);
  }
  conn_->end_transaction(committed);
  conn_ = nullptr;
}

Status Transaction::commit() {
  if (conn_ == nullptr) return ok();
  if (scope_ == Scope::Savepoint) return commit_savepoint();
  if (auto s = run_kept(*conn_, kCommit); !s) {
    // A failed COMMIT can leave the transaction open (SQLITE_BUSY); ending it here keeps the connection
    // usable and makes the outcome definite.
    (void)conn_->execute_script("ROLLBACK");
    end(false);
    return s;
  }
  end(true);
  return ok();
}

Status Transaction::rollback() {
  if (conn_ == nullptr) return ok();
  if (scope_ == Scope::Savepoint) return rollback_savepoint();
  Status rolled_back = conn_->execute_script("ROLLBACK");
  end(false);
  return rolled_back;
}

Status Transaction::commit_savepoint() {
  // Fails ("no such savepoint") when a statement's failure (a full disk, an I/O error) rolled the whole batch
  // back, so the unit never reports changes that are gone.
  Connection* conn = std::exchange(conn_, nullptr);
  if (auto s = run_kept(*conn, kReleaseSavepoint); !s) {
    conn_ = conn;  // still open as far as SQLite knows: the destructor undoes it
    return s;
  }
  return ok();
}

Status Transaction::rollback_savepoint() {
  Connection* conn = std::exchange(conn_, nullptr);
  // What this unit asked to run after the commit goes with its changes. A failed statement can have ended the
  // whole transaction, and its actions with it: never grow the list.
  if (conn->after_commit_.size() > queued_actions_) conn->after_commit_.resize(queued_actions_);
  return conn->execute_script(kRollbackToSavepoint);
}

}  // namespace orlix::db

// Runs a command's steps inside one transaction on its connection and commits only when they succeed; a
// failure, or a failed commit, rolls every write of the steps back.
//   return tasks::in_one_transaction(conn, [&]() -> TaskRoomResult<task::Model> { ...checks, write, reminder... });
#pragma once

#include "orlix/db/connection.h"
#include "orlix/db/transaction.h"
#include "tasks/task_failure.h"

namespace orlix::tasks {

// `steps()` returns a TaskRoomResult; so does this, failing as Store when the transaction cannot begin or
// commit.
template <class Steps>
auto in_one_transaction(db::Connection& conn, Steps steps) -> decltype(steps()) {
  auto tx = db::Transaction::begin(conn);
  if (!tx) return TaskFailure(TaskFailureKind::Store, tx.error());
  auto result = steps();
  if (!result) return result;
  if (auto committed = tx->commit(); !committed) return TaskFailure(TaskFailureKind::Store, committed.error());
  return result;
}

}  // namespace orlix::tasks

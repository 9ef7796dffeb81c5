// Runs a command's steps inside one transaction on its connection and commits only when they succeed; a
// failure, or a failed commit, rolls every write of the steps back.
//   return tasks::in_one_transaction(conn, [&]() -> Outcome<task::Model> { ...checks, write, reminder... });
#pragma once

#include "orlix/db/connection.h"
#include "orlix/db/transaction.h"

namespace orlix::tasks {

// `steps()` returns an Outcome (or a Result); so does this, with the transaction's own failure when it cannot
// begin or commit.
template <class Steps>
auto in_one_transaction(db::Connection& conn, Steps steps) -> decltype(steps()) {
  auto tx = db::Transaction::begin(conn);
  if (!tx) return tx.error();
  auto result = steps();
  if (!result) return result;
  if (auto committed = tx->commit(); !committed) return committed.error();
  return result;
}

}  // namespace orlix::tasks
